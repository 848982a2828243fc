#pragma once
// The menus and tool bars of a form, as far as a tree's popup menu needs
// them: items with captions, pictures by number, click handlers and an
// enabled state, sub-items, and a tool bar whose buttons carry the same
// and may drop down a menu. Showing a menu on screen is the host's part;
// Popup runs what a menu does before it shows.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/graphics/geometry.h"
#include "platform/text/ustring.h"

namespace plat {

using TMenuClick = std::function<void(TObject* Sender)>;

class TMenuItem : public TObject {
public:
    String Caption;
    int ImageIndex = -1;
    bool Enabled = true;
    TMenuClick OnClick;
    std::vector<std::unique_ptr<TMenuItem>> Items;
    TMenuItem* Add(const String& ACaption)
    {
        Items.push_back(std::make_unique<TMenuItem>());
        Items.back()->Caption = ACaption;
        return Items.back().get();
    }
    void Click()
    {
        if (Enabled && OnClick)
            OnClick(this);
    }
};

class TPopupMenu : public TObject {
public:
    TMenuItem Items;
    // The picture list the items' numbers refer to (not owned).
    TObject* Images = nullptr;
    std::function<void(TPopupMenu& Sender)> OnPopup;
    // Where it opened last (screen pixels).
    TPoint PopupPoint {};
    void Popup(int X, int Y)
    {
        PopupPoint = TPoint(X, Y);
        if (OnPopup)
            OnPopup(*this);
    }
};

// A control on a tool bar; only tool buttons make menu items.
class TToolBarControl : public TObject {
public:
    virtual bool IsToolButton() const { return false; }
};

enum TToolButtonStyle : uint8_t { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class TToolButton : public TToolBarControl {
public:
    bool IsToolButton() const override { return true; }
    String Caption;
    int ImageIndex = -1;
    bool Enabled = true;
    TToolButtonStyle Style = tbsButton;
    TMenuClick OnClick;
    // The menu it drops down (not owned), or nil.
    TPopupMenu* DropdownMenu = nullptr;
};

class TToolBar : public TObject {
public:
    TObject* Images = nullptr;
    // In control order (not owned).
    std::vector<TToolBarControl*> Controls;
};

// A component with a number its owner gives it (a node's address, say).
class TTaggedObject : public TObject {
public:
    intptr_t Tag = 0;
};

} // namespace plat

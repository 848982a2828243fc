#pragma once
// A button of an editor toolbar. A toolbar is a small HTML document; each
// item writes its own fragment of it, answers clicks and pointer moves on
// the elements of that document, shows the edited document's state in its
// button and may open a submenu, which is a toolbar panel of its own.
//
// Whether an item shows is a question asked of its class, never of an
// object: a panel decides it before it has rendered anything, and an
// item's state may be stale by then. Every class therefore carries a
// static IsApplicable and names itself with QZ_EDIT_CONTEXT_CLASS, which
// puts both into the class's entry of the item class table (ItemClass).

#include <functional>
#include <memory>
#include <typeindex>

#include "platform/core/object.h"
#include "platform/host/host.h"
#include "platform/text/ustring.h"

namespace qz {

class TElement;
class TQzDocument;
class TQzEditContextItem;
class TQzEditContextPanel;

// The entry of an item class: its exact type, how a panel makes an item
// of it, and the class's own answer to whether it shows for an editor.
struct TQzEditContextItemClass {
    std::type_index Type;
    std::unique_ptr<TQzEditContextItem> (*Create)(TQzEditContextPanel& Owner);
    bool (*IsApplicable)(plat::TObject* E, bool AllowCollapse);
};
using CQzEditContextItem = const TQzEditContextItemClass*;

template <class T> CQzEditContextItem ItemClass()
{
    static const TQzEditContextItemClass Entry { typeid(T),
        [](TQzEditContextPanel& Owner) -> std::unique_ptr<TQzEditContextItem> { return std::make_unique<T>(Owner); },
        &T::IsApplicable };
    return &Entry;
}

// In the public part of every item class: the class it is, for the exact
// comparisons of the panel.
#define QZ_EDIT_CONTEXT_CLASS(T)                                                                                       \
    CQzEditContextItem ClassRef() const override                                                                       \
    {                                                                                                                  \
        return ItemClass<T>();                                                                                         \
    }

class TQzEditContextItem {
public:
    // The one constructor of every item class: a panel makes items of any
    // class through it.
    explicit TQzEditContextItem(TQzEditContextPanel& AOwner);
    virtual ~TQzEditContextItem();
    TQzEditContextItem(const TQzEditContextItem&) = delete;
    TQzEditContextItem& operator=(const TQzEditContextItem&) = delete;

    virtual CQzEditContextItem ClassRef() const { return ItemClass<TQzEditContextItem>(); }
    static bool IsApplicable(plat::TObject* E, bool AllowCollapse);

    virtual plat::String Render() { return {}; }
    // The submenu's items, when it exists.
    virtual void UpdateState();
    virtual void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift);
    virtual void OnElementEnter(TElement* Sender);
    virtual void OnElementExit(TElement* Sender);
    // A click that no item's Id claimed.
    virtual void OnAnyClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift);
    // Opens the submenu with its top-left corner near a screen point, or
    // closes it when it shows.
    virtual void ShowSubmenuAt(plat::TPoint P, CQzEditContextItem SubmenuClass, int DefaultWidth);
    virtual void HideSubmenu();
    virtual void OnSubmenuClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift);
    virtual void OnSubmenuElementEnter(TElement* Sender);
    virtual void OnSubmenuElementExit(TElement* Sender);

    // CSS pixels of the toolbar document in screen pixels.
    int Scaled(float Value) const;
    // The element of the toolbar document whose id is Id;
    // EHtmlEditorException "Element not found for context item %s".
    TElement* SelfElement() const;
    // The same element, nil when the document has none (the item was not
    // rendered: its class did not apply when the toolbar was shown).
    TElement* FindSelfElement() const;
    void SetActive(bool AActive);
    // Opens the submenu just below Sender, or closes it when it shows.
    void ShowSubmenu(TElement* Sender, CQzEditContextItem SubmenuClass, int DefaultWidth);
    bool SubmenuShown() const;
    TQzEditContextPanel* Submenu() const { return FSubmenu.get(); }
    TQzEditContextPanel& Owner() const { return FOwner; }
    TQzDocument* Document() const;
    // The colour palette the colour items open: cells of id "c" (the
    // colour is the cell's computed background), "auto" and "other".
    plat::String ColorPaletteHTML() const;

    // The id of the item's element; set by Render.
    plat::String Id;

protected:
    // The owner panel's translation of Key; Default when there is none and
    // Default is given.
    virtual plat::String Localize(const plat::String& Key, const plat::String& Default = {}) const;
    // The submenu panel, made on first use with one item of SubmenuClass
    // (when given); later calls keep the first panel and its width.
    TQzEditContextPanel& EnsureSubmenu(CQzEditContextItem SubmenuClass, int DefaultWidth);
    // The point below Sender where a submenu opens (screen pixels).
    plat::TPoint SubmenuPointBelow(TElement* Sender) const;

    TQzEditContextPanel& FOwner;
    std::unique_ptr<TQzEditContextPanel> FSubmenu;
    int FDefaultSubmenuWidth = 300;
};

class THtmlEditor;

// An item that works on an HTML editor.
class TQzEditContextHTMLItem : public TQzEditContextItem {
public:
    using TQzEditContextItem::TQzEditContextItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextHTMLItem)
    // Hidden when an image (img, image, svg) is the current element and
    // nothing is selected: the image items serve that case.
    static bool IsApplicable(plat::TObject* E, bool AllowCollapse);
    // plat::EInvalidCast when the panel works on something else.
    THtmlEditor& Editor() const;
};

} // namespace qz

#pragma once
// A panel of coloured tiles: the page is made from the items (Render), a
// tile's click and the close button raise events, and a tile dragged to a
// new place moves in the element tree and in the item list while every
// tile slides to its new place through the page's transitions of left and
// top.

#include <memory>
#include <vector>

#include "htmlpanel/panel.h"

namespace qz {

class TQzMetroItem : public plat::TObject {
public:
    TQzMetroItem(const plat::String& AId, const plat::String& ACaption, const plat::String& ADescription,
        const plat::String& AInfo, int AImageIndex, uint32_t AColor, const plat::String& ACustomHTML);
    // The tile's markup; values go in as they are (no escaping).
    virtual plat::String AsHTML(int ItemWidth, int ItemHeight) const;

    plat::String Id, Caption, Description, Info, CustomHTML;
    int Tag = 0;
    int ImageIndex = -1;
    // $RRGGBB; 0 means not chosen.
    uint32_t Color = 0;
    // The application's; not owned.
    plat::TObject* Data = nullptr;
};

// The default colour of a tile by its image index (mod 11, a negative
// index as 0).
uint32_t MetroDefaultColor(int ImageIndex);

class TQzMetroList {
public:
    // Appends the item (owned), giving it its default colour when it has
    // none.
    TQzMetroItem* AddItem(std::unique_ptr<TQzMetroItem> AItem);
    // The first item whose Id equals Id exactly; nil when none.
    TQzMetroItem* FindItem(const plat::String& Id) const;
    TQzMetroItem* GetItem(int Index) const { return FItems[size_t(Index)].get(); }
    int Count() const { return int(FItems.size()); }
    int IndexOf(const TQzMetroItem* Item) const;
    // Takes the item out and puts it at NewIndex (of the list without it).
    void Move(int OldIndex, int NewIndex);
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TQzMetroItem>> FItems;
};

class TQzMetroPanel;
using TItemMoveEvent = std::function<void(TQzMetroPanel* Sender, TQzMetroItem* Item, int OldIndex, int NewIndex)>;

class TQzMetroPanel : public TQzPanel {
public:
    explicit TQzMetroPanel(plat::IWindowHost* AHost = nullptr);
    ~TQzMetroPanel() override;

    // The page made from the items becomes the panel's HTML.
    void Render();
    // The page Render makes.
    plat::String RenderHTML() const;
    int ItemHeight() const { return fItemHeight; }
    void SetItemHeight(int Value);
    int ItemWidth() const { return fItemWidth; }
    void SetItemWidth(int Value);
    // The title's text.
    const plat::String& Caption() const { return FCaption; }
    void SetCaption(const plat::String& Value) { FCaption = Value; }
    // Image-list index of the close button; -1 for none.
    int CloseButtonIndex = -1;
    TQzMetroList Items;

    // Sender is the clicked item.
    TNotifyEvent OnItemClick;
    // Sender is the panel.
    TNotifyEvent OnCloseClick;
    TItemMoveEvent OnItemMoved;

    static const char16_t* DefaultStyles();

    void DoElementClick(TElement* Element) override;
    void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;

private:
    int fItemHeight = 120, fItemWidth = 180;
    plat::String FCaption;
    // Ends a drop: the new order laid out and every tile started from its
    // recorded place.
    void FinishDrop(TElement& D);
};

} // namespace qz

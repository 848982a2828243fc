#pragma once
// What the HTML combo boxes stand on: an owner-drawn drop-down list combo
// box with variable item heights, drawn by us. The edit part (item -1) and
// every list item are measured and drawn by the derived control; the
// drop-down list is a popup window of the window host below the combo that
// holds the pointer grab while it is open. A release on an item picks it;
// Escape, a second press on the combo or a press outside the list closes
// it without a pick. The derived control may take over the list window's
// pointer messages (the hook functions) before the list handles them.

#include <vector>

#include "htmlpanel/control.h"

namespace qz {

// Item states handed to DrawItem.
enum TQzOwnerDrawState : uint8_t { odSelected, odFocused, odComboBoxEdit, odDisabled };
using TQzOwnerDrawStates = plat::TEnumSet<TQzOwnerDrawState, uint8_t>;

class TQzOwnerDrawCombo : public TQzControl {
public:
    explicit TQzOwnerDrawCombo(plat::IWindowHost* AHost = nullptr);
    ~TQzOwnerDrawCombo() override;

    // ---- Items ----
    int Count() const { return int(FItems.size()); }
    const std::vector<plat::String>& Items() const { return FItems; }
    void AddItem(const plat::String& S);
    void InsertItem(int Index, const plat::String& S);
    void DeleteItem(int Index);
    void ClearItems();
    const plat::String& Item(int Index) const { return FItems[size_t(Index)]; }
    int ItemIndex() const { return FItemIndex; }
    virtual void SetItemIndex(int Value);
    // The item the open list shows as selected (the one under the
    // pointer), else ItemIndex.
    int ListIndex() const { return FDropped && FHotIndex >= 0 ? FHotIndex : FItemIndex; }
    int DropDownCount = 8;
    bool TabStop = true;
    int DropDownWidth() const { return FDropDownWidth; }
    virtual void SetDropDownWidth(int Value) { FDropDownWidth = Value; }
    // The measured heights (MeasureItem), forgotten by RemeasureItems.
    int ItemHeightOf(int Index);
    void RemeasureItems();

    // ---- The drop-down ----
    bool DroppedDown() const { return FDropped; }
    virtual void DropDown();
    // Closes the list; with Pick the hot item becomes the item index and
    // Change runs.
    virtual void CloseUp(bool Pick);
    // The list window (nil while closed).
    plat::IHostWindow* ListWindow() const { return FList.get(); }
    // The list's rectangle on the screen as DropDown places it.
    plat::TRect ListScreenRect();
    // The edit rectangle inside the frame, left of the arrow button.
    plat::TRect EditRect() const;
    int ButtonWidth() const;

    TNotifyEvent OnChange, OnDropDown, OnCloseUp;

    void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
    void KeyDown(uint16_t& Key, plat::TShiftState Shift) override;

protected:
    // Index -1 is the edit part.
    virtual void MeasureItem(int Index, int& Height);
    virtual void DrawItem(int Index, const plat::TRect& Rect, TQzOwnerDrawStates State, TQzBitmapDX& Target) = 0;
    // A pick in the list (or a new item index by the keys).
    virtual void Change();
    // The list window was made (the platform's parent notification of a
    // new child): the derived control may take it over.
    virtual void ListCreated(plat::IHostWindow& List) { (void)List; }
    // The list window's pointer messages before the list handles them;
    // true consumes the message. Points are the list's client pixels.
    virtual bool ListMouseMove(plat::TShiftState Shift, int X, int Y);
    virtual bool ListMouseButton(bool Down, bool Double, plat::TShiftState Shift, int X, int Y);
    // Paints the whole open list (every item through DrawItem).
    virtual void PaintList();
    void Paint(TQzBitmapDX& Target) override;
    int ItemAtListPoint(int X, int Y);
    // The list's own pointer handling: hot tracking, picks on release.
    void ListDefaultMouseMove(int X, int Y);
    void ListDefaultButton(bool Down, int X, int Y);

    std::vector<plat::String> FItems;
    std::vector<int> FItemHeights;
    int FItemIndex = -1, FHotIndex = -1;
    int FDropDownWidth = 0;
    bool FDropped = false;
    std::unique_ptr<plat::IHostWindow> FList, FClosedList;
    std::unique_ptr<TQzBitmapDX> FListBitmap;
};

} // namespace qz

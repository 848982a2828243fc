#pragma once
// The list box of a `<select size=…>` in a panel's window: the panel draws it
// over the page (a frame, the items the select element paints, a scroll bar
// when they do not fit) and routes to it the presses in it, the wheel over
// it and, once it was clicked, the keys that move the selection.

#include <memory>

#include "htmldraw/forms/listwidgets.h"
#include "htmlpanel/boxscrollbar.h"

namespace qz {

class TQzDrawnListBox : public THeadlessListBox {
public:
    explicit TQzDrawnListBox(std::shared_ptr<TQzBoxBarList> AList);
    ~TQzDrawnListBox() override;

    // Scrolled by the bar: the items' rectangles move up by TopOffset.
    plat::TRect ItemRect(int Index) const override;
    void SetItemIndex(int Value) override;
    void SetVisible(bool Value) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    int TopOffset() const { return FBar.Position(); }
    const TQzBoxScrollBar& Bar() const { return FBar; }
    // Whether the bar shows (the items are taller than the client area).
    bool Scrolls() const;
    // The item at a window point, -1 for none.
    int ItemAt(int X, int Y) const;
    bool Holds(int X, int Y) const;

    // Draws the box at its bounds into the window's pixels.
    void Paint(plat::TBitmap32& Pixels);
    // The user's input, at window points: a press (on an item it picks it,
    // on the bar it scrolls), a move and release (for the bar's thumb), a
    // wheel turn, a key (true when the box used it).
    void Press(int X, int Y, bool Toggle);
    void Move(int X, int Y);
    void Release(int X, int Y);
    // The pointer moving with no button held (anywhere in the window): the
    // bar's part under it lights up.
    void Hover(int X, int Y);
    void Wheel(int Delta);
    bool Key(uint16_t Key);

private:
    std::weak_ptr<TQzBoxBarList> FList;
    TQzBoxScrollBar FBar;
    bool FOnBar = false;

    // The client area's origin in window pixels.
    plat::TPoint Origin() const;
    int ItemsHeight() const;
    void PlaceBar();
    void ScrollIntoView(int Index);
    void Invalidate() const;
};

} // namespace qz

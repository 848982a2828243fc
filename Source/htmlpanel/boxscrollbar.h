#pragma once
// The scroll bars of the page's own boxes (overflow: auto or scroll) in a
// panel's window. They are drawn by the panel over the document's picture,
// in the colours of its styled bar, and take the pointer the panel routes to
// them: the arrow buttons move a line, the track a page, the thumb drags.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "htmldraw/element/overflowdata.h"
#include "htmlpanel/scrollbarhook.h"
#include "platform/graphics/bitmap32.h"

namespace qz {

class TQzBoxScrollBar;
class TQzDrawnListBox;

// The bars a panel shows (and its drawn list boxes, htmlpanel/drawnlistbox.h). A bar leaves the list when it goes, so a pointer
// taken from the list is good until the list is read again.
struct TQzBoxBarList {
    std::vector<TQzBoxScrollBar*> Bars;
    std::vector<TQzDrawnListBox*> Lists;
    // Asks the window to draw the page under the rectangle (window pixels)
    // again, the bars over it.
    std::function<void(const plat::TRect&)> Invalidate;
    // Shows a bar's new picture at once (its page did not change).
    std::function<void(const TQzBoxScrollBar&)> Redraw;
    // The bar of that serial number; nil once it is gone.
    TQzBoxScrollBar* Find(uint64_t Serial) const;
    // The shown bar under a window point, and the innermost box with a shown
    // bar whose border box holds it (nil for none).
    TQzBoxScrollBar* BarAt(int X, int Y) const;
    TElement* BoxAt(int X, int Y) const;
    // The box's shown bar across (Vertical) or along the page; nil for none.
    TQzBoxScrollBar* BarOf(const TElement* Box, bool Vertical) const;
    uint64_t NextSerial = 1;
};

class TQzBoxScrollBar : public TQzHeadlessScrollBar {
public:
    // The pixels a line moves.
    static constexpr int LineStep = 16;

    TQzBoxScrollBar(bool AVertical, int AThickness, TElement* AElement, std::shared_ptr<TQzBoxBarList> AList);
    ~TQzBoxScrollBar() override;

    // The box whose overflow the bar scrolls.
    TElement* Element() const { return FElement; }
    // Unique among the list's bars for the panel's life: a handle that
    // finds nothing once the bar is gone.
    uint64_t Serial() const { return FSerial; }
    // The parts, in window pixels (the thumb empty when nothing scrolls).
    plat::TRect LessButtonRect() const;
    plat::TRect MoreButtonRect() const;
    plat::TRect ThumbRect() const;
    TQzBarPart PartAt(int X, int Y) const;
    bool Dragging() const { return FDragging; }
    // Whether the position can move by Delta at all.
    bool CanMove(int Delta) const;

    // Draws the bar at its bounds into the window's pixels.
    void Paint(plat::TBitmap32& Pixels) const;
    // The pointer at a window point: a press on a part, a move (a drag when
    // the thumb was pressed, else the part under it lights up), the
    // release, the pointer gone.
    void Pointer(plat::TBarPointer Kind, int X, int Y);
    // The pointer moving with no button held, anywhere in the window: the
    // part under it is hot (none off the bar). True when that changed.
    bool Hover(int X, int Y);
    TQzBarPart HotPart() const { return FHot; }
    void SetVisible(bool Value) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

private:
    TElement* FElement;
    uint64_t FSerial = 0;
    std::weak_ptr<TQzBoxBarList> FList;
    TQzBarPart FPressed = spNone, FHot = spNone;
    bool FDragging = false;
    int FDragOffset = 0;

    // The track along the bar (window pixels on its axis) and the thumb on it.
    void Track(int& Start, int& End, int& ThumbStart, int& ThumbLen) const;
    void Invalidate() const;
};

} // namespace qz

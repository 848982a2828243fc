// The page boxes' own scroll bars: geometry, painting and the pointer.

#include "htmlpanel/boxscrollbar.h"

#include <algorithm>
#include <cmath>

#include "htmldraw/element/element.h"
#include "htmlpanel/control.h"

namespace qz {

namespace {

// The right and bottom edges lie outside, so of two parts that share an edge just one holds a
// point on it.
bool Holds(const plat::TRect& R, int X, int Y) { return X >= R.Left && Y >= R.Top && X < R.Right && Y < R.Bottom; }

} // namespace

TQzBoxScrollBar* TQzBoxBarList::Find(uint64_t Serial) const
{
    for (TQzBoxScrollBar* b : Bars)
        if (b->Serial() == Serial)
            return b;
    return nullptr;
}

TQzBoxScrollBar* TQzBoxBarList::BarAt(int X, int Y) const
{
    for (TQzBoxScrollBar* b : Bars)
        if (b->Visible() && Holds(b->BoundsRect(), X, Y))
            return b;
    return nullptr;
}

TElement* TQzBoxBarList::BoxAt(int X, int Y) const
{
    // Nested boxes can both hold the point, so the smallest window rectangle is taken as the
    // innermost box. On equal areas the bar listed first wins, and a box with two shown bars is
    // simply met twice.
    TElement* best = nullptr;
    int64_t bestArea = 0;
    for (TQzBoxScrollBar* b : Bars) {
        TElement* e = b->Element();
        if (!b->Visible() || !e || !e->OverflowData())
            continue;
        const plat::TRect r = e->OverflowData()->WindowRect();
        // One side is widened before the multiplication, so the product is formed in 64 bits.
        const int64_t area = int64_t(r.Width()) * r.Height();
        if (Holds(r, X, Y) && (!best || area < bestArea)) {
            best = e;
            bestArea = area;
        }
    }
    return best;
}

TQzBoxScrollBar* TQzBoxBarList::BarOf(const TElement* Box, bool Vertical) const
{
    for (TQzBoxScrollBar* b : Bars)
        if (b->Element() == Box && b->Vertical() == Vertical && b->Visible())
            return b;
    return nullptr;
}

TQzBoxScrollBar::TQzBoxScrollBar(bool AVertical, int AThickness, TElement* AElement, std::shared_ptr<TQzBoxBarList> AList)
    : TQzHeadlessScrollBar(AVertical, AThickness)
    , FElement(AElement)
    , FList(AList)
{
    // Serials start at 1, so a bar made without a list keeps 0, a number no listed bar has.
    if (AList) {
        FSerial = AList->NextSerial++;
        AList->Bars.push_back(this);
    }
}

TQzBoxScrollBar::~TQzBoxScrollBar()
{
    // The list is held weakly, so a bar that outlives it skips both steps. While the list lives,
    // the page under the bar is asked to redraw and the raw pointer is taken out, since it would
    // dangle in Bars.
    if (auto list = FList.lock()) {
        Invalidate();
        std::erase(list->Bars, this);
    }
}

void TQzBoxScrollBar::Invalidate() const
{
    if (auto list = FList.lock(); list && list->Invalidate)
        list->Invalidate(BoundsRect());
}

void TQzBoxScrollBar::SetVisible(bool Value)
{
    if (Value == Visible())
        return;
    Invalidate();
    TQzHeadlessScrollBar::SetVisible(Value);
    Invalidate();
}

void TQzBoxScrollBar::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // Invalidate reads the current bounds: the first call covers the place being left, the second
    // the new one. Without the first, the bar's old picture would stay on the page.
    Invalidate();
    TQzHeadlessScrollBar::SetBounds(ALeft, ATop, AWidth, AHeight);
    Invalidate();
}

plat::TRect TQzBoxScrollBar::LessButtonRect() const
{
    // Square buttons, shorter when the bar is too short for two.
    const plat::TRect b = BoundsRect();
    // A bar 16 wide and 100 high gets a button 16 high; one only 20 high gets 10, so the two
    // buttons meet but do not overlap.
    if (Vertical())
        return plat::TRect(b.Left, b.Top, b.Right, b.Top + std::min(b.Width(), b.Height() / 2));
    return plat::TRect(b.Left, b.Top, b.Left + std::min(b.Height(), b.Width() / 2), b.Bottom);
}

plat::TRect TQzBoxScrollBar::MoreButtonRect() const
{
    const plat::TRect b = BoundsRect();
    if (Vertical())
        return plat::TRect(b.Left, b.Bottom - std::min(b.Width(), b.Height() / 2), b.Right, b.Bottom);
    return plat::TRect(b.Right - std::min(b.Height(), b.Width() / 2), b.Top, b.Right, b.Bottom);
}

// Measures along the bar's own axis for both directions; ThumbRect and the drag in Pointer build
// on the same numbers. With a track of 100 pixels, Max 400, PageSize 100 and Position 150, the
// thumb is 100 * 100 / 400 = 25 long and starts 75 * 150 / 300 = 37.5, rounded to 38, pixels into
// the track.
void TQzBoxScrollBar::Track(int& Start, int& End, int& ThumbStart, int& ThumbLen) const
{
    Start = Vertical() ? LessButtonRect().Bottom : LessButtonRect().Right;
    End = Vertical() ? MoreButtonRect().Top : MoreButtonRect().Left;
    ThumbStart = Start;
    ThumbLen = 0;
    const int64_t range = std::max(Max(), 0), free = range - std::max(PageSize(), 0);
    const int len = End - Start;
    // With nothing to scroll or no track left, the thumb length stays 0. ThumbRect is then empty,
    // which PartAt and Paint take as the sign of an idle bar. The test also keeps both divisors
    // below above zero.
    if (free <= 0 || len <= 0)
        return;
    // A long page would shrink the thumb to a sliver, so it keeps at least half the thickness or 8
    // pixels, whichever is more, but never exceeds the track.
    const int least = std::max(Thickness() / 2, 8);
    ThumbLen = std::min(len, std::max(least, int(int64_t(len) * std::max(PageSize(), 0) / range)));
    // A position outside the range still puts the thumb inside the track.
    const int64_t pos = std::clamp<int64_t>(Position(), 0, free);
    ThumbStart = Start + int(std::llround(double(len - ThumbLen) * double(pos) / double(free)));
}

plat::TRect TQzBoxScrollBar::ThumbRect() const
{
    int start, end, t, len;
    Track(start, end, t, len);
    if (len <= 0)
        return plat::TRect();
    const plat::TRect b = BoundsRect();
    return Vertical() ? plat::TRect(b.Left, t, b.Right, t + len) : plat::TRect(t, b.Top, t + len, b.Bottom);
}

TQzBarPart TQzBoxScrollBar::PartAt(int X, int Y) const
{
    if (!Visible() || !Holds(BoundsRect(), X, Y))
        return spNone;
    const int at = Vertical() ? Y : X;
    // The buttons are tested before the thumb, so they are reported even when nothing scrolls; the
    // track between them then counts as no part.
    const plat::TRect less = LessButtonRect(), more = MoreButtonRect(), t = ThumbRect();
    if (at < (Vertical() ? less.Bottom : less.Right))
        return spUpButton;
    if (at >= (Vertical() ? more.Top : more.Left))
        return spDownButton;
    if (t.IsEmpty())
        return spNone;
    const int ts = Vertical() ? t.Top : t.Left, te = Vertical() ? t.Bottom : t.Right;
    return at < ts ? spUpperTrack : at < te ? spThumb : spLowerTrack;
}

bool TQzBoxScrollBar::Hover(int X, int Y)
{
    // During a drag the hot part is frozen, so a pointer that slides off the thumb neither lights
    // other parts nor causes redraws.
    const TQzBarPart part = FDragging ? FHot : PartAt(X, Y);
    if (part == FHot)
        return false;
    FHot = part;
    if (auto list = FList.lock(); list && list->Redraw)
        list->Redraw(*this);
    return true;
}

bool TQzBoxScrollBar::CanMove(int Delta) const
{
    // The last position is Max less one page: with Max 400 and PageSize 100, a bar at 300 cannot
    // move further down. A Delta of 0 gives false.
    const int free = std::max(0, Max() - PageSize());
    return Delta < 0 ? Position() > 0 : Delta > 0 && Position() < free;
}

void TQzBoxScrollBar::Paint(plat::TBitmap32& Px) const
{
    const plat::TRect b = BoundsRect();
    if (!Visible() || b.IsEmpty() || Px.Empty())
        return;
    Px.FillRect(b.Left, b.Top, b.Right, b.Bottom, QzBarTrackColor);
    const plat::TRect t = ThumbRect();
    const bool scrolls = !t.IsEmpty();
    if (scrolls) {
        // Narrower than the bar, as the platform draws it.
        const int inset = std::max(1, Thickness() / 8);
        // A drag outranks hovering, and the thumb does not light up while another part is held.
        const uint32_t c = FDragging                                  ? QzBarPressedColor
            : FHot == spThumb && FPressed == spNone ? QzBarThumbHotColor
                                                                      : QzBarThumbColor;
        if (Vertical())
            Px.FillRect(t.Left + inset, t.Top, t.Right - inset, t.Bottom, c);
        else
            Px.FillRect(t.Left, t.Top + inset, t.Right, t.Bottom - inset, c);
    }
    for (const bool less : { true, false }) {
        const plat::TRect r = less ? LessButtonRect() : MoreButtonRect();
        const TQzBarPart part = less ? spUpButton : spDownButton;
        const bool pressed = FPressed == part;
        // Lit as the panel's own bar lights its buttons: hot under the
        // pointer, pressed while held there.
        if (scrolls && (pressed || (FHot == part && FPressed == spNone)))
            Px.FillRect(r.Left, r.Top, r.Right, r.Bottom, pressed ? QzBarPressedColor : QzBarButtonHotColor);
        const uint32_t glyph = !scrolls ? QzBarGlyphDisabledColor : pressed ? QzColorWindow : QzBarGlyphColor;
        QzBarArrow(Px, r, Vertical() ? (less ? adUp : adDown) : (less ? adLeft : adRight), glyph);
    }
}

void TQzBoxScrollBar::Pointer(plat::TBarPointer Kind, int X, int Y)
{
    switch (Kind) {
    case plat::bpDown: {
        FPressed = PartAt(X, Y);
        // At least one pixel, so a press on the track moves even when LargeChange is 0.
        const int page = std::max(1, LargeChange());
        switch (FPressed) {
        case spUpButton: SetPosition(Position() - LineStep); break;
        case spDownButton: SetPosition(Position() + LineStep); break;
        case spUpperTrack: SetPosition(Position() - page); break;
        case spLowerTrack: SetPosition(Position() + page); break;
        case spThumb: {
            const plat::TRect t = ThumbRect();
            FDragging = true;
            // Remembers where in the thumb it was grabbed, so that point stays under the pointer
            // and the thumb does not jump on the first move.
            FDragOffset = Vertical() ? Y - t.Top : X - t.Left;
            break;
        }
        case spNone: break;
        }
        break;
    }
    case plat::bpMove: {
        if (!FDragging) {
            // Hover redraws by itself when the hot part changes, so the redraw at the end is
            // skipped.
            Hover(X, Y);
            return;
        }
        int start, end, t, len;
        Track(start, end, t, len);
        // The inverse of the thumb placement in Track: with 75 pixels of room and 300 of free
        // range, a thumb 15 pixels into the track gives position 60.
        const int room = end - start - len, free = std::max(0, Max() - PageSize());
        // A thumb that fills the track has no room to move, and room is the divisor below.
        if (len <= 0 || room <= 0)
            return;
        const int at = std::clamp((Vertical() ? Y : X) - FDragOffset - start, 0, room);
        SetPosition(int(std::llround(double(at) * double(free) / double(room))));
        break;
    }
    case plat::bpUp:
        FDragging = false;
        FPressed = spNone;
        // The hot part was frozen while dragging, so it is found anew from the point of release.
        FHot = PartAt(X, Y);
        break;
    case plat::bpLeave:
        FDragging = false;
        FPressed = FHot = spNone;
        break;
    }
    if (auto list = FList.lock(); list && list->Redraw)
        list->Redraw(*this);
}

} // namespace qz

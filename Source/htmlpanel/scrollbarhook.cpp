// The styled vertical scroll bar: geometry, painting and the pointer.

#include "htmlpanel/scrollbarhook.h"

#include <algorithm>
#include <cmath>

#include "htmlpanel/control.h"
#include "htmlpanel/panel.h"

namespace qz {

// Builds the triangle from h strips one pixel thick, each 2 * (half + 1) long. In a 17 x 17
// rectangle h is 4, so an up arrow has rows of 2, 4, 6 and 8 pixels and a down arrow has them in
// reverse.
void QzBarArrow(plat::TBitmap32& Px, const plat::TRect& R, TQzArrowDirection Direction, uint32_t Color)
{
    const int h = std::max(2, std::min(R.Width(), R.Height()) / 4);
    const int cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
    for (int i = 0; i < h; ++i) {
        const bool towardsStart = Direction == adUp || Direction == adLeft;
        const int half = towardsStart ? i : h - 1 - i;
        if (Direction == adUp || Direction == adDown)
            Px.FillRect(cx - half - 1, cy - h / 2 + i, cx + half + 1, cy - h / 2 + i + 1, Color);
        else
            Px.FillRect(cx - h / 2 + i, cy - half - 1, cx - h / 2 + i + 1, cy + half + 1, Color);
    }
}

// The window's bar moved to the origin, since painting and pointer both work in bar pixels.
// Without a window it is empty, and so are all the parts.
plat::TRect TQzScrollingStyleHook::Bar() const
{
    const plat::TRect r = FPanel.Window() ? FPanel.Window()->VScrollBarRect() : plat::TRect();
    return plat::TRect(0, 0, r.Width(), r.Height());
}

plat::TScrollInfo TQzScrollingStyleHook::Info() const
{
    return FPanel.Window() ? FPanel.Window()->GetScrollInfo(true) : plat::TScrollInfo();
}

plat::TRect TQzScrollingStyleHook::UpButtonRect() const
{
    const plat::TRect b = Bar();
    // Square buttons, shorter when the bar is too short for two.
    return plat::TRect(0, 0, b.Right, std::min(b.Right, b.Bottom / 2));
}

plat::TRect TQzScrollingStyleHook::DownButtonRect() const
{
    const plat::TRect b = Bar();
    return plat::TRect(0, b.Bottom - std::min(b.Right, b.Bottom / 2), b.Right, b.Bottom);
}

void TQzScrollingStyleHook::Track(int& Top, int& Bottom, int& ThumbTop, int& ThumbLen) const
{
    Top = UpButtonRect().Bottom;
    Bottom = DownButtonRect().Top;
    ThumbTop = Top;
    ThumbLen = 0;
    const plat::TScrollInfo i = Info();
    // Counted in 64 bits, because Max - Min + 1 can exceed an int. free is the number of steps the
    // position can move; at 0 or less there is no thumb and ThumbLen stays 0.
    const int64_t range = int64_t(i.Max) - i.Min + 1, free = range - std::max(i.Page, 0);
    const int len = Bottom - Top;
    if (free <= 0 || len <= 0)
        return;
    const int least = std::max(Bar().Width() / 2, 8);
    // The thumb's share of the track is the page's share of the range, but not below the least
    // length: a track of 100 with a range of 200 and a page of 50 gives 25.
    ThumbLen = std::min(len, std::max(least, int(int64_t(len) * i.Page / range)));
    // During a drag the thumb follows the position asked for, not the window's. With the numbers
    // above, position 50 of 150 free steps puts the thumb 25 below the track's top.
    const int64_t pos = std::clamp<int64_t>((FDragging ? FDragPos : i.Pos) - i.Min, 0, free);
    ThumbTop = Top + int(std::llround(double(len - ThumbLen) * double(pos) / double(free)));
}

// The inverse of Track: a thumb 25 down in a room of 75 pixels stands for 50 of 150 steps. Where
// there is no thumb or no room to move it, the current position comes back unchanged.
int TQzScrollingStyleHook::PosAt(int ThumbTop) const
{
    int top, bottom, t, len;
    Track(top, bottom, t, len);
    const plat::TScrollInfo i = Info();
    const int room = bottom - top - len;
    const int64_t free = int64_t(i.Max) - i.Min + 1 - std::max(i.Page, 0);
    if (len == 0 || room <= 0 || free <= 0)
        return i.Pos;
    const int y = std::clamp(ThumbTop - top, 0, room);
    return i.Min + int(std::llround(double(y) * double(free) / double(room)));
}

plat::TRect TQzScrollingStyleHook::ThumbRect() const
{
    int top, bottom, t, len;
    Track(top, bottom, t, len);
    return len > 0 ? plat::TRect(0, t, Bar().Right, t + len) : plat::TRect();
}

TQzBarPart TQzScrollingStyleHook::PartAt(int X, int Y) const
{
    const plat::TRect b = Bar();
    if (X < 0 || Y < 0 || X >= b.Right || Y >= b.Bottom)
        return spNone;
    // The buttons are tested before the thumb, so they are found even when there is nothing to
    // scroll; the track between them is then spNone.
    if (Y < UpButtonRect().Bottom)
        return spUpButton;
    if (Y >= DownButtonRect().Top)
        return spDownButton;
    const plat::TRect t = ThumbRect();
    if (t.IsEmpty())
        return spNone;
    return Y < t.Top ? spUpperTrack : Y < t.Bottom ? spThumb : spLowerTrack;
}

TQzBarState TQzScrollingStyleHook::ButtonState(TQzBarPart Button) const
{
    if (ThumbRect().Height() <= 0)
        return bstDisabled;
    // A held button falls back to hot while the pointer is off it. As long as any part is held,
    // the other button does not light up.
    if (FPressed == Button)
        return FHot == Button ? bstPressed : bstHot;
    return FHot == Button && FPressed == spNone ? bstHot : bstNormal;
}

TQzBarState TQzScrollingStyleHook::ThumbState() const
{
    if (FDragging)
        return bstPressed;
    return FHot == spThumb && FPressed == spNone ? bstHot : bstNormal;
}

void TQzScrollingStyleHook::Paint(plat::TBitmap32& Pixels)
{
    if (Pixels.Empty())
        return;
    Pixels.Fill(QzBarTrackColor);
    const plat::TRect t = ThumbRect();
    if (!t.IsEmpty()) {
        const TQzBarState s = ThumbState();
        const uint32_t c = s == bstPressed ? QzBarPressedColor : s == bstHot ? QzBarThumbHotColor : QzBarThumbColor;
        // Narrower than the bar, as the platform draws it.
        const int inset = std::max(1, t.Width() / 8);
        Pixels.FillRect(t.Left + inset, t.Top, t.Right - inset, t.Bottom, c);
    }
    for (const bool up : { true, false }) {
        const plat::TRect r = up ? UpButtonRect() : DownButtonRect();
        const TQzBarState s = up ? UpButtonState() : DownButtonState();
        if (s == bstHot || s == bstPressed)
            Pixels.FillRect(r.Left, r.Top, r.Right, r.Bottom, s == bstPressed ? QzBarPressedColor : QzBarButtonHotColor);
        QzBarArrow(Pixels, r, up ? adUp : adDown,
            s == bstDisabled ? QzBarGlyphDisabledColor : s == bstPressed ? QzColorWindow : QzBarGlyphColor);
    }
    if (FPanel.OnVScrollBarPaint)
        FPanel.OnVScrollBarPaint(*this, Pixels);
}

void TQzScrollingStyleHook::Changed()
{
    if (FPanel.Window())
        FPanel.Window()->InvalidateVScrollBar();
}

void TQzScrollingStyleHook::Pointer(plat::TBarPointer Kind, int X, int Y)
{
    switch (Kind) {
    case plat::bpDown: {
        // FPressed stays fixed until the release, while FHot follows the pointer. Arrows and track
        // act at once on the press.
        FPressed = FHot = PartAt(X, Y);
        switch (FPressed) {
        case spUpButton: FPanel.HandleScrollBar(true, plat::sbLineUp, 0); break;
        case spDownButton: FPanel.HandleScrollBar(true, plat::sbLineDown, 0); break;
        case spUpperTrack: FPanel.HandleScrollBar(true, plat::sbPageUp, 0); break;
        case spLowerTrack: FPanel.HandleScrollBar(true, plat::sbPageDown, 0); break;
        case spThumb:
            FDragging = true;
            // Keeps the grabbed point under the pointer: a press at 30 on a thumb starting at 25
            // stores 5, and a move to 40 then asks for a thumb top of 35.
            FDragOffset = Y - ThumbRect().Top;
            // Track reads FDragPos from now on, so it has to start at the current position or the
            // thumb would jump.
            FDragPos = Info().Pos;
            break;
        case spNone: break;
        }
        break;
    }
    case plat::bpMove:
        if (FDragging) {
            const int pos = PosAt(Y - FDragOffset);
            // Moves too small to change the position send no request and cause no repaint.
            if (pos == FDragPos)
                return;
            FDragPos = pos;
            FPanel.HandleScrollBar(true, plat::sbThumbTrack, pos);
        } else {
            const TQzBarPart p = PartAt(X, Y);
            if (p == FHot)
                return;
            FHot = p;
        }
        break;
    case plat::bpUp:
        if (FDragging) {
            // Cleared before the final request, so that the thumb shows the window's own position
            // again. FDragPos still holds the last one asked for.
            FDragging = false;
            FPanel.HandleScrollBar(true, plat::sbThumbPosition, FDragPos);
        }
        FPressed = spNone;
        FHot = PartAt(X, Y);
        // Sent after every release, whether or not the thumb was dragged.
        FPanel.HandleScrollBar(true, plat::sbEndScroll, 0);
        break;
    case plat::bpLeave:
        // Leaving the bar does not end a press or a drag; the release works out FHot afresh from
        // its own place.
        if (FDragging || FPressed != spNone || FHot == spNone)
            return;
        FHot = spNone;
        break;
    }
    // Reached only when something may look different; the branches that change nothing have
    // returned.
    Changed();
}

} // namespace qz

// How the panel shows its document: the paint pass, the scroll offsets and
// the window scrolling that moves them, the scroll bars, smooth scrolling
// and zooming on the animation thread's ticks, DPI and size.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <set>

#include "htmlani/animation.h"
#include "htmlani/animationthread.h"
#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmlpanel/fixedextent.h"
#include "htmlpanel/panel.h"
#include "htmlpanel/surface.h"
#include "platform/threads/clock.h"

namespace qz {

namespace {

// Halves to the even neighbour, as the processor rounds by default.
int RoundEven(double v) { return int(std::nearbyint(v)); }

// A full paint needs one rectangle that holds the whole client area, or an empty list, which
// stands for everything. Two halves, such as 0 to 300 and 300 to 600 of a 600 high view, still
// count as a partial paint; Bounding then gives the whole client area, but the scroll distance and
// the update rectangles are kept.
bool CoversClient(const std::vector<plat::TRect>& Dirty, const plat::TRect& Client)
{
    for (const plat::TRect& r : Dirty)
        if (r.Left <= Client.Left && r.Top <= Client.Top && r.Right >= Client.Right && r.Bottom >= Client.Bottom)
            return true;
    return Dirty.empty();
}

// The list must not be empty, as front() is read at once. Paint calls this only after CoversClient
// returned false, which it does not do for an empty list.
plat::TRect Bounding(const std::vector<plat::TRect>& Rects)
{
    plat::TRect r = Rects.front();
    for (const plat::TRect& i : Rects) {
        r.Left = std::min(r.Left, i.Left);
        r.Top = std::min(r.Top, i.Top);
        r.Right = std::max(r.Right, i.Right);
        r.Bottom = std::max(r.Bottom, i.Bottom);
    }
    return r;
}

} // namespace

bool TQzPanel::CanvasHasFlag(TQzCanvasFlag Flag) const
{
    return FDoc && FDoc->CanvasClass()->GetFlags().Contains(Flag);
}

// ---- Painting ----

void TQzPanel::Paint(const std::vector<plat::TRect>& Dirty)
{
    if (FDestroying || !FVisible || !FWindow)
        return;
    const plat::TRect R = FWindow->ClientRect();
    // With no document there is nothing to draw, so the back buffer gets the panel colour with its
    // top byte forced to 0xFF.
    if (!FDoc) {
        FWindow->BackBuffer().Fill(FColor | 0xFF000000u);
        FWindow->Present({});
        return;
    }
    // A paint that arrives while the document is already drawing is dropped, so Draw is not
    // entered twice.
    if (FDoc->Painting)
        return;
    const bool full = CoversClient(Dirty, R);
    const plat::TRect C = full ? R : Bounding(Dirty);
    // A full paint repaints everything, whatever moved since the last one.
    FDoc->Scene.ScrollX = full ? 0 : float(FScrollDX);
    // Scroll adds up the pixels it has moved since the last paint. A partial paint hands the sum
    // to the scene so that what was drawn before can be matched to its new place.
    FDoc->Scene.ScrollY = full ? 0 : float(FScrollDY);
    // Cleared before drawing, so that a distance added while Draw runs counts for the next paint.
    FScrollDX = FScrollDY = 0;
    FDoc->Scene.UpdateRects.clear();
    if (!full)
        for (const plat::TRect& r : Dirty)
            FDoc->Scene.AddUpdateRect(r);
    const auto t0 = std::chrono::steady_clock::now();
    const float sf = FDoc->Surface->ScaleFactor();
    try {
        // Offsets are kept in device pixels, while Draw takes them in document units and negated:
        // OffsetY 300 at a scale factor of 1.5 is passed as -200.
        FDoc->Draw(&FCanvasObject, R, C, -float(OffsetX) / sf, -float(OffsetY) / sf, FWindow->Handle());
    } catch (...) {
        // The scene outlives this call, so a failed draw must not leave its rectangles and scroll
        // distance to the next one.
        FDoc->Scene.UpdateRects.clear();
        FDoc->Scene.ScrollX = FDoc->Scene.ScrollY = 0;
        throw;
    }
    FDoc->Scene.UpdateRects.clear();
    FDoc->Scene.ViewPort.Bottom = R.Top + GetVisibleHeight();
    FDoc->Scene.ScrollX = FDoc->Scene.ScrollY = 0;
    LastPaintMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // The rounded time paces the smooth steps and decides in ScalefromPoint whether stretching the
    // old picture is worth it.
    LastPaintTime = std::llround(LastPaintMs);
    // Set by partial paints too. SmoothZoomStep measures from here how long it may go on with fast
    // scaling.
    FLastFullPaintTime = plat::GetTickCountMs();
    // No compositor flush here: the toolkit paces presents itself.
    if (FDoc->NeedRepaint)
        FWindow->Invalidate();
    // The view is shown: the rest of the page comes next, ahead of anything
    // that would scroll to it.
    if (FDoc->LayoutBound > 0 && !FWholeLayoutPosted) {
        // Keeps a single message under way however many paints come before it is handled;
        // HandleMessage clears the flag.
        FWholeLayoutPosted = true;
        PostMessage(QzPanelWholeLayoutMessage, 0, 0);
    }
    if (AfterPaint)
        AfterPaint(this);
}

// Drops the document's cache as well, for changes after which cached drawing no longer fits.
// DoRepaint only invalidates the window and keeps the cache.
void TQzPanel::Repaint()
{
    if (FDoc)
        FDoc->ResetCache();
    if (FWindow)
        FWindow->Invalidate();
}

void TQzPanel::DoRepaint(plat::TObject*)
{
    if (FDestroying || !FVisible || !FWindow)
        return;
    FWindow->Invalidate();
}

void TQzPanel::RepaintAll() { Repaint(); }

// ---- Scrolling ----

int TQzPanel::SnapOffset(float V) const
{
    // Such a canvas needs offsets that fall on whole document units. At a factor of 1.5, an offset
    // of 101 is 67.33 units, rounded to 67, which is 100.5 pixels and becomes 100.
    if (CanvasHasFlag(TQzCanvasFlag::qcfIntCoordinates)) {
        const float sf = FDoc->Surface->ScaleFactor();
        return RoundEven(double(RoundEven(V / sf)) * sf);
    }
    return RoundEven(V);
}

// DX and DY are device pixels relative to the current offsets. The new offsets are settled first,
// then the window's pixels are moved or invalidated, and only then do the bars, OnScroll and the
// document's scroll event follow. These run even if the limits left nothing to move.
void TQzPanel::Scroll(float DX, float DY, bool AUpdateScrollBars)
{
    if (!FDoc || !FWindow)
        return;
    // Nothing to move, whatever the page's length: no reason to lay out
    // the rest of it for that.
    if (DX == 0 && DY == 0 && OffsetX == 0 && OffsetY == 0)
        return;
    // Must come before the sizes are read: the limits below depend on the length of the whole
    // page, not of the part laid out so far.
    FinishLayout();
    const int H = GetDocumentHeight(), W = GetDocumentWidth();
    const int cw = ClientWidth(), ch = ClientHeight();
    // A page that fits the view is brought back to offset 0 whatever was asked for. With
    // ScaleFromCenter these limits are off, so offsets may be negative or lie past the end.
    if (!ScaleFromCenter) {
        if (H <= ch)
            DY = -float(OffsetY);
        if (W <= cw)
            DX = -float(OffsetX);
    }
    if (DX == 0 && DY == 0)
        return;
    // The limits are applied to the snapped value. With H 1000 and ch 600, a newY of 700 leaves
    // only 300 below it and is cut to 400. The lower limit of 0 comes last, because H - ch is
    // negative for a page shorter than the view.
    int newX = SnapOffset(float(OffsetX) + DX), newY = SnapOffset(float(OffsetY) + DY);
    if (!ScaleFromCenter) {
        if (W - newX < cw)
            newX = W - cw;
        if (H - newY < ch)
            newY = H - ch;
        newX = std::max(newX, 0);
        newY = std::max(newY, 0);
    }
    // The distance really moved, which may be less than asked for. The pixels and the pending
    // paint distance must follow this and not DX and DY.
    const int dX = newX - OffsetX, dY = newY - OffsetY;
    OffsetX = newX;
    OffsetY = newY;
    FDoc->ResetCache();
    // A canvas class that asks for full repaints does so because a swap
    // chain loses its frame; the window's back buffer keeps it, so only
    // what the document itself needs repaints everything.
    // A document changed since its last paint is styled and laid out again
    // by the next one, which may move anything on the view: the pixels
    // kept would be those of the old layout.
    bool fullRepaint = std::abs(dY) >= ch || std::abs(dX) >= cw || FDoc->NeedRecalc() || FDoc->Changed()
        || FDoc->NeedRepaint;
    // Fixed boxes stay where they are while the rest moves: their places,
    // and the places their moved pixels went to, repaint with the strip.
    std::vector<plat::TRect> fixed;
    // A document that asks for full repaints can still be scrolled by pixels if the extents of its
    // fixed boxes can be had. When Get returns false, everything is repainted.
    if (!fullRepaint && FDoc->NeedFullRepaint())
        fullRepaint = !FFixedExtents.Get(*FDoc, FWindow->ClientRect(), fixed);
    if (fullRepaint) {
        // Hosted controls still follow the content.
        FWindow->ScrollWindow(-dX, -dY, nullptr, false, true);
        FScrollDX += dX;
        FScrollDY += dY;
        FWindow->Invalidate();
    } else if (dX != 0 || dY != 0) {
        FScrollDX += dX;
        FScrollDY += dY;
        FWindow->ScrollWindow(-dX, -dY, nullptr, true, true);
        for (const plat::TRect& r : fixed) {
            FWindow->Invalidate(&r);
            // A fixed box at 0 to 50 has its pixels carried to -30 to 20 by a dY of 30. That copy
            // must be painted over as well as the box's own place.
            const plat::TRect moved(r.Left - dX, r.Top - dY, r.Right - dX, r.Bottom - dY);
            FWindow->Invalidate(&moved);
        }
    }
    if (AUpdateScrollBars)
        UpdateScrollBars();
    if (OnScroll)
        OnScroll(this);
    // Tested again because the OnScroll handler has run since the first test.
    if (FDoc)
        FDoc->RunImmediateEvent(u"scroll");
}

// The result is in device pixels, cut to a whole number. With AdaptiveZoom, DocumentHeight is used
// as it stands and only the content height is scaled; otherwise the larger of both is scaled.
int TQzPanel::GetDocumentHeight()
{
    if (!FDoc)
        return 0;
    const float sf = FDoc->Surface->ScaleFactor();
    if (FDoc->AdaptiveZoom)
        return int(std::max(float(FDoc->DocumentHeight), FDoc->ContentHeight * sf));
    return int(std::max(FDoc->CalcHeight(), FDoc->ContentHeight) * sf);
}

int TQzPanel::GetDocumentWidth()
{
    if (!FDoc)
        return 0;
    const float sf = FDoc->Surface->ScaleFactor();
    if (FDoc->AdaptiveZoom)
        return int(std::max(float(FDoc->DocumentWidth), FDoc->ContentWidth * sf));
    return int(std::max(FDoc->CalcWidth(), FDoc->ContentWidth) * sf);
}

// May call Scroll to bring a page that now fits back to 0. It passes false for the bars there, or
// Scroll would call this method again.
void TQzPanel::UpdateScrollBars()
{
    if (!FDoc || !FWindow)
        return;
    const bool hasV = FWindow->HasScrollBar(true), hasH = FWindow->HasScrollBar(false);
    if (!hasV && !hasH)
        return;
    {
        int H = GetDocumentHeight();
        const int ch = ClientHeight();
        if (H < ch && OffsetY != 0 && !ScaleFromCenter)
            Scroll(0, -float(OffsetY), false);
        if (hasV) {
            const plat::TScrollInfo old = FWindow->GetScrollInfo(true);
            // The range is stretched so that the current offset lies within it. With ch 600, H
            // 1000 and OffsetY -50, H becomes 1050.
            if (OffsetY > 0)
                H = std::max(H, ch + OffsetY);
            else if (ch < H - OffsetY)
                H = H - OffsetY;
            // A page that covers the whole range hides the bar.
            if (H == ch)
                H = H - 1;
            else if (H == ch + 1)
                H = H - 2;
            plat::TScrollInfo si;
            si.Min = 0;
            si.Max = H;
            si.Page = ClientHeight();
            // While the thumb is dragged its tracked position is written back, so that an update
            // in between does not pull the thumb away from the pointer.
            const bool dragging = old.TrackPos != 0 && old.TrackPos != old.Pos;
            si.Pos = dragging ? old.TrackPos : OffsetY;
            FWindow->SetScrollInfo(true, si);
        }
    }
    if (hasH) {
        // The horizontal range is built from the document's width with its outer and inner deltas
        // added, not from GetDocumentWidth.
        int W = int((std::max(float(FDoc->DocumentWidth), FDoc->ContentWidth) + FDoc->OuterDeltaX() + FDoc->InnerDeltaX())
            * FDoc->Surface->ScaleFactor());
        const int cw = ClientWidth();
        if (cw >= W && OffsetX != 0 && !ScaleFromCenter)
            Scroll(-float(OffsetX), 0, false);
        const plat::TScrollInfo old = FWindow->GetScrollInfo(false);
        // Puts the range below the page size so that nothing is left to scroll, even for one pixel
        // too many: W 801 with cw 800 becomes 799.
        if (W <= cw + 1)
            W = W - 2;
        if (old.Pos != OffsetX || old.Max != W) {
            plat::TScrollInfo si;
            si.Min = 0;
            si.Max = W;
            si.Page = cw;
            si.Pos = OffsetX;
            FWindow->SetScrollInfo(false, si);
        }
    }
}

// Goes back to the top first, since without a bar's range the offset would have nothing to match.
// The page is kept at 1 or more even for a view without height.
void TQzPanel::DropVerticalBar()
{
    if (!FDoc || !FWindow || !FWindow->HasScrollBar(true))
        return;
    if (OffsetY != 0)
        Scroll(0, -float(OffsetY), false);
    plat::TScrollInfo si;
    si.Page = std::max(1, ClientHeight());
    FWindow->SetScrollInfo(true, si);
}

// Line steps move at once, while vertical pages and thumb positions glide through
// SetTargetPosition. Cases that break have their new position written to the bar at the end; those
// that return leave the bar to the scrolling they started.
void TQzPanel::HandleScrollBar(bool Vertical, plat::TScrollCode Code, int32_t TrackPos)
{
    if (!FWindow || !FWindow->HasScrollBar(Vertical))
        return;
    FinishLayout();
    // Read after FinishLayout, which may have changed the range and the page size.
    plat::TScrollInfo si = FWindow->GetScrollInfo(Vertical);
    const int track = TrackPos;
    if (Vertical) {
        switch (Code) {
        case plat::sbLineUp:
            ScrollY(-5);
            si.Pos = std::max(si.Pos - 5, 0);
            break;
        case plat::sbLineDown:
            ScrollY(5);
            si.Pos = std::min(si.Pos + 5, si.Max);
            break;
        case plat::sbPageUp:
            SetTargetPosition(OffsetX, OffsetY - std::min(OffsetY, si.Page));
            return;
        case plat::sbPageDown: {
            int d = si.Page;
            // The last position is Max - Page. With Max 1000, Page 400 and OffsetY 300, a full
            // page would reach 700, so d is cut to 300 and the view stops at 600. There d is 0 and
            // nothing moves.
            if (OffsetY + si.Page > si.Max - si.Page)
                d = si.Max - si.Page - OffsetY;
            if (d > 0)
                SetTargetPosition(OffsetX, OffsetY + d);
            return;
        }
        case plat::sbBottom:
            ScrollY(1000000);
            return;
        case plat::sbEndScroll:
            return;
        default:
            // Codes without a case of their own are taken to carry a position to go to.
            if (track != OffsetY)
                SetTargetPosition(OffsetX, track);
            return;
        }
    } else {
        switch (Code) {
        case plat::sbLineUp:
            ScrollX(-5);
            si.Pos = std::max(si.Pos - 5, 0);
            break;
        case plat::sbLineDown:
            ScrollX(5);
            si.Pos = std::min(si.Pos + 5, si.Max);
            break;
        case plat::sbPageUp:
            ScrollX(-std::min(OffsetX, si.Page));
            si.Pos = std::max(si.Pos - si.Page, 0);
            break;
        case plat::sbPageDown: {
            int d = si.Page;
            if (OffsetX + si.Page > si.Max - si.Page)
                d = si.Max - si.Page - OffsetX;
            if (d > 0) {
                ScrollX(d);
                si.Pos = std::min(si.Pos + d, si.Max);
            }
            break;
        }
        case plat::sbEndScroll:
            return;
        default:
            if (track != OffsetX)
                SetTargetPosition(track, OffsetY);
            return;
        }
    }
    // The info is read again because the scrolling above may have set a new range; only the
    // position is replaced.
    plat::TScrollInfo now = FWindow->GetScrollInfo(Vertical);
    now.Pos = si.Pos;
    FWindow->SetScrollInfo(Vertical, now);
}

void TQzPanel::SetVerticalScrollBar(TQzScrollbar Value)
{
    FVScrollBar = Value;
    // The window's bar changes only when its presence does: two values other than qsbNone are the
    // same to it.
    if (FWindow && FWindow->HasScrollBar(true) != (Value != qsbNone)) {
        FWindow->SetHasScrollBar(true, Value != qsbNone);
        // A bar that comes or goes changes the client area. Zeroed sizes keep the next AdjustSize
        // from returning early.
        FLastAdjustWidth = FLastAdjustHeight = 0;
        UpdateScrollBars();
    }
}

void TQzPanel::SetHorizontalScrollBar(TQzScrollbar Value)
{
    FHScrollBar = Value;
    if (FWindow && FWindow->HasScrollBar(false) != (Value != qsbNone)) {
        FWindow->SetHasScrollBar(false, Value != qsbNone);
        FLastAdjustWidth = FLastAdjustHeight = 0;
        UpdateScrollBars();
    }
}

// ---- Bringing things into view ----

plat::TRectF TQzPanel::ElementRect(TElement* E) const
{
    // Only the element's first rectangle is used, moved to the element's place in the document.
    // The top is rounded to a whole unit, the left is not.
    plat::TRectF r = E->Rects(0);
    const float dx = E->RealLeft(), dy = std::nearbyint(E->RealTop());
    return plat::TRectF(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy);
}

// Moves only as far as needed, and not at all along an axis where the element is in view. Adding
// the document offset gives its place in the view: at a factor of 1.5 and an offset of -100, a
// bottom of 520 lies at pixel 630, so a view 600 high scrolls by 30.
void TQzPanel::ScrollIntoView(TElement* E)
{
    if (!FDoc || !E)
        return;
    FinishLayout();
    const plat::TRectF r = ElementRect(E);
    const float sf = FDoc->Surface->ScaleFactor();
    const float ox = float(FDoc->DocOffsetX()), oy = float(FDoc->DocOffsetY());
    if (r.Top + oy < 0)
        ScrollY(RoundEven((r.Top + oy) * sf));
    else if ((r.Bottom + oy) * sf > float(ClientHeight()))
        Scroll(0, float(RoundEven((r.Bottom + oy) * sf) - ClientHeight()), true);
    if (r.Left + ox < 0)
        ScrollX(RoundEven((r.Left + ox) * sf));
    else if ((r.Right + ox) * sf > float(ClientWidth()))
        Scroll(float(RoundEven((r.Right + ox) * sf) - ClientWidth()), 0, true);
}

void TQzPanel::ScrollRectIntoView(const plat::TRect& R)
{
    if (!FDoc)
        return;
    FinishLayout();
    const float sf = FDoc->Surface->ScaleFactor();
    const float ox = float(FDoc->DocOffsetX()), oy = float(FDoc->DocOffsetY());
    // The upper edge is tested first, so a rectangle that sticks out at both ends is aligned by
    // its top.
    if (float(R.Top) + oy < 0)
        ScrollY(RoundEven((float(R.Top) + oy) * sf));
    else if (oy + float(R.Bottom) > float(ClientHeight()) / sf)
        Scroll(0, float(RoundEven((float(R.Bottom) + oy) * sf) - ClientHeight()), true);
    if (float(R.Left) + ox < 0)
        ScrollX(RoundEven((float(R.Left) + ox) * sf));
    else if (ox + float(R.Right) > float(ClientWidth()) / sf)
        Scroll(float(RoundEven((float(R.Right) + ox) * sf) - ClientWidth()), 0, true);
}

void TQzPanel::ScrollIntoTop(TElement* E)
{
    if (!FDoc || !E)
        return;
    FinishLayout();
    const plat::TRectF r = ElementRect(E);
    const float sf = FDoc->Surface->ScaleFactor();
    // Leaves 10 document units free above the element, and scrolls even if the element is already
    // in view.
    Scroll(0, float(RoundEven((r.Top + float(FDoc->DocOffsetY()) - 10) * sf)), true);
}

void TQzPanel::ScrollIntoCenter(TElement* E)
{
    if (!FDoc || !E)
        return;
    FinishLayout();
    // The target is an absolute offset: an element at 800 with a factor of 1.5 and a view 600 high
    // gives 1200 - 300 = 900. SetTargetPosition applies the limits. The horizontal target is the
    // left edge.
    SetTargetPosition(0, RoundEven(float(E->PageY()) * FDoc->Surface->ScaleFactor() - float(ClientHeight()) / 2));
}

void TQzPanel::ScrollCanvasRectIntoCenter(const plat::TRect& R)
{
    // The rectangle is in pixels of the view, so the distance between the two centres is already
    // the distance to scroll, with no factor or offset applied.
    ScrollY(RoundEven(double(R.Top + R.Bottom) / 2 - double(ClientHeight()) / 2));
    ScrollX(RoundEven(double(R.Left + R.Right) / 2 - double(ClientWidth()) / 2));
}

// The rectangle of the selected elements in document coordinates: the
// boxes of the first and the last selected element.
void TQzPanel::ScrollSelectionIntoView()
{
    if (!FDoc || !FDoc->Selection || FDoc->Selection->Empty())
        return;
    FinishLayout();
    TDocSelection& s = *FDoc->Selection;
    TElement *a = s.RealStartElement(), *b = s.RealEndElement();
    if (!a || !b)
        return;
    const plat::TRectF ra = ElementRect(a), rb = ElementRect(b);
    // Rounded outwards so that no edge of the selection is cut off. The bottom is held at or below
    // the top, since the last element may end above the place where the first one starts.
    const plat::TRect r(int(std::floor(std::min(ra.Left, rb.Left))), int(std::floor(ra.Top)),
        int(std::ceil(std::max(ra.Right, rb.Right))), int(std::ceil(std::max(rb.Bottom, ra.Top))));
    ScrollRectIntoView(r);
}

void TQzPanel::ScrollSelectionIntoCenter()
{
    if (!FDoc || !FDoc->Selection || FDoc->Selection->Empty())
        return;
    FinishLayout();
    TDocSelection& s = *FDoc->Selection;
    TElement *a = s.RealStartElement(), *b = s.RealEndElement();
    if (!a || !b)
        return;
    const float top = ElementRect(a).Top, bottom = std::max(ElementRect(b).Bottom, top);
    // Half of the panel's whole height is taken off here, not half of the client height.
    SetTargetPosition(0, RoundEven((top + (bottom - top) / 2) * FDoc->Surface->ScaleFactor() - float(FHeight) / 2));
}

// ---- Smooth scrolling ----

// The animation thread drops a procedure only at its next tick, so a tick
// may still come for a panel that unsubscribed and is gone: the procedure
// reaches panels only through the list of live ones.
namespace {

// Guards the list and is held for the whole tick, so RegisterLive(false) waits for a running tick,
// and once it returns no tick reaches the panel. The lock is not recursive: AnimationTick must not
// call RegisterLive.
std::mutex GLiveLock;
std::set<TQzPanel*>& LivePanels()
{
    static std::set<TQzPanel*> panels;
    return panels;
}

// Data may point to a panel that is gone, so it is only compared with the list until it is found
// there.
void TickTrampoline(void* Data, int Step)
{
    std::lock_guard lock(GLiveLock);
    if (LivePanels().count(static_cast<TQzPanel*>(Data)))
        static_cast<TQzPanel*>(Data)->AnimationTick(Step);
}

// Builds the same pair for Subscribe and Unsubscribe.
TQzAnimationProc TickProc(TQzPanel* P) { return TQzAnimationProc { P, &TickTrampoline }; }

} // namespace

void TQzPanel::RegisterLive(bool Live)
{
    std::lock_guard lock(GLiveLock);
    if (Live)
        LivePanels().insert(this);
    else
        LivePanels().erase(this);
}

// Scrolling and zooming share this one subscription. Whichever ends first must therefore check
// that the other is not running before it calls Unsubscribe.
void TQzPanel::Subscribe()
{
    if (FSubscribedtoAnimation)
        return;
    if (auto* t = dynamic_cast<TBaseAnimationThread*>(AnimationThread()))
        t->Subscribe(TickProc(this));
    FSubscribedtoAnimation = true;
}

void TQzPanel::Unsubscribe()
{
    if (!FSubscribedtoAnimation)
        return;
    FSubscribedtoAnimation = false;
    if (auto* t = dynamic_cast<TBaseAnimationThread*>(AnimationThread()))
        t->Unsubscribe(TickProc(this));
}

// Takes absolute offsets in device pixels. Each axis eases from where it stands now to its target;
// an axis with nothing to do has its target equal to its initial offset, which is how
// SmoothScrollStep knows to leave it alone.
void TQzPanel::SetTargetPosition(int TargetX, int TargetY)
{
    if (!FDoc)
        return;
    FinishLayout();
    const int dh = GetDocumentHeight(), dw = GetDocumentWidth();
    int T = TargetY;
    if (!(ScaleFromCenter && OffsetY < 0)) {
        T = std::min(T, dh - ClientHeight());
        T = std::max(T, 0);
    }
    // From a negative offset the target is held only to the lower end of the page, so with
    // ScaleFromCenter it may stay negative.
    if (OffsetY < 0)
        T = std::min(T, std::max(0, dh - ClientHeight()));
    if (T == OffsetY)
        FTargetYOffset = FInitialYOffset = OffsetY;
    else if (!(FInSmoothScroll && FTargetYOffset == T)) {
        // Reached only for a new target: repeating the one already under way must not start the
        // motion over.
        FInitialYOffset = OffsetY;
        FScrollTimeCounter = FLastScrollCounter = 0;
        FTargetYOffset = T;
        if (!FInSmoothScroll)
            BeginSmoothScroll();
        Subscribe();
    }
    int X = TargetX;
    if (!(ScaleFromCenter && OffsetX < 0)) {
        X = std::min(X, dw - ClientWidth());
        X = std::max(X, 0);
    }
    if (OffsetX < 0)
        X = std::min(X, std::max(0, dw - ClientWidth()));
    if (X == OffsetX)
        FTargetXOffset = FInitialXOffset = OffsetX;
    else if (!(FInSmoothScroll && FTargetXOffset == X)) {
        FInitialXOffset = OffsetX;
        FScrollTimeCounter = FLastScrollCounter = 0;
        FTargetXOffset = X;
        if (!FInSmoothScroll)
            BeginSmoothScroll();
        Subscribe();
    }
    // Both axes are at rest, so a motion still marked as running ends here.
    if (FTargetYOffset == FInitialYOffset && FTargetXOffset == FInitialXOffset && FInSmoothScroll)
        EndSmoothScroll();
}

// Scrolling goes first: while both run, the zoom gets no steps and its clock stands still.
void TQzPanel::AnimationTick(int Elapsed)
{
    // The animation thread only posts; every step runs on the GUI thread.
    if (FInSmoothScroll)
        PostMessage(QzPanelSmoothScrollMessage, 0, Elapsed);
    else if (FInSmoothZoom)
        PostMessage(QzPanelSmoothZoomMessage, 0, Elapsed);
}

void TQzPanel::SmoothScrollStep(int Elapsed)
{
    FScrollTimeCounter += Elapsed;
    if (!FInSmoothScroll)
        return;
    // Steps come no closer together than the last paint took, but the wait is capped at 10: a
    // paint of 4 ms gives 4, one of 25 ms gives 10.
    const int gate = int(std::min<int64_t>(LastPaintTime, 10));
    if (FScrollTimeCounter - FLastScrollCounter > gate && FTargetYOffset != FInitialYOffset) {
        int Y = RoundEven(CalcEasing(float(std::min(FScrollTimeCounter, 200)), float(FInitialYOffset),
            float(FTargetYOffset - FInitialYOffset), 200, tmEaseOut));
        // The last pixels are skipped and the target is taken exactly. This must come before
        // Scroll, so that the closing step lands on it.
        if (std::abs(Y - FTargetYOffset) < 3) {
            Y = FTargetYOffset;
            EndSmoothScroll();
            if (!FInSmoothZoom)
                Unsubscribe();
        }
        FLastScrollCounter = FScrollTimeCounter;
        // The distance is measured from the current offset and not from the previous step, so a
        // scroll made in between is absorbed.
        Scroll(0, float(Y - OffsetY), true);
    }
    // The horizontal motion runs without the gate and snaps when it is less than 2 pixels away.
    if (FTargetXOffset != FInitialXOffset) {
        int X = RoundEven(CalcEasing(float(std::min(FScrollTimeCounter, 200)), float(FInitialXOffset),
            float(FTargetXOffset - FInitialXOffset), 200, tmEaseOut));
        if (std::abs(X - FTargetXOffset) < 2) {
            X = FTargetXOffset;
            EndSmoothScroll();
            if (!FInSmoothZoom)
                Unsubscribe();
        }
        FLastScrollCounter = FScrollTimeCounter;
        Scroll(float(X - OffsetX), 0, true);
    }
}

// ---- Zooming ----

int TQzPanel::Scale() const
{
    if (!FDoc)
        return 100;
    // The percentage is relative to the display's DPI: a factor of 1.5 is 100 percent at 144 DPI
    // and 150 percent at 96.
    return RoundEven(FDoc->Surface->ScaleFactor() * 9600.0f / float(CurrentDPI));
}

void TQzPanel::SetScale(int Value)
{
    if (ScaleFromCenter)
        ScalefromPoint(Value, plat::TPoint(ClientWidth() / 2, ClientHeight() / 2), false);
    else
        ScalefromPoint(Value, plat::TPoint(0, 0), false);
}

void TQzPanel::ScalefromPoint(int ScalePercent, plat::TPoint Center, bool Fast)
{
    if (!FDoc || !FWindow)
        return;
    FinishLayout();
    // The reverse of Scale: 150 percent at 144 DPI gives 1.5 * 1.5 = 2.25.
    const float New = float(ScalePercent) / 100.0f * float(CurrentDPI) / 96.0f;
    const float Old = FDoc->Surface->ScaleFactor();
    if (New == Old)
        return;
    const int cw = ClientWidth(), ch = ClientHeight();
    // The view before the zoom, kept because the offsets are overwritten next and N needs the old
    // ones.
    const plat::TRect V(OffsetX, OffsetY, OffsetX + cw, OffsetY + ch);
    const float fx = cw > 0 ? float(Center.X) / float(cw) : 0;
    if (ScaleFromCenter) {
        const float fy = ch > 0 ? float(Center.Y) / float(ch) : 0;
        // InnerHeight divides by the current scale factor, so it has to be read before
        // SetScaleFactor.
        const float ih = float(InnerHeight());
        // Keeps the point under Center in place. With OffsetY 100, a view 600 high, its middle as
        // centre and a zoom from 1 to 2, the point at 400 moves to 800, so the offset becomes 800
        // - 300 = 500.
        OffsetY = RoundEven((float(OffsetY) + Old * ih * fy) * New / Old - Old * ih * fy);
    } else {
        OffsetX = std::max(0, RoundEven(float(OffsetX) * New / Old));
        OffsetY = std::max(0, RoundEven(float(OffsetY) * New / Old));
    }
    if (!FDoc->AdaptiveZoom && ScaleFromCenter)
        OffsetX = RoundEven((float(OffsetX) + float(cw) * fx) * New / Old - float(cw) * fx);
    FDoc->Surface->SetScaleFactor(New);
    // A new layout is needed when it depends on the zoom: in adaptive mode, or when the canvas
    // does not keep text widths across scales.
    if (!fInZoom && (FDoc->AdaptiveZoom || !CanvasHasFlag(TQzCanvasFlag::qcfCacheTextWidth)))
        FDoc->SetNeedRecalc(true);
    const int chBefore = ClientHeight();
    UpdateScrollBars();
    // A horizontal bar that vanished makes the view taller than the old picture; the bottom strip
    // starts that much higher.
    const int dH = std::max(0, ClientHeight() - chBefore);
    // The distance still pending was counted at the old scale and means nothing at the new one.
    FScrollDX = FScrollDY = 0;
    const float r = New / Old;
    // Where the old view's picture lands in the new view. In the example above, top 100 at a ratio
    // of 2 with the new offset 500 gives -300, and the bottom is -300 + 1200 = 900.
    const plat::TRectF N(float(V.Left) * r - float(OffsetX), float(V.Top) * r - float(OffsetY),
        float(V.Left) * r - float(OffsetX) + float(cw) * r, float(V.Top) * r - float(OffsetY) + float(ch) * r);
    FZoomUp = New > Old;
    // Stretching the old picture is tried only when a real paint is slow, at 10 ms or more.
    if (Fast && ScaleFromCenter && LastPaintTime >= 10) {
        TQzCanvasScene scene;
        scene.Init(FWindow->ClientRect(), &FCanvasObject);
        scene.Window = FWindow->Handle();
        const auto t0 = std::chrono::steady_clock::now();
        if (FDoc->Surface->FastScale(scene, N)) {
            LastPaintTime = std::llround(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            if (!FInSmoothZoom)
                FLastZoomTime = plat::GetTickCountMs();
            if (New < Old) {
                // The margins around the shrunken picture are painted anew.
                std::vector<plat::TRect> strips = {
                    plat::TRect(0, 0, RoundEven(N.Left), ch),
                    plat::TRect(0, 0, cw, RoundEven(N.Top)),
                    plat::TRect(0, RoundEven(N.Bottom) - dH, cw, ch),
                    plat::TRect(RoundEven(N.Right), 0, cw, ch),
                };
                // Empty strips must go, and Paint must not be called without any: it takes an
                // empty list as a request to paint everything.
                std::erase_if(strips, [](const plat::TRect& s) { return s.IsEmpty(); });
                if (!strips.empty())
                    Paint(strips);
            }
            FInSmoothZoom = true;
            if (!FSubscribedtoAnimation) {
                FLastFullPaintTime = FLastZoomTime;
                Subscribe();
            }
            return;
        }
    }
    Repaint();
}

void TQzPanel::SetTargetScale(int TargetScale)
{
    if (FInSmoothZoom && FTargetScale == TargetScale)
        return;
    FTargetScale = TargetScale;
    FInitialScale = Scale();
    FZoomTimeCounter = 0;
    // Set far enough back for the first tick to pass the gate in SmoothZoomStep, which is 10 at
    // most.
    FLastZoomTimeCounter = -100;
    // Starts the period in which fast scaling is allowed. A zoom already running keeps its own.
    if (!FInSmoothZoom)
        FLastFullPaintTime = plat::GetTickCountMs();
    if (TargetScale == Scale())
        return;
    FInSmoothZoom = true;
    Subscribe();
}

void TQzPanel::SmoothZoomStep(int Elapsed)
{
    FZoomTimeCounter += Elapsed;
    if (!FInSmoothZoom || FZoomTimeCounter - FLastZoomTimeCounter <= int(std::min<int64_t>(LastPaintTime, 10)))
        return;
    int S = RoundEven(CalcEasing(float(std::min(FZoomTimeCounter, 100)), float(FInitialScale),
        float(FTargetScale - FInitialScale), 100, tmLinear));
    // Less than 2 percent away, the target is taken exactly. The subscription stays if a scroll
    // still needs the ticks.
    if (std::abs(S - FTargetScale) < 2) {
        if (!FInSmoothScroll)
            Unsubscribe();
        FInSmoothZoom = false;
        S = FTargetScale;
    }
    FLastZoomTimeCounter = FZoomTimeCounter;
    // The closing step has just cleared FInSmoothZoom, so it is never fast and ends in a real
    // repaint. Before that, a step is fast only until 200 ms, or twice the last paint time if
    // longer, have passed since the last paint: 150 ms gives 300, 40 ms gives 200.
    const bool fast = FInSmoothZoom
        && (plat::GetTickCountMs() - FLastFullPaintTime) < std::max<int64_t>(2 * LastPaintTime, 200);
    ScalefromPoint(S, FLastZoomCenter, fast);
}

void TQzPanel::HandleMessage(uint32_t Msg, uintptr_t, intptr_t LParam)
{
    switch (Msg) {
    case QzPanelRepaintMessage:
        if (FDoc) {
            if (FDoc->Changed()) {
                // Styles come before layout, as the layout is worked out from them; NeedRecalc is
                // asked afterwards so that a request made by the styling is met here too.
                FDoc->CalcStyle(*FDoc->Styles);
                FDoc->SetChanged(false);
            }
            if (FDoc->NeedRecalc())
                FDoc->Recalc();
            Repaint();
        }
        break;
    case QzPanelSmoothScrollMessage:
        SmoothScrollStep(int(LParam));
        break;
    case QzPanelSmoothZoomMessage:
        SmoothZoomStep(int(LParam));
        break;
    case QzPanelWholeLayoutMessage:
        // Cleared first, so that a later paint can post the message again.
        FWholeLayoutPosted = false;
        FinishLayout();
        break;
    default:
        break;
    }
}

// ---- DPI and size ----

void TQzPanel::SetDPI(int NewDPI)
{
    if (!FDoc) {
        CurrentDPI = NewDPI;
        return;
    }
    // Read before CurrentDPI changes, because Scale divides by it. The percentage is what stays
    // the same: 100 percent going from 96 to 144 DPI moves the factor from 1 to 1.5.
    const int s = Scale();
    CurrentDPI = NewDPI;
    FDoc->SetDPI(NewDPI);
    // The zoom factor follows the new DPI.
    const float factor = float(s) / 100.0f * float(CurrentDPI) / 96.0f;
    if (factor != FDoc->Surface->ScaleFactor())
        SetScale(s);
    if (FDoc->AdaptiveZoom) {
        FDoc->Recalc();
        Repaint();
    }
}

plat::TPoint TQzPanel::Screen2Doc(int X, int Y) const
{
    if (!FDoc || !FWindow)
        return plat::TPoint(0, 0);
    const plat::TPoint c = FWindow->ScreenToClient(plat::TPoint(X, Y));
    const float sf = FDoc->Surface->ScaleFactor();
    // The offset is added in pixels before the division: client y 150 with OffsetY 300 and a
    // factor of 1.5 is document y 300.
    return plat::TPoint(RoundEven(float(c.X + OffsetX) / sf), RoundEven(float(c.Y + OffsetY) / sf));
}

int TQzPanel::InnerWidth() const { return FDoc ? RoundEven(float(ClientWidth()) / FDoc->Surface->ScaleFactor()) : 0; }
int TQzPanel::InnerHeight() const { return FDoc ? RoundEven(float(ClientHeight()) / FDoc->Surface->ScaleFactor()) : 0; }

void TQzPanel::Resize() { AdjustSize(); }

void TQzPanel::AdjustSize()
{
    // FInAdjust stops the nested call that SetBounds or a changing scroll bar may cause. A
    // document that is drawing or calculating must not be laid out again from within.
    if (FInAdjust || !FVisible || !FDoc || !FWindow || FDoc->Painting || FDoc->Calculating)
        return;
    if (ClientWidth() == FLastAdjustWidth && ClientHeight() == FLastAdjustHeight)
        return;
    FInAdjust = true;
    try {
        if (fAutoHeight) {
            FDoc->CalcSize(plat::TRect(0, 0, ClientWidth(), 0));
            // The content height is scaled by the DPI only, and what the panel has around its
            // client area is added: 400 units at 144 DPI are 600 pixels, and a frame of 20 makes
            // 620.
            SetBounds(FWidth, RoundEven(FDoc->ContentHeight * float(CurrentDPI) / 96.0f) + (FHeight - ClientHeight()));
        } else {
            // The handler is held back during the layout, since the bars are updated here, once
            // for each pass.
            auto saved = std::move(FDoc->OnSizeChanged);
            FDoc->OnSizeChanged = nullptr;
            const int w = ClientWidth(), h = GetVisibleHeight();
            // A view that grew before the whole page was laid out shows
            // more of it.
            if (FDoc->LayoutBound > 0)
                FDoc->LayoutBound = std::max(FDoc->LayoutBound, float(h) / FDoc->Surface->ScaleFactor());
            FDoc->CalcSize(plat::TRect(0, 0, w, h));
            UpdateScrollBars();
            // A bar that came or went took or gave room: laid out for the
            // view it leaves now, not at the first edit, which would lay out
            // the whole page for it instead of the edited block.
            if (ClientWidth() != w || GetVisibleHeight() != h) {
                FDoc->CalcSize(plat::TRect(0, 0, ClientWidth(), GetVisibleHeight()));
                UpdateScrollBars();
            }
            FDoc->OnSizeChanged = std::move(saved);
        }
        // The size reached after the bars settled, so that another call at this size returns
        // early.
        FLastAdjustWidth = ClientWidth();
        FLastAdjustHeight = ClientHeight();
    } catch (...) {
        FInAdjust = false;
        throw;
    }
    FInAdjust = false;
    Repaint();
}

// Lays out the part of the page that the first, bounded layout left out. Methods that need the
// real page size call it first; once the bound is 0 it returns at once, so repeated calls cost
// nothing.
void TQzPanel::FinishLayout()
{
    if (!FDoc || FDoc->LayoutBound <= 0 || FDoc->Calculating || FDoc->Painting)
        return;
    // Cleared before CalcSize so that the whole page is laid out, and so that a Scroll made by
    // UpdateScrollBars does not come back in here.
    FDoc->LayoutBound = 0;
    // Nothing was left out (a short page, or one the bound cannot cut), or
    // the page waits for its size and is laid out whole when it comes.
    if (!FDoc->LayoutBounded() && !FDoc->StylesWait())
        return;
    if (!FWindow || ClientWidth() <= 0 || fAutoHeight)
        return;
    auto saved = std::move(FDoc->OnSizeChanged);
    FDoc->OnSizeChanged = nullptr;
    const int w = ClientWidth(), h = GetVisibleHeight();
    try {
        FDoc->CalcSize(plat::TRect(0, 0, w, h));
        UpdateScrollBars();
        // The bar the whole page needs took room from the view.
        if (ClientWidth() != w || GetVisibleHeight() != h) {
            FDoc->CalcSize(plat::TRect(0, 0, ClientWidth(), GetVisibleHeight()));
            UpdateScrollBars();
        }
    } catch (...) {
        // The handler was moved out of the document, so it must be put back on failure too, or
        // size changes would no longer be reported.
        FDoc->OnSizeChanged = std::move(saved);
        throw;
    }
    FDoc->OnSizeChanged = std::move(saved);
    // Recorded so that AdjustSize does not repeat this layout for the same client size.
    FLastAdjustWidth = ClientWidth();
    FLastAdjustHeight = ClientHeight();
    // What the view showed stays as it was, unless the width changed.
    if (ClientWidth() != w)
        Repaint();
}

void TQzPanel::SetAutoHeight(bool Value)
{
    fAutoHeight = Value;
    // The client size may be unchanged, so the remembered one is cleared to make AdjustSize work
    // in the new mode.
    FLastAdjustWidth = FLastAdjustHeight = 0;
    AdjustSize();
}

void TQzPanel::DoDocumentSizeChanged(plat::TObject*)
{
    const int w = ClientWidth();
    UpdateScrollBars();
    // A different width after the update means that the vertical bar came or went, so the view
    // port's right edge is moved and the lines must be laid out for the new width.
    if (ClientWidth() != w && FDoc) {
        FDoc->Scene.ViewPort.Right = FDoc->Scene.ViewPort.Left + ClientWidth();
        FDoc->SetNeedRecalc(true);
    }
    if (fAutoHeight && FVisible && FDoc)
        SetBounds(FWidth, RoundEven(FDoc->ContentHeight * float(CurrentDPI) / 96.0f) + (FHeight - ClientHeight()));
}

} // namespace qz

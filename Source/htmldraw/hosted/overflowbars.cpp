/*
 * Gives an element with overflow its scroll bars and turns their positions into scroll offsets. A
 * user's move of a bar fires OnChange, and Change copies the positions into the offsets, asks for
 * a repaint and runs the element's "scroll" event. An offset set from code goes the other way:
 * SetOffset limits it and moves the bar with its handler taken off, so no event follows. Updatepos
 * shows, hides and places the bars from the element's style and border box.
 */
#include <algorithm>
#include <cmath>

#include "htmldraw/document/document.h"
#include "htmldraw/document/documenthost.h"
#include "htmldraw/element/element.h"
#include "htmldraw/element/overflowdata.h"

namespace qz {

// ---------------------------------------------------------------------------
// The headless bar

TQzHeadlessScrollBar::TQzHeadlessScrollBar(bool AVertical, int AThickness)
    : FVertical(AVertical)
    , FThickness(AThickness)
{
    // A new bar is as thick as the platform's.
    if (AVertical)
        SetBounds(0, 0, AThickness, 121);
    else
        SetBounds(0, 0, 121, AThickness);
}

void TQzHeadlessScrollBar::SetPosition(int Value)
{
    // The last position shows the final page: a maximum of 500 with a page of 200 allows 0 to 300.
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not permit.
    Value = std::clamp(Value, 0, std::max(0, FMax - FPageSize));
    if (Value == FPosition)
        return;
    FPosition = Value;
    Changed();
}

// ---------------------------------------------------------------------------
// Overflow data

namespace {

int ScrollRange(const IQzScrollBar* Bar)
{
    // Without a bar the range is 0, so the offset in that direction can only be 0.
    return Bar ? std::max(0, Bar->Max() - Bar->PageSize()) : 0;
}

std::unique_ptr<IQzScrollBar> MakeBar(TElement* E, bool Vertical)
{
    // The caller has checked the document and its host. A new bar stays hidden until Updatepos
    // decides whether it is needed.
    std::unique_ptr<IQzScrollBar> bar = E->Document->Control->CreateScrollBar(E, Vertical);
    if (bar)
        bar->SetVisible(false);
    return bar;
}

// CSS pixels to device pixels of the document's surface.
int ToDevice(TQzDocument* Doc, float X)
{
    return Doc && Doc->Surface ? Doc->Surface->Scale(X) : int(std::lround(X));
}

bool BarShown(TElementOverflow O, const IQzScrollBar& Bar)
{
    // A scroll setting shows the bar even with nothing to scroll; auto needs content larger than
    // the page.
    return O == eoScroll || (O == eoAuto && Bar.PageSize() < Bar.Max());
}

} // namespace

TOverflowData::TOverflowData(TElement* E)
    : Element(E)
{
    // Without a host there are no bars, and the other methods must cope with both being nil.
    if (!E || !E->Document || !E->Document->Control)
        return;
    HBar = MakeBar(E, false);
    VBar = MakeBar(E, true);
    if (VBar)
        FBarSize = VBar->Thickness();
    else if (HBar)
        FBarSize = HBar->Thickness();
    // The bars are owned here, so the handlers never outlive this object.
    for (IQzScrollBar* bar : { HBar.get(), VBar.get() })
        if (bar)
            bar->OnChange = [this](IQzControl&) { Change(); };
}

TOverflowData::~TOverflowData()
{
    // The handlers capture this object, so they are removed before the bars are freed as members.
    for (IQzScrollBar* bar : { HBar.get(), VBar.get() })
        if (bar)
            bar->OnChange = nullptr;
}

bool TOverflowData::SetOffset(IQzScrollBar* Bar, int& Offset, int Value)
{
    // The range first, then 0: a page larger than the range must not give a
    // negative offset.
    Value = std::max(0, std::min(Value, ScrollRange(Bar)));
    // An offset that stays the same leaves the bar alone and tells the caller that no repaint is
    // needed. With a range of 300, a request for 400 at offset 300 ends here.
    if (Value == Offset)
        return false;
    if (Bar) {
        // Our own move of the bar is no user scroll.
        IQzControl::TNotifyEvent handler = std::move(Bar->OnChange);
        // A moved-from function may still hold a target, so it is cleared explicitly. Otherwise
        // SetPosition could call Change while Offset still has its old value.
        Bar->OnChange = nullptr;
        Bar->SetPosition(Value);
        Bar->OnChange = std::move(handler);
    }
    Offset = Value;
    return true;
}

void TOverflowData::SetHOffset(int Value)
{
    if (SetOffset(HBar.get(), HOffset, Value) && Element && Element->Document)
        Element->Document->Repaint();
}

void TOverflowData::SetVOffset(int Value)
{
    if (SetOffset(VBar.get(), VOffset, Value) && Element && Element->Document)
        Element->Document->Repaint();
}

void TOverflowData::Change()
{
    // Both bars share this handler, so both positions are read; a bar whose position equals its
    // offset changes nothing.
    if (VBar)
        SetVOffset(VBar->Position());
    if (HBar)
        SetHOffset(HBar->Position());
    if (!Element)
        return;
    if (Element->Document) {
        Element->Document->NeedRepaint = true;
        Element->Document->InvalidateControls();
    }
    // The event comes last, so its handlers see the new offsets.
    Element->RunImmediateEvent(u"scroll");
}

void TOverflowData::Updatepos()
{
    if (!Element)
        return;
    TQzDocument* doc = Element->Document;
    TBaseElementStyle* s = Element->BaseStyle();
    const bool hShown = s && HBar && BarShown(s->OverflowX(), *HBar);
    const bool vShown = s && VBar && BarShown(s->OverflowY(), *VBar);
    // Paged output, an invisible element and a missing style or document hide both bars, whatever
    // the overflow setting.
    if (!Element->Visible() || !doc || doc->Paged || !s) {
        for (IQzScrollBar* bar : { HBar.get(), VBar.get() })
            if (bar)
                bar->SetVisible(false);
        return;
    }
    const plat::TRect R = WindowRect();
    // Both visibilities are set before either bar is placed, because PlaceHBar reads whether the
    // vertical bar is visible.
    if (HBar)
        HBar->SetVisible(hShown);
    if (VBar)
        VBar->SetVisible(vShown);
    if (hShown)
        PlaceHBar(R);
    if (vShown)
        PlaceVBar(R);
}

plat::TRect TOverflowData::WindowRect() const
{
    if (!Element)
        return plat::TRect();
    const plat::TRectF b = Element->BorderRect();
    // Two opposite corners are rounded and mapped separately, so the size comes from the mapped
    // points.
    const plat::TPoint tl = Element->ClientToDestCanvas({ int(std::lround(b.Left)), int(std::lround(b.Top)) });
    const plat::TPoint br = Element->ClientToDestCanvas({ int(std::lround(b.Right)), int(std::lround(b.Bottom)) });
    return plat::TRect { tl.X, tl.Y, br.X, br.Y };
}

void TOverflowData::PlaceHBar(const plat::TRect& R)
{
    // Along the bottom of the border box, short of a vertical bar beside it.
    const int top = R.Bottom - FBarSize;
    // With R from 10 to 210 and bars 17 thick, the width is 200, or 183 beside a visible vertical
    // bar.
    int width = R.Right - R.Left;
    if (VBar && VBar->Visible())
        width -= FBarSize;
    const plat::TRect cur = HBar->BoundsRect();
    if (cur.Left != R.Left || cur.Top != top || cur.Right - cur.Left != width)
        HBar->SetBounds(R.Left, top, width, FBarSize);
}

void TOverflowData::PlaceVBar(const plat::TRect& R)
{
    // Along the right of the border box, as high as the padding box.
    const int height = ToDevice(Element->Document, Element->InnerHeight + Element->PaddingTop + Element->PaddingBottom);
    // The bar lies inside the right edge. Bounds are set only when they differ, so a layout that
    // moves nothing asks for no repaint here.
    const int left = R.Right - FBarSize;
    const plat::TRect cur = VBar->BoundsRect();
    if (cur.Left != left || cur.Top != R.Top || cur.Bottom - cur.Top != height) {
        VBar->SetBounds(left, R.Top, FBarSize, height);
        Element->Document->NeedRepaint = true;
    }
}

} // namespace qz

// Box sizing: the content-box width and height from the CSS sizes,
// box-sizing and the limits, the containing block, the floats beside the
// box, the content (shrink-to-fit) and intrinsic sizes; and the element's
// min-content and max-content widths.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/lineblocks.h"
#include "htmldraw/layout/containingblock.h"
#include "htmldraw/layout/layoutkinds.h"

namespace qz {

namespace {

bool OneOf(TDisplayStyle d, std::initializer_list<TDisplayStyle> set)
{
    return std::find(set.begin(), set.end(), d) != set.end();
}

bool IsAbsoluteOrFixed(TElementPosition p)
{
    return p == epAbsolute || p == epFixed;
}

// A CSS length that is set (not absent, not auto).
bool IsSet(TBaseElementStyle& S, int PropID, const TMeasure& M)
{
    return S.Present(PropID) && !M.GetAuto();
}

bool IsPercent(const TMeasure& M)
{
    return M.FMUnit == muPercent;
}

// A set width or height in pixels, cut to 1/64 px towards zero as browsers
// store lengths: 33.3333% of 800 px is 266.65625.
float LengthPx(TMeasure M)
{
    return std::trunc(M.AsPixels() * 64) / 64;
}

// The containing block of an absolute or fixed box: the padding box of the
// box that holds an absolute one, else the view.
plat::TRectF AbsoluteBlock(TElement& E)
{
    TBaseElementStyle* s = E.BaseStyle();
    if (plat::TRectF own; s && s->Position() == epAbsolute && OwnContainingBlock(E, own))
        return own;
    if (s && s->Position() == epAbsolute)
        if (TElement* holder = layout::AbsoluteContainingBox(&E))
            return holder->PaddingRect();
    if (E.Document)
        return E.Document->ViewRect;
    TStyledHTMLNode* c = E.FContainer ? E.FContainer : &E;
    return c->BorderRect();
}

std::atomic<TOwnContainingBlock> OwnBlockAnswer { nullptr };

} // namespace

void SetOwnContainingBlock(TOwnContainingBlock Answer)
{
    OwnBlockAnswer.store(Answer, std::memory_order_relaxed);
}

bool OwnContainingBlock(TElement& E, plat::TRectF& Block)
{
    const TOwnContainingBlock answer = OwnBlockAnswer.load(std::memory_order_relaxed);
    return answer && answer(E, Block);
}

bool TElement::IsFlexItem()
{
    TBaseElementStyle* s = BaseStyle();
    TStyledHTMLNode* c = FContainer;
    if (!s || IsText() || s->Display() == dsNone || !c || c == this || !c->BaseStyle())
        return false;
    return c->BaseStyle()->Display() == dsFlex && !IsAbsoluteOrFixed(s->Position());
}

bool TElement::HasIntrinsicSize(int& Width, int& Height, bool& HasRatio)
{
    Width = Height = 0;
    HasRatio = false;
    return false;
}

// ---------------------------------------------------------------------------
// Width

bool TElement::CalcInnerWidth(float DX, float MinW, float MaxW)
{
    TElementStyle* s = Style();
    if (!s)
        return false;
    if (!IsReplacedElement() && UserWidth() != 0) {
        InnerWidth = float(UserWidth());
        return true;
    }
    TStyledHTMLNode* c = FContainer ? FContainer : this;
    const bool root = c == this;
    const TDisplayStyle display = s->Display();
    const TElementPosition pos = s->Position();
    const bool absFixed = IsAbsoluteOrFixed(pos);
    const bool floated = s->Float() != fNone;
    // Lengths are looked up only where the style holds them: each look-up
    // searches the style, and most boxes set none.
    TMeasure w;
    if (s->Present(cspWidth))
        w = s->Width();
    const bool widthSet = IsSet(*s, cspWidth, w);
    const TBoxSizing sizing = s->BoxSizing();
    const float paddings = FPaddingLeft + FPaddingRight;
    const float borders = BorderLeft + BorderRight;

    // The part of the available width outside the box's width.
    float D = DX;
    if (widthSet && sizing == bsBorderbox)
        D = std::max(0.0f, MarginRight + MarginLeft);
    else if (widthSet && sizing == bsPaddingbox)
        D = borders + paddings;

    float A;
    if (pos == epRunning)
        A = Document ? Document->PageWidthPixels : 0;
    else if (absFixed) {
        const plat::TRectF b = AbsoluteBlock(*this);
        A = b.Right - b.Left;
    } else {
        A = c->InnerWidth;
        TElement* ce = ElementCast(c);
        if (!root && ce && ce->HasFloatMap() && !IsText() && StartsFormattingContext() && !floated) {
            const float t = FOuterRect.Top;
            const float b = std::max(t + 1, FOuterRect.Bottom);
            A -= c->GetLeft(t, b) + c->GetRight(t, b);
        }
    }
    const bool K = c->FSizeFlags & sfWidthKnown;

    bool result = false;
    float f;
    if (widthSet && absFixed && IsPercent(w)) {
        // A percentage of the containing block.
        f = A * w.FValue / 100 - float(VScrollBarWidth());
        result = true;
    } else if (widthSet && (K || !IsPercent(w))) {
        f = LengthPx(w) - float(VScrollBarWidth());
        result = true;
        if (display == dsTableCell && K)
            f = std::min(f, A - D);
    } else if (TMeasure l, r; K && absFixed && s->Present(cspLeft) && s->Present(cspRight)
               && IsSet(*s, cspLeft, l = s->Left()) && IsSet(*s, cspRight, r = s->Right())) {
        // The offsets bound the margin box, as in browsers: the box's own
        // margins, borders, paddings and scroll bar come out of that room
        // (D holds them all), not on top of it.
        f = A - l.AsPixels() - r.AsPixels() - D;
        if (sizing == bsPaddingbox)
            f += paddings;
        result = true;
    } else if (K && display == dsTable)
        f = A - D - float(c->VScrollBarWidth());
    else if (IsFlexItem()) {
        const TCSSFlexDirection dir = c->BaseStyle()->FlexDirection();
        if (widthSet)
            f = LengthPx(w);
        else if (dir == fdColumn || dir == fdColumnReverse)
            f = A - DX;
        else
            f = !SelfFlow || InnerWidth != 0 ? InnerWidth : SelfFlow->MaxContentWidth;
    } else if (OneOf(display, { dsInlineBlock, dsTableCell, dsInlineFlex, dsInlineTable }) || absFixed
               || pos == epRunning || floated) {
        f = ShrinkToFitWidth(A - D, K, widthSet, w);
        if (pos == epRunning && (display == dsBlock || display == dsListItem))
            f = A - D - s->Left().AsPixels() - s->Right().AsPixels();
    } else if (root)
        f = A;
    else if (Flags.Contains(efVertical))
        f = 0;
    else
        f = A - D;

    f = std::max(MinW, std::min(MaxW, f));
    if (root || sizing == bsContentbox)
        InnerWidth = f;
    else if (widthSet)
        InnerWidth = std::max(0.0f, f - borders - paddings);
    else
        InnerWidth = sizing == bsPaddingbox ? f - paddings : f;
    return result;
}

float TElement::ShrinkToFitWidth(float Available, bool K, bool WidthSet, TMeasure& Width)
{
    TBaseElementStyle* s = BaseStyle();
    const TElementPosition pos = s->Position();
    if (K)
        return std::max(MinContentWidth(), std::min(MaxContentWidth(), Available));
    float f;
    if ((IsAbsoluteOrFixed(pos) || pos == epRunning || s->Float() != fNone) && WidthSet)
        f = Width.AsPixels();
    else
        f = std::min(MaxContentWidth(), std::max(MinContentWidth(), Available));
    if (s->Display() == dsTableCell && !IsTableCellClass() && WidthSet)
        f = std::max(f, float(Width.AsIntPixels()));
    return f;
}

// ---------------------------------------------------------------------------
// Height

bool TElement::CalcInnerHeight()
{
    TElementStyle* s = Style();
    TStyledHTMLNode* c = FContainer ? FContainer : this;
    if (c == this)
        return true;
    if (!s)
        return false;
    if (!IsReplacedElement() && UserHeight() != 0) {
        InnerHeight = float(UserHeight());
        return true;
    }
    const TElementPosition pos = s->Position();
    const bool HK = (c->FSizeFlags & sfHeightKnown) || pos == epFixed;
    TMeasure h;
    if (s->Present(cspHeight))
        h = s->Height();
    // What box-sizing counts into a height beside the content.
    float sizedAround = 0;
    switch (s->BoxSizing()) {
    case bsBorderbox:
        if (s->GeneralProps.Contains(cgBorder))
            sizedAround += BorderTop + BorderBottom;
        if (s->GeneralProps.Contains(cgPadding))
            sizedAround += PaddingTop + PaddingBottom;
        break;
    case bsPaddingbox: sizedAround = PaddingTop + PaddingBottom; break;
    default: break;
    }
    float v;
    bool result = true;
    if (IsSet(*s, cspHeight, h) && IsAbsoluteOrFixed(pos) && IsPercent(h)) {
        const plat::TRectF cb = AbsoluteBlock(*this);
        v = (cb.Bottom - cb.Top) * h.FValue / 100;
    } else if (IsSet(*s, cspHeight, h) && (HK || !IsPercent(h)))
        v = LengthPx(h);
    else if (TMeasure t, b; IsAbsoluteOrFixed(pos) && s->Present(cspTop) && s->Present(cspBottom)
             && IsSet(*s, cspTop, t = s->Top()) && IsSet(*s, cspBottom, b = s->Bottom()))
    {
        // The offsets bound the margin box: margins, borders and paddings
        // come out of that room. v is then what box-sizing measures.
        const plat::TRectF cb = AbsoluteBlock(*this);
        v = cb.Bottom - cb.Top - t.AsPixels() - b.AsPixels() - OuterDeltaY() - PaddingTop - PaddingBottom;
        v += sizedAround;
    }
    else if (TElement* p = Parent(); p && Document && Document->Body() == this) {
        InnerHeight = p->InnerHeight - InnerDeltaY() - OuterDeltaY();
        return true;
    } else {
        // The content's height is a content-box height: box-sizing measures
        // it with the paddings and borders around it, which come off again
        // below (an out-of-flow box under "box-sizing: border-box" lost them).
        v = ContentHeight;
        v += sizedAround;
        result = false;
    }
    v = std::max(MinHeight(), std::min(MaxHeight(), v));
    v -= sizedAround;
    // A horizontal bar takes its room from a set height.
    if (result && OverflowData())
        v -= float(HScrollBarHeight());
    // A border-box height smaller than the padding and border leaves no
    // content room, never a negative one.
    InnerHeight = std::max(0.0f, v);
    return result;
}

float TElement::ClampedInnerHeight(float Height)
{
    // The limits hold for the height with the horizontal bar in it.
    const float bar = OverflowData() ? float(HScrollBarHeight()) : 0;
    return std::max(0.0f, std::max(MinHeight(), std::min(Height + bar, MaxHeight())) - bar);
}

// ---------------------------------------------------------------------------
// Both, and the intrinsic size

void TElement::CalcInnerSize(float DX, float DY, float MinW, float MaxW)
{
    const bool widthSet = CalcInnerWidth(DX, MinW, MaxW);
    const bool heightSet = CalcInnerHeight();
    int W = 0, H = 0;
    bool keepRatio = false;
    if (HasIntrinsicSize(W, H, keepRatio))
        ApplyIntrinsicSize(W, H, keepRatio, widthSet, heightSet, MinW, MaxW);
    FOuterRect.Right = FOuterRect.Left + InnerWidth + DX;
    FOuterRect.Bottom = FOuterRect.Top + InnerHeight + DY;
    if (LineBlocks.Count() > 0) {
        LineBlocks[0]->LogicalWidth = InnerWidth;
        LineBlocks[0]->SetLogicalHeight(InnerHeight);
    }
}

void TElement::ApplyIntrinsicSize(int W, int H, bool KeepRatio, bool WidthSet, bool HeightSet, float MinW, float MaxW)
{
    TElementStyle* s = Style();
    FSizeFlags |= sfWidthKnown | sfHeightKnown;
    const double scale = double(s ? s->Zoom : 1) * (Document ? Document->ContentZoom : 1);
    if (!WidthSet) {
        InnerWidth = float(W * scale);
        if (s && !IsSet(*s, cspWidth, s->Width()))
            FSizeFlags |= sfWidthFixed;
    }
    if (!HeightSet) {
        InnerHeight = float(H * scale);
        if (s && !IsSet(*s, cspHeight, s->Height()))
            FSizeFlags |= sfHeightFixed;
    }
    if (KeepRatio) {
        if (WidthSet && !HeightSet && W != 0)
            InnerHeight = float(double(InnerWidth) * H / W);
        else if (HeightSet && !WidthSet && H != 0)
            InnerWidth = float(double(InnerHeight) * W / H);
    }
    if (InnerWidth > MaxW) {
        InnerWidth = MaxW;
        if (KeepRatio && !HeightSet && W != 0)
            InnerHeight = float(double(MaxW) * H / W);
    }
    if (const float maxH = MaxHeight(); InnerHeight > maxH) {
        InnerHeight = maxH;
        if (KeepRatio && !WidthSet && H != 0)
            InnerWidth = float(double(maxH) * W / H);
    }
    InnerWidth = std::max(InnerWidth, MinW);
    InnerHeight = std::max(InnerHeight, MinHeight());
    ContentWidth = InnerWidth;
    ContentHeight = InnerHeight;
}

// ---------------------------------------------------------------------------
// Min-content and max-content

float TElement::MinContentWidth()
{
    TElementStyle* s = Style();
    const bool flow = SelfFlow && !Flags.Contains(efVertical);
    if (s && s->Display() == dsTableCell)
        return flow ? SelfFlow->MinWidth : 0;
    if (s && s->Present(cspWidth)) {
        TMeasure w = s->Width();
        if (IsSet(*s, cspWidth, w) && !IsPercent(w)) {
            const float px = w.AsPixels();
            return flow ? std::max(px, SelfFlow->MinWidth) : px;
        }
    }
    if (flow)
        return SelfFlow->MinWidth;
    if (FSizeFlags & sfWidthFixed)
        return IsReplacedElement() ? ContentWidth : InnerWidth;
    return 0;
}

float TElement::MaxContentWidth()
{
    if (SelfFlow && !Flags.Contains(efVertical))
        return SelfFlow->MaxContentWidth;
    return ContentWidth;
}

void TElement::CalcMinMaxWidth(float MinW, float MaxW)
{
    TElementStyle* s = Style();
    const TDisplayStyle display = s ? s->Display() : dsInline;
    if (display == dsTable || display == dsTableRow || display == dsInlineTable)
        return;
    TFlow* flow = SelfFlow.get();
    if (flow && !std::exchange(flow->MeasureKept, false)) {
        flow->UpdateMinMax();
        RecordInlineChain(*flow);
    }
    if (flow)
        flow->JoinBlockChildren();
    if (!s)
        return;
    TMeasure w;
    if (s->Present(cspWidth))
        w = s->Width();
    const bool fixedWidth = IsSet(*s, cspWidth, w) && !IsPercent(w);
    if ((FSizeFlags & sfWidthFixed) && display != dsTableCell && !IsFlexItem() && fixedWidth) {
        if (flow) {
            flow->MaxContentWidth = std::max(MinContentWidth(), flow->MaxContentWidth);
            flow->MinWidth = std::max(InnerWidth, flow->MinWidth);
        } else
            ContentWidth = float(w.AsIntPixels());
    } else if (flow) {
        flow->MinWidth = std::max({ MinW, flow->MinWidth, MinContentWidth() });
        flow->MaxContentWidth = std::max(MinContentWidth(), flow->MaxContentWidth);
    }
    if (TMeasure mx; flow && s->Present(cspMaxWidth) && IsSet(*s, cspMaxWidth, mx = s->MaxWidth()) && !IsPercent(mx))
        flow->MaxContentWidth = std::min(flow->MaxContentWidth, MaxW);
}

} // namespace qz

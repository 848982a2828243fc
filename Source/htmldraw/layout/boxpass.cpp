// The box pass: every element makes its line blocks in its container's
// flow and, as a block container, its own flow with its children's blocks,
// measured into min-content and max-content widths. The layout pass sizes
// the boxes again and breaks the flows into lines.

#include <algorithm>

#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/lineblocks.h"
#include "htmldraw/element/textelement.h"

namespace qz {

using enum TQzTextRunFlag;

namespace {

bool OneOf(TDisplayStyle d, std::initializer_list<TDisplayStyle> set)
{
    return std::find(set.begin(), set.end(), d) != set.end();
}

bool IsAtomicInlineDisplay(TDisplayStyle d)
{
    return d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable;
}

bool OutOfFlowPosition(TElementPosition p)
{
    return p == epAbsolute || p == epFixed || p == epRunning;
}

// The blocks past Keep leave their flow and go (a display that changed
// needs fewer).
void TrimBlocks(TElement& E, int Keep)
{
    TElement* c = ElementCast(E.FContainer);
    TFlow* flow = c ? c->SelfFlow.get() : nullptr;
    while (E.LineBlocks.Count() > Keep) {
        TQzLineBlock* b = E.LineBlocks.Last();
        if (flow)
            flow->Unlink(b);
        E.LineBlocks.Delete(E.LineBlocks.Count() - 1);
    }
}

} // namespace

bool TElement::StartsFormattingContext()
{
    if (IsText())
        return false;
    TBaseElementStyle* s = BaseStyle();
    if (!Parent() || !s)
        return !Parent();
    return OneOf(s->Display(), { dsInlineBlock, dsTable, dsTableRow, dsTableCell, dsFlex, dsInlineFlex, dsInlineTable })
        || OutOfFlowPosition(s->Position()) || s->Float() != fNone || s->OverflowX() != eoVisible
        || s->OverflowY() != eoVisible || Tag() == u"body";
}

TQzLineBlock* TElement::ReuseBlock(int Index)
{
    while (LineBlocks.Count() <= Index)
        LineBlocks.CreateBlock(this);
    TQzLineBlock* b = LineBlocks[Index];
    b->UpdateFlags();
    return b;
}

void TElement::CalcBoxes(TFlow* Flow)
{
    if (Flags.Contains(efDestroying))
        return;
    TBaseElementStyle* s = BaseStyle();
    if (!s)
        return;
    CalcSizeFlags(true);
    ContentWidth = 0;
    ContentHeight = 0;
    if (s->Display() == dsNone)
        return;
    if (s->Display() == dsInline)
        CalcInlineBoxes(Flow);
    else
        CalcBlockBoxes(Flow);
    Flags.Exclude(efSpellChecked);
}

void TElement::CalcChildBoxes(TFlow* Flow)
{
    for (int i = 0; i < Count(); ++i) {
        TElement* c = ElementCast(GetNode(i));
        if (!c)
            continue;
        TBaseElementStyle* s = c->BaseStyle();
        if (s && s->Display() == dsNone && !c->IsText())
            continue;
        c->CalcBoxes(Flow);
    }
}

void TElement::CalcGeneratedBoxes(TStyledHTMLNode* Node)
{
    TElement* g = ElementCast(Node);
    if (!g)
        return;
    TElement* c = ElementCast(g->FContainer);
    if (c && c->BaseStyle() && c->BaseStyle()->Display() == dsInline && c->FContainer != c)
        c = ElementCast(c->FContainer);
    if (!c)
        return;
    c->EnsureSelfFlow();
    g->CalcBoxes(c->SelfFlow.get());
}

void TElement::CalcBlockBoxes(TFlow* Flow)
{
    TElementStyle* s = Style();
    if (FFloatMap)
        FFloatMap->Clear();
    if (!SelfFlow && (Count() > 0 || Before || After))
        EnsureSelfFlow();
    if (SelfFlow)
        SelfFlow->Reset();
    const float DX = InnerDeltaX() + OuterDeltaX();
    const float DY = InnerDeltaY() + OuterDeltaY();
    const float MinW = MinWidth();
    const float MaxW = MaxWidth();
    if (IsFlexItem())
        InnerWidth = 0;
    CalcInnerSize(DX, DY, MinW, MaxW);

    const TDisplayStyle display = s->Display();
    const TElementPosition pos = s->Position();
    const bool floated = s->Float() != fNone;
    const uint32_t containerFlags = FContainer && FContainer != this ? FContainer->FSizeFlags : 0;
    const bool containerFlex = FContainer && FContainer != this && FContainer->BaseStyle()
        && FContainer->BaseStyle()->Display() == dsFlex;
    if ((FSizeFlags & sfWidthKnown) && (containerFlags & sfWidthFixed) && display != dsTableCell)
        FSizeFlags |= sfWidthFixed;
    if ((containerFlags & sfWidthFixed) && (display == dsBlock || display == dsListItem) && !containerFlex
        && !OutOfFlowPosition(pos) && !floated)
        FSizeFlags |= sfWidthFixed | sfWidthKnown;

    if (Before)
        CalcGeneratedBoxes(Before.get());
    if (Count() > 0)
        CalcChildBoxes(SelfFlow.get());
    if (After)
        CalcGeneratedBoxes(After.get());
    CalcMinMaxWidth(MinW, MaxW);
    if ((display == dsInlineBlock || display == dsInlineFlex) && !(FSizeFlags & sfWidthKnown))
        InnerWidth = MaxContentWidth();
    FOuterRect.Right = FOuterRect.Left + InnerWidth + DX;

    TrimBlocks(*this, 1);
    TQzLineBlock& B = *ReuseBlock(0);
    B.Flags.Exclude(trfProcessed);
    B.SetXSize(CalcWidth());
    B.VAlign = s->VerticalAlign();
    if (floated)
        B.SetXSize(std::max(MinContentWidth(), B.XSize()));
    if (FSizeFlags & sfHeightFixed)
        B.SetYSize(IsAtomicInlineDisplay(display) ? InnerHeight + InnerDeltaY() + BorderTop + BorderBottom
                                                   : InnerHeight + InnerDeltaY() + OuterDeltaY());
    SetBlockBaseline(B);
    if (Flow)
        Flow->AddBlock(&B);

    if (s->Float() == fLeft || s->Float() == fRight)
        if (TElement* bc = ElementCast(BlockContainer()); bc && bc->SelfFlow) {
            float& m = bc->SelfFlow->MinWidth;
            m = std::max(m, MinContentWidth() + DX);
            if (FSizeFlags & sfWidthFixed)
                m = std::max(m, InnerWidth + DX);
        }
}

void TElement::SetBlockBaseline(TQzLineBlock& B)
{
    TBaseElementStyle* s = BaseStyle();
    const TDisplayStyle display = s->Display();
    if (!IsAtomicInlineDisplay(display)) {
        B.Ascent = B.LogicalHeight;
        return;
    }
    B.Start = 1;
    B.Count = 1;
    const TWhiteSpace ws = s->WhiteSpace;
    if (ws == wsNormal || ws == wsPreLine || ws == wsPreWrap) {
        B.Flags.Include(trfBreakBefore);
        B.Flags.Include(trfBreakAfter);
    }
    const float h = B.LogicalHeight;
    if (!IsReplacedElement() && Count() > 0 && display != dsInlineTable)
        B.Ascent = std::max(0.0f, h - PaddingBottom - MarginBottom - BorderBottom - MarginTop);
    else {
        B.Ascent = std::max(0.0f, h - BorderTop - MarginTop);
        if (B.VAlign == vaMiddle)
            B.Ascent /= 2;
    }
}

void TElement::CalcInlineBoxes(TFlow* Flow)
{
    if (IsReplacedElement()) {
        CalcReplacedBoxes(Flow);
        if (After)
            CalcGeneratedBoxes(After.get());
        return;
    }
    TElementStyle* s = Style();
    const bool rtl = s->CalculatedDirection == cdRTL;
    TrimBlocks(*this, 2);
    TQzLineBlock& S = *ReuseBlock(0);
    S.Bidi = TQzTextRunBidi::bdNeutral;
    S.VAlign = s->VerticalAlign();
    if (Count() > 0) {
        auto* text = dynamic_cast<TTextElement*>(GetNode(0));
        TQzFont* F = text && text->Font ? text->Font : s->GetFont();
        InnerHeight = F ? F->LineHeight : 0;
        S.SetXSize(MarginLeft + BorderLeft + (rtl ? FPaddingRight : FPaddingLeft));
        S.SetYSize(InnerHeight);
        TMeasure h = s->Height();
        if ((FSizeFlags & sfHeightFixed) && s->Present(cspHeight) && !h.GetAuto())
            S.Ascent = h.AsPixels();
        else
            S.Ascent = (F ? F->Ascent : 0) + BorderTop;
    } else {
        S.LogicalWidth = S.LogicalHeight = S.Ascent = 0;
    }
    S.Flags.Include(trfInlineStart);
    S.Flags.Include(trfProhibitRightBreak);
    if (Flow)
        Flow->AddBlock(&S);
    if (Before)
        CalcGeneratedBoxes(Before.get());
    if (Count() > 0)
        CalcChildBoxes(Flow);
    TQzLineBlock& E = *ReuseBlock(1);
    E.SetXSize(MarginRight + BorderRight + (rtl ? FPaddingLeft : FPaddingRight));
    E.SetYSize(S.YSize());
    E.Ascent = S.Ascent;
    E.VAlign = S.VAlign;
    E.Flags.Include(trfInlineEnd);
    E.Bidi = TQzTextRunBidi::bdNeutral;
    if (Flow)
        Flow->AddBlock(&E);
    if (After)
        CalcGeneratedBoxes(After.get());
}

void TElement::CalcReplacedBoxes(TFlow* Flow)
{
    TElementStyle* s = Style();
    const float MinW = MinWidth(), MaxW = MaxWidth();
    int W = 0, H = 0;
    bool keepRatio = false;
    float ratio = 1;
    InnerWidth = InnerHeight = 0;
    if (HasIntrinsicSize(W, H, keepRatio)) {
        const float scale = s->Zoom * (Document ? Document->ContentZoom : 1);
        InnerWidth = float(W) * scale;
        InnerHeight = float(H) * scale;
        ratio = H > 0.01 ? float(W) / float(H) : 1;
        const float naturalW = InnerWidth, naturalH = InnerHeight;
        InnerWidth = std::max(MinW, std::min(InnerWidth, MaxW));
        InnerHeight = std::max(MinHeight(), std::min(InnerHeight, MaxHeight()));
        // A limited side takes the other along, so that the picture keeps
        // its shape (the layout pass does not size inline boxes again).
        if (keepRatio && ratio != 0) {
            if (InnerWidth != naturalW && InnerHeight == naturalH)
                InnerHeight = std::max(MinHeight(), std::min(InnerWidth / ratio, MaxHeight()));
            else if (InnerHeight != naturalH && InnerWidth == naturalW)
                InnerWidth = std::max(MinW, std::min(InnerHeight * ratio, MaxW));
        }
    }
    TMeasure w = s->Width(), h = s->Height();
    const bool widthSet = s->Present(cspWidth) && !w.GetAuto();
    const bool heightSet = s->Present(cspHeight) && !h.GetAuto();
    if (widthSet && heightSet) {
        float wp = w.AsPixels(), hp = h.AsPixels();
        if (s->BoxSizing() == bsBorderbox) {
            wp -= InnerDeltaX();
            hp -= InnerDeltaY();
        }
        if (FSizeFlags & sfWidthKnown)
            InnerWidth = std::max(MinW, std::min(wp, MaxW));
        if (FSizeFlags & sfHeightKnown)
            InnerHeight = std::max(MinHeight(), std::min(hp, MaxHeight()));
    } else if (widthSet) {
        if (FSizeFlags & sfWidthKnown) {
            InnerWidth = std::max(MinW, std::min(float(w.AsIntPixels()), MaxW));
            if (keepRatio && ratio != 0)
                InnerHeight = std::max(MinHeight(), std::min(InnerWidth / ratio, MaxHeight()));
        }
    } else if (heightSet && (FSizeFlags & sfHeightKnown)) {
        InnerHeight = std::max(MinHeight(), std::min(float(h.AsIntPixels()), MaxHeight()));
        if (keepRatio)
            InnerWidth = InnerHeight * ratio;
    }
    ContentWidth = InnerWidth;
    ContentHeight = InnerHeight;
    TrimBlocks(*this, 1);
    TQzLineBlock& B = *ReuseBlock(0);
    B.Start = 1;
    B.Count = 1;
    B.SetXSize(InnerWidth + InnerDeltaX() + OuterDeltaX());
    B.SetYSize(InnerHeight + InnerDeltaY() + OuterDeltaY());
    B.Ascent = B.LogicalHeight;
    B.VAlign = s->VerticalAlign();
    B.Bidi = TQzTextRunBidi::bdNeutral;
    if (Flow)
        Flow->AddBlock(&B);
}

} // namespace qz

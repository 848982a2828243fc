// The reset and layout passes of the element side of layout: margins and
// line state rewound before each layout, then each box sized again where
// its container's flow placed it, its own flow broken into lines, and its
// height, baseline, overflow bars and content rectangle completed.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "htmldraw/document/document.h"
#include "htmldraw/element/contentbaseline.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/lineblocks.h"
#include "htmldraw/layout/layoutbound.h"
#include "htmldraw/layout/layoutkinds.h"
#include "htmldraw/element/textelement.h"
#include "qzutils/stackroom.h"

namespace qz {

using namespace layout;

using enum TQzTextRunFlag;


// ---------------------------------------------------------------------------
// The reset pass

void TElement::ResetLayout()
{
    ResetOwnLayout(Document ? uint32_t(Document->LayoutGeneration) : 0);
}

void TElement::ResetOwnLayout(uint32_t Generation)
{
    if (!ResetBoxLayout())
        return;
    if (SelfFlow) {
        RewindFlow(*SelfFlow, Generation);
        SelfFlow->ForgetLines();
    }
    if (TQzLineBlock* b = FirstRun(); b && b->E == this)
        b->Flags.Exclude(trfProcessed);
}

bool TElement::ResetBoxLayout()
{
    StartPage = -1;
    Flags.Exclude(efPBBeforeProcessed);
    Flags.Exclude(efPBAfterProcessed);
    TElementStyle* s = Style();
    if (!s)
        return false;
    ResetMargins(*s);
    return true;
}

void TElement::ResetMargins(TElementStyle& S)
{
    const TDisplayStyle display = S.Display();
    if (S.GeneralProps.Contains(cgMargin) && !OneOf(display, { dsTableRow, dsTableRowGroup, dsTableCell })) {
        MarginRight = S.MarginRightPx();
        MarginLeft = S.MarginLeftPx();
        if (display != dsInline) {
            // Cut to 1/64 px, as browsers store lengths: 0.6em at 14 px
            // is 8.390625, and a long list of such items does not drift
            // from a browser's by a hundredth of a pixel each.
            MarginTop = std::trunc(S.MarginTopPx() * 64) / 64;
            MarginBottom = std::trunc(S.MarginBottomPx() * 64) / 64;
            if (FQuirkyTopMargin && MarginTop > 0 && !Flags.Contains(efVertical) && TopMeetsQuirkyContainer())
                MarginTop = 0;
        }
        if (Flags.Contains(efVertical)) {
            std::swap(MarginTop, MarginLeft);
            std::swap(MarginBottom, MarginRight);
        }
    } else
        MarginTop = MarginRight = MarginBottom = MarginLeft = 0;
}

void TElement::RewindFlow(TFlow& F)
{
    RewindFlow(F, Document ? uint32_t(Document->LayoutGeneration) : 0);
}

void TElement::RewindFlow(TFlow& F, uint32_t Generation)
{
    while (F.LastBlock && F.LastBlock->Has(trfHidden))
        F.Unlink(F.LastBlock);
    F.FirstNonPrintedBlock = F.FirstBlock;
    F.Line = 0;
    F.Lines.assign(1, TQzLineInfo {});
    TQzLineInfo& first = F.Lines[0];
    F.CurX = float(F.TextIndent);
    // Lines this layout takes back replace the first line whole, as a walk
    // of the chain does (only an empty flow keeps it).
    if (!F.LinesMayBeTaken(Generation)) {
        first.Height = F.Owner == this ? F.OwnerLineHeight() : LineHeightInPixels(this);
        const float h = std::max(1.0f, first.Height);
        first.LeftOffset = int(std::lround(GetLeft(0, h) + float(F.TextIndent)));
        first.RightOffset = int(std::lround(GetRight(0, h)));
    }
    F.Bottom = 0;
    F.StartY = 0;
    F.CurY = VDelta;
}

// The subtree is walked in a loop (generated elements with their owner):
// deep trees cost no stack here.
void TElement::BeforeCalcLayout()
{
    ResetLayout();
    ResetBelow();
}

void TElement::ResetBelow()
{
    // Subtrees the box pass just before reset as it closed them
    // (ResetAfterBoxes) are done; only this layout's first reset pass
    // takes them so, not one that a layout makes again on its way.
    const uint32_t done = Document && Document->ResetInBoxPass == uint32_t(Document->LayoutGeneration)
        ? Document->ResetInBoxPass
        : 0;
    const auto generated = [done](TStyledHTMLNode* g) {
        if (TElement* e = ElementCast(g); e && !(done && e->FResetFor == done))
            e->BeforeCalcLayout();
    };
    generated(Before());
    WalkBelow(this, [&](TQzNode* n) {
        TElement* e = ElementCast(n);
        if (!e || (done && e->FResetFor == done))
            return TQzWalkStep::Skip;
        TBaseElementStyle* s = e->BaseStyle();
        if (s && s->Display() == dsNone && !e->IsText())
            return TQzWalkStep::Skip;
        if (e->IsText())
            return TQzWalkStep::Skip;
        if (e->KeptLines() || BoxesWaiting(*e)) {
            // Its own box only: its flow and subtree stay as they were (or
            // wait for their box pass).
            if (e->ResetBoxLayout())
                if (TQzLineBlock* b = e->FirstRun(); b && b->E == e)
                    b->Flags.Exclude(trfProcessed);
            return TQzWalkStep::Skip;
        }
        e->ResetLayout();
        generated(e->Before());
        generated(e->After());
        return TQzWalkStep::Descend;
    });
    generated(After());
}

void TElement::DropHiddenBoxes()
{
    // The blocks that mark an inline box's ends, which stood in the chain
    // this box pass builds again.
    const auto inlineEnds = [](const TElement& E) {
        return E.LineBlocks.Count() > 0 && E.LineBlocks[0]->IsInlineMarker();
    };
    // Hidden from the start, or dropped already: no box was laid out (an
    // inline box has no rectangle of its own, only its ends).
    if (FOuterRect == plat::TRectF {} && !inlineEnds(*this))
        return;
    // The texts go back to what texts never shown are, unprepared, with no
    // runs and no blocks: else what walks an element's blocks (hit tests,
    // selection, painting) finds the lines of the last layout, and their
    // inner text is what those lines showed. The flows below forget the
    // chains and lines that held those blocks; the chain of the flow the
    // element itself stood in is being built again by this box pass.
    const auto drop = [&](TQzNode* N) {
        TElement* e = ElementCast(N);
        if (!e)
            return;
        if (auto* t = dynamic_cast<TTextElement*>(e)) {
            t->LineBlocks.Clear();
            t->Runs.reset();
            t->FirstRunIndex = 0;
            t->LastRunIndex = -1;
            t->TextFlags.Exclude(tfTextPrepared);
            return;
        }
        if (e->IsText()) {
            e->LineBlocks.Clear();
            return;
        }
        if (TFlow* f = e->SelfFlow.get()) {
            f->Reset();
            f->Line = 0;
            f->Lines.assign(1, TQzLineInfo {});
            f->FirstBlocktoPrint = f->LastBlocktoPrint = f->FirstNonPrintedBlock = f->BoundEnd = nullptr;
            f->LinesMemo.reset();
            f->ForgetKeptInline();
        }
        if (inlineEnds(*e))
            e->LineBlocks.Clear();
        e->FOuterRect = {};
        e->InnerWidth = e->InnerHeight = e->ContentWidth = e->ContentHeight = 0;
        // The margins the style gives, without what a layout made of them.
        e->MarginLeft = e->MarginTop = e->MarginRight = e->MarginBottom = 0;
        e->CalcBoxEdges();
    };
    const auto dropBelow = [&](TQzNode* Root) {
        drop(Root);
        WalkBelow(Root, [&](TQzNode* n) {
            drop(n);
            return TQzWalkStep::Descend;
        });
    };
    const auto dropWithGenerated = [&](TQzNode* N) {
        drop(N);
        if (TElement* e = ElementCast(N))
            for (TStyledHTMLNode* g : { e->Before(), e->After() })
                if (g)
                    dropBelow(g);
    };
    dropWithGenerated(this);
    WalkBelow(this, [&](TQzNode* n) {
        dropWithGenerated(n);
        return TQzWalkStep::Descend;
    });
}

// ---------------------------------------------------------------------------
// The layout pass

namespace {

// No float and no absolute, fixed or running box below E: those are placed
// against boxes outside it. Relative boxes are moved as their lines are
// placed, by lengths of boxes inside, and stay with the lines kept.
bool NothingPlacedOutBelow(TElement& E)
{
    const auto placedOut = [](TStyledHTMLNode* N) {
        TBaseElementStyle* s = N ? N->BaseStyle() : nullptr;
        return s && s->Display() != dsNone && (OutOfFlowPosition(s->Position()) || s->Float() != fNone);
    };
    // Generated boxes are looked at whole: what they hold is not walked.
    const auto generatedPlacedOut = [&](TElement& P) {
        for (TStyledHTMLNode* g : { P.Before(), P.After() })
            if (g && (placedOut(g) || g->Flags.Contains(efHasOutOfFlowElements)))
                return true;
        return false;
    };
    if (!E.Flags.Contains(efHasOutOfFlowElements))
        return true;
    if (generatedPlacedOut(E))
        return false;
    bool nothing = true;
    WalkBelow(&E, [&](TQzNode* N) {
        TElement* e = ElementCast(N);
        if (!e || e->IsText())
            return TQzWalkStep::Skip;
        if (placedOut(e)) {
            nothing = false;
            return TQzWalkStep::Stop;
        }
        if (!e->Flags.Contains(efHasOutOfFlowElements))
            return TQzWalkStep::Skip;
        if (generatedPlacedOut(*e)) {
            nothing = false;
            return TQzWalkStep::Stop;
        }
        return TQzWalkStep::Descend;
    });
    return nothing;
}


// The sizes lines were broken at, and what breaking them left on the box and
// its flow: a later layout at the same sizes takes these instead.
struct TBrokenAt {
    float InnerWidth, InnerHeight, VDelta;
    uint32_t SizeFlags;
};

void RecordBrokenLines(TFlow::TLinesMemo& m, TElement& E, const TFlow& F, uint64_t Generation, const TBrokenAt& At,
    bool Result)
{
    m.Valid = true;
    m.Generation = Generation;
    m.InnerWidth = At.InnerWidth;
    m.InnerHeight = At.InnerHeight;
    m.VDelta = At.VDelta;
    m.SizeFlags = At.SizeFlags;
    m.ScrollBarWidth = E.VScrollBarWidth();
    m.ContentWidth = E.ContentWidth;
    m.ContentHeight = E.ContentHeight;
    m.MarginTop = E.MarginTop;
    m.MarginBottom = E.MarginBottom;
    m.ContentRect = F.ContentRect;
    m.Result = Result;
}

} // namespace

bool TElement::CalcLayout()
{
    // Nested boxes are laid out inside their containers' line breaking, so
    // the stack grows with the depth of the tree: near its end the deeper
    // boxes go on on a fresh stack.
    if (!StackRoomLeft(kStackMargin)) {
        bool repeat = false;
        CallOnFreshStack(kFreshStackBytes, [&] { repeat = CalcLayout(); });
        return repeat;
    }
    Flags.Exclude(efVMProcessed);
    TElementStyle* s = Style();
    if (!s || s->Display() == dsInline || s->Display() == dsNone)
        return true;
    if (Document)
        ++Document->BoxLayouts;
    CalcSizeFlags(false);
    const float DXi = InnerDeltaX(), DXo = OuterDeltaX(), DYi = InnerDeltaY(), DYo = OuterDeltaY();
    VDelta = 0;
    const float MinW = MinWidth(), MaxW = MaxWidth();
    const TDisplayStyle display = s->Display();
    const TElementPosition pos = s->Position();

    if (Document && Document->Paged && SelfFlow && SelfFlow->FirstNonPrintedBlock)
        for (TQzLineBlock *b = SelfFlow->FirstNonPrintedBlock, *end = SelfFlow->WalkedEnd(); b && b != end;
             b = b->NextBlock())
            b->Flags.Exclude(trfProcessed);

    // A percentage of a container whose width was not known in the box pass.
    // (Read only when declared: nothing below reads it otherwise.)
    TMeasure w = s->Present(cspWidth) ? s->Width() : TMeasure {};
    const bool placedOut = pos == epAbsolute || pos == epFixed || s->Float() != fNone;
    if (!(FSizeFlags & sfWidthKnown) && placedOut && s->Present(cspWidth) && !w.GetAuto()
        && !(s->Present(cspLeft) && s->Present(cspRight)) && FContainer) {
        InnerWidth = FContainer->InnerWidth - DXo - DXi;
        if (pos == epAbsolute || pos == epFixed) {
            InnerWidth -= s->Present(cspLeft) ? s->Left().AsPixels() : 0;
            InnerWidth -= s->Present(cspRight) ? s->Right().AsPixels() : 0;
        }
        InnerWidth = std::min(MaxContentWidth(), InnerWidth);
        InnerWidth = std::max(MinW, std::min(MaxW, InnerWidth));
        FSizeFlags |= sfWidthFixed | sfWidthKnown;
    }

    if (OneOf(display, { dsTable, dsTableRow, dsTableRowGroup, dsTableCell, dsInlineTable }) || pos == epRunning) {
        if (display == dsTableCell) {
            TMeasure h = s->Height();
            if (s->Present(cspHeight) && !h.GetAuto())
                InnerHeight = std::max(InnerHeight, h.AsPixels());
        }
    } else {
        if (TQzLineBlock* b = LineBlocks.Count() > 0 ? LineBlocks[0] : nullptr)
            MoveOuterTo(b->Left, b->Top);
        CalcInnerSize(DXi + DXo, DYi + DYo, MinW, MaxW);
    }
    return CalcFlowLayout(true, true);
}

void TElement::MoveOuterTo(float X, float Y)
{
    const float w = CalcWidth(), h = CalcHeight();
    FOuterRect = { X, Y, X + w, Y + h };
}

void TElement::UpdateBlockSize(TQzLineBlock& B)
{
    const TDisplayStyle display = BaseStyle()->Display();
    B.SetXSize(CalcWidth());
    if (display == dsInline || IsAtomicInlineDisplay(display))
        B.SetYSize(InnerHeight + InnerDeltaY() + BorderTop + BorderBottom);
    else
        B.SetYSize(CalcHeight());
}

bool TElement::CalcFlowLayout(bool Relayout, bool UpdateHeight)
{
    bool result = true;
    if (LineBlocks.Count() == 0)
        return result;
    TElementStyle* s = Style();
    const TDisplayStyle display = s->Display();
    const TElementPosition pos = s->Position();
    const bool floated = s->Float() != fNone;
    const float DXi = InnerDeltaX(), DXo = OuterDeltaX(), DYi = InnerDeltaY();
    float DYo = OuterDeltaY();

    if (TBoundAnswers::TWaitingBoxes w; TakeWaitingBoxes(*this, w)) {
        // The subtree's box pass, left for now (a kept box's way of making
        // it again, with what the box pass gave the box).
        const bool memo = SelfFlow->LinesMemo != nullptr;
        if (!memo)
            SelfFlow->LinesMemo = std::make_unique<TFlow::TLinesMemo>();
        TFlow::TLinesMemo& m = *SelfFlow->LinesMemo;
        m.BoxInnerWidth = w.InnerWidth;
        m.BoxMinW = w.MinW;
        m.BoxMaxW = w.MaxW;
        m.BoxSizeFlags = w.SizeFlags;
        // The subtree may have waited for its styles as well.
        Document->StyleWaitingChildren(*this);
        CalcKeptBoxesAgain();
        if (!memo)
            SelfFlow->LinesMemo.reset();
    }
    // The lines the last layout left, where this one gives the box the
    // same sizes; else the subtree's box pass, which was left out, is made
    // now, and the lines are broken.
    TFlow::TLinesMemo* kept = Relayout && UpdateHeight && KeptLines() ? SelfFlow->LinesMemo.get() : nullptr;
    // The sizes the lines are broken for, as a later layout compares them
    // here: margins that collapse through the box change its inner height
    // on the way.
    const float givenWidth = InnerWidth, givenHeight = InnerHeight, givenVDelta = VDelta;
    const uint32_t givenFlags = FSizeFlags;
    if (kept
        && !(kept->Across && kept->InnerWidth == InnerWidth && kept->InnerHeight == InnerHeight
            && kept->VDelta == VDelta && kept->SizeFlags == FSizeFlags
            && kept->ScrollBarWidth == VScrollBarWidth())) {
        ForgoKeptLines();
        kept = nullptr;
    }

    // Blanks that hung at line ends take their room again; a page takes up
    // only what the earlier pages left.
    const bool paged = Document && Document->Paged;
    if (SelfFlow && !kept)
        for (TQzLineBlock *b = paged && SelfFlow->FirstNonPrintedBlock ? SelfFlow->FirstNonPrintedBlock : SelfFlow->FirstBlock,
                          *end = paged ? SelfFlow->WalkedEnd() : nullptr;
             b && b != SelfFlow->LastBlock && b != end; b = b->NextBlock()) {
            // This is the first pass over the chain since the last layout,
            // and each block lies in its element's slab: on a large page
            // it waits on memory at every slab it enters. The slabs of a
            // chain were cut one after another, so what lies a few blocks
            // on is fetched ahead (a fetch of a wrong place costs nothing).
            __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(b) + 512));
            if (b->Has(trfSpace) && b->LogicalWidth < 0)
                b->LogicalWidth = std::abs(b->LogicalWidth);
        }

    TQzLineBlock& B = *LineBlocks[0];
    UpdateBlockSize(B);

    // Inline-blocks and inline flex boxes grow to their widest unbreakable
    // content; a block-level flex container is as wide as its container,
    // as any block is, and what does not fit overflows it.
    TMeasure w = s->Present(cspWidth) ? s->Width() : TMeasure {};
    if (SelfFlow && !OutOfFlowPosition(pos) && !floated
        && OneOf(display, { dsInlineBlock, dsInlineFlex }) && s->OverflowX() == eoVisible
        && (!s->Present(cspWidth) || w.GetAuto()) && SelfFlow->MinWidth > InnerWidth) {
        InnerWidth = SelfFlow->MinWidth;
        FOuterRect.Right = FOuterRect.Left + InnerWidth + DXi + DXo;
    }

    if (OneOf(display, { dsBlock, dsTable, dsTableRow, dsTableRowGroup, dsListItem, dsFlex })
        && !StartsFormattingContext())
        OffsetRects(B.Left - FOuterRect.Left, B.Top - FOuterRect.Top);

    const bool isTable = display == dsTable || display == dsInlineTable;
    if (SelfFlow && display != dsTableRow && display != dsTableRowGroup && !isTable) {
        ContentHeight = 0;
        CalcRects();
        const auto floatsAround = [&] {
            if (TElement* c = ElementCast(FContainer); !StartsFormattingContext() && c && c->HasFloatMap())
                InheritFloatMap();
            else
                // Floats placed in the box make it again (FloatMap); a box
                // that no longer holds any keeps none.
                DropFloatMap();
        };
        if (Relayout)
            floatsAround();
        if (kept && !PlacesNoFloats()) {
            // Floats reach beside it now: its lines are broken around them.
            FloatMap().Clear();
            ForgoKeptLines();
            kept = nullptr;
            floatsAround();
        }
        if (kept && !IsReplacedElement() && !TakeKeptChildTops()) {
            // A margin of a first child inside meets the margins above the
            // box otherwise now: the lines inside stand elsewhere.
            ForgoKeptLines();
            kept = nullptr;
        }
        if (IsReplacedElement()) {
            SelfFlow->FirstBlocktoPrint = SelfFlow->FirstBlock;
            SelfFlow->LastBlocktoPrint = SelfFlow->LastBlock;
        } else if (kept) {
            // What the boxes inside gave the document's extents as they were
            // placed, from where the box stands now.
            const float x = RealLeft() + FOuterRect.Left, y = RealTop() + FOuterRect.Top;
            Document->ContentWidth = std::max(Document->ContentWidth, kept->ExtentRight + x);
            Document->ContentHeight = std::max(Document->ContentHeight, kept->ExtentBottom + y);
            ContentWidth = std::max(ContentWidth, kept->ContentWidth);
            ContentHeight = kept->ContentHeight;
            MarginBottom = kept->MarginBottom;
            SelfFlow->ContentRect = kept->ContentRect;
            result = kept->Result;
            DYo = OuterDeltaY();
            ++Document->KeptSubtrees;
            ++Document->KeptBoxPasses;
        } else {
            const bool record = Relayout && UpdateHeight && SelfFlow->LinesMemo && MayKeepLayout();
            constexpr float kNone = -std::numeric_limits<float>::infinity();
            const float docWidth = record ? Document->ContentWidth : 0, docHeight = record ? Document->ContentHeight : 0;
            TFlow::TLinesMemo* memo = SelfFlow->LinesMemo.get();
            // Lines broken again in the same layout meet the margins inside
            // from where the first breaking left them.
            const bool again = memo && memo->Valid && memo->Generation == Document->LayoutGeneration;
            if (memo && again)
                memo->BrokenTwice = true;
            if (record) {
                Document->ContentWidth = Document->ContentHeight = kNone;
                memo->ChildTops.clear();
                memo->TakingTops = true;
            }
            const uint64_t cuts = Document ? Document->BlockCuts : 0;
            result = BreakOwnLines(!Relayout);
            if (record)
                memo->TakingTops = false;
            DYo = OuterDeltaY();
            if (record) {
                // What a later layout at the same sizes can take.
                TFlow::TLinesMemo& m = *SelfFlow->LinesMemo;
                m.ExtentRight = Document->ContentWidth - (RealLeft() + FOuterRect.Left);
                m.ExtentBottom = Document->ContentHeight - (RealTop() + FOuterRect.Top);
                Document->ContentWidth = std::max(docWidth, Document->ContentWidth);
                Document->ContentHeight = std::max(docHeight, Document->ContentHeight);
                // Margins inside that collapse through the box are met again
                // where it is kept (ChildTops).
                const bool inside = NothingPlacedOutBelow(*this) && !OverflowData() && !m.BrokenTwice;
                m.Across = inside && PlacesNoFloats();
                m.BoxesAcross = inside && Document->BlockCuts == cuts;
                RecordBrokenLines(m, *this, *SelfFlow, Document->LayoutGeneration,
                    { givenWidth, givenHeight, givenVDelta, givenFlags }, result);
            }
        }
        if (UpdateHeight) {
            ContentHeight = std::max(ContentHeight, SelfFlow->Bottom);
            // The floats of blocks inside that are no formatting contexts
            // were passed out to this one's map.
            if (HasFloatMap() && StartsFormattingContext())
                ContentHeight = std::max(
                    { ContentHeight, FloatMap().LeftSide.ClearTop(), FloatMap().RightSide.ClearTop() });
            if (Document == this)
                Document->BoxExtentsWidth = ContentWidth;
            if (s->OverflowX() != eoHidden)
                ContentWidth = std::max(ContentWidth, float(SelfFlow->ContentWidth));
            if (!(FSizeFlags & sfHeightKnown))
                InnerHeight = ContentHeight;
            else if (display == dsTableCell) {
                TMeasure h = s->Height();
                InnerHeight = std::max(ContentHeight, h.AsPixels() - DYi);
            }
            InnerHeight = OverflowData() ? ClampedInnerHeight(InnerHeight)
                                         : std::max(MinHeight(), std::min(InnerHeight, MaxHeight()));
        }
    }

    FOuterRect.Bottom = FOuterRect.Top + InnerHeight + DYi + DYo;
    if (Flags.Contains(efVertical))
        FOuterRect.Right = FOuterRect.Left + InnerWidth + DXi + DXo;
    CalcRects();
    UpdateBlockSize(B);
    SetLaidOutBaseline(B);

    if (display == dsTableCell || Flags.Contains(efTableCell))
        UpdateVAlign();

    // A vertical bar that came or went changes the width of the lines.
    const int w0 = VScrollBarWidth(), h0 = OverflowData() ? HScrollBarHeight() : 0;
    UpdateOverflowBars();
    const int w1 = VScrollBarWidth(), h1 = OverflowData() ? HScrollBarHeight() : 0;
    // A bar that came or went takes its room out of a set height, as it
    // did from the start in a later layout, and adds it to a height of the
    // content.
    const bool heightOfContent = UpdateHeight && SelfFlow && !(FSizeFlags & sfHeightKnown);
    const auto heightForBars = [&] {
        if (!heightOfContent)
            return;
        InnerHeight = ClampedInnerHeight(ContentHeight);
        FOuterRect.Bottom = FOuterRect.Top + InnerHeight + InnerDeltaY() + DYo;
    };
    if (w1 != w0 || h1 != h0)
        heightForBars();
    if (w1 != w0) {
        // A width that shrinks to fit takes the vertical bar's room on top
        // of the content's, as the next layout sizes it with the bar there.
        if (!Flags.Contains(efVertical) && (!s->Present(cspWidth) || s->Width().GetAuto())
            && (OneOf(display, { dsInlineBlock, dsInlineFlex }) || floated
                || ((pos == epAbsolute || pos == epFixed) && !(s->Present(cspLeft) && s->Present(cspRight))))) {
            const float dx = InnerDeltaX() + OuterDeltaX();
            CalcInnerWidth(dx, MinWidth(), MaxWidth());
            FOuterRect.Right = FOuterRect.Left + InnerWidth + dx;
        }
        CalcRects();
        if (SelfFlow) {
            // The narrower lines may no longer overflow sideways: a box
            // that gets a vertical bar does not get a horizontal one for
            // the room the bar itself took.
            const bool remeasure = UpdateHeight && s->OverflowX() != eoHidden;
            if (remeasure)
                ContentWidth = 0;
            SelfFlow->ForgetLines();
            SelfFlow->CalcLines();
            if (remeasure && OverflowData()) {
                ContentWidth = std::max(ContentWidth, float(SelfFlow->ContentWidth));
                // The inner height without the horizontal bar the first
                // measure gave.
                OverflowData()->HVisible = false;
                CalcRects();
                UpdateOverflowBars();
                CalcRects();
            }
            if (heightOfContent) {
                // The narrower lines may take more height.
                ContentHeight = std::max(ContentHeight, SelfFlow->Bottom);
                heightForBars();
                CalcRects();
                UpdateOverflowBars();
            }
        }
    } else if (h1 != h0)
        CalcRects();
    if (w1 != w0 || h1 != h0) {
        // The line the box stands on sees it as it is now.
        UpdateBlockSize(B);
        SetLaidOutBaseline(B);
    }

    if (SelfFlow) {
        plat::TRectF& r = SelfFlow->ContentRect;
        r.Left = LeftDelta() + std::min(0.0f, r.Left);
        r.Top = TopDelta() + std::min(0.0f, r.Top);
        r.Right = std::max(CalcWidth(), r.Right + RightDelta());
        r.Bottom = std::max(CalcHeight(), r.Bottom + BottomDelta());
    }
    return result;
}

// Only a box that holds its floats and margins and lays out its lines
// across, on screen, has nothing outside itself that its line breaking
// would have to do again.
bool TElement::BreakOwnLines(bool MayReuse)
{
    TFlow& f = *SelfFlow;
    const uint64_t generation = Document ? Document->LayoutGeneration : 0;
    const bool memoable = Document && !Document->Paged && !Flags.Contains(efVertical) && IsFlexItem()
        && StartsFormattingContext();
    if (!memoable) {
        f.ForgetLines();
        return f.CalcLines();
    }
    if (!f.LinesMemo)
        f.LinesMemo = std::make_unique<TFlow::TLinesMemo>();
    TFlow::TLinesMemo& m = *f.LinesMemo;
    if (MayReuse && m.Valid && m.Generation == generation && m.InnerWidth == InnerWidth
        && m.InnerHeight == InnerHeight && m.SizeFlags == FSizeFlags && m.ScrollBarWidth == VScrollBarWidth()
        && m.VDelta == VDelta) {
        ContentWidth = std::max(ContentWidth, m.ContentWidth);
        ContentHeight = m.ContentHeight;
        MarginTop = m.MarginTop;
        MarginBottom = m.MarginBottom;
        f.ContentRect = m.ContentRect;
        return m.Result;
    }
    const bool result = f.CalcLines();
    m = {};
    RecordBrokenLines(m, *this, f, generation, { InnerWidth, InnerHeight, VDelta, FSizeFlags }, result);
    return result;
}

// The baseline once the content is laid out: an atomic inline box on the
// baseline of its last line of text, else on its font's ascent.
void TElement::SetLaidOutBaseline(TQzLineBlock& B)
{
    const TDisplayStyle display = BaseStyle()->Display();
    const float h = B.LogicalHeight();
    if (IsAtomicInlineDisplay(display)) {
        if (IsReplacedElement()) {
            float a = 0;
            if (B.VAlign() == vaBaseLine && ContentBaselineOf(this, a))
                B.SetAscent(std::clamp(MarginTop + BorderTop + PaddingTop + a, 0.0f, h));
            else
                B.SetAscent(B.VAlign() == vaMiddle ? h / 2 : h);
            return;
        }
        // An inline-block that clips, or holds no line of text, sits on
        // its bottom margin edge.
        TBaseElementStyle* s = BaseStyle();
        const bool lastLine = display != dsInlineBlock
            || (s->OverflowX() == eoVisible && s->OverflowY() == eoVisible);
        if (SelfFlow && SelfFlow->LineCount() > 0 && lastLine)
            for (TQzLineBlock* b = SelfFlow->LastBlock; b; b = b->PreviousBlock()) {
                if (b->Has(trfText) && !b->Has(trfBlank) && !b->Has(trfOutofFlow) && b->Line >= 0
                    && b->Line < SelfFlow->LineCount()) {
                    const TQzLineInfo& line = SelfFlow->Lines[size_t(b->Line)];
                    B.SetAscent(std::min(h, line.Y + line.Ascent + PaddingTop + BorderTop));
                    return;
                }
                if (b == SelfFlow->FirstBlock)
                    break;
            }
        if (display == dsInlineBlock) {
            B.SetAscent(h + MarginBottom);
            return;
        }
        TQzFont* f = Style()->GetFont();
        B.SetAscent(std::min(h, (f ? f->Ascent : 0) + PaddingTop + BorderTop));
        return;
    }
    if (display == dsTableRowGroup)
        return;
    B.SetXSize(CalcWidth());
    if (B.Has(trfBlock))
        B.SetAscent(B.LogicalHeight());
}

void TElement::UpdateVAlign()
{
    CalcRects();
    TQzLineBlock* b = LineBlocks.Count() > 0 ? LineBlocks[0] : nullptr;
    const TVAlign v = b ? b->VAlign() : vaBaseLine;
    if (v == vaBaseLine || v == vaMiddle)
        VDelta = (InnerHeight - ContentHeight) / 2;
    else if (v == vaBottom)
        VDelta = InnerHeight - ContentHeight;
    else
        VDelta = 0;
    // A cell taller than a page is not shifted.
    if (Document && Document->Paged && InnerHeight >= Document->PageBottom())
        VDelta = 0;
}

} // namespace qz

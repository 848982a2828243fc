// The box pass: every element makes its line blocks in its container's
// flow and, as a block container, its own flow with its children's blocks,
// measured into min-content and max-content widths. The layout pass sizes
// the boxes again and breaks the flows into lines.

#include <algorithm>
#include <typeinfo>
#include <vector>

#include "htmldraw/document/document.h"
#include "htmldraw/element/contentbaseline.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/lineblocks.h"
#include "htmldraw/layout/layoutbound.h"
#include "htmldraw/layout/layoutkinds.h"
#include "htmldraw/element/textelement.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzutils/stackroom.h"

namespace qz {

using namespace layout;

using enum TQzTextRunFlag;

namespace {

// The raise of a baseline-aligned box; a percentage is of its line height.
// Font gives the box's font: choosing it costs a look-up by family, so it
// is asked only when a percentage needs the font's line height.
template <class F> float BaselineRaise(TElement& E, TElementStyle& S, TVAlign V, F&& Font)
{
    if (V != vaBaseLine)
        return 0;
    if (!S.VerticalAlignReadsLineHeight())
        return S.VerticalAlignRaise(0);
    float lineHeight = LineHeightInPixels(&E);
    if (lineHeight <= 0) {
        const TQzFont* f = Font();
        lineHeight = f ? f->LineHeight : S.IntFontSize;
    }
    return S.VerticalAlignRaise(lineHeight);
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
        || s->OverflowY() != eoVisible || s->FlowRoot || Tag() == u"body";
}

TQzLineBlock* TElement::ReuseBlock(int Index)
{
    while (LineBlocks.Count() <= Index)
        LineBlocks.CreateBlock(this);
    TQzLineBlock* b = LineBlocks[Index];
    b->UpdateFlags();
    return b;
}

// The box pass walks the subtree in a loop, with a frame per open element:
// each element's own work before its children, the children, then its own
// work after them. Deep trees cost no stack. An element of a class with a
// box pass of its own (a text, a table) is called through it as it comes,
// its subtree in a loop of its own, and on a fresh stack where little of
// this one is left.
struct TElement::TBoxFrame {
    TElement* E;
    // Where the element's blocks go, and where its children's go.
    TFlow* Flow;
    TFlow* ChildFlow;
    int Next;
    bool Inline;
    TBlockBoxSizes Sizes;
    // The flow's kept chain was taken back: only the block children's box
    // passes are made (TFlow::KeptBlockChildren).
    bool BlocksOnly = false;
    // Every element below that the reset pass meets was reset with the box
    // pass so far (TElement::ResetAfterBoxes).
    bool AllReset = true;
};

void TElement::CalcBoxes(TFlow* Flow)
{
    std::vector<TBoxFrame> open;
    OpenBoxes(Flow, open);
    RunBoxFrames(open, nullptr);
}

void TElement::RunBoxFrames(std::vector<TBoxFrame>& Open, TElement* Keep)
{
    std::vector<TBoxFrame>& open = Open;
    if (open.empty())
        return;
    const TQzDocument* doc = open.back().E->Document;
    const uint32_t reset = doc ? doc->ResetInBoxPass : 0;
    // Nothing of E is left for the reset pass that comes with the box pass.
    const auto NoResetOwed = [](TElement& E, uint32_t Generation) {
        if (E.IsText() || E.FResetFor == Generation)
            return true;
        TBaseElementStyle* s = E.BaseStyle();
        return s && s->Display() == dsNone;
    };
    while (!open.empty()) {
        TBoxFrame& f = open.back();
        TElement* c = f.E->NextBoxChild(f.Next);
        TFlow* flow = f.ChildFlow;
        if (c && f.BlocksOnly && (c->IsText() || !c->BaseStyle() || c->BaseStyle()->Display() == dsInline)) {
            // The inline boxes were reset with the check that kept them.
            if (!c->IsText() && !c->BaseStyle())
                f.AllReset = false;
            continue;
        }
        if (!c) {
            const TBoxFrame done = f;
            open.pop_back();
            if (done.E != Keep) {
                done.E->CloseBoxes(done);
                if (reset)
                    done.E->ResetAfterBoxes(done.AllReset);
            }
            if (reset && !open.empty() && done.E->FResetFor != reset)
                open.back().AllReset = false;
        } else if (typeid(*c) == typeid(TElement)) {
            const size_t depth = open.size();
            c->OpenBoxes(flow, open);
            // Done at once, without a frame of its own.
            if (reset && open.size() == depth && !NoResetOwed(*c, reset))
                open[depth - 1].AllReset = false;
        } else {
            if (StackRoomLeft(kStackMargin))
                c->CalcBoxes(flow);
            else
                CallOnFreshStack(kFreshStackBytes, [&] { c->CalcBoxes(flow); });
            // An element of its own class with nothing below it (a comment,
            // a control, an image) is done with its box pass here: its own
            // reset, whatever its class makes of it, follows.
            if (reset && !c->IsText() && c->FResetFor != reset && c->Count() == 0 && !c->Before() && !c->After()
                && !c->SelfFlow && !c->Flags.Contains(efDestroying) && c->Document && !c->KeptLines()) {
                c->ResetLayout();
                c->FResetFor = reset;
            }
            if (reset && !NoResetOwed(*c, reset))
                open.back().AllReset = false;
        }
    }
}

bool TElement::ResetsWithBoxes() const
{
    return typeid(*this) == typeid(TElement);
}

void TElement::ResetAfterBoxes(bool Whole)
{
    const uint32_t generation = Document ? Document->ResetInBoxPass : 0;
    // A box kept whole or left waiting, and the classes with box or reset
    // passes of their own, are reset by the reset pass as before.
    if (!generation || !Whole || !ResetsWithBoxes() || Flags.Contains(efDestroying) || KeptLines()
        || BoxesWaiting(*this))
        return;
    for (TStyledHTMLNode* g : { Before(), After() })
        if (g) {
            TElement* e = ElementCast(g);
            if (!e || e->FResetFor != generation)
                return;
        }
    ResetOwnLayout(generation);
    FResetFor = generation;
}

TElement* TElement::NextBoxChild(int& Next)
{
    // What a replaced element shows is its own (a picture, a formula): its
    // children, if it has any, are no boxes.
    if (IsReplacedElement())
        return nullptr;
    while (Next < Count()) {
        TElement* c = ElementCast(GetNode(Next++));
        if (!c)
            continue;
        TBaseElementStyle* s = c->BaseStyle();
        if (s && s->Display() == dsNone && !c->IsText()) {
            // Controls exist only with a host: without one there is nothing
            // to hide below.
            if (Document && Document->Control)
                c->HideControls();
            c->DropHiddenBoxes();
            continue;
        }
        return c;
    }
    return nullptr;
}

void TElement::CalcChildBoxes(TFlow* Flow)
{
    int next = 0;
    while (TElement* c = NextBoxChild(next))
        c->CalcBoxes(Flow);
}

void TElement::OpenBoxes(TFlow* Flow, std::vector<TBoxFrame>& Open)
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
    TBoxFrame f { this, Flow, Flow, 0, s->Display() == dsInline, {} };
    if (f.Inline && IsReplacedElement()) {
        // Its children are not boxes.
        CalcReplacedBoxes(Flow);
        if (After())
            CalcGeneratedBoxes(After(), !Flow);
        Flags.Exclude(efSpellChecked);
        return;
    }
    if (f.Inline) {
        ResetMargins(*Style());
        OpenInlineBoxes(Flow);
    } else {
        f.Sizes = OpenBlockBoxes();
        f.BlocksOnly = f.Sizes.BlocksKept;
        f.AllReset = !f.BlocksOnly || f.Sizes.InlineReset;
        if (KeptLines() || f.Sizes.InlineKept) {
            // The subtree stands as the last layout left it.
            CloseBoxes(f);
            if (f.Sizes.InlineKept)
                ResetAfterBoxes(f.Sizes.InlineReset);
            return;
        }
        if (typeid(*this) == typeid(TElement) && Count() > 0 && SelfFlow && BoxesMayWait(*this)) {
            // In a bounded layout, the subtree's box pass is made when the
            // layout reaches the box (TElement::CalcFlowLayout), as for a
            // kept box that must be made again.
            Document->BoundAnswers->BoxesWaiting.emplace(
                this, TBoundAnswers::TWaitingBoxes { InnerWidth, f.Sizes.MinW, f.Sizes.MaxW, FSizeFlags });
            CloseBoxes(f);
            return;
        }
        // Made now: so are the styles a bounded view's pass left for it.
        if (Document)
            Document->StyleWaitingChildren(*this);
        f.ChildFlow = SelfFlow.get();
    }
    Open.push_back(f);
}

void TElement::CloseBoxes(const TBoxFrame& F)
{
    if (F.Inline)
        CloseInlineBoxes(F.Flow);
    else
        CloseBlockBoxes(F.Flow, F.Sizes);
    Flags.Exclude(efSpellChecked);
}

void TElement::CalcGeneratedBoxes(TStyledHTMLNode* Node, bool OwnLayout)
{
    TElement* g = ElementCast(Node);
    if (!g)
        return;
    TElement* c = ElementCast(g->FContainer);
    if (c && c->BaseStyle() && c->BaseStyle()->Display() == dsInline && c->FContainer != c)
        c = ElementCast(c->FContainer);
    if (!c)
        return;
    // An element laid out on its own (a footnote at the page bottom) adds
    // nothing to the flows around it: its call mark already stands in its
    // paragraph's flow, and a second copy there would run onto a later page.
    if (OwnLayout && !IsSelfOrAncestorOf(c))
        return;
    c->EnsureSelfFlow();
    g->CalcBoxes(c->SelfFlow.get());
}

bool TElement::IsSelfOrAncestorOf(const TQzNode* N) const
{
    for (; N; N = N->Parent())
        if (N == this)
            return true;
    return false;
}

bool TElement::MayKeepLayout()
{
    TElementStyle* s = Style();
    // A float as wide as its content keeps that width while the content
    // fits beside its container's edges (the layout compares the width).
    const bool floated = s && s->Float() != fNone;
    if (!s || !Document || Document == this || Document->Paged || !SelfFlow
        || !(floated || s->Present(cspWidth) || s->Present(cspMaxWidth)) || typeid(*this) != typeid(TElement))
        return false;
    const TElementPosition pos = s->Position();
    if (!OneOf(s->Display(), { dsBlock, dsListItem }) || (pos != epStatic && pos != epRelative)
        || Flags.Contains(efVertical) || ColumnCount() > 1 || IsFlexItem())
        return false;
    TMeasure w = s->Width(), mx = s->MaxWidth();
    if (floated)
        return !s->Present(cspWidth) || w.GetAuto() || w.FMUnit != muPercent;
    return (s->Present(cspWidth) && !w.GetAuto() && w.FMUnit != muPercent)
        || (s->Present(cspMaxWidth) && !mx.GetAuto() && mx.FMUnit != muPercent);
}

bool TElement::KeptLines()
{
    const TFlow::TLinesMemo* m = SelfFlow ? SelfFlow->LinesMemo.get() : nullptr;
    return m && Document && Document->KeepingLayout && m->KeptPass == Document->KeepPass;
}

namespace {

// The layout a flow's chain is recorded for: the next one (0 means none,
// so a count that wraps skips it).
uint32_t NextKeptGeneration(const TQzDocument& D)
{
    const uint32_t generation = uint32_t(D.LayoutGeneration + 1);
    return generation ? generation : 1;
}

} // namespace

TElement::TBlockBoxSizes TElement::OpenBlockBoxes()
{
    if (TBlockFloats* m = FloatMapOrNil())
        m->Clear();
    if (!SelfFlow && (Count() > 0 || Before() || After()))
        EnsureSelfFlow();
    // The lines of the last layout are worth keeping where the box keeps
    // its width and nothing in it or around it was styled again.
    const bool candidate = MayKeepLayout();
    TFlow::TLinesMemo* memo = candidate ? SelfFlow->LinesMemo.get() : nullptr;
    const uint64_t retired = Document && Document->FontCollection ? Document->FontCollection->RetiredCount() : 0;
    bool keep = memo && memo->Valid && (memo->Across || memo->BoxesAcross) && Document->KeepingLayout
        && !OverflowData() && memo->FontsRetired == retired;
    for (size_t i = 0; keep && i < Document->MediaRestyled.size(); ++i) {
        TElement* r = Document->MediaRestyled[i];
        keep = !IsSelfOrAncestorOf(r) && !r->IsSelfOrAncestorOf(this);
    }
    const TFlow::TChain chain = keep ? SelfFlow->SaveChain() : TFlow::TChain {};
    // The chain of a flow of inline content may be taken back (checked
    // below, once the box's sizes are made).
    const bool inlineKept = SelfFlow && SelfFlow->KeptInlineGeneration && Document && Document->KeepingInline
        && SelfFlow->KeptInlineGeneration == uint32_t(Document->LayoutGeneration)
        && SelfFlow->KeptInlineRetired == uint32_t(retired);
    const TFlow::TChain inlineChain = inlineKept ? SelfFlow->SaveChain() : TFlow::TChain {};
    if (SelfFlow)
        SelfFlow->Reset();
    const float DX = InnerDeltaX() + OuterDeltaX();
    const float DY = InnerDeltaY() + OuterDeltaY();
    const TBlockBoxSizes z { DX, MinWidth(), MaxWidth() };
    if (IsFlexItem())
        InnerWidth = 0;
    CalcInnerSize(DX, DY, z.MinW, z.MaxW);

    TElementStyle* s = Style();
    const TDisplayStyle display = s->Display();
    const TElementPosition pos = s->Position();
    const bool floated = s->Float() != fNone;
    // The measure of the block children stays apart where the chain may be
    // kept without them (TElement::RecordInlineChain).
    if (SelfFlow && !floated && OneOf(display, { dsBlock, dsListItem, dsInlineBlock })
        && typeid(*this) == typeid(TElement) && !IsReplacedElement())
        SelfFlow->SplitBlockMeasure = true;
    const uint32_t containerFlags = FContainer && FContainer != this ? FContainer->FSizeFlags : 0;
    const bool containerFlex = FContainer && FContainer != this && FContainer->BaseStyle()
        && FContainer->BaseStyle()->Display() == dsFlex;
    if ((FSizeFlags & sfWidthKnown) && (containerFlags & sfWidthFixed) && display != dsTableCell)
        FSizeFlags |= sfWidthFixed;
    if ((containerFlags & sfWidthFixed) && (display == dsBlock || display == dsListItem) && !containerFlex
        && !OutOfFlowPosition(pos) && !floated)
        FSizeFlags |= sfWidthFixed | sfWidthKnown;

    if (candidate) {
        if (keep && InnerWidth == memo->BoxInnerWidth && FSizeFlags == memo->BoxSizeFlags && z.MinW == memo->BoxMinW
            && z.MaxW == memo->BoxMaxW) {
            // The box pass of the subtree would give what it gave last time:
            // the chain and the lines the layout made of it stay.
            SelfFlow->RestoreChain(chain);
            memo->KeptPass = Document->KeepPass;
            return z;
        }
        if (!memo)
            memo = (SelfFlow->LinesMemo = std::make_unique<TFlow::TLinesMemo>()).get();
        *memo = {};
        memo->BoxInnerWidth = InnerWidth;
        memo->BoxSizeFlags = FSizeFlags;
        memo->BoxMinW = z.MinW;
        memo->BoxMaxW = z.MaxW;
        memo->FontsRetired = retired;
    }
    // Block children need a box pass of their own, which a bounded
    // layout may leave waiting.
    const uint32_t blockChildren = inlineKept ? SelfFlow->KeptBlockChildren : 0;
    thread_local TInlineReset inlineReset;
    const uint32_t resetFor = Document ? Document->ResetInBoxPass : 0;
    inlineReset.Boxes.clear();
    inlineReset.Whole = resetFor != 0;
    if (inlineKept && (blockChildren == 0 || (SelfFlow->SplitBlockMeasure && !Document->BoundAnswers))
        && InlineBoxesStand(blockChildren, resetFor ? &inlineReset : nullptr)) {
        SelfFlow->TakeKeptInline(inlineChain);
        // The lines of the texts and inline boxes, and of boxes placed out
        // of the flow, come out as they were; a block child's are made
        // again by the walk.
        SelfFlow->InlineTakenAt = NextKeptGeneration(*Document);
        // A blank that hung at the end of the last line takes its room
        // again, as the box pass would have given it.
        if (TQzLineBlock* last = SelfFlow->LastBlock; last && last->LogicalWidth < 0)
            last->LogicalWidth = -last->LogicalWidth;
        ++Document->KeptInlineFlows;
        if (blockChildren > 0)
            ++Document->KeptFlowsWithBlocks;
        // It holds for the layout after this one as well.
        SelfFlow->KeptInlineGeneration = NextKeptGeneration(*Document);
        TBlockBoxSizes kept = z;
        kept.InlineKept = blockChildren == 0;
        kept.BlocksKept = blockChildren > 0;
        // The inline boxes' reset, while the check has them at hand.
        if (inlineReset.Whole) {
            for (TElement* e : inlineReset.Boxes)
                e->ResetOwnLayout(resetFor);
            kept.InlineReset = true;
        }
        return kept;
    }
    if (Before())
        CalcGeneratedBoxes(Before());
    return z;
}

namespace {

// The room an inline box's start and end take (TElement::OpenInlineBoxes).
bool SameInlineEdges(TElement& E, float Start, float End)
{
    if (E.LineBlocks.Count() != 2)
        return false;
    const TQzLineBlock& s = *E.LineBlocks[0];
    const TQzLineBlock& e = *E.LineBlocks[1];
    return (E.Count() > 0 ? s.XSize() == Start : s.LogicalWidth == 0) && e.XSize() == End;
}

bool PlainText(TElement& E)
{
    if (typeid(E) != typeid(TTextElement))
        return false;
    auto& t = static_cast<TTextElement&>(E);
    // What would make its box pass prepare, choose a font or measure
    // again (TTextElement::CalcBoxes); a font size of the view follows it.
    if (!t.Template().empty() || !t.TextFlags.Contains(tfTextPrepared) || !t.TextFlags.Contains(tfTransformKept)
        || t.TextFlags.Contains(tfFontChanged) || !t.Font || !t.Document
        || t.Font->Owner() != t.Document->FontCollection)
        return false;
    TBaseElementStyle* s = t.BaseStyle();
    return !t.TextFlags.Contains(tfRelativeFont) || (s && s->FontSize().FMUnit == muPercent);
}

// A blank text beside a block whose box pass would drop it again
// (TTextElement::CalcBoxes): it holds no blocks.
bool DroppedBlank(TElement& E)
{
    if (typeid(E) != typeid(TTextElement) || E.LineBlocks.Count() != 0)
        return false;
    auto& t = static_cast<TTextElement&>(E);
    if (!t.Template().empty() || !t.TextFlags.Contains(tfTextPrepared) || !t.TextFlags.Contains(tfTransformKept)
        || !t.TextFlags.Contains(tfNearBlock))
        return false;
    const TWhiteSpace ws = t.WhiteSpace();
    return (ws == wsNormal || ws == wsNowrap)
        && std::all_of(t.Text.begin(), t.Text.end(), [](char16_t c) { return c < 0x21; });
}

} // namespace

bool TElement::InlineBoxesStand(uint32_t BlockChildren, TInlineReset* Reset)
{
    if (Before() || After() || Document->RestyledWithin(this))
        return false;
    bool stand = true;
    uint32_t blocks = 0;
    const bool controls = Document->Control != nullptr;
    WalkBelow(this, [&](TQzNode* N) {
        TElement* e = ElementCast(N);
        if (!e)
            return TQzWalkStep::Skip;
        if (e->IsText()) {
            stand = PlainText(*e) || (BlockChildren > 0 && DroppedBlank(*e));
            return stand ? TQzWalkStep::Skip : TQzWalkStep::Stop;
        }
        TBaseElementStyle* s = e->BaseStyle();
        if (!s || e->Flags.Contains(efDestroying)) {
            // The reset pass enters these.
            if (Reset)
                Reset->Whole = false;
            return TQzWalkStep::Skip;
        }
        if (s->Display() == dsNone) {
            if (controls)
                e->HideControls();
            return TQzWalkStep::Skip;
        }
        if (BlockChildren > 0 && e->Parent() == this && OneOf(s->Display(), { dsBlock, dsListItem })) {
            // Its own box pass follows, which puts its block where it
            // stands (the flow counted what kind of blocks these are).
            stand = ++blocks <= BlockChildren && e->LineBlocks.Count() == 1
                && e->LineBlocks[0]->Has(TQzTextRunFlag::trfBlock);
            return stand ? TQzWalkStep::Skip : TQzWalkStep::Stop;
        }
        if (typeid(*e) != typeid(TElement) || s->Display() != dsInline || e->IsReplacedElement() || e->Before()
            || e->After() || s->CalculatedDirection == cdRTL) {
            stand = false;
            return TQzWalkStep::Stop;
        }
        // What the box pass makes of the inline box besides its blocks.
        e->CalcSizeFlags(true);
        e->ContentWidth = 0;
        e->ContentHeight = 0;
        e->ResetMargins(*e->Style());
        if (!SameInlineEdges(*e, e->MarginLeft + e->BorderLeft + e->FPaddingLeft,
                e->MarginRight + e->BorderRight + e->FPaddingRight)) {
            stand = false;
            return TQzWalkStep::Stop;
        }
        if (e->Count() > 0)
            e->InnerHeight = e->LineBlocks[0]->YSize();
        e->Flags.Exclude(efSpellChecked);
        if (Reset)
            Reset->Boxes.push_back(e);
        return TQzWalkStep::Descend;
    });
    return stand && blocks == BlockChildren;
}

void TElement::RecordInlineChain(TFlow& F)
{
    F.KeptInlineGeneration = 0;
    // Texts and inline boxes alone (TFlow::OnlyInline), measured from an
    // indent of no percentage; where the lines of the flow change its
    // blocks otherwise than in place (justified, vertical or in columns:
    // the line walk forgets the record), the box pass is made again.
    // A chain of blocks alone would keep nothing worth the walk.
    const bool withBlocks
        = !F.OnlyInline && F.InlineAndBlocks && F.HoldsInline && F.SplitBlockMeasure && F.BlockChildren > 0;
    if ((!F.OnlyInline && !withBlocks) || F.IndentOfWidth || !F.FirstBlock || !Document || Document->Paged
        || Flags.Contains(efVertical) || Before() || After() || typeid(*this) != typeid(TElement)
        || IsReplacedElement())
        return;
    TElementStyle* s = Style();
    if (!s || !OneOf(s->Display(), { dsBlock, dsListItem, dsInlineBlock }) || s->CalculatedDirection == cdRTL)
        return;
    F.KeptInlineGeneration = NextKeptGeneration(*Document);
    F.KeptInlineRetired = Document->FontCollection ? uint32_t(Document->FontCollection->RetiredCount()) : 0;
    // Of the chain alone: the block children's widths join it after this
    // (TFlow::JoinBlockChildren).
    F.KeptMinWidth = F.MinWidth;
    F.KeptMaxContentWidth = F.MaxContentWidth;
    F.KeptBlockChildren = withBlocks ? F.BlockChildren : 0;
}

void TElement::CloseBlockBoxes(TFlow* Flow, const TBlockBoxSizes& Z)
{
    TElementStyle* s = Style();
    const TDisplayStyle display = s->Display();
    const bool floated = s->Float() != fNone;
    const float DX = Z.DX;
    TFlow::TLinesMemo* memo = SelfFlow ? SelfFlow->LinesMemo.get() : nullptr;
    if (KeptLines()) {
        SelfFlow->MinWidth = memo->BoxMinWidth;
        SelfFlow->MaxContentWidth = memo->BoxMaxContentWidth;
    } else if (BoxesWaiting(*this)) {
        // Not known yet, and asked by nothing before the subtree's box
        // pass (layout::BoxesMayWait).
        SelfFlow->MinWidth = SelfFlow->MaxContentWidth = 0;
    } else {
        if (After())
            CalcGeneratedBoxes(After(), !Flow);
        CalcMinMaxWidth(Z.MinW, Z.MaxW);
        if (memo && MayKeepLayout()) {
            memo->BoxMinWidth = SelfFlow->MinWidth;
            memo->BoxMaxContentWidth = SelfFlow->MaxContentWidth;
        }
    }
    if ((display == dsInlineBlock || display == dsInlineFlex) && !(FSizeFlags & sfWidthKnown))
        InnerWidth = MaxContentWidth();
    FOuterRect.Right = FOuterRect.Left + InnerWidth + DX;

    TrimBlocks(*this, 1);
    TQzLineBlock& B = *ReuseBlock(0);
    B.Flags.Exclude(trfProcessed);
    B.SetXSize(CalcWidth());
    BlockVAlign = s->VerticalAlign();
    BlockRaise = BaselineRaise(*this, *s, BlockVAlign, [s]() { return s->GetFont(); });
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

void TElement::ForgoKeptLines()
{
    TFlow::TLinesMemo& m = *SelfFlow->LinesMemo;
    if (!m.BoxesAcross) {
        CalcKeptBoxesAgain();
        return;
    }
    // The kept chain is what the box pass would make again: only the reset
    // pass the subtree skipped is owed.
    m.KeptPass = 0;
    m.Valid = m.Across = m.BoxesAcross = false;
    ++Document->KeptBoxPasses;
    RewindFlow(*SelfFlow);
    SelfFlow->ForgetLines();
    ResetBelow();
}

void TElement::CalcKeptBoxesAgain()
{
    TFlow::TLinesMemo& m = *SelfFlow->LinesMemo;
    m.KeptPass = 0;
    m.Valid = m.Across = m.BoxesAcross = false;
    m.FontsRetired = Document->FontCollection ? Document->FontCollection->RetiredCount() : 0;
    // The subtree's box pass as it would have run: for the sizes the box
    // had then.
    const float innerWidth = InnerWidth;
    const uint32_t sizeFlags = FSizeFlags;
    InnerWidth = m.BoxInnerWidth;
    FSizeFlags = m.BoxSizeFlags;
    SelfFlow->Reset();
    if (Before())
        CalcGeneratedBoxes(Before());
    std::vector<TBoxFrame> open { TBoxFrame { this, nullptr, SelfFlow.get(), 0, false, {} } };
    RunBoxFrames(open, this);
    if (After())
        CalcGeneratedBoxes(After());
    CalcMinMaxWidth(m.BoxMinW, m.BoxMaxW);
    m.BoxMinWidth = SelfFlow->MinWidth;
    m.BoxMaxContentWidth = SelfFlow->MaxContentWidth;
    InnerWidth = innerWidth;
    FSizeFlags = sizeFlags;
    RewindFlow(*SelfFlow);
    SelfFlow->ForgetLines();
    ResetBelow();
}

void TElement::SetBlockBaseline(TQzLineBlock& B)
{
    TBaseElementStyle* s = BaseStyle();
    const TDisplayStyle display = s->Display();
    if (!IsAtomicInlineDisplay(display)) {
        B.SetAscent(B.LogicalHeight());
        return;
    }
    B.Start = 1;
    B.Count = 1;
    const TWhiteSpace ws = s->WhiteSpace;
    if (ws == wsNormal || ws == wsPreLine || ws == wsPreWrap) {
        B.Flags.Include(trfBreakBefore);
        B.Flags.Include(trfBreakAfter);
    }
    const float h = B.LogicalHeight();
    if (!IsReplacedElement() && Count() > 0 && display != dsInlineTable)
        B.SetAscent(std::max(0.0f, h - PaddingBottom - MarginBottom - BorderBottom - MarginTop));
    else if (float a = 0; BlockVAlign == vaBaseLine && IsReplacedElement() && ContentBaselineOf(this, a))
        B.SetAscent(std::clamp(MarginTop + BorderTop + PaddingTop + a, 0.0f, h));
    else {
        const float above = std::max(0.0f, h - BorderTop - MarginTop);
        B.SetAscent(BlockVAlign == vaMiddle ? above / 2 : above);
    }
}

void TElement::OpenInlineBoxes(TFlow* Flow)
{
    TElementStyle* s = Style();
    const bool rtl = s->CalculatedDirection == cdRTL;
    // What a layout as a block or an inline-block left goes: an inline box
    // has no rectangle of its own (only its ends), and its content stands
    // in its container's flow, where a flow of its own would have hit tests
    // and the walks from block to block look.
    FOuterRect = {};
    if (SelfFlow)
        SelfFlow.reset();
    TrimBlocks(*this, 2);
    // The start and the end block (CloseInlineBoxes) share one slab.
    if (LineBlocks.Capacity() < 2)
        LineBlocks.SetCapacity(2);
    TQzLineBlock& S = *ReuseBlock(0);
    S.Bidi = TQzTextRunBidi::bdNeutral;
    BlockVAlign = s->VerticalAlign();
    // The element's own font, chosen once for both uses below.
    TQzFont* own = nullptr;
    bool chosen = false;
    const auto ownFont = [&]() {
        if (!chosen) {
            own = s->GetFont();
            chosen = true;
        }
        return own;
    };
    BlockRaise = BaselineRaise(*this, *s, BlockVAlign, ownFont);
    if (Count() > 0) {
        // The first text's font, which its own box pass takes next: asked
        // here of a text that has none yet, it is the answer that box pass
        // then finds kept, and the element's own font is not looked up.
        auto* text = dynamic_cast<TTextElement*>(GetNode(0));
        TQzFont* F = text ? text->FontAhead() : nullptr;
        if (!F)
            F = ownFont();
        InnerHeight = F ? F->LineHeight : 0;
        S.SetXSize(MarginLeft + BorderLeft + (rtl ? FPaddingRight : FPaddingLeft));
        S.SetYSize(InnerHeight);
        TMeasure h = s->Height();
        if ((FSizeFlags & sfHeightFixed) && s->Present(cspHeight) && !h.GetAuto())
            S.SetAscent(h.AsPixels());
        else
            S.SetAscent((F ? F->Ascent : 0) + BorderTop);
    } else {
        S.LogicalWidth = 0;
        S.SetLogicalHeight(0);
        S.SetAscent(0);
    }
    S.Flags.Include(trfInlineStart);
    S.Flags.Include(trfProhibitRightBreak);
    if (Flow)
        Flow->AddBlock(&S);
    if (Before())
        CalcGeneratedBoxes(Before(), !Flow);
}

void TElement::CloseInlineBoxes(TFlow* Flow)
{
    TElementStyle* s = Style();
    const bool rtl = s->CalculatedDirection == cdRTL;
    TQzLineBlock& S = *LineBlocks[0];
    TQzLineBlock& E = *ReuseBlock(1);
    E.SetXSize(MarginRight + BorderRight + (rtl ? FPaddingLeft : FPaddingRight));
    E.SetYSize(S.YSize());
    E.SetAscent(S.Ascent());
    E.Flags.Include(trfInlineEnd);
    E.Bidi = TQzTextRunBidi::bdNeutral;
    if (Flow)
        Flow->AddBlock(&E);
    if (After())
        CalcGeneratedBoxes(After(), !Flow);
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
    B.SetAscent(B.LogicalHeight());
    BlockVAlign = s->VerticalAlign();
    BlockRaise = BaselineRaise(*this, *s, BlockVAlign, [s]() { return s->GetFont(); });
    B.Bidi = TQzTextRunBidi::bdNeutral;
    if (Flow)
        Flow->AddBlock(&B);
}

} // namespace qz

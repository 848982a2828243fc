// The passes over a flow after its lines are built: vertical writing,
// column balancing, and margin collapsing between block lines.

#include <algorithm>
#include <utility>
#include <cmath>

#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/lineblocks.h"
#include "htmldraw/hosted/detailselement.h"

namespace qz {

using enum TQzTextRunFlag;

namespace {

int RoundInt(float v)
{
    return int(std::lround(v));
}

// Blocks of elements (not text runs or inline markers) carry their
// element's box along.
bool CarriesBox(const TQzLineBlock* B)
{
    return B->E && !B->IsText() && !B->IsInlineMarker();
}

template <class F> void ForEachLineBlock(TFlow& Flow, int Index, F&& Visit)
{
    for (TQzLineBlock* b = Flow.Lines[size_t(Index)].FirstBox; b && b->Line == Index; b = b->NextBlock())
        Visit(b);
}

} // namespace

// ---------------------------------------------------------------------------
// Vertical writing

void TFlow::TransposeLines(TCSSWritingMode WritingMode)
{
    if (WritingMode == wmHorizontalTB)
        return;
    const bool mirrored = WritingMode == wmVerticalRL;
    const float lastY = Lines[size_t(std::min(Line, LineCount() - 1))].Y;
    const auto across = [&](float top) { return mirrored ? lastY - top : top; };
    for (int i = 0; i <= Line && i < LineCount(); ++i)
        ForEachLineBlock(*this, i, [&](TQzLineBlock* b) {
            const float oldLeft = b->Left;
            b->Left = across(b->Top);
            b->Top = oldLeft;
            if (!CarriesBox(b) || b->E->Flags.Contains(efVMProcessed))
                return;
            b->E->Flags.Include(efVMProcessed);
            const plat::TRectF r = b->E->FOuterRect;
            const float left = across(r.Top);
            b->E->FOuterRect = { left, r.Left, left + (r.Bottom - r.Top), r.Left + (r.Right - r.Left) };
        });
    const float oldBottom = Bottom;
    if (Owner) {
        Owner->InnerHeight = float(ContentWidth);
        Owner->InnerWidth = Bottom;
    }
    Bottom = float(ContentWidth);
    ContentWidth = RoundInt(oldBottom);
    MinWidth = MaxContentWidth = float(ContentWidth);
}

// ---------------------------------------------------------------------------
// Columns

namespace {

bool BreaksColumnAfter(TFlow& Flow, int Index)
{
    bool breaks = false;
    ForEachLineBlock(Flow, Index, [&](TQzLineBlock* b) {
        if (TBaseElementStyle* s = b->E ? b->E->BaseStyle() : nullptr; s && s->BreakAfter() == cbaColumn)
            breaks = true;
    });
    return breaks;
}

} // namespace

void TFlow::BalanceColumns()
{
    const int columns = Owner ? Owner->ColumnCount() : 1;
    if (!FirstBlocktoPrint || columns <= 1)
        return;
    const int first = std::clamp(FirstBlocktoPrint->Line, 0, LineCount() - 1);
    const int last = std::min(Line, LineCount() - 1);
    const bool paged = Owner->Document && Owner->Document->Paged;
    const auto gapAfter = [&](int i) {
        return i < last ? Lines[size_t(i) + 1].Y - (Lines[size_t(i)].Y + Lines[size_t(i)].Height) : 0.0f;
    };
    float total = Bottom;
    if (paged)
        for (int i = first; i < last; ++i)
            total -= float(RoundInt(gapAfter(i)));
    float h = std::trunc(total / float(columns));
    TElementStyle* s = Owner->Style();
    const float g = s ? s->ColumnGap().AsPixels() : 16;
    const int w = RoundInt(Owner->InnerWidth - float(columns - 1) * g) / columns;

    Bottom = 0;
    float shift = 0, lift = 0;
    int column = 0;
    bool breakPending = false;
    for (int i = first; i <= last; ++i) {
        TQzLineInfo& line = Lines[size_t(i)];
        const float gap = gapAfter(i);
        if (i > first && column < columns - 1 && (breakPending || line.Y - lift >= h)) {
            if (column == 0)
                h = float(RoundInt(Lines[size_t(i) - 1].Y + Lines[size_t(i) - 1].Height));
            lift = float(RoundInt(line.Y));
            shift += float(RoundInt(float(w) + g));
            ++column;
        }
        breakPending = BreaksColumnAfter(*this, i);
        Bottom = std::max(Bottom, line.Y + line.Height - lift);
        if (lift > 0) {
            ShiftLine(i, shift, -lift);
            line.Y -= lift;
            line.LeftOffset += RoundInt(shift);
            lift += gap;
        }
    }
    ContentRect.Bottom = Bottom;
}

// ---------------------------------------------------------------------------
// Margins between block lines

namespace {

bool PositionedOrFloated(TElement* E)
{
    TBaseElementStyle* s = E->BaseStyle();
    if (!s)
        return false;
    const TElementPosition p = s->Position();
    return p == epAbsolute || p == epFixed || p == epRunning || s->Float() != fNone;
}

// Elements that never collapse a margin with a neighbour.
bool KeepsMargins(TElement* E)
{
    return (E->Document && E->Document->Body() == E) || E->IsText() || PositionedOrFloated(E) || !E->IsBlock();
}

// Our tree's root is the body (a browser's is html, around it): as a
// browser's body, it takes its first child's larger top margin into its
// own when nothing lies between them, so that the child sits at the
// page's top less that margin, not below both.
bool RootBodyTakesTopMargin(TElement* C)
{
    TBaseElementStyle* s = C->BaseStyle();
    return C->Document == C && C->Document->Body() == C && s && s->Display() == dsBlock && !s->FlowRoot
        && s->BorderTopStyle() == lsNone && C->PaddingTop == 0;
}

// The margin now counts in the box's deltas, and the box's inner size
// follows its outer one.
void MarkMarginsSet(TElement* E)
{
    if (TBaseElementStyle* s = E->BaseStyle())
        s->GeneralProps.Include(cgMargin);
    E->CalcRects();
}

TFlow* FlowOf(TStyledHTMLNode* Container)
{
    TElement* c = ElementCast(Container);
    if (!c)
        return nullptr;
    if (c->SelfFlow)
        return c->SelfFlow.get();
    if (c->Document == c)
        return static_cast<TQzDocument*>(c)->RootFlow.get();
    return nullptr;
}

// E's block is the last in-flow block of the chain.
bool EndsFlow(TElement* E)
{
    TQzLineBlock* b = E->FirstRun();
    if (!b)
        return false;
    for (TQzLineBlock* n = b->NextBlock(); n; n = n->NextBlock())
        if (n->InFlow() && !n->Has(trfHidden))
            return false;
    return true;
}

// A closed details ends with the empty box of its hidden content, which
// starts a formatting context of its own: its summary's bottom margin
// meets that box and stays inside, as in browsers.
bool EndsWithHiddenContent(TElement* E)
{
    const auto* d = dynamic_cast<const TDetailsElement*>(E);
    return d && !d->Open();
}

} // namespace

bool TElement::NotOnEarlierPage()
{
    return !(Document && Document->Paged && StartPage >= 0 && StartPage < Document->Page);
}

void TElement::ApplyPageOrientation()
{
    if (!Document)
        return;
    const plat::String& o = GetAttribute(u"orientation");
    if (o == u"portrait")
        Document->PageOrientation = coPortrait;
    else if (o == u"landscape")
        Document->PageOrientation = coLandscape;
}

// The block of the line above in Flow whose bottom margin meets a box's
// top margin, or nullptr.
TElement* BlockAbove(TFlow& Flow)
{
    if (Flow.Line <= 0)
        return nullptr;
    const TQzLineInfo& prev = Flow.Lines[size_t(Flow.Line) - 1];
    if (!prev.IsBlock)
        return nullptr;
    TElement* sibling = prev.FirstBox ? prev.FirstBox->E : nullptr;
    return sibling && sibling->HasMargin(2) ? sibling : nullptr;
}

// Under a negative bottom margin the space between two boxes is the largest
// positive margin plus the most negative one. The line above holds only the
// positive part of its margin and the box sits Top below the line's end, so
// the difference is what comes off.
float NegativeMarginOverlap(float Above, float Top)
{
    return std::max(0.0f, Above) + Top - (std::max({ 0.0f, Above, Top }) + std::min({ 0.0f, Above, Top }));
}

float TElement::CollapseTopMargin(TFlow& Flow, float Margin)
{
    return CollapseTopMarginAs(Flow, Margin, MarginTop);
}

float TElement::CollapseUnderNegativeMargin(TFlow& Flow)
{
    if (KeepsMargins(this) || (SelfFlow && !NotOnEarlierPage()))
        return 0;
    TElement* sibling = BlockAbove(Flow);
    return sibling && sibling->MarginBottom < 0 ? NegativeMarginOverlap(sibling->MarginBottom, MarginTop) : 0;
}

float TElement::CollapseTopMarginAs(TFlow& Flow, float Margin, float Top)
{
    if (KeepsMargins(this) || (SelfFlow && !NotOnEarlierPage()))
        return 0;
    if (Flow.Line > 0) {
        TElement* sibling = BlockAbove(Flow);
        if (!sibling)
            return 0;
        if (sibling->MarginBottom < 0)
            return NegativeMarginOverlap(sibling->MarginBottom, Top);
        // A box with nothing in it lets its own margins collapse through it
        // with the one below: of the three only the largest stays.
        if (sibling->InnerHeight == 0 && sibling->BorderTop == 0 && sibling->BorderBottom == 0
            && sibling->PaddingTop == 0 && sibling->PaddingBottom == 0) {
            const float a = std::max(0.0f, sibling->MarginTop), b = std::max(0.0f, sibling->MarginBottom),
                        t = std::max(0.0f, Top);
            return a + b + t - std::max({ a, b, t });
        }
        // Margins keep their fractions of a pixel, as browsers store them
        // (to 1/64 px): rounded here, a deep list of items with margins of
        // 10.64 px would drift by a third of a pixel at every level.
        const float t = Top;
        if (t == 0)
            return 0;
        float m = sibling->MarginBottom;
        if (m == 0 && sibling->SelfFlow && !(sibling->FSizeFlags & (sfHeightFixed | sfHeightKnown))
            && !EndsWithHiddenContent(sibling)) {
            TFlow& f = *sibling->SelfFlow;
            const TQzLineInfo& end = f.Lines[size_t(std::min(f.Line, f.LineCount() - 1))];
            if (end.IsBlock && end.FirstBox && end.FirstBox->E && end.FirstBox->E->MarginBottom > 0)
                m = end.FirstBox->E->MarginBottom;
        }
        if (t < 0 && m >= t)
            return std::min(std::abs(t), std::abs(m));
        return std::min(t, m);
    }
    return TopMarginJoinsContainer() ? ElementCast(FContainer)->TakeChildTopMargin(Margin) : 0;
}

bool TElement::TopMarginJoinsContainer()
{
    if (KeepsMargins(this) || (SelfFlow && !NotOnEarlierPage()))
        return false;
    TElement* c = ElementCast(FContainer);
    // A flex item lays its content out on its own: its first child's
    // margin stays inside it.
    return c && c != this && (c->CanCollapseMargin(0) || RootBodyTakesTopMargin(c)) && !c->IsFlexItem();
}

namespace {

// What a kept box's margins, taken again, changed above it: put back as
// it was where the kept lines cannot stay.
struct TTopsUndo {
    TElement* E;
    float MarginTop;
    size_t ChildTops;
};
thread_local std::vector<TTopsUndo>* TopsUndo = nullptr;

TFlow::TLinesMemo* TakingTopsMemo(TElement& E)
{
    TFlow::TLinesMemo* m = E.SelfFlow ? E.SelfFlow->LinesMemo.get() : nullptr;
    return m && m->TakingTops ? m : nullptr;
}

} // namespace

float TElement::TakeChildTopMargin(float Margin)
{
    TFlow::TLinesMemo* memo = TakingTopsMemo(*this);
    if (TopsUndo)
        TopsUndo->push_back({ this, MarginTop, memo ? memo->ChildTops.size() : 0 });
    float lift = Margin;
    TElement* c = this;
    if (Margin < 0) {
        // A negative margin joins the container's: the largest positive
        // one plus the most negative one stands for both, and the child
        // sits at the container's top.
        const float cm = c->MarginTop;
        const float joined = std::max(0.0f, cm) + std::min({ 0.0f, cm, Margin });
        if (joined < cm) {
            c->MarginTop = joined;
            MarkMarginsSet(c);
            // The container's margin collapsed up already when it was
            // placed, first in its own container: that one joins the new
            // margin too (up through the body, as browsers let it).
            TFlow* outer = FlowOf(c->FContainer);
            if (outer && c->FContainer != c && outer->Line == 0)
                c->CollapseTopMarginAs(*outer, joined, joined);
        }
    } else if (c->MarginTop < Margin) {
        TFlow* outer = FlowOf(c->FContainer);
        const float r = outer && c->FContainer != c ? c->CollapseTopMargin(*outer, Margin) : 0;
        if (r >= Margin)
            lift = r;
        else {
            // The container's margin already overlaps the margin above it
            // by r; grown to Margin it overlaps by as much as that margin
            // allows, and only what goes beyond r is taken off the growth.
            float shared = 0;
            if (outer && c->FContainer != c && outer->Line > 0)
                shared = std::max(0.0f, c->CollapseTopMarginAs(*outer, Margin, Margin) - r);
            c->MarginTop += std::max(0.0f, Margin - c->MarginTop - shared);
            MarkMarginsSet(c);
        }
    }
    if (memo)
        memo->ChildTops.push_back({ Margin, lift });
    return lift;
}

bool TElement::TakeKeptChildTops()
{
    TFlow::TLinesMemo& m = *SelfFlow->LinesMemo;
    if (m.ChildTops.empty())
        return true;
    std::vector<TTopsUndo> undo;
    std::vector<TTopsUndo>* outer = std::exchange(TopsUndo, &undo);
    bool same = true;
    // Copied: a margin met again reaches no memo of this box, but the
    // boxes above may be recording theirs.
    const std::vector<TFlow::TLinesMemo::TChildTop> tops = m.ChildTops;
    for (const TFlow::TLinesMemo::TChildTop& t : tops)
        if (TakeChildTopMargin(t.Margin) != t.Lift) {
            same = false;
            break;
        }
    TopsUndo = outer;
    if (same) {
        if (outer)
            outer->insert(outer->end(), undo.begin(), undo.end());
        return true;
    }
    for (auto i = undo.rbegin(); i != undo.rend(); ++i) {
        i->E->MarginTop = i->MarginTop;
        if (TFlow::TLinesMemo* r = TakingTopsMemo(*i->E))
            r->ChildTops.resize(i->ChildTops);
        i->E->CalcRects();
    }
    return false;
}

float TElement::CollapseBottomMargin(TFlow& Flow)
{
    if (KeepsMargins(this))
        return 0;
    // Only a last child hands its margin to its container; a following
    // block line keeps both margins here.
    TElement* c = ElementCast(FContainer);
    if (!c || c == this || !EndsFlow(this))
        return 0;
    if (!c->CanCollapseMargin(2) || EndsWithHiddenContent(c)) {
        // A negative margin the container keeps pulls its content's end up.
        return MarginBottom < 0 ? -MarginBottom : 0;
    }
    if (MarginBottom < 0) {
        // The line never held a negative margin: it joins the container's
        // own, the largest positive one plus the most negative one.
        const float cm = c->MarginBottom;
        const float joined = std::max(0.0f, cm) + std::min({ 0.0f, cm, MarginBottom });
        if (joined != cm) {
            c->FOuterRect.Bottom += joined - cm;
            c->MarginBottom = joined;
            MarkMarginsSet(c);
        }
        return 0;
    }
    // An empty last box lets its top margin through as well: with the
    // bottom margin of the block above it, all of them leave the
    // container's box, which ends where that block's border does.
    float leaves = MarginBottom, joined = MarginBottom;
    // A box moved down below a float (its line lifted by less than
    // nothing) keeps its bottom margin inside its container.
    const TQzLineBlock* run = FirstRun();
    const bool placed = run && run->Line >= 0 && run->Line < Flow.LineCount();
    TBaseElementStyle* own = BaseStyle();
    if (own && own->Clear != 0 && placed && Flow.Lines[size_t(run->Line)].Lift < 0)
        return 0;
    if (CollapsesThrough() && !(own && own->Clear != 0) && placed) {
        const size_t i = size_t(run->Line);
        const TQzLineInfo& line = Flow.Lines[i];
        const TQzLineInfo* prev = i > 0 ? &Flow.Lines[i - 1] : nullptr;
        TElement* above = prev && prev->IsBlock && prev->FirstBox ? prev->FirstBox->E : nullptr;
        const float pm = above && above->HasMargin(2) && above->MarginBottom > 0 ? above->MarginBottom : 0;
        // Its line reached only as far as the larger of its margins.
        leaves = std::max(MarginTop, MarginBottom) - line.Lift + pm;
        joined = std::max({ MarginTop, MarginBottom, pm });
    }
    // The whole margin leaves the container's box and joins the
    // container's own bottom margin, the larger of the two standing for
    // both.
    if (leaves == 0)
        return 0;
    if (joined > c->MarginBottom) {
        c->FOuterRect.Bottom += joined - c->MarginBottom;
        c->MarginBottom = joined;
        MarkMarginsSet(c);
    }
    return leaves;
}

void TFlow::CollapseLastLineMargin()
{
    if (!Owner || (Owner->FSizeFlags & (sfHeightFixed | sfHeightKnown)))
        return;
    // Lines without height (absolute boxes at their static place, blanks)
    // lie between no margins: the last block before them ends the flow.
    size_t i = size_t(std::min(Line, LineCount() - 1));
    while (i > 0 && !Lines[i].IsBlock && Lines[i].Height == 0)
        --i;
    TQzLineInfo& last = Lines[i];
    if (!last.IsBlock || !last.FirstBox || !last.FirstBox->E)
        return;
    const float d = last.FirstBox->E->CollapseBottomMargin(*this);
    last.Height -= d;
    Bottom -= d;
}

void TElement::AddAncestorOffsets(float& X, float& Y)
{
    for (TElement* p = Parent(); p && p != FContainer; p = p->Parent()) {
        X += p->FOuterRect.Left;
        Y += p->FOuterRect.Top;
    }
}

} // namespace qz

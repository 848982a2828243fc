// Hit testing of documents: the pointer target of a move, the line block
// or element at a point, the nearest caret position and every element at
// a point. The searches walk the z-index passes of stacking contexts from
// the top down and prune whole subtrees by the flow's content rectangle
// and the clip of non-visible overflow.

#include <algorithm>
#include <cmath>
#include <vector>

#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/events/mouseevent.h"
#include "htmlpars/tree/nodelist.h"

namespace qz {

namespace {

bool OverflowVisible(TElementOverflow O)
{
    return O == eoVisible;
}

bool InRange(float V, float Lo, float Hi)
{
    // Both ends count as inside, unlike the half-open rectangles of the line-block search.
    return V >= Lo && V <= Hi;
}

// The tag and class filters of the line-block search.
bool Matches(TElement* E, const plat::String& ATag, const plat::String& AStyleClass)
{
    if (!ATag.empty()) {
        // "*" takes whatever has a tag and refuses elements with an empty one; an empty filter
        // takes everything.
        if (ATag == u"*" ? E->Tag().empty() : E->Tag() != ATag)
            return false;
    }
    return AStyleClass.empty() || E->HasClass(AStyleClass);
}

bool BlockMatches(TQzLineBlock* B, const plat::String& ATag, const plat::String& AStyleClass)
{
    // With a filter set, text never matches by itself, which sends the search on to the elements
    // around it. Without one the text block is the answer.
    if ((!ATag.empty() || !AStyleClass.empty()) && B->E->IsText())
        return false;
    return Matches(B->E, ATag, AStyleClass);
}

int32_t ZOf(TElement* E)
{
    return E && E->Style() ? E->Style()->ZIndex : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// The pointer target

namespace {

// What a parent hands to its children: the point in its local whole pixels, whether a clip has
// already excluded it, and DI with the content origin and the z-index pass.
struct TTargetSearch {
    int X, Y;
    plat::TShiftState State;
    bool Outside;
    TQzDrawInfo DI;
};

// One pass over the children of E: its child nodes (replaced elements,
// elements without a flow) or the blocks of its flow, last first, each
// element once.
void SearchChildren(TElement& E, const TTargetSearch& S, TQzMouseEvent& Ev, bool UseNodes)
{
    const TDisplayStyle d = E.Style()->Display();
    // In tables and rows the walk goes on after a target is found. Later children cannot replace
    // the target, but their MouseMove can still set the cursor and the sizing element at a
    // resizable edge.
    const bool goOn = d == dsTable || d == dsTableRow;
    if (UseNodes) {
        const auto visit = [&](int i) {
            TElement* c = ElementCast(E.GetNode(i));
            if (!c || c->IsText())
                return false;
            c->MouseMove(S.X, S.Y, S.State, S.Outside, S.DI);
            return Ev.Target && !goOn;
        };
        // A map of thousands of shapes is searched through its index.
        std::vector<int> candidates;
        // When the index answers, its list stands in for the full scan, even if it is empty. The
        // comparison with Count below skips numbers past the present children.
        if (E.HitCandidates(float(S.X), float(S.Y), candidates)) {
            for (const int i : candidates)
                if (i < E.Count() && visit(i))
                    return;
            return;
        }
        // The last child comes first, because it lies on top of its earlier siblings.
        for (int i = E.Count() - 1; i >= 0; --i)
            if (visit(i))
                return;
        return;
    }
    // Skips further blocks of the element just visited, such as several runs of one element in a
    // row.
    TElement* last = nullptr;
    for (TQzLineBlock* b = E.SelfFlow->LastBlock; b; b = b->PreviousBlock()) {
        if (b->Has(TQzTextRunFlag::trfHidden) || b->Has(TQzTextRunFlag::trfInlineEnd) || b->Has(TQzTextRunFlag::trfText) || !b->E || b->E == last)
            continue;
        last = b->E;
        b->E->MouseMove(S.X, S.Y, S.State, S.Outside, S.DI);
        if (Ev.Target && !goOn)
            return;
        // Ends at this flow's own first block, wherever the chain leads from there.
        if (b == E.SelfFlow->FirstBlock)
            break;
    }
}

// Near the right or bottom edge of a resizable box the cursor shows the
// split and the element becomes the one a press would size.
void TestResizeEdges(TElement& E, int X, int Y, const TQzDrawInfo& DI2)
{
    TQzDocument* doc = E.Document;
    const TElementResize r = E.Style()->Resize();
    if (r == erNone)
        return;
    const plat::TRectF o = E.OuterRect();
    const plat::TRectF b = E.BorderRect();
    const float x = float(X), y = float(Y);
    // The edge catches less than 4 pixels to either side: with CX 100 and Right 200 it lies at
    // 300, so x from 297 to 303 hits. The other axis must lie within the border box.
    if ((r == erBoth || r == erHorizontal) && std::abs(DI2.CX + o.Right - x) < 4
        && InRange(y - DI2.CY, b.Top, b.Bottom)) {
        doc->Cursor = plat::crHSplit;
        doc->SizingElement = &E;
    }
    // Tested second, so at the corner of a box resizable both ways the vertical split cursor
    // remains.
    if ((r == erBoth || r == erVertical) && std::abs(DI2.CY + o.Bottom - y) < 4
        && InRange(x - DI2.CX, b.Left, b.Right)) {
        doc->Cursor = plat::crVSplit;
        doc->SizingElement = &E;
    }
}

// The designer's handles of a selected resizable element (not a table
// cell, which the table sizes): the cursor of the handle under the
// pointer, and the element becomes the one a press would size.
void TestDesignerHandles(TElement& E, int X, int Y, const TQzDrawInfo& DI2)
{
    TQzDocument* doc = E.Document;
    if (E.Style()->Resize() == erNone || !E.Flags.Contains(efDesignerSelected) || E.IsTableCellClass()
        || !doc->EnableResize())
        return;
    const plat::TRectF o = E.OuterRect();
    const plat::TCursor c
        = SizingHandleCursor(SizingHandleAt({ o.Left + DI2.CX, o.Top + DI2.CY, o.Right + DI2.CX, o.Bottom + DI2.CY }, X, Y));
    // No handle under the pointer: the cursor and sizing element found by earlier tests stay as
    // they are.
    if (c == plat::crDefault)
        return;
    doc->Cursor = c;
    doc->SizingElement = &E;
}

} // namespace

// The result is false on every path; the answer is left in Event->Target, Cursor and
// SizingElement. Children are searched before the element tests itself, so the deepest hit becomes
// the target and an ancestor only fills in when none was found.
bool TElement::MouseMove(int X, int Y, plat::TShiftState State, bool Outside, const TQzDrawInfo& DI)
{
    TElementStyle* s = Style();
    TQzDocument* doc = Document;
    if (!s || !doc || !doc->Event || IsText() || !Flags.Contains(efVisible))
        return false;
    // A stacking context is entered only in the pass of its own z-index; inside it the passes
    // start afresh from its own ZIndexes.
    if (Flags.Contains(efStackingContext) && s->ZIndex != DI.ZIndex)
        return false;
    TQzMouseEvent& ev = *doc->Event;
    const TDisplayStyle d = s->Display();
    const bool svgGroup = Tag() == u"g" && Count() > 0;
    const bool replaced = IsReplacedElement();
    TQzDrawInfo DI2 = DI;
    CalcDrawOrigin(DI2);
    if (SelfFlow || replaced || svgGroup) {
        plat::TPointF p { float(X), float(Y) };
        InverseTransformPoint(p);
        bool search = true;
        // Skips the subtree when the point is above or below the flow's content. Out-of-flow
        // elements may lie beyond that rectangle, and rows and row groups are not judged by it, so
        // these are searched regardless.
        if (SelfFlow && !Flags.Contains(efHasOutOfFlowElements) && d != dsTableRow && d != dsTableRowGroup)
            search = InRange(p.Y - DI2.CY - FOuterRect.Top, SelfFlow->ContentRect.Top, SelfFlow->ContentRect.Bottom);
        if (search) {
            bool inBounds = true;
            // A clipping box accepts the stretch between its margins: with a width of 200 and
            // margins of 10, positions 10 to 190. Outside it the children are still visited, but
            // with Outside set.
            if (!OverflowVisible(s->OverflowX()) && d != dsTableRowGroup)
                inBounds = InRange(p.X - DI2.CX - FOuterRect.Left, MarginLeft, CalcWidth() - MarginRight);
            if (!OverflowVisible(s->OverflowY()))
                inBounds = inBounds && InRange(p.Y - DI2.CY - FOuterRect.Top, MarginTop, CalcHeight() - MarginBottom);
            plat::TPointF q { float(X), float(Y) };
            PointToLocal(q);
            TTargetSearch S { int(std::lround(q.X)), int(std::lround(q.Y)), State, false, DI2 };
            // Only the children's origin moves; DI2 keeps the element's own for the tests at the
            // end.
            AddContentOffset(S.DI.CX, S.DI.CY);
            const bool useNodes = replaced || !SelfFlow || svgGroup;
            if (Flags.Contains(efStackingContext)) {
                S.Outside = Outside || !inBounds;
                const TCompactVector<int32_t>& zs = ZIndexes();
                // Goes from the topmost z-index down and stops after the first pass that yields a
                // target, so lower layers cannot take it.
                for (auto z = zs.rbegin(); z != zs.rend() && !ev.Target; ++z) {
                    S.DI.ZIndex = *z;
                    SearchChildren(*this, S, ev, useNodes);
                }
            } else {
                // Without a stacking context of its own the element passes the current z-index on,
                // so that a descendant of another z-index is found in the pass of the enclosing
                // context.
                S.DI.ZIndex = DI2.ZIndex;
                if (OverflowVisible(s->OverflowX()) && OverflowVisible(s->OverflowY()))
                    inBounds = inBounds || DI.ZIndex > s->ZIndex;
                S.Outside = Outside || !inBounds;
                SearchChildren(*this, S, ev, useNodes);
            }
        }
    }
    // The element itself counts only in the pass of its z-index; until here the call served its
    // descendants.
    if (s->ZIndex != DI.ZIndex)
        return false;
    plat::TPointF p { float(X), float(Y) };
    InverseTransformPoint(p);
    // Tables and row groups are never targets themselves, and pointer-events none bars only this
    // element: its children were searched above.
    if (!ev.Target && s->PointerEvents() != peNone && d != dsTable && d != dsTableRowGroup
        && IsPointInside(p.X, p.Y, DI2.CX, DI2.CY, true, Outside))
        ev.Target = this;
    // Not while the left button is down, so that dragging across another box's edge does not make
    // that box the sizing element.
    if (!Outside && doc->EnableResize() && !State.Contains(plat::ssLeft))
        TestResizeEdges(*this, X, Y, DI2);
    // Comes after the edges, so a designer handle overrides the split cursor.
    TestDesignerHandles(*this, X, Y, DI2);
    return false;
}

// ---------------------------------------------------------------------------
// The line block at a point

void TElement::GetLineBlockAt(float X, float Y, const plat::String& ATag, const plat::String& AStyleClass,
    TQzLineBlock*& Res, const TQzDrawInfo& DI, bool Outside)
{
    // Res goes in as the best hit so far and comes out as the better one. Nested blocks pass it
    // along, and a later hit wins when its z-index is at least as high.
    TElementStyle* s = Style();
    if (!s)
        return;
    plat::TPointF p { X, Y };
    PointToLocal(p);
    TQzDrawInfo DI2 = DI;
    CalcDrawOrigin(DI2);
    // Each axis clips on its own, and only where its overflow is not visible.
    const bool inside = !((!OverflowVisible(s->OverflowX()) && !InRange(X - DI2.CX - FOuterRect.Left, 0, CalcWidth()))
        || (!OverflowVisible(s->OverflowY()) && !InRange(Y - DI2.CY - FOuterRect.Top, 0, CalcHeight())));
    const TDisplayStyle d = s->Display();
    if (SelfFlow
        && (Flags.Contains(efHasOutOfFlowElements) || d == dsTableRowGroup
            || InRange(Y - DI2.CY - FOuterRect.Top, SelfFlow->ContentRect.Top, SelfFlow->ContentRect.Bottom))) {
        TQzDrawInfo DI3 = DI2;
        AddContentOffset(DI3.CX, DI3.CY);
        for (TQzLineBlock* b = SelfFlow->FirstBlock; b; b = b->NextBlock()) {
            TElement* e = b->E;
            if (!e)
                continue;
            if (b->IsText() || e->IsLineElement()) {
                if (!e->Visible())
                    continue;
                plat::TRectF r = b->R();
                // Blocks this element contains directly are placed relative to its content origin;
                // text that belongs to another container gives its rectangle through RealRect.
                if (ElementCast(e->IsText() ? e->Container() : e) == this || !e->IsText())
                    r = { r.Left + DI3.CX, r.Top + DI3.CY, r.Right + DI3.CX, r.Bottom + DI3.CY };
                else
                    r = b->RealRect();
                // Right and bottom are excluded, so a shared edge belongs to one block: with
                // blocks at 0 to 50 and 50 to 80, x = 50 hits the second.
                if (p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom && !Outside && inside) {
                    TQzLineBlock* m = b;
                    // Climbs from the hit through the parents until the filters match, each parent
                    // standing in through its first run. Asking for "td" over a word inside a cell
                    // thus yields the cell. Reaching the document means no match.
                    while (m && m->E && m->E != Document && !BlockMatches(m, ATag, AStyleClass)) {
                        TElement* parent = m->E->Parent();
                        m = parent && parent != Document ? parent->FirstRun() : nullptr;
                    }
                    // An element being dragged is passed over, so that it does not answer for the
                    // place it is dropped on.
                    if (m && m->E && m->E != Document && !m->E->Flags.Contains(efDragMoved)
                        && (!Res || ZOf(m->E) >= ZOf(Res->E)))
                        Res = m;
                    return;
                }
            } else if (!b->Has(TQzTextRunFlag::trfInlineStart) && !b->Has(TQzTextRunFlag::trfInlineEnd) && e->Style()
                && e->Style()->Position() != epRunning)
                e->GetLineBlockAt(p.X, p.Y, ATag, AStyleClass, Res, DI3, Outside || !inside);
            if (b == SelfFlow->LastBlock)
                break;
        }
    }
    // A hit inside stays unless this element has the higher z-index; only then, or with no hit at
    // all, does its own box answer.
    if (Res && ZOf(Res->E) >= s->ZIndex)
        return;
    const plat::TRectF o { FOuterRect.Left + DI2.CX, FOuterRect.Top + DI2.CY, FOuterRect.Right + DI2.CX,
        FOuterRect.Bottom + DI2.CY };
    // The box can answer only through a first run, since the result is a line block; an element
    // without one leaves Res alone.
    if (p.X >= o.Left && p.X < o.Right && p.Y >= o.Top && p.Y < o.Bottom && !Outside && Matches(this, ATag, AStyleClass)
        && !Flags.Contains(efDragMoved) && FirstRun())
        Res = FirstRun();
}

void TQzDocument::GetLineBlockAt(float X, float Y, const plat::String& ATag, const plat::String& AStyleClass,
    TQzLineBlock*& Res)
{
    // Whatever is found may be asked for its style.
    StyleWhatWaits();
    TElement::GetLineBlockAt(X, Y, ATag, AStyleClass, Res, TQzDrawInfo {}, false);
}

TElement* TQzDocument::GetElementAt(int X, int Y, const plat::String& ATag, const plat::String& AStyleClass)
{
    // The caller's point is in viewport coordinates, while the search starts from the document's
    // origin.
    const plat::TPointF p = ViewporttoDocument({ float(X), float(Y) });
    TQzLineBlock* res = nullptr;
    GetLineBlockAt(p.X, p.Y, ATag, AStyleClass, res);
    return res ? res->E : nullptr;
}

// ---------------------------------------------------------------------------
// The nearest caret position

TQzLineBlock* TElement::GetNearestLineBlockAt(float X, float Y)
{
    // Returned whenever the flow has nothing to measure against: no flow, no blocks or no lines.
    TQzLineBlock* fallback = FirstRun();
    if (!SelfFlow || !SelfFlow->FirstBlock || SelfFlow->Lines.empty())
        return fallback;
    // The point relative to the content corner, the coordinates the lines and blocks are kept in.
    const float a = X - RealLeft() - FOuterRect.Left - LeftDelta();
    const float b = Y - RealTop() - FOuterRect.Top - TopDelta();
    const bool columns = Style() && Style()->ColumnCount() >= 2;
    const int lineCount = SelfFlow->LineCount();
    int line = 0;
    for (int i = lineCount - 1; i >= 0; --i) {
        const TQzLineInfo& L = SelfFlow->Lines[size_t(i)];
        if (columns ? (InRange(b, L.Y, L.Y + L.Height) && a >= L.LeftOffset) : b >= L.Y) {
            line = i;
            break;
        }
    }
    const TQzLineInfo& L = SelfFlow->Lines[size_t(line)];
    TQzLineBlock* found = nullptr;
    // Below the chosen line the caret goes to the end of the content: back from the last visible
    // block, within its line, to the first one starting at or left of the point. A point left of
    // them all gets the leftmost.
    if (b > L.Y + L.Height) {
        TQzLineBlock* k = SelfFlow->LastBlock ? SelfFlow->LastBlock->Last() : nullptr;
        if (k && k->Has(TQzTextRunFlag::trfHidden))
            k = k->PreviousVisible();
        while (k) {
            TQzLineBlock* prev = k->PreviousVisible();
            if (!prev || !prev->SameLine(k) || a >= k->Left)
                break;
            k = prev;
        }
        return k ? k : fallback;
    }
    TQzLineBlock* k = SelfFlow->FirstBlock;
    // A line may have no block of its own; k is then on a later line, which is why the loop below
    // compares with k->Line.
    while (k && k->Line < line)
        k = k->NextBlock();
    if (!k)
        return fallback;
    float best = -1;
    for (TQzLineBlock* c = k; c && c->Line == k->Line; c = c->NextBlock()) {
        // The horizontal gap to the block, 0 within it: for a block at 10 with width 30, a = 4
        // gives 6 and a = 45 gives 5. On a tie the earlier block stays.
        const float dist = a < c->Left ? c->Left - a : (a > c->Left + c->LogicalWidth ? a - c->Left - c->LogicalWidth : 0);
        if (best < 0 || dist < best) {
            best = dist;
            found = c;
        }
        if (dist == 0 || c == SelfFlow->LastBlock)
            break;
    }
    if (!found)
        return fallback;
    // A nested block with its own flow is searched in turn. X and Y are passed on unchanged
    // because each level subtracts its own origin.
    if (found->E && !found->IsLineElement() && found->E != this && found->E->SelfFlow)
        return found->E->GetNearestLineBlockAt(X, Y);
    return found;
}

void TQzDocument::GetNearestElement(int x, int y, TElement*& E, int32_t& CharPos)
{
    StyleWhatWaits();
    // These values stand when nothing suitable is found, so the caller has to expect a null E.
    E = nullptr;
    CharPos = 0;
    TQzLineBlock* b = nullptr;
    GetLineBlockAt(float(x), float(y), {}, {}, b);
    // A point that hits nothing falls back to the document's first run.
    if (!b)
        b = FirstRun();
    if (!b || !b->E)
        return;
    // A hit on the root element is taken to the body, so that the nearest line is looked for in
    // the page's content.
    TElement* c = b->E->Tag() == u"html" && BodyElement ? BodyElement : b->E;
    if (!b->IsLineElement())
        b = c->GetNearestLineBlockAt(float(x), float(y));
    if (!b || !b->E)
        return;
    // An element without children has no text to put a caret in: an empty table cell gives no
    // result, while a line-level element is itself the answer with position 0.
    if (b->E->Count() == 0 && !b->E->IsText()) {
        if (b->E->Tag() == u"td" || b->E->Tag() == u"th")
            return;
        if (b->IsLineElement()) {
            E = b->E;
            return;
        }
    }
    // The caret needs a line-level block, so the walk goes forward past those that are not.
    while (b && !b->IsLineElement())
        b = b->NextVisible();
    if (!b || !b->E)
        return;
    if (b->IsText() && b->E->IsText())
        CharPos = static_cast<TTextElement*>(b->E)->NearestSpace(x, b);
    E = b->E;
}

// ---------------------------------------------------------------------------
// Every element at a point

void TElement::AddElementsAtPoint(float X, float Y, int32_t ZIndex, bool Outside, std::vector<TElement*>& List,
    const TQzDrawInfo& DI)
{
    TElementStyle* s = Style();
    if (!s)
        return;
    const TElementPosition pos = s->Position();
    if (pos == epAbsolute || pos == epFixed || pos == epRunning) {
        TElement* c = ElementCast(Container());
        // An out-of-flow element whose container does not clip drops the Outside mark inherited
        // from farther up and is judged afresh.
        if (c && c->Style() && OverflowVisible(c->Style()->OverflowX()) && OverflowVisible(c->Style()->OverflowY()))
            Outside = false;
    }
    TQzDrawInfo DI2 = DI;
    CalcDrawOrigin(DI2);
    const bool inside = !((!OverflowVisible(s->OverflowX()) && !InRange(X - FOuterRect.Left - DI2.CX, 0, CalcWidth()))
        || (!OverflowVisible(s->OverflowY()) && !InRange(Y - FOuterRect.Top - DI2.CY, 0, CalcHeight())));
    if (Count() > 0) {
        plat::TPointF q { X, Y };
        PointToLocal(q);
        TQzDrawInfo DI3 = DI2;
        AddContentOffset(DI3.CX, DI3.CY);
        // Walks the child nodes, not the flow, last first and before the element itself, so that
        // what lies on top comes first in the list.
        for (int i = Count() - 1; i >= 0; --i) {
            TElement* c = ElementCast(GetNode(i));
            if (c && !c->IsText() && c->Flags.Contains(efVisible) && c->Flags.Contains(efDrawn))
                c->AddElementsAtPoint(q.X, q.Y, ZIndex, Outside || !inside, List, DI3);
        }
    }
    // An element counts from the pass of its own z-index downward: with passes 5 and 0, one of
    // z-index 5 is first met in pass 5, ahead of those of z-index 0.
    if (s->ZIndex < ZIndex)
        return;
    if (IsPointInside(X, Y, DI2.CX, DI2.CY, true, Outside))
        List.push_back(this);
}

plat::IPtr<IQzNodeList> TQzDocument::ElementsFromPoint(float x, float y)
{
    StyleWhatWaits();
    plat::IPtr<TQzNodeList> list(new TQzNodeList(false, true));
    const plat::TPointF p = ViewporttoDocument({ x, y });
    const float px = std::round(p.X), py = std::round(p.Y);
    std::vector<TElement*> found;
    // Without recorded z-indexes a single pass at 0 still runs, as otherwise nothing would be
    // found.
    std::vector<int32_t> passes = ZIndexes().empty() ? std::vector<int32_t> { 0 } : ZIndexes();
    for (auto z = passes.rbegin(); z != passes.rend(); ++z)
        AddElementsAtPoint(px, py, *z, false, found, TQzDrawInfo {});
    for (TElement* e : found)
        list->Add(e);
    return list;
}

} // namespace qz

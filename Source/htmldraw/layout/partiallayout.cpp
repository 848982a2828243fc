// The layout of only the blocks whose text was edited. Each is laid out
// again where it stands and at the width it has; what follows it in its
// containers moves by the change of its height, and the containers grow or
// shrink by it. That gives the boxes of a whole layout only in a plain
// block flow: every box on the way up sized in width by its container and
// in height by its content, no float placed in it or beside it, nothing
// positioned, no margin the change could carry across an edge, no overflow
// that sets an extent. Each of these is checked before anything moves, and
// what the block's own layout turned out is checked after it; anywhere
// else the caller lays out the whole tree, which redoes all of it.
//
// Moving by the height difference adds in another order than a fresh
// layout's running sums: it is taken only where every sum is exact in
// single precision (lengths on the 1/64 px grid, not too far down). A
// block that keeps its height moves nothing and is exact anywhere.

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <vector>

#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/lineblocks.h"
#include "htmldraw/layout/layoutkinds.h"

namespace qz {

using namespace layout;

using enum TQzTextRunFlag;

namespace {

// A block whose only size a change inside can move is its height: as wide
// as its container makes it, as tall as its content, with nothing about it
// that lets the change reach outside its margin box.
bool SizedByItsFlow(TElement& E)
{
    TElementStyle* s = E.Style();
    if (!s || E.IsText() || E.IsReplacedElement() || !E.SelfFlow || E.LineBlocks.Count() != 1)
        return false;
    if (!OneOf(s->Display(), { dsBlock, dsListItem }) || s->Position() != epStatic || s->Float() != fNone)
        return false;
    if (s->OverflowX() != eoVisible || s->OverflowY() != eoVisible || s->Present(cspTransform)
        || E.Flags.Contains(efVertical) || E.IsFlexItem() || E.ColumnCount() > 1 || E.OverflowData)
        return false;
    if (!(E.FSizeFlags & sfWidthFixed) || (E.FSizeFlags & (sfHeightKnown | sfHeightFixed)))
        return false;
    return E.MarginTop >= 0 && E.MarginBottom >= 0 && E.PlacesNoFloats();
}

// The bottom of a flow's content is that of its last line, which holds a
// block: the lines below the edited one move with it, and so does the end.
bool EndsAtLastLine(const TFlow& F)
{
    const TQzLineInfo& last = F.Lines.back();
    return last.IsBlock && F.Bottom == last.Y + last.Height + last.BottomMargin;
}

// The line of F that holds X's block alone, or -1.
int BlockLineOf(TElement& X, const TFlow& F)
{
    if (X.LineBlocks.Count() != 1)
        return -1;
    TQzLineBlock* b = X.LineBlocks[0];
    const int line = b->Line;
    if (line < 0 || line >= F.LineCount())
        return -1;
    const TQzLineInfo& l = F.Lines[size_t(line)];
    return l.IsBlock && l.FirstBox == b ? line : -1;
}

// Holds only lines of inline content: no block inside whose margins meet
// the box's, nothing floated or positioned that may reach outside it.
bool HoldsOnlyInlineLines(TElement& E)
{
    TFlow& f = *E.SelfFlow;
    for (const TQzLineInfo& l : f.Lines)
        if (l.IsBlock)
            return false;
    for (TQzLineBlock* b = f.FirstBlock; b; b = b->NextBlock()) {
        if (b->Has(trfOutofFlow) || (b->Has(trfBlock) && !b->Has(trfHidden)))
            return false;
        if (b == f.LastBlock)
            break;
    }
    return true;
}

// The block that lays out the text's lines.
TElement* LinesOwner(TElement& Text)
{
    TElement* c = ElementCast(Text.FContainer);
    while (c && c != c->FContainer && c->BaseStyle() && c->BaseStyle()->Display() == dsInline)
        c = ElementCast(c->FContainer);
    return c;
}

// What a child's content width gives its container's flow (the block line
// placement's measure).
int32_t WidthInFlow(TElement& E, float ContentWidth)
{
    return PixelsToInt(std::ceil(ContentWidth + E.InnerDeltaX() + E.OuterDeltaX()));
}

// The widest of F's lines but the block line Skip, as line placement
// measures them: False where a block line's box is one whose measure before
// its layout may be other than nothing.
bool MeasureOtherLines(TFlow& F, int Skip, int32_t& Width)
{
    int32_t w = F.TextIndent;
    for (int i = 0; i < F.LineCount(); ++i) {
        const TQzLineInfo& l = F.Lines[size_t(i)];
        if (i == Skip)
            continue;
        if (!l.IsBlock) {
            w = std::max(w, l.Width);
            if (i == 0)
                w = std::max(w, PixelsToInt(float(l.Width) + float(F.TextIndent)));
            continue;
        }
        TElement* e = l.FirstBox ? l.FirstBox->E : nullptr;
        if (!e || e->IsReplacedElement() || typeid(*e) != typeid(TElement))
            return false;
        w = std::max({ w, WidthInFlow(*e, 0), WidthInFlow(*e, e->ContentWidth) });
    }
    Width = w;
    return true;
}

// V and V + D lie on the 1/64 px grid lengths are cut to, where single
// precision holds them exactly: any sum of such values comes out the same
// in whatever order it is formed.
bool MovesExactly(float V, float D)
{
    constexpr float kReach = 131072; // 2^17: 17 bits and 6 of fraction
    const auto onGrid = [](float X) { return std::fabs(X) < kReach && X * 64 == std::trunc(X * 64); };
    return onGrid(D) && onGrid(V) && onGrid(V + D);
}

// What moving line Index of F by D changes moves exactly (ShiftLine's
// blocks and boxes).
bool LineMovesExactly(const TFlow& F, int Index, float D)
{
    const TQzLineInfo& l = F.Lines[size_t(Index)];
    if (!MovesExactly(l.Y, D))
        return false;
    for (const TQzLineBlock* b = l.FirstBox; b && b->Line == Index; b = b->NextBlock()) {
        if (!MovesExactly(b->Top, D))
            return false;
        if (!b->IsText() && !b->IsInlineMarker() && b->E
            && (!MovesExactly(b->E->FOuterRect.Top, D) || !MovesExactly(b->E->FOuterRect.Bottom, D)))
            return false;
    }
    return true;
}

} // namespace

bool TQzDocument::LayOutEditedBlocks()
{
    if (Flags.Contains(efHasOutOfFlowElements) || !FixedBoxes.empty() || !SelfFlow || FEditedTexts.empty()
        || ColumnCount() > 1 || Flags.Contains(efVertical))
        return false;
    std::vector<TElement*> blocks;
    for (TElement* t : FEditedTexts) {
        if (!t || !t->IsText() || t->Document != this || t->Flags.Contains(efDestroying))
            return false;
        TElement* p = LinesOwner(*t);
        if (!p || p == this)
            return false;
        if (std::find(blocks.begin(), blocks.end(), p) == blocks.end())
            blocks.push_back(p);
    }

    for (TElement* p : blocks) {
        // Everything on the way up, before anything moves.
        if (typeid(*p) != typeid(TElement) || !SizedByItsFlow(*p) || p->InnerHeight <= 0 || !HoldsOnlyInlineLines(*p))
            return false;
        for (TElement *x = p, *a = ElementCast(p->FContainer); x != this; x = a, a = ElementCast(a->FContainer)) {
            if (!a || a == x || !a->SelfFlow || BlockLineOf(*x, *a->SelfFlow) < 0 || !EndsAtLastLine(*a->SelfFlow))
                return false;
            if (a == this)
                break;
            const TFlow& f = *a->SelfFlow;
            if (!SizedByItsFlow(*a) || a->InnerHeight != f.Bottom || a->ContentHeight != f.Bottom
                || f.ContentRect.Bottom != a->CalcHeight())
                return false;
        }
        const plat::TRectF& outer = FLaidOutBox.Outer;
        if (FLaidOutBox.ContentHeight != SelfFlow->Bottom || FLaidOutBox.InnerHeight != FLaidOutBox.ContentHeight
            || SelfFlow->ContentRect.Bottom != outer.Bottom - outer.Top)
            return false;

        TElement& c = *ElementCast(p->FContainer);
        TFlow& flow = *c.SelfFlow;
        TQzLineBlock& b = *p->LineBlocks[0];
        const int line = b.Line;
        const float oldHeight = p->CalcHeight(), oldWidth = p->CalcWidth();
        const float marginTop = p->MarginTop, marginBottom = p->MarginBottom;
        const int32_t oldInFlow = WidthInFlow(*p, p->ContentWidth);
        const plat::TRectF oldContent = p->SelfFlow->ContentRect;
        if (oldContent.Bottom != oldHeight)
            return false;
        // The block stays where its container's lines put it.
        const float left = b.Left, top = b.Top;
        const auto flags = b.Flags;

        p->CalcBoxes(nullptr);
        if (p->LineBlocks.Count() != 1 || p->LineBlocks[0] != &b)
            return false;
        b.Left = left;
        b.Top = top;
        b.Line = line;
        b.Flags = flags;
        const int32_t measured = WidthInFlow(*p, p->ContentWidth);
        p->BeforeCalcLayout();
        p->OffsetRects(b.Left - p->FOuterRect.Left, b.Top - p->FOuterRect.Top);
        p->CalcLayout();
        b.SetXSize(p->CalcWidth());
        b.SetYSize(p->CalcHeight());
        p->PositionBox(&flow);

        // The block's edges: the same margins, width and sideways extent,
        // still some height, its content inside it.
        const plat::TRectF& content = p->SelfFlow->ContentRect;
        const int32_t inFlow = std::max(measured, WidthInFlow(*p, p->ContentWidth));
        if (p->MarginTop != marginTop || p->MarginBottom != marginBottom || p->CalcWidth() != oldWidth
            || p->InnerHeight <= 0 || !HoldsOnlyInlineLines(*p) || content.Left != oldContent.Left
            || content.Top != oldContent.Top || content.Right != oldContent.Right
            || content.Bottom != p->CalcHeight())
            return false;
        // A content width is the widest of the flow's lines: where the
        // block's changes, its container's is measured again, and so on up
        // while it changes.
        int32_t was = oldInFlow, now = inFlow;
        for (TElement *x = p, *a = &c; was != now; x = a, a = ElementCast(a->FContainer)) {
            TFlow& f = *a->SelfFlow;
            const int32_t before = f.ContentWidth;
            if (now >= before)
                f.ContentWidth = now;
            else if (was >= before) {
                int32_t others = 0;
                if (!MeasureOtherLines(f, BlockLineOf(*x, f), others) || std::max(others, was) != before)
                    return false;
                f.ContentWidth = std::max(others, now);
            }
            if (a == this) {
                // The document's own also holds how far the boxes reach.
                if (FLaidOutBox.ContentWidth != std::max(BoxExtentsWidth, float(before)))
                    return false;
                FLaidOutBox.ContentWidth = std::max(BoxExtentsWidth, float(f.ContentWidth));
                break;
            }
            if (f.ContentWidth == before)
                break;
            if (a->ContentWidth != float(before))
                return false;
            was = WidthInFlow(*a, a->ContentWidth);
            a->ContentWidth = float(f.ContentWidth);
            now = WidthInFlow(*a, a->ContentWidth);
        }

        const float dh = p->CalcHeight() - oldHeight;
        if (dh == 0)
            continue;
        if (dh < 0)
            for (TElement *x = p, *a = &c;; x = a, a = ElementCast(a->FContainer)) {
                // What ends above the block must not end below the new end.
                const TFlow& f = *a->SelfFlow;
                const int at = BlockLineOf(*x, *a->SelfFlow);
                for (int i = 0; i < at; ++i) {
                    const TQzLineInfo& l = f.Lines[size_t(i)];
                    if (l.Y + l.Height + l.BottomMargin > f.Bottom + dh)
                        return false;
                    TElement* e = l.IsBlock && l.FirstBox ? l.FirstBox->E : nullptr;
                    if (e && (e->FOuterRect.Bottom > f.Bottom + dh
                                 || (e->SelfFlow && e->SelfFlow->ContentRect.Bottom > e->CalcHeight())))
                        return false;
                }
                if (a == this)
                    break;
            }
        // Moved by sums a fresh layout forms in another order: only where
        // each of them is exact are the places the same to the bit.
        for (TElement *x = p, *a = &c;; x = a, a = ElementCast(a->FContainer)) {
            const TFlow& f = *a->SelfFlow;
            const int at = BlockLineOf(*x, f);
            if (!MovesExactly(f.Lines[size_t(at)].Height, dh) || !MovesExactly(f.Bottom, dh)
                || !MovesExactly(f.CurY, dh))
                return false;
            for (int i = at + 1; i < f.LineCount(); ++i)
                if (!LineMovesExactly(f, i, dh))
                    return false;
            if (a == this)
                break;
            if (!MovesExactly(a->ContentHeight, dh) || !MovesExactly(a->InnerHeight, dh)
                || !MovesExactly(a->FOuterRect.Bottom, dh) || !MovesExactly(f.ContentRect.Bottom, dh))
                return false;
        }
        if (!MovesExactly(FLaidOutBox.ContentHeight, dh) || !MovesExactly(FLaidOutBox.InnerHeight, dh)
            || !MovesExactly(FLaidOutBox.Outer.Bottom, dh))
            return false;
        for (TElement *x = p, *a = &c;; x = a, a = ElementCast(a->FContainer)) {
            TFlow& f = *a->SelfFlow;
            const int at = BlockLineOf(*x, f);
            f.Lines[size_t(at)].Height += dh;
            for (int i = at + 1; i < f.LineCount(); ++i) {
                f.Lines[size_t(i)].Y += dh;
                f.ShiftLine(i, 0, dh);
            }
            if (f.LineCount() - 1 > at)
                f.CurY += dh;
            f.Bottom += dh;
            if (a == this)
                break;
            a->ContentHeight += dh;
            a->InnerHeight += dh;
            a->FOuterRect.Bottom += dh;
            a->CalcRects();
            TQzLineBlock& ab = *a->LineBlocks[0];
            a->UpdateBlockSize(ab);
            ab.Ascent = ab.LogicalHeight;
            f.ContentRect.Bottom = a->CalcHeight();
        }
        FLaidOutBox.ContentHeight += dh;
        FLaidOutBox.InnerHeight += dh;
        FLaidOutBox.Outer.Bottom += dh;
        SelfFlow->ContentRect.Bottom = FLaidOutBox.Outer.Bottom - FLaidOutBox.Outer.Top;
    }

    FOuterRect = FLaidOutBox.Outer;
    InnerHeight = FLaidOutBox.InnerHeight;
    ContentWidth = FLaidOutBox.ContentWidth;
    ContentHeight = FLaidOutBox.ContentHeight;
    CalcRects();
    if (TQzLineBlock* b = LineBlocks.Count() > 0 ? LineBlocks[0] : nullptr) {
        UpdateBlockSize(*b);
        b->Ascent = b->LogicalHeight;
    }
    return true;
}

} // namespace qz

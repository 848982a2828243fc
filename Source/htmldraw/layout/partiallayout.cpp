// The layout of only the blocks whose text was edited. Each is laid out
// again where it stands and at the width it has; what follows it in its
// containers moves, and the containers grow or shrink with it. That gives
// the boxes of a whole layout only in a plain block flow: every box on the
// way up sized in width by its container and in height by its content, no
// float anywhere, nothing positioned that the change could move, no margin
// the change could carry across an edge, no scroll bar it could show or hide.
// Each of these is checked before anything moves, and what the block's own
// layout turned out is checked after it; anywhere else the caller lays out
// the whole tree, which redoes all of it.
//
// Far down a long page single precision no longer holds every 1/64 px,
// and a whole layout's running sums round where they stand. What follows
// the block is therefore not moved by the change of its height but placed
// again as line placement places it: the lines' sums formed once more in
// the same order and the boxes' edges from their content's height at the
// new place, each first formed at the old place and compared with what
// stands there, so that a step this misses is found and the whole tree is
// laid out instead. A block that keeps its height moves nothing.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <typeinfo>
#include <utility>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/lineblocks.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/layout/layoutkinds.h"
#include "htmldraw/layout/partialrefusals.h"
#include "htmlpars/tree/treeedits.h"

namespace qz {

using namespace layout;

using enum TQzTextRunFlag;

namespace {

// The checks that refused the attempt under way (PartialLayoutRefusals).
thread_local std::vector<TCodePlace> tRefusals;

bool Refused(const char* File = __builtin_FILE(), unsigned Line = __builtin_LINE())
{
    // The first few tell the cause; the rest repeat it on the way out.
    constexpr size_t kKept = 8;
    if (tRefusals.size() < kKept)
        tRefusals.push_back({ File, Line });
    return false;
}

// Static, or relative without an offset: the box stands where its line
// puts it.
bool StaysOnItsLine(TBaseElementStyle& S)
{
    if (S.Position() == epStatic)
        return true;
    return S.Position() == epRelative && !S.Present(cspLeft) && !S.Present(cspRight) && !S.Present(cspTop)
        && !S.Present(cspBottom);
}

// A block whose only size a change inside can move is its height: as wide
// as its container makes it, as tall as its content, with nothing about it
// that lets the change reach outside its margin box.
bool SizedByItsFlow(TElement& E)
{
    TElementStyle* s = E.Style();
    if (!s || E.IsText() || E.IsReplacedElement() || !E.SelfFlow || E.LineBlocks.Count() != 1)
        return false;
    if (!OneOf(s->Display(), { dsBlock, dsListItem }) || !StaysOnItsLine(*s) || s->Float() != fNone)
        return false;
    // A box that clips its overflow grows with its content as any other
    // does while its height is its content's (checked below); only scroll
    // bars, which may come or go with the height, keep it out.
    if (s->Present(cspTransform) || E.Flags.Contains(efVertical) || E.IsFlexItem() || E.ColumnCount() > 1
        || E.OverflowData())
        return false;
    if (!(E.FSizeFlags & sfWidthFixed) || (E.FSizeFlags & (sfHeightKnown | sfHeightFixed)))
        return false;
    return E.MarginTop >= 0 && E.MarginBottom >= 0;
}

// No float of Container's map reaches beside [Top, Bottom) of its
// coordinates, where a block laid out again would meet it (the map may
// still hold floats of boxes that moved since: their places there are
// the ones they had, and a block laid out beside one of those is laid out
// with the whole tree).
bool NoFloatBeside(TElement& Container, float Top, float Bottom)
{
    if (!Container.HasFloatMap() || Container.PlacesNoFloats())
        return true;
    float left = 0, right = 0;
    Container.FloatMap().FreeWidth(Top, Bottom - Top, left, right);
    return left == 0 && right == 0;
}

// The bottom of a flow's content is that of its last line: the lines below
// the edited one move with it, and so does the end. That line may hold a
// block or inline content (a page's container ending in a few icons or
// white space after its last block).
bool EndsAtLastLine(const TFlow& F)
{
    const TQzLineInfo& last = F.Lines.back();
    return F.Bottom == last.Y + last.Height + last.BottomMargin;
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

// Holds lines of inline content or of blocks in flow, nothing floated or
// positioned anywhere inside: what a subtree edit may lay out again where
// its block stands. The margins of blocks inside that meet the box's own
// are the box's margins then, which are checked after its layout.
bool HoldsOnlyFlowLines(TElement& E)
{
    if (E.Flags.Contains(efHasOutOfFlowElements))
        return false;
    TFlow& f = *E.SelfFlow;
    for (TQzLineBlock* b = f.FirstBlock; b; b = b->NextBlock()) {
        if (b->Has(trfOutofFlow))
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

// The widest of F's lines but the block lines from Skip to SkipEnd (Skip
// alone when SkipEnd is not past it), as line placement measures them:
// False where a block line's box is one whose measure before its layout
// may be other than nothing.
bool MeasureOtherLines(TFlow& F, int Skip, int32_t& Width, int SkipEnd = -1)
{
    int32_t w = F.TextIndent;
    for (int i = 0; i < F.LineCount(); ++i) {
        const TQzLineInfo& l = F.Lines[size_t(i)];
        if (i == Skip || (i > Skip && i < SkipEnd))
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
//
// Further down, where single precision no longer holds the grid, V formed
// at its new place is still V moved by D when V and V + D, and whatever is
// summed on the way to them (within Reach of them), lie in one binade and
// D is an even number of its steps: every rounding to nearest, ties to
// even, then moves with them.
bool MovesExactly(float V, float D, float Reach = 0)
{
    constexpr float kReach = 131072; // 2^17: 17 bits and 6 of fraction
    const auto onGrid = [](float X) { return std::fabs(X) < kReach && X * 64 == std::trunc(X * 64); };
    if (onGrid(D) && onGrid(V) && onGrid(V + D))
        return true;
    const float low = std::min(V, V + D) - Reach, high = std::max(V, V + D) + Reach;
    if (!(low >= kReach) || !std::isfinite(high))
        return false;
    int exponent = 0;
    std::frexp(low, &exponent);
    int other = 0;
    std::frexp(high, &other);
    // One step of the binade [2^(e-1), 2^e) is 2^(e-24).
    const float twoSteps = std::ldexp(1.0f, exponent - 23);
    return other == exponent && std::fmod(D, twoSteps) == 0;
}

// What moving line Index of F by D changes moves exactly (ShiftLine's
// blocks and boxes).
bool LineMovesExactly(const TFlow& F, int Index, float D)
{
    const TQzLineInfo& l = F.Lines[size_t(Index)];
    // What a line's placement sums stays within the line and the room
    // around it.
    const float reach = std::fabs(l.Height) + std::fabs(l.TopMargin) + std::fabs(l.BottomMargin) + 64;
    if (!MovesExactly(l.Y, D, reach))
        return false;
    for (const TQzLineBlock* b = l.FirstBox; b && b->Line == Index; b = b->NextBlock()) {
        if (!MovesExactly(b->Top, D, reach))
            return false;
        if (!b->IsText() && !b->IsInlineMarker() && b->E
            && (!MovesExactly(b->E->FOuterRect.Top, D, reach) || !MovesExactly(b->E->FOuterRect.Bottom, D, reach)))
            return false;
    }
    return true;
}

// A block whose box comes from its content's height alone, the same
// wherever it stands but for the rounding there: it can be placed again
// by PlaceAt.
bool PlacedByItsContent(TElement& E)
{
    TElementStyle* s = E.Style();
    if (!s || typeid(E) != typeid(TElement) || E.IsText() || E.IsReplacedElement() || !E.SelfFlow
        || E.LineBlocks.Count() != 1 || E.OverflowData())
        return false;
    if (!OneOf(s->Display(), { dsBlock, dsListItem }) || !StaysOnItsLine(*s) || s->Float() != fNone || s->Clear != 0
        || s->Present(cspTransform) || s->Filter() || s->Present(cspMinHeight) || s->Present(cspMaxHeight))
        return false;
    return !(E.FSizeFlags & (sfHeightKnown | sfHeightFixed)) && !E.Flags.Contains(efVertical) && !E.IsFlexItem()
        && E.ColumnCount() <= 1;
}

// What placing a block sets on its box and its block.
struct TPlaced {
    plat::TRectF Outer;
    float InnerWidth, InnerHeight, Left, Top, XSize, YSize, Ascent;

    static TPlaced Of(TElement& E)
    {
        const TQzLineBlock& b = *E.LineBlocks[0];
        return { E.FOuterRect, E.InnerWidth, E.InnerHeight, b.Left, b.Top, b.XSize(), b.YSize(), b.Ascent() };
    }
    bool operator==(const TPlaced& O) const
    {
        return Outer.Left == O.Outer.Left && Outer.Top == O.Outer.Top && Outer.Right == O.Outer.Right
            && Outer.Bottom == O.Outer.Bottom && InnerWidth == O.InnerWidth && InnerHeight == O.InnerHeight
            && Left == O.Left && Top == O.Top && XSize == O.XSize && YSize == O.YSize && Ascent == O.Ascent;
    }
};

// Places E, the block of line Index of F, at Y (a PlacedByItsContent
// block whose content is laid out) with the steps and in the order of a
// whole layout: the end of its own layout (its height from its content's),
// the height its line takes, then the positioning of its box. Returns that
// height, before a last line gives a margin up to the flow's owner.
float PlaceAt(TFlow& F, int Index, TElement& E, float Y)
{
    TQzLineBlock& b = *E.LineBlocks[0];
    for (TQzLineBlock* x = F.Lines[size_t(Index)].FirstBox; x && x->Line == Index; x = x->NextBlock())
        x->Top = Y;
    const float oldHeight = E.CalcHeight();
    E.FOuterRect.Top = Y;
    E.InnerHeight = std::max(E.MinHeight(), std::min(E.ContentHeight, E.MaxHeight()));
    E.FOuterRect.Bottom = E.FOuterRect.Top + E.InnerHeight + E.InnerDeltaY() + E.OuterDeltaY();
    E.CalcRects();
    E.UpdateBlockSize(b);
    b.SetXSize(E.CalcWidth());
    if (b.Has(trfBlock))
        b.SetAscent(b.LogicalHeight());
    // The content reaches down to the box's end, or beyond it.
    plat::TRectF& content = E.SelfFlow->ContentRect;
    content.Bottom = content.Bottom == oldHeight ? E.CalcHeight() : std::max(E.CalcHeight(), content.Bottom);
    const plat::TRectF br = E.BorderRect();
    const float height = (br.Bottom - br.Top) + E.MarginTop + std::max(0.0f, E.MarginBottom);
    b.SetXSize(E.CalcWidth());
    b.SetYSize(E.CalcHeight());
    E.PositionBox(&F);
    return height;
}

// Line At of F is now NewAt tall where it was OldAt (before a last line
// gives a margin up): the lines below it are placed again, as line
// placement adds them up, and the end of the flow follows. The same sums
// are formed for the heights as they were, and must give the lines as
// they stand. False where they do not, or a line is one this cannot
// place again: the flow is then left half moved for a whole layout.
// With OldY, line At is a new one, already placed, and OldY and OldAt are
// the place and height of the line that stood before the lines below.
// Hook, where given, sees each line below before it is placed, with where
// the line above ends before and after and the line's place before and
// after: it answers 1 where it placed the line itself (and set the heights
// before and after), 0 to leave it to this, -1 to refuse.
using TLineHook = std::function<int(int Line, float OldNext, float NewNext, float OldY, float NewY, float& OldH,
    float& NewH)>;
bool PlaceLinesBelow(
    TFlow& F, int At, float OldAt, float NewAt, float OldY = std::nanf(""), const TLineHook* Hook = nullptr)
{
    const bool moved = !std::isnan(OldY);
    if (OldAt == NewAt && !moved)
        return true;
    std::vector<TQzLineInfo>& lines = F.Lines;
    const int last = F.LineCount() - 1;
    // The margin the last line gave up to the owner's own (its height and
    // the flow's end lost it): none, its bottom margin, or the negative
    // one's pull, whichever gives the line as it stands.
    const TQzLineInfo& end = lines[size_t(last)];
    TElement* endBox = end.IsBlock && end.FirstBox ? end.FirstBox->E : nullptr;
    const bool gives = endBox && F.Owner && !(F.Owner->FSizeFlags & (sfHeightFixed | sfHeightKnown));
    float given = 0;

    float reach = 0;
    for (int j = 0; j < At; ++j) {
        const TQzLineInfo& l = lines[size_t(j)];
        reach = std::max({ reach, l.Y + l.Height + l.BottomMargin, l.Y + (l.Height + l.BottomMargin) });
    }
    float oldReach = reach, newReach = reach;
    float oldY = moved ? OldY : lines[size_t(At)].Y, newY = lines[size_t(At)].Y, oldH = OldAt, newH = NewAt;
    const float oldCurY = F.CurY;
    for (int i = At;; ++i) {
        TQzLineInfo& l = lines[size_t(i)];
        float oldFinal = oldH, newFinal = newH;
        if (i == last && gives) {
            const float m = endBox->MarginBottom;
            int found = 0;
            for (const float g : { 0.0f, m, -m })
                if (oldH - g == l.Height && (found == 0 || g != given)) {
                    given = g;
                    ++found;
                }
            if (found != 1)
                return Refused();
            oldFinal = oldH - given;
            newFinal = newH - given;
        }
        if ((i != At || !moved) && (oldFinal != l.Height || oldY != l.Y))
            return Refused();
        l.Y = newY;
        l.Height = newFinal;
        oldReach = std::max(oldReach, oldY + oldH + l.BottomMargin);
        newReach = std::max(newReach, newY + newH + l.BottomMargin);
        if (i == last)
            break;
        // The next line starts where this one ends (NextLine).
        const float oldNext = oldY + (oldFinal + l.BottomMargin), newNext = newY + (newFinal + l.BottomMargin);
        oldReach = std::max(oldReach, oldNext);
        newReach = std::max(newReach, newNext);
        TQzLineInfo& n = lines[size_t(i) + 1];
        TElement* e = n.IsBlock && n.FirstBox ? n.FirstBox->E : nullptr;
        if (n.IsBlock && !e)
            return Refused();
        // A block line starts up by its collapsed margin; a line of
        // inline content down by the room above it.
        oldY = e ? oldNext - n.Lift : oldNext + n.TopMargin;
        newY = e ? newNext - n.Lift : newNext + n.TopMargin;
        if (oldY != n.Y)
            return Refused();
        if (Hook) {
            const int took = (*Hook)(i + 1, oldNext, newNext, oldY, newY, oldH, newH);
            if (took < 0)
                return Refused();
            if (took > 0)
                continue;
        }
        if (i + 1 < last && LineMovesExactly(F, i + 1, newY - oldY)) {
            // Where every sum is exact, moving by the difference gives the
            // places anew, at a fraction of the cost.
            F.ShiftLine(i + 1, 0, newY - oldY);
            oldH = newH = n.Height;
        } else if (e && PlacedByItsContent(*e)) {
            const TPlaced was = TPlaced::Of(*e);
            oldH = PlaceAt(F, i + 1, *e, oldY);
            if (!(TPlaced::Of(*e) == was))
                return Refused();
            newH = newY == oldY ? oldH : PlaceAt(F, i + 1, *e, newY);
        } else {
            // Anything else only where it moves exactly, and not as a last
            // line that gave a margin up.
            if ((i + 1 == last && gives && endBox->MarginBottom != 0) || !LineMovesExactly(F, i + 1, newY - oldY))
                return Refused();
            F.ShiftLine(i + 1, 0, newY - oldY);
            oldH = newH = n.Height;
        }
    }
    if (oldReach - given != F.Bottom)
        return Refused();
    F.Bottom = newReach - given;
    // A flow whose lines were taken back from an earlier layout may end
    // with its running place elsewhere than at its last line; nothing
    // painted reads it, and it moves only with the line it stood at.
    if (oldCurY == oldY)
        F.CurY = newY;
    return true;
}

// Lines From to To of F were placed again by this layout attempt (From's
// block laid out, the others moved): the flow's paint index can take in
// those alone, where it stood at the layout this one starts from and
// nothing but this attempt's notes changed the flow since. Anything
// else, or Exact false, leaves the log broken and the index made whole.
void NoteLines(TQzDocument& D, TFlow& F, int From, int To, bool Exact = true)
{
    TFlow::TLineLog& log = F.LineLog;
    const uint64_t g = D.LayoutGeneration;
    if (log.Attempt != D.PartialAttempts) {
        const TFlow::TPaintIndex* x = F.PaintIndex.get();
        // The last attempt that landed noted this flow and left the count
        // where it stands, and the index has not been brought up since:
        // both layouts' lines go in together.
        const bool chained = !log.Broken && log.Attempt == D.PartialLanded && log.End == g && x
            && x->Generation == log.Base;
        if (!chained) {
            log.Ranges.clear();
            log.Base = g;
            log.Broken = !x || x->Generation != g || !x->Usable || x->LineBottom.size() != F.Lines.size();
        }
        log.Attempt = D.PartialAttempts;
        log.End = g + 1;
    }
    if (!Exact || From < 0 || To < From || size_t(To) >= F.Lines.size())
        log.Broken = true;
    if (log.Broken)
        log.Ranges.clear();
    else
        log.Ranges.emplace_back(From, To);
}

// The floated and positioned boxes below Root: only branches that hold
// some are entered.
std::vector<TElement*> OutOfFlowBoxes(TElement& Root)
{
    std::vector<TElement*> found;
    if (!Root.Flags.Contains(efHasOutOfFlowElements))
        return found;
    WalkBelow(&Root, [&](TQzNode* n) {
        TElement* e = ElementCast(n);
        TBaseElementStyle* s = e ? e->BaseStyle() : nullptr;
        if (!e || e->IsText() || !s || s->Display() == dsNone)
            return TQzWalkStep::Skip;
        if (OutOfFlowPosition(s->Position()) || s->Float() != fNone)
            found.push_back(e);
        return e->Flags.Contains(efHasOutOfFlowElements) ? TQzWalkStep::Descend : TQzWalkStep::Skip;
    });
    return found;
}

// The boxes that hold P, from P up to the document.
std::vector<TElement*> HoldersOf(TElement& P)
{
    std::vector<TElement*> chain;
    for (TElement* a = &P; a; a = ElementCast(a->FContainer)) {
        chain.push_back(a);
        if (a == a->FContainer)
            break;
    }
    return chain;
}

// X's box comes after the block whose holders are Chain (HoldersOf) in the
// flow of the nearest box that holds both: what moves with the lines below
// the block moves it too. False where X is the block or holds it, or either
// branch is no block line of that flow.
bool FollowsInFlow(TElement& X, const std::vector<TElement*>& Chain)
{
    for (TElement* y = &X; y && y != y->FContainer;) {
        if (std::find(Chain.begin(), Chain.end(), y) != Chain.end())
            return false;
        TElement* a = ElementCast(y->FContainer);
        const auto at = a ? std::find(Chain.begin(), Chain.end(), a) : Chain.end();
        if (at != Chain.end()) {
            if (at == Chain.begin() || !a->SelfFlow)
                return false;
            const int own = BlockLineOf(*y, *a->SelfFlow), edited = BlockLineOf(**(at - 1), *a->SelfFlow);
            return own >= 0 && edited >= 0 && own > edited;
        }
        y = a;
    }
    return false;
}

// No box out of the flow moves or changes when the blocks of Path (the
// edited ones and every box that holds them) change height and what
// follows them moves: each float lies inside the box whose lines it
// shapes, off the path, or hangs out of it only into a formatting context
// off the path or above the edits (the maps of the boxes on the path that
// it was passed to only matter where an edited block is laid out, see
// NoFloatBeside), and each positioned box is fixed to the view by a
// vertical edge, or held by a box off the path; none is inside an edited
// block.
bool OutOfFlowBoxesStay(
    const std::vector<TElement*>& Boxes, const std::vector<TElement*>& Path, const std::vector<TElement*>& Edited)
{
    // The top of the highest edited block and the bottom of the lowest, in
    // the document's coordinates.
    float EditsTop = std::numeric_limits<float>::infinity(), EditsBottom = -EditsTop;
    for (TElement* p : Edited) {
        EditsTop = std::min(EditsTop, p->RealTop() + p->FOuterRect.Top);
        EditsBottom = std::max(EditsBottom, p->RealTop() + p->FOuterRect.Bottom);
    }
    std::vector<std::vector<TElement*>> holders;
    const auto on = [](const std::vector<TElement*>& List, TElement* E) {
        return std::find(List.begin(), List.end(), E) != List.end();
    };
    // OutOfFlowBoxes found each of Boxes under marked boxes only: below an
    // edited block without the mark there is none of them to look for.
    bool marked = false;
    for (TElement* p : Edited)
        marked = marked || p->Flags.Contains(efHasOutOfFlowElements);
    for (TElement* e : Boxes) {
        TBaseElementStyle& s = *e->BaseStyle();
        if (marked)
            for (TElement* x = e->Parent(); x; x = x->Parent())
                if (on(Edited, x))
                    return Refused();
        if (s.Float() != fNone) {
            // The root holds every edit, whether or not the path names it.
            TElement* x = ElementCast(e->FContainer);
            if (!x || x == x->FContainer || on(Path, x))
                return Refused();
            // A float that hangs out of its box shapes the lines of the
            // formatting context it is passed to: where that one holds an
            // edit too, only above the edits (a menu's buttons at the top
            // of the page), where nothing moves, or wholly below them in a
            // box that follows them (a rule's link beside a later
            // paragraph), which moves as one with all it shapes. The maps
            // of the boxes on the path keep such a float at its old place,
            // read only beside an edited block (NoFloatBeside): there it
            // shows a float at worst where none is, and the whole tree is
            // laid out (one truly beside an edit is refused here).
            if (e->FOuterRect.Top < 0 || e->FOuterRect.Bottom > x->CalcHeight()) {
                TElement* context = x;
                while (context->FContainer != context && !context->StartsFormattingContext())
                    if (!(context = ElementCast(context->FContainer)))
                        return Refused();
                const auto below = [&] {
                    if (e->RealTop() + e->FOuterRect.Top < EditsBottom)
                        return Refused();
                    if (holders.empty())
                        for (TElement* p : Edited)
                            holders.push_back(HoldersOf(*p));
                    for (const std::vector<TElement*>& chain : holders)
                        if (!FollowsInFlow(*x, chain))
                            return Refused();
                    return true;
                };
                if ((context == context->FContainer || on(Path, context))
                    && e->RealTop() + e->FOuterRect.Bottom > EditsTop && !below())
                    return Refused();
            }
        } else if (s.Position() == epFixed) {
            if (!(s.Present(cspTop) && !s.Top().GetAuto()) && !(s.Present(cspBottom) && !s.Bottom().GetAuto()))
                return Refused();
        } else {
            TElement* holder = s.Position() == epAbsolute ? AbsoluteContainingBox(e) : nullptr;
            if (!holder || on(Path, holder))
                return Refused();
        }
    }
    return true;
}

// The box whose float map the floats of X's flow are passed up to last:
// the first on the way up that holds its floats, as the maps pass them.
TElement* FloatContext(TElement& X)
{
    TElement* c = &X;
    while (c->ParentElement() && !c->IsBlockContainer()) {
        TElement* up = ElementCast(c->FContainer);
        if (!up || up == c)
            break;
        c = up;
    }
    return c;
}

// The floats of the flow that holds an edited block, laid out around by
// the float maps: those before the block stay where they are, those after
// it in the same flow move down with the lines that follow. Their bands
// are taken out of the maps while the lines below are placed again, and
// each float's go back, moved, as the float is placed: a block laid out
// again meets the floats above it at their new places and none of those
// below it, which cannot reach up to it there.
struct TFloatsOfFlow {
    std::unordered_set<const TStyledHTMLNode*> Moving;
    // How far the top and the bottom of each of Moving moved.
    std::unordered_map<const TStyledHTMLNode*, std::pair<float, float>> Moved;
    // In the flow's coordinates, before anything moves: the lowest band
    // of the floats that stay, of both sides, of each side (left, right),
    // and the widest band of each side of the floats that stay.
    float StayBottom = -std::numeric_limits<float>::infinity();
    float SideStayBottom[2] = { StayBottom, StayBottom }, SideStayWidth[2] = { 0, 0 };
    // The floats that moved, where they stood and how far, while a line
    // below may still reach beside them.
    struct TMove {
        float Top, Bottom, D;
    };
    std::vector<TMove> Reaching;
    // The bands taken out of one side of a map, in order, those up to Next
    // put back; bands of floats that moved apart must not meet, before or
    // after (the runs of one distance lie each below the runs before).
    struct TTaken {
        TBlockSide* Side;
        std::vector<TBlockSideRec> Bands;
        size_t Next = 0;
        float RunD = 0, BeforeOld = -std::numeric_limits<float>::infinity(), BeforeNew = BeforeOld,
              RunOld = BeforeOld, RunNew = BeforeOld;
    };
    std::vector<TTaken> Taken;
};

// Sorts Boxes for a block P edited in C's flow: C's own floats stay or
// move (TFloatsOfFlow), other floats of C's formatting context stay where
// their box lies wholly above P, and what is out of the flow elsewhere
// goes to Others, for the rules that hold without floats beside. False
// where a float of the context is in a box below P or on its way up: such
// a float moves with a box whose lines the maps do not follow, or shapes
// a flow this does not place again.
bool FloatsOfFlow(TElement& P, TElement& C, const std::vector<TElement*>& Boxes, std::vector<TElement*>& Others,
    TFloatsOfFlow& Out)
{
    if (!C.HasFloatMap() || !C.SelfFlow || P.LineBlocks.Count() != 1)
        return false;
    TElement* context = FloatContext(C);
    const int edited = P.LineBlocks[0]->Line;
    const float top = P.RealTop() + P.FOuterRect.Top;
    for (TElement* e : Boxes) {
        TElement* x = ElementCast(e->FContainer);
        if (e->BaseStyle()->Float() == fNone || !x) {
            Others.push_back(e);
            continue;
        }
        if (x == &C) {
            if (e->LineBlocks.Count() != 1)
                return false;
            if (e->LineBlocks[0]->Line > edited)
                Out.Moving.insert(e);
            continue;
        }
        if (FloatContext(*x) != context)
            Others.push_back(e);
        else if (!(x->RealTop() + x->FOuterRect.Bottom <= top))
            return false;
    }
    // On each side the floats that move lie below those that stay.
    for (int k = 0; k < 2; ++k) {
        const TBlockSide& side = k == 0 ? C.FloatMap().LeftSide : C.FloatMap().RightSide;
        float stay = -std::numeric_limits<float>::infinity(), moving = -stay;
        for (const TBlockSideRec& r : side.Items)
            if (Out.Moving.count(r.Element))
                moving = std::min(moving, r.Top);
            else {
                stay = std::max(stay, r.Bottom);
                Out.SideStayWidth[k] = std::max(Out.SideStayWidth[k], r.Width);
            }
        if (stay > moving)
            return false;
        Out.SideStayBottom[k] = stay;
        Out.StayBottom = std::max(Out.StayBottom, stay);
    }
    return true;
}

// Takes the bands of the floats that move out of the maps of C and of the
// boxes up to its formatting context, which all hold them.
bool TakeOutMovingBands(TElement& C, TFloatsOfFlow& Floats)
{
    for (TElement* m = &C; m;) {
        if (m->HasFloatMap())
            for (TBlockSide* side : { &m->FloatMap().LeftSide, &m->FloatMap().RightSide }) {
                TFloatsOfFlow::TTaken t { side, {} };
                if (!side->TakeOut(Floats.Moving, t.Bands))
                    return false;
                if (!t.Bands.empty()) {
                    t.BeforeOld = t.BeforeNew = side->Items.empty() ? t.BeforeOld : side->Items.back().Bottom;
                    Floats.Taken.push_back(std::move(t));
                }
            }
        TElement* up = ElementCast(m->FContainer);
        if (!m->ParentElement() || m->IsBlockContainer() || up == m)
            break;
        m = up;
    }
    return true;
}

// The bands that follow in each map, as long as they are of floats that
// moved, go back moved as far as their float.
bool PutBackMovedBands(TFloatsOfFlow& Floats)
{
    for (TFloatsOfFlow::TTaken& t : Floats.Taken)
        for (; t.Next < t.Bands.size(); ++t.Next) {
            const TBlockSideRec& r = t.Bands[t.Next];
            const auto moved = Floats.Moved.find(r.Element);
            if (moved == Floats.Moved.end())
                break;
            const auto [d, db] = moved->second;
            if (t.Next == 0 || d != t.RunD || db != t.RunD) {
                t.BeforeOld = std::max(t.BeforeOld, t.RunOld);
                t.BeforeNew = std::max(t.BeforeNew, t.RunNew);
                t.RunD = d;
            }
            if (r.Top < t.BeforeOld || r.Top + d < t.BeforeNew || !t.Side->PutBack(r, d, db))
                return false;
            t.RunOld = std::max(t.RunOld, r.Bottom);
            t.RunNew = std::max(t.RunNew, r.Bottom + db);
        }
    return true;
}

// Every float that moves was placed again and its bands are back; none
// passes Bottom, the new end of C's flow (the boxes above would grow with
// it).
bool MovedBandsBack(TElement& C, const TFloatsOfFlow& Floats, float Bottom)
{
    if (Floats.Moved.size() != Floats.Moving.size())
        return false;
    for (const TFloatsOfFlow::TTaken& t : Floats.Taken)
        if (t.Next != t.Bands.size())
            return false;
    for (const TBlockSide* side : { &C.FloatMap().LeftSide, &C.FloatMap().RightSide })
        if (!side->Items.empty() && side->Items.back().Bottom > Bottom)
            return false;
    return true;
}

// Each flow from E's container up stands at the line of the box it holds
// (E's own container at Y), as while a whole layout lays E out: margins of
// blocks inside that meet E's look at the lines above. Put back when done.
class TFlowsAt {
public:
    TFlowsAt(TElement& E, TElement& Top, float Y)
    {
        for (TElement *x = &E, *a = ElementCast(E.FContainer); a; x = a, a = ElementCast(a->FContainer)) {
            TFlow& f = *a->SelfFlow;
            const int at = BlockLineOf(*x, f);
            FWas.push_back({ &f, f.Line, f.CurY });
            f.Line = at;
            f.CurY = x == &E ? Y : f.Lines[size_t(at)].Y;
            if (a == &Top)
                break;
        }
    }
    ~TFlowsAt()
    {
        for (const TAt& a : FWas)
            a.F->Line = a.Line, a.F->CurY = a.CurY;
    }
    TFlowsAt(const TFlowsAt&) = delete;
    TFlowsAt& operator=(const TFlowsAt&) = delete;

private:
    struct TAt {
        TFlow* F;
        int Line;
        float CurY;
    };
    std::vector<TAt> FWas;
};

// Line Line of C's flow, below an edited block whose height changed, as
// PlaceLinesBelow's hook (TLineHook): the floats that open it move as far
// as the line above's end did, where that moves them exactly; a block that
// a float that stays reaches beside, at its old place or its new one, is
// laid out again at the new one (a plain block of inline content, as the
// edited one is), and so is one beside a float that moved otherwise than
// the line. Doc is the top of the flows the block's layout looks up to.
int PlaceBesideFloats(TElement& C, TElement& Doc, TFloatsOfFlow& Floats, int Line, float OldNext, float NewNext,
    float OldY, float NewY, float& OldH, float& NewH)
{
    TFlow& flow = *C.SelfFlow;
    TQzLineInfo& n = flow.Lines[size_t(Line)];
    const bool beside = std::min(OldY, NewY) < Floats.StayBottom;
    // A float at the head of a line was placed where the line above ended.
    for (TQzLineBlock* x = n.FirstBox ? n.FirstBox->PreviousBlock() : nullptr; x && x->Line == Line;
         x = x->PreviousBlock()) {
        TElement* e = x->E;
        if (!x->Has(trfOutofFlow) || !e || !Floats.Moving.count(e))
            continue;
        const plat::TRectF& r = e->FOuterRect;
        // Beside floats that stay, a float keeps its place where it lies
        // below those of its own side and fits beside the other side's.
        const int own = e->BaseStyle()->Float() == fLeft ? 0 : 1;
        const float oldTop = r.Top, oldBottom = r.Bottom, reach = std::fabs(e->CalcHeight()) + 64;
        if (oldTop != OldNext || x->Top != OldY || oldTop + (NewNext - OldNext) < Floats.SideStayBottom[own]
            || (beside && e->CalcWidth() + Floats.SideStayWidth[1 - own] > C.InnerWidth))
            return -1;
        const float d = NewNext - OldNext;
        if (MovesExactly(oldTop, d, reach) && MovesExactly(oldBottom, d, reach))
            e->OffsetRects(0, d);
        else {
            // Where the sums round, as a whole layout places it: its top
            // where the line above ends, its bottom from its height there
            // (the end of its own layout, then its move to its place). Its
            // bands are those of one map only, made from its box as it is.
            const auto bottomAt = [&](float Top) {
                const float bottom = Top + e->InnerHeight + e->InnerDeltaY() + e->OuterDeltaY();
                return Top + (bottom - Top);
            };
            if (FloatContext(C) != &C || bottomAt(oldTop) != oldBottom)
                return -1;
            e->OffsetRects(0, NewNext - oldTop);
            if (e->FOuterRect.Top != NewNext)
                return -1;
            e->FOuterRect.Bottom = bottomAt(NewNext);
            e->CalcRects();
        }
        // Its block stands at its line's top, as the line's others do.
        x->Top = NewY;
        Floats.Reaching.push_back({ oldTop, oldBottom, e->FOuterRect.Top - oldTop });
        Floats.Moved[e] = { e->FOuterRect.Top - oldTop, e->FOuterRect.Bottom - oldBottom };
        if (!PutBackMovedBands(Floats))
            return -1;
    }
    if (!beside) {
        // A line beside a float that moved as far as it did keeps its
        // breaks; beside one that the sums moved a little otherwise (far
        // down a page, where they round), it is laid out again as well.
        const float d = NewY - OldY;
        std::erase_if(Floats.Reaching, [&](const TFloatsOfFlow::TMove& M) { return M.Bottom <= OldY; });
        bool along = true;
        for (const TFloatsOfFlow::TMove& m : Floats.Reaching)
            along = along && !(m.Top < OldY + n.Height && m.D != d);
        if (along)
            return 0;
    }
    TElement* e = n.IsBlock && n.FirstBox ? n.FirstBox->E : nullptr;
    if (!e || Line == flow.LineCount() - 1 || e->FContainer != &C || e->LineBlocks.Count() != 1
        || e->LineBlocks[0] != n.FirstBox || !PlacedByItsContent(*e) || !SizedByItsFlow(*e) || !HoldsOnlyInlineLines(*e)
        || e->Flags.Contains(efHasOutOfFlowElements) || e->InnerHeight <= 0)
        return -1;
    TQzLineBlock& b = *n.FirstBox;
    const TPlaced was = TPlaced::Of(*e);
    OldH = PlaceAt(flow, Line, *e, OldY);
    if (!(TPlaced::Of(*e) == was))
        return -1;
    const float marginTop = e->MarginTop, marginBottom = e->MarginBottom, width = e->CalcWidth();
    const plat::TRectF content = e->SelfFlow->ContentRect;
    const int32_t oldInFlow = WidthInFlow(*e, e->ContentWidth);
    const float left = b.Left;
    const auto flags = b.Flags;
    const auto keepPlace = [&] {
        b.Left = left;
        b.Top = NewY;
        b.Line = Line;
        b.Flags = flags;
    };
    {
        const TFlowsAt at(*e, Doc, NewY);
        keepPlace();
        // Its lines were broken beside floats elsewhere.
        e->SelfFlow->ForgetLines();
        e->BeforeCalcLayout();
        e->OffsetRects(left - e->FOuterRect.Left, NewY - e->FOuterRect.Top);
        e->CalcLayout();
    }
    if (e->LineBlocks.Count() != 1 || e->LineBlocks[0] != &b)
        return -1;
    keepPlace();
    const plat::TRectF br = e->BorderRect();
    NewH = (br.Bottom - br.Top) + e->MarginTop + std::max(0.0f, e->MarginBottom);
    b.SetXSize(e->CalcWidth());
    b.SetYSize(e->CalcHeight());
    e->PositionBox(&flow);
    // The same edges as the edited block keeps, and the flow's width stays
    // where the block was not the widest line and is not now.
    const plat::TRectF& now = e->SelfFlow->ContentRect;
    const int32_t inFlow = WidthInFlow(*e, e->ContentWidth);
    if (e->MarginTop != marginTop || e->MarginBottom != marginBottom || e->CalcWidth() != width
        || e->InnerHeight <= 0 || !HoldsOnlyInlineLines(*e) || now.Left != content.Left || now.Top != content.Top
        || now.Right != content.Right || now.Bottom != e->CalcHeight()
        || (inFlow != oldInFlow && (inFlow > flow.ContentWidth || oldInFlow >= flow.ContentWidth)))
        return -1;
    return 1;
}

// A text of blank space that collapses between blocks: the last box pass
// left its blocks out of the flow's chain, or made none (blank space a box
// pass gives nothing of, and one new since, which would add nothing).
bool LeftOutOfTheChain(TElement& Text)
{
    auto* t = dynamic_cast<TTextElement*>(&Text);
    if (!t || t->Content().find_first_not_of(u" \t\n\r\f") != plat::String::npos)
        return false;
    if (Text.LineBlocks.Count() == 0)
        return t->WhiteSpace() == wsNormal || t->WhiteSpace() == wsNowrap;
    for (int i = 0; i < Text.LineBlocks.Count(); ++i)
        if (!Text.LineBlocks[i]->Has(trfHidden))
            return false;
    return true;
}

// A styled box of no display, without blocks (a script).
bool ShowsNothing(TElement& E)
{
    TBaseElementStyle* s = E.IsText() ? nullptr : E.BaseStyle();
    return s && s->Display() == dsNone && E.LineBlocks.Count() == 0;
}

// A block whose bottom margin alone meets the box below it: laid out, of
// inline content, not collapsing through.
bool PlainRunBlock(TElement& E)
{
    return E.SelfFlow && E.LineBlocks.Count() == 1 && E.InnerHeight > 0 && E.MarginTop >= 0 && E.MarginBottom >= 0
        && !E.CollapsesThrough() && HoldsOnlyInlineLines(E);
}

// The same of a box of blocks in flow (an article of paragraphs): the
// margins of the blocks inside that meet its own are its margins, as its
// layout at the run's place makes them.
bool RunBlock(TElement& E)
{
    return PlainRunBlock(E)
        || (E.SelfFlow && E.LineBlocks.Count() == 1 && E.InnerHeight > 0 && E.MarginTop >= 0 && E.MarginBottom >= 0
            && !E.CollapsesThrough() && HoldsOnlyFlowLines(E));
}

// How far E, a block of Owner's flow placed at B, takes the flow's content
// to each side as Owner's layout ends it in Owner's box: its line, and its
// box with its own content as its positioning extends the flow's
// (ExtendContentBounds). Taken together over the flow's blocks, these give
// that content's sides.
void SidesInFlow(TElement& Owner, TElement& E, const TQzLineBlock& B, float& Left, float& Right)
{
    const plat::TRectF border = E.BorderRect(), &content = E.SelfFlow->ContentRect;
    const float l = std::min({ B.Left, border.Left, content.Left });
    float r = std::max(B.Left + B.XSize(), border.Right);
    if (E.Style()->OverflowX() == eoVisible)
        r = std::max(r, content.Right);
    Left = Owner.LeftDelta() + std::min(0.0f, std::trunc(l));
    Right = std::max(Owner.CalcWidth(), std::ceil(r) + Owner.RightDelta());
}

// Some block of F's lines outside [From, To) takes its content as far as
// Content's Left (ToLeft) or Right (else). False also where a line there is
// one of inline content, whose reach is not measured here.
bool OthersReach(TFlow& F, int From, int To, const plat::TRectF& Content, bool ToLeft)
{
    for (int i = 0; i < F.LineCount(); ++i) {
        if (i >= From && i < To)
            continue;
        const TQzLineInfo& l = F.Lines[size_t(i)];
        TElement* e = l.IsBlock && l.FirstBox ? l.FirstBox->E : nullptr;
        if (!e || !e->SelfFlow || !e->Style())
            return false;
        float left = 0, right = 0;
        SidesInFlow(*F.Owner, *e, *l.FirstBox, left, right);
        if (ToLeft ? left == Content.Left : right == Content.Right)
            return true;
    }
    return false;
}

// A block's line and the width it gives its flow, as line placement makes
// them, with its box laid out at the line's place: a plain block of inline
// content, alone on its line, no float beside it, its margins not negative
// (so collapsed with the one above as CollapseTopMargin says). The flows
// above stand at the line of the box that holds Flow's owner.
bool PlaceRunBlock(TFlow& F, int Line, TElement& E, TQzLineBlock& B, const TQzLineInfo& Template, float Width,
    bool KeepPlace)
{
    TElement& owner = *F.Owner;
    if (!PlacedByItsContent(E) || !SizedByItsFlow(E) || E.FContainer != &owner || E.LineBlocks[0] != &B)
        return Refused();
    E.BeforeCalcLayout();
    // Auto side margins or a table align their line otherwise.
    TElementStyle* s = E.Style();
    if (E.MarginTop < 0 || E.MarginBottom < 0 || E.Tag() == u"table"
        || ((s->Present(cspMarginLeft) || s->Present(cspMargin))
            && (s->MarginLeft().GetAuto() || s->MarginRight().GetAuto())))
        return Refused();
    TQzLineInfo& line = F.Lines[size_t(Line)];
    const float keptY = line.Y, keptLift = line.Lift;
    line = Template;
    line.FirstBox = &B;
    line.IsBlock = true;
    if (!KeepPlace) {
        // Where the line above ends (NextLine), up by the collapsed margin.
        const TQzLineInfo& above = F.Lines[size_t(Line) - 1];
        F.Line = Line;
        F.CurY = above.Y + (above.Height + above.BottomMargin);
        line.Lift = E.CollapseTopMargin(F, E.MarginTop);
        line.Y = F.CurY - line.Lift;
    } else {
        // The run's first block, below the lines as they were: its margin
        // meets the same one above (its own is checked by the caller).
        line.Y = keptY;
        line.Lift = keptLift;
    }
    B.Line = Line;
    B.Top = line.Y;
    F.Line = Line;
    F.CurY = line.Y;
    E.OffsetRects(B.Left - E.FOuterRect.Left, line.Y - E.FOuterRect.Top);
    E.CalcLayout();
    const plat::TRectF br = E.BorderRect();
    line.Height = (br.Bottom - br.Top) + E.MarginTop + std::max(0.0f, E.MarginBottom);
    B.SetXSize(E.CalcWidth());
    B.SetYSize(E.CalcHeight());
    line.Width = PixelsToInt(std::ceil(B.LogicalWidth));
    E.PositionBox(&F);
    // As wide as the block that was there (its sideways reach is the
    // caller's).
    const plat::TRectF& content = E.SelfFlow->ContentRect;
    if (!RunBlock(E))
        return Refused();
    if (content.Bottom != E.CalcHeight())
        return Refused();
    if (B.XSize() != Width)
        return Refused();
    if (!NoFloatBeside(owner, line.Y, line.Y + E.CalcHeight()))
        return Refused();
    return true;
}

// The lines of Box's run of children from First on (Old: its children from
// First on as the edit began; those taken away since may be gone and are
// not read) are laid out again where the run stands, each a block line of
// its own, and the lines below are placed again as PlaceLinesBelow places
// them. Box's flow is one of block lines around the run, each of a plain
// block of inline content or a box of blocks in flow (RunBlock); the run's
// end is where the children that follow it are those that followed it
// before, and not before AtLeast of Old. False where any of it is other, or a line formed anew at an old
// place is not the one that stands there: the box is then laid out whole.
bool LayOutRun(TElement& Box, TElement& First, const std::vector<TElement*>& Old, const std::vector<float>& EndMargins,
    size_t AtLeast)
{
    TFlow& F = *Box.SelfFlow;
    if (Old.empty() || Old[0] != &First || First.Parent() != &Box || !Box.GetAttribute(u"align").empty()
        || Box.Tag() == u"center" || Box.Style()->Display() != dsBlock)
        return Refused();
    std::vector<TElement*> now;
    for (int i = 0; i < Box.Count(); ++i)
        if (TElement* e = ElementCast(Box.GetNode(i)); e && (e == &First || !now.empty()))
            now.push_back(e);
    size_t oldEnd = Old.size(), newEnd = now.size();
    while (oldEnd > std::max<size_t>(AtLeast, 1) && newEnd > 1 && Old[oldEnd - 1] == now[newEnd - 1])
        --oldEnd, --newEnd;
    // A run that ends the box gives its last margin to the box's end, which
    // the whole layout of the box makes.
    // Each child that follows still has its box of the last layout in the
    // flow (an address freed and taken again by a new box has none), or is
    // a blank text the box pass kept out of it, or shows nothing.
    TElement* after = nullptr;
    for (size_t k = oldEnd; k < Old.size(); ++k) {
        TElement* e = Old[k];
        if (ShowsNothing(*e))
            continue;
        if (!e->IsText()) {
            if (BlockLineOf(*e, F) < 0)
                return Refused();
            after = after ? after : e;
            continue;
        }
        if (!LeftOutOfTheChain(*e))
            return Refused();
    }
    if (!after || now.empty() || now[0] != &First)
        return Refused();
    const int a = BlockLineOf(First, F), s = BlockLineOf(*after, F);
    if (a < 0 || s <= a)
        return Refused();
    // Nothing came before First: the box before it is the one on the line
    // above (a new one has no line), with blank texts of the last layout
    // between.
    for (TQzNode* n = First.PreviousSibling();; n = n->PreviousSibling()) {
        TElement* e = ElementCast(n);
        if (e && ShowsNothing(*e))
            continue;
        if (!n || (e && !e->IsText())) {
            if (e ? BlockLineOf(*e, F) != a - 1 : a != 0)
                return Refused();
            break;
        }
        if (!e)
            continue;
        if (!LeftOutOfTheChain(*e))
            return Refused();
    }
    for (int i = a; i < s; ++i) {
        const TQzLineInfo& l = F.Lines[size_t(i)];
        if (!l.IsBlock || l.TopMargin != 0 || l.BottomMargin != 0)
            return Refused();
    }
    // The run now: blocks, and blank texts the last box pass left out of
    // the chain.
    std::vector<TElement*> run;
    for (size_t k = 0; k < newEnd; ++k) {
        TElement* e = now[k];
        if (!e->IsText()) {
            run.push_back(e);
            continue;
        }
        if (!LeftOutOfTheChain(*e))
            return Refused();
    }
    // The bottom margin the run's last block met the box below with.
    float endMargin = std::nanf("");
    for (size_t k = oldEnd; k-- > 0 && k < EndMargins.size();)
        if (EndMargins[k] != -std::numeric_limits<float>::infinity()) {
            endMargin = EndMargins[k];
            break;
        }
    if (oldEnd > EndMargins.size() || std::isnan(endMargin))
        return Refused();
    // The first block's line as placement made it, from its box as it was.
    TQzLineBlock& firstBlock = *First.LineBlocks[0];
    const TQzLineInfo kept = F.Lines[size_t(a)];
    {
        const plat::TRectF br = First.BorderRect();
        if (kept.Height != (br.Bottom - br.Top) + First.MarginTop + std::max(0.0f, First.MarginBottom)
            || kept.Width != PixelsToInt(std::ceil(firstBlock.LogicalWidth)) || kept.Align != thLeft
            || kept.LeftOffset != 0 || firstBlock.Top != kept.Y)
            return Refused();
    }
    // The flow's width is that of its widest line: of those outside the run
    // as they stand, or of the run's as laid out anew. The box's own content
    // width follows it where it was the flow's (nothing else in the box
    // reaches further) and is not clipped.
    int32_t others = 0;
    if (!MeasureOtherLines(F, a, others, s) || others > F.ContentWidth)
        return Refused();
    const int32_t oldWidth = F.ContentWidth;
    int32_t runWidth = 0;
    TQzLineBlock* const end = F.Lines[size_t(s)].FirstBox;
    const float oldLastY = F.Lines[size_t(s) - 1].Y, oldLastHeight = F.Lines[size_t(s) - 1].Height;
    const float marginTop = First.MarginTop, left = firstBlock.Left, width = firstBlock.XSize();
    // Line placement grows the flow's content rectangle in the coordinates
    // its owner's layout moves it from at the end: the run's blocks, as
    // wide as the first and their content within it, leave it as it
    // stands, where what reached its sides still does.
    const plat::TRectF flowContent = F.ContentRect;
    bool reachLeft = flowContent.Left == Box.LeftDelta(), reachRight = flowContent.Right == Box.CalcWidth();
    const auto flags = firstBlock.Flags;
    const int line = F.Line;
    const float curY = F.CurY;

    // From here on a refusal leaves the flow for the whole layout to redo.
    // The blocks between the first one's and the end leave the chain (those
    // of boxes taken away left it with them).
    for (TQzLineBlock* b = firstBlock.NextBlock(); b != end;) {
        if (!b)
            return Refused();
        TQzLineBlock* next = b->NextBlock();
        F.Unlink(b);
        b = next;
    }
    const int delta = int(run.size()) - (s - a);
    F.Lines.erase(F.Lines.begin() + a + 1, F.Lines.begin() + s);
    F.Lines.insert(F.Lines.begin() + a + 1, run.size() - 1, kept);
    for (TQzLineBlock* b = end; b; b = b->NextBlock()) {
        b->Line += delta;
        if (b == F.LastBlock)
            break;
    }
    TQzLineBlock* prev = nullptr;
    for (size_t k = 0; k < run.size(); ++k) {
        TElement& e = *run[k];
        const int at = a + int(k);
        e.CalcBoxes(nullptr);
        if (e.LineBlocks.Count() != 1)
            return Refused();
        TQzLineBlock& b = *e.LineBlocks[0];
        if (k > 0) {
            // A block of a box new to the flow joins the chain after the one
            // before.
            if (b.NextBlock() || b.PreviousBlock() || &b == F.FirstBlock)
                return Refused();
            TQzLineBlock* next = prev->NextBlock();
            prev->SetNextBlock(&b);
            b.SetNextBlock(next);
        } else if (&b != &firstBlock)
            return Refused();
        b.Left = left;
        b.Flags = flags;
        if (!PlaceRunBlock(F, at, e, b, kept, width, k == 0))
            return Refused();
        if (k == 0 && e.MarginTop != marginTop)
            return Refused();
        float sideLeft = 0, sideRight = 0;
        SidesInFlow(Box, e, b, sideLeft, sideRight);
        if (sideLeft < flowContent.Left || sideRight > flowContent.Right)
            return Refused();
        reachLeft = reachLeft || sideLeft == flowContent.Left;
        reachRight = reachRight || sideRight == flowContent.Right;
        runWidth = std::max({ runWidth, WidthInFlow(e, 0), WidthInFlow(e, e.ContentWidth) });
        prev = &b;
    }
    if (const int32_t width = std::max(others, runWidth); width != oldWidth) {
        if (Box.ContentWidth != float(oldWidth) || Box.Style()->OverflowX() == eoHidden)
            return Refused();
        F.ContentWidth = width;
        Box.ContentWidth = float(width);
    }
    // The line after the run keeps the margin its box collapsed with the
    // one above: the run's last block meets it with the margin the last
    // one did.
    const int next = s + delta;
    if ((!reachLeft && !OthersReach(F, a, next, flowContent, true))
        || (!reachRight && !OthersReach(F, a, next, flowContent, false)))
        return Refused();
    const TQzLineInfo& last = F.Lines[size_t(next) - 1];
    if (run.back()->MarginBottom != endMargin)
        return Refused();
    F.Line = line >= s ? line + delta : line;
    F.CurY = curY;
    const bool placed = PlaceLinesBelow(F, next - 1, oldLastHeight, last.Height, oldLastY);
    // Its end follows the box's (the caller's).
    const float bottom = F.ContentRect.Bottom;
    F.ContentRect = flowContent;
    F.ContentRect.Bottom = bottom;
    return placed;
}

// Numbers anew what lies in document order between First, a kept child
// whose index holds, and the first box after it that stood after the run
// as the edit began (Old: First's siblings from it on then, those taken
// away since not read; the run holds AtLeast of them, whose insides may
// have changed): the edit's content, the run's subtrees and the blocks new
// after it, in the room between the two indexes. A box new since has no
// blocks yet, which tells it from a kept one at an address freed and
// taken again. False, with nothing changed, where no such box follows
// within a few siblings past the run or the room does not hold them.
bool RenumberRun(TElement& First, const std::vector<TElement*>& Old, size_t AtLeast)
{
    constexpr size_t kLook = 8;
    const size_t from = std::max<size_t>(AtLeast, 1);
    if (Old.size() <= from || Old[0] != &First)
        return false;
    const auto after = Old.begin() + ptrdiff_t(from), to = Old.begin() + ptrdiff_t(std::min(Old.size(), from + kLook));
    const std::unordered_set<const TElement*> run(Old.begin() + 1, after);
    TElement* kept = nullptr;
    size_t looked = 0;
    for (TQzNode* n = First.NextSibling(); n && !kept && looked < kLook; n = n->NextSibling()) {
        TElement* e = ElementCast(n);
        if (!e || e->IsText() || e->LineBlocks.Count() == 0 || run.contains(e))
            continue;
        ++looked;
        if (std::find(after, to, e) != to)
            kept = e;
    }
    if (!kept || kept->Index <= First.Index)
        return false;
    std::vector<TElement*> between;
    for (TElement* e = First.NextElement(); e != kept; e = e->NextElement()) {
        if (!e)
            return false;
        between.push_back(e);
    }
    const int64_t step = (kept->Index - First.Index) / int64_t(between.size() + 1);
    if (step < 1)
        return false;
    for (size_t i = 0; i < between.size(); ++i)
        between[i]->Index = First.Index + step * int64_t(i + 1);
    return true;
}

} // namespace

const std::vector<TCodePlace>& PartialLayoutRefusals()
{
    return tRefusals;
}

void NotePartialLayoutRefused(const char* File, unsigned Line)
{
    tRefusals.clear();
    Refused(File, Line);
}

bool TQzDocument::CanLayOutBlocks()
{
    if (!SelfFlow || ColumnCount() > 1 || Flags.Contains(efVertical) || (FSizeFlags & sfHeightKnown))
        return false;
    // A filtered box's area is kept in document coordinates; boxes fixed to
    // the view keep theirs.
    for (const TQzFixedBox& box : FixedBoxes)
        if (!box.Fixed)
            return false;
    return true;
}

bool TQzDocument::LayOutEditedBlocks()
{
    tRefusals.clear();
    if (FEditedTexts.empty() || !CanLayOutBlocks())
        return Refused();
    std::vector<TElement*> blocks;
    for (TElement* t : FEditedTexts) {
        if (!t || !t->IsText() || t->Document != this || t->Flags.Contains(efDestroying))
            return Refused();
        // The boxes that hold an edit no longer have the lines a layout at
        // another width could keep.
        for (TElement* a = ElementCast(t->FContainer); a && a != this; a = ElementCast(a->FContainer)) {
            if (a->SelfFlow)
                a->SelfFlow->ForgetLines();
            if (a == a->FContainer)
                break;
        }
        TElement* p = LinesOwner(*t);
        if (!p || p == this)
            return Refused();
        if (std::find(blocks.begin(), blocks.end(), p) == blocks.end())
            blocks.push_back(p);
    }
    std::vector<plat::TRectF> content;
    for (TElement* p : blocks) {
        if (!p->SelfFlow || !HoldsOnlyInlineLines(*p))
            return Refused();
        content.push_back(p->SelfFlow->ContentRect);
    }
    return LayOutBlocks(blocks, content);
}

bool TQzDocument::BeginSubtreeEdit(TElement* Block, TElement* First, TElement* Last)
{
    FSubtreeEdit = {};
    // A call without a block only drops an edit begun.
    if (!Block)
        return false;
    tRefusals.clear();
    // Only where the last layout is that of the tree as it stands is the
    // block's subtree all there will be to lay out; an old subtree with
    // floats or positioned boxes in it may have shaped more than its block.
    if (Block == this || Block->Document != this || Calculating || Paged || !Surface || Surface->Paged())
        return Refused();
    if (!FLaidOutFrom || Changed() || NeedRecalc() || FNotedEdits > 0)
        return Refused();
    if (DependOnViewport || FLayoutBounded || LayoutBound > 0 || CountersMoved)
        return Refused();
    if (!Block->SelfFlow || !CanLayOutBlocks() || !HoldsOnlyFlowLines(*Block))
        return Refused();
    if (!(*FLaidOutFrom == LayoutInputs(Scene.ViewPort)))
        return Refused();
    FSubtreeEdit = TSubtreeEdit {};
    FSubtreeEdit.Block = Block;
    FSubtreeEdit.Content = Block->SelfFlow->ContentRect;
    FSubtreeEdit.IndexesHeld = !IndexesStale;
    if (First && First->Parent() == Block) {
        FSubtreeEdit.First = First;
        for (int i = 0; i < Block->Count(); ++i)
            if (TElement* e = ElementCast(Block->GetNode(i)); e && (e == First || !FSubtreeEdit.Children.empty()))
                FSubtreeEdit.Children.push_back(e);
        if (Last && Last != First && Last->Parent() == Block) {
            const auto at = std::find(FSubtreeEdit.Children.begin(), FSubtreeEdit.Children.end(), Last);
            if (at != FSubtreeEdit.Children.end())
                FSubtreeEdit.RunAtLeast = size_t(at - FSubtreeEdit.Children.begin()) + 1;
        }
        // A run ends within the first few past its known end (a block split
        // in two, two joined).
        const size_t ends = FSubtreeEdit.RunAtLeast - 1 + 4;
        for (size_t k = 0; k < std::min(ends, FSubtreeEdit.Children.size()); ++k) {
            TElement& e = *FSubtreeEdit.Children[k];
            FSubtreeEdit.EndMargins.push_back(e.IsText()   ? -std::numeric_limits<float>::infinity()
                    : RunBlock(e)      ? e.MarginBottom
                                       : std::nanf(""));
        }
    }
    return true;
}

bool TQzDocument::LaidOutAsItStands() const
{
    return FLaidOutFrom && !Changed() && !NeedRecalc() && FNotedEdits == 0 && *FLaidOutFrom == LayoutInputs(Scene.ViewPort);
}

void TQzDocument::FinishSubtreeEdit(TElement* Block)
{
    const bool begun = Block && FSubtreeEdit.Block == Block && Block->Document == this;
    if (!begun) {
        FSubtreeEdit = {};
        // Styled here also on a page so large that its changes no longer
        // mark the subtree for restyling.
        CheckIndexes();
        if (Block && Block->Document == this)
            Block->RefreshStyle();
        Recalc();
        return;
    }
    TElement* first = FSubtreeEdit.First && FSubtreeEdit.First->Parent() == Block ? FSubtreeEdit.First : nullptr;
    // Numbered before the style pass, which may count them: of a run, the
    // run alone (a page's body holds the whole page).
    if (FSubtreeEdit.IndexesHeld
        && ((first && RenumberRun(*first, FSubtreeEdit.Children, FSubtreeEdit.RunAtLeast)) || RenumberSubtree(*Block)))
        IndexesStale = false;
    else
        CheckIndexes();
    // Kept children may stand at other places among new siblings now, and
    // place selectors (":last-child", "+") answer them anew. The block
    // keeps its own style (its tag and attributes stay), and with it the
    // margins its last layout collapsed into it.
    // Kept children of a run given its end may have changed anywhere
    // inside: they are styled again whole. (Those taken away are only
    // compared, never read.)
    if (first && FSubtreeEdit.RunAtLeast > 1) {
        const std::unordered_set<const TElement*> run(
            FSubtreeEdit.Children.begin(), FSubtreeEdit.Children.begin() + std::ptrdiff_t(FSubtreeEdit.RunAtLeast));
        for (int i = first->NodeIndex(); i < Block->Count(); ++i)
            if (auto* c = dynamic_cast<TStyledHTMLNode*>(Block->GetNode(i)); c && run.count(ElementCast(c)))
                c->SetFlag(efStyleCalculated, false, false, true, nullptr);
    }
    // Of a run of a page's children, only the run and the kept children
    // the sheets' place rules reach from it are styled again; the others,
    // and all inside them, keep their styles unvisited (the edit lies
    // within the run). Counters a restyle steps want the whole walk.
    std::vector<TElement*> reached;
    if (first && Block->StyleCalculated() && FMarkedWithin.empty() && !FStylesWait && !FDeferringStyles
        && !CountersMoved && !CounterStepsSeen && !Block->Flags.Contains(efHasCounters)
        && MarkPlaceReach(*Block, first, &reached)) {
        // A box whose margin took a child's in the last layout (a heading's
        // at the top of an article) counts its margins in its edges from
        // then on, which its style records; a restyle that lays the box out
        // as before must keep that, or the box placed again comes out short
        // by its margins. Kept boxes are those before the run and those
        // that stood after its first one as the edit began.
        const std::unordered_set<const TElement*> after(
            FSubtreeEdit.Children.begin(), FSubtreeEdit.Children.end());
        std::vector<TElement*> marginsSet;
        bool before = true;
        for (int i = 0; i < Block->Count(); ++i) {
            TElement* e = ElementCast(Block->GetNode(i));
            if (!e || e->IsText())
                continue;
            before = before && e != first;
            if (e != first && (before || after.contains(e)) && e->BaseStyle()
                && e->BaseStyle()->GeneralProps.Contains(cgMargin))
                marginsSet.push_back(e);
        }
        // The run's layout moves the kept boxes as they are: one whose new
        // style lays out otherwise (a margin, not a colour) has the block
        // laid out whole.
        bool keptRelaid = false;
        for (TElement* e : reached) {
            const bool was = NeedRecalc();
            SetNeedRecalc(false);
            e->RefreshStyle();
            keptRelaid = keptRelaid || NeedRecalc();
            SetNeedRecalc(was || NeedRecalc());
        }
        if (keptRelaid)
            FSubtreeEdit.First = nullptr;
        struct TMarksOff {
            std::unordered_set<const TElement*>& Within;
            bool& Only;
            ~TMarksOff()
            {
                Within.clear();
                Only = false;
            }
        } marksOff { FMarkedWithin, FMarkedOnly };
        for (TQzNode* n = Block; n; n = n->Parent())
            if (const TElement* a = ElementCast(n))
                FMarkedWithin.insert(a);
        FMarkedOnly = true;
        Block->RefreshStyle();
        if (!keptRelaid)
            for (TElement* e : marginsSet)
                if (TBaseElementStyle* s = e->BaseStyle();
                    e->Parent() == Block && s && !s->GeneralProps.Contains(cgMargin)) {
                    s->GeneralProps.Include(cgMargin);
                    e->CalcRects();
                }
    } else {
        for (int i = 0; i < Block->Count(); ++i)
            if (auto* c = dynamic_cast<TStyledHTMLNode*>(Block->GetNode(i)))
                c->SetFlag(efStyleCalculated, false, false, true, nullptr);
        Block->RefreshStyle();
        // Any kept child may lay out otherwise now.
        FSubtreeEdit.First = nullptr;
    }
    // What the edit marked for a style pass or a relayout lies in the
    // block's subtree, styled now; the tree was laid out at the beginning.
    // Counters it moved are counted again by a whole layout only.
    if (!CountersMoved) {
        SetChanged(false);
        SetNeedRecalc(false);
    }
    struct TForget {
        TSubtreeEdit& Edit;
        ~TForget() { Edit = {}; }
    } forget { FSubtreeEdit };
    FSubtreeEdit.Finishing = true;
    CalcSize(Scene.ViewPort);
    fCacheReady = false;
}

bool TQzDocument::LayOutSubtree()
{
    tRefusals.clear();
    TElement* p = FSubtreeEdit.Block;
    if (!p || p == this || p->Document != this || p->Flags.Contains(efDestroying) || !CanLayOutBlocks())
        return Refused();
    for (TElement* a = p; a && a != this; a = ElementCast(a->FContainer)) {
        if (a->SelfFlow)
            a->SelfFlow->ForgetLines();
        if (a == a->FContainer)
            break;
    }
    return LayOutBlocks({ p }, { FSubtreeEdit.Content });
}

bool TQzDocument::LayOutBlocks(const std::vector<TElement*>& blocks, const std::vector<plat::TRectF>& ContentBefore)
{
    std::vector<TElement*> path;
    for (TElement* p : blocks)
        for (TElement* x = p; x && x != this; x = ElementCast(x->FContainer)) {
            path.push_back(x);
            if (x == x->FContainer)
                break;
        }
    if (!FOutOfFlowBoxes)
        FOutOfFlowBoxes = OutOfFlowBoxes(*this);
    // Floats of the edited block's own flow: the block is laid out beside
    // them by the float maps, which must show every float where it stands.
    std::optional<TFloatsOfFlow> floats;
    if (!OutOfFlowBoxesStay(*FOutOfFlowBoxes, path, blocks)) {
        std::vector<TElement*> others;
        TElement* c = blocks.size() == 1 ? ElementCast(blocks[0]->FContainer) : nullptr;
        floats.emplace();
        if (FFloatBandsStale || !c || c == blocks[0] || FSubtreeEdit.Finishing
            || !FloatsOfFlow(*blocks[0], *c, *FOutOfFlowBoxes, others, *floats)
            || !OutOfFlowBoxesStay(others, path, blocks))
            return Refused();
    }
    bool linesMoved = false;

    for (size_t k = 0; k < blocks.size(); ++k) {
        TElement* p = blocks[k];
        // Everything on the way up, before anything moves (the block's own
        // lines as they were are the caller's to check).
        if (!PlacedByItsContent(*p) || !SizedByItsFlow(*p) || p->InnerHeight <= 0)
            return Refused();
        for (TElement *x = p, *a = ElementCast(p->FContainer); x != this; x = a, a = ElementCast(a->FContainer)) {
            if (!a || a == x || !a->SelfFlow || BlockLineOf(*x, *a->SelfFlow) < 0 || !EndsAtLastLine(*a->SelfFlow))
                return Refused();
            if (a == this)
                break;
            const TFlow& f = *a->SelfFlow;
            if (!SizedByItsFlow(*a) || !PlacedByItsContent(*a) || a->ContentHeight != f.Bottom
                || f.ContentRect.Bottom != a->CalcHeight())
                return Refused();
        }
        const plat::TRectF& outer = FLaidOutBox.Outer;
        if (FLaidOutBox.ContentHeight != SelfFlow->Bottom || SelfFlow->ContentRect.Bottom != outer.Bottom - outer.Top)
            return Refused();

        TElement& c = *ElementCast(p->FContainer);
        TFlow& flow = *c.SelfFlow;
        TQzLineBlock& b = *p->LineBlocks[0];
        const int line = b.Line;
        const float oldHeight = p->CalcHeight(), oldWidth = p->CalcWidth();
        const float marginTop = p->MarginTop, marginBottom = p->MarginBottom;
        const int32_t oldInFlow = WidthInFlow(*p, p->ContentWidth);
        const plat::TRectF oldContent = ContentBefore[k];
        if (oldContent.Bottom != oldHeight || (!floats && !NoFloatBeside(c, b.Top, b.Top + oldHeight)))
            return Refused();
        // The block's line as placement made it, from the block's content
        // as it was.
        const TPlaced placed = TPlaced::Of(*p);
        const float oldLine = PlaceAt(flow, line, *p, flow.Lines[size_t(line)].Y);
        if (!(TPlaced::Of(*p) == placed))
            return Refused();
        // The floats after the block go back into the maps as each is
        // placed again below it; none of them reaches up beside it.
        if (floats && !TakeOutMovingBands(c, *floats))
            return Refused();
        // The block stays where its container's lines put it.
        const float left = b.Left, top = b.Top;
        const auto flags = b.Flags;
        // A subtree edit of a run of the block's children lays out that run
        // alone; the block's box follows its flow's new end.
        const bool run = FSubtreeEdit.Finishing && FSubtreeEdit.First && p == FSubtreeEdit.Block;
        if (run && p->ContentHeight != p->SelfFlow->Bottom)
            return Refused();

        // The block's line block where its container's lines put it, after
        // the box pass made anew when Pass.
        const auto keepPlace = [&](bool Pass) {
            if (Pass)
                p->CalcBoxes(nullptr);
            if (p->LineBlocks.Count() != 1 || p->LineBlocks[0] != &b)
                return Refused();
            b.Left = left;
            b.Top = top;
            b.Line = line;
            b.Flags = flags;
            return true;
        };
        if (!keepPlace(!run))
            return Refused();
        // What line placement measures of the block before its layout (a
        // run keeps the box pass, and with it the content width of the
        // last layout, which its own sets anew).
        int32_t measured = WidthInFlow(*p, run ? 0 : p->ContentWidth);
        {
            // Margins of blocks inside that meet the block's look at the
            // lines above it in the flows on the way up: each flow stands
            // at the line of the box it holds, as while a whole layout
            // lays that box out.
            struct TAt {
                TFlow* F;
                int Line;
                float CurY;
            };
            std::vector<TAt> was;
            struct TPutBack {
                std::vector<TAt>& Was;
                ~TPutBack()
                {
                    for (const TAt& a : Was)
                        a.F->Line = a.Line, a.F->CurY = a.CurY;
                }
            } putBack { was };
            for (TElement *x = p, *a = &c;; x = a, a = ElementCast(a->FContainer)) {
                TFlow& f = *a->SelfFlow;
                const int at = BlockLineOf(*x, f);
                was.push_back({ &f, f.Line, f.CurY });
                f.Line = at;
                f.CurY = f.Lines[size_t(at)].Y;
                if (a == this)
                    break;
            }
            if (run && LayOutRun(*p, *FSubtreeEdit.First, FSubtreeEdit.Children, FSubtreeEdit.EndMargins,
                           FSubtreeEdit.RunAtLeast)) {
                NoteLines(*this, *p->SelfFlow, 0, -1, false);
                p->ContentHeight = p->SelfFlow->Bottom;
                PlaceAt(flow, line, *p, flow.Lines[size_t(line)].Y);
            } else {
                // A run that cannot be laid out alone (what follows it may be
                // a box its place does not give again) is laid out with its
                // whole block: the box pass and the lines of the block's flow
                // are made anew, whatever the run left of them. A page's body
                // with a long run (many articles formatted) is left to the
                // whole layout, which takes back the boxes nothing touched
                // instead of making the page's all anew.
                if (run) {
                    if (FSubtreeEdit.RunAtLeast > 1 && p == BodyElement)
                        return Refused();
                    if (!keepPlace(true))
                        return Refused();
                    measured = WidthInFlow(*p, p->ContentWidth);
                }
                p->BeforeCalcLayout();
                p->OffsetRects(b.Left - p->FOuterRect.Left, b.Top - p->FOuterRect.Top);
                p->CalcLayout();
                // Its own lines are all made anew.
                NoteLines(*this, *p->SelfFlow, 0, -1, false);
            }
        }
        const plat::TRectF br = p->BorderRect();
        const float newLine = (br.Bottom - br.Top) + p->MarginTop + std::max(0.0f, p->MarginBottom);
        b.SetXSize(p->CalcWidth());
        b.SetYSize(p->CalcHeight());
        p->PositionBox(&flow);

        // The block's edges: the same margins, width and sideways extent,
        // still some height, its content inside it.
        const plat::TRectF& content = p->SelfFlow->ContentRect;
        const int32_t inFlow = std::max(measured, WidthInFlow(*p, p->ContentWidth));
        if (p->MarginTop != marginTop || p->MarginBottom != marginBottom || p->CalcWidth() != oldWidth
            || p->InnerHeight <= 0 || !(FSubtreeEdit.Finishing ? HoldsOnlyFlowLines(*p) : HoldsOnlyInlineLines(*p))
            || content.Left != oldContent.Left
            || content.Top != oldContent.Top || content.Right != oldContent.Right
            || content.Bottom != p->CalcHeight()
            || (!floats && !NoFloatBeside(c, b.Top, b.Top + p->CalcHeight())))
            return Refused();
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
                    return Refused();
                f.ContentWidth = std::max(others, now);
            }
            if (a == this) {
                // The document's own also holds how far the boxes reach.
                if (FLaidOutBox.ContentWidth != std::max(BoxExtentsWidth, float(before)))
                    return Refused();
                FLaidOutBox.ContentWidth = std::max(BoxExtentsWidth, float(f.ContentWidth));
                break;
            }
            // A box that clips sideways does not take its flow's width as
            // its content's: the boxes above it measure it as before.
            if (f.ContentWidth == before || a->Style()->OverflowX() == eoHidden)
                break;
            if (a->ContentWidth != float(before))
                return Refused();
            was = WidthInFlow(*a, a->ContentWidth);
            a->ContentWidth = float(f.ContentWidth);
            now = WidthInFlow(*a, a->ContentWidth);
        }

        // Where several blocks were edited, one may lie inside another's
        // lines: the notes would not tell which were made anew.
        const bool exact = blocks.size() == 1;
        const float dh = p->CalcHeight() - oldHeight;
        if (dh == 0 && newLine == oldLine) {
            NoteLines(*this, flow, line, line, exact);
            // Nothing below moves.
            if (floats) {
                for (const TStyledHTMLNode* e : floats->Moving)
                    floats->Moved[e] = { 0.0f, 0.0f };
                if (!PutBackMovedBands(*floats) || !MovedBandsBack(c, *floats, flow.Bottom))
                    return false;
            }
            continue;
        }
        linesMoved = true;
        if (dh < 0)
            for (TElement *x = p, *a = &c;; x = a, a = ElementCast(a->FContainer)) {
                // What ends above the block must not end below the new end,
                // nor what overflows it (a float hanging out of an empty box
                // above may, as long as it ends above the new end).
                const TFlow& f = *a->SelfFlow;
                const int at = BlockLineOf(*x, *a->SelfFlow);
                for (int i = 0; i < at; ++i) {
                    const TQzLineInfo& l = f.Lines[size_t(i)];
                    if (l.Y + l.Height + l.BottomMargin > f.Bottom + dh)
                        return Refused();
                    TElement* e = l.IsBlock && l.FirstBox ? l.FirstBox->E : nullptr;
                    if (e && (e->FOuterRect.Bottom > f.Bottom + dh
                                 || (e->SelfFlow && e->FOuterRect.Top + e->SelfFlow->ContentRect.Bottom > f.Bottom + dh)))
                        return Refused();
                }
                if (a == this)
                    break;
            }
        // Each flow on the way up places its lines below the block again,
        // and its owner's box follows its new end.
        float xOld = oldLine, xNew = newLine;
        const TLineHook besideFloats = [&](int Line, float OldNext, float NewNext, float OldY, float NewY, float& OldH,
                                           float& NewH) {
            return PlaceBesideFloats(c, *this, *floats, Line, OldNext, NewNext, OldY, NewY, OldH, NewH);
        };
        for (TElement *x = p, *a = &c;; x = a, a = ElementCast(a->FContainer)) {
            TFlow& f = *a->SelfFlow;
            const bool own = a == &c && floats;
            NoteLines(*this, f, BlockLineOf(*x, f), f.LineCount() - 1, exact);
            if (!PlaceLinesBelow(f, BlockLineOf(*x, f), xOld, xNew, std::nanf(""), own ? &besideFloats : nullptr)
                || (own && !MovedBandsBack(c, *floats, f.Bottom)))
                return Refused();
            if (a == this)
                break;
            TFlow& g = *ElementCast(a->FContainer)->SelfFlow;
            const int at = BlockLineOf(*a, g);
            const TPlaced had = TPlaced::Of(*a);
            const float y = g.Lines[size_t(at)].Y;
            xOld = PlaceAt(g, at, *a, y);
            if (!(TPlaced::Of(*a) == had))
                return Refused();
            a->ContentHeight = f.Bottom;
            xNew = PlaceAt(g, at, *a, y);
            f.ContentRect.Bottom = a->CalcHeight();
        }
        // The document's box from its flow's new end, as the end of its
        // layout makes it; first from the old one, which must give the box
        // it has.
        const auto endDocument = [&](float Height) {
            FOuterRect = FLaidOutBox.Outer;
            ContentHeight = Height;
            InnerHeight = std::max(MinHeight(), std::min(ContentHeight, MaxHeight()));
            FOuterRect.Bottom = FOuterRect.Top + InnerHeight + InnerDeltaY() + OuterDeltaY();
            CalcRects();
        };
        endDocument(FLaidOutBox.ContentHeight);
        if (FOuterRect.Bottom != FLaidOutBox.Outer.Bottom || InnerHeight != FLaidOutBox.InnerHeight)
            return Refused();
        endDocument(SelfFlow->Bottom);
        FLaidOutBox.Outer = FOuterRect;
        FLaidOutBox.InnerHeight = InnerHeight;
        FLaidOutBox.ContentHeight = ContentHeight;
        SelfFlow->ContentRect.Bottom = FLaidOutBox.Outer.Bottom - FLaidOutBox.Outer.Top;
    }

    // Floats that moved in boxes that moved left their bands behind.
    if (linesMoved && !floats)
        for (TElement* e : *FOutOfFlowBoxes)
            if (e->BaseStyle()->Float() != fNone) {
                FFloatBandsStale = true;
                break;
            }
    FOuterRect = FLaidOutBox.Outer;
    InnerHeight = FLaidOutBox.InnerHeight;
    ContentWidth = FLaidOutBox.ContentWidth;
    ContentHeight = FLaidOutBox.ContentHeight;
    CalcRects();
    if (TQzLineBlock* b = LineBlocks.Count() > 0 ? LineBlocks[0] : nullptr) {
        UpdateBlockSize(*b);
        b->SetAscent(b->LogicalHeight());
    }
    return true;
}

} // namespace qz

// The content of a box: its list marker and the blocks of its own flow,
// in the z-index passes of its stacking context. Adjacent text blocks of a
// line are joined into one run, so that a canvas that lays text out draws
// a whole line at once, with colour and decoration ranges on the run.

#include <algorithm>
#include <cmath>

#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/layout/layoutkinds.h"
#include "htmldraw/paint/paintvisits.h"
#include "htmldraw/paint/textpaint_p.h"
#include "qzcanvas/canvas/canvas.h"

namespace qz {

using enum TQzTextRunFlag;

namespace {

TTextElement* TextElementOf(TQzLineBlock* B)
{
    return B && B->E && B->E->IsText() ? static_cast<TTextElement*>(B->E) : nullptr;
}

bool MaskedIsText(TQzTextRunFlags F, TQzTextRunFlags Mask)
{
    return F * Mask == TQzTextRunFlags { trfText };
}

// Text that is neither hidden nor an inline marker.
bool VisibleText(const TQzLineBlock* B)
{
    return MaskedIsText(B->Flags, { trfText, trfInlineStart, trfInlineEnd, trfHidden });
}

bool HasWordSpacing(TElement* E)
{
    TBaseElementStyle* s = E ? E->BaseStyle() : nullptr;
    return s && s->Present(cspWordSpacing);
}

bool Ellipsis(TElement* E)
{
    TBaseElementStyle* s = E ? E->BaseStyle() : nullptr;
    return s && s->TextOverflow() == toEllipsis;
}


// Content without extent (empty boxes only) lies where its corner is: a
// rectangle of no area overlaps no view.
plat::TRectF ContentInView(plat::TRectF R)
{
    R.Right = std::max(R.Right, R.Left + 1);
    R.Bottom = std::max(R.Bottom, R.Top + 1);
    return R;
}

// The working state of one DrawInnerElements call.
class TFlowPainter {
public:
    TFlowPainter(TElement& ASelf, TFlow& AFlow, const TQzDrawInfo& ADI);

    void DrawPaged();
    void DrawFlowBlocks(int32_t Z);

private:
    // Paints B (and the blocks its text run takes in); the last block
    // painted.
    TQzLineBlock* DrawBlock(TQzLineBlock* B, int32_t Z, bool Runs);
    // The first block in the chain on Line or a later line.
    TQzLineBlock* LineStart(size_t Line) const;
    // A text block of the run, and where its characters start in the run.
    struct TRunPart {
        TQzLineBlock* B;
        int32_t P;
    };

    void DrawTextRun();
    bool Joins(TQzLineBlock* N, TQzLineBlock* S, TQzLineBlock* Current, TQzLineBlock* Last, TTextElement& E) const;
    void RunLayers(const std::vector<TRunPart>& Parts, TTextElement& E, TQzTextObject* TO, bool& Draw,
        plat::TRectF& SelRect, bool& Selected);
    void TrackSelection(TQzLineBlock* T, TTextElement& TE, plat::TRectF& SelRect, bool& Selected);
    bool UsesRuns() const { return TextLayouts || SimpleLayouts; }

    TElement& Self;
    TFlow& F;
    TQzDrawInfo DI2;
    TQzDocument* Doc;
    TQzCanvas* C;
    TQzLineBlock* Current = nullptr;
    // The characters of the run being drawn, after an ellipsis cut.
    int32_t RunLength = 0;
    bool TextLayouts = false, SimpleLayouts = false;
    TQzTextRunFlags JoinMask { trfText };
};

TFlowPainter::TFlowPainter(TElement& ASelf, TFlow& AFlow, const TQzDrawInfo& ADI)
    : Self(ASelf)
    , F(AFlow)
    , DI2(ADI)
    , Doc(ASelf.Document)
    , C(ASelf.Document->Surface.get())
{
    const TQzCanvasFlags flags = Doc->CanvasClass()->GetFlags();
    TextLayouts = flags.Contains(TQzCanvasFlag::qcfSupportsTextLayouts);
    SimpleLayouts = flags.Contains(TQzCanvasFlag::qcfSupportsSimpleLayouts);
    Self.AddContentOffset(DI2.CX, DI2.CY);
    TBaseElementStyle* s = Self.BaseStyle();
    if ((s && s->TextAlign() == thJustify) || (F.FirstBlock && HasWordSpacing(F.FirstBlock->E)))
        JoinMask = { trfText, trfSpace, trfBlank };
}

void TFlowPainter::DrawPaged()
{
    if (F.FirstBlocktoPrint == F.LastBlocktoPrint)
        return;
    TBaseElementStyle* s = Self.BaseStyle();
    const bool link = s && (s->CurrentPC & (uint32_t(1) << unsigned(pcLink)));
    if (link)
        Self.DrawLinkAreas();
    bool unfinished = false;
    for (TQzLineBlock* b = F.FirstBlocktoPrint; b && b != F.LastBlocktoPrint; b = b->NextBlock()) {
        TBaseElementStyle* bs = b->E ? b->E->BaseStyle() : nullptr;
        // Running and fixed boxes are the page's own: the page loop paints
        // a running box on every page, a fixed one on the page that holds
        // its place in the flow.
        const bool fixed = bs && bs->Position() == epFixed && !b->IsText();
        const bool running = bs && (bs->Position() == epRunning || fixed);
        if (fixed && b->E && b->E->FirstRun() == b)
            Doc->FixedDue.push_back(b->E);
        // The last block of the run drawn from b; only a run drawn here may
        // move the loop on (a hidden text block draws none, and a run drawn
        // earlier lies behind it).
        TQzLineBlock* runEnd = nullptr;
        if (!b->Has(trfHidden) && (b->IsText() || !running) && b->E) {
            if (b->IsText() && UsesRuns()) {
                Current = b;
                DrawTextRun();
                runEnd = Current;
            } else
                b->E->DrawRun(&F, b, DI2);
        }
        TElement* e = b->E;
        if (!unfinished && !b->Has(trfInlineEnd) && e && e->Flags.Contains(efCompletelyDrawn))
            F.FirstNonPrintedBlock = b->NextBlock();
        else if (e && !e->Flags.Contains(efCompletelyDrawn) && e->SelfFlow && bs && bs->Position() != epAbsolute
            && !running)
            unfinished = true;
        if (runEnd)
            b = runEnd;
    }
    if (link)
        C->EndLink();
    if (!unfinished)
        F.FirstNonPrintedBlock = F.LastBlocktoPrint;
}

// A box below E is placed against a box other than its container (an
// absolute, fixed or running one). Floats, the other boxes the out-of-flow
// mark stands for, lie in their container's content, which E's band holds.
bool HoldsPositioned(TElement& E)
{
    bool found = false;
    WalkBelow(&E, [&](TQzNode* N) {
        TElement* d = ElementCast(N);
        TBaseElementStyle* s = d && !d->IsText() ? d->BaseStyle() : nullptr;
        if (!s)
            return TQzWalkStep::Skip;
        found = layout::OutOfFlowPosition(s->Position());
        if (found)
            return TQzWalkStep::Stop;
        return d->Flags.Contains(efHasOutOfFlowElements) ? TQzWalkStep::Descend : TQzWalkStep::Skip;
    });
    return found;
}

// An inline box paints the rectangles of all its lines at its first
// block: its band runs from its first line to its last. Boxes moved by
// an offset, or laid out in vertical lines, are left to paint whatever the
// view.
bool BandedInline(TElement& E, TBaseElementStyle& S)
{
    return S.Display() == dsInline && !E.IsReplacedElement() && S.Position() == epStatic
        && !E.Flags.Contains(efVertical) && E.LineBlocks.Count() >= 1;
}

// Painting this block can lie outside the band of its own line.
bool Escapes(const TQzLineBlock* B)
{
    TElement* e = B->E;
    TBaseElementStyle* s = e->BaseStyle();
    if (!s)
        return true;
    // Text shadows are taken into the band.
    if (B->IsText())
        return false;
    TElementStyle* es = e->Style();
    // Shadows, outlines, floats and relatively positioned boxes stay: their
    // bands take in the shadow's and the outline's reach and the box where
    // it was placed (a relative offset moves the box itself).
    if (!es || layout::OutOfFlowPosition(es->Position()) || es->HasTransform() || es->Present(cspFilter))
        return true;
    if (e->Flags.Contains(efDesignerSelected) || e->Flags.Contains(efDragMoved)
        || (e->Flags.Contains(efHasOutOfFlowElements) && HoldsPositioned(*e)))
        return true;
    return es->Display() == dsInline && !e->IsReplacedElement() && !BandedInline(*e, *es);
}

// The band a block that does not escape paints in, with room for glyphs
// taller than their line and for rounding.
void Band(const TQzLineBlock* B, float& Top, float& Bottom)
{
    const plat::TRectF r = B->R();
    float h = r.Height();
    TElement& e = *B->E;
    TBaseElementStyle* s = e.BaseStyle();
    if (B->IsText()) {
        const float reach = s ? layout::TextShadowReach(*s) : 0;
        Top = r.Top - h - 4 - reach;
        Bottom = r.Top + 2 * h + 4 + reach;
        return;
    }
    if (s && s->Display() == dsInline && !e.IsReplacedElement()) {
        // Every block of the box takes the band of all its lines, from its
        // first block's top to its last's bottom, grown by the padding and
        // borders the lines leave out and by as much again as its content.
        const plat::TRectF first = e.LineBlocks[0]->R();
        const plat::TRectF last = e.LineBlocks[e.LineBlocks.Count() - 1]->R();
        const float inner = std::max({ e.InnerHeight, first.Height(), last.Height() });
        const float reach = std::max({ layout::BoxShadowReach(*s), layout::OutlineReach(*s),
            layout::TextShadowReach(*s) });
        Top = std::min(first.Top, last.Top) - e.PaddingTop - e.BorderTop - inner - 4 - reach;
        Bottom = std::max(first.Bottom, last.Bottom) + e.PaddingBottom + e.BorderTop + e.BorderBottom + inner + 4
            + reach;
        return;
    }
    h = std::max(h, e.FOuterRect.Height());
    Top = r.Top - h - 4;
    Bottom = r.Top + h + r.Height() + 4;
    // A float paints where it was placed, which can lie below its line; so
    // does a relatively positioned box, moved by its offset. A negative top
    // margin pulls the border box up above the top of the margin box, as
    // far as it likes.
    const plat::TRectF border = e.BorderRect();
    Top = std::min({ Top, e.FOuterRect.Top - 4, border.Top - 4 });
    Bottom = std::max({ Bottom, e.FOuterRect.Bottom + 4, border.Bottom + 4 });
    // Content that overflows the box (its floats too) paints beyond it, as
    // far as its flow's extent, where the box's painting of it stops: taken
    // from the margin box's top upwards and from the content's top
    // downwards, so that it holds whichever the extent is measured from.
    if (TFlow* f = e.SelfFlow.get(); f && f->FirstBlock) {
        Top = std::min(Top, e.FOuterRect.Top + f->ContentRect.Top - 4);
        Bottom = std::max(Bottom, e.FOuterRect.Top + e.TopDelta() + e.VDelta + f->ContentRect.Bottom + 4);
    }
    if (s) {
        const float reach = std::max(layout::BoxShadowReach(*s), layout::OutlineReach(*s));
        Top -= reach;
        Bottom += reach;
    }
}

// How far B paints beyond its own rectangle.
float Overhang(const TQzLineBlock* B)
{
    TElement& e = *B->E;
    TBaseElementStyle* s = e.BaseStyle();
    if (!s)
        return 0;
    if (B->IsText())
        return layout::TextShadowReach(*s);
    float reach = std::max(layout::BoxShadowReach(*s), layout::OutlineReach(*s));
    if (s->Display() == dsInline && !e.IsReplacedElement())
        reach = std::max(reach, layout::TextShadowReach(*s))
            + std::max(e.PaddingTop + e.BorderTop, e.PaddingBottom + e.BorderTop + e.BorderBottom);
    return reach;
}

constexpr float kFar = 1e9f;

// The running reaches from the lines' own bands.
void SpreadReaches(TFlow::TPaintIndex& X, const float* Bottom, const float* Top)
{
    const size_t n = X.Lines;
    float* const reachBottom = X.ReachBottom();
    float* const reachTop = X.ReachTop();
    if (n == 0)
        return;
    reachBottom[0] = Bottom[0];
    for (size_t i = 1; i < n; ++i)
        reachBottom[i] = std::max(Bottom[i], reachBottom[i - 1]);
    reachTop[n - 1] = Top[n - 1];
    for (size_t i = n - 1; i-- > 0;)
        reachTop[i] = std::min(Top[i], reachTop[i + 1]);
}

void BuildPaintIndex(TFlow& F, uint64_t Generation)
{
    TFlow::TPaintIndex& x = *F.PaintIndex;
    x.Generation = Generation;
    x.Usable = false;
    x.TakenIn = 0;
    x.Overhang = 0;
    x.Escaping.clear();
    const size_t n = F.Lines.size();
    x.SetLines(uint32_t(n));
    // A flow of many lines keeps its lines' bands apart, for partial
    // layouts to move; a short one forms the reaches in place.
    const bool banded = n >= TFlow::kBandedLines && !F.BoundEnd;
    if (banded) {
        x.LineBottom.assign(n, -kFar);
        x.LineTop.assign(n, kFar);
    } else {
        x.LineBottom.clear();
        x.LineTop.clear();
        x.LineBottom.shrink_to_fit();
        x.LineTop.shrink_to_fit();
    }
    float* const bottom = banded ? x.LineBottom.data() : x.ReachBottom();
    float* const top = banded ? x.LineTop.data() : x.ReachTop();
    if (!banded) {
        std::fill_n(bottom, n, -kFar);
        std::fill_n(top, n, kFar);
    }
    // What a bounded layout left out holds places of no layout.
    for (TQzLineBlock* b = F.FirstBlock; b && b != F.BoundEnd; b = b->NextBlock())
        if (b->E)
            x.Overhang = std::max(x.Overhang, Overhang(b));
    int32_t line = 0;
    for (TQzLineBlock* b = F.FirstBlock; b && b != F.BoundEnd; b = b->NextBlock()) {
        // The walk relies on the chain following the lines.
        if (b->Line < line || size_t(b->Line) >= n) {
            x.LineBottom.clear();
            x.LineTop.clear();
            return;
        }
        line = b->Line;
        if (!b->E)
            continue;
        if (Escapes(b)) {
            x.Escaping.push_back(b);
            continue;
        }
        float t, bt;
        Band(b, t, bt);
        bottom[size_t(line)] = std::max(bottom[size_t(line)], bt);
        top[size_t(line)] = std::min(top[size_t(line)], t);
    }
    SpreadReaches(x, bottom, top);
    x.Usable = true;
}

// The blocks of line Line, in chain order.
template <typename TVisit>
bool VisitLine(const TFlow& F, int32_t Line, const TVisit& Visit)
{
    TQzLineBlock* b = F.Lines[size_t(Line)].FirstBox;
    if (!b)
        return false;
    if (b->Line != Line)
        return false;
    while (b->PreviousBlock() && b->PreviousBlock()->Line == Line)
        b = b->PreviousBlock();
    // A block of an earlier line after this one's would break the chain's
    // order the index relies on.
    if (b->PreviousBlock() && b->PreviousBlock()->Line > Line)
        return false;
    for (; b && b->Line == Line; b = b->NextBlock())
        Visit(b);
    return !b || b->Line > Line;
}

// The lines F's log names take their bands anew, from where they stand
// now: false where what the log tells does not hold and the index is to
// be made whole. Moved lines keep their blocks, and with them which
// blocks escape and how far they reach; a laid out line's block may
// have taken in boxes that escape.
bool TakeInLines(TFlow& F, uint64_t Generation)
{
    TFlow::TPaintIndex& x = *F.PaintIndex;
    const TFlow::TLineLog& log = F.LineLog;
    if (!x.Usable || log.Broken || x.Generation != log.Base || log.End != Generation
        || x.LineBottom.size() != F.Lines.size() || x.Lines != F.Lines.size() || F.BoundEnd)
        return false;
    // The line's escaping blocks, a run of the list.
    const auto escapingOf = [&](int32_t Line) {
        const auto first = std::partition_point(
            x.Escaping.begin(), x.Escaping.end(), [&](const TQzLineBlock* B) { return B->Line < Line; });
        return std::pair { first, std::partition_point(first, x.Escaping.end(), [&](const TQzLineBlock* B) {
            return B->Line == Line;
        }) };
    };
    for (const auto& [from, to] : log.Ranges)
        for (int32_t line = from; line <= to; ++line) {
            float bottom = -kFar, top = kFar;
            auto [esc, escEnd] = escapingOf(line);
            bool same = true;
            const bool laidOut = line == from;
            const bool whole = VisitLine(F, line, [&](TQzLineBlock* b) {
                if (!b->E)
                    return;
                if (laidOut) {
                    if (Overhang(b) > x.Overhang)
                        same = false;
                    if (Escapes(b)) {
                        same = same && esc != escEnd && *esc == b;
                        if (esc != escEnd)
                            ++esc;
                        return;
                    }
                } else if (esc != escEnd && *esc == b) {
                    ++esc;
                    return;
                }
                float t, bt;
                Band(b, t, bt);
                bottom = std::max(bottom, bt);
                top = std::min(top, t);
            });
            if (!whole || !same || esc != escEnd)
                return false;
            x.LineBottom[size_t(line)] = bottom;
            x.LineTop[size_t(line)] = top;
        }
    SpreadReaches(x, x.LineBottom.data(), x.LineTop.data());
    x.Generation = Generation;
    ++x.TakenIn;
    return true;
}

// The index, made at the flow's first paint: a page that is laid out and
// never painted whole keeps none for most of its flows. After a partial
// layout only the lines it placed again are taken in.
const TFlow::TPaintIndex& CurrentPaintIndex(TFlow& F, uint64_t Generation, uint64_t Landed)
{
    if (!F.PaintIndex)
        F.PaintIndex = std::make_unique<TFlow::TPaintIndex>();
    if (F.PaintIndex->Generation != Generation) {
        const bool logged = F.LineLog.Attempt == Landed && TakeInLines(F, Generation);
        if (!logged)
            BuildPaintIndex(F, Generation);
        F.LineLog.Broken = true;
        F.LineLog.Ranges.clear();
    }
    return *F.PaintIndex;
}

void TFlowPainter::DrawFlowBlocks(int32_t Z)
{
    TBaseElementStyle* own = Self.BaseStyle();
    const bool runs = UsesRuns() && own && own->NoTextShadow();
    size_t first = 0, last = F.Lines.size();
    const TFlow::TPaintIndex& x = CurrentPaintIndex(F, Doc->LayoutGeneration, Doc->PartialLanded);
    if (!x.Usable) {
        for (TQzLineBlock* b = F.FirstBlock; b && b != F.BoundEnd; b = b->NextBlock())
            b = DrawBlock(b, Z, runs);
        return;
    }
    // The lines painted: from the first whose painting, or an earlier
    // line's, reaches into the view, to the last not wholly below it (the
    // bands are whole-width, so any transform of the canvas keeps them in
    // order). The bands' open sides lie beyond any page: a page taller
    // than a side would leave the lines past it out of every view.
    constexpr float far = 1e15f;
    const auto above = [&](size_t i) {
        return !Self.RectInView(plat::TRectF { -far, -far, far, x.ReachBottom()[i] + F.CurY });
    };
    const auto below = [&](size_t i) {
        return !Self.RectInView(plat::TRectF { -far, x.ReachTop()[i] + F.CurY, far, far });
    };
    // The first line from From on that Pred leaves out, as the reaches are
    // ordered.
    const auto partition = [n = size_t(x.Lines)](size_t From, const auto& Pred) {
        size_t lo = From, hi = n;
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (Pred(mid))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    first = partition(0, above);
    last = partition(first, [&](size_t i) { return !below(i); });
    // Blocks that can paint beyond their line keep their place in the
    // order: those of earlier lines first, those of later lines last; the
    // walk over the lines painted meets its own.
    auto esc = x.Escaping.begin();
    const auto drawEscaping = [&](size_t Until) {
        while (esc != x.Escaping.end() && size_t((*esc)->Line) < Until) {
            TQzLineBlock* e = *esc++;
            TQzLineBlock* end = DrawBlock(e, Z, runs);
            // A run that took in later blocks painted them.
            for (TQzLineBlock* b = e; b != end && esc != x.Escaping.end();) {
                b = b->NextBlock();
                if (b == *esc)
                    ++esc;
            }
        }
    };
    drawEscaping(first);
    if (first < last) {
        TQzLineBlock* b = LineStart(first);
        while (b && b != F.BoundEnd && size_t(b->Line) < last)
            b = DrawBlock(b, Z, runs)->NextBlock();
        while (esc != x.Escaping.end() && size_t((*esc)->Line) < last)
            ++esc;
    }
    drawEscaping(F.Lines.size());
}

TQzLineBlock* TFlowPainter::LineStart(size_t Line) const
{
    for (size_t i = Line; i < F.Lines.size(); ++i)
        if (TQzLineBlock* b = F.Lines[i].FirstBox; b && size_t(b->Line) == i) {
            while (b->PreviousBlock() && size_t(b->PreviousBlock()->Line) >= Line)
                b = b->PreviousBlock();
            return b;
        }
    TQzLineBlock* b = F.FirstBlock;
    while (b && size_t(b->Line) < Line)
        b = b->NextBlock();
    return b;
}

TQzLineBlock* TFlowPainter::DrawBlock(TQzLineBlock* b, int32_t Z, bool Runs)
{
    if (b->Has(trfHidden) || b->Has(trfInlineEnd) || !b->E)
        return b;
    if (!b->IsText()) {
        // A box decides by the pass it is drawn in whether it paints itself:
        // given the caller's pass, floats and positioned boxes (a pass of
        // their own) would never paint and the other boxes once in every
        // pass.
        if (b->E->Flags.Contains(efVisible)) {
            TQzDrawInfo pass = DI2;
            pass.ZIndex = Z;
            b->E->DrawRun(&F, b, pass);
        }
        return b;
    }
    ++PaintVisits();
    TBaseElementStyle* s = b->E->BaseStyle();
    // The text of a hidden inline box keeps its room and paints nothing.
    if (s && s->Visibility == cvHidden)
        return b;
    int32_t z = s ? s->ZIndex : 0;
    if (b->E->FContainer == &Self && Self.Flags.Contains(efStackingContext))
        z = 0;
    if (z != Z)
        return b;
    if (!Runs) {
        b->E->DrawRun(&F, b, DI2);
        return b;
    }
    // A space that ends a line is never painted.
    if (b->Has(trfSpace) && (!b->NextBlock() || b->NextBlock()->Line != b->Line))
        return b;
    Current = b;
    DrawTextRun();
    return Current;
}

bool TFlowPainter::Joins(TQzLineBlock* N, TQzLineBlock* S, TQzLineBlock* Cur, TQzLineBlock* Last, TTextElement& E) const
{
    if (!(N->IsText() || N->Has(trfInlineStart) || N->Has(trfInlineEnd)))
        return false;
    const bool rtl = N->Bidi == TQzTextRunBidi::bdRTL || S->Bidi == TQzTextRunBidi::bdRTL;
    if (N->Bidi != S->Bidi && rtl)
        return false;
    if (N->Line != S->Line || N->VAlign() != S->VAlign() || N->Has(trfTab) || S->Has(trfTab) || N == F.LastBlocktoPrint)
        return false;
    TBaseElementStyle* es = E.BaseStyle();
    TBaseElementStyle* ns = N->E ? N->E->BaseStyle() : nullptr;
    if (!ns || !es)
        return false;
    if (N->E != Cur->E
        && (ns->NoTextShadow() != es->NoTextShadow() || ns->ZIndex != es->ZIndex || ns->Visibility != es->Visibility))
        return false;
    if (N->IsText() && N->E != Cur->E) {
        if (!MaskedIsText(N->Flags, JoinMask))
            return false;
        if (ns->FontSize().AsPixels() != es->FontSize().AsPixels() || ns->FontFamily() != es->FontFamily())
            return false;
        // A text object is drawn in one font: a bold or italic word inside
        // the run would come out in the run's face, so it is drawn apart,
        // at the place layout measured it in its own face.
        const TQzFontStyles decorations { TQzFontStyle::qfsUnderline, TQzFontStyle::qfsStrikeOut };
        if (ns->CalculatedTextStyle - decorations != es->CalculatedTextStyle - decorations)
            return false;
    }
    if (N->IsText() && !MaskedIsText(Last->Flags, JoinMask))
        return false;
    if (VisibleText(N)) {
        TTextElement* nt = TextElementOf(N);
        if (nt && nt->Font && E.Font && nt->Font->Size() != E.Font->Size())
            return false;
    }
    if (N->IsInlineMarker() && N->LogicalWidth != 0)
        return false;
    if (!TextLayouts && !N->IsText())
        return false;
    return true;
}

void TFlowPainter::DrawTextRun()
{
    TQzLineBlock* S = Current;
    TTextElement* E = TextElementOf(S);
    if (!E)
        return;
    TBaseElementStyle* own = Self.BaseStyle();
    E->ApplyFont(own ? own->CalculatedOpacity : 1, true);
    plat::String text = S->DisplayText();
    std::vector<TRunPart> parts { { S, 1 } };
    plat::TRectF R = S->R();
    TQzLineBlock* last = S;
    TQzLineBlock* cur = S;
    const TQzTextRunFlags savedMask = JoinMask;
    for (TQzLineBlock* n = S->NextBlock(); n && Joins(n, S, cur, last, *E); n = n->NextBlock()) {
        if (HasWordSpacing(n->E))
            JoinMask = { trfText, trfSpace, trfBlank };
        if (n->IsText()) {
            if (n->LogicalWidth > 0) {
                parts.push_back({ n, int32_t(text.size()) + 1 });
                text += n->DisplayText();
            }
            last = n;
        } else if (n->Has(trfInlineStart))
            // The inline box's background lies under the run's text.
            n->E->DrawRun(&F, n, DI2);
        cur = n;
    }
    JoinMask = savedMask;
    std::replace_if(text.begin(), text.end(), [](char16_t c) { return c == u'\r' || c == u'\t'; }, u' ');
    if (last->Has(trfHyphen))
        text += u'-';
    TQzLineBlock* end = last;
    while (end != S && !VisibleText(end))
        end = end->PreviousBlock();
    const plat::TRectF lr = end->R();
    R = { std::min(R.Left, lr.Left), std::min(R.Top, lr.Top), std::max(R.Right, lr.Right), std::max(R.Bottom, lr.Bottom) };
    if (Ellipsis(&Self)) {
        const float room = Self.InnerRect().Width();
        if (S->Bidi != TQzTextRunBidi::bdRTL && EllipsisClips(&Self))
            FitEllipsis(*E, text, room - R.Left);
        R.Right = std::min(R.Right, room);
    }
    RunLength = int32_t(text.size());
    Current = last;
    TBaseElementStyle* es = E->BaseStyle();
    if (!Self.RectInView(ShadowGrown(Moved(R, F.CurX, F.CurY), *es)))
        return;
    bool draw = !std::all_of(text.begin(), text.end(), [](char16_t c) { return c <= u' '; }) || DecoratesText(*es);
    std::unique_ptr<TQzTextObject> to;
    if (TextLayouts) {
        to = C->CreateTextObject(text, E->Font, E->TextStyle, R, 1, int32_t(text.size()));
        if (to) {
            to->Ellipsis = Ellipsis(E);
            if (!es->NoTextShadow()) {
                to->Shadow = true;
                float blur;
                ShadowInPixels(*es, to->ShadowX, to->ShadowY, blur, to->ShadowColor);
            }
        }
    }
    R = Moved(R, F.CurX, F.CurY);
    if (!Doc->HighlightText.empty())
        for (const TRunPart& p : parts) {
            TTextElement* t = TextElementOf(p.B);
            t->ApplyFont(own ? own->CalculatedOpacity : 1, true);
            t->DrawHighlightMatches(p.B, Moved(p.B->R(), F.CurX, F.CurY), &F);
        }
    if (Ellipsis(E))
        R.Right = std::min(R.Right, Doc->ViewRect.Width());
    plat::TRectF sel { -1, 0, -1, 0 };
    bool selected = false;
    RunLayers(parts, *E, to.get(), draw, sel, selected);
    if (parts.back().B->E != E)
        E->ApplyFont(own ? own->CalculatedOpacity : 1, true);
    if (draw && !TextLayouts) {
        E->TextStyle.RTL = S->Bidi == TQzTextRunBidi::bdRTL;
        if (es->NoTextShadow())
            C->DrawString(text, R, E->Font, E->TextStyle, 1, int32_t(text.size()));
        else {
            // The canvas draws the shadow and then the text itself.
            float x, y, blur;
            uint32_t color;
            ShadowInPixels(*es, x, y, blur, color);
            C->DrawTextShadow(text, R, E->TextStyle, E->Font, x, y, blur, color);
        }
    }
    if (draw && TextLayouts && to) {
        if (Self.RectInView(ShadowGrown(R, *es)))
            C->DrawTextObject(to.get(), R, E->Font);
        if (selected && Doc->BlendedSelection && sel.Left != -1) {
            sel.Top = R.Top;
            sel.Bottom = R.Bottom;
            if (sel.Right == -1)
                sel.Right = R.Right - F.CurX;
            Doc->AddSelectionRect(Moved(sel, F.CurX, 0));
        }
    }
}

void TFlowPainter::RunLayers(const std::vector<TRunPart>& Parts, TTextElement& E, TQzTextObject* TO, bool& Draw,
    plat::TRectF& SelRect, bool& Selected)
{
    TBaseElementStyle* own = Self.BaseStyle();
    TBaseElementStyle* es = E.BaseStyle();
    TElement* applied = &E;
    for (const TRunPart& p : Parts) {
        TTextElement* t = TextElementOf(p.B);
        TBaseElementStyle* ts = t->BaseStyle();
        if (t != applied) {
            t->ApplyFont(own ? own->CalculatedOpacity : 1, true);
            applied = t;
        }
        // A run cut for an ellipsis is shorter than its blocks.
        const int32_t count = std::min(p.B->Count, RunLength - p.P + 1);
        if (TO && count > 0) {
            const bool decorated = DecoratesText(*ts);
            if (ts->CalculatedTextStyle != es->CalculatedTextStyle || decorated) {
                TO->SetStyle(ts->CalculatedTextStyle, p.P, count, t->TextStyle.DecorationColor,
                    ts->TextDecorationStyle());
                Draw = Draw || decorated;
            }
            if (t->TextStyle.Color != E.TextStyle.Color && !Doc->DefaultColorOnly)
                TO->SetColor(t->TextStyle.Color, p.P, count);
        }
        TrackSelection(p.B, *t, SelRect, Selected);
        if (Doc->SpellChecking) {
            const plat::TRectF r = Moved(p.B->R(), F.CurX, F.CurY);
            t->DrawSpellingMark(p.B, r, r.Height());
        }
    }
}

void TFlowPainter::TrackSelection(TQzLineBlock* T, TTextElement& TE, plat::TRectF& SelRect, bool& Selected)
{
    if (!TE.TextFlags.Contains(tfInSelection) || Doc->HideSelection)
        return;
    const int32_t s = T->Start, e = T->Start + T->Count;
    if (TE.SelEnd < s || TE.SelStart > e)
        return;
    Selected = true;
    if (!Doc->BlendedSelection) {
        plat::TRectF r = Moved(T->R(), F.CurX, F.CurY);
        if (T->Line >= 0 && T->Line < F.LineCount()) {
            r.Top = F.Lines[size_t(T->Line)].Y + F.CurY;
            r.Bottom = r.Top + F.Lines[size_t(T->Line)].Height;
        }
        TE.DrawSelectionHighlight(T, &F, r);
        return;
    }
    if (SelRect.Left == -1)
        SelRect.Left = T->Left + (TE.SelStart > s ? TE.TextWidth(TE.Text, s, TE.SelStart - s) : 0);
    if (TE.SelEnd < e - 1)
        SelRect.Right = T->Left + TE.TextWidth(TE.Text, s, TE.SelEnd - s + 1);
    else
        SelRect.Right = T->Left + T->LogicalWidth;
}

} // namespace

// Where the flow's painting may lie: its content, and around it as far as
// the painting of its blocks reaches beyond them (an inline box's padding,
// the shadows and outlines around its lines).
static plat::TRectF PaintedExtent(TElement& E, TFlow& Own, const TQzDrawInfo& DI)
{
    const plat::TRectF r = ContentInView(Moved(Own.ContentRect, DI.CX + E.FOuterRect.Left, DI.CY + E.FOuterRect.Top));
    const float by = CurrentPaintIndex(Own, E.Document->LayoutGeneration, E.Document->PartialLanded).Overhang;
    return { r.Left - by, r.Top - by, r.Right + by, r.Bottom + by };
}

void TElement::DrawInnerElements(TFlow* Flow, const TQzDrawInfo& DI)
{
    (void)Flow;
    TFlow* own = SelfFlow.get();
    TBaseElementStyle* s = BaseStyle();
    if (!Document || !Document->Surface || !s)
        return;
    // An empty item has its marker too.
    if (s->Display() == dsListItem && s->ZIndex == DI.ZIndex)
        DrawListMarker(DI);
    if (!own || !own->FirstBlock)
        return;
    if (!Flags.Contains(efHasOutOfFlowElements) && s->Display() != dsTableRow && s->Display() != dsTableRowGroup
        && !RectInView(PaintedExtent(*this, *own, DI))) {
        if (Document->Paged)
            own->FirstNonPrintedBlock = own->LastBlocktoPrint;
        return;
    }
    if (!Flags.Contains(efSpellChecked))
        ProcessSpellcheck();
    const plat::TRectF inner = InnerRect();
    own->CurX = DI.CX + inner.Left;
    own->CurY = DI.CY + inner.Top + VDelta;
    if (OverflowData()) {
        own->CurX -= float(OverflowData()->HOffset);
        own->CurY -= float(OverflowData()->VOffset);
    }
    TFlowPainter painter(*this, *own, DI);
    if (Document->Paged)
        painter.DrawPaged();
    else if (Flags.Contains(efStackingContext)) {
        const std::vector<int32_t> passes = ZIndexes();
        for (int32_t z : passes)
            painter.DrawFlowBlocks(z);
    } else
        painter.DrawFlowBlocks(DI.ZIndex);
}

void TElement::DrawListMarker(const TQzDrawInfo& DI)
{
    TElementStyle* s = Style();
    if (!s || s->ListStyleType() == lstNone || !Document || !Document->Surface)
        return;
    TQzCanvas* c = Document->Surface.get();
    const bool rtl = s->CalculatedDirection == cdRTL;
    const float gap = s->ListStylePosition() == lspInside ? 0 : 10;
    const float pad = rtl ? s->PaddingRightPx() : s->PaddingLeftPx();
    plat::TRectF r = Moved(InnerRect(), DI.CX, DI.CY);
    r.Left -= gap + pad;
    if (!RectInView(r))
        return;
    r.Left += gap;
    const uint32_t color = s->TextColor();
    TQzFont* font = s->GetFont();
    if (!font)
        return;
    TFlow* flow = SelfFlow.get();
    const bool lines = flow && flow->LineCount() > 0 && flow->Lines[0].Height > 0;
    const float line0 = lines ? flow->Lines[0].Height : 0;
    // A first line that starts with text of this item aligns the marker
    // with that text.
    TTextElement* first = nullptr;
    if (TElement* n = NextLineElement(); lines && n && n->IsText() && n->FirstRun()) {
        for (TElement* p = n->Parent(); p; p = p->Parent())
            if (p == this)
                first = static_cast<TTextElement*>(n);
    }
    float v, h;
    const float markerTop = r.Top;
    if (lines) {
        const float t = std::trunc(std::max(font->Height(), line0) - font->Height());
        if (first) {
            r.Top = first->SurfaceTop() + first->FirstRun()->Top + first->FirstRun()->Ascent() * 0.7f;
            v = 0;
        } else
            v = t + font->Ascent - font->Ascent / 3;
        if (font->Height() < 8)
            v = (line0 - 5) * 0.5f + 1;
        h = rtl ? std::round(r.Right - r.Left) + 20
                : float(flow->Lines[0].LeftOffset) - gap / 2 - std::round(font->Height() / 2);
    } else {
        v = std::ceil(r.Height() / 2);
        h = -10;
    }
    const TListStyleType type = s->ListStyleType();
    if (type == lstCircle || type == lstDisk || type == lstSquare) {
        const float x = r.Left + h, y = r.Top + v - 2.5f;
        if (type == lstCircle)
            c->DrawEllipse(c->GetPen(color, 1), x, y, 5, 5);
        else if (type == lstDisk)
            c->FillEllipse(c->GetBrush(color), x, y, 5, 5);
        else
            c->FillRectangle(c->GetBrush(color), x, y, 5, 5);
        return;
    }
    if (!rtl)
        h += std::round(font->Height() / 2);
    plat::String text = Content();
    if (text.empty()) {
        TElement* list = Parent();
        int n = 1;
        if (list && list->HasAttribute(u"start"))
            n = plat::StrToIntDef(list->GetAttribute(u"start"), 1);
        const plat::String marker = ListMarkerText(type, n + TagIndex());
        text = rtl ? u"." + marker : marker + u".";
    }
    TQzTextStyle ts;
    ts.Color = color;
    ts.WritingMode = s->WritingMode();
    r.Left = r.Right = r.Left + h;
    r.Left -= Document->CanvasClass()->MeasureString(text, font, ts, 1, 1, int32_t(text.size()));
    if (!lines)
        r.Top = markerTop + font->LineHeight * 0.8f - font->Ascent;
    else if (first)
        r.Top = first->SurfaceTop() + first->FirstRun()->Top + (first->Font ? first->Font->Ascent : font->Ascent)
            - font->Ascent;
    else
        r.Top = markerTop + line0 * 0.8f - font->Ascent;
    c->DrawString(text, r, font, ts, 1, int32_t(text.size()));
}

} // namespace qz

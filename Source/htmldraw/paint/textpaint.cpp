// Painting text elements: the element's own pass, one run on behalf of the
// flow painter, and the layers of a block (search matches, selection,
// glyphs with their shadow, spelling marks).

#include <algorithm>
#include <cmath>

#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/layout/layoutkinds.h"
#include "htmldraw/paint/textpaint_p.h"
#include "htmlpars/text/colors.h"
#include "platform/graphics/syscolors.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/paint/shadow.h"
#include "qzutils/casefold.h"

namespace qz {

using enum TQzTextRunFlag;

namespace {

// Match and selection bands use this height so that runs of different font sizes on one line get
// bands of equal height. A block without a flow, or with a line index outside the flow's lines,
// falls back to its own height.
float LineHeightOf(TFlow* Flow, const TQzLineBlock& LB)
{
    if (!Flow || LB.Line < 0 || LB.Line >= Flow->LineCount())
        return LB.LogicalHeight();
    return Flow->Lines[size_t(LB.Line)].Height;
}

bool AllBlank(plat::StringView s)
{
    // An empty view counts as blank too. A no-break space (0xA0) lies above the limit and counts
    // as visible.
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x21; });
}

} // namespace

uint32_t SelectionHighlightColor()
{
    // The theme colour's own alpha is dropped for 0x40, about a quarter opaque: 0xFF3399FF becomes
    // 0x403399FF.
    return (DefaultThemeColor(plat::COLOR_HIGHLIGHT) & 0x00FFFFFF) | 0x40000000;
}

bool DecoratesText(const TBaseElementStyle& S)
{
    return S.CalculatedTextStyle.Contains(TQzFontStyle::qfsUnderline)
        || S.CalculatedTextStyle.Contains(TQzFontStyle::qfsStrikeOut);
}

plat::TRectF ShadowGrown(const plat::TRectF& R, TBaseElementStyle& S)
{
    // The same reach is added on all four sides whatever the shadow's direction, so the view tests
    // keep text whose shadow alone is in view.
    const float by = layout::TextShadowReach(S);
    return by > 0 ? plat::TRectF { R.Left - by, R.Top - by, R.Right + by, R.Bottom + by } : R;
}

void ShadowInPixels(TBaseElementStyle& S, float& X, float& Y, float& Blur, uint32_t& Color)
{
    TElementShadow sh = S.TextShadow();
    X = sh.X.AsPixels();
    Y = sh.Y.AsPixels();
    Blur = sh.Blur.AsPixels();
    Color = sh.Color;
}

// Spaces and controls only, under white-space that collapses them.
bool TTextElement::CollapsibleBlank()
{
    // Under other white-space values the blanks keep their place, so they do not count as
    // collapsible.
    const TWhiteSpace ws = WhiteSpace();
    return (ws == wsNormal || ws == wsNowrap) && AllBlank(Text);
}

// Such text still shows where an underline or strike-out runs across it.
bool TTextElement::PaintsNothing()
{
    TBaseElementStyle* s = FStyle.get();
    return !s || (CollapsibleBlank() && !DecoratesText(*s));
}

void TTextElement::Draw(TFlow* Flow, const TQzDrawInfo& DI)
{
    // The flag is set before the early exits, so it records that the pass came here, not that
    // anything was painted.
    Flags.Include(efDrawn);
    TBaseElementStyle* s = FStyle.get();
    // A pass paints one z-index; an element of another one waits for the pass whose DI carries its
    // value.
    if (!s || LineBlocks.Count() == 0 || DI.ZIndex != s->ZIndex)
        return;
    if (s->Opacity() == 0 || (Empty && TextFlags.Contains(tfNearBlock)))
        return;
    // The union of the blocks lets one test reject the whole element before a font is applied.
    // Blocks without width add nothing beyond the first one that seeds it.
    plat::TRectF box = LineBlocks[0]->R();
    for (int i = 0; i < LineBlocks.Count(); ++i) {
        const TQzLineBlock* b = LineBlocks[i];
        if (b->LogicalWidth > 0) {
            const plat::TRectF r = b->R();
            box = { std::min(box.Left, r.Left), std::min(box.Top, r.Top), std::max(box.Right, r.Right),
                std::max(box.Bottom, r.Bottom) };
        }
    }
    if (!RectInView(ShadowGrown(Moved(box, DI.CX, DI.CY), *s)))
        return;
    // Skipping this for blank text can leave Font null, which is why DT and its helpers test Font
    // before measuring or drawing.
    if (!PaintsNothing())
        ApplyFont(s->CalculatedOpacity, true);
    for (int i = 0; i < LineBlocks.Count(); ++i) {
        TQzLineBlock* b = LineBlocks[i];
        if (b->Has(trfHidden) || b->LogicalWidth <= 0)
            continue;
        const plat::TRectF r = Moved(b->R(), DI.CX, DI.CY);
        if (RectInView(ShadowGrown(r, *s)))
            DT(b, Flow, r, DI);
    }
}

bool EllipsisClips(TElement* Block)
{
    TBaseElementStyle* s = Block ? Block->BaseStyle() : nullptr;
    return s && s->TextOverflow() == toEllipsis && s->OverflowX() != eoVisible;
}

// Whole characters are kept, and blanks before the mark left out.
bool FitEllipsis(TTextElement& E, plat::String& Text, float Room)
{
    // A binary search finds the longest prefix that still fits with the mark. With 8 characters
    // and a mark of 10 pixels each and Room 50, it tries 4 (50, fits), 6 (70, too wide) and 5 (60,
    // too wide), and keeps 4. Text changes only when the result is true.
    constexpr char16_t kEllipsis = u'\u2026';
    const auto width = [&](plat::StringView t) { return E.TextWidth(t, 1, int32_t(t.size())); };
    // Half a pixel of rounding is no overflow.
    if (Text.empty() || width(Text) <= Room + 0.5f)
        return false;
    size_t lo = 0, hi = Text.size();
    plat::String probe;
    while (lo < hi) {
        // Rounding up matters: with hi = lo + 1, rounding down would give mid = lo and the loop
        // would never end.
        const size_t mid = (lo + hi + 1) / 2;
        probe.assign(Text, 0, mid);
        probe += kEllipsis;
        if (width(probe) <= Room + 0.5f)
            lo = mid;
        else
            hi = mid - 1;
    }
    // A prefix ending in the first half of a surrogate pair gives that half up too.
    if (lo > 0 && Text[lo - 1] >= 0xD800 && Text[lo - 1] <= 0xDBFF)
        --lo;
    while (lo > 0 && Text[lo - 1] == u' ')
        --lo;
    // When not even one character fits, lo is 0 and the mark stands alone, even if it is wider
    // than Room.
    Text.resize(lo);
    Text += kEllipsis;
    return true;
}

void TTextElement::DrawRun(TFlow* Flow, TQzLineBlock* LB, const TQzDrawInfo& DI)
{
    Flags.Include(efDrawn);
    TBaseElementStyle* s = FStyle.get();
    if (!s || !LB || s->Opacity() == 0 || (Empty && TextFlags.Contains(tfNearBlock)))
        return;
    // The offset comes from the flow's current position, not from DI as in Draw. No z-index or
    // view test is made here; DT does the latter.
    const plat::TRectF r = Moved(LB->R(), Flow ? Flow->CurX : 0, Flow ? Flow->CurY : 0);
    if (!PaintsNothing()) {
        // The font is needed here also when no pass applied it yet.
        if (!Font)
            ApplyFont(s->CalculatedOpacity, true);
        // A font applied earlier is kept, but takes the style's present text style before it is
        // used.
        if (Font)
            Font->SetStyle(s->TextStyle());
        TextStyle.Opacity = s->CalculatedOpacity;
    }
    DT(LB, Flow, r, DI);
}

void TTextElement::DT(TQzLineBlock* LB, TFlow* Flow, plat::TRectF R, const TQzDrawInfo& DI)
{
    (void)DI;
    TBaseElementStyle* s = FStyle.get();
    TQzDocument* doc = Document;
    // These tests repeat some of Draw's because DrawRun comes here without a view test.
    if (!s || !doc || !doc->Surface || s->CalculatedOpacity == 0 || !RectInView(ShadowGrown(R, *s)))
        return;
    // R is a copy, so rounding the edge up, say from 40.2 to 41, leaves the block's layout as it
    // was.
    R.Right = std::ceil(R.Right);
    // Under animation the colours can differ from those last put in TextStyle, so they are read
    // again at each paint.
    if (doc->SubscribedtoAnimation) {
        TextStyle.Color = s->TextColor();
        TextStyle.DecorationColor = s->TextDecorationColor();
    }
    // The order makes the layers: match bands first, the selection over them, then the glyphs,
    // with the spelling mark on top.
    if (!doc->HighlightText.empty())
        DrawHighlightMatches(LB, R, Flow);
    // Either the block starts inside the selection or the selection starts inside the block. The
    // second test also lets through a selection starting just past the block, which
    // DrawSelectionHighlight turns away.
    if (TextFlags.Contains(tfInSelection) && !doc->HideSelection
        && ((LB->Start >= SelStart && LB->Start <= SelEnd) || (SelStart >= LB->Start && SelStart <= LB->Start + LB->Count)))
        DrawSelectionHighlight(LB, Flow, R);
    // Start counts from 1, hence the minus one. Clamping the offset to the text's size matters
    // because substr throws on a position past the end; a count that is too long is merely
    // shortened.
    const plat::StringView chars = plat::StringView(Text).substr(
        std::min(Text.size(), size_t(std::max(0, LB->Start - 1))), size_t(std::max(0, LB->Count)));
    // The block that cuts this line's text off at its edge ends it in "…".
    plat::String cut;
    if (Font && Flow && LB->Bidi != TQzTextRunBidi::bdRTL && EllipsisClips(Flow->Owner)) {
        // Room runs from the block's left edge to the owner's inner right edge: with CurX 10,
        // inner width 200 and R.Left 180 it is 30.
        const float room = Flow->CurX + Flow->Owner->InnerRect().Width() - R.Left;
        // A word wholly past the edge is cut off whole.
        if (room <= 0)
            return;
        // FitEllipsis needs a string of its own to shorten. If the text fits, emptying the copy
        // sends the drawing down the ordinary branch below.
        cut.assign(chars);
        if (!FitEllipsis(*this, cut, room))
            cut.clear();
    }
    if (!cut.empty()) {
        // The shortened string is separate from Text, so it is drawn from 1 to its own size rather
        // than by the block's Start and Count.
        TextStyle.RTL = false;
        if (s->NoTextShadow())
            doc->Surface->DrawString(cut, R, Font, TextStyle, 1, int32_t(cut.size()));
        else {
            float x, y, blur;
            uint32_t color;
            ShadowInPixels(*s, x, y, blur, color);
            doc->Surface->DrawTextShadow(cut, R, TextStyle, Font, x, y, blur, color);
        }
    } else if (Font && (DecoratesText(*s) || !AllBlank(chars))) {
        // TextStyle belongs to the element and serves all its blocks, so the direction is set anew
        // before each one is drawn.
        TextStyle.RTL = LB->Bidi == TQzTextRunBidi::bdRTL;
        if (s->NoTextShadow())
            doc->Surface->DrawString(Text, R, Font, TextStyle, LB->Start, LB->Count);
        else {
            float x, y, blur;
            uint32_t color;
            ShadowInPixels(*s, x, y, blur, color);
            doc->Surface->DrawTextShadow(chars, R, TextStyle, Font, x, y, blur, color);
        }
    }
    if (doc->SpellChecking)
        DrawSpellingMark(LB, R, R.Bottom - R.Top);
}

void TTextElement::DrawHighlightMatches(TQzLineBlock* LB, const plat::TRectF& R, TFlow* Flow)
{
    TQzDocument* doc = Document;
    const int32_t n = int32_t(doc->HighlightText.size());
    if (n == 0 || !Font)
        return;
    const int32_t start = LB->Start, end = LB->Start + LB->Count;
    // The search window reaches n characters beyond the block on both sides, so a match running
    // across a block boundary is found from each block it touches. With n = 3, Start 10 and Count
    // 5, it covers 7 to 18, within the text's limits.
    const int32_t b = std::max(1, start - n);
    const int32_t e = std::min(int32_t(Text.size()), end + n);
    if (e < b)
        return;
    // Lowering keeps positions, so an index in the window plus b is an index in Text.
    // HighlightText is compared as it stands and must already be in lower case to match.
    const plat::String window = LowerCaseKeepingPositions(plat::StringView(Text).substr(size_t(b - 1), size_t(e - b + 1)));
    TQzBrush* brush = nullptr;
    // The search resumes after the whole match, so matches do not overlap: "aa" is found twice in
    // "aaaa".
    for (size_t q = window.find(doc->HighlightText); q != plat::String::npos; q = window.find(doc->HighlightText, q + size_t(n))) {
        const int32_t p = int32_t(q) + b; // the match's character index
        if (p > end)
            break;
        const int32_t d = p + n - 1;
        if (!((start >= p && start <= d) || (p >= start && p <= end)))
            continue;
        // Both edges are measured from the block's start and held to the block. For Start 10 and a
        // match on 12 to 13, x0 is the width of two characters and x1 that of four.
        const float x0 = p <= start ? 0 : TextWidth(Text, start, p - start);
        const float x1 = d < end - 1 ? TextWidth(Text, start, d - start + 1) : R.Right - R.Left + 1;
        if (x1 - x0 <= 1)
            continue;
        // The brush is fetched at the first band to be filled, so blocks without a match never ask
        // for one.
        if (!brush)
            brush = doc->Surface->GetBrush(doc->HighlightTextColor);
        doc->Surface->FillRectangle(brush, R.Left + x0, R.Top, x1 - x0 + 1, LineHeightOf(Flow, *LB));
    }
}

void TTextElement::DrawSelectionHighlight(TQzLineBlock* LB, TFlow* Flow, const plat::TRectF& R)
{
    // t is one past the block's last character, while SelEnd is the last selected one. For a block
    // of 5 to 10 and a selection of 7 to 8, left-to-right text takes x0 from two characters and x1
    // from four.
    const int32_t s = LB->Start, t = LB->Start + LB->Count;
    if (SelStart >= t || !Font)
        return;
    float x0, x1;
    if (LB->Bidi != TQzTextRunBidi::bdRTL) {
        x0 = SelStart <= s ? 0 : TextWidth(Text, s, SelStart - s);
        x1 = SelEnd < t - 1 ? TextWidth(Text, s, SelEnd - s + 1) : R.Right - R.Left;
    } else {
        // The logical end lies at the left: the unselected tail comes first.
        x0 = SelEnd >= t - 1 ? 0 : TextWidth(Text, SelEnd + 1, t - 1 - SelEnd);
        // Widths here are measured back from the logical end. In the same example x0 covers
        // characters 9 and 10, and x1 covers 7 to 10, leaving the band on 7 and 8.
        x1 = s < SelStart ? TextWidth(Text, SelStart, t - SelStart) : R.Right - R.Left;
    }
    if (x1 - x0 > 1)
        Document->Surface->FillRectangle(
            Document->Surface->GetBrush(SelectionHighlightColor()), R.Left + x0, R.Top, x1 - x0, LineHeightOf(Flow, *LB));
}

void TTextElement::DrawSpellingMark(TQzLineBlock* LB, const plat::TRectF& R, float YOffset)
{
    TBaseElementStyle* s = FStyle.get();
    if (!LB->Has(trfSpellIncorrect) || !Visible() || !s || s->Opacity() == 0)
        return;
    TQzCanvas* c = Document->Surface.get();
    TQzPen* pen = c->GetPen(0xFFFF0000, 1);
    pen->SetWidth(0.5f);
    pen->SetStyle(TQzPenStyle::qpsSolid);
    // The half pixel puts the line just inside the bottom edge: R.Top 20 with an offset of 16.3
    // gives 35.5.
    const float y = std::round(R.Top + YOffset) - 0.5f;
    c->DrawWavyLine(R.Left, y, R.Right, y, pen);
}

} // namespace qz

// ---------------------------------------------------------------------------
// Touch selection markers

namespace qz {

namespace {

constexpr uint32_t kMarkerColor = 0xA09090FE;

} // namespace

void TElement::DrawSelectionMarker(const plat::TRectF& R, bool IsLeft, bool Tracking, const TQzDrawInfo& DI)
{
    TQzDocument* doc = Document;
    TQzCanvas* c = doc ? doc->Surface.get() : nullptr;
    if (!c)
        return;
    if (Tracking) {
        // DrawMagnifier finds the caret by adding 30 to the left edge it is given, so this margin
        // and that figure must change together.
        TElement* container = ElementCast(FContainer);
        DrawMagnifier({ R.Left - 30, R.Top, R.Right + 30, R.Bottom }, container ? container->SelfFlow.get() : nullptr, DI);
    }
    // Dividing by the root of the scale makes the handle grow more slowly than the zoom: at scale
    // 4 the size is 4 units, 16 on screen instead of 32.
    const int size = int(std::lround(8 / std::sqrt(c->ScaleFactor())));
    DrawSelectionHandle(R.Left, R.Bottom + 8, size, kMarkerColor, shWindows);
    TQzPen* pen = c->GetPen(kMarkerColor, 1);
    pen->SetWidth(2);
    c->DrawLine(pen, R.Left, R.Top, R.Left, R.Bottom + 8);
    if (TDocSelection* sel = doc->Selection.get()) {
        // The handle's place is stored with the surface's offset replaced by the element's real
        // position, so it does not depend on where this surface lies.
        const plat::TPointF p { R.Left - SurfaceLeft() + RealLeft(), R.Bottom - SurfaceTop() + RealTop() + 8 };
        (IsLeft ? sel->LeftPoint : sel->RightPoint) = p;
    }
}

void TElement::DrawMagnifier(const plat::TRectF& R, TFlow* Flow, const TQzDrawInfo& DI)
{
    TQzDocument* doc = Document;
    TQzCanvas* c = doc ? doc->Surface.get() : nullptr;
    if (!c)
        return;
    const float h = R.Bottom - R.Top, w = R.Right - R.Left;
    // The frame is twice R's size, centred on it and 10 above. For R from 100 to 160 across and 50
    // to 70 down, left is 70 and top 0, before the 3 of padding.
    const float top = R.Top - 2 * h - 10, left = R.Left - w / 2;
    const plat::TRectF frame { left - 3, top - 3, left + 2 * w + 3, top + 2 * h + 3 };
    std::unique_ptr<TQzPath> path = doc->CanvasClass()->PathClass()->Create(false);
    path->AddRoundRect(frame, 5, 5);
    c->FillPath(c->GetBrush(0xFFFFFFFF), path.get());
    c->DrawPath(c->GetPen(0xFFAAAAAA, 1), path.get());
    TQzShadowProps props;
    props.Init(frame, 5, true, 3, 3, 4, 0xFF808080, 255, false);
    c->DrawShadow(path.get(), props);
    TQzLineBlock* block = nullptr;
    if (IsText()) {
        auto* t = static_cast<TTextElement*>(this);
        TDocSelection* sel = doc->Selection.get();
        // An element holding both ends of the selection shows the line of its start.
        if (sel)
            block = t->CharBlock(sel->StartElement == this ? sel->StartPos : sel->EndPos);
    }
    if (!block)
        block = FirstRun();
    // Going back to the start of the line lets the loop below draw the text on both sides of the
    // caret.
    if (block)
        block = block->LineStart();
    c->SaveState();
    try {
        // The clip comes before the matrix because the path is in unmagnified coordinates.
        c->IntersectClip(path.get());
        // The caret's line 1.5 times as large inside the frame above it.
        const float caret = R.Left + 30;
        TQzMatrixData m;
        // The shift keeps the caret's x fixed and lifts the line into the frame. With R.Left 100,
        // R.Top 50 and h 20, x 130 stays at 130 and y 50 goes to 5, so the enlarged line fills 5
        // to 35 of the frame's inner 0 to 40.
        m.Init(1.5f, 0, 0, 1.5f, -(caret * 1.5f - caret), -(R.Top * 1.5f - R.Top) - 2 * h - 5);
        c->MatrixTransform(m, true);
        // Blocks on one line can belong to different elements, so each is drawn through its own
        // element, up to the first block of another line.
        for (TQzLineBlock* b = block; b && b->SameLine(block); b = b->NextBlock())
            if (b->E)
                b->E->DrawRun(Flow, b, DI);
    } catch (...) {
        // Without this a failing run would leave the clip and the magnification on the surface for
        // whatever is painted next.
        c->RestoreState();
        throw;
    }
    c->RestoreState();
}

} // namespace qz

/*
 * Lays out and paints fractions, radicals, fenced groups, enclosures and tables. The fraction,
 * radical and table layouts measure with copies of the context, write the children's OuterRect in
 * content coordinates and leave a box size that the parent can align. Each Draw here relies on a
 * finished layout and returns at once while Font is nil. Layout and Draw share no field for the
 * room left for strokes: both derive it from the font height, so a distance changed in one must be
 * changed in the other.
 */
#include <algorithm>
#include <cmath>

#include "htmlcss/value/measure.h"
#include "qzmathml/mathclasses.h"
#include "qzmathml/mathdocument.h"

// The elements that draw lines and curves of their own around or between
// their children: fractions, radicals, fences and enclosures.

namespace qz {

TQzNodeClass TMathFracElement::ClassType() const { return MathClassOf<TMathFracElement>(); }
TQzNodeClass TMathSqrtElement::ClassType() const { return MathClassOf<TMathSqrtElement>(); }
TQzNodeClass TMathRootElement::ClassType() const { return MathClassOf<TMathRootElement>(); }
TQzNodeClass TMathFencedElement::ClassType() const { return MathClassOf<TMathFencedElement>(); }

// ---- Fractions ----

bool TMathFracElement::HasStartPosition()
{
    auto* prev = dynamic_cast<TMathElement*>(PreviousSibling());
    // When the previous sibling already offers a caret stop at its end, a start position here
    // would be a second stop at the same place. A first child, or one after a node that is not a
    // math element, keeps its own.
    return !prev || !prev->HasEndPosition();
}

void TMathFracElement::Layout(TMathLayoutContext& Context)
{
    Font = Context.Font;
    TMathLayoutContext L = Context;
    // The children are placed in this element's own content coordinates, so the pen restarts at 0
    // instead of carrying on from the parent's row.
    L.X = 0;
    TMathElement* num = ChildAt(0);
    TMathElement* den = ChildAt(1);
    if (!num || !den) {
        // A fraction short of its denominator shows what it has as a row.
        TMathElement::Layout(Context);
        return;
    }
    const float H = Font->Height();
    const float U = FontUnit();
    MeasureRow(L, 0, 0);
    num->Separate = true;
    ArrangeRow(L, 0, 0);
    VAlign = vaMiddle;
    const float numH = InnerHeight;
    if (Bevelled()) {
        // Half a font height is left between the two parts; Draw runs the slash across exactly
        // this gap.
        L.X += H / 2;
        den->Separate = true;
        // Measuring with a copy keeps L.X intact, since the denominator's rectangle is built from
        // it below.
        TMathLayoutContext D = L;
        den->Measure(D);
        InnerWidth = num->OuterWidth() + den->OuterWidth() + H / 2;
        InnerHeight = std::max(num->InnerHeight, den->InnerHeight) + H / 2;
        // The denominator sits at the bottom and the numerator at the top. With H = 20, a
        // numerator 20 high and a denominator 24 high, the box is 24 + 10 = 34 high and the
        // denominator starts at 10.
        const float Dy = InnerHeight - den->InnerHeight;
        den->OuterRect = plat::TRectF(L.X, Dy, L.X + den->OuterWidth(), Dy + den->InnerHeight);
        num->AlignTo(num->Ascent, num->Center, num->OuterWidth());
        den->AlignTo(Dy + den->Ascent, Dy + den->Center, den->OuterWidth());
        Center = InnerHeight / 2;
    } else {
        L.X = 0;
        // The gap of two units holds the bar in its middle. With U = 2, a numerator 20 high and a
        // denominator 30 high, the denominator starts at 24, the box is 54 high and Center is 22.
        const float Dy = numH + 2 * U;
        den->Separate = true;
        TMathLayoutContext D = L;
        den->Measure(D);
        den->OuterRect = plat::TRectF(0, Dy, den->OuterWidth(), Dy + den->InnerHeight);
        InnerWidth = std::max(num->OuterWidth(), den->OuterWidth());
        InnerHeight = num->InnerHeight + den->InnerHeight + 2 * U;
        // Each part gets its own ascent and centre, offset by its top, as the parent's values, so
        // its lines already coincide vertically; the common width is what the narrower part is
        // aligned in.
        num->AlignTo(num->Ascent, num->Center, InnerWidth);
        den->AlignTo(Dy + den->Ascent, Dy + den->Center, InnerWidth);
        Center = num->InnerHeight + U;
    }
    // Zero means no baseline: the fraction is placed by its Center, which is why VAlign was set to
    // vaMiddle.
    Ascent = 0;
}

void TMathFracElement::Draw(TMathPaintContext& Context)
{
    if (!Font)
        return;
    TMathElement::Draw(Context);
    TMathElement* num = ChildAt(0);
    // The same test as in Layout: with a part missing the children were laid out as a plain row,
    // and no bar belongs to it.
    if (!num || !ChildAt(1))
        return;
    float width = 1.0f;
    const plat::String& thickness = GetAttribute(u"linethickness");
    if (!thickness.empty()) {
        TMeasure m;
        m.Parse(thickness);
        width = m.AsPixels();
    }
    std::unique_ptr<TQzPen> pen = NewPen(Context, DocumentColor(), width);
    const float X0 = Context.CX + OuterRect.Left + MarginLeft;
    TQzCanvas* c = Context.Canvas;
    if (Bevelled()) {
        const float H = Font->Height();
        c->DrawLine(pen.get(), X0 + num->OuterWidth(), Context.CY + OuterRect.Top + InnerHeight,
            X0 + num->OuterWidth() + H / 2, Context.CY + OuterRect.Top);
        return;
    }
    // Smoothing is off for the horizontal bar only, and Y is snapped to a pixel centre, so the bar
    // stays crisp. The slanted line above has returned before this point.
    c->SetSmoothingMode(false);
    const float Y = Snap(Context.CY + OuterRect.Top + Center);
    c->DrawLine(pen.get(), X0, Y, Context.CX + OuterRect.Right - MarginRight, Y);
    c->SetSmoothingMode(true);
}

// ---- Radicals ----

void TMathSqrtElement::Layout(TMathLayoutContext& Context)
{
    const float H = Context.Font->Height();
    TMathLayoutContext L = Context;
    // The row starts half a font height in, leaving room for the sign; DrawRadical begins its top
    // bar at 5 * U, the same distance.
    L.X = H / 2;
    // Without children the last index is -1, which makes the range empty.
    MeasureRow(L, 0, Count() - 1);
    ArrangeRow(L, 0, Count() - 1);
    InnerWidth += H / 2;
    FitChildren(2);
}

void TMathSqrtElement::Draw(TMathPaintContext& Context)
{
    if (!Font)
        return;
    TMathElement::Draw(Context);
    DrawRadical(Context, 0);
}

// XOffset moves the sign right from the content edge: 0 for a square root, the shift of the base
// for a root with a wide index.
void TMathSqrtElement::DrawRadical(TMathPaintContext& Context, float XOffset)
{
    const float U = FontUnit();
    const float X = std::round(Context.CX + OuterRect.Left + MarginLeft + XOffset);
    const float Y = std::round(Context.CY + OuterRect.Top + MArginTop);
    std::unique_ptr<TQzPath> p = Context.Canvas->ClassType()->PathClass()->Create(false);
    // The path is a short tick, a stroke down, a long rise and the bar over the content. With Y =
    // 0, InnerHeight = 40 and U = 2 the heights run 24.5, 20.5, 36.5, 0.5 and 0.5; the added half
    // puts the points on pixel centres.
    p->MoveTo(X, std::round(Y + 0.6f * InnerHeight) + 0.5f);
    p->LineTo(X + 2, std::round(Y + 0.5f * InnerHeight) + 0.5f);
    p->LineTo(X + 5, std::round(Y + InnerHeight - 2 * U) + 0.5f);
    p->LineTo(X + 5 * U, Y + 0.5f);
    p->LineTo(X + InnerWidth, Y + 0.5f);
    std::unique_ptr<TQzPen> pen = NewPen(Context, DocumentColor());
    Context.Canvas->DrawPath(pen.get(), p.get());
}

void TMathRootElement::Layout(TMathLayoutContext& Context)
{
    TMathElement* base = ChildAt(0);
    TMathElement* index = ChildAt(1);
    if (!base || !index) {
        // Without an index the root is a square root.
        TMathSqrtElement::Layout(Context);
        return;
    }
    const float U = Context.Font->Height() / 10;
    TMathLayoutContext L = Context;
    L.X = 7 * U;
    MeasureRow(L, 0, 0);
    ArrangeRow(L, 0, 0);
    InnerWidth += 6 * U;
    index->Separate = true;
    TMathLayoutContext I = L;
    // The index font is 0.71 of the current size, rounded, but not below the minimum: size 20
    // gives 14, while size 10 gives 7 and is raised to 8.
    I.Font = ScriptFont(Context, std::max(std::round(0.71f * Context.Font->Size()), MinScriptFontSize));
    index->Measure(I);
    // Up to four units of index fit over the sign's tick. A wider one pushes the base right by the
    // excess: with U = 2 and an index 11 wide, base and InnerWidth both gain 3.
    if (index->OuterWidth() > 4 * U) {
        const float dx = index->OuterWidth() - 4 * U;
        base->OuterRect.Left += dx;
        base->OuterRect.Right += dx;
        InnerWidth += dx;
    }
    index->OuterRect = plat::TRectF(0, L.Y, index->OuterWidth(), L.Y + index->InnerHeight);
    // Aligning to half the row's ascent and centre, less one unit, raises the index above the
    // middle of the base.
    index->AlignTo(Ascent / 2 - U, Center / 2 - U, index->OuterWidth());
    // This comes last, when the rectangles of both base and index are set.
    FitChildren(2);
}

void TMathRootElement::Draw(TMathPaintContext& Context)
{
    if (!Font)
        return;
    TMathElement* base = ChildAt(0);
    TMathElement* index = ChildAt(1);
    if (!base || !index) {
        TMathSqrtElement::Draw(Context);
        return;
    }
    DrawFocus(Context);
    // The base was laid out from 7 units, so what its left edge has beyond that is the shift made
    // for a wide index, and the sign follows it.
    DrawRadical(Context, base->OuterRect.Left - 7 * FontUnit());
    TMathPaintContext C { Context.Canvas, Context.CX + OuterRect.Left + MarginLeft, Context.CY + OuterRect.Top };
    index->Draw(C);
    base->Draw(C);
}

// ---- Fences ----

plat::String TMathFencedElement::OpenFence() const
{
    const plat::String& s = GetAttribute(u"open");
    // A missing and an empty attribute both give the default, so the result has at least one
    // character and Draw can take element 0.
    return s.empty() ? plat::String(u"(") : s;
}

plat::String TMathFencedElement::CloseFence() const
{
    const plat::String& s = GetAttribute(u"close");
    return s.empty() ? plat::String(u")") : s;
}

void TMathFencedElement::Layout(TMathLayoutContext& Context)
{
    // The fences live in the margins, so OuterWidth reserves their space while the content keeps
    // its own coordinates. TextWidth uses this element's font, which must be set before this runs.
    MarginLeft = TextWidth(OpenFence());
    MarginRight = TextWidth(CloseFence());
    TMathElement::Layout(Context);
}

void TMathFencedElement::Draw(TMathPaintContext& Context)
{
    if (!Font)
        return;
    TMathElement::Draw(Context);
    // The positions 0 and InnerWidth are the left and right edges of the content box, next to the
    // margins sized in Layout.
    DrawOpenFence(Context, 0, OpenFence()[0]);
    DrawCloseFence(Context, InnerWidth, CloseFence()[0]);
}

// ---- Enclosures ----

void TMathMEncloseElement::Draw(TMathPaintContext& Context)
{
    if (!Font)
        return;
    TMathMrowElement::Draw(Context);
    const float X0 = Context.CX + OuterRect.Left + MarginLeft;
    const float Y0 = Context.CY + OuterRect.Top + MArginTop;
    const float W = InnerWidth, Hc = InnerHeight, U = FontUnit();
    // DrawHLine receives this context and takes content coordinates, while the line helper below
    // takes canvas coordinates, hence X0 and Y0 in its arguments.
    TMathPaintContext C { Context.Canvas, X0, Y0 };
    TQzCanvas* c = Context.Canvas;
    std::unique_ptr<TQzPen> pen = NewPen(Context, DocumentColor());
    auto line = [&](float x1, float y1, float x2, float y2) { c->DrawLine(pen.get(), x1, y1, x2, y2); };
    // The whole attribute value is compared, and a value without a branch leaves the content with
    // no added strokes.
    const plat::String& n = GetAttribute(u"notation");
    if (n == u"longdiv")
        DrawHLine(C, 0, 0, W);
    else if (n == u"actuarial") {
        DrawHLine(C, 0, 0, W);
        line(X0 + W, Y0, X0 + W, Y0 + Hc);
    } else if (n == u"box")
        c->DrawRectangle(pen.get(), X0 - 1, Y0 - 1, W + 1, Hc + 1);
    else if (n == u"roundedbox")
        c->RoundRect(pen.get(), plat::TRectF(X0 - 1, Y0 - 1, X0 + W + 2, Y0 + Hc + 2), 5 * U, 5 * U);
    else if (n == u"circle")
        c->DrawEllipse(pen.get(), X0 - 2, Y0 - 2, W + 2, Hc + 2);
    else if (n == u"left")
        line(X0 - 1, Y0, X0 - 1, Y0 + Hc);
    else if (n == u"right")
        line(X0 + W + 1, Y0, X0 + W + 1, Y0 + Hc);
    else if (n == u"top")
        DrawHLine(C, 0, -1, W);
    else if (n == u"bottom")
        DrawHLine(C, 0, Hc + 1, W);
    else if (n == u"updiagonalstrike")
        line(X0, Y0 + Hc, X0 + W, Y0);
    else if (n == u"downdiagonalstrike")
        line(X0, Y0, X0 + W, Y0 + Hc);
    else if (n == u"verticalstrike")
        line(X0 + W / 2, Y0, X0 + W / 2, Y0 + Hc);
    else if (n == u"horizontalstrike")
        line(X0, Y0 + Hc / 2, X0 + W, Y0 + Hc / 2);
    else if (n == u"madruwb") {
        DrawHLine(C, 0, Hc, W);
        line(X0 + W, Y0 - 0.5f, X0 + W, Y0 + Hc);
    } else if (n == u"phasorangle") {
        // The base line starts two units left of the content, where the slanted stroke also
        // begins; that stroke rises to one unit inside the top edge.
        DrawHLine(C, -2 * U, Hc, W);
        line(X0 - 2 * U, Y0 + Hc, X0 + U, Y0);
    }
}

// ---- Tables ----

TQzNodeClass TMathTableElement::ClassType() const { return MathClassOf<TMathTableElement>(); }

TMathTableElement::TMathTableElement() { VAlign = vaMiddle; }

// Follows the parsing state of the base class, in which every number is 0, so the spacing starts
// at 0 as well.
TMathTableElement::TMathTableElement(TParsing P)
    : TMathElement(P)
    , CellSpacing(0)
{
}

float TMathTableElement::ColumnX(int Index) const
{
    // Spacing precedes every column, and asking for the column count gives the full table width.
    // With spacing 4 and widths 10 and 20 the results for 0, 1 and 2 are 4, 18 and 42.
    float x = CellSpacing;
    for (int k = 0; k < std::min(Index, ColumnCount()); ++k)
        x += ColWidths[size_t(k)] + CellSpacing;
    return x;
}

void TMathTableElement::Layout(TMathLayoutContext& Context)
{
    // Two passes are needed: a column's width is known only after the cells of all rows are
    // measured, and only then can a cell be placed.
    ColWidths.clear();
    for (int i = 0; i < Count(); ++i) {
        TMathElement* R = ChildAt(i);
        if (!R)
            continue;
        R->InnerHeight = 0;
        TMathLayoutContext C = Context;
        R->Measure(C);
        for (int j = 0; j < R->Count(); ++j) {
            TMathElement* cell = R->ChildAt(j);
            if (!cell)
                continue;
            TMathLayoutContext CC = Context;
            cell->Measure(CC);
            cell->Separate = true;
            // The column is the child index, so a child that is not a math element still takes up
            // a column, of width 0 unless another row has a cell there.
            if (size_t(j) >= ColWidths.size())
                ColWidths.resize(size_t(j) + 1, 0.0f);
            ColWidths[size_t(j)] = std::max(ColWidths[size_t(j)], cell->OuterWidth());
            R->InnerHeight = std::max(R->InnerHeight, cell->InnerHeight);
        }
    }
    InnerWidth = ColumnX(ColumnCount());
    float Y = 0;
    for (int i = 0; i < Count(); ++i) {
        TMathElement* R = ChildAt(i);
        if (!R)
            continue;
        R->OuterRect = plat::TRectF(0, Y, ColumnX(ColumnCount()), Y + R->InnerHeight);
        for (int j = 0; j < R->Count(); ++j) {
            TMathElement* cell = R->ChildAt(j);
            if (!cell)
                continue;
            const float X = ColumnX(j);
            cell->OuterRect = plat::TRectF(X, 0, X + cell->OuterWidth(), cell->InnerHeight);
            // Cells are centred on the row's middle whatever they asked for: a cell 20 high in a
            // row 30 high has its centre at 10, aligned to 15. The column width is the room for
            // horizontal alignment.
            cell->VAlign = vaMiddle;
            cell->Center = cell->InnerHeight / 2;
            cell->AlignTo(R->InnerHeight / 2, R->InnerHeight / 2, ColWidths[size_t(j)]);
        }
        // Spacing follows each row, the last included: rows 20 and 30 high with spacing 4 start at
        // 0 and 24 and give a table height of 58.
        Y += R->InnerHeight + CellSpacing;
    }
    VAlign = vaMiddle;
    InnerHeight = Y;
    Center = InnerHeight / 2;
}

} // namespace qz

/*
 * Translates pen and brush settings into the stroke styles and paints of the drawing platform. The
 * setters pass their values to the base class and mirror them in Pen or Brush, and Stroke and
 * Paint build the platform's objects from those when asked. A usable dash array takes precedence
 * over the pen's named style. Gradients keep a rectangle, an angle and stops, from which Paint
 * works out the gradient line.
 */
#include "qzcanvasGDIP/pengp.h"

#include <algorithm>
#include <cmath>

namespace qz {

plat::TStrokeStyle TGPPen::Stroke() const
{
    plat::TStrokeStyle s;
    s.Width = Width;
    s.Join = Join;
    s.MiterLimit = MiterLimit;
    // The stroke has one cap for both ends, taken from StartCap; a cap that is neither Round nor
    // Flat gives Square.
    s.Cap = StartCap == TGPLineCap::Round ? plat::TLineCap::Round
        : StartCap == TGPLineCap::Flat    ? plat::TLineCap::Butt
                                          : plat::TLineCap::Square;
    std::vector<double> pattern;
    // Lengths alternate between dash and gap and count in pen widths. A style without a case
    // leaves the pattern empty, which means an unbroken line.
    switch (DashStyle) {
    case TGPDashStyle::Dash: pattern = { 3, 1 }; break;
    case TGPDashStyle::Dot: pattern = { 1, 1 }; break;
    case TGPDashStyle::DashDot: pattern = { 3, 1, 1, 1 }; break;
    case TGPDashStyle::DashDotDot: pattern = { 3, 1, 1, 1, 1, 1 }; break;
    case TGPDashStyle::Custom: pattern.assign(DashPattern.begin(), DashPattern.end()); break;
    default: break;
    }
    // Each dash ends in the dash cap, not in the line's caps.
    if (!pattern.empty())
        s.Cap = DashCap == TGPLineCap::Round ? plat::TLineCap::Round
            : DashCap == TGPLineCap::Flat    ? plat::TLineCap::Butt
                                             : plat::TLineCap::Square;
    // At width 3 the pattern 3, 1 becomes 9 on and 3 off. A width of 0 counts as 1, since zero
    // lengths would leave no pattern.
    const double unit = Width > 0 ? Width : 1;
    for (double d : pattern)
        s.Dashes.push_back(d * unit);
    // The offset is in pen widths as well, so it scales with the dashes.
    s.DashOffset = DashOffset * unit;
    return s;
}

TQzPenGP::TQzPenGP(uint32_t AColor, float AWidth)
    : TQzPen(AColor, AWidth)
{
    Pen.Color = AColor;
    Pen.Width = AWidth;
    Pen.MiterLimit = 5;
}

void TQzPenGP::SetColor(uint32_t v)
{
    TQzPen::SetColor(v);
    Pen.Color = v;
}

void TQzPenGP::SetWidth(float v)
{
    TQzPen::SetWidth(v);
    Pen.Width = v;
}

void TQzPenGP::SetAlignInset(bool v)
{
    Pen.Alignment = v ? TGPPenAlignment::Inset : TGPPenAlignment::Center;
}

void TQzPenGP::SetStyle(TQzPenStyle v)
{
    TQzPen::SetStyle(v);
    // The cast relies on both enumerations giving their styles the same numbers; reordering one
    // changes the dashes drawn.
    Pen.DashStyle = TGPDashStyle(uint8_t(v));
}

void TQzPenGP::SetLineJoin(TQzLineJoin v)
{
    TQzPen::SetLineJoin(v);
    // Joins other than bevel and round become Miter.
    Pen.Join = v == TQzLineJoin::ljBevel ? plat::TLineJoin::Bevel
        : v == TQzLineJoin::ljRound      ? plat::TLineJoin::Round
                                         : plat::TLineJoin::Miter;
}

void TQzPenGP::SetDashOffset(float v)
{
    TQzPen::SetDashOffset(v);
    Pen.DashOffset = v;
}

void TQzPenGP::SetLineCap(TQzLineCap v)
{
    TQzPen::SetLineCap(v);
    const TGPLineCap cap = v == TQzLineCap::lcRound ? TGPLineCap::Round
        : v == TQzLineCap::lcSquare                 ? TGPLineCap::Square
                                                    : TGPLineCap::Flat;
    // Both ends get the same cap, which lets Stroke read just the first.
    Pen.StartCap = Pen.EndCap = cap;
    // A dashed line therefore has flat dash ends even with lcRound, whose round cap shows on
    // unbroken lines.
    Pen.DashCap = TGPLineCap::Flat;
}

namespace {

bool ValidPattern(const TSingleArray& Dashes)
{
    // An empty array or one with a zero or negative length is refused: 4, 2 passes and 4, 0 does
    // not.
    return !Dashes.empty() && std::all_of(Dashes.begin(), Dashes.end(), [](float d) { return d > 0; });
}

} // namespace

void TQzPenGP::SetDashes(const TSingleArray& ADashes)
{
    // The base runs first because the check reads the stored Dashes. A refused array leaves Pen's
    // dash style and pattern as they were.
    TQzPen::SetDashes(ADashes);
    if (!ValidPattern(Dashes))
        return;
    Pen.DashStyle = TGPDashStyle::Custom;
    Pen.DashPattern.assign(Dashes.begin(), Dashes.end());
}

plat::TStrokeStyle TQzPenGP::Stroke() const
{
    // Dashes is checked again at drawing time, so a valid array also wins over a style set after
    // it.
    if (!ValidPattern(Dashes))
        return Pen.Stroke();
    // Works on a copy, as this method must not change the pen.
    TGPPen p = Pen;
    p.DashStyle = TGPDashStyle::Custom;
    p.DashPattern.assign(Dashes.begin(), Dashes.end());
    return p.Stroke();
}

TQzBrushGP::TQzBrushGP(uint32_t AColor)
    : TQzBrush(AColor)
{
    Brush.Kind = TGPBrush::TKind::Solid;
    Brush.Color = AColor;
}

TQzBrushGP::TQzBrushGP(
    const plat::TRectF& R, uint32_t StartColor, uint32_t EndColor, float AAngle, const plat::TRectF& AFillRect)
    : TQzBrush(R, StartColor, EndColor, AAngle, AFillRect)
{
    Brush.Kind = TGPBrush::TKind::Linear;
    // Each side is at least 1, so an empty fill rectangle still gives a gradient line of some
    // length.
    Brush.Rect = { AFillRect.Left, AFillRect.Top, AFillRect.Left + std::max(AFillRect.Width(), 1.0f),
        AFillRect.Top + std::max(AFillRect.Height(), 1.0f) };
    Brush.StartColor = StartColor;
    Brush.EndColor = EndColor;
    // CSS counts the angle from the top, the platform from the right.
    Brush.Angle = Angle - 90;
    // These two stops serve until SetGradientColors replaces them.
    Brush.Stops = { { 0, StartColor }, { 1, EndColor } };
}

TQzBrushGP::TQzBrushGP(float AOffsetX, float AOffsetY, float ACx, float ACy, float AFX, float AFY, float ARadius,
    const TQzMatrixData& AMatrix)
    : TQzBrush(AOffsetX, AOffsetY, ACx, ACy, AFX, AFY, ARadius, AMatrix)
{
}

void TQzBrushGP::SetColor(uint32_t AColor)
{
    TQzBrush::SetColor(AColor);
    // A gradient takes its colours from its stops, so Brush.Color changes just for solid brushes.
    if (Kind == TQzBrushKind::qbSolid)
        Brush.Color = AColor;
}

void TQzBrushGP::SetGradientColors(const TSingleArray& Positions, const TCardinalArray& Colors)
{
    TQzBrush::SetGradientColors(Positions, Colors);
    if (Kind != TQzBrushKind::qbGradient)
        return;
    Brush.Stops.clear();
    // Stops at the shorter array, so a colour without a position, or the reverse, is left out.
    for (size_t i = 0; i < GradientColors.size() && i < GradientPositions.size(); ++i)
        Brush.Stops.push_back({ GradientPositions[i], GradientColors[i] });
}

plat::TDrawPaint TQzBrushGP::Paint() const
{
    switch (Brush.Kind) {
    case TGPBrush::TKind::Linear: {
        // The platform's gradient line: through the rectangle's centre at
        // the angle, long enough that its ends' perpendiculars touch the
        // rectangle's corners.
        const double a = Brush.Angle * M_PI / 180, c = std::cos(a), s = std::sin(a);
        // For a rectangle of 100 by 50, half is 50 at angle 0, 25 at 90 degrees and about 53 at
        // 45. The line runs that far from the centre in both directions.
        const double cx = (Brush.Rect.Left + Brush.Rect.Right) / 2.0, cy = (Brush.Rect.Top + Brush.Rect.Bottom) / 2.0;
        const double half = (std::fabs(c) * Brush.Rect.Width() + std::fabs(s) * Brush.Rect.Height()) / 2;
        return plat::TDrawPaint::Linear(cx - c * half, cy - s * half, cx + c * half, cy + s * half, Brush.Stops);
    }
    case TGPBrush::TKind::Solid: return plat::TDrawPaint::Solid(Brush.Color);
    // Other kinds are painted in the base brush's plain colour.
    default: return plat::TDrawPaint::Solid(Color());
    }
}

} // namespace qz

// Brushes, pens, shapes, images, blurs, box shadows and form-control glyphs
// of the default canvas.

#include <algorithm>
#include <cmath>

#include "qzcanvas/bitmap/blurpixels.h"
#include "qzcanvas/path/custompath.h"
#include "qzcanvasGDIP/bitmapgp.h"
#include "qzcanvasdx/canvasdx.h"
#include "qzcanvasdx/imagedx.h"
#include "qzcanvasdx/pathdx.h"
#include "qzdirect2d/d2dhelper.h"

namespace qz {

namespace {

constexpr double kDeg = M_PI / 180;

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. The std::lrint calls elsewhere in
// this code follow the current rounding mode, by default to the even neighbour, so the two are not
// interchangeable.
float RoundAway(double x)
{
    return float(std::round(x));
}

plat::TDrawMatrix DrawMatrix(const TQzMatrixData& m)
{
    return { m.m11, m.m12, m.m21, m.m22, m.dx, m.dy };
}

// A colour without a position of its own gets one by its index, spread evenly: three colours with
// no positions land at 0, 0.5 and 1. The divisor is held at 1 or more, so a single colour sits at
// 0 instead of dividing by zero. No colours give an empty list, which each caller has to deal
// with.
std::vector<plat::TGradientStop> StopsOf(const TQzBrush& B)
{
    std::vector<plat::TGradientStop> stops;
    for (size_t i = 0; i < B.GradientColors.size(); ++i)
        stops.push_back({ i < B.GradientPositions.size() ? double(B.GradientPositions[i])
                                                         : double(i) / std::max<size_t>(1, B.GradientColors.size() - 1),
            B.GradientColors[i] });
    return stops;
}

// The point of the polar angle a (radians) on the ellipse as a parametric
// angle.
double Parametric(double a, double rx, double ry)
{
    // On an ellipse the parametric angle t satisfies tan t = rx / ry * tan a. With rx 20 and ry 10
    // a polar angle of 45 degrees becomes about 63.4. Using atan2 keeps the quadrant and copes
    // with a zero cosine.
    return std::atan2(rx * std::sin(a), ry * std::cos(a));
}

// The arc record of a path in the drawing layer's terms: from the polar
// start angle sweeping Sweep degrees.
void AddPolarArc(plat::TDrawPath& P, double x, double y, double w, double h, double Start, double Sweep)
{
    const double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
    const double a = Start * kDeg, s = Sweep * kDeg;
    const double t0 = Parametric(a, rx, ry);
    // Parametric folds its result into one turn, so the end angle cannot be used as it comes: a
    // sweep of 360 degrees would end where it starts and draw nothing. Here d is only the
    // difference between the parametric and the polar sweep; remainder strips the whole turns from
    // it, and adding s back restores them. A full circle gives d = 0 and an end of t0 + 2 pi.
    double d = Parametric(a + s, rx, ry) - t0 - s;
    d = std::remainder(d, 2 * M_PI);
    P.Arc(cx, cy, rx, ry, t0, t0 + s + d);
}

} // namespace

// ---- Geometry of any path ----

plat::TDrawPath TQzCanvasDX::GeometryOf(TQzPath* Path)
{
    // A path of this canvas already holds its geometry and only has to be ended first. Other paths
    // are replayed below, record by record, into a new geometry.
    if (auto* dx = dynamic_cast<TQzPathDX*>(Path)) {
        dx->EndPath();
        return dx->Geometry();
    }
    plat::TDrawPath g;
    TQzCustomPath* points = Path ? Path->CustomPath() : nullptr;
    // A null path, or one without a record list, gives an empty geometry instead of an error.
    if (!points)
        return g;
    // True while no figure is open. The next line, polyline or arc then begins with a MoveTo of
    // its own, so it is not joined to the figure before it.
    bool newFigure = true;
    for (int32_t i = 0; i < points->Count(); ++i) {
        const TQzPathRec& r = *points->GetRec(i);
        switch (r.Kind) {
        case TQzPathRecKind::prMoveTo:
            g.MoveTo(r.Point.X, r.Point.Y);
            newFigure = false;
            break;
        case TQzPathRecKind::prLineTo:
            // With no open figure the target of the line becomes the start point of a new one and
            // no segment is drawn.
            if (newFigure)
                g.MoveTo(r.Point.X, r.Point.Y);
            else
                g.LineTo(r.Point.X, r.Point.Y);
            newFigure = false;
            break;
        case TQzPathRecKind::prCurveTo:
            // Each Bezier segment takes three points, two controls and an end. One or two points
            // left over at the tail are ignored.
            for (size_t k = 0; k + 2 < r.Points.size(); k += 3)
                g.CurveTo(r.Points[k].X, r.Points[k].Y, r.Points[k + 1].X, r.Points[k + 1].Y, r.Points[k + 2].X,
                    r.Points[k + 2].Y);
            newFigure = false;
            break;
        case TQzPathRecKind::prQCurveto: {
            // The drawing layer is given cubic curves, so each quadratic is raised in degree: both
            // cubic controls lie two thirds of the way from an end point to the quadratic control.
            // From 0 through 30 to 60 the controls become 20 and 40. The start is not in the
            // record and is read from the geometry.
            double x0, y0;
            g.CurrentPoint(x0, y0);
            for (size_t k = 0; k + 1 < r.Points.size(); k += 2) {
                const double qx = r.Points[k].X, qy = r.Points[k].Y, ex = r.Points[k + 1].X, ey = r.Points[k + 1].Y;
                g.CurveTo(x0 + 2.0 / 3 * (qx - x0), y0 + 2.0 / 3 * (qy - y0), ex + 2.0 / 3 * (qx - ex),
                    ey + 2.0 / 3 * (qy - ey), ex, ey);
                // The end of this segment is the start of the next one in the same record.
                x0 = ex;
                y0 = ey;
            }
            newFigure = false;
            break;
        }
        case TQzPathRecKind::prPolyline:
            for (const plat::TPointF& p : r.Points) {
                // Only the first point of the record can open a figure; the flag is cleared at
                // once, so the rest are joined by lines.
                if (newFigure)
                    g.MoveTo(p.X, p.Y);
                else
                    g.LineTo(p.X, p.Y);
                newFigure = false;
            }
            break;
        case TQzPathRecKind::prArc:
            // The record holds three pairs: the left top corner of the ellipse's box, its width
            // and height, then the start and sweep angles in degrees. A shorter record is skipped.
            if (r.Points.size() >= 3) {
                if (newFigure) {
                    const plat::TPointF s = TQzPath::ArcPoint(
                        r.Points[0].X, r.Points[0].Y, r.Points[1].X, r.Points[1].Y, r.Points[2].X);
                    g.MoveTo(s.X, s.Y);
                }
                AddPolarArc(g, r.Points[0].X, r.Points[0].Y, r.Points[1].X, r.Points[1].Y, r.Points[2].X,
                    r.Points[2].Y);
                newFigure = false;
            }
            break;
        case TQzPathRecKind::prEllipse:
            if (r.Points.size() >= 2) {
                // The record stores a corner and a size, while the geometry wants the centre and
                // half axes.
                const double w = r.Points[1].X, h = r.Points[1].Y;
                g.Ellipse(r.Points[0].X + w / 2, r.Points[0].Y + h / 2, w / 2, h / 2);
                // The ellipse is a figure in itself, so whatever follows has to start a new one.
                newFigure = true;
            }
            break;
        case TQzPathRecKind::prStartFigure:
            newFigure = true;
            break;
        case TQzPathRecKind::prCloseFigure:
            g.Close();
            newFigure = true;
            break;
        }
    }
    return g;
}

plat::TFillRule TQzCanvasDX::RuleOf(TQzPath* Path)
{
    // The rule must come from the same source as the outline in GeometryOf: the geometry for a
    // path of this canvas, the path's own fill mode for others. A null path counts as even-odd.
    if (auto* dx = dynamic_cast<TQzPathDX*>(Path))
        return dx->GeometryWinding() ? plat::TFillRule::Winding : plat::TFillRule::EvenOdd;
    return Path && Path->FillModeWinding() ? plat::TFillRule::Winding : plat::TFillRule::EvenOdd;
}

// ---- Brushes and pens ----

namespace {

// A gradient past its ends: mirrored unless the brush names another way.
plat::TExtend ExtendOf(const TQzBrush& Brush)
{
    switch (Brush.Spread) {
    case TQzGradientSpread::gsPad: return plat::TExtend::Pad;
    case TQzGradientSpread::gsRepeat: return plat::TExtend::Repeat;
    default: return plat::TExtend::Reflect;
    }
}

} // namespace

plat::TDrawPaint TQzCanvasDX::PaintOf(TQzBrush* Brush)
{
    // Colour 0 has zero alpha, so a missing brush paints nothing visible.
    if (!Brush)
        return SolidPaint(0);
    switch (Brush->Kind) {
    case TQzBrushKind::qbSolid:
        break;
    case TQzBrushKind::qbGradient: {
        // In this form the rectangle is not an area but two points: the gradient runs from (Left,
        // Top) to (Right, Bottom), and the angle is not used.
        if (Brush->GradientLine) {
            const plat::TRectF& g = Brush->GradientRect;
            std::vector<plat::TGradientStop> stops = StopsOf(*Brush);
            // A gradient without colours gets one transparent stop, so the paint never goes out
            // with an empty list.
            if (stops.empty())
                stops.push_back({ 0, 0 });
            plat::TDrawPaint p
                = plat::TDrawPaint::Linear(g.Left, g.Top, g.Right, g.Bottom, std::move(stops), ExtendOf(*Brush));
            p.Matrix = DrawMatrix(Brush->Matrix);
            return p;
        }
        // The angle is brought into 0 to 360. fmod keeps the sign of its input, so -90 stays -90
        // and needs the added turn to become 270.
        double A = std::fmod(double(Brush->Angle), 360.0);
        if (A < 0)
            A += 360;
        // Whole turns such as 360 or 720 are kept as 360 and go to the last quadrant. The line
        // then runs up the right side, where 0 runs up the left one; both go from bottom to top.
        if (A == 0 && Brush->Angle >= 360)
            A = 360;
        const plat::TRectF& g = Brush->GradientRect;
        const double L = g.Left, T = g.Top, R = g.Right, B = g.Bottom, W = R - L, H = B - T;
        // Width to height, compared with a tangent below to choose the edge the line ends on. A
        // rectangle of no height takes 100 in place of a division by zero.
        const double k = H == 0 ? 100 : W / H;
        double sx, sy, ex, ey;
        // Angles go clockwise from straight up: 0 is up, 90 right, 180 down, 270 left. Each
        // quadrant starts in the corner facing away from its direction, and the tangent decides
        // which of the two far edges holds the end. At 45 degrees in a 200 by 100 box k is 2 and
        // the tangent 1, so the line goes from the bottom left to the top edge, 70.7 right of L.
        if (A <= 90) {
            sx = L, sy = B;
            // Within a degree of the quadrant's horizontal or vertical limit the edge is fixed
            // without asking the tangent, which grows without bound near 90 degrees. The other
            // quadrants have the same guard.
            if (A > 89 || std::tan(A * kDeg) >= k)
                ex = R, ey = B - W * std::cos(A * kDeg);
            else
                ex = L + H * std::sin(A * kDeg), ey = T;
        } else if (A <= 180) {
            sx = L, sy = T;
            const double a = (180 - A) * kDeg;
            if (A > 179 || std::tan(a) <= k)
                ex = L + H * std::sin(a), ey = B;
            else
                ex = R, ey = T + W * std::cos(a);
        } else if (A <= 270) {
            sx = R, sy = T;
            const double a = (A - 180) * kDeg;
            if (A > 269 || std::tan(a) >= k)
                ex = L, ey = T + W * std::cos(a);
            else
                ex = R - H * std::sin(a), ey = B;
        } else {
            sx = R, sy = B;
            const double a = (A - 270) * kDeg;
            if (A > 359 || std::tan(a) >= k)
                ex = R - W * std::cos(a), ey = T;
            else
                ex = L, ey = B - H * std::sin(a);
        }
        std::vector<plat::TGradientStop> stops = StopsOf(*Brush);
        if (stops.empty())
            stops.push_back({ 0, 0 });
        plat::TDrawPaint p = plat::TDrawPaint::Linear(sx, sy, ex, ey, std::move(stops), ExtendOf(*Brush));
        p.Matrix = DrawMatrix(Brush->Matrix);
        return p;
    }
    case TQzBrushKind::qbRadial: {
        std::vector<plat::TGradientStop> stops = StopsOf(*Brush);
        // Unlike the linear kinds, which fall back to a transparent stop, a radial brush without
        // colours is an error the caller has to expect.
        if (stops.empty())
            throw plat::EInvalidOperation(u"A radial gradient needs colours");
        plat::TDrawPaint p = plat::TDrawPaint::Radial(
            Brush->FX, Brush->FY, Brush->CX, Brush->CY, Brush->Radius, std::move(stops), ExtendOf(*Brush));
        if (Brush->Matrix.Flags != TQzMatrixFlag::mfIdentity)
            p.Matrix = DrawMatrix(Brush->Matrix);
        return p;
    }
    case TQzBrushKind::qbImage: {
        auto* image = dynamic_cast<TQzImageDX*>(Brush->Image.Get());
        // An image of another class, without a frame or without a width is painted as transparent.
        // The width test also protects the division below.
        if (!image || image->Frame().Empty() || image->Width <= 0)
            return SolidPaint(0);
        plat::TDrawPaint p = plat::TDrawPaint::Bitmap(image->Frame(), plat::TExtend::Repeat);
        // One scale, taken from the widths, serves both axes, so the picture keeps its proportions
        // and the height of FillRect has no influence. An image 200 wide in a rectangle 50 wide is
        // drawn at 0.25 and repeats from the rectangle's left top corner.
        const double s = double(Brush->FillRect.Right - Brush->FillRect.Left) / image->Width;
        p.Matrix = { s, 0, 0, s, Brush->FillRect.Left, Brush->FillRect.Top };
        return p;
    }
    }
    // Solid brushes leave the switch by their break and end here, as does any kind without a case
    // of its own.
    return SolidPaint(Brush->Color());
}

plat::TStrokeStyle TQzCanvasDX::StrokeOf(TQzPen* Pen, float Width) const
{
    // The width is a parameter because some callers pass a snapped one and others the pen's own.
    // The dashes must be scaled by the same value that is stroked, so nothing below reads the
    // width from the pen.
    plat::TStrokeStyle st;
    st.Width = Width;
    if (!Pen)
        return st;
    st.Cap = Pen->LineCap() == TQzLineCap::lcRound ? plat::TLineCap::Round
        : Pen->LineCap() == TQzLineCap::lcSquare   ? plat::TLineCap::Square
                                                   : plat::TLineCap::Butt;
    st.Join = Pen->LineJoin() == TQzLineJoin::ljRound ? plat::TLineJoin::Round
        : Pen->LineJoin() == TQzLineJoin::ljBevel     ? plat::TLineJoin::Bevel
                                                      : plat::TLineJoin::Miter;
    // The default style's miter limit is 4; a pen's own style has none to
    // speak of (cairo's least is 1).
    const bool plain = Pen->Style() == TQzPenStyle::qpsSolid && Pen->LineJoin() == TQzLineJoin::ljMiter
        && Pen->LineCap() == TQzLineCap::lcFlat && Pen->Dashes.empty();
    st.MiterLimit = plain ? 4 : 1;
    // Dash lengths and the dash offset are kept in pen widths and turned into lengths here. A
    // negative width counts as zero for them.
    const double w = std::max(0.0f, Width);
    st.DashOffset = Pen->DashOffset() * w;
    if (!Pen->Dashes.empty()) {
        // The pen's own dashes win over its named style: { 3, 1 } at width 2 becomes 6 on and 2
        // off. They return here because the half-width shift below belongs only to the named
        // styles.
        for (float d : Pen->Dashes)
            st.Dashes.push_back(d * w);
        return st;
    }
    // The named styles in stroke widths, their dashes with square ends: a
    // square end adds half a width at each end of a dash, so each dash is
    // one width longer and each gap one shorter.
    switch (Pen->Style()) {
    // A dash of 2 widths and a gap of 2 become 3 and 1 once the square ends are counted in. A dot
    // is a dash of no length, so its ends alone make it 1 wide with a gap of 1.
    case TQzPenStyle::qpsDash:
        st.Dashes = { 3 * w, 1 * w };
        break;
    case TQzPenStyle::qpsDot:
        st.Dashes = { 1 * w, 1 * w };
        break;
    case TQzPenStyle::qpsDashDot:
        st.Dashes = { 3 * w, 1 * w, 1 * w, 1 * w };
        break;
    case TQzPenStyle::qpsDashDotDot:
        st.Dashes = { 3 * w, 1 * w, 1 * w, 1 * w, 1 * w, 1 * w };
        break;
    default:
        break;
    }
    // Each named dash begins half a width early because of its square end. Starting the pattern
    // half a width in puts the nominal start of the dash on the start of the line, so the first
    // dash shows 2.5 widths of its 3.
    if (!st.Dashes.empty())
        st.DashOffset += 0.5 * w;
    return st;
}

// ---- Shapes ----

void TQzCanvasDX::DrawLine(TQzPen* Pen, float x1, float y1, float x2, float y2)
{
    if (!InScene() || !Pen)
        return;
    // The width is brought to device pixels for snapping only. With m12 set, m11 alone is no
    // longer the scale, so the plain width is used.
    const TQzMatrixData& m = FCurrentMatrix;
    const float w = m.m12 == 0 ? Pen->Width() * m.m11 : Pen->Width();
    const float n = RoundAway(w);
    // Only horizontal and vertical lines are snapped; a slanted one keeps its ends as given. The
    // shared coordinate is snapped once and assigned to both ends, so the line stays exactly
    // straight. A line whose ends coincide takes the second branch.
    if (y1 == y2 && x1 != x2) {
        x1 = SnapCoordinate(x1, n);
        x2 = SnapCoordinate(x2, n);
        y1 = y2 = SnapCoordinate(y1, n);
    } else if (x1 == x2) {
        y1 = SnapCoordinate(y1, n);
        y2 = SnapCoordinate(y2, n);
        x1 = x2 = SnapCoordinate(x1, n);
    }
    plat::TDrawPath p;
    p.MoveTo(x1, y1);
    p.LineTo(x2, y2);
    FContext->Stroke(p, SolidPaint(Pen->Color()), StrokeOf(Pen, SnapWidth(Pen->Width())));
}

void TQzCanvasDX::DrawRectangle(TQzPen* Pen, float x, float y, float w, float h)
{
    if (!InScene() || !Pen)
        return;
    // The outline is moved in by half the pen, so the stroke stays within the given box. With x
    // 10, w 100 and a pen of 2 the sides run at 11 and 109 before snapping and cover 10 to 12 and
    // 108 to 110.
    const float half = Pen->Width() / 2;
    const TQzMatrixData& m = FCurrentMatrix;
    const float n = m.Flags == TQzMatrixFlag::mfRotation ? RoundAway(Pen->Width()) : RoundAway(Pen->Width() * m.m11);
    // The snapped sides are stroked without smoothing to keep them sharp. Smoothing is on when the
    // method returns, whatever it was before.
    SetSmoothingMode(false);
    const float l = SnapCoordinate(x + half, n), t = SnapCoordinate(y + half, n);
    const float r = SnapCoordinate(x + w - half, n), b = SnapCoordinate(y + h - half, n);
    plat::TDrawPath p;
    p.Rectangle(l, t, r - l, b - t);
    FContext->Stroke(p, SolidPaint(Pen->Color()), StrokeOf(Pen, SnapWidth(Pen->Width())));
    SetSmoothingMode(true);
}

void TQzCanvasDX::RoundRect(TQzPen* Pen, const plat::TRectF& R, float RadiusX, float RadiusY)
{
    if (!InScene() || !Pen)
        return;
    // The inset is half the snapped width, the same width that is stroked; with the raw pen width
    // the outer edge of the stroke would no longer lie on R.
    const float width = SnapWidth(Pen->Width());
    const float half = width / 2;
    plat::TDrawPath p;
    p.RoundedRectangle(
        R.Left + half, R.Top + half, R.Width() - 2 * half, R.Height() - 2 * half, RadiusX, RadiusY);
    FContext->Stroke(p, SolidPaint(Pen->Color()), StrokeOf(Pen, width));
}

void TQzCanvasDX::DrawEllipse(TQzPen* Pen, float X, float Y, float w, float h)
{
    if (!InScene() || !Pen)
        return;
    // There is no inset here, unlike DrawRectangle and RoundRect: the stroke is centred on the
    // outline, and half of it falls outside the given box.
    plat::TDrawPath p;
    p.Ellipse(X + w / 2, Y + h / 2, w / 2, h / 2);
    // Antialiased whatever the smoothing mode, which is left as it was.
    FContext->SetAntialias(true);
    FContext->Stroke(p, SolidPaint(Pen->Color()), StrokeOf(Pen, Pen->Width()));
}

void TQzCanvasDX::DrawArc(TQzPen* Pen, float X, float Y, float w, float h, float StartAngle, float SweepAngle)
{
    if (!InScene() || !Pen)
        return;
    // The arc is put together in a temporary path of this canvas and goes through DrawPath, so it
    // is stroked like any other path. The corner is snapped as for a one-pixel pen, and the size
    // is snapped apart from it.
    TQzPathDX path(false);
    path.AddArc(SnapCoordinate(X, 1), SnapCoordinate(Y, 1), SnapToPixel(w), SnapToPixel(h), StartAngle, SweepAngle,
        SnapWidth(Pen->Width()));
    DrawPath(Pen, &path);
}

void TQzCanvasDX::DrawPath(TQzPen* Pen, TQzPath* Path)
{
    if (!InScene() || !Pen || !Path)
        return;
    // The pen's width is used as it is, without snapping, since a free path need not lie along the
    // pixel grid.
    FContext->Stroke(GeometryOf(Path), SolidPaint(Pen->Color()), StrokeOf(Pen, Pen->Width()));
}

void TQzCanvasDX::FillRectangle(TQzBrush* Brush, float X, float Y, float w, float h)
{
    if (!InScene() || !Brush)
        return;
    // Colours below 0x1000000 have a zero alpha byte, so 0x00FFFFFF is left out while 0x01000000
    // is still painted. Only solid brushes are tested, as the other kinds take their colours from
    // elsewhere.
    if (Brush->Kind == TQzBrushKind::qbSolid && Brush->Color() < 0x1000000u)
        return;
    plat::TDrawPath p;
    p.Rectangle(X, Y, w, h);
    FContext->Fill(p, PaintOf(Brush));
}

void TQzCanvasDX::FillPath(TQzBrush* Brush, TQzPath* Path)
{
    if (!InScene() || !Brush || !Path)
        return;
    // The path is ended before the colour is looked at, so the caller finds it ended even when a
    // transparent brush paints nothing.
    Path->EndPath();
    if (Brush->Kind == TQzBrushKind::qbSolid && Brush->Color() < 0x1000000u)
        return;
    FContext->Fill(GeometryOf(Path), PaintOf(Brush),
        RuleOf(Path));
}

void TQzCanvasDX::FillEllipse(TQzBrush* Brush, float X, float Y, float w, float h)
{
    if (!InScene() || !Brush)
        return;
    plat::TDrawPath p;
    p.Ellipse(X + w / 2, Y + h / 2, w / 2, h / 2);
    FContext->Fill(p, PaintOf(Brush));
}

void TQzCanvasDX::FillRoundRect(TQzBrush* Brush, const plat::TRectF& R, float RadiusX, float RadiusY)
{
    if (!InScene() || !Brush)
        return;
    plat::TDrawPath p;
    p.RoundedRectangle(R.Left, R.Top, R.Width(), R.Height(), RadiusX, RadiusY);
    FContext->Fill(p, PaintOf(Brush));
}

// ---- Images and bitmaps ----

TQzImageDX* TQzCanvasDX::ImageToDraw(TQzImage* Image, const plat::TRectF& R, float Opacity)
{
    // Null tells the caller that nothing is left to do, either because there is nothing to draw or
    // because the base class has already drawn the image. Callers must not take it for an error.
    if (!Image)
        return nullptr;
    // Vector images go to the base class before the scene is tested and before the cast to the
    // bitmap class below.
    if (Image->IsVector) {
        TQzCanvas::DrawImage(Image, R, Opacity);
        return nullptr;
    }
    auto* image = dynamic_cast<TQzImageDX*>(Image);
    if (!InScene() || !image || !image->Loaded())
        return nullptr;
    // An animated image has to put its current frame together before its pixels are read.
    if (image->Animated)
        image->ComposeFrame();
    return image;
}

void TQzCanvasDX::DrawImage(TQzImage* Image, const plat::TRectF& R, float Opacity)
{
    TQzImageDX* image = ImageToDraw(Image, R, Opacity);
    if (!image)
        return;
    const TQzMatrixData& m = FCurrentMatrix;
    // The sums find the scale both upright and after a quarter turn, where m11 is 0 and m12 is 1
    // or -1. They are used to ask for a bitmap of about the size it will have on the device: at
    // scale 1.5 a width of 100 asks for 150 pixels.
    const float sx = std::fabs(m.m11 + m.m12), sy = m.m21 + m.m22;
    const plat::TBitmap32* bitmap = image->PrepareImageBitmap(
        int32_t(std::ceil(R.Width() * sx)), std::abs(int32_t(std::ceil(R.Height() * sy))), FContextVersion);
    if (!bitmap || bitmap->Empty())
        return;
    plat::TRectF dest = R;
    // When the image is shown within one pixel of its own width, the destination is moved to whole
    // pixels, so that its pixels are not spread over their neighbours. Scaled images keep their
    // exact rectangle.
    if (std::fabs(image->Width - R.Width() * sx) <= 1)
        dest = plat::TRectF(SnapToPixel(R.Left), SnapToPixel(R.Top), SnapToPixel(R.Right), SnapToPixel(R.Bottom));
    SetSmoothingMode(false);
    FContext->DrawBitmap(*bitmap, { 0, 0, double(bitmap->Width()), double(bitmap->Height()) },
        { dest.Left, dest.Top, dest.Right, dest.Bottom }, Opacity);
}

void TQzCanvasDX::DrawTiledImage(TQzImage* Image, float TileW, float TileH, const plat::TRectF& R,
    const plat::TPointF& Offset, bool RepeatX, bool RepeatY, float Opacity, float Radius)
{
    if (!Image || !Image->Loaded())
        return;
    if (Image->IsVector) {
        // The base class draws the tiles, so the clip to R is what cuts those at the border.
        // Saving and restoring the state keeps that clip from reaching later drawing.
        SaveState();
        IntersectClip(R);
        TQzCanvas::DrawTiledImage(Image, TileW, TileH, R, Offset, RepeatX, RepeatY, Opacity, Radius);
        RestoreState();
        return;
    }
    auto* image = dynamic_cast<TQzImageDX*>(Image);
    if (!InScene() || !image || image->Frame().Empty())
        return;
    // The tile is the image at its own pixel size; an axis that does not
    // repeat mirrors, so the edge a row or column ends on is the image's.
    const bool both = RepeatX && RepeatY;
    plat::TDrawPaint p = plat::TDrawPaint::Bitmap(image->Frame(),
        both || RepeatX || RepeatY ? plat::TExtend::Repeat : plat::TExtend::Reflect, plat::TFilter::Bilinear);
    // The pattern is moved so that a tile begins at the corner of R less the offset: an offset of
    // 10 hides the first 10 pixels of the first tile.
    p.Matrix = plat::TDrawMatrix::Translation(R.Left - Offset.X, R.Top - Offset.Y);
    p.Opacity = Opacity;
    plat::TRectF fill = R;
    // An axis that does not repeat is cut to one tile, counted from the corner of R: with TileW 50
    // and R 200 wide, 50 are filled. min keeps the fill inside R when the tile is the larger of
    // the two.
    if (!RepeatX)
        fill.Right = std::min(fill.Right, R.Left + TileW);
    if (!RepeatY)
        fill.Bottom = std::min(fill.Bottom, R.Top + TileH);
    plat::TDrawPath path;
    path.Rectangle(fill.Left, fill.Top, fill.Width(), fill.Height());
    FContext->Fill(path, p);
}

void TQzCanvasDX::DrawBitmap(TQzBitmap* B, const plat::TRectF& DestR, const plat::TRect& SrcR, float Opacity)
{
    // Only bitmaps of this class give access to their pixels here; any other kind, or null, draws
    // nothing.
    auto* bitmap = dynamic_cast<TQzBitmapGP*>(B);
    if (!InScene() || !bitmap)
        return;
    FContext->DrawBitmap(bitmap->Pixels(), { double(SrcR.Left), double(SrcR.Top), double(SrcR.Right), double(SrcR.Bottom) },
        { DestR.Left, DestR.Top, DestR.Right, DestR.Bottom }, Opacity);
}

// ---- Blur and shadows ----

void TQzCanvasDX::BlurRect(const plat::TRectF& R, TQzPath*, float BlurRadius)
{
    if (!InScene() || BlurRadius <= 0 || !FTarget)
        return;
    // The blur works on the target's pixels, so the rectangle is first taken through the current
    // matrix. Its corner is rounded and its size rounded up: left 10.4 and width 20.2 give the
    // columns 10 to 31. The path is not looked at, so the whole rectangle is blurred.
    const plat::TRectF D = FCurrentMatrix.TransformRect(R);
    const int32_t wholeLeft = int32_t(std::lrint(D.Left)), wholeTop = int32_t(std::lrint(D.Top));
    const plat::TRect whole(wholeLeft, wholeTop, wholeLeft + int32_t(std::ceil(D.Width())),
        wholeTop + int32_t(std::ceil(D.Height())));
    // Cut to the target only after the far edges are known, so a rectangle
    // starting above or left of it keeps its own bottom and right.
    const int32_t l = std::max(0, whole.Left), t = std::max(0, whole.Top);
    const int32_t r = std::min(FTarget->Width(), whole.Right), b = std::min(FTarget->Height(), whole.Bottom);
    if (r <= l || b <= t)
        return;
    // The area gathers the union of the blurred rectangles, uncut by the target. A right edge not
    // beyond the left one means it is still empty; taking the union then would pull in the old
    // corner. Rectangles wholly off the target have returned before this.
    if (FBlurredArea.Right <= FBlurredArea.Left)
        FBlurredArea = whole;
    else
        FBlurredArea = plat::TRect(std::min(FBlurredArea.Left, whole.Left), std::min(FBlurredArea.Top, whole.Top),
            std::max(FBlurredArea.Right, whole.Right), std::max(FBlurredArea.Bottom, whole.Bottom));
    // What is painted under the rectangle, blurred in place: two box blurs
    // of radius about the Gaussian's standard deviation come close to it.
    FContext->Flush();
    // A radius that would round to 0 is raised to 1, so any positive blur has an effect.
    const int32_t radius = std::max(1, int32_t(std::lrint(BlurRadius)));
    BlurPixels(FTarget->ScanLine(0), FTarget->Width(), FTarget->Height(), FTarget->Stride(), plat::TRect(l, t, r, b),
        radius);
    FContext->MarkDirty();
}

namespace {

// The blurred shadow of a shape: the bitmap of the shape in Color, padded
// by `pad` on every side, blurred by Blur.
void BlurShadowBitmap(plat::TBitmap32& B, int32_t Blur)
{
    // The bitmap is changed in place, and a blur of 0 leaves it sharp. Callers round their blur
    // first, so a value such as 0.4 passes their own test of 0.1 but ends here as 0.
    if (Blur <= 0 || B.Empty())
        return;
    // Two box passes of radius r come close to a Gaussian of standard
    // deviation Blur / 2 (CSS: the blur radius is twice the deviation).
    const int32_t r = std::max(1, int32_t(std::lrint(Blur * 0.5 * 1.2)));
    BlurPixels(B.ScanLine(0), B.Width(), B.Height(), B.Stride(), plat::TRect(0, 0, B.Width(), B.Height()), r);
}

} // namespace

void TQzCanvasDX::DrawLink(const plat::TRectF& R, const plat::String& Href, bool IsAnchor)
{
    // Needs only a context, not an open scene. An anchor registers Href as a destination at the
    // corner of R; otherwise R becomes the area of a link to Href.
    if (!FContext)
        return;
    if (IsAnchor)
        FContext->Destination(Href, R.Left, R.Top);
    else
        FContext->Link({ R.Left, R.Top, R.Right, R.Bottom }, Href);
}

namespace {

// The largest picture a shaped shadow is drawn from (a 4096 px square).
constexpr int64_t kMaxShapedShadowPixels = int64_t(4096) * 4096;

} // namespace

void TQzCanvasDX::DrawShadow(TQzPath* Path, const TQzShadowProps& Props)
{
    if (!InScene())
        return;
    // The box shifted by the offsets, in whole pixels.
    const plat::TRectF S(RoundAway(Props.R.Left + Props.HOffset), RoundAway(Props.R.Top + Props.VOffset),
        RoundAway(Props.R.Right + Props.HOffset), RoundAway(Props.R.Bottom + Props.VOffset));
    // The clip is in device pixels and the box in local units, so the clip is brought over with
    // the inverse matrix. The inverse is made on a copy because FCurrentMatrix is still needed for
    // drawing.
    TQzMatrixData inverse = FCurrentMatrix;
    inverse.Inverse();
    const plat::TRectF clipF = inverse.TransformRect(plat::TRectF(float(Scene.ClipRect.Left), float(Scene.ClipRect.Top),
        float(Scene.ClipRect.Right), float(Scene.ClipRect.Bottom)));
    // The blur is taken to reach 2.5 times its value beyond the box. If the box with this margin
    // overlaps the clip by less than one unit on either axis, no shadow is built.
    const float pad = std::ceil(2.5f * Props.Blur);
    const float iw = std::min(S.Right + pad, std::round(clipF.Right)) - std::max(S.Left - pad, std::round(clipF.Left));
    const float ih = std::min(S.Bottom + pad, std::round(clipF.Bottom)) - std::max(S.Top - pad, std::round(clipF.Top));
    if (iw < 1 || ih < 1)
        return;
    // The cache is made on first use, and it must exist before DrawBoxShadow and DrawSmallShadow,
    // which dereference it without a test.
    if (!FBlurCache)
        FBlurCache = std::make_unique<TDXBlurCache>();
    // Corners of different radii and inset shadows cannot be put together from one mirrored
    // corner, so their picture is drawn whole on each call and not cached.
    if (!Props.OneBorderRadius || Props.Inset) {
        DrawShapedShadow(Path, Props);
        return;
    }
    DrawBoxShadow(S, Path, Props);
}

void TQzCanvasDX::DrawShapedShadow(TQzPath* Path, const TQzShadowProps& Props)
{
    const plat::TRectF& R = Props.R;
    // The box's shape moved by (DX, DY), in the picture's pixels when A is
    // the picture's margin.
    const auto shape = [&](double DX, double DY) {
        // The given path comes first; without one the outline is a plain rectangle, or a rounded
        // one from a radius of 1 up.
        plat::TDrawPath p;
        if (Path)
            p = GeometryOf(Path);
        else if (Props.MaxBorderRadius < 1)
            p.Rectangle(R.Left, R.Top, R.Width(), R.Height());
        else
            p.RoundedRectangle(R.Left, R.Top, R.Width(), R.Height(), Props.MaxBorderRadius, Props.MaxBorderRadius);
        p.Transform(plat::TDrawMatrix::Translation(DX, DY));
        return p;
    };
    // The picture's margin: the blur's reach, and for an inset shadow the
    // offsets too (the shadow's source is everything outside the moved
    // box, which the margin holds).
    const float reach = Props.Inset ? std::max(std::fabs(Props.HOffset), std::fabs(Props.VOffset)) : 0.0f;
    // One pixel is added to the reach. A blur of 10 with an inset offset of 4 gives 25 + 4 + 1 =
    // 30, so a box 100 wide gets a picture 160 wide.
    const int32_t a = int32_t(std::ceil(2.5f * Props.Blur + reach)) + 1;
    const int32_t W = int32_t(std::lrint(R.Width())) + 2 * a, H = int32_t(std::lrint(R.Height())) + 2 * a;
    // The product is taken in 64 bits so that it cannot overflow. An empty or too large picture
    // means no shadow at all, not a coarser one.
    if (W <= 0 || H <= 0 || int64_t(W) * H > kMaxShapedShadowPixels)
        return;
    plat::TBitmap32 bmp(W, H);
    {
        // The lock covers only the drawing of the shape; blurring the local bitmap needs no
        // sharing and happens after it is released.
        std::lock_guard<std::mutex> lock(D2DHelper().Lock);
        plat::TDrawContext dc(bmp);
        dc.SetAntialias(true);
        if (Props.Inset) {
            // Everything but the box moved by the offsets casts the shadow
            // into the box.
            plat::TDrawPath outside;
            // Under the even-odd rule the picture's rectangle and the box inside it count twice
            // where they overlap, which leaves the box as a hole in a filled surround.
            outside.Rectangle(0, 0, W, H);
            outside.Append(shape(a - R.Left + Props.HOffset, a - R.Top + Props.VOffset));
            dc.Fill(outside, plat::TDrawPaint::Solid(Props.Color), plat::TFillRule::EvenOdd);
        } else
            dc.Fill(shape(a - R.Left, a - R.Top), plat::TDrawPaint::Solid(Props.Color));
        dc.Flush();
    }
    if (Props.Blur >= 0.1f)
        BlurShadowBitmap(bmp, int32_t(std::lrint(Props.Blur)));
    // For an inset shadow the offsets are already in the picture, as the hole was moved by them,
    // so the picture is placed without them. For an outer shadow they are applied here. Adding
    // them in both places would shift the shadow twice.
    const double x = R.Left - a + (Props.Inset ? 0 : Props.HOffset), y = R.Top - a + (Props.Inset ? 0 : Props.VOffset);
    FContext->Save();
    // An inset shadow may show only within the box at its real place, which also cuts off the
    // filled surround.
    if (Props.Inset)
        FContext->ClipPath(shape(0, 0), plat::TFillRule::Winding);
    else if (!Props.HasBackground) {
        // No shadow under the element itself.
        plat::TDrawPath around;
        // The picture's rectangle with the element's shape in it, under even-odd, leaves only the
        // ring between them open for drawing.
        around.Rectangle(x, y, W, H);
        around.Append(shape(0, 0));
        FContext->ClipPath(around, plat::TFillRule::EvenOdd);
    }
    FContext->DrawBitmap(bmp, { 0, 0, double(W), double(H) }, { x, y, x + W, y + H }, Props.Opacity / 255.0);
    FContext->Restore();
}

void TQzCanvasDX::DrawBoxShadow(const plat::TRectF& S, TQzPath* Path, const TQzShadowProps& Props)
{
    const int32_t r = int32_t(std::ceil(Props.MaxBorderRadius));
    // P is how far the tile reaches to each side of the box edge: enough for twice the radius, the
    // blur's reach and a rightward offset, and at least 3. Radius 8, blur 10 and offset 4 give
    // max(16, 25, 4, 3) = 25, hence Q = 6 and T = 50. These numbers are used in the notes below.
    const int32_t P = std::max({ 2 * r, int32_t(std::ceil(2.5f * Props.Blur)), int32_t(std::ceil(Props.HOffset)), 3 });
    const int32_t Q = P / 4;
    const int32_t Wb = int32_t(std::lrint(S.Width())), Hb = int32_t(std::lrint(S.Height()));
    const int32_t T = 2 * P;
    if (Path)
        Path->CloseFigure();
    // Under 10000 square pixels, say 90 by 100, one whole picture is drawn instead of corners and
    // edges. This returns before the Save below, so no state is left open.
    if (int64_t(Wb) * Hb < 10000) {
        DrawSmallShadow(Path, Props);
        return;
    }
    TDXBlurCache& cache = *FBlurCache;
    const float o = Props.Opacity / 255.0f;
    const bool masked = !Props.HasBackground;
    if (masked) {
        // No shadow under the element itself: a layer clipped to the area
        // around it.
        FContext->Save();
        plat::TDrawPath mask;
        mask.Rectangle(S.Left - P, S.Top - P, S.Width() + 2 * P, S.Height() + 2 * P);
        // The element's own box is the shadow box with the offsets taken off again. It is half a
        // pixel smaller on each side, so the shadow reaches slightly under the element's edge and
        // leaves no gap there.
        const plat::TRectF box(S.Left - Props.HOffset + 0.5f, S.Top - Props.VOffset + 0.5f,
            S.Right - Props.HOffset - 0.5f, S.Bottom - Props.VOffset - 0.5f);
        plat::TDrawPath inner;
        if (Props.MaxBorderRadius >= 1)
            inner.RoundedRectangle(box.Left, box.Top, box.Width(), box.Height(), Props.MaxBorderRadius,
                Props.MaxBorderRadius);
        else
            inner.Rectangle(box.Left, box.Top, box.Width(), box.Height());
        mask.Append(inner);
        FContext->ClipPath(mask, plat::TFillRule::EvenOdd);
    }
    // The tile is 2P square and P grows with the horizontal offset: a tile
    // made for another pad is made again, else its pieces and the rings put
    // together from it would be cut and placed for the wrong size.
    const bool sameTile = cache.Same(r, Props.Blur, Props.Color, false, float(Wb), float(Hb));
    if (!sameTile || cache.BR.Width() != T) {
        ++cache.Builds;
        plat::TBitmap32 tile(T, T);
        {
            plat::TDrawContext dc(tile);
            dc.SetAntialias(false);
            // The shape's top right corner is placed at (P, P), the middle of the tile, which
            // leaves P pixels outside it for the blur and P inside. The rounded form extends five
            // tiles left and down, so its other three corners stay out of the picture.
            plat::TDrawPath shape;
            if (Props.MaxBorderRadius < 1)
                shape.Rectangle(0, P, P, T - P);
            else
                shape.RoundedRectangle(-5.0 * T, P, 5.0 * T + P, 5.0 * T, Props.MaxBorderRadius, Props.MaxBorderRadius);
            dc.Fill(shape, plat::TDrawPaint::Solid(Props.Color));
        }
        if (Props.Blur >= 0.1f)
            BlurShadowBitmap(tile, int32_t(std::lrint(Props.Blur)));
        // The corner: columns min(T - 1, Q) .. T, rows 0 .. max(0, T - Q - 1).
        const int32_t c0 = std::min(T - 1, Q), rows = std::max(0, T - Q - 1) + 1;
        cache.BA.SetSize(T - c0, rows);
        cache.BA.CopyRect(tile, c0, 0, T, rows, 0, 0);
        // The edge strip: row T - Q - 1 as a row and as a column (first pixel
        // at the bottom).
        const int32_t row = std::clamp(T - Q - 1, 0, T - 1);
        cache.BR.SetSize(T, 1);
        cache.BR.CopyRect(tile, 0, row, T, row + 1, 0, 0);
        cache.BT.SetSize(1, T);
        // The same pixels stood upright, with the faded end on top, as a top edge needs them.
        for (int32_t i = 0; i < T; ++i)
            cache.BT.SetPixel(0, T - 1 - i, tile.Pixel(i, row));
    }
    const double Tq = T - Q;
    // The edges and corners leave the middle of the shadow hollow. Once it is moved by more than
    // P, that hollow no longer stays behind the element: with a vertical offset of 40 and P 25 it
    // would show for 15 pixels below the element. The middle is then filled. Its inset of P - Q -
    // 1, here 18, overlaps by one pixel the top and bottom strips, which reach 19 inwards.
    if (Props.HOffset > P || Props.VOffset > P) {
        plat::TDrawPath inner;
        inner.Rectangle(S.Left + P - Q - 1, S.Top + P - Q - 1, S.Width() - 2 * (P - Q - 1), S.Height() - 2 * (P - Q - 1));
        plat::TDrawPaint paint = SolidPaint(Props.Color);
        paint.Opacity = o;
        FContext->Fill(inner, paint);
    }
    // The edges and corners drawn by Ctx under the matrix Base.
    auto pieces = [&](plat::TDrawContext& Ctx, const plat::TDrawMatrix& Base, double Opacity) {
        auto strip = [&](const plat::TBitmap32& bmp, const plat::TDrawMatrix& place, double w, double h) {
            plat::TDrawPaint p = plat::TDrawPaint::Bitmap(bmp, plat::TExtend::Pad, plat::TFilter::Bilinear);
            p.Opacity = Opacity;
            // The piece is first placed in the shadow's coordinates and then taken through Base,
            // so the same code serves the screen and the ring bitmap. The context's matrix is left
            // changed; the caller has to put it back.
            Ctx.SetMatrix(place.Then(Base));
            plat::TDrawPath rect;
            rect.Rectangle(0, 0, w, h);
            Ctx.Fill(rect, p);
        };
        // Each corner reaches P - Q into the box, so the strips cover what remains between two of
        // them: the side less 38 in the example.
        const double edgeH = S.Height() - 2 * P + 2 * Q, edgeW = S.Width() - 2 * P + 2 * Q;
        // Right and left edges: the row strip stretched down.
        strip(cache.BR, plat::TDrawMatrix::Translation(S.Right - P, S.Top + P - Q), Tq, edgeH);
        // The factor -1 turns the strip round, so its full end lies at S.Left + P and it fades out
        // to the left.
        strip(cache.BR, plat::TDrawMatrix { -1, 0, 0, 1, S.Left + P, S.Top + P - Q }, Tq, edgeH);
        // Top and bottom edges: the column strip stretched across.
        strip(cache.BT, plat::TDrawMatrix::Translation(S.Left + P - Q, S.Top - P), edgeW, Tq);
        // The mirror lies on the pixel edge S.Bottom + P: the half-pixel shift
        // of the platform's pixel centres has no meaning here.
        strip(cache.BT, plat::TDrawMatrix { 1, 0, 0, -1, S.Left + P - Q, S.Bottom + P }, edgeW, Tq);
        // The corners: the tile as it is at the top right, mirrored elsewhere.
        struct TCorner {
            double sx, sy, x, y;
        };
        // Each entry gives a mirroring and the point where the tile's origin, its inner top
        // corner, goes. With a factor of -1 the tile extends left or up from that point.
        const TCorner corners[] = {
            { 1, 1, S.Right - P + Q, S.Top - P },
            { -1, 1, S.Left + P - Q, S.Top - P },
            { -1, -1, S.Left + P - Q, S.Bottom + P },
            { 1, -1, S.Right - P + Q, S.Bottom + P },
        };
        for (const TCorner& c : corners) {
            Ctx.SetMatrix(plat::TDrawMatrix { c.sx, 0, 0, c.sy, c.x, c.y }.Then(Base));
            Ctx.DrawBitmap(
                cache.BA, { 0, 0, double(cache.BA.Width()), double(cache.BA.Height()) }, { 0, 0, Tq, Tq }, Opacity);
        }
    };
    const plat::TDrawMatrix saved = FContext->Matrix();
    // The pieces meet without overlapping only when the box is longer than
    // its corners on both axes; then the ring drawn at once gives the same
    // pixels as its pieces drawn one by one, as long as they land on whole
    // device pixels.
    const bool wholePixels = saved.XX == 1 && saved.YX == 0 && saved.XY == 0 && saved.YY == 1
        && saved.X0 == std::floor(saved.X0) && saved.Y0 == std::floor(saved.Y0);
    // About 4.19 million pixels. A box 2000 square with P 25 needs 2050 by 2050, just over the
    // limit, and is drawn in pieces.
    constexpr int64_t kMaxRingPixels = 1 << 22;
    if (wholePixels && Wb > 2 * (P - Q) && Hb > 2 * (P - Q)
        && int64_t(Wb + 2 * P) * (Hb + 2 * P) <= kMaxRingPixels) {
        // The ring is made at full opacity and the shadow's own is applied when it is drawn, so
        // the stored picture does not depend on it. The shift by P - S.Left and P - S.Top puts the
        // outer corner of the shadow at pixel 0, 0.
        const plat::TBitmap32& ring = cache.Ring(Wb, Hb, P, [&](plat::TBitmap32& B) {
            plat::TDrawContext dc(B);
            dc.SetAntialias(false);
            pieces(dc, plat::TDrawMatrix::Translation(P - S.Left, P - S.Top), 1);
        });
        FContext->DrawBitmap(ring, { 0, 0, double(ring.Width()), double(ring.Height()) },
            { S.Left - P, S.Top - P, S.Right + P, S.Bottom + P }, o);
    } else {
        // Smoothing is off while the pieces are drawn, since half-covered pixels where two of them
        // meet would show as seams. The setting and the matrix are both put back afterwards.
        const bool aa = FContext->Antialias();
        FContext->SetAntialias(false);
        pieces(*FContext, saved, o);
        FContext->SetMatrix(saved);
        FContext->SetAntialias(aa);
    }
    if (masked)
        FContext->Restore();
}

void TQzCanvasDX::DrawSmallShadow(TQzPath* Path, const TQzShadowProps& Props)
{
    const plat::TRectF& R = Props.R;
    // Works from the element's own box, not the shifted one: the offsets enter only in the place
    // of the hole and in the final position.
    const int32_t a = int32_t(std::ceil(2.5f * Props.Blur));
    const int32_t Ws = int32_t(std::lrint(R.Width() + 2 * a)), Hs = int32_t(std::lrint(R.Height() + 2 * a));
    if (Ws <= 0 || Hs <= 0)
        return;
    TDXBlurCache& cache = *FBlurCache;
    // The fourth argument is true here and false in DrawBoxShadow. Both keep their result in BA,
    // here the whole shadow and there a single corner, so one must not be taken for the other.
    if (!cache.Same(int32_t(std::lrint(Props.MaxBorderRadius)), Props.Blur, Props.Color, true, R.Width(), R.Height())) {
        ++cache.Builds;
        std::lock_guard<std::mutex> lock(D2DHelper().Lock);
        plat::TBitmap32 bmp(Ws, Hs);
        {
            plat::TDrawContext dc(bmp);
            dc.SetAntialias(false);
            // Moves the element's corner to (a, a), which leaves the blur its margin on every
            // side.
            dc.SetMatrix(plat::TDrawMatrix::Translation(a - R.Left, a - R.Top));
            plat::TDrawPath shape;
            if (Path)
                shape = GeometryOf(Path);
            else if (Props.MaxBorderRadius < 1)
                shape.Rectangle(R.Left, R.Top, R.Width(), R.Height());
            else
                shape.RoundedRectangle(
                    R.Left, R.Top, R.Width(), R.Height(), Props.MaxBorderRadius, Props.MaxBorderRadius);
            dc.Fill(shape, plat::TDrawPaint::Solid(Props.Color));
            dc.Flush();
        }
        if (Props.Blur >= 0.1f)
            BlurShadowBitmap(bmp, int32_t(std::lrint(Props.Blur)));
        // The element's own box is cut out: no shadow shows under it.
        {
            plat::TDrawContext dc(bmp);
            // In copy mode the fill replaces pixels. Painting the transparent colour over them in
            // the normal way would leave the shadow unchanged.
            dc.SetCopyMode(true);
            dc.SetAntialias(Props.MaxBorderRadius > 1);
            plat::TDrawPath hole;
            // The finished picture is drawn moved by the offsets, so the hole is moved back by
            // them. With a 25 and an offset of 4 it starts at 21, and R.Left - 25 + 4 + 21 is
            // R.Left again.
            const double hx = a - Props.HOffset, hy = a - Props.VOffset;
            // A square hole is one pixel narrower and lower than the element, so the shadow
            // continues under its right and bottom edge.
            if (Props.MaxBorderRadius <= 1)
                hole.Rectangle(hx, hy, R.Width() - 1, R.Height() - 1);
            else
                hole.RoundedRectangle(hx, hy, R.Width(), R.Height(), Props.MaxBorderRadius, Props.MaxBorderRadius);
            if (!Props.HasBackground)
                dc.Fill(hole, plat::TDrawPaint::Solid(0));
        }
        cache.BA = std::move(bmp);
    }
    // The picture is put back by its margin and moved by the offsets; the opacity, given as 0 to
    // 255, is applied only now and is not part of the cached pixels.
    const double x = R.Left - a + Props.HOffset, y = R.Top - a + Props.VOffset;
    FContext->DrawBitmap(cache.BA, { 0, 0, double(Ws), double(Hs) }, { x, y, x + Ws, y + Hs }, Props.Opacity / 255.0);
}

// ---- Form-control glyphs ----

void PaintControlGlyph(
    plat::TBitmap32& B, bool Radio, bool Checked, bool Active, bool HOver, bool Disabled)
{
    const double w = B.Width(), h = B.Height();
    plat::TDrawContext dc(B);
    // Disabled wins over the other states in all three colours. Hovering changes only the frame,
    // while an active control changes its fill too.
    const uint32_t frame = Disabled ? 0xFFA0A0A0u : HOver || Active ? 0xFF1A73E8u : 0xFF767676u;
    const uint32_t fill = Disabled ? 0xFFF0F0F0u : Active ? 0xFFDDE8F8u : 0xFFFFFFFFu;
    const uint32_t mark = Disabled ? 0xFFA0A0A0u : 0xFF202020u;
    // The glyph is a centred square one pixel clear of the nearer sides: a bitmap of 15 by 17
    // gives s 13, x 1 and y 2. The bitmap must therefore be larger than 2 pixels each way, which
    // both callers check.
    const double s = std::min(w, h) - 2, x = (w - s) / 2, y = (h - s) / 2;
    // The square box is moved in by half a pixel, so its one-pixel frame covers whole pixels
    // instead of straddling two.
    plat::TDrawPath box;
    if (Radio)
        box.Ellipse(w / 2, h / 2, s / 2, s / 2);
    else
        box.RoundedRectangle(x + 0.5, y + 0.5, s - 1, s - 1, s / 8, s / 8);
    dc.Fill(box, plat::TDrawPaint::Solid(fill));
    plat::TStrokeStyle st;
    st.Width = 1;
    dc.Stroke(box, plat::TDrawPaint::Solid(frame), st);
    if (!Checked)
        return;
    if (Radio) {
        plat::TDrawPath dot;
        dot.Ellipse(w / 2, h / 2, s / 4, s / 4);
        dc.Fill(dot, plat::TDrawPaint::Solid(mark));
        return;
    }
    // The tick's points are fractions of the glyph's side, so it scales with the control. Its
    // stroke does too, down to 1.5: a side of 13 gives 1.625, a side of 10 the minimum.
    plat::TDrawPath tick;
    tick.MoveTo(x + s * 0.22, y + s * 0.52);
    tick.LineTo(x + s * 0.42, y + s * 0.72);
    tick.LineTo(x + s * 0.78, y + s * 0.28);
    st.Width = std::max(1.5, s / 8);
    st.Cap = plat::TLineCap::Round;
    st.Join = plat::TLineJoin::Round;
    dc.Stroke(tick, plat::TDrawPaint::Solid(mark), st);
}

void TQzCanvasDX::DrawCheck(const plat::TRectF& R, int32_t DPI, bool Checked, bool Active, bool HOver, bool Disabled)
{
    if (!InScene())
        return;
    // The box is made two units larger to the right and down, which makes up for the margin of one
    // pixel a side that the glyph leaves at 96 DPI.
    const plat::TRect I(int32_t(std::lrint(R.Left)), int32_t(std::lrint(R.Top)), int32_t(std::lrint(R.Right)) + 2,
        int32_t(std::lrint(R.Bottom)) + 2);
    // The bitmap has the pixels of the given DPI while the destination stays in units of 96 to the
    // inch: 15 units at 192 DPI are painted as 30 pixels and drawn into 15 units.
    const int32_t w = int32_t(std::lrint(DPI * I.Width() / 96.0)), h = int32_t(std::lrint(DPI * I.Height() / 96.0));
    if (w <= 2 || h <= 2)
        return;
    plat::TBitmap32 b(w, h);
    PaintControlGlyph(b, false, Checked, Active, HOver, Disabled);
    // The glyph is placed one unit higher than the rounded rectangle.
    FContext->DrawBitmap(b, { 0, 0, double(w), double(h) },
        { double(I.Left), double(I.Top - 1), double(I.Right), double(I.Bottom - 1) }, 1);
}

void TQzCanvasDX::DrawRadio(const plat::TRectF& R, int32_t, bool Checked, bool Active, bool HOver, bool Disabled)
{
    if (!InScene())
        return;
    // Unlike the check box, the radio button is neither enlarged nor moved, and it ignores the
    // DPI: the bitmap has one pixel for each unit.
    const plat::TRect I(int32_t(std::lrint(R.Left)), int32_t(std::lrint(R.Top)), int32_t(std::lrint(R.Right)),
        int32_t(std::lrint(R.Bottom)));
    if (I.Width() <= 2 || I.Height() <= 2)
        return;
    plat::TBitmap32 b(I.Width(), I.Height());
    PaintControlGlyph(b, true, Checked, Active, HOver, Disabled);
    FContext->DrawBitmap(b, { 0, 0, double(b.Width()), double(b.Height()) },
        { double(I.Left), double(I.Top), double(I.Right), double(I.Bottom) }, 1);
}

} // namespace qz

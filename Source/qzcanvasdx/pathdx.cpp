/*
 * Builds a path in two forms at once: the geometry that is filled and the point list held by the
 * base class. Drawing calls write to both, and FEnded tells the next one whether it must open a
 * figure. EndPath, GetBounds and Clone close the path, after which the line, curve, arc and
 * rectangle calls return at once; Clear empties a path that has content and opens it again.
 * AddPath feeds another path's records through these same calls.
 */
#include "qzcanvasdx/pathdx.h"

#include <cmath>

#include "qzcanvasdx/canvasdx.h"

namespace qz {

namespace {

// The point of the ellipse in the direction of the angle (degrees).
plat::TPointF EllipsePoint(float cx, float cy, float rx, float ry, double degrees)
{
    // The angle is the direction seen from the centre, not the ellipse's parameter. With radii 20
    // and 10 and 45 degrees, t is 2, q is about 2.236 and the point lies about 8.94 from the
    // centre along both axes.
    const double a = degrees * M_PI / 180;
    const double c = std::cos(a), s = std::sin(a);
    // Straight up or down the tangent has no usable value, so the end of the vertical axis is
    // returned.
    if (std::fabs(c) < 1e-12)
        return { cx, float(cy + (s > 0 ? ry : -ry)) };
    const double t = std::tan(a) * rx / ry;
    const double q = std::sqrt(t * t + 1);
    const double x = cx + (c >= 0 ? 1 : -1) * rx / q;
    const double y = cy + (s >= 0 ? 1 : -1) * std::fabs(ry * t / q);
    return { float(x), float(y) };
}

} // namespace

TQzPathDX::TQzPathDX(bool AForClip)
    : TQzPath(AForClip)
{
    SetCustomPath(std::make_unique<TQzCustomPath>(AForClip));
}

void TQzPathDX::SetFillModeWinding(bool v)
{
    // Compared before the base call takes v over. Setting the value already held leaves the
    // winding rule that a first rectangle turned on.
    if (v != FFillModeWindings)
        FGeometryWinding = v;
    TQzPath::SetFillModeWinding(v);
}

void TQzPathDX::BeginFigureIfNeeded(float x, float y)
{
    // With a figure open the point is ignored and the next segment starts from the current point.
    if (FEmpty || FEnded) {
        FGeometry.MoveTo(x, y);
        FEmpty = FEnded = false;
    }
}

void TQzPathDX::MoveTo(float X, float Y)
{
    if (FClosed)
        return;
    FGeometry.MoveTo(X, Y);
    FEmpty = FEnded = false;
    FCustomPath->MoveTo(X, Y);
}

void TQzPathDX::LineTo(float X, float Y)
{
    if (FClosed)
        return;
    if (FEmpty || FEnded)
        BeginFigureIfNeeded(X, Y);
    else
        FGeometry.LineTo(X, Y);
    FCustomPath->LineTo(X, Y);
}

void TQzPathDX::AddLine(float x1, float y1, float x2, float y2)
{
    if (FClosed)
        return;
    BeginFigureIfNeeded(x1, y1);
    FGeometry.LineTo(x2, y2);
    FCustomPath->AddLine(x1, y1, x2, y2);
}

void TQzPathDX::AddBeziers(const TPointFArray& Points)
{
    if (FClosed || Points.empty())
        return;
    BeginFigureIfNeeded(Points[0].X, Points[0].Y);
    // Points come in threes, two controls and an end. Seven points give two curves and the last
    // point is left out; adding 2 to i avoids the wrap of an unsigned size less 2.
    for (size_t i = 0; i + 2 < Points.size(); i += 3)
        FGeometry.CurveTo(Points[i].X, Points[i].Y, Points[i + 1].X, Points[i + 1].Y, Points[i + 2].X, Points[i + 2].Y);
    FCustomPath->AddBeziers(Points);
}

void TQzPathDX::AddArc(float X, float Y, float w, float h, float StartAngle, float SweepAngle, float)
{
    if (FClosed)
        return;
    if (w <= 0 || h <= 0) {
        LineTo(X, Y);
        return;
    }
    const float rx = w / 2, ry = h / 2, cx = X + rx, cy = Y + ry;
    const plat::TPointF s = EllipsePoint(cx, cy, rx, ry, StartAngle);
    if (FEmpty || FEnded)
        BeginFigureIfNeeded(s.X, s.Y);
    else
        FGeometry.LineTo(s.X, s.Y);
    // The same arc through the parametric angles of its end points.
    const plat::TPointF e = EllipsePoint(cx, cy, rx, ry, double(StartAngle) + SweepAngle);
    const double t0 = std::atan2((s.Y - cy) / ry, (s.X - cx) / rx);
    double t1 = std::atan2((e.Y - cy) / ry, (e.X - cx) / rx);
    const double sweep = double(SweepAngle) * M_PI / 180;
    // Corrects the sweep so that the arc ends at e but keeps its whole turns. With radii 20 and
    // 10, start 0 and sweep 45, t1 is about 63.4 degrees, d is 18.4 and the arc ends at 63.4. With
    // a sweep of 360, t1 equals t0 and d is 0, so the full turn remains.
    double d = std::remainder(t1 - t0 - sweep, 2 * M_PI);
    FGeometry.Arc(cx, cy, rx, ry, t0, t0 + sweep + d);
    FCustomPath->AddArc(X, Y, w, h, StartAngle, SweepAngle, 1);
}

void TQzPathDX::AddRectangle(float X, float Y, float w, float h)
{
    if (FClosed)
        return;
    if (FEmpty)
        FGeometryWinding = true;
    BeginFigureIfNeeded(X, Y);
    FGeometry.LineTo(X + w, Y);
    FGeometry.LineTo(X + w, Y + h);
    FGeometry.LineTo(X, Y + h);
    FGeometry.LineTo(X, Y);
    FGeometry.Close();
    FEnded = true;
    FCustomPath->AddLine(X, Y, X + w, Y);
    FCustomPath->LineTo(X + w, Y + h);
    FCustomPath->LineTo(X, Y + h);
    FCustomPath->LineTo(X, Y);
}

void TQzPathDX::AddRoundRect(float X, float Y, float w, float h, float RadiusX, float RadiusY)
{
    // Drops the geometry built so far; FClosed then keeps later segments out until Clear.
    FGeometry.Clear();
    FGeometry.RoundedRectangle(X, Y, w, h, RadiusX, RadiusY);
    FEmpty = false;
    FEnded = true;
    FClosed = true;
    FCustomPath->AddRoundRect(X, Y, w, h, RadiusX, RadiusY);
}

void TQzPathDX::CloseFigure()
{
    if (!FEnded && !FClosed) {
        FGeometry.Close();
        FEnded = true;
    }
    FCustomPath->CloseFigure();
}

void TQzPathDX::EndPath()
{
    FEnded = true;
    if (!FClosed) {
        FClosed = true;
        GetBounds(FBounds, nullptr);
    }
}

void TQzPathDX::GetBounds(plat::TRectF& R, const TQzMatrixData* M)
{
    FEnded = true;
    FClosed = true;
    if (FCustomPath->Empty() || FGeometry.Empty()) {
        R = {};
        return;
    }
    // The matrix is applied to a copy, so FGeometry keeps its coordinates.
    plat::TDrawPath g = FGeometry;
    if (M)
        g.Transform({ M->m11, M->m12, M->m21, M->m22, M->dx, M->dy });
    const plat::TDrawRect b = plat::TDrawContext::FillExtents(g);
    R = plat::TRectF(float(b.Left), float(b.Top), float(b.Right), float(b.Bottom));
}

void TQzPathDX::Clear()
{
    if (FEmpty)
        return;
    FGeometry.Clear();
    FClosed = false;
    FEmpty = FEnded = true;
    FCustomPath->Clear();
}

std::unique_ptr<TQzPath> TQzPathDX::Clone() const
{
    auto* self = const_cast<TQzPathDX*>(this);
    // Ends the original too, though the method is const, so that flags and bounds are settled
    // before they are copied.
    self->EndPath();
    auto copy = std::make_unique<TQzPathDX>(FForClip);
    copy->FGeometry = FGeometry;
    copy->FGeometryWinding = FGeometryWinding;
    copy->FFillModeWindings = FFillModeWindings;
    copy->FEmpty = FEmpty;
    copy->FClosed = copy->FEnded = true;
    copy->FBounds = FBounds;
    copy->FCustomPath->Assign(*FCustomPath);
    return copy;
}

void TQzPathDX::AddPath(const TQzPath& APath)
{
    const TQzCustomPath* points = APath.CustomPath();
    if (!points)
        return;
    for (int32_t i = 0; i < points->Count(); ++i) {
        const TQzPathRec& r = *points->GetRec(i);
        switch (r.Kind) {
        case TQzPathRecKind::prMoveTo:
            MoveTo(r.Point.X, r.Point.Y);
            break;
        case TQzPathRecKind::prLineTo:
            LineTo(r.Point.X, r.Point.Y);
            break;
        case TQzPathRecKind::prCurveTo:
            AddBeziers(r.Points);
            break;
        case TQzPathRecKind::prArc:
            // An arc record holds position, size, and start and sweep angles as three points; a
            // shorter one is passed over.
            if (r.Points.size() >= 3)
                AddArc(r.Points[0].X, r.Points[0].Y, r.Points[1].X, r.Points[1].Y, r.Points[2].X, r.Points[2].Y, 1);
            break;
        case TQzPathRecKind::prStartFigure:
            StartFigure();
            break;
        case TQzPathRecKind::prCloseFigure:
            CloseFigure();
            break;
        case TQzPathRecKind::prEllipse:
            if (r.Points.size() >= 2)
                AddEllipse(r.Points[0].X, r.Points[0].Y, r.Points[1].X, r.Points[1].Y);
            break;
        default:
            break;
        }
    }
}

void TQzPathDX::Transform(const TQzMatrixData& M)
{
    FCustomPath->Transform(M);
}

} // namespace qz

/*
 * Builds a drawable geometry and a point list side by side from the same path calls. MoveTo is not
 * passed to the geometry at once: LastMoveTo and LastIsMoveTo hold it until a segment needs a
 * start. InFigure tells whether the next segment joins the current figure or begins a new one.
 * Fills, bounds and hit tests use the geometry, so a change to an operation has to keep both forms
 * and the flags in step.
 */
#include "qzcanvasGDIP/pathgp.h"

#include <cmath>

namespace qz {

namespace {

bool SamePoint(float x1, float y1, float x2, float y2)
{
    // The tolerance is absolute and tested on each axis, whatever the size of the path.
    return std::fabs(x1 - x2) < 1e-5f && std::fabs(y1 - y2) < 1e-5f;
}

plat::TDrawMatrix DrawMatrixOf(const TQzMatrixData& M)
{
    return { M.m11, M.m12, M.m21, M.m22, M.dx, M.dy };
}

} // namespace

TQzPathGP::TQzPathGP(bool AForClip)
    : TQzPath(AForClip)
{
    // The methods below use the point list without a null check, so it has to exist from
    // construction.
    SetCustomPath(std::make_unique<TQzCustomPath>(AForClip));
}

void TQzPathGP::SetFillModeWinding(bool v)
{
    TQzPath::SetFillModeWinding(v);
    FWinding = v;
    FCustomPath->SetFillModeWinding(v);
}

void TQzPathGP::Clear()
{
    FGeometry.Clear();
    FCustomPath->Clear();
    InFigure = false;
    LastIsMoveTo = false;
    // The hit-test copy is dropped too, so the next HitTest takes the new geometry.
    FHasRegion = false;
}

std::unique_ptr<TQzPath> TQzPathGP::Clone() const
{
    // The clone has no hit-test copy yet and makes its own on demand.
    auto c = std::make_unique<TQzPathGP>(false);
    c->FGeometry = FGeometry;
    c->FWinding = FWinding;
    c->FFillModeWindings = FFillModeWindings;
    c->FCustomPath->AddPath(*FCustomPath);
    c->LastMoveTo = LastMoveTo;
    c->LastIsMoveTo = LastIsMoveTo;
    c->InFigure = InFigure;
    return c;
}

void TQzPathGP::StartFigure()
{
    // The geometry is not touched here; the cleared InFigure makes the next segment issue its own
    // move.
    FCustomPath->StartFigure();
    LastIsMoveTo = false;
    InFigure = false;
}

void TQzPathGP::CloseFigure()
{
    // Closing needs a current point, which a path with nothing but moves does not have in its
    // geometry.
    if (FGeometry.HasCurrentPoint())
        FGeometry.Close();
    FCustomPath->CloseFigure();
    InFigure = false;
}

void TQzPathGP::BeginSegment(float x, float y)
{
    // Inside an open figure nothing is added, as the geometry already stands at the start point.
    if (!InFigure || LastIsMoveTo || !FGeometry.HasCurrentPoint())
        FGeometry.MoveTo(x, y);
}

void TQzPathGP::MoveTo(float CX, float CY)
{
    // Of several moves in a row just the last one reaches the geometry.
    LastMoveTo = { CX, CY };
    // A figure with segments ends; the next segment starts the new one.
    if (InFigure)
        InFigure = false;
    LastIsMoveTo = true;
    FCustomPath->MoveTo(CX, CY);
}

void TQzPathGP::LineTo(float X, float Y)
{
    // After MoveTo(10, 10), LineTo(20, 10) starts at 10, 10. After CloseFigure it starts a new
    // figure at the geometry's current point.
    double sx = LastMoveTo.X, sy = LastMoveTo.Y;
    if (!LastIsMoveTo && FGeometry.HasCurrentPoint())
        FGeometry.CurrentPoint(sx, sy);
    BeginSegment(float(sx), float(sy));
    FGeometry.LineTo(X, Y);
    LastIsMoveTo = false;
    InFigure = true;
    FCustomPath->LineTo(X, Y);
}

void TQzPathGP::AddLine(float x1, float y1, float x2, float y2)
{
    if (SamePoint(x1, y1, x2, y2)) {
        MoveTo(x2, y2);
        return;
    }
    // Within an open figure the line is joined on: a connecting line runs from the current point
    // to x1, y1 first.
    if (LastIsMoveTo || !InFigure || !FGeometry.HasCurrentPoint())
        FGeometry.MoveTo(x1, y1);
    else
        FGeometry.LineTo(x1, y1);
    FGeometry.LineTo(x2, y2);
    LastIsMoveTo = false;
    InFigure = true;
    FCustomPath->AddLine(x1, y1, x2, y2);
}

void TQzPathGP::AddArc(float X, float Y, float w, float h, float StartAngle, float SweepAngle, float)
{
    // The box becomes a centre and radii, and degrees become radians. A box at 0, 0 of 10 by 10
    // has its centre at 5, 5; start 0 and sweep 90 run from 10, 5 to 5, 10.
    const double rx = w / 2.0, ry = h / 2.0, cx = X + rx, cy = Y + ry;
    const double a0 = StartAngle * M_PI / 180, a1 = (StartAngle + SweepAngle) * M_PI / 180;
    // An arc joins the open figure, as the platform's path does.
    if (LastIsMoveTo || !InFigure)
        FGeometry.MoveTo(cx + rx * std::cos(a0), cy + ry * std::sin(a0));
    FGeometry.Arc(cx, cy, rx, ry, a0, a1);
    LastIsMoveTo = false;
    InFigure = true;
    FCustomPath->AddArc(X, Y, w, h, StartAngle, SweepAngle, 1);
}

void TQzPathGP::AddRectangle(float X, float Y, float w, float h)
{
    // A rectangle of 30 by 40 at 10, 20 covers 9.5, 19.5 to 39.5, 59.5 in the geometry.
    FGeometry.Rectangle(X - 0.5, Y - 0.5, w, h);
    LastIsMoveTo = false;
    InFigure = true;
    FCustomPath->AddRectangle(X, Y, w, h);
}

void TQzPathGP::AddRoundRect(float X, float Y, float w, float h, float RadiusX, float RadiusY)
{
    TQzPath::AddRoundRect(X, Y, w, h, RadiusX, RadiusY);
    if (FGeometry.HasCurrentPoint())
        FGeometry.Close();
}

void TQzPathGP::AddBeziers(const TPointFArray& Points)
{
    if (!Points.empty()) {
        // The curves go on from the current point, or from the last move when one is waiting.
        double x = 0, y = 0;
        if (FGeometry.HasCurrentPoint() && !LastIsMoveTo)
            FGeometry.CurrentPoint(x, y);
        else {
            x = LastMoveTo.X;
            y = LastMoveTo.Y;
            FGeometry.MoveTo(x, y);
        }
        // Each curve takes two control points and an end point. Of 7 points the geometry uses 6,
        // while the point list gets them all.
        for (size_t i = 0; i + 2 < Points.size(); i += 3)
            FGeometry.CurveTo(Points[i].X, Points[i].Y, Points[i + 1].X, Points[i + 1].Y, Points[i + 2].X,
                Points[i + 2].Y);
        FCustomPath->AddBeziers(Points);
    }
    LastIsMoveTo = false;
    InFigure = true;
}

void TQzPathGP::AddPath(const TQzPath& APath)
{
    if (const auto* gp = dynamic_cast<const TQzPathGP*>(&APath))
        FGeometry.Append(gp->FGeometry);
    if (APath.CustomPath())
        FCustomPath->AddPath(*APath.CustomPath());
    LastIsMoveTo = false;
    InFigure = true;
}

void TQzPathGP::GetBounds(plat::TRectF& R, const TQzMatrixData* M)
{
    // A copy is transformed, so asking for bounds leaves the path as it is.
    plat::TDrawPath g = FGeometry;
    if (M)
        g.Transform(DrawMatrixOf(*M));
    const plat::TDrawRect b = plat::TDrawContext::FillExtents(g);
    R = { float(b.Left), float(b.Top), float(b.Right), float(b.Bottom) };
}

void TQzPathGP::Transform(const TQzMatrixData& M)
{
    FGeometry.Transform(DrawMatrixOf(M));
    FCustomPath->Transform(M);
    // The hit-test copy still has the old coordinates.
    FHasRegion = false;
}

bool TQzPathGP::HitTest(float X, float Y)
{
    // The copy is taken once and renewed after Clear or Transform; segments added in between do
    // not reach it. The fill rule is read on each call.
    if (!FHasRegion) {
        FRegion = FGeometry;
        FHasRegion = true;
    }
    return plat::TDrawContext::InFill(FRegion, Rule(), X, Y);
}

} // namespace qz

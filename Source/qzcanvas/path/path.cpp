/*
 * Composes rectangles, rounded rectangles, ellipses and quadratic curves from the primitives a
 * derived path supplies: MoveTo, LineTo, AddArc and AddBeziers. The order of calls matters because
 * the primitives go on from the current point. Text output and the last point come from the
 * companion; when it is null, an empty string and the origin stand in. The static arc helpers keep
 * no state and convert units and precision around arcmath.
 */
#include "qzcanvas/path/path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "qzcanvas/path/arcmath.h"
#include "qzcanvas/path/custompath.h"

namespace qz {

TQzPath::TQzPath(bool AForClip)
    : FForClip(AForClip)
{
}

// Defaulted here, where TQzCustomPath is a complete type, because the owning pointer has to delete
// it.
TQzPath::~TQzPath() = default;

void TQzPath::SetCustomPath(std::unique_ptr<TQzCustomPath> ACustomPath)
{
    // The former companion is destroyed here, so pointers taken from CustomPath() earlier become
    // invalid.
    FOwnedCustomPath = std::move(ACustomPath);
    FCustomPath = FOwnedCustomPath.get();
}

void TQzPath::AddLine(float x1, float y1, float x2, float y2)
{
    MoveTo(x1, y1);
    LineTo(x2, y2);
}

void TQzPath::AddRectangle(float X, float Y, float w, float h)
{
    AddLine(X, Y, X + w, Y);
    LineTo(X + w, Y + h);
    LineTo(X, Y + h);
    LineTo(X, Y);
}

void TQzPath::AddRoundRect(float X, float Y, float w, float h, float RadiusX, float RadiusY)
{
    const float cw = std::min(2 * RadiusX, w), ch = std::min(2 * RadiusY, h);
    AddLine(X + RadiusX, Y, X + w - RadiusX, Y);
    // With w = 100 and RadiusX = 10 the box is 20 wide and starts at X + 80; 270 degrees is its
    // top point, X + 90, where the top line ended.
    AddArc(X + w - cw, Y, cw, ch, 270, 90, 1.0f);
    LineTo(X + w, Y + h - RadiusY);
    AddArc(X + w - cw, Y + h - ch, cw, ch, 360, 90, 1.0f);
    LineTo(X + RadiusX, Y + h);
    AddArc(X, Y + h - ch, cw, ch, 90, 90, 1.0f);
    LineTo(X, Y + RadiusY);
    AddArc(X, Y, cw, ch, 180, 90, 1.0f);
}

void TQzPath::AddBeziers(const TPointFArray&) { }

void TQzPath::AddQBeziers(const TPointFArray& Points)
{
    if (Points.size() < 2)
        return;
    auto toCubic = [](const plat::TPointF& p0, const plat::TPointF& q, const plat::TPointF& e, TPointFArray& out) {
        // Raises the degree exactly: (0, 0), (3, 6), (6, 0) gives the controls (2, 4) and (4, 4).
        out.push_back({ float((2.0 * q.X + p0.X) / 3), float((2.0 * q.Y + p0.Y) / 3) });
        out.push_back({ float((2.0 * q.X + e.X) / 3), float((2.0 * q.Y + e.Y) / 3) });
        out.push_back(e);
    };
    TPointFArray cubic;
    if (Points.size() == 2) {
        const plat::TPointF p0 = FCustomPath ? FCustomPath->LastPoint() : plat::TPointF {};
        toCubic(p0, Points[0], Points[1], cubic);
    } else {
        LineTo(Points[0].X, Points[0].Y);
        // A point left over after the last whole pair is dropped: 4 points give n = 1.
        const size_t n = (Points.size() - 1) / 2;
        cubic.reserve(3 * n);
        for (size_t k = 0; k < n; ++k)
            toCubic(Points[2 * k], Points[2 * k + 1], Points[2 * k + 2], cubic);
    }
    AddBeziers(cubic);
}

void TQzPath::AddEllipse(float X, float Y, float w, float h)
{
    // Stops a tenth of a degree short of a full turn, which leaves a gap of about 0.17 at radius
    // 100; the figure is not closed here.
    AddArc(X, Y, w, h, 0, 359.9f, 1.0f);
}

plat::String TQzPath::AsString() const
{
    return FCustomPath ? FCustomPath->AsString() : plat::String();
}

void TQzPath::CalcArc(float X0, float Y0, float X, float Y, float Rx, float Ry, float Phi, bool LargeFlag,
    bool SweepFlag, float& CX, float& CY, float& AStart, float& ASweep)
{
    const arcmath::TEndpointArc a = arcmath::EndpointToCentre(X0, Y0, X, Y, Rx, Ry, Phi, LargeFlag, SweepFlag);
    CX = float(a.CX);
    CY = float(a.CY);
    AStart = float(a.PolarStart * 180 / std::numbers::pi);
    ASweep = float(a.PolarSweep * 180 / std::numbers::pi);
}

float TQzPath::XEllipse(float Angle, float Rx, float Ry)
{
    return float(arcmath::ParametricToPolar(Angle, Rx, Ry));
}

float TQzPath::XCircle(float Angle, float Rx, float Ry)
{
    return float(arcmath::PolarToParametric(Angle, Rx, Ry));
}

void TQzPath::ArctoBezier(
    float CX, float CY, float RX, float RY, double StartAngle, double SweepAngle, TPointFArray& Pts)
{
    arcmath::ArcToBezier(CX, CY, RX, RY, StartAngle, SweepAngle, Pts);
}

plat::TPointF TQzPath::GetPositionForAngle(double Angle, const plat::TPointF& Center, float RadiusX, float RadiusY)
{
    const double a = Angle * std::numbers::pi / 180;
    return { float(Center.X + RadiusX * std::cos(a)), float(Center.Y + RadiusY * std::sin(a)) };
}

plat::TPointF TQzPath::ArcPoint(float X, float Y, float w, float h, double Angle)
{
    const double rx = double(w) / 2, ry = double(h) / 2;
    // GetPositionForAngle skips this conversion. For radii 100 and 50 at 45 degrees it gives
    // offsets (70.7, 35.4), while this gives (44.7, 44.7), which lies on the 45 degree ray.
    const double t = arcmath::PolarToParametric(Angle * std::numbers::pi / 180, rx, ry);
    return { float(X + rx + rx * std::cos(t)), float(Y + ry + ry * std::sin(t)) };
}

} // namespace qz

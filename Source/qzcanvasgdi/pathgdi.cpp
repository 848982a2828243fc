/*
 * Records a path as whole-pixel points with a type byte each, beside the path that the base class
 * builds. The public adding methods round their coordinates and pass them through Device to the
 * Record helpers, which append to FPoints and FTypes. RecordedGeometry, GetBounds and
 * PointInRegion work from these arrays. FCurrent, FHasCurrent and FCurrentSet carry the pen from
 * call to call, while FFirst and the marks tell whether the path is still a single rectangle or
 * round rectangle.
 */
#include "qzcanvasgdi/pathgdi.h"

#include <algorithm>
#include <cmath>

#include "platform/core/exceptions.h"
#include "qzcanvas/path/custompath.h"
#include "qzutils/numutils.h"

namespace qz {

namespace {

int32_t RoundEven(double X)
{
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return int32_t(std::nearbyint(X));
}

// The parametric angle of the ellipse's point in the polar direction A
// (radians, clockwise on screen).
double Parametric(double A, double RX, double RY)
{
    // On an ellipse with radii 20 and 10, the direction 45° gives about 63.4°, whose point (8.94,
    // 8.94) does lie on the diagonal.
    return std::atan2(std::sin(A) / RY, std::cos(A) / RX);
}

} // namespace

TQzPathGDI::TQzPathGDI(bool AForClip)
    : TQzPathDX(AForClip)
    , FCD(AForClip ? 1 : 0)
{
    BeginPath();
}

void TQzPathGDI::ResetRecording()
{
    FPoints.clear();
    FTypes.clear();
    FHasCurrent = false;
    FCurrentSet = false;
    FCurrent = {};
    FFigureStart = {};
    FHasRecordMatrix = false;
    FRecordMatrix = TQzMatrixData();
    ClearMarks();
    FHasCurves = false;
    FFirst = true;
}

void TQzPathGDI::BeginPath()
{
    if (FOpen)
        throw plat::Exception(u"Duplicate call to BeginPath");
    // A path that was ended starts again empty, in the base class as well as in the recording.
    if (FEnded)
        TQzPathDX::Clear();
    ResetRecording();
    FOpen = true;
    FEnded = false;
}

void TQzPathGDI::EndPath()
{
    // Repeated calls do nothing, so GetBounds can call this each time.
    if (FEnded)
        return;
    FEnded = true;
    FOpen = false;
    TQzPathDX::EndPath();
}

void TQzPathGDI::Clear()
{
    TQzPathDX::Clear();
    ResetRecording();
    // The path is open again after this, so a BeginPath that follows directly would throw.
    FOpen = true;
    FEnded = false;
}

plat::TPoint TQzPathGDI::Device(double X, double Y) const
{
    if (!FHasRecordMatrix)
        return { RoundEven(X), RoundEven(Y) };
    const TQzMatrixData& m = FRecordMatrix;
    // Rounding comes after the matrix: with m11 = 2 and dx = 5 and no shear, X = 3 is recorded as
    // 11.
    return { RoundEven(X * m.m11 + Y * m.m21 + m.dx), RoundEven(X * m.m12 + Y * m.m22 + m.dy) };
}

void TQzPathGDI::Record(plat::TPoint P, uint8_t Type)
{
    FPoints.push_back(P);
    FTypes.push_back(Type);
}

// A move only sets the current point; the figure starts with the next line
// or curve, as a device's path keeps no lone moves.
void TQzPathGDI::RecordMove(plat::TPoint P)
{
    FCurrent = P;
    FHasCurrent = false;
    FCurrentSet = true;
}

void TQzPathGDI::RecordLine(plat::TPoint P)
{
    // The pending move is written only now. After a reset with no move, the figure starts at (0,
    // 0).
    if (!FHasCurrent) {
        Record(FCurrent, ptMoveTo);
        FFigureStart = FCurrent;
        FHasCurrent = true;
    }
    Record(P, ptLineTo);
    FCurrent = P;
    FCurrentSet = true;
}

void TQzPathGDI::RecordBeziers(const std::vector<plat::TPoint>& P)
{
    if (P.size() < 3)
        return;
    if (!FHasCurrent) {
        Record(FCurrent, ptMoveTo);
        FFigureStart = FCurrent;
        FHasCurrent = true;
    }
    // Points come in threes, two controls and an end, and the curve starts at the current point.
    // One or two points left over at the end are dropped.
    for (size_t i = 0; i + 2 < P.size(); i += 3) {
        Record(P[i], ptBezierTo);
        Record(P[i + 1], ptBezierTo);
        Record(P[i + 2], ptBezierTo);
        FCurrent = P[i + 2];
    }
}

// A closed figure of its own that leaves the current point alone: the
// device's path leaves out the last column and row.
void TQzPathGDI::RecordRect(int32_t L, int32_t T, int32_t R, int32_t B)
{
    // Sides 0, 0, 10, 5 record the corners (0, 0), (9, 0), (9, 4) and (0, 4). Device is applied
    // here, so callers pass coordinates without the matrix.
    Record(Device(L, T), ptMoveTo);
    Record(Device(R - 1, T), ptLineTo);
    Record(Device(R - 1, B - 1), ptLineTo);
    Record(Device(L, B - 1), uint8_t(ptLineTo | ptCloseFigure));
}

void TQzPathGDI::RecordRoundRect(int32_t L, int32_t T, int32_t R, int32_t B, int32_t W, int32_t H)
{
    const double r = R - 1, b = B - 1;
    // W and H are the corners' full width and height, limited to the rectangle's sides: W = 8 on a
    // side of 20 gives a radius of 4.
    const double rx = std::min<double>(W, R - L) / 2, ry = std::min<double>(H, B - T) / 2;
    const double k = 0.5522847498; // a quarter circle's control distance
    const auto bez = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
        Record(Device(x1, y1), ptBezierTo);
        Record(Device(x2, y2), ptBezierTo);
        Record(Device(x3, y3), ptBezierTo);
    };
    Record(Device(L + rx, T), ptMoveTo);
    Record(Device(r - rx, T), ptLineTo);
    bez(r - rx + k * rx, T, r, T + ry - k * ry, r, T + ry);
    Record(Device(r, b - ry), ptLineTo);
    bez(r, b - ry + k * ry, r - rx + k * rx, b, r - rx, b);
    Record(Device(L + rx, b), ptLineTo);
    bez(L + rx - k * rx, b, L, b - ry + k * ry, L, b - ry);
    Record(Device(L, T + ry), ptLineTo);
    bez(L, T + ry - k * ry, L + rx - k * rx, T, L + rx, T);
    // The flag goes on the end point of the last curve, which is where RecordedGeometry looks for
    // it after taking a curve's three points.
    FTypes.back() |= ptCloseFigure;
}

// An arc as a device records it: a line from the current point to the
// arc's start (a move when there is none and MoveFirst), then Béziers.
void TQzPathGDI::RecordArc(
    double CX, double CY, double RX, double RY, double StartAngle, double SweepAngle, bool MoveFirst)
{
    // A flat ellipse records nothing; its zero radius would also be a divisor in Parametric.
    if (RX <= 0 || RY <= 0)
        return;
    const double a0 = StartAngle * M_PI / 180, a1 = (StartAngle + SweepAngle) * M_PI / 180;
    const double t0 = Parametric(a0, RX, RY);
    // Both angles come from atan2, so their difference can be a full turn off, and the loops below
    // bring it to the sweep's sign. On a circle, 170° with a sweep of 20° ends at -170°; the
    // difference of -340° becomes 20°.
    double d = Parametric(a1, RX, RY) - t0;
    // The two ends of a full circle coincide and would give no sweep, so the full turn is set
    // directly. Larger sweeps are cut to one turn.
    if (std::fabs(SweepAngle) >= 360)
        d = SweepAngle > 0 ? 2 * M_PI : -2 * M_PI;
    else if (SweepAngle >= 0) {
        while (d < 0)
            d += 2 * M_PI;
    } else {
        while (d > 0)
            d -= 2 * M_PI;
    }
    TPointFArray pts;
    TQzPath::ArctoBezier(float(CX), float(CY), float(RX), float(RY), t0, d, pts);
    if (pts.empty())
        return;
    const plat::TPoint start = Device(pts[0].X, pts[0].Y);
    if (MoveFirst)
        RecordMove(start);
    // After a move this line has no length, but it opens the figure that RecordBeziers continues.
    RecordLine(start);
    std::vector<plat::TPoint> rest;
    for (size_t i = 1; i < pts.size(); ++i)
        rest.push_back(Device(pts[i].X, pts[i].Y));
    RecordBeziers(rest);
}

void TQzPathGDI::MoveTo(float X, float Y)
{
    TQzPathDX::MoveTo(X, Y);
    // FFirst is left as it is, so a rectangle added after a lone move still counts as the path's
    // first shape.
    RecordMove(Device(RoundAway(X), RoundAway(Y)));
}

void TQzPathGDI::LineTo(float X, float Y)
{
    TQzPathDX::LineTo(X, Y);
    ClearMarks();
    RecordLine(Device(RoundAway(X), RoundAway(Y)));
    FFirst = false;
}

void TQzPathGDI::AddLine(float x1, float y1, float x2, float y2)
{
    ClearMarks();
    TQzPathDX::AddLine(x1, y1, x2, y2);
    if (x1 != x2 && y1 != y2) {
        // The flag is set for slanted lines too, not only for curves.
        FHasCurves = true;
        RecordMove(Device(RoundAway(x1), RoundAway(y1)));
        RecordLine(Device(RoundAway(x2), RoundAway(y2)));
    } else {
        // Straight lines go on the pixels they cover.
        RecordMove(Device(RoundAway(x1 - 0.5), RoundAway(y1 - 0.5)));
        RecordLine(Device(RoundAway(x2 - 0.5), RoundAway(y2 - 0.5)));
    }
    FFirst = false;
}

void TQzPathGDI::AddArc(float X, float Y, float w, float h, float StartAngle, float SweepAngle, float Width)
{
    ClearMarks();
    TQzPathDX::AddArc(X, Y, w, h, StartAngle, SweepAngle, Width);
    FHasCurves = true;
    // The centre is rounded separately from the radius: X = 0 and w = 10 give a centre of 4 from
    // 4.5 and a radius of 5 from 4.9.
    const double cx = RoundEven(X + w / 2 - 0.5), cy = RoundEven(Y + h / 2 - 0.5);
    if (w == h) {
        const double r = RoundEven(w / 2 - 0.1);
        // FFirst is still true after a lone MoveTo, so a circle's arc then begins at its own start
        // and not with a line from that point.
        RecordArc(cx, cy, r, r, StartAngle, SweepAngle, FFirst);
    } else {
        // Taking off 0.01 sends halves down: 3.5 becomes 3, where RoundEven alone would give 4.
        const int32_t l = RoundEven(X - 0.01), t = RoundEven(Y - 0.01);
        const int32_t r = RoundEven(X + w - 0.01), b = RoundEven(Y + h - 0.01);
        // A device would draw a line from its origin to an arc that starts
        // a path; the arc starts its own figure instead.
        RecordArc((l + r) / 2.0, (t + b) / 2.0, (r - l) / 2.0, (b - t) / 2.0, StartAngle, SweepAngle, !FCurrentSet);
    }
    FFirst = false;
}

void TQzPathGDI::AddRectangle(float X, float Y, float w, float h)
{
    TQzPathDX::AddRectangle(X, Y, w, h);
    const int32_t l = RoundEven(X), t = RoundEven(Y), r = RoundEven(X + w), b = RoundEven(Y + h);
    // For a width of 10 from 0, the recorded right edge is 9 when drawing and 10 when clipping.
    // FRect below keeps the sides without FCD.
    RecordRect(l, t, r + FCD, b + FCD);
    if (FFirst) {
        FIsRect = true;
        FRect = { l, t, r, b };
    } else
        ClearMarks();
    FFirst = false;
}

void TQzPathGDI::AddRoundRect(float X, float Y, float w, float h, float RadiusX, float RadiusY)
{
    FHasCurves = true;
    TQzPathDX::AddRoundRect(X, Y, w, h, RadiusX, RadiusY);
    const int32_t l = RoundEven(X - 0.01), t = RoundEven(Y - 0.01);
    const int32_t r = RoundEven(X + w - 0.01), b = RoundEven(Y + h - 0.01);
    // Radii become diameters before rounding, so a radius of 2.5 is kept as 5; FRadiusX and
    // FRadiusY hold these diameters.
    const int32_t rw = RoundEven(2 * RadiusX), rh = RoundEven(2 * RadiusY);
    RecordRoundRect(l, t, r + FCD, b + FCD, rw, rh);
    if (FFirst) {
        FIsRect = false;
        FIsRoundRect = true;
        FRect = { l, t, r, b };
        FRadiusX = rw;
        FRadiusY = rh;
    } else
        ClearMarks();
    FFirst = false;
}

void TQzPathGDI::AddBeziers(const TPointFArray& Points)
{
    ClearMarks();
    TQzPathDX::AddBeziers(Points);
    if (!Points.empty()) {
        FHasCurves = true;
        std::vector<plat::TPoint> p;
        for (const plat::TPointF& q : Points)
            p.push_back(Device(RoundEven(q.X), RoundEven(q.Y)));
        // The first point is a control point, not a start: the curve leaves from the current
        // point.
        RecordBeziers(p);
    }
    FFirst = false;
}

void TQzPathGDI::AddPath(const TQzPath& APath)
{
    TQzPathDX::AddPath(APath);
    if (const auto* other = dynamic_cast<const TQzPathGDI*>(&APath)) {
        FHasCurves = FHasCurves || other->FHasCurves;
        // The other path's points have already been through its own matrix and are taken as they
        // stand; this path's matrix is not applied. The current point does not move.
        FPoints.insert(FPoints.end(), other->FPoints.begin(), other->FPoints.end());
        FTypes.insert(FTypes.end(), other->FTypes.begin(), other->FTypes.end());
        // An empty path takes over the other's marks, so a lone rectangle is still known as one
        // after being added.
        if (FFirst) {
            FIsRoundRect = other->FIsRoundRect;
            FIsRect = other->FIsRect;
            FRect = other->FRect;
            FRadiusX = other->FRadiusX;
            FRadiusY = other->FRadiusY;
        } else
            ClearMarks();
    } else
        ClearMarks();
    FFirst = false;
}

void TQzPathGDI::CloseFigure()
{
    TQzPathDX::CloseFigure();
    // Only a figure opened by a line or curve is closed here; RecordRect and RecordRoundRect close
    // their own. The pen returns to the figure's start, and the next line opens a new figure
    // there.
    if (!FTypes.empty() && FHasCurrent) {
        FTypes.back() |= ptCloseFigure;
        FCurrent = FFigureStart;
        FHasCurrent = false;
    }
}

std::unique_ptr<TQzPath> TQzPathGDI::Clone() const
{
    auto clone = std::make_unique<TQzPathGDI>(FForClip);
    clone->FPoints = FPoints;
    clone->FTypes = FTypes;
    // A clone that already has points must not treat the next shape as its first, or that shape
    // would set the marks for the whole path.
    clone->FFirst = FPoints.empty();
    clone->CustomPath()->AddPath(*CustomPath());
    return clone;
}

void TQzPathGDI::GetBounds(plat::TRectF& R, const TQzMatrixData*)
{
    // Asking for the bounds ends the path, so a later BeginPath starts from empty.
    EndPath();
    if (FPoints.empty()) {
        R = {};
        return;
    }
    int32_t l = FPoints[0].X, t = FPoints[0].Y, r = l, b = t;
    // Control points count as well, so the bounds can be larger than the curve itself.
    for (const plat::TPoint& p : FPoints) {
        l = std::min(l, p.X);
        t = std::min(t, p.Y);
        r = std::max(r, p.X);
        b = std::max(b, p.Y);
    }
    R = { float(l), float(t), float(r), float(b) };
}

void TQzPathGDI::Transform(const TQzMatrixData& M)
{
    TQzPathDX::Transform(M);
    // M first, then what the recording applied before.
    const TQzMatrixData o = FRecordMatrix;
    TQzMatrixData n;
    // For a matrix that doubles and an M that moves by 10, dx becomes 20: x = 1 maps to 22, the
    // same as (1 + 10) * 2. Points recorded earlier do not change.
    n.Init(M.m11 * o.m11 + M.m12 * o.m21, M.m11 * o.m12 + M.m12 * o.m22, M.m21 * o.m11 + M.m22 * o.m21,
        M.m21 * o.m12 + M.m22 * o.m22, M.dx * o.m11 + M.dy * o.m21 + o.dx, M.dx * o.m12 + M.dy * o.m22 + o.dy);
    FRecordMatrix = n;
    FHasRecordMatrix = true;
}

plat::TDrawPath TQzPathGDI::RecordedGeometry(double Offset) const
{
    plat::TDrawPath g;
    for (size_t i = 0; i < FPoints.size(); ++i) {
        // The offset is added after rounding, so 0.5 moves the whole-pixel points to pixel
        // centres.
        const double x = FPoints[i].X + Offset, y = FPoints[i].Y + Offset;
        const uint8_t type = FTypes[i] & ~ptCloseFigure;
        if (type == ptMoveTo)
            g.MoveTo(x, y);
        else if (type == ptBezierTo && i + 2 < FPoints.size()) {
            g.CurveTo(x, y, FPoints[i + 1].X + Offset, FPoints[i + 1].Y + Offset, FPoints[i + 2].X + Offset,
                FPoints[i + 2].Y + Offset);
            // This stops at the curve's end point, so the test below reads the flag stored there.
            i += 2;
        } else
            g.LineTo(x, y);
        if (FTypes[i] & ptCloseFigure)
            g.Close();
    }
    return g;
}

bool TQzPathGDI::PointInRegion(float X, float Y) const
{
    // The pixel's centre against the flattened figures.
    const double px = RoundEven(X) + 0.5, py = RoundEven(Y) + 0.5;
    std::vector<std::vector<std::pair<double, double>>> figures;
    for (size_t i = 0; i < FPoints.size(); ++i) {
        const uint8_t type = FTypes[i] & ~ptCloseFigure;
        if (type == ptMoveTo || figures.empty())
            figures.emplace_back();
        auto& f = figures.back();
        if (type == ptBezierTo && i + 2 < FPoints.size() && !f.empty()) {
            const auto [x0, y0] = f.back();
            const plat::TPoint &c1 = FPoints[i], &c2 = FPoints[i + 1], &e = FPoints[i + 2];
            // Sixteen straight pieces replace each curve. The start point is already in the
            // figure, so k begins at 1.
            for (int k = 1; k <= 16; ++k) {
                const double t = k / 16.0, u = 1 - t;
                f.emplace_back(u * u * u * x0 + 3 * u * u * t * c1.X + 3 * u * t * t * c2.X + t * t * t * e.X,
                    u * u * u * y0 + 3 * u * u * t * c1.Y + 3 * u * t * t * c2.Y + t * t * t * e.Y);
            }
            i += 2;
        } else
            f.emplace_back(FPoints[i].X, FPoints[i].Y);
    }
    int winding = 0, crossings = 0;
    for (const auto& f : figures)
        for (size_t i = 0; i < f.size(); ++i) {
            const auto [x0, y0] = f[i];
            // The index wraps round, so a figure without a close flag is closed for this test too.
            const auto [x1, y1] = f[(i + 1) % f.size()];
            // Counting one end of an edge and not the other makes a corner on the line count once
            // where the outline passes through. It also skips level edges, so the division below
            // has no zero divisor.
            if ((y0 <= py) != (y1 <= py)) {
                const double x = x0 + (py - y0) * (x1 - x0) / (y1 - y0);
                if (x > px) {
                    ++crossings;
                    winding += y1 > y0 ? 1 : -1;
                }
            }
        }
    // Inside two nested rectangles drawn in the same direction, two edges lie to the right:
    // winding is 2 or -2 and the point is in, while two crossings put it out under the alternate
    // rule.
    return FillModeWinding() ? winding != 0 : (crossings & 1) != 0;
}

} // namespace qz

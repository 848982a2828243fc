/*
 * Converts between the ways an elliptical arc can be described and ends in cubic Bézier segments.
 * EndpointToCentre finds centre, radii and angles from two end points, the polar and parametric
 * conversions translate angles, and ArcToBezier takes parametric ones. The functions share no
 * state.
 */
#include "qzcanvas/path/arcmath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qz::arcmath {

double NormalizeAngle(double a)
{
    a = std::fmod(a, kTwoPi);
    if (a < 0)
        a += kTwoPi;
    // A tiny negative angle plus a full turn can round to the full turn itself; it becomes 0, so
    // the result stays below 2π.
    return a >= kTwoPi ? 0.0 : a;
}

// atan2 of the sine and cosine forms rather than of tangents: the same
// angles without the poles of the tangent at ±90 degrees.
double ParametricToPolar(double t, double rx, double ry)
{
    return NormalizeAngle(std::atan2(ry * std::sin(t), rx * std::cos(t)));
}

double PolarToParametric(double a, double rx, double ry)
{
    return NormalizeAngle(std::atan2(rx * std::sin(a), ry * std::cos(a)));
}

// Whole turns are set aside and put back at the end. For the rest, both ends are normalized, so
// their difference can be a turn off: from 3π/2 sweeping π it is π/2 - 3π/2 = -π, and the rounding
// step adds 2π to give π.
double ParametricSweep(double start, double sweep, double rx, double ry)
{
    const double turns = std::trunc(sweep / kTwoPi);
    const double rest = sweep - turns * kTwoPi;
    double t = 0;
    if (rest != 0) {
        t = PolarToParametric(start + rest, rx, ry) - PolarToParametric(start, rx, ry);
        // The two angles agree at every quarter turn and run in step between,
        // so the parametric sweep lies within a quarter turn of the polar one.
        t += kTwoPi * std::round((rest - t) / kTwoPi);
    }
    return t + turns * kTwoPi;
}

TEndpointArc EndpointToCentre(
    double x0, double y0, double x, double y, double rx, double ry, double phiDeg, bool large, bool sweep)
{
    TEndpointArc a;
    if ((x0 == x && y0 == y) || rx == 0 || ry == 0) {
        a.Degenerate = true;
        a.CX = x0;
        a.CY = y0;
        return a;
    }
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    const double phi = phiDeg * std::numbers::pi / 180;
    const double c = std::cos(phi), s = std::sin(phi);
    const double hx = (x0 - x) / 2, hy = (y0 - y) / 2;
    // Half the chord, turned into the ellipse's own axes with the chord's midpoint as origin.
    const double x1 = c * hx + s * hy;
    const double y1 = -s * hx + c * hy;
    const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    // Above 1 the ellipse cannot span the chord. For points 10 apart along x and radii of 2,
    // lambda is 25 / 4 = 6.25, so both radii grow by 2.5 to 5.
    if (lambda > 1) {
        const double k = std::sqrt(lambda);
        rx *= k;
        ry *= k;
    }
    const double rx2 = rx * rx, ry2 = ry * ry;
    const double den = rx2 * y1 * y1 + ry2 * x1 * x1;
    // Just after scaling, rounding can leave this slightly negative; the next line takes it as 0
    // so that the root is a number.
    const double q = den > 0 ? (rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1) / den : 0;
    double f = q > 0 ? std::sqrt(q) : 0;
    if (large == sweep)
        f = -f;
    const double cx1 = f * rx * y1 / ry;
    const double cy1 = -f * ry * x1 / rx;
    a.CX = c * cx1 - s * cy1 + (x0 + x) / 2;
    a.CY = s * cx1 + c * cy1 + (y0 + y) / 2;
    a.Rx = rx;
    a.Ry = ry;

    const double ux = (x1 - cx1) / rx, uy = (y1 - cy1) / ry;
    const double vx = (-x1 - cx1) / rx, vy = (-y1 - cy1) / ry;
    const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    double theta1 = lu > 0 ? std::acos(std::clamp(ux / lu, -1.0, 1.0)) : 0;
    if (uy < 0)
        theta1 = -theta1;
    if (theta1 < 0)
        theta1 += kTwoPi;
    double delta = lu > 0 && lv > 0 ? std::acos(std::clamp((ux * vx + uy * vy) / (lu * lv), -1.0, 1.0)) : 0;
    if (ux * vy - uy * vx < 0)
        delta = -delta;

    a.PolarStart = ParametricToPolar(theta1, rx, ry);
    // Measured in the ellipse's own axes, without phiDeg.
    double ps = ParametricToPolar(theta1 + delta, rx, ry) - a.PolarStart;
    if (!sweep && ps > 0)
        ps -= kTwoPi;
    if (sweep && ps < 0)
        ps += kTwoPi;
    a.PolarSweep = ps;
    if (!sweep && delta > 0)
        delta -= kTwoPi;
    if (sweep && delta < 0)
        delta += kTwoPi;
    a.Theta1 = theta1;
    a.Delta = delta;
    return a;
}

void ArcToBezier(double cx, double cy, double rx, double ry, double start, double sweep, TPointFArray& pts)
{
    pts.clear();
    if (sweep == 0)
        return;
    // The 1e-9 keeps a sweep that rounding left just above a quarter turn from costing another
    // segment.
    const int n = std::max(1, int(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    const double theta = sweep / n;
    const double a = theta / 2;
    const double c = std::cos(a), s = std::sin(a);
    const double b = 4.0 / 3.0 * (1 - c);
    // The small offset keeps the division finite for vanishing segments; it
    // takes the sign of s so that backward arcs never divide by zero either.
    const double k = s - b * c / (s + (s < 0 ? -1e-4 : 1e-4));
    // One segment laid evenly about the x axis; put turns it to its place and stretches it by the
    // radii.
    const double unit[4][2] = { { c, -s }, { c + b, -k }, { c + b, k }, { c, s } };
    auto put = [&](const double* p, double rot) {
        const double cr = std::cos(rot), sr = std::sin(rot);
        const double px = p[0] * cr - p[1] * sr, py = p[0] * sr + p[1] * cr;
        pts.push_back({ float(cx + rx * px), float(cy + ry * py) });
    };
    pts.reserve(size_t(3 * n + 1));
    put(unit[0], start + a);
    for (int i = 0; i < n; ++i)
        for (int j = 1; j < 4; ++j)
            put(unit[j], start + i * theta + a);
}

} // namespace qz::arcmath

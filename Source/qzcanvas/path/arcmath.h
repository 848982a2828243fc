#pragma once
// Elliptical arc arithmetic shared by the path classes and the path-data
// reader and writer, in double precision. Polar angles are those of arc
// records (the direction of the point seen from the centre); parametric
// angles those of the ellipse equation (Rx·cos t, Ry·sin t).

#include "qzcanvas/canvas/drawtypes.h"

namespace qz::arcmath {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// Into 0 .. 2π.
double NormalizeAngle(double a);
double ParametricToPolar(double t, double rx, double ry);
double PolarToParametric(double a, double rx, double ry);

// The parametric sweep of the arc from the polar angle `start` sweeping
// `sweep` (both radians): the same direction and number of turns.
double ParametricSweep(double start, double sweep, double rx, double ry);

struct TEndpointArc {
    bool Degenerate = false; // equal end points or a zero radius
    double CX = 0, CY = 0;
    double Rx = 0, Ry = 0; // absolute, scaled up when too small to reach
    double Theta1 = 0, Delta = 0; // parametric start and sweep (flag applied)
    double PolarStart = 0, PolarSweep = 0;
};

// The SVG implementation-notes conversion of an endpoint arc.
TEndpointArc EndpointToCentre(
    double x0, double y0, double x, double y, double rx, double ry, double phiDeg, bool large, bool sweep);

// 3n + 1 points of n cubic segments (at most 90 degrees each) of the arc
// from the parametric angle `start` sweeping `sweep`; empty for no sweep.
void ArcToBezier(double cx, double cy, double rx, double ry, double start, double sweep, TPointFArray& pts);

} // namespace qz::arcmath

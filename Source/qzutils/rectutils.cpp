/*
 * Compares, intersects and converts integer and float rectangles and points. The two overlap tests
 * and the two intersections share one template each, so both coordinate types follow the same edge
 * rules. Conversions to integers pass through RoundCoord, which keeps each value within 32 bits.
 */
#include "qzutils/rectutils.h"

#include <algorithm>
#include <cmath>

#include "qzutils/numtext.h"

namespace qz {

namespace {

template <class R> bool Overlap(const R& a, const R& b)
{
    // Strict comparisons: 0..10 and 10..20 only touch and do not overlap.
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

template <class R> R Intersection(const R& a, const R& b)
{
    // Without an overlap the edges come out crossed: 0..10 and 20..30 give left 20 and right 10.
    return R(
        std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom));
}

int32_t RoundCoord(float v)
{
    double x = v;
    if (std::isnan(x))
        return 0;
    // Clamped in double because float cannot hold INT32_MAX exactly. Halves go to even: 2.5 gives
    // 2, 3.5 gives 4.
    x = std::clamp(x, double(INT32_MIN), double(INT32_MAX));
    return int32_t(numtext::RoundHalfEven(x));
}

} // namespace

bool RectsOverlap(const plat::TRect& a, const plat::TRect& b)
{
    return Overlap(a, b);
}

bool RectFsOverlap(const plat::TRectF& a, const plat::TRectF& b)
{
    return Overlap(a, b);
}

bool RectInsideRect(const plat::TRect& a, const plat::TRect& b)
{
    // Shared edges count as inside, so a rectangle lies inside itself.
    return a.Left >= b.Left && a.Top >= b.Top && a.Right <= b.Right && a.Bottom <= b.Bottom;
}

plat::TRect RectIntersection(const plat::TRect& a, const plat::TRect& b)
{
    return Intersection(a, b);
}

plat::TRectF RectFIntersection(const plat::TRectF& a, const plat::TRectF& b)
{
    return Intersection(a, b);
}

bool RectFContainsPoint(const plat::TRectF& r, const plat::TPoint& p)
{
    // In double, so that integers beyond 2^24 are compared exactly.
    double x = p.X, y = p.Y;
    return r.Left <= x && x < r.Right && r.Top <= y && y < r.Bottom;
}

bool RectFContainsPointF(const plat::TRectF& r, const plat::TPointF& p)
{
    return r.Left <= p.X && p.X < r.Right && r.Top <= p.Y && p.Y < r.Bottom;
}

bool SameRect(const plat::TRect& a, const plat::TRect& b)
{
    return a == b;
}

plat::TRect RectFToRect(const plat::TRectF& r)
{
    // Each edge is rounded on its own, so the width may change: 0.5..1.5 becomes 0..2. Equal edges
    // of neighbours still round alike.
    return plat::TRect(RoundCoord(r.Left), RoundCoord(r.Top), RoundCoord(r.Right), RoundCoord(r.Bottom));
}

plat::TPoint PointFToPoint(const plat::TPointF& p)
{
    return plat::TPoint(RoundCoord(p.X), RoundCoord(p.Y));
}

plat::TRectF RectToRectF(const plat::TRect& r)
{
    // Float is exact only up to 2^24; 16777217 becomes 16777216.
    return plat::TRectF(float(r.Left), float(r.Top), float(r.Right), float(r.Bottom));
}

plat::TPointF PointToPointF(const plat::TPoint& p)
{
    return plat::TPointF(float(p.X), float(p.Y));
}

bool IntsDifferFrom(const uint32_t* p, uint32_t value, int count)
{
    // A count of 0 or less gives false without reading p.
    return count > 0 && std::any_of(p, p + count, [value](uint32_t w) { return w != value; });
}

} // namespace qz

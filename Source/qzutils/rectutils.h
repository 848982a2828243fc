#pragma once
// Rectangle and point tests and conversions for layout and painting. Edges
// follow the half-open convention of plat::TRect: a rectangle holds its Left
// and Top edges but not its Right and Bottom ones.

#include <cstdint>

#include "platform/graphics/geometry.h"

namespace qz {

// The two share interior: a.Left < b.Right, b.Left < a.Right, a.Top <
// b.Bottom and b.Top < a.Bottom. Rectangles that only touch along an edge
// or at a corner do not overlap. Only edges are compared, so an empty or
// inverted rectangle that lies across the other counts as overlapping it.
bool RectsOverlap(const plat::TRect& a, const plat::TRect& b);
bool RectFsOverlap(const plat::TRectF& a, const plat::TRectF& b);
// `a` lies within `b`, edges included (a rectangle lies within itself).
bool RectInsideRect(const plat::TRect& a, const plat::TRect& b);
// The larger Left and Top, the smaller Right and Bottom, as they come: the
// result of rectangles that do not overlap is empty or inverted.
plat::TRect RectIntersection(const plat::TRect& a, const plat::TRect& b);
plat::TRectF RectFIntersection(const plat::TRectF& a, const plat::TRectF& b);
// Left <= X < Right and Top <= Y < Bottom.
bool RectFContainsPoint(const plat::TRectF& r, const plat::TPoint& p);
bool RectFContainsPointF(const plat::TRectF& r, const plat::TPointF& p);
bool SameRect(const plat::TRect& a, const plat::TRect& b);

// Each coordinate to the nearest integer, halves to even; beyond the 32-bit
// range a coordinate saturates and NaN gives 0.
plat::TRect RectFToRect(const plat::TRectF& r);
plat::TPoint PointFToPoint(const plat::TPointF& p);
// Exact for coordinates up to 2^24 in magnitude.
plat::TRectF RectToRectF(const plat::TRect& r);
plat::TPointF PointToPointF(const plat::TPoint& p);

// True when any of the `count` 32-bit words at `p` differs from `value`.
bool IntsDifferFrom(const uint32_t* p, uint32_t value, int count);

} // namespace qz

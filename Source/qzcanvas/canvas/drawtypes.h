#pragma once
// Value types shared by the drawing model: the dynamic arrays its records
// carry and the tolerant comparison of Singles.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/graphics/geometry.h"

namespace qz {

using TSingleArray = std::vector<float>;
using TCardinalArray = std::vector<uint32_t>;
using TQzBytes = std::vector<uint8_t>;
using TPointFArray = std::vector<plat::TPointF>;

// Identity tests on Singles (scale 1, offset 0, unchanged values): equal when
// the difference is at most max(1e-4, 1e-4 times the smaller magnitude).
inline bool SameSingle(double a, double b)
{
    return std::fabs(a - b) <= std::max(1e-4 * std::min(std::fabs(a), std::fabs(b)), 1e-4);
}
inline bool SamePointF(const plat::TPointF& a, const plat::TPointF& b)
{
    return SameSingle(a.X, b.X) && SameSingle(a.Y, b.Y);
}

} // namespace qz

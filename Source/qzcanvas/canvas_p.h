#pragma once
// Helpers shared by the canvas's source files.

#include <cmath>
#include <cstdint>

#include "qzutils/numtext.h"

namespace qz::canvasdetail {

// To the nearest integer, halves to even; saturating, NaN gives 0.
inline int32_t RoundEven(double x)
{
    if (!(x == x))
        return 0;
    if (x >= 2147483647.0)
        return INT32_MAX;
    if (x <= -2147483648.0)
        return INT32_MIN;
    return int32_t(numtext::RoundHalfEven(x));
}

} // namespace qz::canvasdetail

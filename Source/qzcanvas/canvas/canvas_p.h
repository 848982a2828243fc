#pragma once
// Helpers shared by the canvas's source files.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/text/ustring.h"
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

// The ALength characters of s from the 1-based AFirstChar, cut to s; a
// negative length takes the rest.
inline plat::StringView Chars(plat::StringView s, int32_t AFirstChar, int32_t ALength)
{
    const size_t from = size_t(std::max(AFirstChar, 1) - 1);
    if (from >= s.size())
        return {};
    return s.substr(from, ALength < 0 ? plat::StringView::npos : size_t(ALength));
}

} // namespace qz::canvasdetail

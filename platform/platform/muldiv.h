#pragma once
// The platform's MulDiv: A × B / C with a 64-bit product, rounded to the
// nearest integer (halves away from zero); -1 when C is 0 or the quotient
// does not fit in 32 bits.

#include <cstdint>

namespace plat {

constexpr int32_t MulDiv(int32_t A, int32_t B, int32_t C)
{
    if (C == 0)
        return -1;
    int64_t p = int64_t(A) * int64_t(B);
    const bool negative = (p < 0) != (C < 0);
    const uint64_t n = uint64_t(p < 0 ? -p : p);
    const uint64_t d = uint64_t(C < 0 ? -int64_t(C) : int64_t(C));
    const uint64_t q = (n + d / 2) / d;
    if (q > uint64_t(INT32_MAX) + (negative ? 1 : 0))
        return -1;
    return negative ? int32_t(-int64_t(q)) : int32_t(q);
}

} // namespace plat

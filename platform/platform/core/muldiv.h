#pragma once
// The platform's MulDiv: number × numerator / denominator through a 64-bit
// product, so the product may exceed 32 bits; the quotient is rounded to
// the nearest integer, halves away from zero (2.5 gives 3, -2.5 gives -3),
// whatever the signs of the three operands. A denominator of 0, or a result
// outside the 32-bit range, gives -1 (which callers cannot tell from a true
// -1).

#include <cstdint>
#include <limits>

namespace plat {

constexpr int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator)
{
    if (denominator == 0)
        return -1;
    const int64_t product = int64_t(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    // |product| < 2^62 and |denominator| <= 2^31: no step overflows.
    const uint64_t p = product < 0 ? uint64_t(-product) : uint64_t(product);
    const uint64_t d = denominator < 0 ? uint64_t(-int64_t(denominator)) : uint64_t(denominator);
    const uint64_t q = (p + d / 2) / d;
    const int64_t result = negative ? -int64_t(q) : int64_t(q);
    if (result > std::numeric_limits<int32_t>::max() || result < std::numeric_limits<int32_t>::min())
        return -1;
    return int32_t(result);
}

} // namespace plat

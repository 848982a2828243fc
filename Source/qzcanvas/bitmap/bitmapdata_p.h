#pragma once
// Private helpers of the bitmap data files: assertion failures under the
// drawing unit's source name and unaligned little-endian pixel access.
//
// Layer: qzcanvas/bitmap (the drawing model's bitmaps; the three bitmap
// layers are described in bitmap.h).

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/core/exceptions.h"

namespace qz::bitmapdata_detail {

static_assert(std::endian::native == std::endian::little, "pixel words are read as little-endian numbers");

#define QZ_BITMAP_ASSERT(cond)                                                                                         \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            plat::AssertFailure(u"Source\\qzcanvas", __LINE__);                                                        \
    } while (0)

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}
inline uint32_t Load24(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}
inline void Store24(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}

// Sub-byte samples numbered from the most significant end of the row (1-bit
// pixels, and 2- and 4-bit pixels where the high bits come first).
inline unsigned GetMSBSample(const uint8_t* row, int x, int bits)
{
    int64_t bit = int64_t(x) * bits;
    int shift = 8 - bits - int(bit & 7);
    return (row[bit >> 3] >> shift) & ((1u << bits) - 1);
}
inline void SetMSBSample(uint8_t* row, int x, int bits, unsigned v)
{
    int64_t bit = int64_t(x) * bits;
    int shift = 8 - bits - int(bit & 7);
    uint8_t mask = uint8_t(((1u << bits) - 1) << shift);
    row[bit >> 3] = uint8_t((row[bit >> 3] & ~mask) | ((v << shift) & mask));
}

} // namespace qz::bitmapdata_detail

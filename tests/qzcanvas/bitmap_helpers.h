#pragma once
// Small fixtures for the bitmap data tests.

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "qzcanvas/bitmap/bitmapdata.h"

namespace qztest {

// A value that tells every pixel apart, within the depth.
inline uint32_t NumberedValue(int x, int y, int bits)
{
    uint32_t v = uint32_t(y) << 4 | uint32_t(x);
    switch (bits) {
    case 8: return v & 0xFF;
    case 24: return 0x400000 | v << 8 | (v ^ 0x5A);
    default: return 0xFF000000 | v << 8 | (v ^ 0x5A);
    }
}

inline qz::TQzBitmapData Numbered(int width, int height, int bits)
{
    qz::TQzBitmapData b(width, height, bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.SetPixel(x, y, NumberedValue(x, y, bits));
    return b;
}

template <class F> void ExpectAssertion(F f)
{
    EXPECT_THROW(f(), plat::EAssertionFailed);
}

} // namespace qztest

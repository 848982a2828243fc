#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "platform/platform.h"

using namespace plat;

namespace {

// Each pixel's value is its position, so a copy shows where pixels came from.
TBitmap32 Numbered(int w, int h)
{
    TBitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, 0xFF000000u | uint32_t(y << 8 | x));
    return b;
}

uint32_t At(int x, int y)
{
    return 0xFF000000u | uint32_t(y << 8 | x);
}

} // namespace

TEST(Bitmap32, SizeAndLayout)
{
    TBitmap32 b(3, 2);
    EXPECT_EQ(b.Stride(), 12);
    EXPECT_FALSE(b.Empty());
    EXPECT_EQ(b.Pixel(2, 1), 0u);
    b.SetPixel(1, 1, 0x80402010u);
    // Native-endian 0xAARRGGBB words, rows top-down with no padding (cairo ARGB32).
    const uint8_t* p = b.Data() + 1 * b.Stride() + 1 * 4;
    uint8_t expected[4] = { 0x10, 0x20, 0x40, 0x80 };
    if (std::endian::native == std::endian::big)
        std::reverse(expected, expected + 4);
    EXPECT_EQ(std::memcmp(p, expected, 4), 0);
    EXPECT_EQ(b.ScanLine(1)[1], 0x80402010u);
    // Outside the bitmap: reads give 0, writes do nothing.
    b.SetPixel(3, 0, 1);
    b.SetPixel(-1, 0, 1);
    EXPECT_EQ(b.Pixel(3, 0), 0u);
    EXPECT_EQ(b.Pixel(0, -1), 0u);

    EXPECT_TRUE(TBitmap32().Empty());
    EXPECT_TRUE(TBitmap32(0, 5).Empty());
    EXPECT_THROW(TBitmap32(-1, 1), EArgumentException);
    EXPECT_THROW(TBitmap32(70000, 70000), EArgumentException);
    b.SetSize(1, 1);
    EXPECT_EQ(b.Pixel(0, 0), 0u);
}

TEST(Bitmap32, PremultipliesToNearest)
{
    struct Case {
        uint32_t Straight, Premultiplied;
    } cases[] = {
        { 0x80FF0000u, 0x80800000u }, // red at alpha 128 stores red 128
        { 0xFF123456u, 0xFF123456u }, { 0x00FFFFFFu, 0x00000000u }, { 0x01FFFFFFu, 0x01010101u },
        { 0x7F808080u, 0x7F404040u }, // 128 * 127 / 255 = 63.75
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TBitmap32::Premultiply(c.Straight), c.Premultiplied) << std::hex << c.Straight;
        EXPECT_EQ(TBitmap32(1, 1, c.Straight).Pixel(0, 0), c.Premultiplied);
    }
    // Going back to straight alpha and premultiplying again loses nothing.
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c <= a; ++c) {
            uint32_t p = a << 24 | c << 16 | c << 8 | (a - c);
            ASSERT_EQ(TBitmap32::Premultiply(TBitmap32::Unpremultiply(p)), p) << a << " " << c;
        }
    EXPECT_EQ(TBitmap32::Unpremultiply(0x80800000u), 0x80FF0000u);
    EXPECT_EQ(TBitmap32::Unpremultiply(0x10FF0000u), 0x10FF0000u); // channel above alpha is clamped
}

TEST(Bitmap32, FillRectClips)
{
    struct Case {
        int L, T, R, B;
        int Filled; // pixels of the 4 x 3 bitmap that get the colour
    } cases[] = {
        { 1, 1, 3, 2, 2 }, { -2, -2, 2, 2, 4 }, // partly outside
        { 3, 0, 10, 10, 3 }, { 4, 0, 9, 3, 0 }, // entirely outside
        { 2, 2, 1, 3, 0 }, // inverted
        { -5, -5, 50, 50, 12 }, // whole rows at once
    };
    for (const Case& c : cases) {
        TBitmap32 b(4, 3);
        b.FillRect(c.L, c.T, c.R, c.B, 0x80FF0000u);
        int filled = 0;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                bool inside = x >= c.L && x < c.R && y >= c.T && y < c.B;
                EXPECT_EQ(b.Pixel(x, y), inside ? 0x80800000u : 0u) << x << "," << y;
                filled += inside;
            }
        EXPECT_EQ(filled, c.Filled);
    }
}

TEST(Bitmap32, CopyRectClipsBothSides)
{
    struct Case {
        int L, T, R, B, DX, DY;
    } cases[] = {
        { 0, 0, 2, 2, 1, 1 }, { -1, -1, 2, 2, 0, 0 }, // source rectangle starts outside the source
        { 2, 1, 9, 9, 0, 0 }, // runs past the source's edge
        { 0, 0, 4, 3, -2, -1 }, // destination partly above and left
        { 0, 0, 4, 3, 3, 2 }, // destination partly below and right
        { 0, 0, 4, 3, 5, 0 }, // entirely outside
    };
    TBitmap32 src = Numbered(4, 3);
    for (const Case& c : cases) {
        TBitmap32 dst(5, 4);
        dst.CopyRect(src, c.L, c.T, c.R, c.B, c.DX, c.DY);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                int sx = x - c.DX + c.L, sy = y - c.DY + c.T;
                bool copied = sx >= std::max(c.L, 0) && sx < std::min(c.R, 4) && sy >= std::max(c.T, 0)
                    && sy < std::min(c.B, 3);
                EXPECT_EQ(dst.Pixel(x, y), copied ? At(sx, sy) : 0u)
                    << "case " << c.L << "," << c.T << "->" << c.DX << "," << c.DY << " at " << x << "," << y;
            }
    }
    // Overlapping copies within one bitmap, in each direction.
    for (int d : { 1, -1 }) {
        TBitmap32 b = Numbered(4, 4);
        b.CopyRect(b, 1, 1, 3, 3, 1 + d, 1 + d);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(b.Pixel(1 + d + x, 1 + d + y), At(1 + x, 1 + y)) << d;
    }
}

TEST(Bitmap32, ExchangesStraightPixels)
{
    // Rows of 3 pixels with 4 bytes of padding.
    const int stride = 16;
    uint32_t in[8] = { 0x80FF0000u, 0xFF00FF00u, 0x00123456u, 0xDEADBEEFu, 0x40FFFFFFu, 0xFF000000u, 0x01020304u, 0 };
    TBitmap32 b;
    b.AssignStraight(3, 2, in, stride);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Pixel(0, 0), 0x80800000u);
    EXPECT_EQ(b.Pixel(2, 0), 0u);
    EXPECT_EQ(b.Pixel(0, 1), 0x40404040u);
    uint32_t out[8];
    std::memset(out, 0xAB, sizeof out);
    b.CopyToStraight(out, stride);
    EXPECT_EQ(out[0], 0x80FF0000u);
    EXPECT_EQ(out[1], 0xFF00FF00u);
    EXPECT_EQ(out[2], 0u); // transparent pixels lose their colour
    EXPECT_EQ(out[3], 0xABABABABu); // padding untouched
    EXPECT_EQ(out[4], 0x40FFFFFFu);
    EXPECT_EQ(out[5], 0xFF000000u);
}

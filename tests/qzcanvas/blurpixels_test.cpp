// The software box blur against a plain reference of its definition.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "qzcanvas/bitmap/blurpixels.h"

using namespace qz;
using plat::TRect;

namespace {

// The definition, one pixel at a time: per iteration every row of the area,
// then every column, each output the mean of the 2r + 1 pixels around it
// with the edge pixels repeated beyond the area.
std::vector<uint32_t> Reference(std::vector<uint32_t> px, int width, const TRect& area, int r)
{
    // The sum is multiplied by a float reciprocal and not divided, since the results are compared
    // bit for bit and another order of arithmetic could round differently.
    const float inv = 1.0f / float(2 * r + 1);
    auto pass = [&](bool rows) {
        // Every output goes to a copy while the sums read px, so a pixel already blurred in this
        // pass doesn't feed its neighbours.
        std::vector<uint32_t> out = px;
        for (int y = area.Top; y < area.Bottom; ++y)
            for (int x = area.Left; x < area.Right; ++x) {
                uint32_t v = 0;
                for (int c = 0; c < 4; ++c) {
                    int sum = 0;
                    for (int k = -r; k <= r; ++k) {
                        // The limits are those of the area, not of the buffer: pixels just outside
                        // the area never enter a sum, even where they exist.
                        const int sx = rows ? std::clamp(x + k, area.Left, area.Right - 1) : x;
                        const int sy = rows ? y : std::clamp(y + k, area.Top, area.Bottom - 1);
                        sum += (px[size_t(sy * width + sx)] >> (8 * c)) & 0xFF;
                    }
                    // nearbyint rounds halves to even in the default mode. For radius 1 a sum of 4
                    // gives 4 / 3 = 1.33 and is stored as 1.
                    v |= uint32_t(std::min(255.0f, std::nearbyint(float(sum) * inv))) << (8 * c);
                }
                out[size_t(y * width + x)] = v;
            }
        px = out;
    };
    // The order of rows and columns matters because each pass rounds its results to bytes before
    // the next one reads them.
    for (int i = 0; i < 2; ++i) {
        pass(true);
        pass(false);
    }
    return px;
}

// The generator's sequence is fixed by the C++ standard, so a seed gives the same picture on each
// run and platform.
std::vector<uint32_t> Noise(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint32_t> px(static_cast<size_t>(n));
    for (uint32_t& p : px)
        p = uint32_t(rng());
    return px;
}

TEST(BlurPixels, MatchesItsDefinition)
{
    struct Case {
        TRect R;
        int Radius;
        TRect Area; // R clamped to the 40 x 30 buffer
        int UsedRadius;
    } cases[] = {
        { TRect(0, 0, 40, 30), 1, TRect(0, 0, 40, 30), 1 },
        { TRect(0, 0, 40, 30), 4, TRect(0, 0, 40, 30), 4 },
        { TRect(5, 3, 33, 27), 3, TRect(5, 3, 33, 27), 3 },
        { TRect(-10, -10, 20, 50), 2, TRect(0, 0, 20, 30), 2 },
        // The radius stays below half the area: 12 pixels wide gives 5.
        { TRect(10, 0, 22, 30), 10, TRect(10, 0, 22, 30), 5 },
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> px = Noise(40 * 30, unsigned(c.Radius));
        const std::vector<uint32_t> want = Reference(px, 40, c.Area, c.UsedRadius);
        // The stride is passed in bytes, 4 for each pixel, while the reference above counts in
        // pixels.
        BlurPixels(px.data(), 40, 30, 40 * 4, c.R, c.Radius);
        // The whole buffer is compared, which also shows that pixels outside the area keep their
        // values.
        EXPECT_EQ(px, want) << c.R.Left << "," << c.R.Top << " r" << c.Radius;
    }
}

TEST(BlurPixels, LeavesWhatItCannotOrNeedNotChange)
{
    std::vector<uint32_t> px = Noise(40 * 30, 7);
    const std::vector<uint32_t> before = px;
    BlurPixels(px.data(), 40, 30, 160, TRect(0, 0, 3, 30), 5); // 3 wide: radius 0
    BlurPixels(px.data(), 40, 30, 160, TRect(0, 0, 40, 30), 0);
    // Columns 50 to 59 lie right of the 40-pixel buffer, so nothing is left after clamping.
    BlurPixels(px.data(), 40, 30, 160, TRect(50, 0, 60, 30), 2);
    EXPECT_EQ(px, before);

    std::vector<uint32_t> flat(40 * 30, 0x80402010);
    // The mean of equal bytes must come back exactly; a rounding error in the reciprocal of 13
    // would show here as a changed channel.
    BlurPixels(flat.data(), 40, 30, 160, TRect(0, 0, 40, 30), 6);
    EXPECT_EQ(flat, std::vector<uint32_t>(40 * 30, 0x80402010));
}

TEST(BlurPixels, OnePixelSpreadsOverTwiceTheWindow)
{
    const int r = 3, size = 41;
    std::vector<uint32_t> px(size_t(size * size), 0);
    px[size_t(20 * size + 20)] = 0xFFFFFFFF;
    BlurPixels(px.data(), size, size, size * 4, TRect(0, 0, size, size), r);
    int lit = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (px[size_t(y * size + x)] != 0) {
                ++lit;
                // Each of the two iterations carries a value at most r pixels further, so with r =
                // 3 nothing may appear beyond 6.
                EXPECT_LE(std::abs(x - 20), 2 * r);
                EXPECT_LE(std::abs(y - 20), 2 * r);
            }
    EXPECT_GT(lit, 0);
    // 4 * 3 + 1 = 13 pixels each way is an upper bound and not the exact count, since faint values
    // round to 0. By the definition 255 becomes 36, then 5, then 1 at the outer column, and 1 / 7
    // gives 0 in the corner.
    EXPECT_LE(lit, (4 * r + 1) * (4 * r + 1));
}

TEST(BlurPixels, RowsMayRunUpwards)
{
    // The same picture stored bottom-up: Bits at the top row, a negative stride.
    const int w = 20, h = 16;
    const std::vector<uint32_t> picture = Noise(w * h, 3);
    std::vector<uint32_t> down = picture;
    BlurPixels(down.data(), w, h, w * 4, TRect(2, 1, 18, 15), 2);
    std::vector<uint32_t> up(size_t(w * h));
    for (int y = 0; y < h; ++y)
        std::copy_n(picture.begin() + y * w, w, up.begin() + (h - 1 - y) * w);
    // The pointer goes to the last row in memory, which is the top of the picture, and each step
    // of -80 bytes leads to the row below it.
    BlurPixels(up.data() + (h - 1) * w, w, h, -w * 4, TRect(2, 1, 18, 15), 2);
    // Row y of the normal picture is compared with its mirrored place, h - 1 - y.
    for (int y = 0; y < h; ++y)
        EXPECT_TRUE(std::equal(down.begin() + y * w, down.begin() + (y + 1) * w, up.begin() + (h - 1 - y) * w)) << y;
}

} // namespace

/*
 * Pins down the exact results of rectangle, colour and blur helpers, including which way ties
 * round and what out-of-range input gives. Literal cases are compared as whole values, so a change
 * of one unit shows. The blur tests take two steps: MakeGaussKernel fills a TGaussKernel, then
 * BlurPixelRow applies its fixed-point weights to a row held by BlurRow. Expected pixels come from
 * that kernel, from the input itself or from a second blur. The system colour table outlives a
 * single test, so the test that changes it also resets it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/graphics/syscolors.h"
#include "qzutils/colorutils.h"
#include "qzutils/gausskernel.h"
#include "qzutils/rectutils.h"

using namespace qz;
using plat::TPoint;
using plat::TPointF;
using plat::TRect;
using plat::TRectF;

TEST(Rects, OverlapNeedsSharedInterior)
{
    struct Case {
        TRect a, b;
        bool overlap;
    };
    const Case kCases[] = {
        { { 0, 0, 10, 10 }, { 5, 5, 15, 15 }, true },
        { { 0, 0, 10, 10 }, { 2, 2, 4, 4 }, true }, // contained
        { { 0, 0, 10, 10 }, { 10, 0, 20, 10 }, false }, // touching along an edge
        { { 0, 0, 10, 10 }, { 0, 10, 10, 20 }, false },
        { { 0, 0, 10, 10 }, { 10, 10, 20, 20 }, false }, // touching at a corner
        { { 0, 0, 10, 10 }, { -5, 3, 0, 4 }, false },
    };
    // Overlap must not depend on the argument order, and the float version must agree with the
    // integer one, so each case runs three times.
    for (const Case& c : kCases) {
        EXPECT_EQ(RectsOverlap(c.a, c.b), c.overlap);
        EXPECT_EQ(RectsOverlap(c.b, c.a), c.overlap);
        EXPECT_EQ(RectFsOverlap(RectToRectF(c.a), RectToRectF(c.b)), c.overlap);
    }
    // The shared area is only about 0.001 wide, which still counts because no tolerance is
    // applied.
    EXPECT_TRUE(RectFsOverlap(TRectF(0, 0, 1, 1), TRectF(0.999f, 0.999f, 2, 2)));
}

TEST(Rects, InsideIntersectionAndPoints)
{
    TRect r(0, 0, 10, 10);
    EXPECT_TRUE(RectInsideRect(r, r));
    EXPECT_TRUE(RectInsideRect(TRect(0, 5, 10, 10), r));
    EXPECT_FALSE(RectInsideRect(TRect(0, 5, 11, 10), r));
    EXPECT_FALSE(RectInsideRect(r, TRect(1, 1, 9, 9)));

    // The result takes the larger left and top and the smaller right and bottom: max(0, 5), max(0,
    // -5), min(10, 20), min(10, 5). With no overlap the same rule yields a right edge of 10 left
    // of a left edge of 20, and callers must test for that themselves.
    EXPECT_EQ(RectIntersection(r, TRect(5, -5, 20, 5)), TRect(5, 0, 10, 5));
    // Disjoint rectangles give an inverted result, as it comes.
    EXPECT_EQ(RectIntersection(r, TRect(20, 0, 30, 10)), TRect(20, 0, 10, 10));
    EXPECT_EQ(RectFIntersection(TRectF(0, 0, 1.5f, 2), TRectF(0.5f, 1, 3, 3)), TRectF(0.5f, 1, 1.5f, 2));
    EXPECT_TRUE(SameRect(r, TRect(0, 0, 10, 10)));
    EXPECT_FALSE(SameRect(r, TRect(0, 0, 10, 11)));

    TRectF f(0, 0, 10, 10);
    EXPECT_TRUE(RectFContainsPoint(f, TPoint(0, 0)));
    EXPECT_FALSE(RectFContainsPoint(f, TPoint(10, 5))); // right edge is outside
    EXPECT_FALSE(RectFContainsPoint(f, TPoint(5, 10)));
    EXPECT_TRUE(RectFContainsPointF(f, TPointF(9.999f, 0)));
    EXPECT_FALSE(RectFContainsPointF(f, TPointF(-0.001f, 5)));
    // 16777219 has no float of its own; compared exactly it lies inside.
    EXPECT_TRUE(RectFContainsPoint(TRectF(16777218.0f, 0, 16777220.0f, 1), TPoint(16777219, 0)));
}

TEST(Rects, RoundingHalvesToEven)
{
    // Ties go to the even neighbour on both sides of zero: 0.5 to 0, 1.5 to 2, 2.5 to 2, -0.5 to
    // 0. Adding a half and truncating would give 1 and 3 for the first and third.
    EXPECT_EQ(RectFToRect(TRectF(0.5f, 1.5f, 2.5f, -0.5f)), TRect(0, 2, 2, 0));
    EXPECT_EQ(RectFToRect(TRectF(-1.5f, 2.49f, 2.51f, -2.5f)), TRect(-2, 2, 3, -2));
    EXPECT_EQ(PointFToPoint(TPointF(3.5f, -3.5f)), TPoint(4, -4));
    // Values beyond the int range stop at its ends, and a NaN coordinate becomes 0 without
    // affecting the other one.
    EXPECT_EQ(PointFToPoint(TPointF(1e20f, -1e20f)), TPoint(INT_MAX, INT_MIN));
    EXPECT_EQ(PointFToPoint(TPointF(std::numeric_limits<float>::quiet_NaN(), 1)), TPoint(0, 1));
    EXPECT_EQ(PointToPointF(TPoint(-7, 16777216)), TPointF(-7, 16777216.0f));
}

TEST(Rects, IntsDifferFrom)
{
    std::vector<uint32_t> words(33, 0xDEADBEEF);
    EXPECT_FALSE(IntsDifferFrom(words.data(), 0xDEADBEEF, 33));
    EXPECT_FALSE(IntsDifferFrom(words.data(), 0, 0));
    // Only the last of the 33 words differs, so the check must reach index 32 when the count is 33
    // and must not look at it when the count is 32.
    words[32] = 0;
    EXPECT_TRUE(IntsDifferFrom(words.data(), 0xDEADBEEF, 33));
    EXPECT_FALSE(IntsDifferFrom(words.data(), 0xDEADBEEF, 32));
}

TEST(Colors, LightenAndDarken)
{
    // Lightening moves a channel towards 255 by the given percentage of the distance left, and the
    // alpha byte is kept. Black at 50 percent moves by 127.5, which becomes 128, or 0x80.
    EXPECT_EQ(LightenColor(0xFF000000, 50), 0xFF808080u); // 127.5 rounds up
    EXPECT_EQ(DarkenColor(0x80FFFFFF, 50), 0x807F7F7Fu); // 255 - 128
    EXPECT_EQ(LightenColor(0x12345678, 0), 0x12345678u);
    EXPECT_EQ(LightenColor(0x12345678, 100), 0x12FFFFFFu);
    EXPECT_EQ(DarkenColor(0x12345678, 100), 0x12000000u);
    // 0x10 is 16, and 10 percent of the remaining 239 is 23.9, giving 40 or 0x28. In the same way
    // 32 becomes 54 (0x36) and 48 becomes 69 (0x45).
    EXPECT_EQ(LightenColor(0x00102030, 10), 0x00283645u); // each channel on its own
    EXPECT_EQ(LightenColor(0x00102030, 256 + 10), LightenColor(0x00102030, 10)); // percent modulo 256
    EXPECT_EQ(LightenColor(0x00102030, 200), 0x00FFFFFFu);
    EXPECT_EQ(DarkenColor(0xFFC8C8C8, 150), 0xFF000000u); // stops at 0
}

TEST(Colors, HSV)
{
    struct Case {
        uint32_t c;
        double h, s, v;
    };
    // For 0xFF7F00 the hue is 60 * 127 / 255, about 29.88. Greys have no hue of their own, so the
    // value 300 is a convention that callers may see and must not read as magenta.
    const Case kCases[] = {
        { 0xFF0000, 0, 100, 100 },
        { 0x00FF00, 120, 100, 100 },
        { 0x0000FF, 240, 100, 100 },
        { 0xFF00FF, 300, 100, 100 },
        { 0x808080, 300, 0, 12800.0 / 255 }, // grey: hue 300
        { 0x000000, 300, 0, 0 },
        { 0xFF7F00, 29.882352941176471, 100, 100 },
    };
    for (const Case& c : kCases) {
        THSV hsv = RGBToHSV(c.c | 0xAB000000); // alpha is ignored
        EXPECT_NEAR(hsv.H, c.h, 1e-9) << std::hex << c.c;
        EXPECT_NEAR(hsv.S, c.s, 1e-9) << std::hex << c.c;
        EXPECT_NEAR(hsv.V, c.v, 1e-9) << std::hex << c.c;
    }
    EXPECT_EQ(HSVToRGB(120, 100, 100), 0x00FF00u);
    EXPECT_EQ(HSVToRGB(0, 0, 50), 0x808080u); // 127.5 to the even 128
    EXPECT_EQ(HSVToRGB(THSV { 60, 100, 100 }), 0xFFFF00u);
    // A value of 150 percent puts red at 382.5 before the limit. In the next check a saturation of
    // 150 percent drives the other channels to 255 * (1 - 1.5), below 0.
    EXPECT_EQ(HSVToRGB(0, 100, 150), 0xFF0000u); // channels stop at 255
    EXPECT_EQ(HSVToRGB(0, 150, 100), 0xFF0000u); // and at 0
}

TEST(Colors, HSBToRGB)
{
    struct {
        double H, S, B;
        // Hue wraps, so 360 equals 0 and -60 equals 300. Limiting comes after the mixing: at hue
        // 90 and brightness 150 red is half of 382.5, or 191 (0xBF), while green is cut to 255.
        uint32_t Expected;
    } cases[] = {
        { 0, 100, 100, 0xFF0000 }, { 120, 100, 100, 0x00FF00 }, { 240, 100, 50, 0x000080 }, // 127.5 to the even 128
        { 360, 100, 100, 0xFF0000 }, { 30, 100, 100, 0xFF8000 }, { 300, 50, 100, 0xFF80FF },
        { 200, 0, 40, 0x666666 }, { 90, 100, 150, 0xBFFF00 }, { -60, 100, 100, 0xFF00FF },
    };
    for (const auto& c : cases)
        EXPECT_EQ(HSBtoRGBColor(c.H, c.S, c.B), c.Expected) << c.H << " " << c.S << " " << c.B;
}

TEST(Colors, HSVRoundTripWithinOneStep)
{
    // Steps of 15 include both 0 and 255, since 17 * 15 = 255, giving 18 values for each channel.
    for (uint32_t r = 0; r < 256; r += 15)
        for (uint32_t g = 0; g < 256; g += 15)
            for (uint32_t b = 0; b < 256; b += 15) {
                uint32_t c = (r << 16) | (g << 8) | b;
                uint32_t back = HSVToRGB(RGBToHSV(c));
                // Channels are compared one at a time, because a difference of one in red would
                // look like 65536 in the packed value.
                for (int shift : { 0, 8, 16 })
                    ASSERT_LE(std::abs(int((c >> shift) & 0xFF) - int((back >> shift) & 0xFF)), 1)
                        << std::hex << c << " came back as " << back;
                ASSERT_EQ(back >> 24, 0u);
            }
}

TEST(Colors, AlphaAndChannelOrder)
{
    EXPECT_EQ(ScaleAlpha(0x80112233, 1.0f), 0x80112233u);
    EXPECT_EQ(ScaleAlpha(0x80112233, 1.00005f), 0x80112233u); // within the tolerance
    EXPECT_EQ(ScaleAlpha(0xFF112233, 0.5f), 0x80112233u); // 127.5 to the even 128
    EXPECT_EQ(ScaleAlpha(0x03112233, 0.5f), 0x02112233u); // 1.5 to 2
    EXPECT_EQ(ScaleAlpha(0x01112233, 0.5f), 0x00112233u); // 0.5 to 0
    EXPECT_EQ(ScaleAlpha(0xC0112233, 2.0f), 0xFF112233u); // kept within 0..255
    EXPECT_EQ(ScaleAlpha(0xC0112233, 0.0f), 0x00112233u);

    // The top byte is cleared by the swap, not carried over.
    EXPECT_EQ(SwapRedBlue(0x80112233), 0x00332211u);
    EXPECT_EQ(ColorToOpaqueARGB(0x00332211), 0xFF112233u);
    // 0x00563412 is stored with red in the low byte, so the ARGB result reads 0x123456 with an
    // opaque alpha added.
    plat::SetSysColor(plat::COLOR_WINDOW, 0x00563412);
    EXPECT_EQ(ColorToOpaqueARGB(plat::clSystemColor | plat::COLOR_WINDOW), 0xFF123456u);
    EXPECT_EQ(ColorToOpaqueARGB(plat::TColor(0xFF000105)), 0xFF123456u); // index is the low byte
    // Failed EXPECT checks do not leave the test, so the table is restored even then.
    plat::ResetSysColors();
}

TEST(GaussKernel, RadiusAndWeights)
{
    struct Case {
        double sigma;
        int radius;
    };
    for (Case c : { Case { 1, 2 }, Case { 2, 5 }, Case { 10, 28 }, Case { 0.2, 1 }, Case { 999, 29 } }) {
        SCOPED_TRACE(c.sigma);
        TGaussKernel k;
        MakeGaussKernel(k, c.sigma, 255, 1);
        // The loops below run over -Radius..Radius, so a wrong radius ends the test here.
        ASSERT_EQ(k.Radius, c.radius);
        double sum = 0;
        int64_t fixedSum = 0;
        for (int j = -k.Radius; j <= k.Radius; ++j) {
            sum += k.Weight(j);
            fixedSum += k.FixedWeight(j);
            EXPECT_EQ(k.FixedWeight(j), k.FixedWeight(-j));
            if (j > 0) {
                EXPECT_LE(k.FixedWeight(j), k.FixedWeight(j - 1));
            }
        }
        EXPECT_NEAR(sum, 1.0, 1e-6);
        // Every tap is rounded up, so the sum is a little above one.
        EXPECT_GE(fixedSum, TGaussKernel::FixedOne);
        // Rounding up adds less than one unit to each of the 2 * Radius + 1 taps, which bounds the
        // excess.
        EXPECT_LE(fixedSum, TGaussKernel::FixedOne + 2 * k.Radius + 1);
    }
    TGaussKernel k;
    MakeGaussKernel(k, 1, 255, 1);
    int64_t fixedSum = 0;
    for (int j = -2; j <= 2; ++j)
        fixedSum += k.FixedWeight(j);
    // Five taps together exceed 2^24 = 16777216 by 2.
    EXPECT_EQ(fixedSum, 16777218);
    // A coarser granularity drops more taps.
    MakeGaussKernel(k, 10, 255, 16);
    EXPECT_LT(k.Radius, 28);
}

TEST(GaussKernel, SigmaOutOfRangeRaisesTheAssertion)
{
    TGaussKernel k;
    // Both limits are exclusive: 0.1 and 1000 are refused, while 0.10001 and 999.9 pass below. NaN
    // must be refused too.
    for (double sigma : { 0.1, 0.0, -1.0, 1000.0, std::nan("") }) {
        try {
            MakeGaussKernel(k, sigma, 255, 1);
            ADD_FAILURE() << "no assertion for " << sigma;
        } catch (const plat::EAssertionFailed& e) {
            EXPECT_EQ(e.Message(), u"Assertion failure (Source\\qzutils, line 6067)");
        }
    }
    EXPECT_NO_THROW(MakeGaussKernel(k, 0.10001, 255, 1));
    EXPECT_NO_THROW(MakeGaussKernel(k, 999.9, 255, 1));
}

namespace {

// Keeps a row together with a scratch buffer of equal length. The member order matters: data is
// initialised first, so scratch can take its size after the pixels have been moved in.
struct BlurRow {
    std::vector<uint32_t> data, scratch;
    explicit BlurRow(std::vector<uint32_t> pixels)
        : data(std::move(pixels))
        , scratch(data.size(), 0)
    {
    }
    // BlurPixelRow takes the index of the last pixel, not the count, hence the size minus one.
    // With both skip arguments left at -1 no pixel is skipped.
    void Blur(const TGaussKernel& k, int a, int b, int skipFrom = -1, int skipTo = -1)
    {
        BlurPixelRow(data.data(), int(data.size()) - 1, k, scratch.data(), a, b, skipFrom, skipTo);
    }
};

TGaussKernel Kernel(double sigma)
{
    TGaussKernel k;
    MakeGaussKernel(k, sigma, 255, 1);
    return k;
}

} // namespace

TEST(BlurPixelRow, ConvolvesEachChannelWithTheFixedWeights)
{
    TGaussKernel k = Kernel(1); // radius 2
    BlurRow row(std::vector<uint32_t>(11, 0));
    row.data[5] = 0xFF804020; // an impulse, different in every channel
    row.Blur(k, 0, 10);
    for (int i = 0; i <= 10; ++i) {
        int t = i - 5;
        // Every weight here is below 2^24, so multiplying by 255 still fits in 32 bits. Beyond the
        // radius the expected pixel is zero.
        uint32_t w = std::abs(t) <= 2 ? uint32_t(k.FixedWeight(t)) : 0;
        uint32_t expected
            = ((w * 0xFF) >> 24) << 24 | ((w * 0x80) >> 24) << 16 | ((w * 0x40) >> 24) << 8 | ((w * 0x20) >> 24);
        EXPECT_EQ(row.data[size_t(i)], expected) << i;
    }
}

TEST(BlurPixelRow, EqualPixelsStayAndSpanEndsRepeatTheirOwnPixels)
{
    TGaussKernel k = Kernel(2);
    // White stays white because the weights sum to slightly more than one: the final shift drops
    // the fraction, and a sum just below one would turn 255 into 254.
    BlurRow flat(std::vector<uint32_t>(40, 0xFFFFFFFF));
    flat.Blur(k, 0, 39);
    EXPECT_EQ(flat.data, std::vector<uint32_t>(40, 0xFFFFFFFF));

    // Pixels outside a..b are neither changed nor read.
    std::vector<uint32_t> pixels(20, 0xFFFFFFFF);
    // The span has a colour unlike its white surroundings, so reading even one pixel past 5 or 14
    // would change the ends.
    for (int i = 5; i <= 14; ++i)
        pixels[size_t(i)] = 0x10203040;
    BlurRow span(pixels);
    span.Blur(k, 5, 14);
    EXPECT_EQ(span.data, pixels);

    // a and b are clamped to the row.
    BlurRow whole(std::vector<uint32_t>(8, 0));
    whole.data[0] = 0x000000FF;
    whole.Blur(Kernel(1), -5, 100);
    EXPECT_GT(whole.data[1], 0u);
    EXPECT_LT(whole.data[0], 0xFFu);
}

TEST(BlurPixelRow, SkipsTheInsideOfASpan)
{
    TGaussKernel k = Kernel(1); // radius 2
    std::vector<uint32_t> pixels(21);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i % 2 ? 0xFFFFFFFF : 0; // every pixel changes when blurred
    BlurRow skipped(pixels), full(pixels);
    // With a radius of 2 and a skip range of 0..20, pixels 2..18 keep their input, and only 0, 1,
    // 19 and 20 are blurred.
    skipped.Blur(k, 0, 20, 0, 20);
    full.Blur(k, 0, 20);
    for (int i = 0; i <= 20; ++i) {
        bool inside = i >= 2 && i <= 18; // at least the radius away from both ends
        EXPECT_EQ(skipped.data[size_t(i)], inside ? pixels[size_t(i)] : full.data[size_t(i)]) << i;
        // Guards the check above: if the blur left a pixel as it was, skipped and blurred pixels
        // could not be told apart.
        EXPECT_NE(full.data[size_t(i)], pixels[size_t(i)]) << i;
    }
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "htmlgraph/bitmapblur.h"
#include "htmlgraph/bitmappixels.h"
#include "platform/core/exceptions.h"

using namespace qz;

namespace {

const plat::TRect kNoSkip(-1, -1, -1, -1);

TGaussKernel Kernel(double sigma)
{
    TGaussKernel k;
    MakeGaussKernel(k, sigma, 255, 1);
    return k;
}

int Channel(uint32_t p, int ch)
{
    return int((p >> (8 * ch)) & 0xFF);
}

// The largest difference of any channel of any pixel.
int MaxDifference(const plat::TBitmap32& a, const plat::TBitmap32& b)
{
    int d = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            for (int ch = 0; ch < 4; ++ch)
                d = std::max(d, std::abs(Channel(a.Pixel(x, y), ch) - Channel(b.Pixel(x, y), ch)));
    return d;
}

bool SamePixels(const plat::TBitmap32& a, const plat::TBitmap32& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height()
        && std::equal(a.Data(), a.Data() + size_t(a.Stride()) * a.Height(), b.Data());
}

// The unblurred shadow: the box filled on transparent pixels.
plat::TBitmap32 Shape(int width, int height, const plat::TRect& box, uint32_t color)
{
    plat::TBitmap32 b(width, height);
    FillBitmapRect(b, box, color);
    return b;
}

} // namespace

TEST(BitmapBlur, ImpulseSpreadsSymmetricallyInsideTheRectangle)
{
    plat::TBitmap32 b(21, 21);
    b.SetPixel(10, 10, 0xFFFFFFFF);
    b.SetPixel(0, 0, 0x11111111); // outside the blurred rectangle
    BlurBitmapRect(b, Kernel(2), plat::TRect(2, 2, 18, 18), kNoSkip);
    EXPECT_EQ(b.Pixel(0, 0), 0x11111111u);
    for (int dy = -8; dy <= 8; ++dy)
        for (int dx = -8; dx <= 8; ++dx) {
            uint32_t p = b.Pixel(10 + dx, 10 + dy);
            EXPECT_EQ(p, b.Pixel(10 - dx, 10 + dy));
            EXPECT_EQ(p, b.Pixel(10 + dx, 10 - dy));
            EXPECT_EQ(Channel(p, 0), Channel(p, 3)); // every channel alike
        }
    // Radius 5 for sigma 2: the rows reach 5 pixels and no further.
    EXPECT_EQ(b.Pixel(10 + 6, 10), 0u);
    EXPECT_GT(b.Pixel(10 + 3, 10), 0u);
    EXPECT_GT(b.Pixel(10, 10 + 3), 0u);
}

TEST(BitmapBlur, UniformAndTooSmallAreasStay)
{
    plat::TBitmap32 uniform(8, 8, 0x80402010);
    plat::TBitmap32 before = uniform;
    BlurBitmapRect(uniform, Kernel(3), plat::TRect(0, 0, 7, 7), kNoSkip);
    EXPECT_TRUE(SamePixels(uniform, before));

    plat::TBitmap32 dot(8, 8);
    dot.SetPixel(3, 3, 0xFFFFFFFF);
    before = dot;
    for (plat::TRect r : { plat::TRect(3, 0, 3, 7), plat::TRect(0, 3, 7, 3), plat::TRect(7, 7, 12, 12) }) {
        BlurBitmapRect(dot, Kernel(1), r, kNoSkip);
        EXPECT_TRUE(SamePixels(dot, before)) << r.Left << "," << r.Top;
    }
}

TEST(BitmapBlur, RectangleIsClippedToTheBitmap)
{
    plat::TBitmap32 a(10, 10), b(10, 10);
    a.SetPixel(0, 5, 0xFFFFFFFF);
    b.SetPixel(0, 5, 0xFFFFFFFF);
    BlurBitmapRect(a, Kernel(1.5), plat::TRect(-20, -20, 40, 40), kNoSkip);
    BlurBitmapRect(b, Kernel(1.5), plat::TRect(0, 0, 9, 9), kNoSkip);
    EXPECT_TRUE(SamePixels(a, b));
    EXPECT_GT(a.Pixel(1, 5), 0u);
}

TEST(BitmapBlur, SkipRectangleKeepsItsColumnsAndRows)
{
    // Every row is uniform, so only the column pass works; it leaves the
    // skipped columns alone.
    plat::TBitmap32 b(12, 12);
    FillBitmapRect(b, plat::TRect(0, 6, 12, 12), 0xFFFFFFFF);
    BlurBitmapRect(b, Kernel(1), plat::TRect(0, 0, 11, 11), plat::TRect(4, -1, 6, -1));
    for (int x : { 4, 5, 6 })
        EXPECT_EQ(b.Pixel(x, 5), 0u) << x;
    EXPECT_GT(b.Pixel(3, 5), 0u);
    EXPECT_GT(b.Pixel(7, 5), 0u);

    // Skipped rows of the column pass that lie inside the span keep their
    // values: a stripe far inside is not blurred, near the ends it is.
    plat::TBitmap32 c(3, 40);
    FillBitmapRect(c, plat::TRect(0, 20, 3, 21), 0xFFFFFFFF);
    plat::TBitmap32 d = c;
    BlurBitmapRect(c, Kernel(1), plat::TRect(0, 0, 2, 39), plat::TRect(-1, 15, -1, 25));
    BlurBitmapRect(d, Kernel(1), plat::TRect(0, 0, 2, 39), plat::TRect(-1, 0, -1, 1));
    EXPECT_EQ(c.Pixel(1, 20), 0xFFFFFFFFu);
    EXPECT_EQ(c.Pixel(1, 19), 0u);
    EXPECT_LT(d.Pixel(1, 20), 0xFFFFFFFFu);
}

TEST(BitmapShadow, OnlyThirtyTwoBitBitmapsAreBlurred)
{
    std::vector<uint8_t> memory(30 * 30 * 3, 0);
    TBitmapPixels rgb(memory.data(), 30, 30, 90, 24);
    DrawShadowBitmap(rgb, plat::TRect(5, 5, 25, 25), 0.05f, 0xFF000000, 0, true);
    try {
        DrawShadowBitmap(rgb, plat::TRect(5, 5, 25, 25), 4, 0xFF000000, 0, true);
        FAIL();
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.Message(), u"Blur only works for 32-bit bitmaps");
    }
    EXPECT_EQ(memory, std::vector<uint8_t>(memory.size(), 0));

    plat::TBitmap32 b = Shape(30, 30, plat::TRect(5, 5, 25, 25), 0xFF000000);
    plat::TBitmap32 before = b;
    DrawShadowBitmap(b, plat::TRect(5, 5, 25, 25), 0.09f, 0xFF000000, 0, true);
    EXPECT_TRUE(SamePixels(b, before));
}

TEST(BitmapShadow, SmallBoxIsBlurredAsAWhole)
{
    // Blur 3: M = 6, so a 12 x 20 box has an inner rectangle 0 wide.
    const plat::TRect box(20, 20, 32, 40);
    plat::TBitmap32 fast = Shape(60, 60, box, 0xFF3060C0), whole = fast;
    DrawShadowBitmap(fast, box, 3, 0xFF3060C0, 0, true);
    BlurBitmapRect(whole, Kernel(3), plat::TRect(14, 14, 38, 46), kNoSkip);
    EXPECT_TRUE(SamePixels(fast, whole));
}

TEST(BitmapShadow, LargeBoxMatchesAFullBlur)
{
    struct Case {
        float blur;
        int radius;
        bool one;
    } cases[] = { { 3, 0, true }, { 3, 0, false }, { 5.5f, 0, true }, { 2, 3, true }, { 2, 3, false } };
    for (const Case& c : cases) {
        const plat::TRect box(40, 40, 160, 120);
        const uint32_t color = 0xC0204080;
        plat::TBitmap32 fast = Shape(200, 160, box, color), full = fast;
        DrawShadowBitmap(fast, box, c.blur, color, c.radius, c.one);
        BlurBitmapRect(full, Kernel(c.blur), plat::TRect(0, 0, 199, 159), kNoSkip);
        // The corners are blurred 2 sigma deep, so the edges next to them
        // miss a few percent of the other direction's fall-off; anything
        // more (an unblurred band, a shifted edge) is a fault.
        EXPECT_LE(MaxDifference(fast, full), 6) << c.blur << " " << c.radius << " " << c.one;
    }
}

TEST(BitmapShadow, InnerRectangleIsNotTouched)
{
    const plat::TRect box(30, 30, 90, 80);
    plat::TBitmap32 b = Shape(120, 110, box, 0xFF000000);
    // Blur 4: M = 8; the inner rectangle is (38, 38, 82, 72), and the edges
    // reach its border pixels but nothing inside them.
    FillBitmapRect(b, plat::TRect(38, 38, 82, 72), 0xFF00FF00);
    DrawShadowBitmap(b, box, 4, 0xFF000000, 0, true);
    for (int y = 39; y < 71; ++y)
        for (int x = 39; x < 81; ++x)
            ASSERT_EQ(b.Pixel(x, y), 0xFF00FF00u) << x << "," << y;
}

TEST(BitmapShadow, OneBorderRadiusMirrorsTheTopLeftCorner)
{
    const plat::TRect box(30, 30, 110, 90);
    plat::TBitmap32 b = Shape(140, 120, box, 0xFF102030);
    DrawShadowBitmap(b, box, 4, 0xFF102030, 0, true);
    // The corner squares outside the box, mirrored about its centre lines.
    const int m = 8;
    for (int dy = 1; dy <= m; ++dy)
        for (int dx = 1; dx <= m; ++dx) {
            uint32_t tl = b.Pixel(box.Left - dx, box.Top - dy);
            ASSERT_EQ(b.Pixel(box.Right - 1 + dx, box.Top - dy), tl) << dx << "," << dy;
            ASSERT_EQ(b.Pixel(box.Left - dx, box.Bottom - 1 + dy), tl) << dx << "," << dy;
            ASSERT_EQ(b.Pixel(box.Right - 1 + dx, box.Bottom - 1 + dy), tl) << dx << "," << dy;
        }
    EXPECT_GT(b.Pixel(box.Left - 1, box.Top - 1), 0u);
}

TEST(BitmapShadow, RowAndColumnCopies)
{
    const std::vector<uint32_t> source { 1, 2, 3, 4, 5, 6 };
    plat::TBitmap32 b(4, 3);
    // A negative first column moves the source start; the right end clips.
    CopyPixelRowToRows(b, -1, 1, source, -2, 5, 0);
    EXPECT_EQ(b.Pixel(0, 0), 3u);
    EXPECT_EQ(b.Pixel(3, 1), 6u);
    EXPECT_EQ(b.Pixel(0, 2), 0u);
    // The source's end clips too.
    CopyPixelRowToRows(b, 2, 2, source, 0, 3, 4);
    EXPECT_EQ(b.Pixel(1, 2), 6u);
    EXPECT_EQ(b.Pixel(2, 2), 0u);

    plat::TBitmap32 f(3, 4);
    FillRowsWithProfile(f, 1, 9, -1, 3, 0, source); // row -1 takes source[0]
    EXPECT_EQ(f.Pixel(0, 0), 0u);
    EXPECT_EQ(f.Pixel(1, 0), 2u);
    EXPECT_EQ(f.Pixel(2, 3), 5u);

    // Flipping and mirroring a numbered square; overlapping areas are read
    // before they are written.
    plat::TBitmap32 n(6, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            n.SetPixel(x, y, uint32_t(10 * y + x));
    plat::TBitmap32 rows = n;
    CopyRowsFlipped(rows, plat::TRect(0, 0, 3, 3), 2); // rows 0..3 to 2..5, columns 0..2
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(rows.Pixel(0, 2 + k), uint32_t(10 * (3 - k)));
        EXPECT_EQ(rows.Pixel(2, 2 + k), uint32_t(10 * (3 - k) + 2));
        EXPECT_EQ(rows.Pixel(3, 2 + k), uint32_t(10 * (2 + k) + 3));
    }
    plat::TBitmap32 cols = n;
    CopyColumnsMirrored(cols, plat::TRect(0, 1, 2, 2), 2); // columns 0..2 to 4..2 in rows 1..2
    EXPECT_EQ(cols.Pixel(4, 1), 10u);
    EXPECT_EQ(cols.Pixel(3, 1), 11u);
    EXPECT_EQ(cols.Pixel(2, 2), 22u);
    EXPECT_EQ(cols.Pixel(5, 2), 25u);
    EXPECT_EQ(cols.Pixel(2, 0), 2u);
    CopyColumnsMirrored(cols, plat::TRect(3, 0, 6, 0), 3); // clipped at the right
    EXPECT_EQ(cols.Pixel(5, 0), 4u);
    EXPECT_EQ(cols.Pixel(4, 0), 5u);
    EXPECT_EQ(cols.Pixel(3, 0), 3u);
}

TEST(BitmapShadow, BoxesAtOrBeyondTheBitmapEdgeStayInside)
{
    // Corner squares, edges and profiles clip to the bitmap (the sanitizer
    // builds check every access); the mirrored path needs the top-left
    // square inside, so these take the corner-by-corner one.
    const plat::TRect boxes[]
        = { { 2, 2, 60, 40 }, { -30, -30, 30, 30 }, { 40, 20, 90, 70 }, { -100, 0, -50, 40 }, { 10, 10, 54, 34 } };
    for (const plat::TRect& box : boxes)
        for (int radius : { 0, 4, 1 << 28 }) {
            plat::TBitmap32 b = Shape(64, 44, box, 0xFF000000);
            DrawShadowBitmap(b, box, 4, 0xFF000000, radius, true);
            DrawShadowBitmap(b, box, 4, 0xFF000000, radius, false);
        }
    plat::TBitmap32 b = Shape(64, 44, plat::TRect(2, 2, 60, 40), 0xFF000000);
    DrawShadowBitmap(b, plat::TRect(2, 2, 60, 40), 2, 0xFF000000, 0, true);
    EXPECT_EQ(b.Pixel(30, 20), 0xFF000000u);
    EXPECT_LT(b.Pixel(30, 39) >> 24, 0xFFu);
}

/*
 * Checks rectangle fills, bitmap creation, colour conversion and alpha changes on blocks of a few
 * pixels. Fills and new bitmaps take a colour with straight alpha and store it premultiplied,
 * while the alpha setters replace the top byte and leave the colour bytes as they are. The fill
 * tests start from memory holding 7, a value no fill writes, so a pixel written by mistake shows
 * up.
 */
#include <gtest/gtest.h>

#include <vector>

#include "htmlgraph/bitmappixels.h"
#include "platform/graphics/syscolors.h"

using namespace qz;

namespace {

// Red becomes 255 * 128 / 255 = 128, which is 0x80.
constexpr uint32_t kHalfRed = 0x80FF0000; // stored as 0x80800000

// Which pixels of a width x height block hold `value`, as a row-major string
// of '#' and '.'.
std::string Mask(const uint32_t* p, int width, int height, uint32_t value)
{
    std::string s;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            s += p[y * width + x] == value ? '#' : '.';
        s += '|';
    }
    return s;
}

} // namespace

TEST(BitmapPixels, FillPixelsRectClipsAndPremultiplies)
{
    struct Case {
        plat::TRect r;
        const char* filled;
    } cases[] = {
        { { 0, 0, 4, 3 }, "####|####|####|" }, { { -1, -1, 2, 2 }, "##..|##..|....|" },
        { { 1, 1, 9, 9 }, "....|.###|.###|" }, { { 0, 1, 4, 3 }, "....|####|####|" }, // whole rows: one run
        { { 4, 0, 8, 3 }, "....|....|....|" }, { { 0, -5, 4, 0 }, "....|....|....|" },
        { { 3, 0, 1, 3 }, "....|....|....|" }, // inverted
    };
    // Right and bottom are exclusive: (-1, -1, 2, 2) clips to columns 0 and 1 of rows 0 and 1.
    for (const Case& c : cases) {
        std::vector<uint32_t> block(12, 7);
        FillPixelsRect(block.data(), 4, 3, c.r, kHalfRed);
        EXPECT_EQ(Mask(block.data(), 4, 3, 0x80800000), c.filled) << c.r.Left << "," << c.r.Top;
        // Swapping the marks gives the pixels that must still hold 7. Together the two masks leave
        // no room for a third value.
        std::string untouched = c.filled;
        for (char& ch : untouched)
            ch = ch == '#' ? '.' : ch == '.' ? '#' : ch;
        EXPECT_EQ(Mask(block.data(), 4, 3, 7), untouched);
    }
}

TEST(BitmapPixels, FillBitmapRectLeavesRowPaddingAlone)
{
    // Two rows of 3 pixels, 4 pixels apart.
    std::vector<uint32_t> memory(8, 7);
    // The stride is in bytes: 16 is 4 pixels for a width of 3, so elements 3 and 7 are padding.
    TBitmapPixels view(reinterpret_cast<uint8_t*>(memory.data()), 3, 2, 16);
    FillBitmapRect(view, plat::TRect(0, 0, 3, 2), 0xFF0000FF);
    EXPECT_EQ(memory,
        (std::vector<uint32_t> { 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 7, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 7 }));
}

TEST(BitmapPixels, CreateBitmap32)
{
    plat::TBitmap32 empty = CreateBitmap32(0, 0, 0);
    EXPECT_TRUE(empty.Empty());

    plat::TBitmap32 b = CreateBitmap32(3, 2, kHalfRed);
    ASSERT_EQ(b.Width(), 3);
    ASSERT_EQ(b.Height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(b.Pixel(x, y), 0x80800000u);

    plat::TBitmap32 clear = CreateBitmap32(2, 2, 0);
    EXPECT_EQ(clear.Pixel(1, 1), 0u);
    // A negative width counts as 0, and the height is kept.
    plat::TBitmap32 noWidth = CreateBitmap32(-4, 3, kHalfRed);
    EXPECT_EQ(noWidth.Width(), 0);
    EXPECT_EQ(noWidth.Height(), 3);
}

TEST(BitmapPixels, ColorToARGB)
{
    // The input has red in its lowest byte, so 0x11 moves to the red place of the ARGB value, and
    // alpha becomes opaque.
    EXPECT_EQ(ColorToARGB(0x00332211), 0xFF112233u);
    plat::SetSysColor(plat::COLOR_WINDOW, 0x00ABCDEF);
    EXPECT_EQ(ColorToARGB(plat::clSystemColor | plat::COLOR_WINDOW), 0xFFEFCDABu);
    // System colours are shared state, so the changed one is put back for later tests.
    plat::ResetSysColors();
}

TEST(BitmapPixels, AlphaWithoutPremultiplying)
{
    plat::TBitmap32 b(3, 1);
    b.SetPixel(0, 0, 0x10FFFFFF);
    b.SetPixel(1, 0, 0xFF123456);
    b.SetPixel(2, 0, 0x00123457);
    SetBitmapAlpha(b, 0x40);
    EXPECT_EQ(b.Pixel(0, 0), 0x40FFFFFFu);
    EXPECT_EQ(b.Pixel(1, 0), 0x40123456u);

    b.SetPixel(0, 0, 0x10FFFFFF);
    // Pixel 2 is not set again and holds 0x40123457 from the call above. It differs from the key
    // only in the last bit of blue, so it must still get the new alpha.
    b.SetPixel(1, 0, 0xFF123456);
    SetBitmapAlphaExcept(b, 0x80, 0xAA123456); // the key's own top byte does not count
    EXPECT_EQ(b.Pixel(0, 0), 0x80FFFFFFu);
    EXPECT_EQ(b.Pixel(1, 0), 0xFF123456u);
    EXPECT_EQ(b.Pixel(2, 0), 0x80123457u);
}

/*
 * Checks how bitmap data of various depths becomes 32-bit pixels and how masks and colour spaces
 * shape the result. Rows written out by hand, or numbered pixels from the helper header, go
 * through a conversion, and the outcome is read back pixel by pixel along with depth and stride.
 * Conversions work in place on the bitmap, and applying a mask may also rescale or unpack the mask
 * itself. Images are therefore rebuilt between steps, and some checks look at the mask afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bitmap_helpers.h"
#include "qzcanvas/bitmap/bitmapdata.h"

using namespace qz;
using namespace qztest;

namespace {

// SetData replaces the bytes, size and depth of an empty bitmap. The rows must already be padded
// to multiples of four bytes, which is why a row of three 1-bit pixels is written as four bytes.
TQzBitmapData FromRows(TQzBytes rows, int width, int height, int bits)
{
    TQzBitmapData b(0, 0, 8);
    b.SetData(std::move(rows), width, height, bits);
    return b;
}

// Collects a row into a vector so that a single comparison covers it and a failure prints all its
// pixels.
std::vector<uint32_t> Row(const TQzBitmapData& b, int y)
{
    std::vector<uint32_t> r;
    for (int x = 0; x < b.Width(); ++x)
        r.push_back(b.GetPixel(x, y));
    return r;
}

// Records every ConvertColor call and answers with a marked value.
class TRecordingSpace : public TQzColorSpace {
public:
    // The 0x11 in the top byte shows in the finished bitmap that a pixel came through here:
    // 0x123456 becomes 0x11123456.
    uint32_t ConvertColor(uint32_t c) override
    {
        Calls.push_back(c);
        return 0x11000000 | c;
    }
    // Must be false, or the conversion would pass this space over, as the identity case further
    // down shows.
    bool IsIdentity() override { return false; }
    // Arguments in call order. They pile up over several conversions, so a test clears them in
    // between.
    std::vector<uint32_t> Calls;
};

} // namespace

// The expected bytes equal v << 3 | v >> 2, so 15 gives 120 + 3 = 123 and 31 gives 248 + 7 = 255.
// Blue sits in bits 0 to 4, green in 5 to 9, red in 10 to 14. Bit 15 is ignored: 0x8000 comes out
// black and 0x7FFF white.
TEST(BitmapConvert, SixteenBitChannelsSpreadOverTheFullRange)
{
    // 5-bit values 0, 1, 15, 16, 30, 31 in blue become 0, 8, 123, 132, 247, 255.
    const uint16_t samples[] = { 0, 1, 15, 16, 30, 31, 0x7FFF, 0x8000, 31 << 10, 31 << 5 };
    TQzBytes rows;
    for (uint16_t s : samples) {
        // Samples are stored low byte first.
        rows.push_back(uint8_t(s));
        rows.push_back(uint8_t(s >> 8));
    }
    TQzBitmapData b = FromRows(rows, 10, 1, 16);
    b.Convertto32();
    EXPECT_EQ(b.PixelBits(), 32);
    EXPECT_EQ(b.Stride(), 40);
    EXPECT_EQ(Row(b, 0),
        (std::vector<uint32_t> { 0xFF000000, 0xFF000008, 0xFF00007B, 0xFF000084, 0xFF0000F7, 0xFF0000FF, 0xFFFFFFFF,
            0xFF000000, 0xFFFF0000, 0xFF00FF00 }));
}

TEST(BitmapConvert, OneBitRowsOfAnyWidth)
{
    // The highest bit is the leftmost pixel and a set bit is white, so 101 reads white, black,
    // white.
    TQzBitmapData narrow = FromRows({ 0b10100000, 0, 0, 0 }, 3, 1, 1);
    narrow.Convertto32();
    EXPECT_EQ(Row(narrow, 0), (std::vector<uint32_t> { 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF }));

    // Ninth pixel from the first bit of the row's second byte; two rows.
    TQzBitmapData wide = FromRows({ 0xFF, 0x80, 0, 0, 0x00, 0x7F, 0, 0 }, 9, 2, 1);
    wide.Convertto32();
    EXPECT_EQ(wide.Stride(), 36);
    EXPECT_EQ(wide.GetPixel(7, 0), 0xFFFFFFFFu);
    EXPECT_EQ(wide.GetPixel(8, 0), 0xFFFFFFFFu);
    EXPECT_EQ(wide.GetPixel(0, 1), 0xFF000000u);
    // The second byte of this row is 0x7F: its top bit, the ninth pixel, is clear. The seven set
    // bits after it are padding and must not show.
    EXPECT_EQ(wide.GetPixel(8, 1), 0xFF000000u);
}

TEST(BitmapConvert, FourAndEightBitSamplesAreRawGreys)
{
    // Low nibble first; 15 gives 0x0F0F0F, not white.
    TQzBitmapData b4 = FromRows({ 0xF0, 0x21, 0, 0 }, 3, 1, 4);
    // 0xF0 holds pixel 0 in its low half and pixel 1, value 15, in its high half. Pixel 2 is the
    // low half of 0x21; the 2 above it is padding.
    b4.Convertto32();
    EXPECT_EQ(Row(b4, 0), (std::vector<uint32_t> { 0xFF000000, 0xFF0F0F0F, 0xFF010101 }));

    TQzBitmapData b8 = FromRows({ 0, 0x80, 0xFF, 0 }, 3, 1, 8);
    b8.Convertto32();
    EXPECT_EQ(Row(b8, 0), (std::vector<uint32_t> { 0xFF000000, 0xFF808080, 0xFFFFFFFF }));
}

TEST(BitmapConvert, TwentyFourBitsGetOpaqueAlpha)
{
    // Widths around the four-pixel groups, rows padded.
    for (int width : { 1, 3, 4, 5, 9 }) {
        // These widths take 3, 9, 12, 15 and 27 bytes of pixels, so there are rows with and
        // without padding. Bytes read from the padding would shift the rows that follow.
        TQzBitmapData b = Numbered(width, 3, 24);
        b.Convertto32();
        ASSERT_EQ(b.Stride(), width * 4);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(b.GetPixel(x, y), 0xFF000000 | NumberedValue(x, y, 24)) << width << ": " << x << "," << y;
    }
}

TEST(BitmapConvert, OtherDepthsAreKept)
{
    // Depths without a conversion must come back with the same depth and the same bytes, and
    // without an exception.
    for (int bits : { 2, 48 }) {
        TQzBitmapData b(3, 2, bits);
        TQzBytes before = b.Data();
        b.Convertto32();
        EXPECT_EQ(b.PixelBits(), bits);
        EXPECT_EQ(b.Data(), before);
    }
    TQzBitmapData b32 = Numbered(2, 2, 32);
    TQzBitmapData same = b32;
    b32.Convertto32();
    EXPECT_EQ(b32.Data(), same.Data());
}

TEST(BitmapConvert, ColorSpaceIsAskedOncePerRunAndPerTableEntry)
{
    // 24 bits: the three bytes without alpha, once per run of equal pixels.
    TRecordingSpace cs;
    // Three equal pixels and a different one make two runs, hence two calls. The colour space's
    // answer is stored whole, so the top byte is 0x11 and not the usual 0xFF.
    TQzBitmapData b24(4, 1, 24);
    for (int x = 0; x < 4; ++x)
        b24.SetPixel(x, 0, x < 3 ? 0x123456 : 0x654321);
    b24.Convertto32(&cs);
    EXPECT_EQ(cs.Calls, (std::vector<uint32_t> { 0x123456, 0x654321 }));
    EXPECT_EQ(Row(b24, 0), (std::vector<uint32_t> { 0x11123456, 0x11123456, 0x11123456, 0x11654321 }));

    // 32 bits in place; the first pixel is converted even when it is 0.
    cs.Calls.clear();
    // Pixels are 0, 0, 5. A converter that started with 0 as its last seen colour would take the
    // first pixel as done and leave it without the mark.
    TQzBitmapData b32(3, 1, 32);
    b32.SetPixel(2, 0, 5);
    b32.Convertto32(&cs);
    EXPECT_EQ(cs.Calls, (std::vector<uint32_t> { 0, 5 }));
    EXPECT_EQ(Row(b32, 0), (std::vector<uint32_t> { 0x11000000, 0x11000000, 0x11000005 }));

    // 8 bits: a table of 256 entries with the sample in all four bytes.
    cs.Calls.clear();
    TQzBitmapData b8 = FromRows({ 2, 0, 0, 0 }, 1, 1, 8);
    b8.Convertto32(&cs);
    // The table is filled for all 256 samples even though the bitmap has one pixel. Sample 2 is
    // asked as 0x02020202, and with the mark or-ed in that makes 0x13020202.
    EXPECT_EQ(cs.Calls.size(), 256u);
    EXPECT_EQ(b8.GetPixel(0, 0), 0x11000000u | 0x02020202u);

    // 1 bit: ConvertColor(0) and ConvertColor(1).
    cs.Calls.clear();
    // 0x40 is 01 in its top two bits: one clear pixel, then one set. The colour space gets the
    // bare bit, not black or white.
    TQzBitmapData b1 = FromRows({ 0x40, 0, 0, 0 }, 2, 1, 1);
    b1.Convertto32(&cs);
    EXPECT_EQ(Row(b1, 0), (std::vector<uint32_t> { 0x11000000, 0x11000001 }));

    // An identity colour space takes no part.
    TQzColorSpace identity;
    TQzBitmapData plain = FromRows({ 0x40, 0, 0, 0 }, 2, 1, 1);
    plain.Convertto32(&identity);
    EXPECT_EQ(Row(plain, 0), (std::vector<uint32_t> { 0xFF000000, 0xFFFFFFFF }));
}

TEST(BitmapConvert, ColorSpaceMayConvertAWholePlane)
{
    class TPlaneSpace : public TQzColorSpace {
    public:
        bool IsIdentity() override { return false; }
        // Returning true says the whole plane is done. The per-sample route would have given
        // 0x03030303 for sample 3 instead of 0xAB000003.
        bool Convert8to32(const uint8_t* s, uint32_t* d, int w, int h, int stride) override
        {
            // The target is packed at w pixels per row while the source moves on by its stride.
            // With two pixels and a stride of 4, row 1 starts at s[4], the value 3.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    d[y * w + x] = 0xAB000000u + s[y * stride + x];
            return true;
        }
    } cs;
    TQzBitmapData b = FromRows({ 1, 2, 0, 0, 3, 4, 0, 0 }, 2, 2, 8);
    b.Convertto32(&cs);
    EXPECT_EQ(Row(b, 1), (std::vector<uint32_t> { 0xAB000003, 0xAB000004 }));
}

TEST(BitmapConvert, BaseColorSpace)
{
    TQzColorSpace cs;
    // 0.5 * 255 = 127.5 is rounded up to 0x80. The fourth argument leaves no trace in the result,
    // and alpha is opaque.
    EXPECT_EQ(cs.ConvertFloat(1, 0.5, 0, 0.7), 0xFF0080FFu);
    EXPECT_EQ(cs.ConvertColor(0x12345678), 0x12345678u);
    EXPECT_TRUE(cs.IsIdentity());
    EXPECT_EQ(cs.InComponentCount(), 3);
    EXPECT_EQ(cs.OutComponentCount(), 3);
}

TEST(BitmapConvert, CMYKCorners)
{
    struct Case {
        uint8_t c, m, y, k;
        uint32_t argb;
    } cases[] = {
        { 0, 0, 0, 0, 0xFFFFFFFF }, { 0, 0, 0, 255, 0xFF231F20 }, { 255, 0, 0, 0, 0xFF00ACEF },
        { 0, 255, 0, 0, 0xFFEC008B }, { 0, 0, 255, 0, 0xFFFFF100 }, { 255, 255, 255, 255, 0xFF000000 },
        { 51, 102, 153, 204, 0xFF3D2A1A }, // inside the cube: all 16 corners weigh in
    };
    TQzBitmapData b(int(std::size(cases)), 1, 32);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Cyan goes in the lowest byte and black in the top one, where alpha sits after the
        // conversion.
        b.SetPixel(int(i), 0, uint32_t(c.c) | uint32_t(c.m) << 8 | uint32_t(c.y) << 16 | uint32_t(c.k) << 24);
    }
    // Inks of 0 or 255 give a corner's colour directly. Black ink alone is 0x231F20, a dark grey;
    // full black needs all four inks.
    b.CMYKtoRGBA();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(b.GetPixel(int(i), 0), cases[i].argb) << i;
}

TEST(BitmapMask, ApplyMaskSetsAlphaByMaskDepth)
{
    auto image = [] { return Numbered(3, 1, 24); };
    // The colour bytes must stay as they were, with just the alpha byte filled in. A wrong depth
    // ends the lambda before pixels are read.
    auto expectAlpha = [](const TQzBitmapData& b, std::vector<uint32_t> alphas) {
        ASSERT_EQ(b.PixelBits(), 32);
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(b.GetPixel(x, 0), alphas[size_t(x)] << 24 | NumberedValue(x, 0, 24)) << x;
    };
    // For 1-bit masks a set bit means transparent: 010 gives alphas 255, 0, 255.
    TQzBitmapData mask1 = FromRows({ 0b01000000, 0, 0, 0 }, 3, 1, 1);
    TQzBitmapData b = image();
    b.ApplyMask(mask1);
    expectAlpha(b, { 255, 0, 255 });

    TQzBitmapData mask8 = FromRows({ 10, 20, 30, 0 }, 3, 1, 8);
    b = image();
    b.ApplyMask(mask8);
    expectAlpha(b, { 10, 20, 30 });

    // 4-bit masks are unpacked to raw samples, low nibble first.
    TQzBitmapData mask4 = FromRows({ 0x21, 0x0F, 0, 0 }, 3, 1, 4);
    b = image();
    b.ApplyMask(mask4);
    expectAlpha(b, { 1, 2, 15 });
    // The mask passed in has itself been rewritten to 8 bits, with rows of exactly its width and
    // no padding.
    EXPECT_EQ(mask4.PixelBits(), 8);
    EXPECT_EQ(mask4.Stride(), 3);

    // Two bits per pixel, lowest pair first: 01, 10, 11 read as 1, 2, 3. They are used as alpha
    // unscaled.
    TQzBitmapData mask2 = FromRows({ 0b00111001, 0, 0, 0 }, 3, 1, 2);
    b = image();
    b.ApplyMask(mask2);
    expectAlpha(b, { 1, 2, 3 });

    // A 32-bit mask gives its lowest byte, here 0xC8 = 200, and not its own alpha byte.
    TQzBitmapData mask32(3, 1, 32);
    mask32.SetPixel(1, 0, 0x000000C8);
    b = image();
    b.ApplyMask(mask32);
    expectAlpha(b, { 0, 200, 0 });

    // A 16-bit mask contributes nothing: the image still turns into 32 bits, but fully opaque.
    TQzBitmapData mask16(3, 1, 16);
    b = image();
    b.ApplyMask(mask16);
    expectAlpha(b, { 255, 255, 255 });
}

TEST(BitmapMask, MasksOfAnotherSizeAreScaledFirst)
{
    // A 1 x 1 mask covers the whole image.
    TQzBitmapData mask = FromRows({ 77, 0, 0, 0 }, 1, 1, 8);
    TQzBitmapData b = Numbered(4, 3, 32);
    // The mask's 77 replaces the image's own alpha of 255, and the caller's mask is left at the
    // image's size.
    b.ApplyMask(mask);
    EXPECT_EQ(mask.Width(), 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(b.GetPixel(x, y) >> 24, 77u);

    // A 2-bit mask (no scaling of its own) is unpacked and then scaled.
    TQzBitmapData mask2 = FromRows({ 0b00001110, 0, 0, 0 }, 2, 1, 2);
    TQzBitmapData c = Numbered(4, 2, 32);
    c.ApplyMask(mask2);
    // The two mask pixels hold 2 and 3 and each covers two image columns. Columns 1 and 2 lie on
    // either side of the border and show no blending.
    EXPECT_EQ(Row(c, 1)[1] >> 24, 2u);
    EXPECT_EQ(Row(c, 1)[2] >> 24, 3u);
}

TEST(BitmapMask, MaskedConversionOf24Bits)
{
    TQzBitmapData b = Numbered(3, 2, 24);
    TQzBitmapData mask = FromRows({ 0b10000000, 0, 0, 0 }, 1, 1, 1); // scaled to 3 x 2, all set
    b.Convertto32Mask(mask);
    EXPECT_EQ(b.PixelBits(), 32);
    EXPECT_EQ(b.Stride(), 12);
    // A set mask bit gives alpha 0, so the expected value is the bare 24-bit colour.
    EXPECT_EQ(b.GetPixel(2, 1), NumberedValue(2, 1, 24));

    TQzBitmapData c = Numbered(2, 1, 24);
    TQzBitmapData mask8 = FromRows({ 5, 6, 0, 0 }, 2, 1, 8);
    c.Convertto32Mask(mask8);
    EXPECT_EQ(
        Row(c, 0), (std::vector<uint32_t> { 5u << 24 | NumberedValue(0, 0, 24), 6u << 24 | NumberedValue(1, 0, 24) }));

    TQzBitmapData d = Numbered(2, 1, 24);
    TQzBitmapData mask32(4, 4, 32);
    // A 32-bit mask is refused here, unlike in ApplyMask. The image must come out of the failed
    // call with its old depth and pixels.
    try {
        d.Convertto32Mask(mask32);
        FAIL();
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.Message(), u"Mask bits 32");
    }
    EXPECT_EQ(mask32.Width(), 2); // resized before the check
    EXPECT_EQ(d.PixelBits(), 24);
    EXPECT_EQ(d.GetPixel(1, 0), NumberedValue(1, 0, 24));

    // Other depths go through ApplyMask.
    TQzBitmapData e = FromRows({ 0, 0, 0, 0 }, 1, 1, 8);
    TQzBitmapData mask8b = FromRows({ 9, 0, 0, 0 }, 1, 1, 8);
    e.Convertto32Mask(mask8b);
    EXPECT_EQ(e.GetPixel(0, 0), 0x09000000u);
}

TEST(BitmapMask, ColorMaskAndColorRangeMask)
{
    TQzBitmapData mask = FromRows({ 0, 128, 255, 0 }, 3, 1, 8);
    // Each sample becomes the alpha over one fixed colour, so 128 gives 0x80102030. The alpha of
    // the argument plays no part: sample 0 stays fully transparent.
    mask.ApplyColorMask(0xFF102030);
    EXPECT_EQ(mask.PixelBits(), 32);
    EXPECT_EQ(Row(mask, 0), (std::vector<uint32_t> { 0x00102030, 0x80102030, 0xFF102030 }));

    TQzBitmapData b(3, 1, 24);
    b.SetPixel(0, 0, 0x102030);
    b.SetPixel(1, 0, 0x112030);
    b.SetPixel(2, 0, 0x102040);
    // Bounds are inclusive, and a pixel turns transparent when all three channels lie within them.
    // Red 0x11 or blue 0x40 alone is enough to keep a pixel opaque.
    b.ApplyColorRangeMask(0x10, 0x10, 0x00, 0x20, 0x30, 0x30); // red 10, green 0-20, blue 30
    EXPECT_EQ(Row(b, 0), (std::vector<uint32_t> { 0x00102030, 0xFF112030, 0xFF102040 }));

    TQzBitmapData all = Numbered(2, 2, 32);
    all.ApplyColorRangeMask(0, 255, 0, 255, 0, 255);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(all.GetPixel(x, y) >> 24, 0u);

    TQzBitmapData empty(0, 0, 24);
    // Without pixels the call returns early, leaving even the depth alone.
    empty.ApplyColorRangeMask(0, 255, 0, 255, 0, 255);
    EXPECT_EQ(empty.PixelBits(), 24);
}

TEST(BitmapMask, ConverttoMaskKeepsTheAlphaPlane)
{
    TQzBitmapData b(3, 1, 32);
    b.SetPixel(0, 0, 0x10FFFFFF);
    b.SetPixel(2, 0, 0xF0000000);
    b.ConverttoMask();
    EXPECT_EQ(b.PixelBits(), 8);
    EXPECT_EQ(b.Stride(), 3);
    EXPECT_EQ(b.Data(), (TQzBytes { 0x10, 0, 0xF0 }));
    // Rows of exactly the width are read correctly afterwards.
    TQzBitmapData two(3, 2, 32);
    two.SetPixel(0, 1, 0x7F000000);
    two.ConverttoMask();
    // Row 1 starts at byte 3 here. Reading with rows padded to four bytes would miss the 0x7F and
    // give black.
    two.Convertto32();
    EXPECT_EQ(two.GetPixel(0, 1), 0xFF7F7F7Fu);

    // A 24-bit bitmap has no alpha to keep, so the call must fail its assertion.
    TQzBitmapData b24(1, 1, 24);
    ExpectAssertion([&] { b24.ConverttoMask(); });
}

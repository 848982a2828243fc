// Colour reduction: the nearest-colour lookup, the octree, the error
// limits and the two scanning engines.

#include <gtest/gtest.h>

#include "gifbytes.h"

using namespace qz;
using namespace qzgiftest;

namespace {

// The palette gets exactly one entry per given colour, in the given order, so an index returned by
// a lookup is the position in the test's own list.
TGIFPalette PaletteOf(const std::vector<TGIFColor>& colors)
{
    TGIFPalette p(int(colors.size()));
    for (size_t i = 0; i < colors.size(); ++i)
        p[int(i)] = colors[i];
    return p;
}

// A 24-bit bitmap of one grey level or of given $RRGGBB pixels.
TGifBitmap Bitmap24(int w, int h, const std::vector<uint32_t>& pixels)
{
    // The pixel format stays at its default, which has to be the 24-bit one for the three bytes
    // per pixel written below. A pixel list shorter than the bitmap is repeated: one value makes a
    // flat image, four values on a 4 x 2 bitmap make two equal rows. The list must not be empty,
    // as its size divides in the modulo.
    TGifBitmap b;
    b.SetWidth(w);
    b.SetHeight(h);
    for (int i = 0; i < w * h; ++i) {
        const uint32_t c = pixels[size_t(i) % pixels.size()];
        uint8_t* p = b.GetScanLine(i / w) + (i % w) * 3;
        // The low byte of $RRGGBB is blue, so a pixel is stored as blue, green, red.
        p[0] = uint8_t(c);
        p[1] = uint8_t(c >> 8);
        p[2] = uint8_t(c >> 16);
    }
    return b;
}

std::vector<uint8_t> Indices(const TGifBitmap& b)
{
    std::vector<uint8_t> v;
    // Reads one byte per pixel, so the bitmap must be an indexed one. Going through GetScanLine
    // for each row keeps any padding between rows out of the result.
    for (int y = 0; y < b.Height(); ++y)
        v.insert(v.end(), b.GetScanLine(y), b.GetScanLine(y) + b.Width());
    return v;
}

} // namespace

TEST(GifColorLookup, NearestColourByTheFirstEntryOfAKey)
{
    uint8_t res[3];
    TFastColorLookup one(PaletteOf({ { 9, 9, 9 } }));
    EXPECT_EQ(one.Lookup(0xFFFFFF, res), 0);
    EXPECT_EQ(res[0], 9);
    // Entries 1 and 2 share the 5-6-5 key of (200, 100, 50): the first wins.
    TFastColorLookup twins(PaletteOf({ { 0, 0, 0 }, { 200, 100, 50 }, { 201, 101, 51 } }));
    // 200 and 201 give 25 when shifted by 3, 100 and 101 give 25 when shifted by 2, 50 and 51 give
    // 6 when shifted by 3. So even the exact colour of entry 2 is answered with entry 1.
    EXPECT_EQ(twins.Lookup(201 << 16 | 101 << 8 | 51, res), 1);
    // The chosen entry comes back as blue, green, red: its red, 200, is in the last byte.
    EXPECT_EQ(res[2], 200);
    // A miss is searched once; later colours of its key get the same answer.
    TFastColorLookup far(PaletteOf({ { 0, 0, 0 }, { 255, 255, 255 }, { 130, 130, 130 } }));
    // 0x7C is 124, just 6 away from 130 in each channel. 0x7F is 127 and has the same key (15, 31,
    // 15), so it reuses this answer.
    EXPECT_EQ(far.Lookup(0x7C7C7C, res), 2);
    EXPECT_EQ(far.Lookup(0x7F7F7F, res), 2);
    EXPECT_EQ(far.Lookup(0x202020, res), 0);
}

TEST(GifColorLookup, TheErrorLimitsOfTheEngines)
{
    TFastColorLookup lookup(PaletteOf({ { 0, 0, 0 } }));
    TFloydSteinbergDitherer fs(4, lookup);
    // Errors up to 16 pass unchanged, the part above 16 counts half, and the result stops at 32:
    // 20 gives 16 + 4 / 2 = 18, and 47 gives 16 + 31 / 2 = 31. Negative errors mirror this.
    const std::pair<int, int> limits[] = { { 0, 0 }, { 10, 10 }, { 16, 16 }, { 20, 18 }, { 47, 31 }, { 48, 32 },
        { 100, 32 }, { 255, 32 }, { -20, -18 }, { -100, -32 } };
    for (auto [error, limited] : limits)
        EXPECT_EQ(fs.ErrorLimit(error), limited) << error;
    TDitherEngine nearest(4, lookup);
    // The base engine limits nothing; the curve belongs to the Floyd-Steinberg class.
    EXPECT_EQ(nearest.ErrorLimit(100), 100);
    EXPECT_EQ(nearest.ErrorLimit(-255), -255);
}

TEST(GifQuantizer, ThreeColoursAreKeptThenBlack)
{
    TDIBQuantizer q(256, 6);
    TGifBitmap b = Bitmap24(3, 2, { 0xFF0000, 0x00FF00, 0x0000FF });
    q.ProcessImage(b);
    EXPECT_EQ(q.ColorCount(), 3);
    const TGIFPalette p = q.Palette();
    ASSERT_EQ(p.Length(), 256);
    // Depth first by child index (red bit, green bit, blue bit).
    EXPECT_EQ(p[0], (TGIFColor { 0, 0, 255 }));
    // Pure blue takes child 1, green child 2 and red child 4, hence this order, whatever the order
    // of the pixels.
    EXPECT_EQ(p[1], (TGIFColor { 0, 255, 0 }));
    EXPECT_EQ(p[2], (TGIFColor { 255, 0, 0 }));
    for (int i = 3; i < 256; ++i)
        ASSERT_EQ(p[i], (TGIFColor {})) << i;
}

TEST(GifQuantizer, ManyColoursReduceToTheLimit)
{
    std::vector<uint32_t> colors;
    // The factor is odd, so the 4096 products stay distinct even in the 24 bits that Bitmap24
    // keeps, and the 64 x 64 bitmap uses each of them once.
    for (uint32_t i = 0; i < 4096; ++i)
        colors.push_back(i * 0x1013);
    TGifBitmap b = Bitmap24(64, 64, colors);
    for (int bits : { 3, 8 }) {
        TDIBQuantizer q(1 << bits, 6);
        q.ProcessImage(b);
        EXPECT_LE(q.ColorCount(), 1 << bits);
        // The upper bound alone would also accept a tree folded into a single colour.
        EXPECT_GT(q.ColorCount(), 1);
    }
}

TEST(GifReduce, FloydSteinbergAlternatesGreyOnBlackAndWhite)
{
    const TGIFPalette bw = PaletteOf({ { 0, 0, 0 }, { 255, 255, 255 } });
    TGifBitmap grey = Bitmap24(8, 2, { 0x808080 });
    std::unique_ptr<TGifBitmap> r = ReduceColors(grey, TColorReduction::rmPalette, TDitherMode::dmFloydSteinberg, 8, bw);
    const std::vector<uint8_t> v = Indices(*r);
    // Grey 128 is 127 from white and 128 from black, so the first pixel turns white, and its
    // negative error pushes the next one to black. The second row is walked from the right, so its
    // first pixel handled is the last one listed.
    const std::vector<uint8_t> expected = { 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1 };
    EXPECT_EQ(v, expected);
    // The chosen colours are written back over the source.
    EXPECT_EQ(grey.GetScanLine(0)[0], 255);
    // Byte 3 is the blue of the second pixel, which became black.
    EXPECT_EQ(grey.GetScanLine(0)[3], 0);

    TFastColorLookup lookup(bw);
    TFloydSteinbergDitherer fs(8, lookup);
    fs.Reset();
    uint8_t res[3];
    for (int x = 0; x < 8; ++x)
        fs.Dither(0x808080, res);
    fs.NextLine();
    // After a full row the engine stands on the last column, facing left.
    EXPECT_EQ(fs.Direction(), -1);
    EXPECT_EQ(fs.Column(), 7);
}

TEST(GifReduce, PixelsThatAreInThePaletteKeepTheirColour)
{
    // A pixel that matches exactly passes no error on: the black after the
    // white stays black instead of taking the grey next to it.
    const TGIFPalette p = PaletteOf({ { 0, 0, 0 }, { 20, 20, 20 }, { 255, 255, 255 } });
    for (TDitherMode mode : { TDitherMode::dmNearest, TDitherMode::dmFloydSteinberg }) {
        TGifBitmap b = Bitmap24(4, 2, { 0xFFFFFF, 0x000000, 0x141414, 0x000000 });
        std::unique_ptr<TGifBitmap> r = ReduceColors(b, TColorReduction::rmPalette, mode, 8, p);
        EXPECT_EQ(Indices(*r), std::vector<uint8_t>({ 2, 0, 1, 0, 2, 0, 1, 0 }));
        EXPECT_TRUE(r->Palette().SameArray(p));
    }
}

TEST(GifReduce, EmptyPalettesAndNoReduction)
{
    TGifBitmap b = Bitmap24(2, 2, { 0x123456 });
    // Without palette entries the result is an empty bitmap rather than an exception.
    std::unique_ptr<TGifBitmap> r = ReduceColors(b, TColorReduction::rmPalette, TDitherMode::dmNearest, 8, {});
    EXPECT_EQ(r->Width(), 0);
    EXPECT_EQ(r->PixelFormat(), TQzGIFPixelFormat::gpf24bit);
    r = ReduceColors(b, TColorReduction::rmPalette, TDitherMode::dmNearest, 8, PaletteOf({ { 1, 2, 3 } }));
    EXPECT_EQ(Indices(*r), std::vector<uint8_t>(4, 0));
    r = ReduceColors(b, TColorReduction::rmNone, TDitherMode::dmNearest, 8, {});
    EXPECT_TRUE(r->Data().SameArray(b.Data()));
    TGifBitmap empty;
    EXPECT_EQ(GIFErrorOf([&] { ReduceColors(empty, TColorReduction::rmQuantize, TDitherMode::dmNearest, 8, {}); }),
        "Invalid image dimensions");
}

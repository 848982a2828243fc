#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "bitmap_helpers.h"
#include "platform/core/streams.h"
#include "qzcanvas/bitmap/bitmapdata.h"

using namespace qz;
using namespace qztest;

namespace {

// A device-independent bitmap in memory: header, palette, pixel bytes.
struct TDib {
    uint32_t HeaderSize = 40;
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t Bits = 24;
    uint32_t ImageSize = 0;
    uint32_t ColorsUsed = 0;
    std::vector<uint32_t> Palette; // 0x00RRGGBB
    TQzBytes Pixels;

    std::string Bytes() const
    {
        std::string s;
        auto put = [&s](uint32_t v, int n) {
            for (int i = 0; i < n; ++i)
                s += char(v >> (8 * i));
        };
        put(HeaderSize, 4);
        if (HeaderSize == 12) {
            put(uint32_t(Width), 2);
            put(uint32_t(Height), 2);
            put(1, 2);
            put(Bits, 2);
        } else {
            put(uint32_t(Width), 4);
            put(uint32_t(Height), 4);
            put(1, 2);
            put(Bits, 2);
            put(0, 4);
            put(ImageSize, 4);
            put(2835, 4);
            put(2835, 4);
            put(ColorsUsed, 4);
            put(0, 4);
            s.resize(HeaderSize, char(0xEE)); // fields of longer headers are skipped
        }
        for (uint32_t c : Palette)
            put(c, HeaderSize == 12 ? 3 : 4);
        s.append(Pixels.begin(), Pixels.end());
        return s;
    }
};

TQzBitmapData Load(const std::string& bytes, int abits = 24, bool flip = true, const TQzBytes& data = {})
{
    plat::TMemoryStream st(bytes);
    TQzBitmapData b(0, 0, 24);
    b.LoadfromDIB(st, data, abits, flip);
    return b;
}

// Two rows of two 24-bit pixels: 0x000001, 0x000002 / 0x000003, 0x000004.
TDib TwoByTwo24()
{
    TDib d;
    d.Width = 2;
    d.Height = 2;
    d.Pixels = { 1, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 4, 0, 0, 0, 0 };
    return d;
}

} // namespace

TEST(BitmapDIB, TrueColourRowsFollowTheHeaderWhateverItsSize)
{
    for (uint32_t headerSize : { 40u, 108u, 124u }) {
        TDib d = TwoByTwo24();
        d.HeaderSize = headerSize;
        TQzBitmapData b = Load(d.Bytes());
        EXPECT_EQ(b.PixelBits(), 24);
        EXPECT_EQ(b.Width(), 2);
        EXPECT_EQ(b.Stride(), 8);
        // Bottom-up rows come out top-down with AFlip.
        EXPECT_EQ(b.GetPixel(0, 0), 3u) << headerSize;
        EXPECT_EQ(b.GetPixel(1, 1), 2u) << headerSize;
    }
    TQzBitmapData kept = Load(TwoByTwo24().Bytes(), 24, false);
    EXPECT_EQ(kept.GetPixel(0, 0), 1u);
}

TEST(BitmapDIB, ReadsFromTheStreamPosition)
{
    std::string bytes = "prefix" + TwoByTwo24().Bytes();
    plat::TMemoryStream st(bytes);
    st.SetPosition(6);
    TQzBitmapData b(0, 0, 24);
    b.LoadfromDIB(st, {}, 24, false);
    EXPECT_EQ(b.GetPixel(1, 1), 4u);
}

TEST(BitmapDIB, PixelByteCountFromImageSizeOrRows)
{
    // Top-down (negative height) without an image size: stride x |height|
    // bytes, and a stream that holds exactly those bytes is read.
    TDib d = TwoByTwo24();
    d.Height = -2;
    TQzBitmapData b = Load(d.Bytes(), 24, false);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.GetPixel(0, 1), 3u);

    // An image size with trailing padding does not shift the rows.
    d = TwoByTwo24();
    d.ImageSize = 18;
    d.Pixels.insert(d.Pixels.end(), { 0x55, 0x55 });
    b = Load(d.Bytes(), 24, false);
    EXPECT_EQ(b.GetPixel(0, 1), 3u);
    EXPECT_EQ(b.Data().size(), 16u);

    // Without an image size, given pixel data stand for the stream's.
    d = TwoByTwo24();
    TQzBytes pixels = d.Pixels;
    pixels[0] = 9;
    d.Pixels.clear();
    b = Load(d.Bytes(), 24, false, pixels);
    EXPECT_EQ(b.GetPixel(0, 0), 9u);
}

TEST(BitmapDIB, ThirtyTwoBitPixelsAreOpaque)
{
    TDib d;
    d.Width = 2;
    d.Height = 1;
    d.Bits = 32;
    d.Pixels = { 1, 2, 3, 0, 4, 5, 6, 0x80 };
    TQzBitmapData b = Load(d.Bytes());
    EXPECT_EQ(b.GetPixel(0, 0), 0xFF030201u);
    EXPECT_EQ(b.GetPixel(1, 0), 0xFF060504u);
}

TEST(BitmapDIB, PaletteImagesComeOutAtTheAskedDepth)
{
    // 4 bits, 3 x 2, high nibble first, 16 palette entries by default.
    TDib d;
    d.Width = 3;
    d.Height = 2;
    d.Bits = 4;
    for (uint32_t i = 0; i < 16; ++i)
        d.Palette.push_back(0x100000 * i + 0x0100 * (15 - i) + 0x80);
    d.Pixels = { 0x12, 0x30, 0, 0, 0xFE, 0xD0, 0, 0 };
    TQzBitmapData b = Load(d.Bytes(), 24, true);
    EXPECT_EQ(b.PixelBits(), 24);
    EXPECT_EQ(b.Stride(), 12);
    const int top[] = { 15, 14, 13 }, bottom[] = { 1, 2, 3 };
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(b.GetPixel(x, 0), d.Palette[size_t(top[x])]) << x;
        EXPECT_EQ(b.GetPixel(x, 1), d.Palette[size_t(bottom[x])]) << x;
    }

    // 1 bit at 8 bits, two entries by default: the entry's first byte
    // (blue) a pixel, most significant bit first.
    TDib m;
    m.Width = 10;
    m.Height = 1;
    m.Bits = 1;
    m.Palette = { 0x000011, 0x0000EE };
    m.Pixels = { 0b10000000, 0b01000000, 0, 0 };
    TQzBitmapData g = Load(m.Bytes(), 8);
    EXPECT_EQ(g.PixelBits(), 8);
    EXPECT_EQ(g.GetPixel(0, 0), 0xEEu);
    EXPECT_EQ(g.GetPixel(1, 0), 0x11u);
    EXPECT_EQ(g.GetPixel(9, 0), 0xEEu);

    // 8 bits with 3 colours used; an index past them reads as black.
    TDib e;
    e.Width = 4;
    e.Height = 1;
    e.Bits = 8;
    e.ColorsUsed = 3;
    e.Palette = { 0xFF0000, 0x00FF00, 0x0000FF };
    e.Pixels = { 2, 1, 0, 200 };
    TQzBitmapData c = Load(e.Bytes());
    EXPECT_EQ(c.GetPixel(0, 0), 0x0000FFu);
    EXPECT_EQ(c.GetPixel(1, 0), 0x00FF00u);
    EXPECT_EQ(c.GetPixel(2, 0), 0xFF0000u);
    EXPECT_EQ(c.GetPixel(3, 0), 0u);

    // Palette images need a target depth of at least one byte a pixel.
    ExpectAssertion([&] { Load(e.Bytes(), 4); });
}

TEST(BitmapDIB, CoreHeaderWithThreeBytePalette)
{
    TDib d;
    d.HeaderSize = 12;
    d.Width = 2;
    d.Height = 1;
    d.Bits = 8;
    for (uint32_t i = 0; i < 256; ++i)
        d.Palette.push_back(i << 16 | (255 - i));
    d.Pixels = { 3, 250, 0, 0 };
    TQzBitmapData b = Load(d.Bytes());
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.GetPixel(0, 0), d.Palette[3]);
    EXPECT_EQ(b.GetPixel(1, 0), d.Palette[250]);
}

TEST(BitmapDIB, HeadersThatClaimMoreThanThereIsRaise)
{
    struct Case {
        const char* what;
        TDib dib;
        TQzBytes data;
    };
    auto dib = [](int32_t w, int32_t h, uint16_t bits, uint32_t imageSize, uint32_t colorsUsed, size_t pixels) {
        TDib d;
        d.Width = w;
        d.Height = h;
        d.Bits = bits;
        d.ImageSize = imageSize;
        d.ColorsUsed = colorsUsed;
        d.Pixels.assign(pixels, 0);
        return d;
    };
    const Case cases[] = {
        // 65536 x 65536 x 32 bits wraps to 0 in 32 bits.
        { "size overflows 32 bits", dib(65536, 65536, 32, 0, 0, 64), {} },
        { "overflow with an image size", dib(65536, 65536, 32, 16, 0, 64), {} },
        // The product of the three overflows 64 bits before it is compared.
        { "largest sizes with 0xFFFF bits", dib(0x7FFFFFFF, 0x7FFFFFFF, 0xFFFF, 0, 0, 24), {} },
        { "most negative width", dib(INT32_MIN, 1, 1, 4, 0, 64), {} },
        { "most negative height", dib(1, INT32_MIN, 1, 4, 0, 64), {} },
        { "image size past the stream", dib(2, 2, 24, 0x7FFFFFF0, 0, 16), {} },
        { "image size below the rows", dib(2, 2, 24, 8, 0, 16), {} },
        { "palette past the stream", dib(2, 2, 8, 0, 0xFFFFFFFF, 64), {} },
        { "given data shorter than the rows", dib(2, 2, 24, 0, 0, 0), TQzBytes(15, 1) },
    };
    for (const Case& c : cases) {
        plat::TMemoryStream st(c.dib.Bytes());
        TQzBitmapData b = Numbered(2, 1, 24);
        EXPECT_THROW(b.LoadfromDIB(st, c.data, 24, true), plat::EReadError) << c.what;
        EXPECT_EQ(b.PixelBits(), 24) << c.what;
        EXPECT_EQ(b.Width(), 2) << c.what;
        EXPECT_EQ(b.GetPixel(1, 0), NumberedValue(1, 0, 24)) << c.what;
    }

    // Without an image size, rows the stream does not hold leave no pixel
    // data, which fails as empty data.
    TDib shortRows = TwoByTwo24();
    shortRows.Pixels.resize(15);
    ExpectAssertion([&] { Load(shortRows.Bytes()); });
    // A cut header is a read error.
    EXPECT_THROW(Load(TwoByTwo24().Bytes().substr(0, 20)), plat::EReadError);
}

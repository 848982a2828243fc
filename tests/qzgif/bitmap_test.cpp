// The pixel buffer, frames to and from it, compositing and the conversion
// of device-independent bitmaps.

#include <gtest/gtest.h>

#include <cstring>

#include "gifbytes.h"

using namespace qz;
using namespace qzgiftest;

namespace {

// Copies only the pixel bytes, Width times PixelSize, so the result does not depend on padding at
// the end of a scan line.
std::vector<uint8_t> Row(const TGifBitmap& b, int y)
{
    const uint8_t* p = b.GetScanLine(y);
    return std::vector<uint8_t>(p, p + b.Width() * b.PixelSize());
}

TGifBitmap MakeBitmap(TQzGIFPixelFormat format, int w, int h)
{
    TGifBitmap b;
    b.SetPixelFormat(format);
    b.SetWidth(w);
    b.SetHeight(h);
    return b;
}

// The composite pixel as $AABBGGRR (red in the first byte).
uint32_t At(const TGifBitmap& b, int x, int y)
{
    uint32_t v;
    std::memcpy(&v, b.GetScanLine(y) + x * 4, 4);
    return v;
}

// A 40-byte information header, its palette and pixel bits.
std::string DIB(int w, int h, int bits, const std::vector<uint32_t>& palette, const std::string& pixels,
    uint32_t sizeImage = 0, uint32_t compression = 0)
{
    // Fields not set below stay 0. Width and height are converted to unsigned, so a negative value
    // is stored in two's complement form and can be used to test refusals.
    std::string s(40, '\0');
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&s[at], &v, 4); };
    put32(0, 40);
    put32(4, uint32_t(w));
    put32(8, uint32_t(h));
    s[12] = 1;
    s[14] = char(bits);
    put32(16, compression);
    // A sizeImage of 0 means the true length of the pixels; another value lets a test state a size
    // that does not match the data.
    put32(20, sizeImage ? sizeImage : uint32_t(pixels.size()));
    put32(32, uint32_t(palette.size()));
    for (uint32_t c : palette) // $RRGGBB as blue, green, red, reserved
        s += { char(c), char(c >> 8), char(c >> 16), '\0' };
    return s + pixels;
}

void ReadBack(TQzGifImage& image, const std::vector<uint8_t>& bytes)
{
    Load(image, std::string(bytes.begin(), bytes.end()));
}

} // namespace

TEST(GifBitmap, SetBitsUnpacksEveryDepth)
{
    struct Case {
        const char* name;
        TQzGIFPixelFormat format;
        int width, bits;
        std::string data;
        TQzGIFPixelFormat result;
        std::vector<uint8_t> row0;
    };
    // Each case holds two rows padded to 4 bytes, of which the first is checked. Packed pixels
    // start at the high bits: 0x80 gives 1 followed by seven zeros, 0x12 gives 1 and 2. At 16
    // bits, 0x7FFF has its three 5-bit channels full and becomes 255, 255, 255, while 0x001F fills
    // only the lowest and becomes blue, 255, 0, 0. At 32 bits the fourth byte is dropped. Depths
    // up to 8 bits switch the bitmap to gpf8bit even if it was set to gpf24bit.
    const Case cases[] = {
        { "8 bits", TQzGIFPixelFormat::gpf8bit, 3, 8, std::string("\x01\x02\x03\x09\x04\x05\x06\x09", 8),
            TQzGIFPixelFormat::gpf8bit, { 1, 2, 3 } },
        { "1 bit", TQzGIFPixelFormat::gpf24bit, 8, 1, std::string("\x80\0\0\0\x01\0\0\0", 8),
            TQzGIFPixelFormat::gpf8bit, { 1, 0, 0, 0, 0, 0, 0, 0 } },
        { "4 bits", TQzGIFPixelFormat::gpf24bit, 2, 4, std::string("\x12\0\0\0\x34\0\0\0", 8),
            TQzGIFPixelFormat::gpf8bit, { 1, 2 } },
        { "16 bits", TQzGIFPixelFormat::gpf24bit, 2, 16, std::string("\xFF\x7F\x1F\x00\0\0\0\0", 8),
            TQzGIFPixelFormat::gpf24bit, { 255, 255, 255, 255, 0, 0 } },
        { "32 bits", TQzGIFPixelFormat::gpf24bit, 1, 32, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8),
            TQzGIFPixelFormat::gpf24bit, { 1, 2, 3 } },
    };
    for (const Case& c : cases)
        for (bool flip : { false, true }) {
            // A new bitmap is needed for each pass, because SetBits may change the pixel format.
            TGifBitmap b = MakeBitmap(c.format, c.width, 2);
            b.SetBits(reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size(), c.bits, flip);
            EXPECT_EQ(b.PixelFormat(), c.result) << c.name;
            // With flip the first row of the data becomes the bottom row, y = 1 of 2.
            EXPECT_EQ(Row(b, flip ? 1 : 0), c.row0) << c.name << " flip " << flip;
        }
    // Data that ends early reads as zeros.
    TGifBitmap b = MakeBitmap(TQzGIFPixelFormat::gpf8bit, 3, 2);
    // Two bytes are given where two padded rows need eight.
    b.SetBits(reinterpret_cast<const uint8_t*>("\x07\x07"), 2, 8, false);
    EXPECT_EQ(Row(b, 0), std::vector<uint8_t>({ 7, 7, 0 }));
    EXPECT_EQ(Row(b, 1), std::vector<uint8_t>({ 0, 0, 0 }));
}

TEST(GifBitmap, AssignSharesPixelsAndTakesOnlyBitmaps)
{
    TGifBitmap a = MakeBitmap(TQzGIFPixelFormat::gpf8bit, 2, 2);
    TGifBitmap b;
    b.Assign(&a);
    // The write goes through b and is read through a: Assign shares the pixel array, and writing
    // does not separate the two.
    b.GetScanLine(1)[1] = 9;
    EXPECT_EQ(a.GetPixel(1, 1), 9u);
    EXPECT_EQ(b.PixelFormat(), TQzGIFPixelFormat::gpf8bit);
    TQzGifImage other;
    EXPECT_EQ(GIFErrorOf([&] { b.Assign(&other); }), "Incompatible types");
    TGifBitmap w;
    // The writer accepts neither a 32-bit target nor a width of 0, and says so with different
    // messages.
    EXPECT_EQ(GIFErrorOf([&] { TDIBWriter(&w, TQzGIFPixelFormat::gpf32bit, 1, 1, {}); }), "Unsupported PixelFormat");
    EXPECT_EQ(GIFErrorOf([&] { TDIBWriter(&w, TQzGIFPixelFormat::gpf8bit, 0, 1, {}); }), "Invalid image dimensions");
}

TEST(GifBitmap, FramesTakeIndexedBitmapsWithTheirPaletteAndTransparency)
{
    TGifBitmap b = MakeBitmap(TQzGIFPixelFormat::gpf8bit, 3, 1);
    TGIFPalette palette(3);
    palette[0] = { 10, 20, 30 };
    palette[1] = { 40, 50, 60 };
    palette[2] = { 70, 80, 90 };
    b.SetPalette(palette);
    // The middle pixel names entry 7 of a palette with 3 entries, and the frame must give it as 0.
    b.GetScanLine(0)[0] = 2;
    b.GetScanLine(0)[1] = 7; // outside the palette
    b.GetScanLine(0)[2] = 1;
    b.SetTransparent(true);
    b.SetTransparentIndex(1);
    TQzGifImage image;
    TQzGIFFrame* f = image.Add(&b);
    EXPECT_EQ(FramePixels(*f), std::vector<uint8_t>({ 2, 0, 1 }));
    EXPECT_EQ(f->ColorTable()->Count(), 3);
    // GetColor has red in the low byte: 40, 50, 60 are 0x28, 0x32, 0x3C and read as 0x3C3228.
    EXPECT_EQ(f->ColorTable()->GetColor(1), 0x3C3228);
    EXPECT_TRUE(f->Transparent());
    EXPECT_EQ(f->GraphicControlExtension()->TransparentColorIndex(), 1);
    // The frame uses the bitmap's own pixel array, not a copy, so later writes to b would reach
    // the frame.
    EXPECT_TRUE(f->Bitmap()->Data().SameArray(b.Data()));
}

TEST(GifBitmap, FramesCollectTrueColoursOrReduceThem)
{
    TGifBitmap b = MakeBitmap(TQzGIFPixelFormat::gpf24bit, 4, 1);
    const uint8_t bgr[] = { 255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 255, 0 }; // blue, red, blue, green
    std::memcpy(b.GetScanLine(0), bgr, sizeof bgr);
    for (TColorReduction reduction : { TColorReduction::rmNone, TColorReduction::rmQuantize }) {
        TQzGifImage image;
        image.SetColorReduction(reduction);
        TGifBitmap copy = MakeBitmap(TQzGIFPixelFormat::gpf24bit, 4, 1);
        std::memcpy(copy.GetScanLine(0), bgr, sizeof bgr);
        TQzGIFFrame* f = image.Add(&copy);
        TGIFColorTable* t = f->ColorTable();
        // Colours are compared by looking each pixel up in the table, since the order of the
        // entries depends on the reduction. Expected values have red in the low byte, so the first
        // pixel, blue, is 0xFF0000.
        const std::vector<int32_t> expected = { 0xFF0000, 0x0000FF, 0xFF0000, 0x00FF00 };
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(t->GetColor(f->GetPixel(x, 0)), expected[size_t(x)]) << x;
        // Blue occurs twice but takes one entry, which leaves 3 without reduction; quantizing
        // yields a table of 256 entries however few colours there are.
        if (reduction == TColorReduction::rmNone)
            EXPECT_EQ(t->Count(), 3);
        else
            EXPECT_EQ(t->Count(), 256);
    }
    // More than 256 colours cannot be kept without reduction.
    TGifBitmap many = MakeBitmap(TQzGIFPixelFormat::gpf24bit, 300, 1);
    // The second byte keeps the colours distinct: x = 256 gives 0 and 1, while x = 0 gives 0 and
    // 0. With the first byte alone there would be just 256 colours, which still fit.
    for (int x = 0; x < 300; ++x)
        many.GetScanLine(0)[x * 3] = uint8_t(x), many.GetScanLine(0)[x * 3 + 1] = uint8_t(x >> 8);
    TQzGifImage image;
    image.SetColorReduction(TColorReduction::rmNone);
    EXPECT_EQ(GIFErrorOf([&] { image.Add(&many); }), "Too many colors");
    // The failed Add must not leave a half-built frame in the list.
    EXPECT_EQ(image.Frames().Count(), 0);
    // An empty target palette leaves nothing to convert.
    image.SetColorReduction(TColorReduction::rmPalette);
    EXPECT_EQ(GIFErrorOf([&] { image.Add(&many); }), "Color table is empty");
}

TEST(GifComposite, DisposalRestartAndTransparency)
{
    // The stream's colours are written as $RRGGBB, while At returns red in the low byte: entry 1,
    // 0xFF0000, reads back as 0xFF0000FF.
    const std::vector<uint32_t> colors = { 0x000000, 0xFF0000, 0x00FF00, 0x0000FF };
    TQzGifImage image;
    // The last frame covers x from 1 to 3. Index 0 is transparent there, so its top row is hole,
    // blue, hole and its bottom row blue, blue, hole.
    Load(image,
        TGifBytes()
            .Header(4, 2, colors)
            .Image(0, 0, 4, 2, std::vector<uint8_t>(8, 1), 2) // red everywhere
            .GCE(2, false, 0, 10)
            .Image(0, 0, 2, 1, { 2, 2 }, 2) // green, then cleared
            .GCE(0, true, 0, 10)
            .Image(1, 0, 3, 2, { 0, 3, 0, 3, 3, 0 }, 2) // blue with holes
            .Trailer()
            .s);
    image.SetFrameIndex(1);
    EXPECT_EQ(At(*image.Bitmap(), 0, 0), 0xFF00FF00u);
    image.SetFrameIndex(2);
    TGifBitmap& c = *image.Bitmap();
    EXPECT_EQ(c.PixelFormat(), TQzGIFPixelFormat::gpf32bit);
    // Frame 1's rectangle was cleared (to 0: frame 2 is transparent).
    EXPECT_EQ(At(c, 0, 0), 0u);
    EXPECT_EQ(At(c, 1, 0), 0u); // a hole of frame 2 over the cleared rectangle
    EXPECT_EQ(At(c, 2, 0), 0xFFFF0000u);
    EXPECT_EQ(At(c, 3, 0), 0xFF0000FFu); // a hole over red
    EXPECT_EQ(At(c, 1, 1), 0xFFFF0000u);
    // Going back to an earlier frame cannot continue from the present composite, since later
    // frames have already been drawn over it. The red pixel shows that drawing began afresh.
    image.SetFrameIndex(0);
    EXPECT_EQ(image.FrameIndex(), 0);
    EXPECT_EQ(At(*image.Bitmap(), 0, 0), 0xFF0000FFu);

    // The composite as a frame of a new image keeps its colours.
    image.SetFrameIndex(2);
    // The composite has 32 bits per pixel but few colours, so it can be added without reduction.
    // The two lookups have red in the low byte: blue at x = 2, red at x = 3.
    TQzGifImage flat;
    flat.SetColorReduction(TColorReduction::rmNone);
    TQzGIFFrame* f = flat.Add(image.Bitmap());
    EXPECT_EQ(f->ColorTable()->GetColor(f->GetPixel(2, 0)), 0xFF0000);
    EXPECT_EQ(f->ColorTable()->GetColor(f->GetPixel(3, 0)), 0x0000FF);
}

TEST(GifComposite, EachDisposalMethodBeforeAnOpaqueFrame)
{
    // Frame 1 (green, top left) is disposed of before frame 2 (blue, bottom
    // right) is drawn; the background is entry 1 of the table (red).
    const std::pair<int, uint32_t> cases[] = {
        { 0, 0xFF00FF00u }, // unspecified: stays
        { 1, 0xFF00FF00u }, // no disposal: stays
        { 2, 0x000000FFu }, // background, as stored: red with alpha 0
        { 3, 0u }, // previous frame: cleared
    };
    // The second image covers only x = 0 and 1 of the top row, so (2, 0) must stay opaque red
    // whatever the disposal. The third image has no control extension and is therefore opaque.
    for (auto [disposal, expected] : cases) {
        TQzGifImage image;
        Load(image,
            TGifBytes()
                .Header(4, 2, { 0x000000, 0xFF0000, 0x00FF00, 0x0000FF }, "GIF89a", 1)
                .Image(0, 0, 4, 2, std::vector<uint8_t>(8, 1), 2)
                .GCE(disposal, false, 0, 10)
                .Image(0, 0, 2, 1, { 2, 2 }, 2)
                .Image(3, 1, 1, 1, { 3 }, 2)
                .Trailer()
                .s);
        image.SetFrameIndex(2);
        EXPECT_EQ(At(*image.Bitmap(), 0, 0), expected) << disposal;
        EXPECT_EQ(At(*image.Bitmap(), 2, 0), 0xFF0000FFu) << disposal;
        EXPECT_EQ(At(*image.Bitmap(), 3, 1), 0xFFFF0000u) << disposal;
    }
}

TEST(GifComposite, AStillImageIsItsFramesBitmapAndCopiedFramesAreClipped)
{
    TQzGifImage image;
    Load(image, TGifBytes().Header(2, 1, { 0, 0xFFFFFF }).Image(0, 0, 2, 1, { 1, 0 }, 2).Trailer().s);
    // Repeated calls return the same object. With a single frame it stays in 8 bits and shares the
    // frame's pixel array instead of being drawn into a 32-bit composite.
    EXPECT_EQ(image.Bitmap(), image.Bitmap());
    EXPECT_EQ(image.Bitmap()->PixelFormat(), TQzGIFPixelFormat::gpf8bit);
    EXPECT_TRUE(image.Bitmap()->Data().SameArray(image.Frames()[0]->Bitmap()->Data()));

    // A frame copied from a larger image keeps its place off this screen.
    TQzGifImage big;
    Load(big,
        TGifBytes().Header(9, 9, { 0, 0xFFFFFF }).Image(0, 0, 1, 1, { 1 }, 2).Image(6, 6, 3, 3, std::vector<uint8_t>(9, 1), 2).s);
    TQzGifImage small;
    Load(small, TGifBytes().Header(2, 2, { 0, 0xFFFFFF }).Image(0, 0, 2, 2, { 0, 0, 0, 0 }, 2).s);
    // The new frame enters the image's list by itself, which is why its pointer is not kept and it
    // is reached as Frames()[1].
    new TQzGIFFrame(&small);
    small.Frames()[1]->Assign(big.Frames()[1]);
    EXPECT_EQ(small.Width(), 2);
    small.SetFrameIndex(1);
    // The copied frame starts at (6, 6), wholly outside the 2 x 2 screen, so drawing it must leave
    // frame 0's opaque black and must not write past the bitmap.
    EXPECT_EQ(At(*small.Bitmap(), 1, 1), 0xFF000000u);
}

TEST(GifConvertDIB, BitmapsBecomeOneFrameGIFs)
{
    // 3 x 2 at 8 bits, rows of 4 bytes, bottom row first.
    std::vector<uint8_t> data;
    // The first stored row, 2 1 0 and a padding byte, is the bottom one, so the frame reads 0 1 2
    // above 2 1 0. Palette entry 2, 0x708090, comes back as 0x908070 with red in the low byte.
    plat::TMemoryStream st(DIB(3, 2, 8, { 0x102030, 0x405060, 0x708090 }, std::string("\x02\x01\x00\x00\x00\x01\x02\x00", 8)));
    TQzGifImage::ConvertDIB(st, data, true, true);
    TQzGifImage image;
    ReadBack(image, data);
    ASSERT_EQ(image.Frames().Count(), 1);
    TQzGIFFrame& f = *image.Frames()[0];
    EXPECT_EQ(FramePixels(f), std::vector<uint8_t>({ 0, 1, 2, 2, 1, 0 }));
    EXPECT_EQ(f.ColorTable()->GetColor(2), 0x908070);
    EXPECT_TRUE(f.Transparent());
    EXPECT_EQ(f.GraphicControlExtension()->TransparentColorIndex(), 0);

    // 24 bits, reduced; the pixel colours survive.
    plat::TMemoryStream st24(DIB(2, 1, 24, {}, std::string("\x00\x00\xFF\xFF\x00\x00\x00\x00", 8)));
    TQzGifImage::ConvertDIB(st24, data, false, false);
    TQzGifImage rgb;
    ReadBack(rgb, data);
    TQzGIFFrame& g = *rgb.Frames()[0];
    // The comparison goes through the active colour table, so it holds whichever index the
    // reduction gives a colour.
    EXPECT_EQ(g.ActiveColorTable()->GetColor(g.GetPixel(0, 0)), 0x0000FF);
    EXPECT_EQ(g.ActiveColorTable()->GetColor(g.GetPixel(1, 0)), 0xFF0000);
    EXPECT_FALSE(g.Transparent());
}

TEST(GifConvertDIB, HeadersOutsideWhatAGIFHoldsAreRefused)
{
    struct Case {
        const char* name;
        std::string dib;
        const char* message;
    };
    // A GIF stores width and height in 16 bits, so 70000 is too large, which is reported
    // differently from a zero or negative dimension. A 12-byte header is refused as a format, as
    // is a compression other than 0.
    const Case cases[] = {
        { "width", DIB(70000, 1, 8, { 0 }, ""), "Invalid image size" },
        { "height", DIB(1, 0, 8, { 0 }, ""), "Invalid image dimensions" },
        { "negative width", DIB(-4, 1, 8, { 0 }, ""), "Invalid image dimensions" },
        { "bit count", DIB(1, 1, 2, { 0 }, "\0\0\0\0"), "Unsupported PixelFormat" },
        { "compression", DIB(1, 1, 8, { 0 }, "\0\0\0\0", 4, 1), "Unsupported bitmap format" },
        { "core header", std::string("\x0C\0\0\0\x01\0\x01\0\x01\0\x08\0", 12), "Unsupported bitmap format" },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data;
        plat::TMemoryStream st(c.dib);
        EXPECT_EQ(GIFErrorOf([&] { TQzGifImage::ConvertDIB(st, data, false, false); }), c.message) << c.name;
    }
    // A stated image size far beyond the stream: the missing bits are 0.
    std::vector<uint8_t> data;
    // The header claims 0x7FFFFFFF bytes of pixels, while 4 x 4 at 8 bits needs 16 and the stream
    // holds one. The conversion must neither fail on the shortfall nor depend on the claimed size.
    plat::TMemoryStream st(DIB(4, 4, 8, { 0, 0xFFFFFF }, "\x01", 0x7FFFFFFF));
    TQzGifImage::ConvertDIB(st, data, false, false);
    TQzGifImage image;
    ReadBack(image, data);
    EXPECT_EQ(FramePixels(*image.Frames()[0])[0], 1);
    EXPECT_EQ(FramePixels(*image.Frames()[0])[15], 0);
}

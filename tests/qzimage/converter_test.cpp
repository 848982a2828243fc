// The image converter: the pixel formats of each source, encoding at each
// depth, colour keys, documents to PNG under the fit rules and to paged SVG,
// SVG to a PDF page, and its registration at start-up. Metafiles are
// metafile_test.cpp.

#include <gtest/gtest.h>

#include <string>

#include "../common/claimed_size_images.h"
#include "gifbytes.h"
#include "imagetest.h"
#include "platform/graphics/imagecodecs.h"
#include "qzcanvas/export/docconverter.h"

namespace qz::test {
namespace {

TQzBytes Bytes(const std::string& S)
{
    return TQzBytes(S.begin(), S.end());
}

std::string Text(const TQzBytes& B)
{
    return std::string(B.begin(), B.end());
}

// A picture of four straight colours, one per quarter.
plat::TBitmap32 Quarters(int W, int H, const uint32_t (&Colors)[4])
{
    plat::TBitmap32 b(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            b.SetPixel(x, y, plat::TBitmap32::Premultiply(Colors[(y >= H / 2) * 2 + (x >= W / 2)]));
    return b;
}

uint32_t Pixel32(const TQzBitmapData& B, int X, int Y)
{
    const uint8_t* p = B.GetScanLine(Y) + X * 4;
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

uint32_t Pixel24(const TQzBitmapData& B, int X, int Y)
{
    const uint8_t* p = B.GetScanLine(Y) + X * 3;
    return 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

TEST(ImageConverter, FitRules)
{
    struct {
        int32_t W, H, MaxW, MaxH, WantW, WantH;
    } cases[] = {
        { 1000, 500, 400, 100, 200, 100 }, // the width first, then the height
        { 1000, 500, 0, 0, 1000, 500 },
        { 1000, 500, 400, 0, 400, 200 },
        { 300, 1000, 0, 100, 30, 100 },
        { 300, 200, 400, 400, 300, 200 }, // never enlarged
        { 4, 2, 3, 0, 3, 2 }, // 1.5 rounds to even
        { 4, 6, 3, 0, 3, 4 }, // 4.5 too
    };
    for (const auto& c : cases) {
        int32_t w = c.W, h = c.H;
        FitImageSize(w, h, c.MaxW, c.MaxH);
        EXPECT_EQ(w, c.WantW) << c.W << "x" << c.H << " in " << c.MaxW << "x" << c.MaxH;
        EXPECT_EQ(h, c.WantH) << c.W << "x" << c.H << " in " << c.MaxW << "x" << c.MaxH;
    }
}

TEST(ImageConverter, PixelFormatTable)
{
    struct {
        TGPPixelFormat Format;
        int32_t Bits;
        bool Reverse; // the bit count encodes back to the format
    } cases[] = {
        { TGPPixelFormat::gpf1bppIndexed, 1, true },
        { TGPPixelFormat::gpf4bppIndexed, 4, true },
        { TGPPixelFormat::gpf8bppIndexed, 8, true },
        { TGPPixelFormat::gpf16bppRGB555, 16, true },
        { TGPPixelFormat::gpf24bppRGB, 24, true },
        { TGPPixelFormat::gpf32bppARGB, 32, true },
        { TGPPixelFormat::gpf32bppCMYK, 32, false }, // decoding only
        { TGPPixelFormat::gpf48bppRGB, 48, true },
        { TGPPixelFormat::gpf64bppARGB, 0, false },
        { TGPPixelFormat::gpfOther, 0, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GPPixelFormatBits(c.Format), c.Bits) << int(c.Format);
        if (c.Reverse) {
            EXPECT_EQ(GPPixelFormatOf(c.Bits), c.Format) << c.Bits;
        }
    }
    EXPECT_EQ(GPPixelFormatOf(2), TGPPixelFormat::gpfOther);
    EXPECT_EQ(GPPixelFormatOf(64), TGPPixelFormat::gpfOther);
}

TEST(ImageConverter, DecodesEachSourceInItsFormat)
{
    TQzImageConverter conv;
    const uint32_t colors[4] = { 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu };
    const plat::TBitmap32 opaque = Quarters(8, 6, colors);
    std::unique_ptr<TQzBitmapData> res;

    // An RGB PNG: 24 bits, blue, green, red.
    ASSERT_TRUE(conv.DecodePNG(Bytes(plat::EncodePNG(opaque)), res));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->PixelBits(), 24);
    EXPECT_EQ(res->Width(), 8);
    EXPECT_EQ(Pixel24(*res, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Pixel24(*res, 7, 5), 0xFFFFFFFFu);

    // With alpha: 32 bits of straight ARGB.
    const uint32_t translucent[4] = { 0x80FF0000u, 0x00000000u, 0xFF0000FFu, 0x40FFFFFFu };
    ASSERT_TRUE(conv.DecodePNG(Bytes(plat::EncodePNG(Quarters(8, 6, translucent))), res));
    EXPECT_EQ(res->PixelBits(), 32);
    EXPECT_EQ(Pixel32(*res, 0, 0), 0x80FF0000u);
    EXPECT_EQ(Pixel32(*res, 0, 5), 0xFF0000FFu);

    // A palette PNG: each index replaced by its entry.
    TQzBitmapData grey(4, 1, 8);
    for (int x = 0; x < 4; ++x)
        grey.GetScanLine(0)[x] = uint8_t(x * 80);
    TQzBytes png;
    ASSERT_TRUE(conv.EncodePNG(grey, png));
    ASSERT_TRUE(conv.DecodePNG(png, res));
    EXPECT_EQ(res->PixelBits(), 32);
    EXPECT_EQ(Pixel32(*res, 3, 0), 0xFFF0F0F0u);

    // A colour JPEG: 24 bits, within the codec's loss.
    ASSERT_TRUE(conv.DecodeJPEG(Bytes(plat::EncodeJPEG(Quarters(32, 32, colors), 95)), res));
    EXPECT_EQ(res->PixelBits(), 24);
    EXPECT_NEAR(int(Pixel24(*res, 4, 4) >> 16 & 0xFF), 255, 8) << std::hex << Pixel24(*res, 4, 4);
    EXPECT_NEAR(int(Pixel24(*res, 4, 4) & 0xFF), 0, 8);

    // A GIF: its first frame through the palette, the transparent index
    // transparent.
    const std::string gif = qzgiftest::TGifBytes()
                                .Header(2, 1, { 0xFF112233u, 0xFF445566u })
                                .GCE(0, true, 1, 0)
                                .Image(0, 0, 2, 1, { 0, 1 }, 2)
                                .Trailer()
                                .s;
    ASSERT_TRUE(conv.DecodeGIF(Bytes(gif), res));
    EXPECT_EQ(res->PixelBits(), 32);
    EXPECT_EQ(Pixel32(*res, 0, 0), 0xFF112233u);
    EXPECT_EQ(Pixel32(*res, 1, 0) >> 24, 0u) << std::hex << Pixel32(*res, 1, 0);

    // Bytes no codec reads: false, nothing.
    const TQzBytes junk = Bytes("not an image at all");
    EXPECT_FALSE(conv.DecodePNG(junk, res));
    EXPECT_FALSE(res);
    EXPECT_FALSE(conv.DecodeJPEG(junk, res));
    EXPECT_FALSE(conv.DecodeGIF(junk, res));
    EXPECT_FALSE(conv.DecodeJPEG2000(junk));
}

// Files that claim more pixels than are made for a picture, or that hold
// nothing a picture can be made of, answer False and allocate nothing for
// the claim; none raises.
TEST(ImageConverter, DecodersAnswerFalseForSizesPastTheBudgetAndBrokenGIFs)
{
    using qzgiftest::TGifBytes;
    TQzImageConverter conv;
    std::unique_ptr<TQzBitmapData> res;
    const std::string lzw = "\x02" + qzgiftest::SubBlocks(qzgiftest::LiteralLZW({ 1 }, 2));
    const std::string gifs[] = {
        TGifBytes().Header(1, 1, {}).Descriptor(0, 0, 65535, 65535).Raw(lzw).s,
        TGifBytes().Header(65535, 65535, { 0xFF000000u, 0xFFFFFFFFu }).Image(0, 0, 1, 1, { 1 }, 2).Trailer().s,
        // A frame whose code size leaves it without pixels, and one without
        // any colour table.
        TGifBytes().Header(2, 2, { 0xFF000000u, 0xFFFFFFFFu }).Descriptor(0, 0, 2, 2).Raw("\x0D\x03" "abc" "\x00").Trailer().s,
        TGifBytes().Header(2, 1, {}).Image(0, 0, 2, 1, { 0, 1 }, 2).Trailer().s,
    };
    for (const std::string& gif : gifs) {
        bool ok = true;
        EXPECT_NO_THROW(ok = conv.DecodeGIF(Bytes(gif), res)) << gif.size();
        EXPECT_FALSE(ok && res && res->Width() > 2) << gif.size();
    }
    EXPECT_LE(gifs[0].size(), 40u);
    EXPECT_FALSE(conv.DecodeGIF(Bytes(gifs[0]), res));
    EXPECT_FALSE(res);
    EXPECT_FALSE(conv.DecodeGIF(Bytes(gifs[1]), res));

    EXPECT_FALSE(conv.DecodePNG(Bytes(testimages::PngClaiming(16384, 16384)), res));
    EXPECT_FALSE(res);
    EXPECT_FALSE(conv.DecodeJPEG(Bytes(testimages::JpegClaiming(16384, 16384)), res));
    EXPECT_FALSE(res);
}

TEST(ImageConverter, EncodesEachDepth)
{
    TQzImageConverter conv;
    TQzBytes out;
    // 8-bit data: a palette PNG whose entry i is grey i.
    TQzBitmapData grey(3, 2, 8);
    grey.GetScanLine(0)[1] = 200;
    ASSERT_TRUE(conv.EncodePNG(grey, out));
    const std::string png = Text(out);
    EXPECT_EQ(png[25], 3) << "colour type";
    EXPECT_EQ(png[24], 8) << "bit depth";
    const size_t plte = png.find("PLTE");
    ASSERT_NE(plte, std::string::npos);
    EXPECT_EQ(uint8_t(png[plte + 4 + 200 * 3]), 200);
    EXPECT_EQ(uint8_t(png[plte + 4 + 200 * 3 + 2]), 200);
    EXPECT_EQ(plat::DecodePNG(png).Pixel(1, 0), 0xFFC8C8C8u);

    struct {
        int Bits;
        uint8_t Depth, Type;
    } depths[] = { { 1, 1, 3 }, { 4, 4, 3 }, { 16, 8, 2 }, { 24, 8, 2 }, { 32, 8, 6 }, { 48, 16, 2 } };
    for (const auto& d : depths) {
        TQzBitmapData b(5, 3, d.Bits);
        ASSERT_TRUE(conv.EncodePNG(b, out)) << d.Bits;
        EXPECT_EQ(uint8_t(out[24]), d.Depth) << d.Bits;
        EXPECT_EQ(uint8_t(out[25]), d.Type) << d.Bits;
        EXPECT_EQ(plat::DecodePNG(Text(out)).Width(), 5) << d.Bits;
    }
    // 16-bit 5-5-5 pixels widen to eight bits a channel.
    TQzBitmapData b555(1, 1, 16);
    b555.GetScanLine(0)[0] = 0x1F; // blue
    b555.GetScanLine(0)[1] = 0x7C; // red
    ASSERT_TRUE(conv.EncodePNG(b555, out));
    EXPECT_EQ(plat::DecodePNG(Text(out)).Pixel(0, 0), 0xFFF800FFu | 0x00070000u);

    // Bit counts outside the table.
    TQzBitmapData two(4, 4, 2);
    EXPECT_FALSE(conv.EncodePNG(two, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(conv.EncodeJPEG(two, out));

    TQzBitmapData rgb(6, 4, 24);
    ASSERT_TRUE(conv.EncodeJPEG(rgb, out));
    EXPECT_TRUE(TQzImage::IsJPEG(out));
}

TEST(ImageConverter, MakeTransparent)
{
    TQzImageConverter conv;
    const uint32_t colors[4] = { 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu };
    // One colour all over, which the codec gives back exactly.
    const TQzBytes jpeg = Bytes(plat::EncodeJPEG(plat::TBitmap32(16, 16, 0xFFFFFFFFu), 95));

    // Colour 0 changes nothing.
    TQzBytes data = jpeg;
    plat::String ext = u"JPG";
    conv.MakeTransparent(nullptr, data, ext, 0);
    EXPECT_EQ(data, jpeg);
    EXPECT_EQ(ext, u"JPG");

    // A JPEG becomes a PNG; white (the same in either byte order) keyed out.
    conv.MakeTransparent(nullptr, data, ext, 0xFFFFFF);
    EXPECT_TRUE(TQzImage::IsPNG(data));
    EXPECT_EQ(ext, u"PNG");
    EXPECT_EQ(plat::DecodePNG(Text(data)).Pixel(15, 15), 0u);

    // A PNG without alpha: the key is a platform colour, red in the lowest
    // byte; the extension stays.
    TQzBytes png = Bytes(plat::EncodePNG(Quarters(4, 4, colors)));
    ext = u"PNG";
    conv.MakeTransparent(nullptr, png, ext, 0xFF0000); // blue
    const plat::TBitmap32 keyed = plat::DecodePNG(Text(png));
    EXPECT_EQ(keyed.Pixel(0, 3), 0u);
    EXPECT_EQ(keyed.Pixel(0, 0), 0xFFFF0000u);

    // A PNG with alpha keeps its own transparency.
    const uint32_t alpha[4] = { 0x80FF0000u, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu };
    TQzBytes withAlpha = Bytes(plat::EncodePNG(Quarters(4, 4, alpha)));
    conv.MakeTransparent(nullptr, withAlpha, ext, 0xFF0000);
    EXPECT_EQ(plat::DecodePNG(Text(withAlpha)).Pixel(3, 3), 0xFF0000FFu);

    // Other bytes stay.
    TQzBytes other = Bytes("GIF89a......");
    conv.MakeTransparent(nullptr, other, ext, 0xFF);
    EXPECT_EQ(Text(other), "GIF89a......");
}

const char16_t* const kBlockPage = u"<html><body style=\"margin:0\"><div style=\"width:500px;height:250px;"
                                   u"background:#ff0000\"></div></body></html>";

TEST(ImageConverter, HTMLtoPNGFitsTheView)
{
    RegisterBoxFont();
    TQzImageConverter conv;
    TQzBytes png;
    ASSERT_TRUE(conv.HTMLtoPNG(nullptr, kBlockPage, 400, 100, 1000, 500, nullptr, png, true));
    const plat::TBitmap32 b = plat::DecodePNG(Text(png));
    ASSERT_EQ(b.Width(), 200);
    ASSERT_EQ(b.Height(), 100);
    // The block covers the top-left quarter of the scaled view.
    EXPECT_EQ(b.Pixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(b.Pixel(98, 48), 0xFFFF0000u);
    EXPECT_EQ(b.Pixel(150, 80), 0xFFFFFFFFu);

    // Without limits the page's own size.
    ASSERT_TRUE(conv.HTMLtoPNG(nullptr, kBlockPage, 0, 0, 600, 300, nullptr, png, true));
    EXPECT_EQ(plat::DecodePNG(Text(png)).Width(), 600);

    // The view of a long page: a fixed box at its end still shows.
    plat::String longPage = u"<html><body style=\"margin:0;font:20px QzBox\"><div style=\"height:1000px\"></div>";
    for (int i = 0; i < 100; ++i)
        longPage += u"<p>line</p>";
    longPage += u"<div style=\"position:fixed;top:0;left:0;width:100px;height:50px;background:#0000ff\"></div>"
                u"</body></html>";
    ASSERT_TRUE(conv.HTMLtoPNG(nullptr, longPage, 300, 0, 600, 300, nullptr, png, true));
    const plat::TBitmap32 view = plat::DecodePNG(Text(png));
    ASSERT_EQ(view.Height(), 150);
    EXPECT_EQ(view.Pixel(20, 10), 0xFF0000FFu);
    EXPECT_EQ(view.Pixel(100, 100), 0xFFFFFFFFu);
}

TEST(ImageConverter, HTMLtoPNGAsksForImagesAndPrintsTheFirstPage)
{
    RegisterBoxFont();
    TQzImageConverter conv;
    const uint32_t green[4] = { 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u };
    const TQzBytes image = Bytes(plat::EncodePNG(Quarters(20, 20, green)));
    std::vector<std::string> asked;
    const TQzGetImageData onImage = [&](plat::TObject*, const plat::String& Url) {
        asked.push_back(plat::StringToUTF8(Url));
        return image;
    };
    TQzBytes png;
    const plat::String html = u"<html><body style=\"margin:0\"><img src=\"dot.png\" width=\"100\" height=\"100\">"
                              u"</body></html>";
    ASSERT_TRUE(conv.HTMLtoPNG(nullptr, html, 0, 0, 300, 200, onImage, png, true));
    EXPECT_EQ(asked, std::vector<std::string> { "dot.png" });
    EXPECT_EQ(plat::DecodePNG(Text(png)).Pixel(50, 50), 0xFF00FF00u);

    // Printed: the first page of the document's own size, fitted.
    const plat::String printed = u"<html><head><style>@page { size: 400px 300px; margin: 0 }</style></head>"
                                 u"<body style=\"margin:0\"><div style=\"width:100px;height:100px;"
                                 u"background:#0000ff\"></div></body></html>";
    ASSERT_TRUE(conv.HTMLtoPNG(nullptr, printed, 200, 0, 0, 0, nullptr, png, false));
    const plat::TBitmap32 b = plat::DecodePNG(Text(png));
    EXPECT_EQ(b.Width(), 200);
    EXPECT_EQ(b.Height(), 150);
    EXPECT_EQ(b.Pixel(25, 25), 0xFF0000FFu);
    EXPECT_EQ(b.Pixel(150, 100), 0xFFFFFFFFu);
}

TEST(ImageConverter, HTMLtoSVGIsPaged)
{
    RegisterBoxFont();
    TQzImageConverter conv;
    plat::String html = u"<html><head><style>@page { size: 300px 200px; margin: 0 } p { margin: 0 }</style></head>"
                        u"<body style=\"font:20px QzBox;margin:0\"><h1 _toc_id=\"t1\">Top</h1>";
    for (int i = 0; i < 6; ++i)
        html += u"<p>line</p>";
    html += u"<p _search_id=\"s9\">end</p></body></html>";
    const std::string svg = plat::StringToUTF8(conv.HTMLtoSVG(html, u"body{}", 0, 0, true));
    ASSERT_EQ(svg.rfind("<style>body{}text {white-space:pre}\r\n", 0), 0u) << svg.substr(0, 80);
    EXPECT_EQ(svg.find("<style>", 1), std::string::npos) << "one style block";
    const size_t body = svg.find("</style><body><div class=\"part\"><svg ");
    ASSERT_NE(body, std::string::npos);
    const size_t second = svg.find("<div class=\"part\">", body + 20);
    ASSERT_NE(second, std::string::npos) << "two pages";
    EXPECT_EQ(svg.find("<div class=\"part\">", second + 1), std::string::npos);
    // The marks land on the pages that hold their elements.
    const size_t toc = svg.find("_toc_id=\"t1\""), search = svg.find("_search_id=\"s9\"");
    EXPECT_LT(toc, second);
    EXPECT_NE(search, std::string::npos);
    EXPECT_GT(search, second);
    EXPECT_EQ(svg.substr(svg.size() - 6), "</div>");

    EXPECT_EQ(conv.HTMLtoSVG(html, u"", 300, 200, false), u"");
}

TEST(ImageConverter, RegisteredAtStartUp)
{
    QzImageEnsureStarted();
    IQzImageConverterPtr conv = TQzDocumentConverter::ImageConverter();
    ASSERT_TRUE(conv);
    EXPECT_NE(dynamic_cast<TQzImageConverter*>(conv.get()), nullptr);
}

} // namespace
} // namespace qz::test

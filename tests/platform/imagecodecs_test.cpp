#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

#include "platform/platform.h"

using namespace plat;

namespace {

// A gradient in every channel, alpha included, so that each pixel differs.
TBitmap32 Gradient(int w, int h, bool opaque)
{
    TBitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t a = opaque ? 255 : uint32_t((x * 255) / (w - 1));
            uint32_t r = uint32_t(x * 255 / (w - 1)), g = uint32_t(y * 255 / (h - 1)),
                     bl = uint32_t((x + y) * 255 / (w + h - 2));
            b.SetPixel(x, y, TBitmap32::Premultiply(a << 24 | r << 16 | g << 8 | bl));
        }
    return b;
}

int MaxChannelDifference(const TBitmap32& a, const TBitmap32& b)
{
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            for (int s = 0; s < 32; s += 8)
                worst = std::max(worst, std::abs(int((a.Pixel(x, y) >> s) & 255) - int((b.Pixel(x, y) >> s) & 255)));
    return worst;
}

// A 2 x 1 Adobe CMYK JPEG as print programs write it: inverted, 255 = no ink.
std::string AdobeCmykJpeg(const uint8_t (&pixels)[8])
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = 2;
    c.image_height = 1;
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    JSAMPROW row = const_cast<JSAMPROW>(pixels);
    jpeg_write_scanlines(&c, &row, 1);
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string bytes(reinterpret_cast<char*>(out), size);
    std::free(out);
    return bytes;
}

} // namespace

TEST(ImageCodecs, PngRoundTripKeepsAlphaExactly)
{
    for (bool opaque : { false, true }) {
        TBitmap32 src = Gradient(37, 21, opaque);
        std::string png = EncodePNG(src);
        ASSERT_EQ(png.substr(1, 3), "PNG");
        TBitmap32 back = DecodePNG(png);
        ASSERT_EQ(back.Width(), 37);
        ASSERT_EQ(back.Height(), 21);
        EXPECT_EQ(MaxChannelDifference(src, back), 0) << opaque;
    }
    // Decoding premultiplies: straight red at alpha 128 comes back as red 128.
    TBitmap32 red(1, 1, 0x80FF0000u);
    EXPECT_EQ(DecodePNG(EncodePNG(red)).Pixel(0, 0), 0x80800000u);
}

// A rendered picture at its size: long runs of one colour, edges and a band
// of noise (which deflate cannot shorten), one pixel transparent or not.
TEST(ImageCodecs, PngOfAWidePictureDecodesToTheSamePixels)
{
    for (bool opaque : { true, false }) {
        TBitmap32 src(2000, 120, 0xFF99CCFFu);
        uint32_t seed = 12345;
        for (int y = 0; y < src.Height(); ++y)
            for (int x = 0; x < src.Width(); ++x) {
                if ((x / 40 + y / 30) % 3 == 0)
                    src.SetPixel(x, y, 0xFF336633u);
                if (y >= 60 && y < 70) {
                    seed = seed * 1103515245u + 12345u;
                    src.SetPixel(x, y, 0xFF000000u | (seed >> 8));
                }
            }
        if (!opaque)
            src.SetPixel(1999, 119, TBitmap32::Premultiply(0x40FF8000u));
        const std::string png = EncodePNG(src);
        EXPECT_EQ(png.compare(png.size() - 8, 4, "IEND"), 0);
        EXPECT_EQ(MaxChannelDifference(src, DecodePNG(png)), 0) << opaque;
    }
}

// Tall pictures are deflated in bands joined into one stream: every band
// count (by size, and one row a band) keeps each row where it was, and
// the stream's checksum, which zlib checks and some decoders skip, holds.
TEST(ImageCodecs, PngOfATallPictureInBandsDecodesToTheSamePixels)
{
    struct TCase {
        int W, H;
    };
    for (const TCase c : { TCase { 700, 375 }, TCase { 512, 1024 }, TCase { 1000, 1400 }, TCase { 349526, 3 } })
        for (bool opaque : { true, false }) {
            TBitmap32 src(c.W, c.H, 0xFFFFFFFFu);
            uint32_t seed = 777;
            for (int y = 0; y < c.H; ++y)
                for (int x = 0; x < c.W; ++x)
                    if (y % 7 == 0 || x % 97 == y % 97) {
                        seed = seed * 1103515245u + 12345u;
                        src.SetPixel(x, y, 0xFF000000u | (seed >> 8));
                    }
            if (!opaque)
                src.SetPixel(0, c.H - 1, TBitmap32::Premultiply(0x40FF8000u));
            const std::string png = EncodePNG(src);
            EXPECT_EQ(MaxChannelDifference(src, DecodePNG(png)), 0) << c.W << " x " << c.H << " " << opaque;
            std::string idat;
            for (size_t at = 8; at + 8 <= png.size();) {
                const size_t n = size_t(uint8_t(png[at])) << 24 | size_t(uint8_t(png[at + 1])) << 16
                    | size_t(uint8_t(png[at + 2])) << 8 | size_t(uint8_t(png[at + 3]));
                if (png.compare(at + 4, 4, "IDAT") == 0)
                    idat += png.substr(at + 8, n);
                at += 12 + n;
            }
            std::string raw(size_t(c.H) * (size_t(c.W) * (opaque ? 3 : 4) + 1), '\0');
            uLongf size = uLongf(raw.size());
            EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                          reinterpret_cast<const Bytef*>(idat.data()), uLong(idat.size())),
                Z_OK)
                << c.W << " x " << c.H << " " << opaque;
            EXPECT_EQ(size, raw.size());
        }
}

// A picture handed over part by part, in the order the writer asks, gives
// EncodePNG's bytes of the whole: parts of one row, of a few rows and
// larger than a band, each inside a taller bitmap; opaque, and with the
// one pixel that is not opaque in the first row, in a middle band, or in
// the last row only (after the other bands were deflated without alpha);
// parts drawn into the memory of parts deflated before.
TEST(ImageCodecs, PngWrittenInPartsIsThePngOfTheWholePicture)
{
    struct TCase {
        int W, H, PartRows, AlphaRow; // AlphaRow -1: opaque
    };
    const TCase cases[] = {
        { 1000, 1400, 64, -1 },
        { 1000, 1400, 64, 1399 },
        { 1000, 1400, 37, 0 },
        { 1000, 1400, 1000, 700 },
        { 700, 375, 1, 374 },
        { 37, 21, 5, 10 },
        { 37, 21, 5, -1 },
    };
    int reused = 0;
    for (const TCase& c : cases) {
        TBitmap32 src(c.W, c.H, 0xFFFFFFFFu);
        uint32_t seed = 99;
        for (int y = 0; y < c.H; ++y)
            for (int x = 0; x < c.W; ++x)
                if (y % 9 == 0 || x % 89 == y % 89) {
                    seed = seed * 1103515245u + 12345u;
                    src.SetPixel(x, y, 0xFF000000u | (seed >> 8));
                }
        if (c.AlphaRow >= 0)
            src.SetPixel(c.W / 2, c.AlphaRow, TBitmap32::Premultiply(0x40FF8000u));
        TPNGWriter writer(c.W, c.H);
        int top = 0, count = 0, rows = 0;
        while (writer.NextRows(c.PartRows, top, count)) {
            ASSERT_LE(count, c.PartRows);
            // Two rows of margin above the rows given, which are not taken;
            // drawn into the memory of a part deflated where one is kept.
            TBitmap32 part = writer.TakeSpare();
            if (part.Empty())
                part = TBitmap32(c.W, count + 4, 0xFF00FF00u);
            else {
                ++reused;
                part.SetSize(c.W, count + 4);
                part.Fill(0xFF00FF00u);
            }
            part.CopyRect(src, 0, top, c.W, top + count, 0, 2);
            writer.Put(std::move(part), 2);
            rows += count;
        }
        EXPECT_EQ(rows, c.H);
        EXPECT_EQ(writer.Finish(), EncodePNG(src)) << c.W << " x " << c.H << " by " << c.PartRows << ", alpha in row "
                                                   << c.AlphaRow;
    }
    // A band given more parts than it holds waiting has deflated some.
    EXPECT_GT(reused, 0);
}

// The sums at the lengths where the block-wise way changes its steps (a
// block of 32, the most bytes before reducing, the tail after it), with
// bytes that grow the sums fastest, and continued from sums near the
// modulus, as zlib gives them.
TEST(ImageCodecs, Adler32IsZlibs)
{
    std::vector<uint8_t> random(70000);
    uint32_t seed = 12345;
    for (uint8_t& c : random)
        c = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    std::vector<uint8_t> full(70000, 0xFF);
    for (const std::vector<uint8_t>* data : { &random, &full })
        for (size_t n : { 0, 1, 31, 32, 33, 5535, 5536, 5537, 5552, 5553, 11072, 11105, 70000 })
            for (uint32_t start : { 1u, 0xFFF0FFF0u, 0x12345678u })
                EXPECT_EQ(Adler32(start, data->data(), n), uint32_t(adler32(start, data->data(), uInt(n))))
                    << (data == &full ? "0xFF" : "random") << " bytes, " << n << " from " << start;
}

TEST(ImageCodecs, PngWriterRefusesPartsItDidNotAskFor)
{
    EXPECT_THROW(TPNGWriter(0, 5), EImageError);
    {
        TPNGWriter writer(10, 10);
        EXPECT_THROW(writer.Put(TBitmap32(10, 10), 0), EImageError);
        int top = 0, count = 0;
        ASSERT_TRUE(writer.NextRows(4, top, count));
        EXPECT_THROW(writer.Put(TBitmap32(9, 10), 0), EImageError);
        ASSERT_TRUE(writer.NextRows(4, top, count));
        EXPECT_THROW(writer.Put(TBitmap32(10, 4), 1), EImageError);
        // Rows asked for and never given.
        EXPECT_THROW(writer.Finish(), EImageError);
    }
    // Left without Finish, with parts of every band not yet deflated (more
    // than a band holds before the caller waits): its threads end with it.
    TPNGWriter writer(1000, 1400);
    int top = 0, count = 0;
    for (int i = 0; i < 24 && writer.NextRows(8, top, count); ++i)
        writer.Put(TBitmap32(1000, count, 0xFF336699u), 0);
}

TEST(ImageCodecs, JpegRoundTripWithinTolerance)
{
    TBitmap32 src = Gradient(64, 48, true);
    std::string fine = EncodeJPEG(src, 95);
    std::string coarse = EncodeJPEG(src, 10);
    ASSERT_EQ(uint8_t(fine[0]), 0xFF);
    ASSERT_EQ(uint8_t(fine[1]), 0xD8);
    EXPECT_LT(coarse.size(), fine.size());
    TBitmap32 back = DecodeJPEG(fine);
    ASSERT_EQ(back.Width(), 64);
    ASSERT_EQ(back.Height(), 48);
    EXPECT_LE(MaxChannelDifference(src, back), 12);
    for (int y = 0; y < back.Height(); ++y)
        for (int x = 0; x < back.Width(); ++x)
            ASSERT_EQ(back.Pixel(x, y) >> 24, 255u);
    // Alpha is dropped: a half-transparent red is written as red.
    TBitmap32 red(8, 8, 0x80FF0000u);
    uint32_t p = DecodeJPEG(EncodeJPEG(red, 95)).Pixel(4, 4);
    EXPECT_GT((p >> 16) & 255, 240u);
    EXPECT_LT(p & 255, 16u);
}

TEST(ImageCodecs, JpegCmykBecomesRgb)
{
    // No ink at all, and full magenta and yellow without black: white and red.
    TBitmap32 b = DecodeJPEG(AdobeCmykJpeg({ 255, 255, 255, 255, 255, 0, 0, 255 }));
    ASSERT_EQ(b.Width(), 2);
    EXPECT_LE(MaxChannelDifference(b,
                  [] {
                      TBitmap32 e(2, 1);
                      e.SetPixel(0, 0, 0xFFFFFFFFu);
                      e.SetPixel(1, 0, 0xFFFF0000u);
                      return e;
                  }()),
        6);
}

TEST(ImageCodecs, DamagedDataRaises)
{
    std::string png = EncodePNG(Gradient(40, 30, false));
    std::string jpeg = EncodeJPEG(Gradient(160, 120, true), 90); // mostly entropy-coded data
    std::string badCrc = png;
    badCrc[png.size() / 2] ^= 0x55; // inside the image data
    std::string badJpeg = jpeg;
    for (size_t i = jpeg.size() * 3 / 4; i < jpeg.size() * 3 / 4 + 40; ++i)
        badJpeg[i] = char(0xFF); // markers inside the entropy-coded data
    struct Case {
        const char* Name;
        bool Png;
        std::string Data;
    } cases[] = {
        { "empty png", true, "" },
        { "png signature only", true, png.substr(0, 8) },
        { "png cut in the header", true, png.substr(0, 30) },
        { "png cut in the data", true, png.substr(0, png.size() / 2) },
        { "png cut in the last data", true, png.substr(0, png.size() - 20) },
        { "png damaged", true, badCrc },
        { "jpeg as png", true, jpeg },
        { "empty jpeg", false, "" },
        { "jpeg start only", false, jpeg.substr(0, 2) },
        { "jpeg cut in the header", false, jpeg.substr(0, 100) },
        { "jpeg cut in the data", false, jpeg.substr(0, jpeg.size() / 2) },
        { "jpeg damaged", false, badJpeg },
        { "png as jpeg", false, png },
    };
    for (const Case& c : cases) {
        try {
            if (c.Png)
                DecodePNG(c.Data);
            else
                DecodeJPEG(c.Data);
            ADD_FAILURE() << c.Name << " decoded";
        } catch (const EImageError& e) {
            std::string m = StringToUTF8(e.Message());
            EXPECT_EQ(m.rfind(c.Png ? "PNG decode error: " : "JPEG decode error: ", 0), 0u) << c.Name << ": " << m;
        }
    }
}

// The size comes from the chunks before the pixel data: what cuts or
// damages those fails as decoding fails, damage past them is found only by
// decoding.
TEST(ImageCodecs, PngSizeFromTheHeaderAlone)
{
    const std::string png = EncodePNG(Gradient(40, 30, false));
    std::string badCrc = png;
    badCrc[png.size() / 2] ^= 0x55;
    for (const std::string& data : { png, png.substr(0, png.size() / 2), badCrc }) {
        const TPNGSize size = ReadPNGSize(data.data(), data.size());
        EXPECT_EQ(size.Width, 40);
        EXPECT_EQ(size.Height, 30);
    }
    for (const std::string& data : { std::string(), png.substr(0, 8), png.substr(0, 30),
             EncodeJPEG(Gradient(4, 4, true), 90) })
        EXPECT_THROW(ReadPNGSize(data.data(), data.size()), EImageError) << data.size();
}

namespace {

// A PNG whose header claims W x H (the CRC made right), its data that of
// a 1 x 1 picture: 70-odd bytes.
std::string PngClaiming(uint32_t W, uint32_t H)
{
    std::string png = EncodePNG(TBitmap32(1, 1, 0xFF102030));
    for (int i = 0; i < 4; ++i) {
        png[size_t(16 + i)] = char(W >> (24 - 8 * i));
        png[size_t(20 + i)] = char(H >> (24 - 8 * i));
    }
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17));
    for (int i = 0; i < 4; ++i)
        png[size_t(29 + i)] = char(crc >> (24 - 8 * i));
    return png;
}

// A JPEG whose frame header claims W x H.
std::string JpegClaiming(int W, int H)
{
    std::string jpeg = EncodeJPEG(TBitmap32(8, 8, 0xFF808080), 90);
    const size_t sof = jpeg.find("\xFF\xC0");
    jpeg[sof + 5] = char(H >> 8), jpeg[sof + 6] = char(H);
    jpeg[sof + 7] = char(W >> 8), jpeg[sof + 8] = char(W);
    return jpeg;
}

} // namespace

// A header of a few bytes may claim any size: past the decode budget it is
// refused from the header, before any pixel is made.
TEST(ImageCodecs, HeadersClaimingMorePixelsThanTheBudgetAreRefused)
{
    EXPECT_LT(PngClaiming(23170, 23170).size(), 80u);
    struct Case {
        const char* Name;
        bool Png;
        std::string Data;
    } cases[] = {
        { "png 16384 x 16384", true, PngClaiming(16384, 16384) },
        { "png 23170 x 23170", true, PngClaiming(23170, 23170) },
        { "png one row past the budget", true, PngClaiming(8192, 8193) },
        { "jpeg 16384 x 16384", false, JpegClaiming(16384, 16384) },
        { "jpeg 65000 x 65000", false, JpegClaiming(65000, 65000) },
    };
    const auto refused = [](const auto& Decode) {
        try {
            Decode();
        } catch (const EImageError& e) {
            return StringToUTF8(e.Message());
        }
        return std::string("(decoded)");
    };
    for (const Case& c : cases) {
        const std::string& d = c.Data;
        if (c.Png) {
            EXPECT_NE(refused([&] { DecodePNG(d); }).find("image too large"), std::string::npos) << c.Name;
            EXPECT_NE(refused([&] { ReadPNGSize(d.data(), d.size()); }).find("image too large"), std::string::npos)
                << c.Name;
        } else
            EXPECT_NE(refused([&] { DecodeJPEG(d); }).find("image too large"), std::string::npos) << c.Name;
    }
    // At the budget the size is read (the pixels would be made).
    const std::string atBudget = PngClaiming(8192, 8192);
    EXPECT_EQ(ReadPNGSize(atBudget.data(), atBudget.size()).Height, 8192);
}

TEST(ImageCodecs, EncodeRejectsBadInput)
{
    EXPECT_THROW(EncodePNG(TBitmap32()), EImageError);
    EXPECT_THROW(EncodeJPEG(TBitmap32(0, 3)), EImageError);
    for (int q : { 0, 101, -5 })
        EXPECT_THROW(EncodeJPEG(TBitmap32(2, 2), q), EArgumentException) << q;
}

/*
 * Converts pictures and documents between formats: metafiles to SVG, image files to raw bitmap
 * data and back, HTML to PNG or SVG, and SVG to an enhanced metafile. The JPEG and PNG decoders go
 * through a TBitmap32, which ToBitmapData lays out at a depth taken from the file's own header;
 * the GIF decoder fills its bitmap directly. Encoding reads the raw rows back with IndexAt and
 * ColorAt. The document conversions lay out a TQzDocument and draw it on a bitmap, SVG pages or a
 * metafile. EMFtoSVG, WMZtoSVG and HTMLtoPNG hold FSection while they work; the other methods take
 * no lock.
 */
#include "qzimage/imageconverter.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <new>
#include <string>
#include <vector>

#include <png.h>

#include "htmldraw/htmldraw.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/drawing.h"
#include "platform/graphics/imagecodecs.h"
#include "qzcanvas/canvas/refcanvas.h"
#include "qzcanvas/paint/image.h"
#include "qzcanvas/record/metapage.h"
#include "qzcanvas/svg/svgcanvas.h"
#include "qzcanvasdx/qzcanvasdx.h"
#include "qzgif/gifextensions.h"
#include "qzgif/gifframe.h"
#include "qzgif/gifimage.h"
#include "qzimage/emfwriter.h"
#include "qzsvg/svgunit.h"
#include "qzimage/metafiles.h"
#include "qzcanvasGDIP/canvasgp.h"
#include "qzcanvasGDIP/gpunit.h"
#include "qzutils/faststring.h"

namespace qz {

// A result of 0 marks a format the bitmap data here has no layout for, such as 64-bit ARGB;
// DecodePNG tests for it before it builds any data.
int32_t GPPixelFormatBits(TGPPixelFormat Format)
{
    switch (Format) {
    case TGPPixelFormat::gpf1bppIndexed: return 1;
    case TGPPixelFormat::gpf4bppIndexed: return 4;
    case TGPPixelFormat::gpf8bppIndexed: return 8;
    case TGPPixelFormat::gpf16bppRGB555: return 16;
    case TGPPixelFormat::gpf24bppRGB: return 24;
    case TGPPixelFormat::gpf32bppARGB:
    case TGPPixelFormat::gpf32bppCMYK: return 32;
    case TGPPixelFormat::gpf48bppRGB: return 48;
    default: return 0;
    }
}

// The reverse of GPPixelFormatBits, except that 32 comes back as ARGB, so CMYK does not survive
// the round trip. The encoders use gpfOther to turn down depths they cannot read.
TGPPixelFormat GPPixelFormatOf(int32_t Bits)
{
    switch (Bits) {
    case 1: return TGPPixelFormat::gpf1bppIndexed;
    case 4: return TGPPixelFormat::gpf4bppIndexed;
    case 8: return TGPPixelFormat::gpf8bppIndexed;
    case 16: return TGPPixelFormat::gpf16bppRGB555;
    case 24: return TGPPixelFormat::gpf24bppRGB;
    case 32: return TGPPixelFormat::gpf32bppARGB;
    case 48: return TGPPixelFormat::gpf48bppRGB;
    default: return TGPPixelFormat::gpfOther;
    }
}

// Only shrinks, and a limit of 0 or less means no limit. The width is fitted first and the height
// limit then works on the reduced size: 400 x 300 within 200 x 100 becomes 200 x 150, then 133 x
// 100. A very flat picture can round to 0 (1000 x 1 at a width of 100), so callers must check the
// result.
void FitImageSize(int32_t& W, int32_t& H, int32_t MaxWidth, int32_t MaxHeight)
{
    if (MaxWidth > 0 && W > MaxWidth) {
        // The other side is worked out before this one is overwritten, since the ratio needs the
        // old value.
        H = int32_t(std::nearbyint(double(H) * MaxWidth / W));
        W = MaxWidth;
    }
    if (MaxHeight > 0 && H > MaxHeight) {
        W = int32_t(std::nearbyint(double(W) * MaxHeight / H));
        H = MaxHeight;
    }
}

namespace {

// Both the converter's default CanvasClass and ReplayFirstPage use this class, so a recorded page
// is replayed on it even when CanvasClass has been set to something else.
TQzCanvasClass DXClass()
{
    return TQzCanvasClassType::Of<TQzCanvasDX>();
}

// ---------------------------------------------------------------------------
// What each container decodes to

// The component count of a JPEG's frame header; 0 when none is found.
int JPEGComponents(const TQzBytes& B)
{
    // Starts behind the two-byte start-of-image marker. The loop asks for ten bytes at each step
    // because the component count sits at offset 9 from a frame marker.
    size_t i = 2;
    while (i + 10 <= B.size()) {
        if (B[i] != 0xFF) {
            ++i;
            continue;
        }
        const uint8_t m = B[i + 1];
        // A marker may be preceded by any number of 0xFF fill bytes; stepping by one finds the
        // last of them, which belongs to the marker.
        if (m == 0xFF) {
            ++i;
            continue;
        }
        // The frame headers are C0 to CF without C4 (Huffman tables), C8 (reserved) and CC
        // (arithmetic coding tables). Behind the marker come length (2 bytes), precision (1),
        // height (2) and width (2), then the count.
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC)
            return B[i + 9];
        // These markers stand alone with no length behind them; reading one would jump to a wrong
        // place.
        if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) {
            i += 2;
            continue;
        }
        // The big-endian length counts its own two bytes but not the marker: FF E0 00 10 moves on
        // by 2 + 16 = 18. Even a length of 0 moves on by 2, so the loop always ends.
        i += 2 + (size_t(B[i + 2]) << 8 | B[i + 3]);
    }
    return 0;
}

// A file whose frame header is not found counts as 0 components and is treated as 24-bit colour,
// like the usual three.
TGPPixelFormat JPEGFormat(const TQzBytes& B)
{
    switch (JPEGComponents(B)) {
    case 1: return TGPPixelFormat::gpf8bppIndexed;
    case 4: return TGPPixelFormat::gpf32bppCMYK;
    default: return TGPPixelFormat::gpf24bppRGB;
    }
}

// From the header: palettes of every depth come out as indexed 8-bit
// images, colour without alpha as 24 (48 at 16 bits), everything with
// alpha, and grey, as 32-bit ARGB (64 at 16 bits with alpha).
TGPPixelFormat PNGFormat(const TQzBytes& B)
{
    // The signature (8 bytes), the chunk's length and type (8) and width and height (8) put the
    // bit depth at offset 24 and the colour type at 25, so 26 bytes are needed.
    if (B.size() < 26)
        return TGPPixelFormat::gpf32bppARGB;
    const uint8_t depth = B[24], type = B[25];
    switch (type) {
    case 3: return TGPPixelFormat::gpf8bppIndexed;
    case 2: return depth == 16 ? TGPPixelFormat::gpf48bppRGB : TGPPixelFormat::gpf24bppRGB;
    case 6: return depth == 16 ? TGPPixelFormat::gpf64bppARGB : TGPPixelFormat::gpf32bppARGB;
    default: return TGPPixelFormat::gpf32bppARGB;
    }
}

// The decoded picture as bitmap data of the format's layout; palette
// images come in expanded to 32 bits.
std::unique_ptr<TQzBitmapData> ToBitmapData(const plat::TBitmap32& P, TGPPixelFormat Format)
{
    const int w = P.Width(), h = P.Height();
    const int bits = GPPixelFormatBits(Format);
    auto res = std::make_unique<TQzBitmapData>(w, h, bits);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        // The platform bitmap holds premultiplied colours, while bitmap data is straight:
        // half-transparent white, stored as 0x80808080, must come out as 0x80FFFFFF.
        for (int x = 0; x < w; ++x)
            row[size_t(x)] = plat::TBitmap32::Unpremultiply(P.ScanLine(y)[x]);
        uint8_t* out = res->GetScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uint32_t c = row[size_t(x)];
            const uint8_t b = uint8_t(c), g = uint8_t(c >> 8), r = uint8_t(c >> 16), a = uint8_t(c >> 24);
            switch (bits) {
            case 8: out[x] = r; break; // a grey level: its index
            case 24:
                out[x * 3] = b;
                out[x * 3 + 1] = g;
                out[x * 3 + 2] = r;
                break;
            case 48:
                for (int k = 0; k < 3; ++k) {
                    // Multiplying by 257 repeats the byte in both halves of the word, so the full
                    // range is kept: 0xFF becomes 0xFFFF and 0x80 becomes 0x8080. The words are
                    // stored low byte first, in the order blue, green, red.
                    const uint16_t v = uint16_t((k == 0 ? b : k == 1 ? g : r) * 257);
                    out[x * 6 + k * 2] = uint8_t(v);
                    out[x * 6 + k * 2 + 1] = uint8_t(v >> 8);
                }
                break;
            default:
                out[x * 4] = b;
                out[x * 4 + 1] = g;
                out[x * 4 + 2] = r;
                out[x * 4 + 3] = a;
                break;
            }
        }
    }
    return res;
}

// ---------------------------------------------------------------------------
// Encoding

// The codecs' default palettes of 1- and 4-bit bitmaps, and the grey one
// 8-bit data is given.
std::vector<uint32_t> DefaultPalette(int Bits)
{
    if (Bits == 1)
        return { 0xFF000000u, 0xFFFFFFFFu };
    if (Bits == 4)
        return { 0xFF000000u, 0xFF800000u, 0xFF008000u, 0xFF808000u, 0xFF000080u, 0xFF800080u, 0xFF008080u,
            0xFF808080u, 0xFFC0C0C0u, 0xFFFF0000u, 0xFF00FF00u, 0xFFFFFF00u, 0xFF0000FFu, 0xFFFF00FFu, 0xFF00FFFFu,
            0xFFFFFFFFu };
    std::vector<uint32_t> grey(256);
    for (uint32_t i = 0; i < 256; ++i)
        grey[i] = 0xFF000000u | i << 16 | i << 8 | i;
    return grey;
}

// The index of pixel x of a row of indexed data.
uint8_t IndexAt(const uint8_t* Row, int X, int Bits)
{
    if (Bits == 8)
        return Row[X];
    // Packed pixels start at the high end of each byte. At 4 bits, pixel 5 is the low half of byte
    // 2; at 1 bit, pixel 10 is in byte 1, shifted down by 7 - 2 = 5.
    if (Bits == 4)
        return X % 2 == 0 ? Row[X / 2] >> 4 : Row[X / 2] & 0x0F;
    return (Row[X / 8] >> (7 - X % 8)) & 1;
}

// The straight ARGB colour of pixel x of a row of data of Bits.
uint32_t ColorAt(const uint8_t* Row, int X, int Bits, const std::vector<uint32_t>& Palette)
{
    switch (Bits) {
    case 1:
    case 4:
    case 8: {
        const uint8_t i = IndexAt(Row, X, Bits);
        // An index past the palette reads as opaque black instead of running off the vector.
        return i < Palette.size() ? Palette[i] : 0xFF000000u;
    }
    case 16: {
        const uint16_t v = uint16_t(Row[X * 2] | Row[X * 2 + 1] << 8);
        // Widens five bits to eight by repeating the top three at the bottom, so that the ends of
        // the range are exact: 31 gives 248 + 7 = 255, 16 gives 128 + 4 = 132, and 0 stays 0.
        auto five = [](uint32_t c) { return (c << 3) | (c >> 2); };
        return 0xFF000000u | five((v >> 10) & 31) << 16 | five((v >> 5) & 31) << 8 | five(v & 31);
    }
    case 24: return 0xFF000000u | uint32_t(Row[X * 3 + 2]) << 16 | uint32_t(Row[X * 3 + 1]) << 8 | Row[X * 3];
    // Keeps only the high byte of each little-endian word, the reverse of the widening in
    // ToBitmapData, so 8-bit colours that went through 48-bit data come back unchanged.
    case 48: return 0xFF000000u | uint32_t(Row[X * 6 + 5]) << 16 | uint32_t(Row[X * 6 + 3]) << 8 | Row[X * 6 + 1];
    default:
        return uint32_t(Row[X * 4 + 3]) << 24 | uint32_t(Row[X * 4 + 2]) << 16 | uint32_t(Row[X * 4 + 1]) << 8
            | Row[X * 4];
    }
}

// Indexed data gets its colours from DefaultPalette for its depth. The colours gathered are
// straight, hence AssignStraight, whose last argument is the row length in bytes.
plat::TBitmap32 ToBitmap32(TQzBitmapData& B)
{
    const std::vector<uint32_t> palette = DefaultPalette(B.PixelBits());
    std::vector<uint32_t> straight(size_t(B.Width()) * size_t(B.Height()));
    for (int y = 0; y < B.Height(); ++y)
        for (int x = 0; x < B.Width(); ++x)
            straight[size_t(y) * size_t(B.Width()) + size_t(x)] = ColorAt(B.GetScanLine(y), x, B.PixelBits(), palette);
    plat::TBitmap32 b;
    b.AssignStraight(B.Width(), B.Height(), straight.data(), B.Width() * 4);
    return b;
}

// libpng hands its output over piece by piece; the io pointer is the string that WritePNGRows gave
// to png_set_write_fn.
void PNGWrite(png_structp P, png_bytep Data, png_size_t Length)
{
    static_cast<std::string*>(png_get_io_ptr(P))->append(reinterpret_cast<const char*>(Data), Length);
}

// The output is a string in memory, so there is nothing to flush. libpng is still given a
// function, as with a null one it would fall back on its own, which expects a C file.
void PNGFlush(png_structp) { }

// The rows of a picture as libpng writes them. Kept in memory (a struct
// passed by reference), so that nothing libpng's error jump needs lives
// in a register.
struct TPNGLayout {
    png_uint_32 Width, Height;
    int Depth, Type;
    size_t RowBytes;
    // Borrowed: the rows must outlive the call to WritePNGRows.
    const std::vector<uint8_t>* Rows;
    std::vector<png_color> Palette;
};

// Out is complete only when this returns true; after an error it may hold the beginning of a PNG.
// No local object with a destructor may be added here, because libpng's error jump would skip it.
bool WritePNGRows(const TPNGLayout& L, std::string& Out)
{
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!p)
        return false;
    png_infop info = png_create_info_struct(p);
    // With no error handler given, libpng reports a failure by jumping back to this point, where
    // setjmp then returns non-zero and both structures are freed. It has to be set before the
    // first call that can fail, and p and info must not change afterwards, or their values after
    // the jump would be undefined.
    if (!info || setjmp(png_jmpbuf(p))) {
        png_destroy_write_struct(&p, &info);
        return false;
    }
    Out.clear();
    png_set_write_fn(p, &Out, PNGWrite, PNGFlush);
    png_set_IHDR(p, info, L.Width, L.Height, L.Depth, L.Type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    // The palette has to be set before png_write_info, which writes the chunks that come ahead of
    // the pixels.
    if (!L.Palette.empty())
        png_set_PLTE(p, info, L.Palette.data(), int(L.Palette.size()));
    png_write_info(p, info);
    for (png_uint_32 y = 0; y < L.Height; ++y)
        png_write_row(p, L.Rows->data() + size_t(y) * L.RowBytes);
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    return true;
}

// The PNG of bitmap data in its own depth: indexed data with its palette
// (1, 4, 8 bits), 16-bit RGB for 48-bit data, 8-bit RGB or RGBA otherwise.
// False when libpng fails.
bool WritePNG(TQzBitmapData& B, std::string& Out)
{
    const int bits = B.PixelBits(), w = B.Width(), h = B.Height();
    const bool indexed = bits <= 8;
    const bool alpha = bits == 32;
    const int depth = indexed ? bits : bits == 48 ? 16 : 8;
    const int type = indexed ? PNG_COLOR_TYPE_PALETTE : alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    const int channels = indexed ? 1 : alpha ? 4 : 3;
    // Indexed rows are packed and rounded up to whole bytes: 10 pixels at 1 bit take (10 + 7) / 8
    // = 2 bytes. Rows of 48-bit data take 3 channels of 2 bytes, 6 for each pixel.
    const size_t rowBytes = indexed ? (size_t(w) * size_t(bits) + 7) / 8 : size_t(w) * size_t(channels) * size_t(depth / 8);
    std::vector<uint8_t> rows(rowBytes * size_t(std::max(h, 0)));
    const std::vector<uint32_t> palette = DefaultPalette(bits);
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = B.GetScanLine(y);
        uint8_t* out = rows.data() + size_t(y) * rowBytes;
        if (indexed) {
            // PNG packs indexed pixels from the high bits down, just as IndexAt reads them, so the
            // bytes are copied as they are and any padding at the end of the source row is left
            // behind.
            std::copy(in, in + rowBytes, out);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            if (bits == 48) {
                // Blue, green, red words (little-endian) to red, green, blue
                // big-endian.
                for (int k = 0; k < 3; ++k) {
                    // For red (k = 0) this is offset 4, the third word of the source pixel; its
                    // high byte at 5 goes out first, then the low one at 4.
                    const int src = (2 - k) * 2;
                    out[x * 6 + k * 2] = in[x * 6 + src + 1];
                    out[x * 6 + k * 2 + 1] = in[x * 6 + src];
                }
                continue;
            }
            const uint32_t c = ColorAt(in, x, bits, palette);
            out[x * channels] = uint8_t(c >> 16);
            out[x * channels + 1] = uint8_t(c >> 8);
            out[x * channels + 2] = uint8_t(c);
            if (alpha)
                out[x * channels + 3] = uint8_t(c >> 24);
        }
    }
    TPNGLayout layout { png_uint_32(w), png_uint_32(h), depth, type, rowBytes, &rows, {} };
    if (indexed)
        for (uint32_t c : palette)
            layout.Palette.push_back({ png_byte(c >> 16), png_byte(c >> 8), png_byte(c) });
    return WritePNGRows(layout, Out);
}

TQzBytes ToBytes(const std::string& S)
{
    return TQzBytes(S.begin(), S.end());
}

// ---------------------------------------------------------------------------
// Documents

// The first recorded page, replayed over white at W x H.
plat::TBitmap32 ReplayFirstPage(TQzPageMeta& Page, int32_t W, int32_t H)
{
    // Declared before the canvas that draws on it, so that it is destroyed after it.
    TQzBitmapDX bitmap(W, H, true);
    std::unique_ptr<TQzCanvas> canvas = DXClass()->Create();
    TQzCanvasScene scene;
    scene.Init({ 0, 0, W, H }, &bitmap);
    // One factor serves both directions, as FitImageSize has kept the proportions: a page 800
    // pixels wide shown at 400 is replayed at 0.5.
    scene.Scale = Page.WidthPx > 0 ? float(W) / float(Page.WidthPx) : 1;
    canvas->BeginScene(scene);
    try {
        canvas->Clear(0xFFFFFFFFu);
        Page.Meta()->Play(*canvas, 1);
    } catch (...) {
        // The scene is closed on the failing path too, before the canvas and its bitmap are
        // destroyed.
        canvas->EndScene();
        throw;
    }
    canvas->EndScene();
    return std::move(bitmap.Pixels());
}

} // namespace

TQzImageConverter::TQzImageConverter()
    : CanvasClass(DXClass())
{
}

namespace {

// What a compressed metafile may inflate to: far more than any picture a
// document holds, far less than what would exhaust the process.
constexpr size_t kMetafileLimit = size_t(64) << 20;

// Data without a gzip header passes through unchanged, so callers need not know whether a metafile
// came compressed.
TQzBytes Inflated(const TQzBytes& Data)
{
    return IsGZip(Data) ? InflateGZip(Data, kMetafileLimit) : Data;
}

TMetafileSVGOptions SVGOptions(int32_t Width, int32_t Height, const plat::String& AStyle)
{
    return { double(Width), double(Height), plat::StringToUTF8(AStyle) };
}

} // namespace

plat::String TQzImageConverter::EMFtoSVG(
    plat::TObject*, const TQzBytes& PictData, int32_t Width, int32_t Height, const plat::String& AStyle, bool ATextOnly)
{
    if (PictData.empty())
        return {};
    std::lock_guard<std::mutex> lock(FSection);
    const std::string svg = EMFToSVGMarkup(Inflated(PictData), SVGOptions(Width, Height, AStyle));
    // With ATextOnly the full SVG is still made first and then reduced by SVGTextAsHTML.
    return plat::UTF8ToString(ATextOnly ? SVGTextAsHTML(svg) : svg);
}

plat::String TQzImageConverter::WMZtoSVG(
    plat::TObject*, const TQzBytes& PictData, int32_t Width, int32_t Height, const plat::String& AStyle)
{
    if (PictData.empty())
        return {};
    std::lock_guard<std::mutex> lock(FSection);
    const TQzBytes data = Inflated(PictData);
    // A compressed enhanced metafile comes this way too.
    const TMetafileSVGOptions options = SVGOptions(Width, Height, AStyle);
    return plat::UTF8ToString(IsEMF(data) ? EMFToSVGMarkup(data, options) : WMFToSVGMarkup(data, options));
}

bool TQzImageConverter::DecodeJPEG2000(const TQzBytes&)
{
    return false;
}

bool TQzImageConverter::DecodeJPEG(const TQzBytes& Data, std::unique_ptr<TQzBitmapData>& Res)
{
    // Cleared first, so a caller never finds an earlier picture in Res after a failure. Only the
    // codec's own exceptions become false; one thrown while the bitmap data is built passes
    // through.
    Res.reset();
    plat::TBitmap32 picture;
    try {
        picture = plat::DecodeJPEG(Data.data(), Data.size());
    } catch (const plat::Exception&) {
        return false;
    }
    // A CMYK JPEG comes through the codec as its RGB colours, in 32-bit
    // data (the codec class would hand out the ink values).
    Res = ToBitmapData(picture, JPEGFormat(Data));
    return true;
}

bool TQzImageConverter::DecodePNG(const TQzBytes& Data, std::unique_ptr<TQzBitmapData>& Res)
{
    Res.reset();
    plat::TBitmap32 picture;
    try {
        picture = plat::DecodePNG(Data.data(), Data.size());
    } catch (const plat::Exception&) {
        return false;
    }
    TGPPixelFormat format = PNGFormat(Data);
    // A 16-bit PNG with colour type 6 maps to the 64-bit format, which has no depth here: the
    // answer is true with Res still null, so callers must test Res as well.
    if (GPPixelFormatBits(format) == 0)
        return true;
    // Palette images: each index replaced by its ARGB palette entry.
    if (format == TGPPixelFormat::gpf8bppIndexed)
        format = TGPPixelFormat::gpf32bppARGB;
    Res = ToBitmapData(picture, format);
    return true;
}

bool TQzImageConverter::DecodeGIF(const TQzBytes& Data, std::unique_ptr<TQzBitmapData>& Res)
{
    Res.reset();
    if (!TQzImage::IsGIF(Data))
        return false;
    // Whatever the file holds (a frame without pixels, no colour table, a
    // size past the decode budget), the answer is False, never an error.
    try {
        TQzGifImage gif;
        plat::TMemoryStream stream(std::string(Data.begin(), Data.end()));
        gif.LoadFromStream(stream);
        // The size is checked before the bitmap is allocated, because a few header bytes can
        // announce a huge picture.
        if (gif.Frames().Count() == 0 || gif.Width() <= 0 || gif.Height() <= 0
            || !plat::TBitmap32::WithinDecodeBudget(gif.Width(), gif.Height()))
            return false;
        // The first frame as an indexed picture of the image's size, each
        // index replaced by its palette entry; the transparent index and the
        // area the frame does not cover are transparent.
        TQzGIFFrame& frame = *gif.Frames()[0];
        const TGIFPalette palette = frame.Palette();
        const TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
        // Without a transparent colour this is -1, which equals no palette index.
        const int transparent = gce && gce->Transparent() ? gce->TransparentColorIndex() : -1;
        auto bitmap = std::make_unique<TQzBitmapData>(gif.Width(), gif.Height(), 32);
        // Clips the frame to the image: a frame 100 wide at left 20 in an image 110 wide gives
        // min(100, 90) = 90 columns. A frame wholly outside gives 0 or less, and the loops do not
        // run.
        const int fw = std::min(frame.Width(), gif.Width() - frame.Left());
        const int fh = std::min(frame.Height(), gif.Height() - frame.Top());
        for (int y = 0; y < fh; ++y) {
            uint8_t* row = bitmap->GetScanLine(frame.Top() + y);
            for (int x = 0; x < fw; ++x) {
                const int v = frame.Pixels(x, y);
                // Skipped pixels keep the bytes the bitmap was created with, so their transparency
                // rests on new bitmap data starting out as zeros.
                if (v == transparent || v >= palette.Length())
                    continue;
                const TGIFColor c = palette[v];
                uint8_t* p = row + (frame.Left() + x) * 4;
                p[0] = c.Blue;
                p[1] = c.Green;
                p[2] = c.Red;
                p[3] = 255;
            }
        }
        Res = std::move(bitmap);
        return true;
    } catch (const plat::Exception&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TQzImageConverter::EncodePNG(TQzBitmapData& ABitmap, TQzBytes& Res)
{
    Res.clear();
    // Depths that GPPixelFormatOf does not know, and empty sizes, are refused before any row is
    // read; Res is then empty.
    if (GPPixelFormatOf(ABitmap.PixelBits()) == TGPPixelFormat::gpfOther || ABitmap.Width() <= 0
        || ABitmap.Height() <= 0)
        return false;
    std::string png;
    if (!WritePNG(ABitmap, png))
        return false;
    Res = ToBytes(png);
    return true;
}

bool TQzImageConverter::EncodeJPEG(TQzBitmapData& ABitmap, TQzBytes& Res)
{
    Res.clear();
    if (GPPixelFormatOf(ABitmap.PixelBits()) == TGPPixelFormat::gpfOther || ABitmap.Width() <= 0
        || ABitmap.Height() <= 0)
        return false;
    // The pixels go through ToBitmap32 whatever their depth, as the JPEG encoder takes only a
    // platform bitmap.
    Res = ToBytes(plat::EncodeJPEG(ToBitmap32(ABitmap), 75));
    return true;
}

void TQzImageConverter::MakeTransparent(plat::TObject*, TQzBytes& Data, plat::String& Ext, uint32_t TransparentColor)
{
    // Zero means that no colour was chosen, so black cannot be named as the transparent colour.
    if (TransparentColor == 0)
        return;
    const bool jpeg = TQzImage::IsJPEG(Data);
    if (!jpeg && !TQzImage::IsPNG(Data))
        return;
    // Byte 25 is the PNG colour type; 4 and 6 are grey and RGB with an alpha channel. Such a
    // picture is encoded anew but no colour is removed from it.
    const bool hasAlpha = !jpeg && Data.size() > 25 && (Data[25] == 4 || Data[25] == 6);
    plat::TBitmap32 b = jpeg ? plat::DecodeJPEG(Data.data(), Data.size()) : plat::DecodePNG(Data.data(), Data.size());
    if (!hasAlpha) {
        // A platform colour value: red in the lowest byte.
        const uint32_t key = 0xFF000000u | (TransparentColor & 0xFF) << 16 | (TransparentColor & 0xFF00)
            | (TransparentColor >> 16 & 0xFF);
        for (int y = 0; y < b.Height(); ++y) {
            uint32_t* row = b.ScanLine(y);
            for (int x = 0; x < b.Width(); ++x)
                if (row[x] == key)
                    row[x] = 0;
        }
    }
    // Data is replaced only after decoding and encoding have succeeded; if a codec throws, both
    // Data and Ext are as they were.
    Data = ToBytes(plat::EncodePNG(b));
    if (jpeg)
        Ext = u"PNG";
}

bool TQzImageConverter::HTMLtoPNG(plat::TObject*, const plat::String& HTML, int32_t MaxWidth, int32_t MaxHeight,
    int32_t PageWidth, int32_t PageHeight, const TQzGetImageData& OnGetImage, TQzBytes& Res, bool PagedMedia)
{
    std::lock_guard<std::mutex> lock(FSection);
    Res.clear();
    QzCanvasDXEnsureStarted();
    // Paged media is drawn straight with CanvasClass; otherwise the matching print class records
    // pages, which ReplayFirstPage plays back.
    TQzDocument doc(PagedMedia ? CanvasClass : CanvasClass->PrintCanvasClass(), true);
    // Captures the caller's handler by reference, which holds because the document does not
    // outlive this call. Without a handler each image comes back as empty data.
    doc.OnGetImage = [&OnGetImage](TQzDocument* Sender, const plat::String& Url, TElement*) {
        return OnGetImage ? OnGetImage(Sender, Url) : TQzBytes();
    };
    // Only the first page is made.
    doc.OnNewPage = [](TQzDocument*, int Page) { return Page <= 0; };
    doc.LazyImageLoading = true;
    doc.SetSharedStyles(false);
    doc.DefaultBackgroundColor = 0xFFFFFFFFu;
    doc.Parse(HTML);
    if (!PagedMedia)
        doc.GeneratePagesForPrint(0, 0, false);
    int32_t w = PageWidth, h = PageHeight;
    TQzPageMeta* page = nullptr;
    if (!PagedMedia) {
        page = doc.Surface->PageCount() > 0 ? dynamic_cast<TQzPageMeta*>(doc.Surface->GetPage(0)) : nullptr;
        if (!page)
            return false;
        // The recorded page decides the size here; PageWidth and PageHeight count only for paged
        // media.
        w = page->WidthPx;
        h = page->HeightPx;
    }
    FitImageSize(w, h, MaxWidth, MaxHeight);
    // Also keeps the scale below from dividing by zero, since a PageWidth of 0 or less leaves w at
    // 0 or less.
    if (w <= 0 || h <= 0)
        return false;
    plat::TBitmap32 picture;
    if (PagedMedia) {
        // Laid out at the page's size, then drawn scaled to the picture;
        // the picture shows the page's first view only.
        doc.LayoutBound = float(PageHeight);
        doc.CalcSize(PageWidth, PageHeight);
        TQzBitmapDX bitmap(w, h, true);
        bitmap.Pixels().Fill(0xFFFFFFFFu);
        // The layout was made at PageWidth, so the drawing is scaled to fit: a page of 800 on a
        // picture of 400 is drawn at 0.5.
        doc.Surface->SetScaleFactor(float(w) / float(PageWidth));
        doc.Draw(&bitmap, plat::TRect { 0, 0, w, h }, plat::TRect { 0, 0, w, h }, 0, 0, 0);
        picture = std::move(bitmap.Pixels());
    } else
        picture = ReplayFirstPage(*page, w, h);
    Res = ToBytes(plat::EncodePNG(picture));
    return true;
}

plat::String TQzImageConverter::HTMLtoSVG(
    const plat::String& HTML, const plat::String& Style, int32_t, int32_t, bool Paged)
{
    QzCanvasDXEnsureStarted();
    TQzDocument doc(TQzRefCanvasClassType::Of<TQzSVGCanvasDX>(), false);
    // Owned by the document's surface, and null if the surface is of another class. The handler
    // below keeps this pointer, so it must not be used beyond the life of doc.
    auto* canvas = dynamic_cast<TQzSVGCanvas*>(doc.Surface.get());
    doc.BeforeElementDraw = [canvas](TElement* E) {
        if (!canvas || !E)
            return;
        // Hands these two attributes from an element to the canvas just before it is drawn; an
        // empty value is not passed on.
        for (const char16_t* name : { u"_toc_id", u"_search_id" }) {
            const plat::String v = E->GetAttribute(name);
            if (!v.empty())
                canvas->CustomAttributes().SetValue(name, v);
        }
    };
    doc.SetSharedStyles(false);
    doc.Parse(HTML);
    // Only paged output yields markup; without Paged the result is an empty string.
    if (!Paged || !canvas)
        return {};
    doc.GeneratePagesForPrint(doc.PageWidthMM, doc.PageHeightMM, false);
    TFastString fs(1048576);
    // The canvas's own style is read after the pages have been generated, so that it includes
    // whatever rules drawing them added. The caller's Style comes first.
    fs.Add(u"<style>").Add(Style).Add(u"text {white-space:pre}\r\n").Add(canvas->Style()).Add(u"</style><body>");
    for (int32_t i = 0; i < doc.Surface->PageCount(); ++i)
        if (auto* page = dynamic_cast<TQzPageSVG*>(doc.Surface->GetPage(i)))
            fs.Add(u"<div class=\"part\">").Add(page->SVG).Add(u"</div>");
    return fs.AsString();
}

// Width must be given. A Height below 1 asks for the height of the laid-out content, which is
// written back to the caller even when the result is empty.
TQzBytes TQzImageConverter::SVGtoEMF(plat::TObject*, const plat::String& SVG, int32_t& Width, int32_t& Height)
{
    // The markup is SVG whatever the program started: its tags must be known.
    QzSVGEnsureStarted();
    QzCanvasGPEnsureStarted();
    TQzDocument doc(TQzCanvasClassType::Of<TQzCanvasGP>(), false);
    doc.SetSharedStyles(false);
    doc.DoubleBuffered = false;
    doc.Parse(SVG);
    doc.CalcSize(plat::TRect { 0, 0, Width, std::max(Height, 1) });
    // Clamped before the cast, because converting a double outside the range of int32_t is
    // undefined. A content height of 120.4 gives 120, while 0.3 rounds to 0 and ends in an empty
    // result.
    if (Height < 1)
        Height = int32_t(std::clamp(std::nearbyint(double(doc.ContentHeight)), 0.0, 2147483647.0));
    if (Width <= 0 || Height <= 0)
        return {};
    // The canvas draws onto a recording that hands every shape to the
    // metafile as it comes.
    TEmfWriter emf(Width, Height);
    {
        // The inner block destroys the recording before Finish is called, so nothing can still be
        // drawing into emf when the metafile is put together.
        plat::TDrawRecording target(Width, Height, emf);
        doc.Draw(&target, plat::TRect { 0, 0, Width, Height }, plat::TRect { 0, 0, Width, Height }, 0, 0, 0);
    }
    return ToBytes(emf.Finish());
}

} // namespace qz

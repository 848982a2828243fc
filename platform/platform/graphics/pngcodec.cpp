// PNG through libpng's simplified API, which keeps libpng's longjmp error
// handling inside libpng and reports failures by return value and message.

#include <bit>
#include <cstring>
#include <vector>

#include <png.h>

#include "platform/core/exceptions.h"
#include "platform/graphics/imagecodecs.h"

namespace plat {

namespace {

// Straight 0xAARRGGBB in native byte order, with and without alpha.
constexpr png_uint_32 FormatARGB32 = std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;

[[noreturn]] void Fail(const png_image& image, const char* what)
{
    throw EImageError(Format(u"PNG %s error: %s", { what, image.message[0] ? image.message : "unknown" }));
}

struct TImage {
    png_image I;
    TImage()
    {
        std::memset(&I, 0, sizeof I);
        I.version = PNG_IMAGE_VERSION;
    }
    ~TImage() { png_image_free(&I); }
};

} // namespace

TBitmap32 DecodePNG(const void* data, size_t size)
{
    TImage image;
    if (!png_image_begin_read_from_memory(&image.I, data, size))
        Fail(image.I, "decode");
    if (uint64_t(image.I.width) * uint64_t(image.I.height) > uint64_t(TBitmap32::MaxBytes / 4))
        throw EImageError(Format(u"PNG decode error: image too large (%u x %u)", { image.I.width, image.I.height }));
    image.I.format = FormatARGB32;
    TBitmap32 bitmap(int(image.I.width), int(image.I.height));
    if (!png_image_finish_read(&image.I, nullptr, bitmap.Data(), bitmap.Stride(), nullptr))
        Fail(image.I, "decode");
    // The bitmap holds straight alpha now; premultiply in place.
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint32_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x)
            row[x] = TBitmap32::Premultiply(row[x]);
    }
    return bitmap;
}

std::string EncodePNG(const TBitmap32& bitmap)
{
    if (bitmap.Empty())
        throw EImageError(u"PNG encode error: the bitmap is empty");
    int w = bitmap.Width(), h = bitmap.Height();
    bool opaque = true;
    for (int y = 0; y < h && opaque; ++y)
        for (int x = 0; x < w && opaque; ++x)
            opaque = (bitmap.ScanLine(y)[x] >> 24) == 255;

    TImage image;
    image.I.width = png_uint_32(w);
    image.I.height = png_uint_32(h);
    std::vector<uint8_t> pixels;
    int stride;
    if (opaque) {
        // Red, green, blue bytes in that order.
        image.I.format = PNG_FORMAT_RGB;
        stride = w * 3;
        pixels.resize(size_t(stride) * size_t(h));
        for (int y = 0; y < h; ++y) {
            const uint32_t* in = bitmap.ScanLine(y);
            uint8_t* out = pixels.data() + size_t(y) * size_t(stride);
            for (int x = 0; x < w; ++x) {
                out[3 * x] = uint8_t(in[x] >> 16);
                out[3 * x + 1] = uint8_t(in[x] >> 8);
                out[3 * x + 2] = uint8_t(in[x]);
            }
        }
    } else {
        image.I.format = FormatARGB32;
        stride = bitmap.Stride();
        pixels.resize(size_t(stride) * size_t(h));
        bitmap.CopyToStraight(pixels.data(), stride);
    }
    // Into a buffer of the largest size the image can take, so that it is
    // compressed once (asking for the size first compresses it twice).
    png_alloc_size_t bytes = PNG_IMAGE_PNG_SIZE_MAX(image.I);
    std::string out(bytes, '\0');
    if (!png_image_write_to_memory(&image.I, out.data(), &bytes, 0, pixels.data(), stride, nullptr))
        Fail(image.I, "encode");
    out.resize(bytes);
    return out;
}

} // namespace plat

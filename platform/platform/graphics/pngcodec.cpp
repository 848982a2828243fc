// PNG read through libpng's simplified API, which keeps libpng's longjmp
// error handling inside libpng and reports failures by return value and
// message; written with zlib alone.

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include <png.h>
#include <zlib.h>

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

namespace {

void PutU32(std::string& Out, uint32_t V)
{
    const char b[4] = { char(V >> 24), char(V >> 16), char(V >> 8), char(V) };
    Out.append(b, 4);
}

// A chunk's CRC covers its type and data, which start At in Out.
void EndChunk(std::string& Out, size_t At)
{
    const size_t n = Out.size() - At - 4;
    const uint32_t crc
        = uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(Out.data() + At), uInt(Out.size() - At)));
    const char len[4] = { char(n >> 24), char(n >> 16), char(n >> 8), char(n) };
    Out.replace(At - 4, 4, len, 4);
    PutU32(Out, crc);
}

// Zlib's deflate over the filtered rows, into a buffer of its own that
// the IDAT chunk takes at the end.
class TDeflater {
public:
    explicit TDeflater(size_t Raw)
    {
        std::memset(&FZ, 0, sizeof FZ);
        // Run-length matches only, at the fastest level: a rendered page or
        // drawing is mostly runs of one colour, which the Sub filter turns
        // into runs of zeros, so longer matches buy few bytes at much time.
        if (deflateInit2(&FZ, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK)
            throw EImageError(u"PNG encode error: zlib could not start");
        Grow(size_t(deflateBound(&FZ, uLong(Raw))) + 64);
    }
    ~TDeflater() { deflateEnd(&FZ); }
    void Write(const uint8_t* Data, size_t Size, bool Last)
    {
        FZ.next_in = const_cast<Bytef*>(Data);
        FZ.avail_in = uInt(Size);
        for (;;) {
            if (FSize - FUsed < 1024)
                Grow(FSize * 2);
            FZ.next_out = FBuffer.get() + FUsed;
            FZ.avail_out = uInt(FSize - FUsed);
            const int r = deflate(&FZ, Last ? Z_FINISH : Z_NO_FLUSH);
            FUsed = FSize - FZ.avail_out;
            if (r == Z_STREAM_END || (!Last && FZ.avail_in == 0 && FZ.avail_out != 0))
                return;
            if (r != Z_OK && r != Z_BUF_ERROR)
                throw EImageError(u"PNG encode error: zlib failed");
        }
    }
    void AppendTo(std::string& Out) const { Out.append(reinterpret_cast<const char*>(FBuffer.get()), FUsed); }

private:
    void Grow(size_t Size)
    {
        std::unique_ptr<uint8_t[]> b(new uint8_t[Size]);
        if (FUsed)
            std::memcpy(b.get(), FBuffer.get(), FUsed);
        FBuffer = std::move(b);
        FSize = Size;
    }
    z_stream FZ;
    std::unique_ptr<uint8_t[]> FBuffer;
    size_t FSize = 0, FUsed = 0;
};

} // namespace

// Written here rather than through libpng, which deflates at zlib's default
// level and tries every filter on every row: a rendered picture is encoded
// at several times the speed this way, a little larger, and decodes to the
// same pixels.
std::string EncodePNG(const TBitmap32& bitmap)
{
    if (bitmap.Empty())
        throw EImageError(u"PNG encode error: the bitmap is empty");
    const int w = bitmap.Width(), h = bitmap.Height();
    bool opaque = true;
    for (int y = 0; y < h && opaque; ++y) {
        const uint32_t* in = bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x)
            if ((in[x] >> 24) != 255) {
                opaque = false;
                break;
            }
    }
    const size_t bpp = opaque ? 3 : 4;
    const size_t rowBytes = size_t(w) * bpp;

    std::string out("\x89PNG\r\n\x1a\n", 8);
    PutU32(out, 13);
    size_t at = out.size();
    out += "IHDR";
    PutU32(out, uint32_t(w));
    PutU32(out, uint32_t(h));
    // 8 bits a sample; truecolour, with alpha unless opaque; deflate; the
    // adaptive filters; not interlaced.
    const char ihdr[5] = { 8, char(opaque ? 2 : 6), 0, 0, 0 };
    out.append(ihdr, 5);
    EndChunk(out, at);

    PutU32(out, 0);
    at = out.size();
    out += "IDAT";
    {
        TDeflater z((rowBytes + 1) * size_t(h));
        // Each row as R, G, B (and A, straight) bytes, then filtered by
        // Sub: each byte less the same sample of the pixel before it.
        std::vector<uint8_t> raw(rowBytes), row(rowBytes + 1);
        row[0] = 1;
        for (int y = 0; y < h; ++y) {
            const uint32_t* in = bitmap.ScanLine(y);
            if (opaque)
                for (int x = 0; x < w; ++x) {
                    raw[3 * size_t(x)] = uint8_t(in[x] >> 16);
                    raw[3 * size_t(x) + 1] = uint8_t(in[x] >> 8);
                    raw[3 * size_t(x) + 2] = uint8_t(in[x]);
                }
            else
                for (int x = 0; x < w; ++x) {
                    const uint32_t c = TBitmap32::Unpremultiply(in[x]);
                    raw[4 * size_t(x)] = uint8_t(c >> 16);
                    raw[4 * size_t(x) + 1] = uint8_t(c >> 8);
                    raw[4 * size_t(x) + 2] = uint8_t(c);
                    raw[4 * size_t(x) + 3] = uint8_t(c >> 24);
                }
            for (size_t i = 0; i < bpp; ++i)
                row[1 + i] = raw[i];
            for (size_t i = bpp; i < rowBytes; ++i)
                row[1 + i] = uint8_t(raw[i] - raw[i - bpp]);
            z.Write(row.data(), row.size(), y + 1 == h);
        }
        z.AppendTo(out);
    }
    EndChunk(out, at);
    PutU32(out, 0);
    at = out.size();
    out += "IEND";
    EndChunk(out, at);
    return out;
}

} // namespace plat

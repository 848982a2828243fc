// PNG read through libpng's simplified API, which keeps libpng's longjmp
// error handling inside libpng and reports failures by return value and
// message; written with zlib alone.

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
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

namespace {

// Reads the chunks before the pixel data; what is too large to decode is
// refused here already.
void BeginRead(TImage& image, const void* data, size_t size)
{
    if (!png_image_begin_read_from_memory(&image.I, data, size))
        Fail(image.I, "decode");
    if (uint64_t(image.I.width) * uint64_t(image.I.height) > uint64_t(TBitmap32::MaxBytes / 4))
        throw EImageError(Format(u"PNG decode error: image too large (%u x %u)", { image.I.width, image.I.height }));
}

} // namespace

TPNGSize ReadPNGSize(const void* data, size_t size)
{
    TImage image;
    BeginRead(image, data, size);
    return { int(image.I.width), int(image.I.height) };
}

TBitmap32 DecodePNG(const void* data, size_t size)
{
    TImage image;
    BeginRead(image, data, size);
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

// One band of rows, filtered and deflated as a piece of a raw deflate
// stream that ends on a byte edge (or, for the last band, ends the stream),
// so that the bands' pieces joined in order are one stream. Zlib's fastest
// level with its ordinary matching: on rendered pages it takes no more time
// than run-length matching alone and writes a third to a half less, since
// text repeats its glyphs along a row.
class TBand {
public:
    void Deflate(const TBitmap32& Bitmap, int Y0, int Y1, bool Opaque, bool Last) noexcept
    {
        try {
            Run(Bitmap, Y0, Y1, Opaque, Last);
        } catch (...) {
            Sound = false;
        }
    }
    // Left uninitialised: only the pages written take memory.
    std::unique_ptr<uint8_t[]> Out;
    size_t Used = 0, Raw = 0;
    uLong Adler = 0;
    bool Sound = false;

private:
    void Run(const TBitmap32& Bitmap, int Y0, int Y1, bool Opaque, bool Last)
    {
        const int w = Bitmap.Width();
        const size_t bpp = Opaque ? 3 : 4, rowBytes = size_t(w) * bpp;
        Raw = (rowBytes + 1) * size_t(Y1 - Y0);
        // Zlib's bound for its whole format, which holds the raw stream and
        // the flush marker's few bytes.
        const size_t room = size_t(compressBound(uLong(Raw))) + 64;
        Out.reset(new uint8_t[room]);
        // Each row as R, G, B (and A, straight) bytes, then filtered by
        // Sub: each byte less the same sample of the pixel before it.
        std::vector<uint8_t> raw(rowBytes), row(rowBytes + 1);
        z_stream z;
        std::memset(&z, 0, sizeof z);
        if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return;
        z.next_out = Out.get();
        z.avail_out = uInt(room);
        Adler = adler32(0, nullptr, 0);
        row[0] = 1;
        bool sound = true;
        for (int y = Y0; y < Y1 && sound; ++y) {
            const uint32_t* in = Bitmap.ScanLine(y);
            if (Opaque)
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
            Adler = adler32(Adler, row.data(), uInt(row.size()));
            z.next_in = row.data();
            z.avail_in = uInt(row.size());
            const bool end = y + 1 == Y1;
            // The bound holds the whole band: one call takes each row.
            const int r = deflate(&z, end ? (Last ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH);
            sound = z.avail_in == 0 && r == (end && Last ? Z_STREAM_END : Z_OK);
        }
        Used = room - z.avail_out;
        Sound = sound;
        deflateEnd(&z);
    }
};

} // namespace

// Written here rather than through libpng, which deflates at zlib's default
// level and tries every filter on every row: a rendered picture is encoded
// at several times the speed this way, a little larger, and decodes to the
// same pixels. A tall picture is deflated in bands on threads of their own
// (as parallel gzip writers do), each band starting afresh: the file grows
// by well under a percent, and a page's picture is written in a fraction of
// the time.
std::string EncodePNG(const TBitmap32& bitmap)
{
    if (bitmap.Empty())
        throw EImageError(u"PNG encode error: the bitmap is empty");
    const int w = bitmap.Width(), h = bitmap.Height();
    // Row by row without an early way out of the row, which the compiler
    // can then test many pixels at a time.
    bool opaque = true;
    for (int y = 0; y < h && opaque; ++y) {
        const uint32_t* in = bitmap.ScanLine(y);
        uint32_t all = 0xFF000000u;
        for (int x = 0; x < w; ++x)
            all &= in[x];
        opaque = (all >> 24) == 255;
    }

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

    // Bands of at least this many pixels: below it a thread costs more
    // than it saves.
    constexpr size_t kBandPixels = 256 * 1024;
    constexpr int kMaxBands = 4;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int bands = int(std::clamp<size_t>(size_t(w) * size_t(h) / kBandPixels, 1,
        std::min<size_t>({ size_t(kMaxBands), size_t(cores), size_t(h) })));
    std::vector<TBand> band(static_cast<size_t>(bands));
    {
        std::vector<std::thread> threads;
        const auto rows = [&](int i) { return int(int64_t(h) * i / bands); };
        const auto deflate = [&](int i) { band[size_t(i)].Deflate(bitmap, rows(i), rows(i + 1), opaque, i + 1 == bands); };
        for (int i = 1; i < bands; ++i)
            try {
                threads.emplace_back(deflate, i);
            } catch (const std::system_error&) {
                // No thread to be had: the band is done here.
                deflate(i);
            }
        deflate(0);
        for (std::thread& t : threads)
            t.join();
    }
    PutU32(out, 0);
    at = out.size();
    out += "IDAT";
    // The zlib header: deflate with a 32 KiB window, fastest level.
    out.append("\x78\x01", 2);
    uLong adler = adler32(0, nullptr, 0);
    for (const TBand& b : band) {
        if (!b.Sound)
            throw EImageError(u"PNG encode error: zlib failed");
        out.append(reinterpret_cast<const char*>(b.Out.get()), b.Used);
        adler = adler32_combine(adler, b.Adler, z_off_t(b.Raw));
    }
    PutU32(out, uint32_t(adler));
    EndChunk(out, at);
    PutU32(out, 0);
    at = out.size();
    out += "IEND";
    EndChunk(out, at);
    return out;
}

} // namespace plat

// JPEG through libjpeg(-turbo). libjpeg reports errors through a callback
// that must not return; ours longjmps back to the setjmp of the function that
// called libjpeg. Those functions hold no objects with destructors, and all
// state lives in a struct owned by the caller, whose destructor releases
// libjpeg's memory: a jump out of libjpeg skips nothing and leaks nothing.

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/core/exceptions.h"
#include "platform/graphics/imagecodecs.h"

namespace plat {

namespace {

constexpr bool LittleEndian = std::endian::native == std::endian::little;

struct TJpegError {
    jpeg_error_mgr Mgr;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr c)
{
    auto* e = reinterpret_cast<TJpegError*>(c->err);
    (*c->err->format_message)(c, e->Message);
    std::longjmp(e->Jump, 1);
}

// libjpeg only warns about damaged or missing data and fills the rest of
// the image with grey; such data is an error here.
void EmitMessage(j_common_ptr c, int level)
{
    if (level >= 0)
        return; // trace messages
    switch (c->err->msg_code) {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL: ErrorExit(c);
    default: c->err->num_warnings++;
    }
}

void InitError(TJpegError& e)
{
    jpeg_std_error(&e.Mgr);
    e.Mgr.error_exit = ErrorExit;
    e.Mgr.emit_message = EmitMessage;
    e.Message[0] = 0;
}

[[noreturn]] void Fail(const TJpegError& e, const char* what)
{
    throw EImageError(Format(u"JPEG %s error: %s", { what, e.Message[0] ? e.Message : "unknown" }));
}

struct TDecoder {
    jpeg_decompress_struct Info;
    TJpegError Err;
    TDecoder()
    {
        std::memset(&Info, 0, sizeof Info);
        InitError(Err);
        Info.err = &Err.Mgr;
    }
    ~TDecoder() { jpeg_destroy_decompress(&Info); }
};

bool Cmyk(const TDecoder& d)
{
    return d.Info.out_color_space == JCS_CMYK;
}

// False with the library's message in d.Err; a header claiming more pixels
// than a decoder makes is refused (TooLarge set) before the library
// allocates its buffers for it.
bool StartDecode(TDecoder& d, const void* data, size_t size, bool& TooLarge)
{
    TooLarge = false;
    if (setjmp(d.Err.Jump))
        return false;
    jpeg_create_decompress(&d.Info);
    jpeg_mem_src(&d.Info, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
    jpeg_read_header(&d.Info, TRUE);
    if (!TBitmap32::WithinDecodeBudget(d.Info.image_width, d.Info.image_height)) {
        TooLarge = true;
        return false;
    }
    if (d.Info.jpeg_color_space == JCS_CMYK || d.Info.jpeg_color_space == JCS_YCCK)
        d.Info.out_color_space = JCS_CMYK;
    else
        d.Info.out_color_space = LittleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    jpeg_start_decompress(&d.Info);
    return true;
}

// Rows go straight into the bitmap, or for CMYK through `cmyk` (4 bytes a
// pixel) and a conversion.
bool DecodeRows(TDecoder& d, TBitmap32& bitmap, uint8_t* cmyk)
{
    if (setjmp(d.Err.Jump))
        return false;
    // Adobe applications write CMYK inverted (255 = no ink) and mark it.
    bool inverted = d.Info.saw_Adobe_marker;
    while (d.Info.output_scanline < d.Info.output_height) {
        uint32_t* out = bitmap.ScanLine(int(d.Info.output_scanline));
        JSAMPROW row = cmyk ? cmyk : reinterpret_cast<JSAMPROW>(out);
        jpeg_read_scanlines(&d.Info, &row, 1);
        if (!cmyk)
            continue;
        for (int x = 0; x < bitmap.Width(); ++x) {
            uint32_t c = cmyk[4 * x], m = cmyk[4 * x + 1], y = cmyk[4 * x + 2], k = cmyk[4 * x + 3];
            if (!inverted)
                c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
            // Now 255 means no ink.
            uint32_t r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
            out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    jpeg_finish_decompress(&d.Info);
    return true;
}

// A growing memory destination of our own: jpeg_mem_dest's buffer cannot
// be freed safely after an error.
struct TDest {
    jpeg_destination_mgr Pub;
    unsigned char* Buffer = nullptr;
    size_t Capacity = 0;
    size_t Length = 0;
};

void InitDest(j_compress_ptr c)
{
    auto* d = reinterpret_cast<TDest*>(c->dest);
    d->Capacity = 65536;
    d->Buffer = static_cast<unsigned char*>(std::malloc(d->Capacity));
    if (!d->Buffer)
        ERREXIT1(c, JERR_OUT_OF_MEMORY, 0);
    d->Pub.next_output_byte = d->Buffer;
    d->Pub.free_in_buffer = d->Capacity;
}

boolean GrowDest(j_compress_ptr c)
{
    auto* d = reinterpret_cast<TDest*>(c->dest);
    size_t grown = d->Capacity * 2;
    auto* b = static_cast<unsigned char*>(std::realloc(d->Buffer, grown));
    if (!b)
        ERREXIT1(c, JERR_OUT_OF_MEMORY, 0);
    d->Buffer = b;
    d->Pub.next_output_byte = b + d->Capacity;
    d->Pub.free_in_buffer = grown - d->Capacity;
    d->Capacity = grown;
    return TRUE;
}

void TermDest(j_compress_ptr c)
{
    auto* d = reinterpret_cast<TDest*>(c->dest);
    d->Length = d->Capacity - d->Pub.free_in_buffer;
}

struct TEncoder {
    jpeg_compress_struct Info;
    TJpegError Err;
    TDest Dest;
    TEncoder()
    {
        std::memset(&Info, 0, sizeof Info);
        InitError(Err);
        Info.err = &Err.Mgr;
        Dest.Pub.init_destination = InitDest;
        Dest.Pub.empty_output_buffer = GrowDest;
        Dest.Pub.term_destination = TermDest;
    }
    ~TEncoder()
    {
        jpeg_destroy_compress(&Info);
        std::free(Dest.Buffer);
    }
};

// `row` takes one row of straight pixels at a time.
bool Encode(TEncoder& e, const TBitmap32& bitmap, int quality, uint32_t* row)
{
    if (setjmp(e.Err.Jump))
        return false;
    jpeg_create_compress(&e.Info);
    e.Info.dest = &e.Dest.Pub;
    e.Info.image_width = JDIMENSION(bitmap.Width());
    e.Info.image_height = JDIMENSION(bitmap.Height());
    e.Info.input_components = 4;
    e.Info.in_color_space = LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(&e.Info);
    jpeg_set_quality(&e.Info, quality, TRUE);
    jpeg_start_compress(&e.Info, TRUE);
    while (e.Info.next_scanline < e.Info.image_height) {
        const uint32_t* in = bitmap.ScanLine(int(e.Info.next_scanline));
        for (int x = 0; x < bitmap.Width(); ++x)
            row[x] = TBitmap32::Unpremultiply(in[x]);
        JSAMPROW r = reinterpret_cast<JSAMPROW>(row);
        jpeg_write_scanlines(&e.Info, &r, 1);
    }
    jpeg_finish_compress(&e.Info);
    return true;
}

} // namespace

TBitmap32 DecodeJPEG(const void* data, size_t size)
{
    TDecoder d;
    bool tooLarge = false;
    if (!StartDecode(d, data, size, tooLarge)) {
        if (tooLarge)
            throw EImageError(Format(u"JPEG decode error: image too large (%u x %u)",
                { d.Info.image_width, d.Info.image_height }));
        Fail(d.Err, "decode");
    }
    uint32_t w = d.Info.output_width, h = d.Info.output_height;
    TBitmap32 bitmap { int(w), int(h) };
    std::vector<uint8_t> cmyk(Cmyk(d) ? size_t(w) * 4 : 0);
    if (!DecodeRows(d, bitmap, cmyk.empty() ? nullptr : cmyk.data()))
        Fail(d.Err, "decode");
    return bitmap;
}

std::string EncodeJPEG(const TBitmap32& bitmap, int quality)
{
    if (quality < 1 || quality > 100)
        throw EArgumentException(Format(u"Invalid JPEG quality %d", { quality }));
    if (bitmap.Empty())
        throw EImageError(u"JPEG encode error: the bitmap is empty");
    if (bitmap.Width() > JPEG_MAX_DIMENSION || bitmap.Height() > JPEG_MAX_DIMENSION)
        throw EImageError(Format(u"JPEG encode error: image too large (%d x %d)", { bitmap.Width(), bitmap.Height() }));
    TEncoder e;
    std::vector<uint32_t> row(size_t(bitmap.Width()));
    if (!Encode(e, bitmap, quality, row.data()))
        Fail(e.Err, "encode");
    return std::string(reinterpret_cast<const char*>(e.Dest.Buffer), e.Dest.Length);
}

} // namespace plat

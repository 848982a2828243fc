#pragma once
// PNG and JPEG decoding to premultiplied 32-bit bitmaps and encoding from
// them. Data that is not an image of the format, damaged or cut short raises
// EImageError with the codec's reason; nothing is half-decoded.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics/bitmap32.h"

namespace plat {

// Any PNG: palette, grey, 16-bit, interlaced, with or without transparency.
TBitmap32 DecodePNG(const void* data, size_t size);
// The pixel size from the chunks before the pixel data, which are checked
// as DecodePNG checks them; the pixels are not read (data damaged past
// those chunks still fails in DecodePNG).
struct TPNGSize {
    int Width = 0, Height = 0;
};
TPNGSize ReadPNGSize(const void* data, size_t size);
// Baseline and progressive JPEG in grey, YCbCr or CMYK; the result is opaque.
TBitmap32 DecodeJPEG(const void* data, size_t size);

inline TBitmap32 DecodePNG(std::string_view bytes)
{
    return DecodePNG(bytes.data(), bytes.size());
}
inline TBitmap32 DecodeJPEG(std::string_view bytes)
{
    return DecodeJPEG(bytes.data(), bytes.size());
}

// PNG with alpha (an opaque bitmap is written without an alpha channel).
// An empty bitmap raises EImageError.
std::string EncodePNG(const TBitmap32& bitmap);
// A PNG of a picture handed over in parts, so that it need not be held
// whole: the same bytes as EncodePNG of the whole picture. The writer asks
// for the rows it wants next (the parts of its bands in turn) and deflates
// each part on a thread of its band while the caller makes the next one.
class TPNGWriter {
public:
    // Raises EImageError for an empty size.
    TPNGWriter(int Width, int Height);
    ~TPNGWriter();
    TPNGWriter(const TPNGWriter&) = delete;
    TPNGWriter& operator=(const TPNGWriter&) = delete;
    // The rows Top..Top+Count-1 (at most MaxRows of them) to hand over
    // next; false once every row has been asked for.
    bool NextRows(int MaxRows, int& Top, int& Count);
    // The rows NextRows gave last: rows First.. of Part, which is as wide as
    // the picture. The writer keeps Part until they are deflated; it waits
    // only while the band holds a few parts its thread has not begun.
    void Put(TBitmap32&& Part, int First);
    // The pixels of a part already deflated (a few are kept), for the
    // caller's next part: memory taken again, which fresh memory would not
    // be, is not cleared by the system page by page first. Empty when none
    // is kept.
    TBitmap32 TakeSpare();
    // The file. Raises EImageError unless every row was handed over.
    std::string Finish();

private:
    struct TState;
    std::unique_ptr<TState> F;
};

// The Adler-32 checksum of Size bytes continued from Adler (1 to start):
// what zlib's adler32 answers, worked out many bytes at a time by
// libdeflate. A picture's rows are summed beside being deflated, and zlib's
// own sum, a byte at a time, took a tenth of that work.
uint32_t Adler32(uint32_t Adler, const void* Data, size_t Size);

// JPEG of the pixels' straight colours (alpha is dropped) at a quality of
// 1..100 (EArgumentException otherwise). An empty bitmap raises EImageError.
std::string EncodeJPEG(const TBitmap32& bitmap, int quality = 90);

} // namespace plat

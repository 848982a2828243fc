#pragma once
// A 32-bit premultiplied ARGB pixel buffer, the bitmap every drawing back end
// and image codec exchanges.
//
// Memory layout: rows top-down, Stride() = Width() * 4 bytes, no padding;
// each pixel one native-endian uint32_t 0xAARRGGBB whose red, green and blue
// are already multiplied by alpha (red 255 at alpha 128 is stored as red 128).
// That is exactly cairo's CAIRO_FORMAT_ARGB32, so a back end can wrap Data()
// in an image surface with Width(), Height() and Stride() without copying.
//
// Colours handed to Fill and FillRect are straight (not premultiplied)
// 0xAARRGGBB values, as the drawing model's colours are; Pixel and SetPixel
// read and write the stored, premultiplied value.
//
// Layer: platform, the first of the three bitmap layers. Here the pixel
// buffer itself, our stand-in for the platform's bitmap: memory, size,
// fills and pixel access. Operations over the pixels of whole 32-bit
// bitmaps (blurs, shadows, alpha) are in htmlgraph; the drawing model's
// bitmap objects and rasters of other depths are in qzcanvas/bitmap.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

class TBitmap32 {
public:
    // The largest buffer, in bytes; larger sizes raise EArgumentException.
    static constexpr int64_t MaxBytes = 0x7FFFFFFF;
    // The most pixels a decoder makes for a picture from outside (64 Mpx,
    // 256 MiB at 4 bytes a pixel): a header of a few bytes may claim any
    // size, and the claim is refused before anything is allocated for it.
    static constexpr int64_t MaxDecodedPixels = int64_t(1) << 26;
    static bool WithinDecodeBudget(int64_t width, int64_t height)
    {
        return width >= 0 && height >= 0 && width * height <= MaxDecodedPixels;
    }

    TBitmap32() = default;
    // A bitmap of transparent pixels (0); negative or too large sizes raise
    // EArgumentException.
    TBitmap32(int width, int height);
    // A bitmap filled with the straight colour `color`.
    TBitmap32(int width, int height, uint32_t color);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Stride() const { return FWidth * 4; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    // New size; every pixel becomes transparent.
    void SetSize(int width, int height);

    // The first byte of the top row (nullptr for an empty bitmap).
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(FPixels.data()); }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(FPixels.data()); }
    uint32_t* ScanLine(int y) { return FPixels.data() + size_t(y) * size_t(FWidth); }
    const uint32_t* ScanLine(int y) const { return FPixels.data() + size_t(y) * size_t(FWidth); }

    // The stored (premultiplied) pixel; 0 outside the bitmap.
    uint32_t Pixel(int x, int y) const;
    // Stores a premultiplied pixel; nothing outside the bitmap.
    void SetPixel(int x, int y, uint32_t premultiplied);

    // Fills the whole bitmap, or the rectangle left..right-1, top..bottom-1
    // clipped to the bitmap, with the straight colour premultiplied.
    void Fill(uint32_t color);
    void FillRect(int left, int top, int right, int bottom, uint32_t color);

    // Copies the pixels of src's rectangle (right and bottom exclusive) to
    // (destX, destY) of this bitmap, unblended. The rectangle is clipped to
    // the source and the destination; src may be this bitmap, also when the
    // areas overlap.
    void CopyRect(const TBitmap32& src, int left, int top, int right, int bottom, int destX, int destY);

    // Exchange with straight-alpha 0xAARRGGBB pixels (decoders, encoders,
    // bitmap data): rows of `stride` bytes, top-down.
    void AssignStraight(int width, int height, const void* pixels, int stride);
    void CopyToStraight(void* dest, int stride) const;

    // One pixel from straight to premultiplied alpha, each channel rounded
    // to the nearest value, and back (channels above alpha are clamped).
    static uint32_t Premultiply(uint32_t straight);
    static uint32_t Unpremultiply(uint32_t premultiplied);

private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<uint32_t> FPixels;
};

} // namespace plat

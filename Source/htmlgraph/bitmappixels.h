#pragma once
// Pixel-level helpers on 32-bit bitmaps: platform colours to ARGB, creating
// and filling bitmaps with premultiplied colours, and setting alpha.
//
// Pixels are 0xAARRGGBB words (blue, green, red, alpha in memory) in rows
// top-down, as the platform's bitmaps and cairo's ARGB32 surfaces keep them.
// Colours handed to the fills are straight; what they store is
// premultiplied (red 255 at alpha 128 is stored as red 128).
//
// Layer: htmlgraph, the second of the three bitmap layers: operations on the
// pixels of 32-bit premultiplied bitmaps (plat::TBitmap32, or any memory a
// TBitmapPixels describes). The buffer itself is the platform layer's
// (platform/bitmap32); bitmap objects of the drawing model and rasters of
// other depths are qzcanvas/bitmap's.

#include <cstddef>
#include <cstdint>

#include "platform/graphics/bitmap32.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/syscolors.h"

namespace qz {

// The pixels of a bitmap as these operations see them: the first byte of
// the top row, the size, the bytes from one row to the next and the bits a
// pixel. Made implicitly from a platform bitmap; other pixel memory (an image
// surface with padded rows, say) is described by hand.
struct TBitmapPixels {
    uint8_t* Bits = nullptr;
    int Width = 0;
    int Height = 0;
    int Stride = 0;
    int PixelBits = 32;

    TBitmapPixels() = default;
    TBitmapPixels(plat::TBitmap32& bitmap)
        : Bits(bitmap.Data())
        , Width(bitmap.Width())
        , Height(bitmap.Height())
        , Stride(bitmap.Stride())
    {
    }
    TBitmapPixels(uint8_t* bits, int width, int height, int stride, int pixelBits = 32)
        : Bits(bits)
        , Width(width)
        , Height(height)
        , Stride(stride)
        , PixelBits(pixelBits)
    {
    }
    uint32_t* ScanLine(int y) const { return reinterpret_cast<uint32_t*>(Bits + ptrdiff_t(y) * Stride); }
};

// A platform colour (0x00BBGGRR, or a system colour when negative) as opaque
// ARGB.
uint32_t ColorToARGB(plat::TColor color);

// A 32-bit bitmap of the size (a width or height of 0 or less stays 0),
// filled with `color` premultiplied unless the colour is 0 (transparent).
plat::TBitmap32 CreateBitmap32(int width, int height, uint32_t color);

// Fills the rectangle (right and bottom exclusive, clipped to the bitmap)
// with the colour premultiplied.
void FillBitmapRect(const TBitmapPixels& bitmap, const plat::TRect& r, uint32_t color);
// The same on a block of width x height pixels without row padding; a
// rectangle across whole rows is filled in one run.
void FillPixelsRect(uint32_t* pixels, int width, int height, const plat::TRect& r, uint32_t color);

// Sets the alpha byte of every pixel; red, green and blue stay as they are.
void SetBitmapAlpha(const TBitmapPixels& bitmap, uint8_t alpha);
// The same for every pixel whose low 24 bits differ from `keyColor`
// (0x00RRGGBB); pixels of the key colour keep their alpha.
void SetBitmapAlphaExcept(const TBitmapPixels& bitmap, uint8_t alpha, uint32_t keyColor);

} // namespace qz

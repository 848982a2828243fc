// Layer: htmlgraph (pixel operations on 32-bit bitmaps; the three bitmap
// layers are described in bitmappixels.h).

#include "htmlgraph/bitmappixels.h"

#include <algorithm>
#include <climits>

#include "qzutils/colorutils.h"
#include "qzutils/numutils.h"

namespace qz {

// Converts colours and writes them, or just an alpha value, straight into 32-bit pixel memory. The
// fills meet in FillBitmapRect, which clips, premultiplies once and hands runs to FillCardinals;
// the alpha setters go through ForEachPixel and touch only the visible width of each row.
uint32_t ColorToARGB(plat::TColor color)
{
    return ColorToOpaqueARGB(color);
}

plat::TBitmap32 CreateBitmap32(int width, int height, uint32_t color)
{
    plat::TBitmap32 bitmap(std::max(width, 0), std::max(height, 0));
    if (color != 0)
        FillBitmapRect(bitmap, plat::TRect(0, 0, bitmap.Width(), bitmap.Height()), color);
    return bitmap;
}

void FillBitmapRect(const TBitmapPixels& bitmap, const plat::TRect& r, uint32_t color)
{
    const int left = std::max(r.Left, 0), right = std::min(r.Right, bitmap.Width);
    const int top = std::max(r.Top, 0), bottom = std::min(r.Bottom, bitmap.Height);
    if (top >= bottom || left >= right)
        return;
    const uint32_t p = plat::TBitmap32::Premultiply(color);
    const int64_t run = int64_t(bottom - top) * bitmap.Width;
    // Full-width rows without padding form one block and are filled in a single call. The pixel
    // count must fit the int that is passed on; larger areas fall through to the row loop.
    if (left == 0 && right == bitmap.Width && bitmap.Stride == bitmap.Width * 4 && run <= INT_MAX) {
        FillCardinals(p, bitmap.ScanLine(top), int(run));
        return;
    }
    for (int y = top; y < bottom; ++y)
        FillCardinals(p, bitmap.ScanLine(y) + left, right - left);
}

void FillPixelsRect(uint32_t* pixels, int width, int height, const plat::TRect& r, uint32_t color)
{
    FillBitmapRect(TBitmapPixels(reinterpret_cast<uint8_t*>(pixels), width, height, width * 4), r, color);
}

namespace {

template <class F> void ForEachPixel(const TBitmapPixels& bitmap, F f)
{
    for (int y = 0; y < bitmap.Height; ++y) {
        uint32_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width; ++x)
            row[x] = f(row[x]);
    }
}

} // namespace

void SetBitmapAlpha(const TBitmapPixels& bitmap, uint8_t alpha)
{
    const uint32_t a = uint32_t(alpha) << 24;
    // Colour bytes are not rescaled to the new alpha: 0x80800000 set to alpha 255 becomes
    // 0xFF800000.
    ForEachPixel(bitmap, [a](uint32_t p) { return (p & 0xFFFFFF) | a; });
}

void SetBitmapAlphaExcept(const TBitmapPixels& bitmap, uint8_t alpha, uint32_t keyColor)
{
    // The key's own alpha is masked off, so 0xFF00FF00 and 0x0000FF00 select the same pixels.
    const uint32_t a = uint32_t(alpha) << 24, key = keyColor & 0xFFFFFF;
    ForEachPixel(bitmap, [a, key](uint32_t p) { return (p & 0xFFFFFF) == key ? p : (p & 0xFFFFFF) | a; });
}

} // namespace qz

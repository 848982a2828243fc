// Layer: platform (the 32-bit pixel buffer; the three bitmap layers are
// described in bitmap32.h).

#include "platform/graphics/bitmap32.h"

#include <algorithm>
#include <cstring>

#include "platform/core/exceptions.h"

namespace plat {

namespace {

void CheckSize(int width, int height)
{
    // The product is formed in 64 bits, since two large int sides would overflow before the
    // comparison. The limit is 536,870,911 pixels: 30000 x 20000 makes 600,000,000 and is refused.
    if (width < 0 || height < 0 || int64_t(width) * int64_t(height) > TBitmap32::MaxBytes / 4)
        throw EArgumentException(u"Invalid bitmap size %d x %d", { width, height });
}

// round(c * a / 255) for 8-bit c and a, without a division.
inline uint32_t MulDiv255(uint32_t c, uint32_t a)
{
    // For c = 200 and a = 100, t is 20128, t >> 8 is 78 and (20128 + 78) >> 8 gives 78, the
    // rounded value of 78.43.
    uint32_t t = c * a + 128;
    return (t + (t >> 8)) >> 8;
}

} // namespace

TBitmap32::TBitmap32(int width, int height)
{
    SetSize(width, height);
}

TBitmap32::TBitmap32(int width, int height, uint32_t color)
    : TBitmap32(width, height)
{
    Fill(color);
}

void TBitmap32::SetSize(int width, int height)
{
    // Checked before anything changes, so a refused size leaves the old bitmap as it was. The
    // assign below may move the memory, which ends the use of earlier Data and ScanLine pointers.
    CheckSize(width, height);
    FPixels.assign(size_t(width) * size_t(height), 0);
    FWidth = width;
    FHeight = height;
}

uint32_t TBitmap32::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return 0;
    return ScanLine(y)[x];
}

void TBitmap32::SetPixel(int x, int y, uint32_t premultiplied)
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return;
    ScanLine(y)[x] = premultiplied;
}

void TBitmap32::Fill(uint32_t color)
{
    std::fill(FPixels.begin(), FPixels.end(), Premultiply(color));
}

void TBitmap32::FillRect(int left, int top, int right, int bottom, uint32_t color)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, FWidth);
    bottom = std::min(bottom, FHeight);
    if (left >= right || top >= bottom)
        return;
    uint32_t p = Premultiply(color);
    // Rows follow each other without padding, so a full-width band is one run. ScanLine(bottom) is
    // one past its end, also when bottom equals the height.
    if (left == 0 && right == FWidth) {
        std::fill(ScanLine(top), ScanLine(bottom), p);
        return;
    }
    for (int y = top; y < bottom; ++y)
        std::fill(ScanLine(y) + left, ScanLine(y) + right, p);
}

void TBitmap32::CopyRect(const TBitmap32& src, int left, int top, int right, int bottom, int destX, int destY)
{
    // A negative start is cut to 0 and the other side's start moves with it.
    auto clipStart = [](int& start, int& other) {
        if (start < 0) {
            other -= start;
            start = 0;
        }
    };
    // Clip against the source, then against the destination.
    clipStart(left, destX);
    clipStart(top, destY);
    right = std::min(right, src.FWidth);
    bottom = std::min(bottom, src.FHeight);
    // This step can only raise left and top, so the source start stays inside the source. With
    // left = -2 and destX = -5, the first clip gives left 0 and destX -3, this one left 3 and
    // destX 0.
    clipStart(destX, left);
    clipStart(destY, top);
    right = std::min(right, left + (FWidth - destX));
    bottom = std::min(bottom, top + (FHeight - destY));
    if (left >= right || top >= bottom)
        return;
    size_t bytes = size_t(right - left) * 4;
    int rows = bottom - top;
    // Overlapping copies within one bitmap go bottom-up when moving down.
    bool backwards = &src == this && destY > top;
    for (int i = 0; i < rows; ++i) {
        int r = backwards ? rows - 1 - i : i;
        // When source and destination are the same row, the two ranges can overlap sideways;
        // memmove allows that, memcpy would not.
        std::memmove(ScanLine(destY + r) + destX, src.ScanLine(top + r) + left, bytes);
    }
}

void TBitmap32::AssignStraight(int width, int height, const void* pixels, int stride)
{
    // Clears this bitmap first, so pixels must not point into its own memory.
    SetSize(width, height);
    const auto* base = static_cast<const uint8_t*>(pixels);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = base + ptrdiff_t(y) * stride;
        uint32_t* out = ScanLine(y);
        for (int x = 0; x < width; ++x) {
            uint32_t p;
            // Copied bytewise because a row of foreign memory need not be aligned for uint32_t.
            std::memcpy(&p, row + size_t(x) * 4, 4);
            out[x] = Premultiply(p);
        }
    }
}

void TBitmap32::CopyToStraight(void* dest, int stride) const
{
    auto* base = static_cast<uint8_t*>(dest);
    for (int y = 0; y < FHeight; ++y) {
        // Only Width() * 4 bytes of each row are written; anything between them and the next
        // stride keeps its content.
        uint8_t* row = base + ptrdiff_t(y) * stride;
        const uint32_t* in = ScanLine(y);
        for (int x = 0; x < FWidth; ++x) {
            uint32_t p = Unpremultiply(in[x]);
            std::memcpy(row + size_t(x) * 4, &p, 4);
        }
    }
}

// Applies f(channel, alpha) to red, green and blue; opaque and fully
// transparent pixels need no arithmetic.
template <class F> static uint32_t MapColorChannels(uint32_t p, F f)
{
    uint32_t a = p >> 24;
    if (a == 255)
        return p;
    // Also keeps Unpremultiply from dividing by zero. The colour of a transparent pixel is lost
    // here: 0x00FF0000 becomes 0.
    if (a == 0)
        return 0;
    return (a << 24) | (f((p >> 16) & 0xFF, a) << 16) | (f((p >> 8) & 0xFF, a) << 8) | f(p & 0xFF, a);
}

uint32_t TBitmap32::Premultiply(uint32_t straight)
{
    return MapColorChannels(straight, MulDiv255);
}

uint32_t TBitmap32::Unpremultiply(uint32_t premultiplied)
{
    // Half of alpha is added to round: channel 60 at alpha 100 gives (15300 + 50) / 100 = 153. A
    // channel of 200 at the same alpha would give 510 and is held at 255.
    return MapColorChannels(
        premultiplied, [](uint32_t c, uint32_t a) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); });
}

} // namespace plat

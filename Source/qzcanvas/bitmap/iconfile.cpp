/*
 * Builds icon files in memory, byte by byte, from a premultiplied bitmap or an image-list entry.
 * QzImageListItemToIcon picks the entry and, for a list that is neither transparent nor
 * alpha-bearing, blends it over the background first. Everything ends in QzWriteICOFile, which
 * writes the directory, the bitmap header, the colours and the mask in that order.
 */
#include "qzcanvas/bitmap/iconfile.h"

#include <algorithm>

#include "platform/core/exceptions.h"

namespace qz {

namespace {

void U16(TQzBytes& B, uint32_t V)
{
    B.push_back(uint8_t(V));
    B.push_back(uint8_t(V >> 8));
}

void U32(TQzBytes& B, uint32_t V)
{
    U16(B, V & 0xFFFF);
    U16(B, V >> 16);
}

} // namespace

TQzBytes QzWriteICOFile(const plat::TBitmap32* Image)
{
    TQzBytes b;
    const bool one = Image && !Image->Empty();
    U16(b, 0);
    U16(b, 1);
    U16(b, one ? 1 : 0);
    if (!one)
        return b;
    const uint32_t w = uint32_t(Image->Width()), h = uint32_t(Image->Height());
    // Mask rows are padded to whole 32-bit words: w = 33 gives 64 / 32 * 4 = 8 bytes.
    const uint32_t maskStride = (w + 31) / 32 * 4;
    const uint32_t dib = 40 + w * h * 4 + maskStride * h;
    // One byte cannot hold 256, and the icon format reads 0 as 256.
    b.push_back(uint8_t(w >= 256 ? 0 : w));
    b.push_back(uint8_t(h >= 256 ? 0 : h));
    b.push_back(0); // colours
    b.push_back(0);
    U16(b, 1); // planes
    U16(b, 32);
    U32(b, dib);
    // The bitmap starts after the 6-byte directory header and its single 16-byte entry.
    U32(b, 22);
    // The bitmap is twice as high: the colours, then the mask.
    U32(b, 40);
    U32(b, w);
    U32(b, h * 2);
    U16(b, 1);
    U16(b, 32);
    U32(b, 0);
    U32(b, w * h * 4 + maskStride * h);
    for (int i = 0; i < 4; ++i)
        U32(b, 0);
    // The test comes before the decrement, so row 0 is written and the unsigned counter still ends
    // the loop.
    for (uint32_t y = h; y-- > 0;)
        for (uint32_t x = 0; x < w; ++x)
            U32(b, plat::TBitmap32::Unpremultiply(Image->Pixel(int(x), int(y))));
    for (uint32_t y = h; y-- > 0;) {
        TQzBytes row(maskStride, 0);
        // The leftmost pixel takes the highest bit: x = 10 sets 0x20 in row[1].
        for (uint32_t x = 0; x < w; ++x)
            if ((Image->Pixel(int(x), int(y)) >> 24) == 0)
                row[x / 8] |= uint8_t(0x80u >> (x % 8));
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

bool QzImageListHasAlpha(const plat::TImageList& List)
{
    if (List.Count() > 0)
        return List.ImageBits() == 32;
    return List.ColorDepth == plat::TColorDepth::cd32Bit;
}

TQzBytes QzImageListItemToIcon(plat::TObject* ImageList, int32_t Index)
{
    // A null pointer also fails the cast and throws.
    auto* list = dynamic_cast<plat::TImageList*>(ImageList);
    if (!list)
        throw plat::EInvalidCast(u"Invalid class typecast");
    if (Index < 0 || Index >= list->Count())
        return QzWriteICOFile(nullptr);
    const bool transparent = list->DrawingStyle == plat::TDrawingStyle::dsTransparent || QzImageListHasAlpha(*list);
    if (transparent)
        return QzWriteICOFile(&list->Image(Index));
    // Drawn over the background, opaque.
    plat::TBitmap32 opaque = list->Image(Index);
    const uint32_t bk = list->BkColor == plat::clNone ? 0xFF000000u : (list->BkColor | 0xFF000000u);
    for (int32_t y = 0; y < opaque.Height(); ++y) {
        uint32_t* row = opaque.ScanLine(y);
        for (int32_t x = 0; x < opaque.Width(); ++x) {
            const uint32_t s = row[x], a = s >> 24;
            uint32_t out = 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                // The entry is already premultiplied, so only the background is weighted; adding
                // 127 rounds to nearest. With a = 128, s = 128 and background 100 this gives 128 +
                // 12827 / 255 = 178.
                const uint32_t c = ((s >> shift) & 0xFF) + (((bk >> shift) & 0xFF) * (255 - a) + 127) / 255;
                // Without the limit, a colour larger than its alpha could carry into the next
                // channel.
                out |= std::min<uint32_t>(c, 255) << shift;
            }
            row[x] = out;
        }
    }
    return QzWriteICOFile(&opaque);
}

} // namespace qz

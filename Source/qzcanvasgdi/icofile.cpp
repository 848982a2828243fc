/*
 * Turns the bytes of an icon file into one bitmap. ReadICOFile checks the header, picks a
 * directory entry and passes its bytes to the PNG decoder or to ReadDIB, which reads the colour
 * rows and, where needed, the mask. A failed check throws plat::EReadError through Bad, and the
 * PNG decoder's EImageError is converted to the same type.
 */
#include "qzcanvasgdi/icofile.h"

#include <cstring>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/graphics/imagecodecs.h"

namespace qz {

namespace {

[[noreturn]] void Bad(const char16_t* What)
{
    throw plat::EReadError(plat::String(u"Invalid icon file: ") + What);
}

struct TReader {
    const TQzBytes& B;
    // Little-endian: the bytes 0x34 0x12 give 0x1234. A read past the end throws, also for U32,
    // which is made of two of these.
    uint32_t U16(size_t At) const
    {
        if (At + 2 > B.size())
            Bad(u"truncated");
        return uint32_t(B[At]) | uint32_t(B[At + 1]) << 8;
    }
    uint32_t U32(size_t At) const { return U16(At) | U16(At + 2) << 16; }
};

plat::TBitmap32 ReadDIB(const TQzBytes& B, size_t Offset, size_t Size)
{
    const TReader r { B };
    const size_t header = r.U32(Offset);
    if (header < 40)
        Bad(u"bitmap header");
    const int32_t w = int32_t(r.U32(Offset + 4));
    const int32_t h2 = int32_t(r.U32(Offset + 8));
    const uint32_t bits = r.U16(Offset + 14);
    const uint32_t compression = r.U32(Offset + 16);
    uint32_t colors = r.U32(Offset + 32);
    // The height field counts colour rows and mask rows together, so its limit is twice that of
    // the width. Negative heights are refused.
    if (w <= 0 || h2 <= 0 || w > 4096 || h2 > 8192)
        Bad(u"bitmap size");
    if (compression != 0)
        Bad(u"compressed bitmap");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        Bad(u"bit depth");
    const int32_t h = h2 / 2;
    // A count of zero means a full palette, 16 entries at 4 bits.
    if (bits <= 8 && colors == 0)
        colors = 1u << bits;
    const size_t palette = Offset + header;
    const size_t xorRows = palette + (bits <= 8 ? size_t(colors) * 4 : 0);
    // Rows are padded to whole 32-bit words: 17 pixels at 24 bits are 408 bits, so 13 words or 52
    // bytes, and their mask row takes 4 bytes.
    const size_t xorStride = (size_t(w) * bits + 31) / 32 * 4;
    const size_t andStride = (size_t(w) + 31) / 32 * 4;
    const size_t andRows = xorRows + xorStride * size_t(h);
    const size_t end = andRows + andStride * size_t(h);
    // The palette and both sets of rows end at or before this position, so the loops below index
    // them without further bounds checks.
    if (end > Offset + Size || end > B.size())
        Bad(u"bitmap past the data");

    std::vector<uint32_t> straight(size_t(w) * size_t(h));
    bool anyAlpha = false;
    for (int32_t y = 0; y < h; ++y) {
        // Rows are stored bottom up, so the last one in the data is y = 0.
        const uint8_t* row = B.data() + xorRows + xorStride * size_t(h - 1 - y);
        for (int32_t x = 0; x < w; ++x) {
            uint32_t c;
            if (bits == 32) {
                c = uint32_t(row[4 * x]) | uint32_t(row[4 * x + 1]) << 8 | uint32_t(row[4 * x + 2]) << 16
                    | uint32_t(row[4 * x + 3]) << 24;
                anyAlpha = anyAlpha || (c >> 24) != 0;
            } else if (bits == 24) {
                c = uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8 | uint32_t(row[3 * x + 2]) << 16 | 0xFF000000u;
            } else {
                const size_t bit = size_t(x) * bits;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 starts at bit 12,
                // which is byte 1 shifted by 0, its low half.
                const uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                if (index >= colors)
                    Bad(u"colour index");
                const uint8_t* p = B.data() + palette + 4 * index;
                c = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | 0xFF000000u;
            }
            straight[size_t(y) * size_t(w) + size_t(x)] = c;
        }
    }
    // A 32-bit image with some non-zero alpha keeps its own alpha, and its mask is not applied.
    if (bits != 32 || !anyAlpha)
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* mask = B.data() + andRows + andStride * size_t(h - 1 - y);
            for (int32_t x = 0; x < w; ++x) {
                uint32_t& c = straight[size_t(y) * size_t(w) + size_t(x)];
                c = (mask[x / 8] >> (7 - x % 8)) & 1 ? 0 : (c | 0xFF000000u);
            }
        }
    plat::TBitmap32 bitmap;
    bitmap.AssignStraight(w, h, straight.data(), w * 4);
    return bitmap;
}

} // namespace

plat::TBitmap32 ReadICOFile(const TQzBytes& B)
{
    const TReader r { B };
    if (B.size() < 6 || r.U16(0) != 0 || r.U16(2) != 1)
        Bad(u"header");
    const uint32_t count = r.U16(4);
    if (count == 0)
        Bad(u"no images");
    size_t best = 0;
    uint64_t bestArea = 0;
    uint32_t bestBits = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t e = 6 + 16 * size_t(i);
        if (e + 16 > B.size())
            Bad(u"directory");
        // 0 stands for 256.
        const uint64_t w = B[e] ? B[e] : 256, h = B[e + 1] ? B[e + 1] : 256;
        const uint32_t bits = r.U16(e + 6);
        // Both comparisons are strict, so the first of several equal entries wins. An area is at
        // least 1, so the first entry always replaces the initial zero.
        if (w * h > bestArea || (w * h == bestArea && bits > bestBits)) {
            best = e;
            bestArea = w * h;
            bestBits = bits;
        }
    }
    const size_t size = r.U32(best + 8), offset = r.U32(best + 12);
    if (offset >= B.size() || size > B.size() - offset)
        Bad(u"image past the data");
    static const uint8_t png[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    // The signature decides the format, not the directory entry.
    if (size >= 8 && std::memcmp(B.data() + offset, png, 8) == 0) {
        try {
            return plat::DecodePNG(B.data() + offset, size);
        } catch (const plat::EImageError& e) {
            throw plat::EReadError(e.Message());
        }
    }
    return ReadDIB(B, offset, size);
}

} // namespace qz

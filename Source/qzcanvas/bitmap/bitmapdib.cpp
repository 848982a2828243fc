// Reading device-independent bitmaps (information header, palette and
// uncompressed pixel rows) into bitmap data.
//
// The header comes from outside the program, so every size it gives is
// checked in 64 bits against 32-bit limits and against the bytes that are
// really there before anything is allocated or read.
//
// Layer: qzcanvas/bitmap (the drawing model's bitmaps; the three bitmap
// layers are described in bitmap.h).

#include <array>
#include <climits>
#include <cstdlib>

#include "qzcanvas/bitmap/bitmapdata.h"
#include "qzcanvas/bitmap/bitmapdata_p.h"

namespace qz {

using namespace bitmapdata_detail;

namespace {

[[noreturn]] void InvalidDIB()
{
    throw plat::EReadError(u"Bitmap image is not valid");
}

struct TDIBHeader {
    uint32_t Size = 0;
    int64_t Width = 0; // absolute values
    int64_t Height = 0;
    int BitCount = 0;
    uint32_t ImageSize = 0;
    uint32_t ColorsUsed = 0;
};

uint16_t Load16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

TDIBHeader ReadHeader(plat::TStream& st)
{
    uint8_t h[40] = {};
    st.ReadBuffer(h, 4);
    TDIBHeader r;
    r.Size = Load32(h);
    if (r.Size == 12) {
        // The older core header: 16-bit width and height, then planes and
        // bit count.
        st.ReadBuffer(h + 4, 8);
        r.Width = Load16(h + 4);
        r.Height = Load16(h + 6);
        r.BitCount = Load16(h + 10);
    } else {
        st.ReadBuffer(h + 4, 36);
        r.Width = std::abs(int64_t(int32_t(Load32(h + 4))));
        r.Height = std::abs(int64_t(int32_t(Load32(h + 8))));
        r.BitCount = Load16(h + 14);
        r.ImageSize = Load32(h + 20);
        r.ColorsUsed = Load32(h + 32);
    }
    return r;
}

} // namespace

void TQzBitmapData::LoadfromDIB(plat::TStream& ST, const TQzBytes& AData, int ABits, bool AFlip)
{
    const int64_t start = ST.Position();
    const int64_t streamSize = ST.Size();
    const TDIBHeader hdr = ReadHeader(ST);

    // Width and height below 2^31 keep their product in range; the bit count
    // (up to 0xFFFF) is divided out instead of multiplied in.
    if (hdr.Width > INT_MAX || hdr.Height > INT_MAX)
        InvalidDIB();
    if (hdr.BitCount > 0 && hdr.Width * hdr.Height > int64_t(UINT32_MAX) / hdr.BitCount)
        InvalidDIB();
    const int width = int(hdr.Width), height = int(hdr.Height), bits = hdr.BitCount;
    const int64_t needed = int64_t(CalcStride(width, bits)) * height;

    // Palette: 2, 16 or 256 entries by default, the colours-used count when
    // it is given; core headers store 3 bytes an entry, the others 4. Entries
    // keep the stored blue, green, red order of DIB pixels.
    std::vector<std::array<uint8_t, 3>> palette;
    int64_t pixelPos = start + hdr.Size;
    if (bits <= 8) {
        int64_t count = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
        if (hdr.ColorsUsed != 0)
            count = hdr.ColorsUsed;
        const int entrySize = hdr.Size == 12 ? 3 : 4;
        if (pixelPos + count * entrySize > streamSize)
            InvalidDIB();
        if (count > 0) {
            std::vector<uint8_t> raw(size_t(count * entrySize));
            ST.SetPosition(pixelPos);
            ST.ReadBuffer(raw.data(), int64_t(raw.size()));
            palette.resize(size_t(count));
            for (size_t i = 0; i < palette.size(); ++i)
                palette[i] = { raw[i * entrySize], raw[i * entrySize + 1], raw[i * entrySize + 2] };
        }
        pixelPos += count * entrySize;
    }

    // Rows of a DIB always lie at its stride, so exactly the rows' bytes go
    // on: bytes past them (an image size with trailing padding) would
    // otherwise shift every row.
    TQzBytes pixels;
    const int64_t available = streamSize - pixelPos;
    if (hdr.ImageSize != 0) {
        if (hdr.ImageSize > available || hdr.ImageSize < needed)
            InvalidDIB();
        pixels.resize(size_t(needed));
        ST.SetPosition(pixelPos);
        ST.ReadBuffer(pixels.data(), needed);
    } else if (!AData.empty()) {
        if (int64_t(AData.size()) < needed)
            InvalidDIB();
        pixels.assign(AData.begin(), AData.begin() + needed);
    } else if (available >= needed) {
        pixels.resize(size_t(needed));
        ST.SetPosition(pixelPos);
        ST.ReadBuffer(pixels.data(), needed);
    }
    if (bits == 32)
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;

    // Built aside, so a failure leaves this object as it was.
    TQzBitmapData image(0, 0, 8);
    image.SetData(std::move(pixels), width, height, bits);
    if (palette.empty()) {
        if (AFlip)
            image.FlipVertical();
    } else {
        // One byte a pixel (or three at 24 bits) must fit the target rows.
        QZ_BITMAP_ASSERT(ABits >= 8);
        TQzBitmapData target(width, height, ABits);
        for (int r = 0; r < height; ++r) {
            const uint8_t* src = image.GetScanLine(AFlip ? height - 1 - r : r);
            uint8_t* dst = target.GetScanLine(r);
            if (bits != 1 && bits != 4 && bits != 8)
                break;
            for (int x = 0; x < width; ++x) {
                // An index past the palette's end reads as black.
                unsigned index = bits == 8 ? src[x] : GetMSBSample(src, x, bits);
                const std::array<uint8_t, 3> entry
                    = index < palette.size() ? palette[index] : std::array<uint8_t, 3> {};
                if (ABits == 24) {
                    dst[size_t(x) * 3] = entry[0];
                    dst[size_t(x) * 3 + 1] = entry[1];
                    dst[size_t(x) * 3 + 2] = entry[2];
                } else {
                    dst[x] = entry[0];
                }
            }
        }
        image = std::move(target);
    }
    FWidth = image.FWidth;
    FHeight = image.FHeight;
    TakeBuffer(std::move(image.FData), image.FBits, image.FStride);
}

} // namespace qz

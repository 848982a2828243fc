/*
 * Converts between BMP file bytes and 32-bit pixel data. Reading checks the file header and
 * compression, then gives LoadfromDIB the information header and palette as a stream and the pixel
 * rows as a separate array. Writing fills both headers field by field and copies the rows in
 * reverse order.
 */
#include "qzcanvas/bitmap/bmpfile.h"

#include <algorithm>

#include "qzcanvas/bitmap/bitmapdata_p.h"

namespace qz {

using namespace bitmapdata_detail;

namespace {

constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 40;
constexpr uint32_t kRGB = 0, kBitFields = 3;

[[noreturn]] void InvalidBMP()
{
    throw plat::EReadError(u"Bitmap image is not valid");
}

uint16_t Load16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

void Store16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

} // namespace

TQzBitmapData ReadBMPFile(const TQzBytes& FileBytes)
{
    const uint8_t* f = FileBytes.data();
    const size_t size = FileBytes.size();
    // 14 + 12 bytes cover the file header and a core header, so the reads up to the core bit count
    // stay in bounds. The longer header's fields are read only after the next check.
    if (size < kFileHeader + 12 || f[0] != 'B' || f[1] != 'M')
        InvalidBMP();
    const size_t offBits = Load32(f + 10);
    const uint8_t* h = f + kFileHeader;
    const size_t headerSize = Load32(h);
    const bool core = headerSize == 12;
    if (!core && (headerSize < kInfoHeader || kFileHeader + headerSize > size))
        InvalidBMP();
    const int bits = core ? Load16(h + 10) : Load16(h + 14);
    const uint32_t compression = core ? kRGB : Load32(h + 16);
    if (compression != kRGB && !(compression == kBitFields && (bits == 16 || bits == 32)))
        InvalidBMP();
    // A negative height marks rows stored top first. Core headers hold an unsigned 16-bit height
    // and so count as bottom-up.
    const bool topDown = !core && int32_t(Load32(h + 8)) < 0;
    size_t paletteBytes = 0;
    if (bits <= 8) {
        const size_t used = core ? 0 : Load32(h + 32);
        // A colour count of zero means a full palette: 8 bits with 4-byte entries gives 256 * 4 =
        // 1024 bytes.
        paletteBytes = (used ? used : size_t(1) << bits) * (core ? 3 : 4);
    }
    // The header and palette go to the DIB reader; the rows start where the
    // file header says, which need not be right after them (masks, gaps).
    const size_t dibEnd = kFileHeader + headerSize + paletteBytes;
    if (dibEnd > size || offBits < kFileHeader + headerSize || offBits >= size)
        InvalidBMP();
    std::string dib(FileBytes.begin() + kFileHeader, FileBytes.begin() + std::ptrdiff_t(dibEnd));
    // With a nonzero size LoadfromDIB would look for the rows in the stream, which ends after the
    // palette; zero makes it take them from the array.
    if (!core)
        Store32(reinterpret_cast<uint8_t*>(dib.data()) + 20, 0); // the image size: the rows come apart
    const TQzBytes rows(FileBytes.begin() + std::ptrdiff_t(offBits), FileBytes.end());
    plat::TMemoryStream stream(std::move(dib));
    TQzBitmapData data(0, 0, 8);
    data.LoadfromDIB(stream, rows, 24, !topDown);
    data.Convertto32();
    return data;
}

TQzBytes WriteBMP24(TQzBitmapData Data)
{
    if (Data.PixelBits() != 32)
        Data.Convertto32();
    const int w = Data.Width(), h = Data.Height();
    const size_t stride = size_t(TQzBitmapData::CalcStride(w, 24));
    const size_t offBits = kFileHeader + kInfoHeader;
    // Fields not set below, such as the compression, and the row padding rely on these bytes
    // starting as zero.
    TQzBytes out(offBits + stride * size_t(h));
    uint8_t* p = out.data();
    p[0] = 'B';
    p[1] = 'M';
    Store32(p + 2, uint32_t(out.size()));
    Store32(p + 10, uint32_t(offBits));
    uint8_t* ih = p + kFileHeader;
    Store32(ih, uint32_t(kInfoHeader));
    Store32(ih + 4, uint32_t(w));
    Store32(ih + 8, uint32_t(h));
    Store16(ih + 12, 1);
    Store16(ih + 14, 24);
    Store32(ih + 20, uint32_t(stride * size_t(h)));
    Store32(ih + 24, 3780); // 96 DPI in pixels a metre
    Store32(ih + 28, 3780);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = Data.GetScanLine(y);
        // The positive height written above promises bottom-up rows: with h = 3, row 0 goes to
        // slot 2.
        uint8_t* dst = p + offBits + stride * size_t(h - 1 - y);
        for (int x = 0; x < w; ++x)
            std::copy_n(src + size_t(x) * 4, 3, dst + size_t(x) * 3);
    }
    return out;
}

} // namespace qz

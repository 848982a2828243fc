// A device-independent bitmap from a stream into the bytes of a one-frame
// GIF.
//
// The header comes from outside: sizes are worked out in 64 bits, the
// frame must fit the 16-bit coordinates of the file, and no more pixel
// bytes are taken than the stream holds (missing ones read as 0).

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "qzgif/gifexception.h"
#include "qzgif/gifimage.h"
#include "qzgif/gifstreams.h"

namespace qz {

namespace {

struct TBitmapInfoHeader {
    uint32_t biSize = 0;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 0;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(TBitmapInfoHeader) == 40);

TQzGIFPixelFormat FormatOfBits(int Bits)
{
    switch (Bits) {
    case 1:
        return TQzGIFPixelFormat::gpf1bit;
    case 4:
        return TQzGIFPixelFormat::gpf4bit;
    case 8:
        return TQzGIFPixelFormat::gpf8bit;
    case 16:
        return TQzGIFPixelFormat::gpf16bit;
    case 24:
        return TQzGIFPixelFormat::gpf24bit;
    case 32:
        return TQzGIFPixelFormat::gpf32bit;
    default:
        GIFError(gifmsg::UnsupportedPixelFormat);
    }
}

TBitmapInfoHeader ReadInfoHeader(plat::TStream& ST)
{
    TBitmapInfoHeader h;
    ST.Read(&h, sizeof h);
    // Core headers (12 bytes) and compressed or bit-field pixels are not
    // read.
    if (h.biSize < sizeof h || h.biCompression != 0)
        GIFError(gifmsg::UnsupportedBitmap);
    if (h.biWidth <= 0 || h.biHeight == 0)
        GIFError(gifmsg::InvalidImageDimensions);
    if (h.biWidth > 65535 || std::abs(int64_t(h.biHeight)) > 65535)
        GIFError(gifmsg::BadSize);
    return h;
}

TGIFPalette ReadDIBPalette(plat::TStream& ST, const TBitmapInfoHeader& h)
{
    const int full = 1 << h.biBitCount;
    const int entries = h.biClrUsed != 0 ? int(std::min<uint32_t>(h.biClrUsed, uint32_t(full))) : full;
    std::vector<uint8_t> quads(size_t(entries) * 4, 0);
    ST.Read(quads.data(), int64_t(quads.size()));
    TGIFPalette palette(entries);
    for (int i = 0; i < entries; ++i)
        palette[i] = { quads[size_t(i) * 4 + 2], quads[size_t(i) * 4 + 1], quads[size_t(i) * 4] };
    return palette;
}

} // namespace

void TQzGifImage::ConvertDIB(plat::TStream& ST, std::vector<uint8_t>& Data, bool Flip, bool Transparent)
{
    const int64_t start = ST.Position();
    const TBitmapInfoHeader h = ReadInfoHeader(ST);
    const int width = h.biWidth;
    const int height = int(std::abs(int64_t(h.biHeight)));
    TQzGifImage image;
    image.SetWidth(width);
    image.SetHeight(height);
    TGifBitmap bitmap;
    bitmap.SetPixelFormat(FormatOfBits(h.biBitCount));
    bitmap.SetWidth(width);
    bitmap.SetHeight(height);
    ST.SetPosition(start + int64_t(h.biSize));
    if (h.biBitCount <= 8)
        bitmap.SetPalette(ReadDIBPalette(ST, h));
    // Without a stated size the rows are as long as the bit count makes them.
    const int64_t stride = ((int64_t(width) * h.biBitCount + 31) & ~int64_t(31)) / 8;
    const int64_t stated = h.biSizeImage != 0 ? int64_t(h.biSizeImage) : stride * height;
    Data.assign(size_t(std::min(stated, GIFBytesLeft(ST))), 0);
    Data.resize(size_t(ST.Read(Data.data(), int64_t(Data.size()))));
    bitmap.SetBits(Data.data(), Data.size(), h.biBitCount, Flip);
    bitmap.SetTransparent(Transparent);
    TQzGIFFrame* frame = image.Add(&bitmap);
    if (Transparent)
        frame->MakeTransparent(int(frame->Bitmap()->Pixels(0, 0)));
    plat::TMemoryStream out;
    image.SaveToStream(out);
    Data = out.Bytes();
}

} // namespace qz

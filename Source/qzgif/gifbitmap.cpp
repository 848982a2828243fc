/*
 * Stores pixels in one block of unpadded rows, with a palette and a format beside it, and converts
 * foreign row data into that layout. Width, height and format each reallocate the block through
 * one size check, and none of them converts pixels. SetBits therefore picks a format it can widen
 * into before it writes. The reader and writer at the end prepare a bitmap for other code: the
 * first converts existing pixels to the wanted format, the second gives the bitmap a new size,
 * format and palette.
 */
#include "qzgif/gifbitmap.h"

#include <cstring>

#include "qzgif/gifexception.h"

namespace qz {

namespace {

// The largest int, so the byte count survives the cast in Resize.
constexpr int64_t MaxBitmapBytes = 0x7FFFFFFF;

// A 5-bit channel stretched to 8 bits.
uint8_t Expand5(unsigned v)
{
    // Repeating the top bits at the bottom reaches the full range: 31 becomes 248 | 7 = 255, 16
    // becomes 128 | 4 = 132, and 0 stays 0.
    return uint8_t(v << 3 | v >> 2);
}

// The lowest five bits are blue and come out first, giving blue, green, red; the top bit is
// ignored.
void Store555As24(uint16_t v, uint8_t* out)
{
    out[0] = Expand5(v & 31);
    out[1] = Expand5((v >> 5) & 31);
    out[2] = Expand5((v >> 10) & 31);
}

} // namespace

// Both the allocation and the row addresses rest on this size, so they agree for every format.
int TGifBitmap::PixelSizeOf(TQzGIFPixelFormat Format)
{
    switch (Format) {
    case TQzGIFPixelFormat::gpf8bit:
        return 1;
    case TQzGIFPixelFormat::gpf16bit:
        return 2;
    case TQzGIFPixelFormat::gpf24bit:
        return 3;
    default:
        return 4;
    }
}

uint8_t* TGifBitmap::GetScanLine(int Row)
{
    // Widened to 64 bits before multiplying. Row is not checked, so callers keep it within the
    // height.
    return FData.Empty() ? nullptr : FData.Data() + int64_t(Row) * FWidth * PixelSize();
}

const uint8_t* TGifBitmap::GetScanLine(int Row) const
{
    return FData.Empty() ? nullptr : FData.Data() + int64_t(Row) * FWidth * PixelSize();
}

void TGifBitmap::Resize()
{
    const int64_t bytes = int64_t(FWidth) * FHeight * PixelSize();
    // The signs are tested apart from the product, since two negative sizes multiply to a positive
    // one.
    if (FWidth < 0 || FHeight < 0 || bytes > MaxBitmapBytes)
        GIFError(gifmsg::InvalidImageDimensions);
    FData.SetLength(int(bytes));
}

void TGifBitmap::SetWidth(int Value)
{
    // The bytes are not rearranged, so old pixels no longer line up with the new row length.
    FWidth = Value;
    Resize();
}

void TGifBitmap::SetHeight(int Value)
{
    FHeight = Value;
    Resize();
}

void TGifBitmap::SetPixelFormat(TQzGIFPixelFormat Value)
{
    // An unchanged format keeps the buffer; a new one only resizes it and leaves the pixel bytes
    // unconverted.
    if (Value == FPixelFormat)
        return;
    FPixelFormat = Value;
    Resize();
}

int32_t TGifBitmap::TransparentColor() const
{
    // A valid index wins over the stored colour, so the answer follows the palette when that is
    // replaced.
    if (FTransparent && FTransparentIndex >= 0 && FTransparentIndex < FPalette.Length())
        return GIFColorToInt(FPalette[FTransparentIndex]);
    return FTransparentColor;
}

void TGifBitmap::Assign(const plat::TObject* Source)
{
    // A null source fails the cast as well and ends in the same error.
    const auto* src = dynamic_cast<const TGifBitmap*>(Source);
    if (!src)
        GIFError(gifmsg::IncompatibleTypes);
    if (src == this)
        return;
    // The transparency settings stay as they were; a caller that needs them reads them from the
    // source.
    FData = src->FData;
    FPalette = src->FPalette;
    FWidth = src->FWidth;
    FHeight = src->FHeight;
    FPixelFormat = src->FPixelFormat;
}

// Fills the bitmap from rows padded to four bytes, as a DIB stores them. 1 and 4 bits are widened
// to 8, 16 and 32 become 24, while 8 and 24 rely on the format set before. Width and height must
// be set first.
void TGifBitmap::SetBits(const uint8_t* AData, size_t ASize, int ABitsPerPixel, bool Flip)
{
    switch (ABitsPerPixel) {
    case 16:
    case 32:
        SetPixelFormat(TQzGIFPixelFormat::gpf24bit);
        break;
    case 1:
    case 4:
        SetPixelFormat(TQzGIFPixelFormat::gpf8bit);
        break;
    case 8:
    case 24:
        break;
    default:
        GIFError(gifmsg::UnsupportedPixelFormat);
    }
    if (FWidth <= 0 || FHeight <= 0)
        return;
    // Five pixels of 24 bits are 120 bits, rounded up to 128, so a row takes 16 bytes.
    const size_t stride = ((size_t(FWidth) * size_t(ABitsPerPixel) + 31) & ~size_t(31)) / 8;
    // A row of the source padded with zeros where the data ends early.
    std::vector<uint8_t> row(stride);
    // Read after the format was settled above, which may have changed it.
    const int ps = PixelSize();
    for (int i = 0; i < FHeight; ++i) {
        const size_t start = size_t(i) * stride;
        // For rows past the end of the data this is 0, and the row is all zeros.
        const size_t have = start < ASize ? std::min(stride, ASize - start) : 0;
        // The offset is applied only when there is something to copy, so the pointer never leaves
        // the data.
        std::memcpy(row.data(), AData + (have ? start : 0), have);
        std::memset(row.data() + have, 0, stride - have);
        // Flip turns bottom-up data around: the first source row goes to the last row of the
        // bitmap.
        uint8_t* out = GetScanLine(Flip ? FHeight - 1 - i : i);
        const uint8_t* in = row.data();
        switch (ABitsPerPixel) {
        case 16:
            for (int x = 0; x < FWidth; ++x)
                Store555As24(uint16_t(in[2 * x] | in[2 * x + 1] << 8), out + 3 * x);
            break;
        case 32:
            // The fourth byte of each pixel is dropped.
            for (int x = 0; x < FWidth; ++x)
                std::memcpy(out + 3 * x, in + 4 * x, 3);
            break;
        case 1:
            for (int x = 0; x < FWidth; ++x)
                out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1;
            break;
        case 4:
            for (int x = 0; x < FWidth; ++x)
                out[x] = (in[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
            break;
        default:
            // 8 and 24 bits: as many bytes as a row of the current format
            // holds, but never more than the source row.
            std::memcpy(out, in, std::min(size_t(FWidth) * size_t(ps), stride));
            break;
        }
    }
}

void TGifBitmap::Fill(uint32_t AColor)
{
    FillRect(plat::TRect(0, 0, FWidth, FHeight), AColor);
}

void TGifBitmap::FillRect(const plat::TRect& Rect, uint32_t AColor)
{
    // Other formats are left untouched, as a colour value has no meaning as an index there.
    if (FPixelFormat != TQzGIFPixelFormat::gpf24bit && FPixelFormat != TQzGIFPixelFormat::gpf32bit)
        return;
    const int left = std::max(Rect.Left, 0), right = std::min(Rect.Right, FWidth);
    const int top = std::max(Rect.Top, 0), bottom = std::min(Rect.Bottom, FHeight);
    // Nothing visible is left; this also keeps an empty bitmap, whose rows are null, out of the
    // loop.
    if (left >= right || top >= bottom)
        return;
    const int ps = PixelSize();
    uint8_t bytes[4];
    std::memcpy(bytes, &AColor, 4);
    for (int y = top; y < bottom; ++y) {
        uint8_t* p = GetScanLine(y) + size_t(left) * ps;
        // At 24 bits only the first three bytes of the colour are written.
        for (int x = left; x < right; ++x, p += ps)
            std::memcpy(p, bytes, size_t(ps));
    }
}

uint32_t TGifBitmap::GetPixel(int Col, int Row) const
{
    if (Col < 0 || Row < 0 || Col >= FWidth || Row >= FHeight)
        return 0;
    int n;
    switch (FPixelFormat) {
    case TQzGIFPixelFormat::gpf8bit:
    case TQzGIFPixelFormat::gpf16bit:
    case TQzGIFPixelFormat::gpf24bit:
        n = PixelSize();
        break;
    default:
        return 0;
    }
    const uint8_t* p = GetScanLine(Row) + size_t(Col) * n;
    // Cleared first, because fewer than four bytes are copied in.
    uint32_t v = 0;
    std::memcpy(&v, p, size_t(n));
    return v;
}

TDIBReader::TDIBReader(TGifBitmap* ABitmap, TQzGIFPixelFormat APixelFormat)
    : TDIB(ABitmap, APixelFormat)
{
    const TQzGIFPixelFormat from = ABitmap->PixelFormat();
    // Only 32 and 16 bits to 24 are converted; other combinations just set the format.
    const bool convert = APixelFormat == TQzGIFPixelFormat::gpf24bit
        && (from == TQzGIFPixelFormat::gpf32bit || from == TQzGIFPixelFormat::gpf16bit);
    if (!convert) {
        ABitmap->SetPixelFormat(APixelFormat);
        return;
    }
    // The pixels are converted into a buffer of the bitmap's own, so that a
    // bitmap sharing the old pixels keeps them.
    const TGIFBytes old = ABitmap->Data();
    const int n = ABitmap->Width() * ABitmap->Height();
    const uint8_t* in = old.Data();
    TGIFBytes fresh(n * 3);
    uint8_t* out = fresh.Data();
    for (int i = 0; i < n; ++i, out += 3) {
        if (from == TQzGIFPixelFormat::gpf32bit) {
            // 32-bit pixels start with red and 24-bit ones with blue, so the outer channels trade
            // places and alpha is dropped.
            out[0] = in[4 * i + 2];
            out[1] = in[4 * i + 1];
            out[2] = in[4 * i];
        } else
            Store555As24(uint16_t(in[2 * i] | in[2 * i + 1] << 8), out);
    }
    // Set directly, since the new buffer already has three bytes per pixel.
    ABitmap->FData = fresh;
    ABitmap->FPixelFormat = APixelFormat;
}

TDIBWriter::TDIBWriter(
    TGifBitmap* ABitmap, TQzGIFPixelFormat APixelFormat, int AWidth, int AHeight, const TGIFPalette& APalette)
    : TDIB(ABitmap, APixelFormat)
    , FPalette(APalette)
    , FHeight(AHeight)
    , FWidth(AWidth)
{
    if (APixelFormat != TQzGIFPixelFormat::gpf8bit && APixelFormat != TQzGIFPixelFormat::gpf24bit)
        GIFError(gifmsg::UnsupportedPixelFormat);
    if (AWidth == 0 || AHeight == 0)
        GIFError(gifmsg::InvalidImageDimensions);
    // The format first: the buffer is then allocated once, at its own depth.
    ABitmap->SetPixelFormat(APixelFormat);
    // On a fresh bitmap the width is still 0 here, so the next call makes the allocation.
    ABitmap->SetHeight(AHeight);
    ABitmap->SetWidth(AWidth);
    ABitmap->SetPalette(APalette);
}

} // namespace qz

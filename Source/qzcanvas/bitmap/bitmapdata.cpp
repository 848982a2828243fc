// Layer: qzcanvas/bitmap (the drawing model's bitmaps; the three bitmap
// layers are described in bitmap.h).

#include "qzcanvas/bitmap/bitmapdata.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "qzcanvas/bitmap/bitmapdata_p.h"
#include "qzutils/numutils.h"

namespace qz {

using namespace bitmapdata_detail;

namespace {

// Keeps one raster as a byte buffer plus width, height, depth and stride, and offers the edits
// that preserve its depth. CalcStride sets the row length for new layouts, and GetScanLine finds
// rows by the stored stride. Crop and Resize read the old rows through the old fields, fill a
// zeroed buffer, and only then replace the fields, so that order must be kept. Depths an operation
// does not handle are mostly left unchanged without an error.
TQzBytes ZeroBytes(int stride, int height)
{
    QZ_BITMAP_ASSERT(height >= 0);
    return TQzBytes(size_t(stride) * size_t(height), 0);
}

} // namespace

// Both checks, on the stride and on the height, run before any field is set.
TQzBitmapData::TQzBitmapData(int AWidth, int AHeight, int ABits)
{
    int stride = CalcStride(AWidth, ABits);
    FData = ZeroBytes(stride, AHeight);
    FWidth = AWidth;
    FHeight = AHeight;
    FBits = ABits;
    FStride = stride;
}

// Works in 64 bits so that a large width cannot overflow before the limit is tested. Three pixels
// at 24 bits need 9 bytes, which round up to a stride of 12.
int TQzBitmapData::CalcStride(int AWidth, int ABits)
{
    QZ_BITMAP_ASSERT(ABits >= 1 && ABits <= 48);
    QZ_BITMAP_ASSERT(AWidth >= 0);
    int64_t bytes = (int64_t(AWidth) * ABits + 7) / 8;
    int64_t stride = (bytes + 3) & ~int64_t(3);
    QZ_BITMAP_ASSERT(stride <= INT_MAX);
    return int(stride);
}

// Existing bytes are reinterpreted at the new stride, not rearranged. Widening an 8-bit raster of
// two rows from 4 to 8 puts both old rows side by side in row 0. Use Crop or Resize to keep the
// picture.
void TQzBitmapData::SetWidth(int value)
{
    int stride = CalcStride(value, FBits);
    size_t len = size_t(stride) * size_t(FHeight);
    FWidth = value;
    FStride = stride;
    if (FData.size() != len)
        FData.resize(len);
}

// Rows keep their place because the stride does not change: a smaller height drops rows at the
// end, a larger one appends them.
void TQzBitmapData::SetHeight(int value)
{
    QZ_BITMAP_ASSERT(value >= 0);
    FHeight = value;
    size_t len = size_t(FStride) * size_t(value);
    if (FData.size() != len)
        FData.resize(len);
}

// Width and height are not touched, so the rows passed must already fit them. The stride is stored
// as given and need not be a multiple of 4: the 8-bit planes from UnpackTo8 and ConverttoMask use
// the bare width. Step through rows by FStride, not by a recomputed stride.
void TQzBitmapData::TakeBuffer(TQzBytes data, int bits, int stride)
{
    FData = std::move(data);
    FBits = bits;
    FStride = stride;
}

void TQzBitmapData::SetData(TQzBytes AData, int AWidth, int AHeight, int ABits)
{
    // Every check comes before the first change, so a failed call leaves the
    // object as it was (size, stride and buffer always agree).
    QZ_BITMAP_ASSERT(AHeight >= 1);
    int stride = CalcStride(AWidth, ABits);
    // The source row length is inferred from the buffer size, so the data must hold evenly spaced
    // rows. Height is at least 1 here, which keeps the division valid.
    size_t rowLen = AData.size() / size_t(AHeight);
    QZ_BITMAP_ASSERT(rowLen > 0);
    size_t len = size_t(stride) * size_t(AHeight);
    if (rowLen == size_t(stride)) {
        FData = std::move(AData);
    } else {
        TQzBytes rows(len, 0);
        // Copies the shorter of the two lengths: longer source rows lose their tail, shorter ones
        // leave zeros behind. Tight 9-byte rows of three 24-bit pixels each get 3 zero bytes of
        // padding.
        size_t n = std::min(rowLen, size_t(stride));
        for (int y = 0; y < AHeight; ++y)
            std::memcpy(rows.data() + size_t(y) * stride, AData.data() + size_t(y) * rowLen, n);
        FData = std::move(rows);
    }
    // Drops the leftover bytes when the data size was not a multiple of the height, which can
    // happen only when the buffer was taken over whole.
    if (FData.size() != len)
        FData.resize(len);
    FWidth = AWidth;
    FHeight = AHeight;
    FBits = ABits;
    FStride = stride;
}

// Swaps the first and third byte of each pixel, so calling it twice restores the original. Row
// padding is left alone.
void TQzBitmapData::BGRtoRGB()
{
    if (FBits != 24)
        return;
    for (int y = 0; y < FHeight; ++y) {
        uint8_t* p = GetScanLine(y);
        for (int x = 0; x < FWidth; ++x, p += 3)
            std::swap(p[0], p[2]);
    }
}

// Flips the whole buffer, whatever the depth: row padding is included, and at 32 bits so is the
// alpha.
void TQzBitmapData::InvertComponents()
{
    for (uint8_t& b : FData)
        b = uint8_t(~b);
}

// At 1 bit any nonzero colour sets all pixels; at 8 bits only the lowest byte of the colour
// counts.
void TQzBitmapData::Clear(uint32_t AColor)
{
    switch (FBits) {
    case 1: std::fill(FData.begin(), FData.end(), uint8_t(AColor != 0 ? 0xFF : 0)); break;
    case 8: std::fill(FData.begin(), FData.end(), uint8_t(AColor)); break;
    case 32:
        for (int y = 0; y < FHeight; ++y)
            FillCardinals(AColor, reinterpret_cast<uint32_t*>(GetScanLine(y)), FWidth);
        break;
    default: break;
    }
}

// Moves whole rows including padding, so it works at every depth, and the stride stays the same.
void TQzBitmapData::FlipVertical()
{
    if (FHeight <= 0)
        return;
    TQzBytes rows(FData.size());
    for (int i = 0; i < FHeight; ++i)
        std::memcpy(rows.data() + size_t(i) * FStride, GetScanLine(FHeight - 1 - i), size_t(FStride));
    FData = std::move(rows);
}

// An empty rectangle is accepted and leaves an empty raster; one that reaches outside fails the
// checks before anything changes.
void TQzBitmapData::Crop(const plat::TRect& CropRect)
{
    const int ALeft = CropRect.Left, ATop = CropRect.Top, ARight = CropRect.Right, ABottom = CropRect.Bottom;
    QZ_BITMAP_ASSERT(0 <= ALeft && ALeft <= ARight && ARight <= FWidth);
    QZ_BITMAP_ASSERT(0 <= ATop && ATop <= ABottom && ABottom <= FHeight);
    int w = ARight - ALeft, h = ABottom - ATop;
    int stride = CalcStride(w, FBits);
    TQzBytes rows = ZeroBytes(stride, h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = GetScanLine(ATop + y);
        uint8_t* dst = rows.data() + size_t(y) * stride;
        if (FBits >= 8) {
            std::memcpy(dst, src + size_t(ALeft) * PixelBytes(), size_t(w) * FBits / 8);
        } else {
            // Below 8 bits the rectangle may start inside a byte: samples
            // move one by one, high bits first as in device-independent rows.
            for (int x = 0; x < w; ++x)
                SetMSBSample(dst, x, FBits, GetMSBSample(src, ALeft + x, FBits));
        }
    }
    FWidth = w;
    FHeight = h;
    FStride = stride;
    FData = std::move(rows);
}

// Returns without any change for the same size or an unsupported depth, so a caller that depends
// on the new size must compare it afterwards.
void TQzBitmapData::Resize(int NewWidth, int NewHeight)
{
    if (NewWidth == FWidth && NewHeight == FHeight)
        return;
    if (FBits != 1 && FBits != 4 && FBits != 8 && FBits != 32)
        return;
    int stride = CalcStride(NewWidth, FBits);
    TQzBytes rows = ZeroBytes(stride, NewHeight);
    // An empty source has no pixel to sample: the new pixels stay 0.
    if (FWidth > 0 && FHeight > 0) {
        if (FBits == 32) {
            float f = float(double(FWidth) / double(NewWidth));
            std::vector<int> cols(static_cast<size_t>(NewWidth));
            for (int x = 0; x < NewWidth; ++x)
                cols[size_t(x)] = std::min(int(std::nearbyint(double(x) * double(f))), FWidth - 1);
            for (int y = 0; y < NewHeight; ++y) {
                int sy = std::min(int(std::nearbyint(double(y) * FHeight / NewHeight)), FHeight - 1);
                const uint8_t* src = GetScanLine(sy);
                uint8_t* dst = rows.data() + size_t(y) * stride;
                for (int x = 0; x < NewWidth; ++x)
                    std::memcpy(dst + size_t(x) * 4, src + size_t(cols[size_t(x)]) * 4, 4);
            }
        } else {
            for (int y = 0; y < NewHeight; ++y) {
                // The other depths round down, so the index stays below the source size without a
                // limit. From 4 to 2 columns, x = 1 reads column 2. The 64-bit product avoids
                // overflow.
                const uint8_t* src = GetScanLine(int(int64_t(y) * FHeight / NewHeight));
                uint8_t* dst = rows.data() + size_t(y) * stride;
                // With an unchanged width the rows have the same layout, so a 1-bit row can be
                // copied whole instead of bit by bit.
                if (FBits == 1 && NewWidth == FWidth) {
                    std::memcpy(dst, src, size_t(stride));
                    continue;
                }
                for (int x = 0; x < NewWidth; ++x) {
                    int sx = int(int64_t(x) * FWidth / NewWidth);
                    if (FBits == 8)
                        dst[x] = src[sx];
                    else
                        SetMSBSample(dst, x, FBits, GetMSBSample(src, sx, FBits));
                }
            }
        }
    }
    FWidth = NewWidth;
    FHeight = NewHeight;
    FStride = stride;
    FData = std::move(rows);
}

void TQzBitmapData::Combine(const TQzBitmapData& ASource, int X, int Y, TQzPixelOperation AOperation)
{
    QZ_BITMAP_ASSERT(ASource.FBits == FBits);
    if (FBits != 1 && FBits != 24)
        return;
    // Clips the source to this buffer; the 64-bit sums keep a large offset from overflowing. With
    // X = -2, a source 5 wide and a target 10 wide, columns 0 to 2 are written from source columns
    // 2 to 4.
    int x0 = std::max(0, X), y0 = std::max(0, Y);
    int x1 = int(std::min<int64_t>(FWidth, int64_t(X) + ASource.FWidth));
    int y1 = int(std::min<int64_t>(FHeight, int64_t(Y) + ASource.FHeight));
    if (x0 >= x1 || y0 >= y1)
        return;
    auto apply = [AOperation](unsigned d, unsigned s) -> unsigned {
        switch (AOperation) {
        case TQzPixelOperation::poOr: return d | s;
        case TQzPixelOperation::poAnd: return d & s;
        case TQzPixelOperation::poXor: return d ^ s;
        case TQzPixelOperation::poNXor: return ~(d ^ s);
        case TQzPixelOperation::poCopy: return s;
        }
        return d;
    };
    for (int y = y0; y < y1; ++y) {
        uint8_t* dst = GetScanLine(y);
        const uint8_t* src = ASource.GetScanLine(y - Y);
        if (FBits == 24) {
            uint8_t* d = dst + size_t(x0) * 3;
            const uint8_t* s = src + size_t(x0 - X) * 3;
            // The operations are bitwise, so 24-bit pixels can be combined byte by byte without
            // regard to channels.
            for (size_t i = 0, n = size_t(x1 - x0) * 3; i < n; ++i)
                d[i] = uint8_t(apply(d[i], s[i]));
        } else {
            // The final & 1 matters for poNXor, whose complement sets all the higher bits as well.
            for (int x = x0; x < x1; ++x)
                SetMSBSample(dst, x, 1, apply(GetMSBSample(dst, x, 1), GetMSBSample(src, x - X, 1)) & 1);
        }
    }
}

// Returns 0 both outside the raster and at depths without a case here, such as 4 and 16 bits, so 0
// does not prove that a pixel exists.
uint32_t TQzBitmapData::GetPixel(int X, int Y) const
{
    if (X < 0 || X >= FWidth || Y < 0 || Y >= FHeight)
        return 0;
    const uint8_t* row = GetScanLine(Y);
    switch (FBits) {
    case 1: return GetMSBSample(row, X, 1);
    case 8: return row[X];
    case 24: return Load24(row + size_t(X) * 3);
    case 32: return Load32(row + size_t(X) * 4);
    default: return 0;
    }
}

// Writes outside the raster are ignored, as are depths without a case. At 1 bit any nonzero value
// sets the pixel.
void TQzBitmapData::SetPixel(int X, int Y, uint32_t Value)
{
    if (X < 0 || X >= FWidth || Y < 0 || Y >= FHeight)
        return;
    uint8_t* row = GetScanLine(Y);
    switch (FBits) {
    case 1: SetMSBSample(row, X, 1, Value != 0 ? 1 : 0); break;
    case 8: row[X] = uint8_t(Value); break;
    case 24: Store24(row + size_t(X) * 3, Value); break;
    case 32: Store32(row + size_t(X) * 4, Value); break;
    default: break;
    }
}

} // namespace qz

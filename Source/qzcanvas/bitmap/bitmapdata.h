#pragma once
// Raster pixels in memory, the exchange form of decoded images: width,
// height, bits per pixel, row stride and one byte buffer, with the unpacking,
// masking, combining, cropping and scaling an image decoder needs to bring a
// raster into the drawing model's 32-bit ARGB form.
//
// Pixel layouts: 1 bit (leftmost pixel in the most significant bit), 2 and 4
// bits (see each operation for the nibble order), 8 bits (grey, index or mask
// value), 16 bits (little-endian 5-5-5, blue lowest, bit 15 unused), 24 bits
// (blue, green, red), 32 bits (blue, green, red, alpha: 0xAARRGGBB as a
// little-endian word). Rows start Stride() bytes apart, row 0 first.
//
// Layer: qzcanvas/bitmap (the drawing model's bitmaps; the three bitmap
// layers are described in bitmap.h).

#include <cstdint>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/core/object.h"
#include "platform/core/streams.h"
#include "qzcanvas/canvas/drawtypes.h"

namespace qz {

enum class TQzPixelOperation { poOr, poAnd, poXor, poNXor, poCopy };

// Converts colours of another colour space into ARGB. The base is the
// identity; a conversion consults a colour space only when IsIdentity() is
// false. ConvertColor must depend on its argument alone: conversions call it
// once for a run of equal values and build tables of its results.
class TQzColorSpace : public plat::TObject {
public:
    virtual uint32_t ConvertColor(uint32_t c);
    // Components from 0 to 1; the base takes a, b, c as red, green, blue.
    virtual uint32_t ConvertFloat(double a, double b, double c, double d);
    virtual int InComponentCount();
    virtual int OutComponentCount();
    virtual bool IsIdentity();
    // Converts a whole 8-bit plane into 32-bit pixels (rows of width words);
    // false when the colour space leaves that to ConvertColor.
    virtual bool Convert8to32(
        const uint8_t* sourceData, uint32_t* destData, int sourceWidth, int sourceHeight, int sourceStride);
};

class TQzBitmapData : public plat::TObject {
public:
    // A buffer of CalcStride(width, bits) * height zero bytes.
    TQzBitmapData(int AWidth, int AHeight, int ABits);

    // Row length in bytes: ceil(width * bits / 8) rounded up to a multiple
    // of 4. Assertion failure for bits outside 1..48, a negative width or a
    // row that does not fit a 32-bit length.
    static int CalcStride(int AWidth, int ABits);

    int Width() const { return FWidth; }
    // Recomputes the stride; the bytes that stay are not moved.
    void SetWidth(int value);
    int Height() const { return FHeight; }
    void SetHeight(int value);
    int PixelBits() const { return FBits; }
    int PixelBytes() const { return FBits / 8; }
    int Stride() const { return FStride; }
    const TQzBytes& Data() const { return FData; }
    // The first byte of row `index` (no range check).
    uint8_t* GetScanLine(int index) { return FData.data() + size_t(index) * size_t(FStride); }
    const uint8_t* GetScanLine(int index) const { return FData.data() + size_t(index) * size_t(FStride); }

    // Takes pixel rows of any length (length(AData) div AHeight bytes each)
    // and lays them out at the stride rule; rows of exactly that stride are
    // taken over without copying.
    void SetData(TQzBytes AData, int AWidth, int AHeight, int ABits);

    // Reads a device-independent bitmap (information header, optional
    // palette, uncompressed pixel rows) from the stream's position. Palette
    // images come out at ABits (8 or more: 24 writes blue, green, red, other
    // depths the entry's first byte a pixel), the others at their own depth;
    // AFlip reverses the row order (bottom-up DIBs come out top-down). When
    // the header gives no image size, non-empty AData holds the pixel bytes.
    // A header whose pixels do not fit 32 bits of size, or that claims more
    // bytes than the stream (or AData) holds, raises EReadError.
    void LoadfromDIB(plat::TStream& ST, const TQzBytes& AData, int ABits, bool AFlip);

    // To 32 bits a pixel (rows of width * 4 bytes) from 1, 4, 8, 16 and 24
    // bits, through the colour space when one is given and not the identity;
    // a 32-bit buffer is converted in place; other depths are kept.
    void Convertto32(TQzColorSpace* AColorSpace = nullptr);
    // 24 bits with a 1- or 8-bit mask as alpha; other depths ApplyMask.
    void Convertto32Mask(TQzBitmapData& AMask);
    // Every pixel's alpha from the mask (resized to this buffer's size).
    void ApplyMask(TQzBitmapData& AMask);
    // Takes this buffer as a mask: it becomes AColor with the mask as alpha.
    void ApplyColorMask(uint32_t AColor);
    // Pixels whose red, green and blue all lie in the ranges become transparent.
    void ApplyColorRangeMask(uint8_t R1, uint8_t R2, uint8_t G1, uint8_t G2, uint8_t B1, uint8_t B2);
    // A 32-bit buffer becomes its alpha plane (8 bits, stride = width).
    void ConverttoMask();
    // 32-bit cyan, magenta, yellow, black samples to opaque ARGB.
    void CMYKtoRGBA();
    void BGRtoRGB();
    void InvertComponents();
    void Clear(uint32_t AColor);
    // Combines ASource placed with its top-left pixel at (X, Y), at 1 and 24
    // bits; the depths must be equal.
    void Combine(const TQzBitmapData& ASource, int X, int Y, TQzPixelOperation AOperation);
    // Keeps the rectangle (right and bottom exclusive), which must lie inside.
    void Crop(const plat::TRect& CropRect);
    // Nearest-neighbour scaling at 1, 4, 8 and 32 bits.
    void Resize(int NewWidth, int NewHeight);
    void FlipVertical();
    uint32_t GetPixel(int X, int Y) const;
    void SetPixel(int X, int Y, uint32_t Value);

    // For the users of the object; no operation sets or reads it.
    bool IsClear = false;

private:
    void UnpackTo8();
    void TakeBuffer(TQzBytes data, int bits, int stride);
    uint32_t* Words() { return reinterpret_cast<uint32_t*>(FData.data()); }

    int FWidth = 0;
    int FHeight = 0;
    TQzBytes FData;
    int FBits = 0;
    int FStride = 0;
};

} // namespace qz

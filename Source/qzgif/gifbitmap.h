#pragma once
// The codec's own pixel buffer, through which frames exchange pixels with
// their users, and the small reader and writer objects that prepare one.
//
// Layout: rows top to bottom, each Width x PixelSize bytes, no padding.
// PixelSize is 1 for gpf8bit, 2 for gpf16bit, 3 for gpf24bit and 4 for every
// other format. A 24-bit pixel holds blue, green, red (read as a
// little-endian integer: $RRGGBB, the form the colour reduction works in);
// a 32-bit pixel holds red, green, blue, alpha (the composite of an image).
// Pixel arrays and palettes are shared by Assign, not copied.

#include <cstdint>

#include "platform/graphics/geometry.h"
#include "platform/core/object.h"
#include "qzgif/giftypes.h"

namespace qz {

class TGifBitmap : public plat::TObject {
public:
    // gpf24bit, 0 x 0.
    TGifBitmap() = default;

    // Row `Row` (no range check; nullptr for an empty buffer).
    uint8_t* GetScanLine(int Row);
    const uint8_t* GetScanLine(int Row) const;
    uint8_t* ScanLine(int Row) { return GetScanLine(Row); }

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    TQzGIFPixelFormat PixelFormat() const { return FPixelFormat; }
    // These resize the pixel array to Width x Height x PixelSize bytes:
    // bytes that stay keep their place (pixels are not converted), new bytes
    // are zero. A negative size or a buffer beyond 2^31 - 1 bytes raises
    // "Invalid image dimensions".
    void SetWidth(int Value);
    void SetHeight(int Value);
    void SetPixelFormat(TQzGIFPixelFormat Value);
    const TGIFPalette& Palette() const { return FPalette; }
    // Shares the array.
    void SetPalette(const TGIFPalette& Value) { FPalette = Value; }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value) { FTransparent = Value; }
    int32_t TransparentIndex() const { return FTransparentIndex; }
    void SetTransparentIndex(int32_t Value) { FTransparentIndex = Value; }
    // The palette entry at TransparentIndex when the bitmap is transparent
    // and the index lies in the palette, else the colour stored (both
    // $00BBGGRR).
    int32_t TransparentColor() const;
    void SetTransparentColor(int32_t Value) { FTransparentColor = Value; }
    bool Empty() const { return false; }

    int PixelSize() const { return PixelSizeOf(FPixelFormat); }
    static int PixelSizeOf(TQzGIFPixelFormat Format);
    // The pixel array (shared with the bitmaps assigned from this one).
    const TGIFBytes& Data() const { return FData; }

    // Shares the pixels and the palette of another TGifBitmap and copies its
    // size and format (not its transparency); any other source raises
    // "Incompatible types".
    void Assign(const plat::TObject* Source);

    // Loads device-independent bitmap rows of ((Width * ABitsPerPixel + 31)
    // and not 31) div 8 bytes from AData (ASize bytes; missing bytes read as
    // 0): 16 and 32 bits become 24-bit blue, green, red; 1 and 4 bits
    // become one byte a pixel at 8 bits; 8 and 24 bits are copied into the
    // format already set. Flip stores row i at scan line Height - 1 - i.
    void SetBits(const uint8_t* AData, size_t ASize, int ABitsPerPixel, bool Flip);

    // Every pixel (or those of rows Top..Bottom-1, columns Left..Right-1,
    // clipped to the buffer): a 24-bit pixel gets the three low bytes of
    // AColor lowest first, a 32-bit pixel AColor whole; other formats are
    // left alone.
    void Fill(uint32_t AColor);
    void FillRect(const plat::TRect& Rect, uint32_t AColor);

    // The pixel at (Col, Row) as a little-endian integer of 1 (8 bits),
    // 2 (16 bits) or 3 (24 bits) bytes; 0 outside the buffer and for other
    // formats.
    uint32_t GetPixel(int Col, int Row) const;
    uint32_t Pixels(int Col, int Row) const { return GetPixel(Col, Row); }

private:
    friend class TDIBReader;
    void Resize();

    TGIFPalette FPalette;
    TGIFBytes FData;
    int FWidth = 0;
    int FHeight = 0;
    TQzGIFPixelFormat FPixelFormat = TQzGIFPixelFormat::gpf24bit;
    bool FTransparent = false;
    int32_t FTransparentIndex = 0;
    int32_t FTransparentColor = 0;
};

// A bitmap seen in one pixel format (not owned).
class TDIB : public plat::TObject {
public:
    TDIB(TGifBitmap* ABitmap, TQzGIFPixelFormat APixelFormat)
        : FBitmap(ABitmap)
        , FPixelFormat(APixelFormat)
    {
    }
    TGifBitmap* Bitmap() const { return FBitmap; }
    TQzGIFPixelFormat PixelFormat() const { return FPixelFormat; }

protected:
    TGifBitmap* FBitmap;
    TQzGIFPixelFormat FPixelFormat;
};

// Brings the bitmap into the pixel format. Going to 24 bits, 32-bit pixels
// (red, green, blue, alpha) and 16-bit ones (5-5-5, blue lowest) are
// converted so that the colours survive; other changes only resize.
class TDIBReader : public TDIB {
public:
    TDIBReader(TGifBitmap* ABitmap, TQzGIFPixelFormat APixelFormat);
};

// Prepares an empty bitmap: "Unsupported PixelFormat" for formats other
// than 8 and 24 bits, "Invalid image dimensions" for a width or height of 0;
// then format, height, width and palette are set.
class TDIBWriter : public TDIB {
public:
    TDIBWriter(TGifBitmap* ABitmap, TQzGIFPixelFormat APixelFormat, int AWidth, int AHeight, const TGIFPalette& APalette);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    const TGIFPalette& Palette() const { return FPalette; }

private:
    TGIFPalette FPalette;
    int FHeight;
    int FWidth;
};

} // namespace qz

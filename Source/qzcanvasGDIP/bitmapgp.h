#pragma once
// A 32-bit off-screen bitmap: premultiplied BGRA pixels that canvases draw
// into (it is its own Canvas, a valid scene target) and that callers read
// by rows.
//
// Callers see the rows bottom-up, as the bitmap has always given them
// (VerticalInverted 1: Row(0) is the bottom row of the picture); the memory
// under them is a plat::TBitmap32, top-down, which the drawing layer wraps
// without copying. Rectangles (FillRect, CopyFromCanvas, DrawOnCanvas,
// ScaleContent) are in picture coordinates, y downwards from the top.

#include <cstdint>

#include "platform/graphics/bitmap32.h"
#include "platform/graphics/drawing.h"
#include "qzcanvas/bitmap/bitmap.h"
#include "qzcanvas/path/custompath.h"

namespace qz {

class TQzBitmapGP : public TQzBitmap {
public:
    TQzBitmapGP(int32_t AWidth, int32_t AHeight, bool DIB);
    // Cleared pixels in the memory of Room, pixels no longer wanted.
    TQzBitmapGP(int32_t AWidth, int32_t AHeight, plat::TBitmap32&& Room);

    int32_t Height() const override { return FHeight; }
    int32_t Width() const override { return FWidth; }
    // The bitmap itself.
    plat::TObject* Canvas() const override;
    // The colour premultiplied over R, clipped to the bitmap.
    void FillRect(const plat::TRect& R, uint32_t Color) override;
    // R of the canvas (a bitmap of this kind) copied to (0, 0).
    void CopyFromCanvas(plat::TObject* Canvas, const plat::TRect& R) override;
    // With AlphaBlend the whole bitmap blended over the canvas (a bitmap of
    // this kind) into R rounded, scaled to it, at the constant Alpha; else
    // its pixels set at R's rounded top-left at their own size.
    void DrawOnCanvas(plat::TObject* Canvas, const plat::TRectF& R, uint8_t Alpha, bool AlphaBlend) override;
    // Nothing for the same size. Otherwise new pixels, the old ones copied
    // across: with VerticalInverted >= 0 the top-left min x min part at
    // (0, 0); below 0 min width x max height placed at y = min(0, new
    // height - old height). A zero area drops the pixels.
    void SetSize(int32_t NewWidth, int32_t NewHeight) override;

    // The whole picture scaled (bilinear) to DestRect's rounded size and
    // copied to its rounded top-left, clipped to the bitmap; SrcRect is not
    // used.
    void ScaleContent(const plat::TRectF& SrcRect, const plat::TRectF& DestRect);

    // Opens the device path of the bitmap with the list's moves and lines
    // at rounded coordinates; other records are left out. The path stays
    // open for the caller (DevicePath).
    void ApplyClipPath(const TQzCustomPath& APath);
    const plat::TDrawPath& DevicePath() const { return FDevicePath; }

    // Row Y counted from the bottom (the caller's order); null outside.
    uint32_t* Row(int32_t Y);
    // The pixels as the drawing layer sees them (top-down).
    plat::TBitmap32& Pixels() { return FPixels; }
    const plat::TBitmap32& Pixels() const { return FPixels; }

private:
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    plat::TBitmap32 FPixels;
    plat::TDrawPath FDevicePath;
};

} // namespace qz

#pragma once
// An off-screen bitmap of a back end. The base holds only the row order;
// everything that touches pixels belongs to the back ends and raises the
// abstract-call error here. Callers construct bitmaps through the canvas
// class's BitmapClass.
//
// Layer: qzcanvas/bitmap, the third of the three bitmap layers: the drawing
// model's bitmap objects (the back-end bitmap, bitmap data with rasters of
// any depth and their conversion to 32 bits) and the back ends' software box
// blur over raw memory. The 32-bit buffer is the platform layer's
// (platform/bitmap32); operations on its pixels are htmlgraph's.

#include <cstdint>
#include <memory>

#include "platform/graphics/geometry.h"
#include "platform/core/object.h"
#include "qzcanvas/canvas/classhandle.h"

namespace qz {

class TQzBitmap;

// The handle of a bitmap class: Create(AWidth, AHeight, DIB).
using TQzBitmapClassType = TQzSimpleClassType<TQzBitmap, int32_t, int32_t, bool>;
using TQzBitmapClass = const TQzBitmapClassType*;

class TQzBitmap : public plat::TObject {
public:
    // The base keeps no size: it only marks the rows as running bottom-up.
    TQzBitmap(int32_t AWidth, int32_t AHeight, bool DIB);

    TQzBitmapClass ClassType() const { return FClassType; }

    virtual int32_t Height() const;
    virtual int32_t Width() const;
    // The back end's drawing surface of the bitmap.
    virtual plat::TObject* Canvas() const;
    virtual void FillRect(const plat::TRect& R, uint32_t Color);
    virtual void CopyFromCanvas(plat::TObject* Canvas, const plat::TRect& R);
    virtual void DrawOnCanvas(plat::TObject* Canvas, const plat::TRectF& R, uint8_t Alpha, bool AlphaBlend);
    virtual void SetSize(int32_t NewWidth, int32_t NewHeight);

    int32_t VerticalInverted; // 1: rows run bottom-up

private:
    friend class TQzClassHandle<TQzBitmapClassType, TQzBitmap>;
    TQzBitmapClass FClassType;
};

} // namespace qz

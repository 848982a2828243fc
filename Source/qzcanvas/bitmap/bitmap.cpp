// Layer: qzcanvas/bitmap (the drawing model's bitmaps; the three bitmap
// layers are described in bitmap.h).

#include "qzcanvas/bitmap/bitmap.h"

#include "platform/core/exceptions.h"

namespace qz {

TQzBitmap::TQzBitmap(int32_t, int32_t, bool)
    : VerticalInverted(1)
    , FClassType(TQzBitmapClassType::Of<TQzBitmap>())
{
}

int32_t TQzBitmap::Height() const
{
    plat::AbstractError();
}

int32_t TQzBitmap::Width() const
{
    plat::AbstractError();
}

plat::TObject* TQzBitmap::Canvas() const
{
    plat::AbstractError();
}

void TQzBitmap::FillRect(const plat::TRect&, uint32_t)
{
    plat::AbstractError();
}

void TQzBitmap::CopyFromCanvas(plat::TObject*, const plat::TRect&) { }

void TQzBitmap::DrawOnCanvas(plat::TObject*, const plat::TRectF&, uint8_t, bool)
{
    plat::AbstractError();
}

void TQzBitmap::SetSize(int32_t, int32_t)
{
    plat::AbstractError();
}

} // namespace qz

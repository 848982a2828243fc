/*
 * Holds a picture in one top-down block of 32-bit pixels and resizes, fills, scales and copies it.
 * FWidth and FHeight go with FPixels and are both 0 when it is empty, so the drawing methods can
 * take the source size from them. Copying and drawing work only between bitmaps of this class: a
 * canvas of another kind is silently passed over.
 */
#include "qzcanvasGDIP/bitmapgp.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/drawing.h"

namespace qz {

namespace {

int32_t RoundF(float v)
{
    // lrint follows the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5
    // gives 4.
    return int32_t(std::lrint(v));
}

} // namespace

TQzBitmapGP::TQzBitmapGP(int32_t AWidth, int32_t AHeight, bool DIB)
    : TQzBitmap(AWidth, AHeight, DIB)
{
    VerticalInverted = 1;
    SetSize(AWidth, AHeight);
}

TQzBitmapGP::TQzBitmapGP(int32_t AWidth, int32_t AHeight, plat::TBitmap32&& Room)
    : TQzBitmap(AWidth, AHeight, true)
    , FPixels(std::move(Room))
{
    VerticalInverted = 1;
    if (AWidth > 0 && AHeight > 0) {
        // Sizes the pixels directly: the class's own SetSize would build a new bitmap and let the
        // memory of Room go.
        FPixels.SetSize(AWidth, AHeight);
        FWidth = AWidth;
        FHeight = AHeight;
    } else
        FPixels = plat::TBitmap32();
}

plat::TObject* TQzBitmapGP::Canvas() const
{
    return const_cast<TQzBitmapGP*>(this);
}

void TQzBitmapGP::FillRect(const plat::TRect& R, uint32_t Color)
{
    FPixels.FillRect(R.Left, R.Top, R.Right, R.Bottom, Color);
}

void TQzBitmapGP::CopyFromCanvas(plat::TObject* Canvas, const plat::TRect& R)
{
    if (auto* src = dynamic_cast<TQzBitmapGP*>(Canvas))
        FPixels.CopyRect(src->FPixels, R.Left, R.Top, R.Right, R.Bottom, 0, 0);
}

void TQzBitmapGP::DrawOnCanvas(plat::TObject* Canvas, const plat::TRectF& R, uint8_t Alpha, bool AlphaBlend)
{
    auto* dest = dynamic_cast<TQzBitmapGP*>(Canvas);
    if (!dest || FPixels.Empty())
        return;
    const int32_t l = RoundF(R.Left), t = RoundF(R.Top);
    if (!AlphaBlend) {
        dest->FPixels.CopyRect(FPixels, 0, 0, FWidth, FHeight, l, t);
        return;
    }
    // The size is rounded by itself, not the far edges: a box from 0.4 to 1.6 gives l = 0 and w =
    // 1, so it ends at 1 and not at 2.
    const int32_t w = RoundF(R.Width()), h = RoundF(R.Height());
    plat::TDrawContext dc(dest->FPixels);
    dc.DrawBitmap(FPixels, { 0, 0, double(FWidth), double(FHeight) }, { double(l), double(t), double(l + w), double(t + h) },
        Alpha / 255.0);
}

void TQzBitmapGP::SetSize(int32_t NewWidth, int32_t NewHeight)
{
    NewWidth = std::max(NewWidth, 0);
    NewHeight = std::max(NewHeight, 0);
    if (NewWidth == FWidth && NewHeight == FHeight && !FPixels.Empty())
        return;
    plat::TBitmap32 pixels;
    // Multiplied in 64 bits, since 65536 by 65536 overflows 32 bits.
    if (int64_t(NewWidth) * NewHeight != 0) {
        pixels.SetSize(NewWidth, NewHeight);
        if (!FPixels.Empty()) {
            const int32_t w = std::min(FWidth, NewWidth);
            // From height 10 to 8 the first branch keeps rows 0 to 7; the second places the old
            // picture at y = -2, so its top two rows fall off and the bottom ones stay.
            if (VerticalInverted >= 0)
                pixels.CopyRect(FPixels, 0, 0, w, std::min(FHeight, NewHeight), 0, 0);
            else
                pixels.CopyRect(FPixels, 0, 0, w, std::max(FHeight, NewHeight), 0, std::min(0, NewHeight - FHeight));
        }
    }
    FPixels = std::move(pixels);
    // Read back from the pixels: a request for 5 by 0 ends as 0 by 0.
    FWidth = FPixels.Empty() ? 0 : NewWidth;
    FHeight = FPixels.Empty() ? 0 : NewHeight;
}

void TQzBitmapGP::ScaleContent(const plat::TRectF&, const plat::TRectF& DestRect)
{
    if (FPixels.Empty())
        return;
    const int32_t sw = RoundF(DestRect.Width()), sh = RoundF(DestRect.Height());
    if (sw <= 0 || sh <= 0)
        return;
    plat::TBitmap32 scaled(sw, sh);
    {
        plat::TDrawContext dc(scaled);
        dc.SetCopyMode(true);
        dc.DrawBitmap(FPixels, { 0, 0, double(FWidth), double(FHeight) }, { 0, 0, double(sw), double(sh) });
    }
    // CopyRect clips the scaled picture against the bitmap.
    FPixels.CopyRect(scaled, 0, 0, sw, sh, RoundF(DestRect.Left), RoundF(DestRect.Top));
}

void TQzBitmapGP::ApplyClipPath(const TQzCustomPath& APath)
{
    FDevicePath.Clear();
    for (int32_t i = 0; i < APath.Count(); ++i) {
        const TQzPathRec& r = *APath.GetRec(i);
        const double x = RoundF(r.Point.X), y = RoundF(r.Point.Y);
        if (r.Kind == TQzPathRecKind::prMoveTo)
            FDevicePath.MoveTo(x, y);
        else if (r.Kind == TQzPathRecKind::prLineTo)
            FDevicePath.LineTo(x, y);
    }
}

uint32_t* TQzBitmapGP::Row(int32_t Y)
{
    if (Y < 0 || Y >= FHeight)
        return nullptr;
    return FPixels.ScanLine(FHeight - 1 - Y);
}

} // namespace qz

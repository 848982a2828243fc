// Vector images, tiled images and CSS background image layers.

#include <cmath>

#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/canvas/canvas_p.h"
#include "qzcanvas/record/metalist.h"

namespace qz {

using canvasdetail::RoundEven;

// Plays the image's recorded list at R's corner, scaled to R's width. A null image, a raster image
// or one without a list draws nothing. R's height takes part in the clip alone, so a caller that
// wants the whole picture has to pass a box in the image's proportions.
void TQzCanvas::DrawImage(TQzImage* Image, const plat::TRectF& R, float Opacity)
{
    if (!Image || !Image->IsVector || !Image->MetaList())
        return;
    // The state is saved ahead of the try block, so a failing save is not followed by a restore.
    // After it, both the normal path and the catch restore once, which keeps the caller's clip and
    // transform even when playback throws.
    SaveState();
    try {
        // R is in the caller's coordinates, so the clip has to be set before the transform moves
        // the origin.
        IntersectClip(R);
        if (R.Left != 0 || R.Top != 0)
            TranslateTransform(R.Left, R.Top);
        const float W = R.Right - R.Left;
        // The width is compared after rounding: an image 100 wide in a box of 100.3 plays
        // unscaled. In a box 50 wide, s is 0.5 and is applied to both axes. The test for zero
        // keeps the division defined.
        if (Image->Width != 0 && RoundEven(W) != Image->Width) {
            const float s = W / float(Image->Width);
            ScaleTransform(s, s);
        }
        Image->MetaList()->Play(*this, Opacity);
    } catch (...) {
        RestoreState();
        throw;
    }
    RestoreState();
}

void TQzCanvas::FillImage(const plat::TRectF& R, TQzImage* Image, float OriginDeltaX, float OriginDeltaY,
    TElementBackground* Background, float Opacity, float Radius)
{
    // The size test also protects the ratio below from a zero height.
    if (!Image || !Background || Image->Width < 1 || Image->Height < 1)
        return;
    const float ratio = float(Image->Width) / float(Image->Height);
    const float W = R.Right - R.Left, H = R.Bottom - R.Top;
    plat::TRectF D = R;
    float oX = 0, oY = 0;

    float tw, th;
    const TBackgroundSize size = Background->Size;
    if (size == bsCover || size == bsContain) {
        // H * ratio is the image's width at the full height of the box. For a 200 x 100 image in a
        // 300 x 100 box it is 200, less than 300, so contain gives 200 x 100 and cover gives 300 x
        // 150, which overflows downwards.
        if (H * ratio > W) {
            if (size == bsContain) {
                tw = W;
                th = tw / ratio;
            } else {
                th = H;
                tw = th * ratio;
            }
        } else if (size == bsContain) {
            th = H;
            tw = th * ratio;
        } else {
            tw = W;
            th = tw / ratio;
        }
    } else {
        tw = float(Image->Width);
        th = float(Image->Height);
        TMeasure sx = Background->SizeX, sy = Background->SizeY;
        if (sx.Flags.Contains(mfNotAuto))
            tw = float(sx.AsIntPixels());
        if (sy.Flags.Contains(mfNotAuto))
            th = float(sy.AsIntPixels());
    }

    const TBackgroundRepeat repeat = Background->Repeat;
    const bool repeatX = repeat == brRepeat || repeat == brRepeatX;
    const bool repeatY = repeat == brRepeat || repeat == brRepeatY;
    // One axis: the box's start edge moves, or the tiles' offset.
    auto position = [](TMeasure p, bool repeats, float& start, float end, float tile, float& offset,
                        TMeasureFlag farSide, TMeasureFlag nearSide) {
        // Offsets are negative because DrawTiledImage subtracts their phase from the start edge.
        // With an extent of 100 and a tile of 30, centring gives -35, which becomes a phase of 25;
        // tiles then start at -25, 5 and 35, and the last of these is centred.
        const float extent = end - start;
        if (p.Flags.Contains(mfCenter)) {
            if (repeats)
                offset = -(extent - tile) / 2;
            else
                start += (extent - tile) / 2;
        } else if (p.Flags.Contains(farSide)) {
            if (repeats)
                offset = -(extent - tile);
            else
                start = end - tile;
        } else if (p.Flags.Contains(mfNotAuto) && !p.Flags.Contains(nearSide)) {
            if (repeats)
                offset = -float(p.AsIntPixels());
            else
                start += float(p.AsIntPixels());
        }
    };
    // A fitted image is drawn once, so its position moves it also along an
    // axis that repeats.
    const bool fitted = size == bsCover || size == bsContain;
    // D.Left and D.Top are passed by reference, so on an axis without repetition the box handed to
    // the drawing calls below already starts at the image's position.
    position(Background->PositionX, repeatX && !fitted, D.Left, D.Right, tw, oX, mfRight, mfLeft);
    position(Background->PositionY, repeatY && !fitted, D.Top, D.Bottom, th, oY, mfBottom, mfTop);

    if (fitted)
        DrawImage(Image, plat::TRectF(D.Left, D.Top, D.Left + tw, D.Top + th), Opacity);
    else if (repeat == brNoRepeat)
        DrawImage(Image,
            plat::TRectF(
                D.Left + OriginDeltaX, D.Top - OriginDeltaY, D.Left + tw + OriginDeltaX, D.Top + th - OriginDeltaY),
            Opacity);
    else
        DrawTiledImage(
            Image, tw, th, D, plat::TPointF(OriginDeltaX + oX, OriginDeltaY + oY), repeatX, repeatY, Opacity, Radius);
}

// Lays a grid of tiles from R's top left corner, each drawn by its own DrawImage call. No clip to
// R is set here, so tiles at the edges can reach beyond it.
void TQzCanvas::DrawTiledImage(TQzImage* Image, float TileW, float TileH, const plat::TRectF& R,
    const plat::TPointF& Offset, bool RepeatX, bool RepeatY, float Opacity, float)
{
    // A tile without size covers nothing (and would never reach the edge).
    if (!(TileW > 0 && TileH > 0) || !std::isfinite(TileW) || !std::isfinite(TileH))
        return;
    // Brings an offset into the length of one tile: with a tile of 30, 70 becomes 10, and -10
    // becomes 20 because trunc keeps the sign and the tile is added back.
    auto phase = [](float offset, float tile) {
        float g = offset - std::trunc(offset / tile) * tile;
        if (g < 0)
            g += tile;
        return g;
    };
    const float gX = phase(Offset.X, TileW), gY = phase(Offset.Y, TileH);
    const float W = R.Right - R.Left, H = R.Bottom - R.Top;
    // The phase is added since the first tile starts that far before R. For a width of 100, a tile
    // of 30 and a phase of 20, ceil(120 / 30) gives 4 tiles, starting at -20, 10, 40 and 70.
    const int64_t columns = RepeatX ? int64_t(std::ceil((W + gX) / TileW)) : 1;
    const int64_t rows = RepeatY ? int64_t(std::ceil((H + gY) / TileH)) : 1;
    for (int64_t i = 0; i < rows; ++i)
        for (int64_t j = 0; j < columns; ++j) {
            // Computed from the index rather than by adding up tile widths, so rounding errors do
            // not accumulate across a long row.
            const float x = R.Left + float(j) * TileW - gX, y = R.Top + float(i) * TileH - gY;
            DrawImage(Image, plat::TRectF(x, y, x + TileW, y + TileH), Opacity);
        }
}

} // namespace qz

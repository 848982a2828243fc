#pragma once
// Gaussian blur of 32-bit bitmaps and the fast blurred box shadow: only the
// corners of a shadow are convolved, its straight edges are copies of one
// blurred profile and its inside is left alone.
//
// Layer: htmlgraph (pixel operations on 32-bit bitmaps; the three bitmap
// layers are described in bitmappixels.h).

#include <cstdint>
#include <span>

#include "htmlgraph/bitmappixels.h"
#include "platform/graphics/geometry.h"
#include "qzutils/gausskernel.h"

namespace qz {

// Blurs the pixels of `r` (inclusive bounds, clipped to the bitmap) with the
// kernel, rows first, then columns. Rows whose pixels are all equal across
// the whole width, and column stretches that are all equal, are left as they
// are. The row pass leaves the columns skip.Left..skip.Right and the column
// pass the rows skip.Top..skip.Bottom unchanged where they lie at least the
// kernel's radius inside the blurred span; the column pass skips the columns
// skip.Left..skip.Right altogether. A skip rectangle of (-1, -1, -1, -1)
// skips nothing. Rectangles less than 2 pixels wide or high are left alone.
void BlurBitmapRect(
    const TBitmapPixels& bitmap, const TGaussKernel& kernel, const plat::TRect& r, const plat::TRect& skip);

// Blurs the shadow shape already painted around the box `r` of the bitmap:
// `r` filled with `color`, corners rounded by `borderRadius` (the largest
// corner radius rounded up), on transparent pixels, with a margin around it.
// Nothing for a blur below 0.1; other bitmaps than 32-bit ones raise
// plat::Exception "Blur only works for 32-bit bitmaps". With
// `oneBorderRadius`, the top-left corner is blurred and mirrored into the
// other three.
void DrawShadowBitmap(const TBitmapPixels& bitmap, const plat::TRect& r, float blur, uint32_t color, int borderRadius,
    bool oneBorderRadius);

// Row and column copies of the shadow; each clips to the bitmap (and to
// the source pixels).

// Copies source[sourceIndex...] into columns firstCol..lastCol of every row
// firstRow..lastRow; a negative first column moves the source start right
// by the clipped amount.
void CopyPixelRowToRows(const TBitmapPixels& bitmap, int firstRow, int lastRow, std::span<const uint32_t> source,
    int firstCol, int lastCol, int sourceIndex);
// Fills columns firstCol..lastCol of row firstRow + k with the single pixel
// source[sourceIndex + k], for every row up to lastRow.
void FillRowsWithProfile(const TBitmapPixels& bitmap, int firstCol, int lastCol, int firstRow, int lastRow,
    int sourceIndex, std::span<const uint32_t> source);
// Copies the rows area.Top..area.Bottom in reverse order: area.Bottom goes to
// destRow, the row above it to destRow + 1, and so on; the columns from
// area.Left up to area.Right (exclusive).
void CopyRowsFlipped(const TBitmapPixels& bitmap, const plat::TRect& area, int destRow);
// For every row area.Top..area.Bottom, copies the columns area.Left..area.Right
// mirrored: area.Left goes to the last destination column, area.Right to
// destCol.
void CopyColumnsMirrored(const TBitmapPixels& bitmap, const plat::TRect& area, int destCol);

} // namespace qz

#pragma once
// The software blur of the back ends that blur on their own bitmaps: a
// separable box blur applied twice, which comes close to a Gaussian.
//
// Layer: qzcanvas/bitmap (the drawing model's bitmaps; the three bitmap
// layers are described in bitmap.h).

#include <cstdint>

#include "platform/graphics/geometry.h"

namespace qz {

// Blurs the area R (clamped to the buffer) of Width x Height 32-bit pixels
// in place, every byte of a pixel on its own (alpha too). Rows are Stride
// bytes apart starting at Bits (a negative Stride walks up in memory). Each
// of the two iterations averages 2r + 1 pixels along the rows and then
// along the columns, the area's edge pixels standing in for those beyond it;
// r is Radius, at most half the area's width and height less one. Nothing
// happens when r comes out at 0 or less. The cost does not depend on r.
void BlurPixels(uint32_t* Bits, int32_t Width, int32_t Height, int32_t Stride, const plat::TRect& R, int32_t Radius);

} // namespace qz

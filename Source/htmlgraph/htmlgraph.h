#pragma once
// Umbrella header of the pixel operations on 32-bit bitmaps: colours,
// premultiplied fills, alpha, blur and fast box shadows.

#include "htmlgraph/bitmapblur.h"
#include "htmlgraph/bitmappixels.h"

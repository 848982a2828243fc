#pragma once
// Icon files: a directory of images, each a PNG file or a device-
// independent bitmap of twice the icon's height (the colours, then a
// one-bit mask where set bits are transparent). The reader takes the
// largest image (the deepest of equal sizes): PNG, or an uncompressed
// bitmap of 1, 4, 8, 24 or 32 bits a pixel; a 32-bit image whose alpha is
// all zero is masked like the others.

#include "platform/graphics/bitmap32.h"
#include "qzcanvas/canvas/drawtypes.h"

namespace qz {

// plat::EReadError for bytes that are no icon file, compressed bitmaps or
// sizes past the bytes.
plat::TBitmap32 ReadICOFile(const TQzBytes& FileBytes);

} // namespace qz

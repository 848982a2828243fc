#pragma once
// Image-list entries as icon files, for documents that name a program's
// image-list pictures: the icon directory with one 32-bit bitmap (the
// colours bottom-up, then the one-bit mask, set where a pixel is
// transparent).

#include <cstdint>

#include "platform/core/object.h"
#include "platform/graphics/bitmap32.h"
#include "platform/graphics/imagelist.h"
#include "qzcanvas/canvas/drawtypes.h"

namespace qz {

// An icon file of the image (premultiplied); without one, the empty icon:
// a directory of no images.
TQzBytes QzWriteICOFile(const plat::TBitmap32* Image);

// Whether the list holds images with alpha: with an image, when the bitmap
// that holds them has 32 bits a pixel; without, when its colour depth is
// 32 bits.
bool QzImageListHasAlpha(const plat::TImageList& List);

// The entry Index of ImageList (a plat::TImageList, else EInvalidCast) as
// an icon file; the empty icon at or past the list's count. The icon is
// transparent (the entry's alpha and mask) when the list draws
// transparently or holds images with alpha; otherwise every pixel is the
// entry over the list's background colour (black without one), opaque.
TQzBytes QzImageListItemToIcon(plat::TObject* ImageList, int32_t Index);

} // namespace qz

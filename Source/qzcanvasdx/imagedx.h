#pragma once
// The default canvas's image: PNG and JPEG decoded by the platform's codecs,
// with the bitmap last prepared for drawing (scaled to the device size it
// is drawn at) kept per target.

#include <cstdint>

#include "platform/graphics/bitmap32.h"
#include "qzcanvas/paint/rasterimage.h"

namespace qz {

class TQzImageDX : public TQzRasterImage {
public:
    // The pixels of the frame shown.
    const plat::TBitmap32& Frame() const { return Bitmap(); }
    // The bitmap to draw at W x H device pixels on the target of the given
    // version: the prepared one while it was made for that target and is at
    // least W - 2 wide or as wide as the image; else made anew (scaled when
    // W differs from the image's width). Null when the image has no pixels.
    const plat::TBitmap32* PrepareImageBitmap(int32_t W, int32_t H, int64_t ContextVersion);
    // Composes the current frame of an animation (a still image has one).
    void ComposeFrame() { }

    // What the tests look at: how often a bitmap was prepared.
    int32_t Prepared = 0;

private:
    plat::TBitmap32 FPrepared;
    bool FHasPrepared = false;
    int64_t FPreparedFor = -1;
};

} // namespace qz

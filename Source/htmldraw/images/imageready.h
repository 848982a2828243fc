#pragma once
// Whether layout and painting may read an image's picture.

#include "qzcanvas/paint/image.h"

namespace qz {

// Only once the image is published: a loader thread fills an image in state
// 1 and then publishes it, and a reader that sees the published state sees
// what the loader wrote. Layout and painting ask this before an image's
// size or pixels, never Loaded() alone, which the loader may be writing.
inline bool ImageReady(const TQzImage* Image)
{
    return Image && !Image->Loading() && Image->Loaded();
}

} // namespace qz

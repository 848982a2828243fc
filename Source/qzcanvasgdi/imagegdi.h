#pragma once
// The plain canvas's image: BMP, JPEG, PNG, GIF (with its frames) and icon
// files (PNG and bitmap images in them) decoded to premultiplied pixels.
// Nine bytes or fewer, other formats and bytes that do not decode leave the
// image not loaded, without an error.

#include "qzcanvasdx/imagedx.h"

namespace qz {

class TQzImageGDI : public TQzImageDX {
public:
    void LoadFromBytes(const TQzBytes& ABytes, bool AOption) override;
};

} // namespace qz

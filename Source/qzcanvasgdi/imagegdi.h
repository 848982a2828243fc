#pragma once
// The plain canvas's image: BMP, JPEG, PNG, GIF (with its frames) and icon
// files (PNG and bitmap images in them) decoded to premultiplied pixels.
// Nine bytes or fewer, other formats and bytes that do not decode leave the
// image not loaded, without an error.

#include "qzcanvasdx/imagedx.h"

namespace qz {

// An animated GIF plays on its own timer, as the platform's GIF image
// plays itself: from the moment it is loaded, in a loop for ever, at 120 %
// of its speed (each delay shortened to 100/120, a frame without a delay
// shown for 100 ms before that).
class TQzImageGDI : public TQzImageDX {
public:
    void LoadFromBytes(const TQzBytes& ABytes, bool AOption) override;
    // True when the timer shows another frame than the one last reported,
    // which CurrentFrame becomes; ElapsedMs is not used.
    bool NextFrame(int32_t ElapsedMs) override;
    // The frame the timer shows now.
    int32_t TimerFrame() const;

private:
    int64_t FStartMs = 0;
    int32_t FReported = 0;
};

} // namespace qz

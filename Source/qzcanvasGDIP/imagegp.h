#pragma once
// The fallback canvas's image: decoded as the default canvas's image is,
// with the platform's frame timing: each frame's delay in hundredths of a
// second, a delay of 0 standing for 100 div the frame count, and the
// frames shown in a loop for ever.

#include <cstdint>
#include <vector>

#include "platform/graphics/drawing.h"
#include "qzcanvasdx/imagedx.h"

namespace qz {

class TQzImageGP : public TQzImageDX {
public:
    // TotalDuration is the sum of the delays, in milliseconds.
    void LoadFromBytes(const TQzBytes& ABytes, bool AOption) override;
    // Adds the time; false while it is below the current frame's delay;
    // else the next frame (the first after the last) with its clock at 0.
    bool NextFrame(int32_t ElapsedMs) override;
    // The recording rasterised at its own size (whole pixels) becomes the
    // image, loaded unless the recording is empty.
    void LoadFromMetafile(const plat::TDrawRecording& Meta);

    // Per frame, in hundredths of a second (animations only).
    std::vector<int32_t> Delays;

private:
    int32_t FElapsedMs = 0;
};

} // namespace qz

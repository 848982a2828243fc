/*
 * Adds frame timing to the decoded image and can build an image from a drawing recording. Loading
 * fills Delays, which NextFrame then counts against.
 */
#include "qzcanvasGDIP/imagegp.h"

#include <cmath>

namespace qz {

void TQzImageGP::LoadFromBytes(const TQzBytes& ABytes, bool AOption)
{
    TQzImageDX::LoadFromBytes(ABytes, AOption);
    // Cleared before the early return, so a still image loaded over an animation makes NextFrame
    // return false.
    Delays.clear();
    FElapsedMs = 0;
    if (!Animated || FrameCount < 2)
        return;
    const int32_t n = FrameCount;
    TotalDuration = 0;
    for (int32_t i = 0; i < n; ++i) {
        // A stored delay of 45 becomes 4; a zero among 4 frames becomes 25, adding 250 to
        // TotalDuration.
        int32_t d = i < int32_t(FrameDelays.size()) ? FrameDelays[size_t(i)] / 10 : 0;
        if (d == 0)
            d = 100 / n;
        Delays.push_back(d);
        TotalDuration += d * 10;
    }
}

void TQzImageGP::LoadFromMetafile(const plat::TDrawRecording& Meta)
{
    const int32_t w = int32_t(std::ceil(Meta.Width())), h = int32_t(std::ceil(Meta.Height()));
    if (w <= 0 || h <= 0)
        return;
    plat::TBitmap32 pixels(w, h);
    pixels.Fill(0);
    {
        plat::TDrawContext dc(pixels);
        dc.DrawRecording(Meta);
        dc.Flush();
    }
    SetDecoded(std::move(pixels));
}

bool TQzImageGP::NextFrame(int32_t ElapsedMs)
{
    if (Delays.empty())
        return false;
    FElapsedMs += ElapsedMs;
    if (FElapsedMs < Delays[size_t(CurrentFrame)] * 10)
        return false;
    // Surplus time is dropped: with a delay of 10, two calls of 60 advance at 120 and the extra 20
    // is lost.
    FElapsedMs = 0;
    CurrentFrame = CurrentFrame + 1 >= int32_t(Delays.size()) ? 0 : CurrentFrame + 1;
    return true;
}

} // namespace qz

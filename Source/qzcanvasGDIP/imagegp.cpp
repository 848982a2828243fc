#include "qzcanvasGDIP/imagegp.h"

namespace qz {

void TQzImageGP::LoadFromBytes(const TQzBytes& ABytes, bool AOption)
{
    TQzImageDX::LoadFromBytes(ABytes, AOption);
    Delays.clear();
    FElapsedMs = 0;
    if (!Animated || FrameCount < 2)
        return;
    const int32_t n = FrameCount;
    TotalDuration = 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t d = i < int32_t(FrameDelays.size()) ? FrameDelays[size_t(i)] / 10 : 0;
        if (d == 0)
            d = 100 / n;
        Delays.push_back(d);
        TotalDuration += d * 10;
    }
}

bool TQzImageGP::NextFrame(int32_t ElapsedMs)
{
    if (Delays.empty())
        return false;
    FElapsedMs += ElapsedMs;
    if (FElapsedMs < Delays[size_t(CurrentFrame)] * 10)
        return false;
    FElapsedMs = 0;
    CurrentFrame = CurrentFrame + 1 >= int32_t(Delays.size()) ? 0 : CurrentFrame + 1;
    return true;
}

} // namespace qz

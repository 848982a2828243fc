/*
 * Loads image bytes and keeps the clock of animated images. LoadFromBytes lets the base class take
 * the bytes first, then decodes BMP and ICO data itself, going by Format after that call. Loading
 * more than nine bytes also restarts the clock at FStartMs, from which TimerFrame finds the frame
 * due and NextFrame moves CurrentFrame.
 */
#include "qzcanvasgdi/imagegdi.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/threads/clock.h"
#include "qzcanvas/bitmap/bmpfile.h"
#include "qzcanvasgdi/icofile.h"

namespace qz {

void TQzImageGDI::LoadFromBytes(const TQzBytes& ABytes, bool AOption)
{
    if (ABytes.size() <= 9) {
        TQzImageDX::LoadFromBytes({}, AOption);
        TQzImage::LoadFromBytes(ABytes, AOption);
        FLoaded = false;
        return;
    }
    try {
        TQzImageDX::LoadFromBytes(ABytes, AOption);
        if (Format == TQzImageFormat::ifBMP) {
            const TQzBitmapData data = ReadBMPFile(ABytes);
            plat::TBitmap32 b;
            b.AssignStraight(data.Width(), data.Height(), data.Data().data(), data.Stride());
            SetDecoded(std::move(b));
        } else if (Format == TQzImageFormat::ifICO)
            SetDecoded(ReadICOFile(ABytes));
    } catch (const plat::Exception&) {
        // Bytes that do not decode leave the image not loaded.
        FLoaded = false;
        Width = Height = 0;
    }
    FStartMs = plat::GetTickCountMs();
    FReported = 0;
}

namespace {

// A delay as the image's timer takes it: 100 ms for none, then at the
// timer's speed of 120 %.
int64_t TimerDelay(int32_t DelayMs)
{
    // A delay of 50 becomes 41. The minimum of 1 keeps the total in TimerFrame above zero, which
    // its modulo needs.
    return std::max<int64_t>(1, (DelayMs > 0 ? DelayMs : 100) * 100 / 120);
}

} // namespace

int32_t TQzImageGDI::TimerFrame() const
{
    if (!Animated || FrameCount < 2)
        return 0;
    int64_t total = 0;
    for (int32_t i = 0; i < FrameCount; ++i)
        total += TimerDelay(i < int32_t(FrameDelays.size()) ? FrameDelays[size_t(i)] : 0);
    // With two frames of 83 ms and 100 ms gone, t falls to 17 and then to -66, so frame 1 is due.
    int64_t t = (plat::GetTickCountMs() - FStartMs) % total;
    for (int32_t i = 0; i < FrameCount; ++i) {
        t -= TimerDelay(i < int32_t(FrameDelays.size()) ? FrameDelays[size_t(i)] : 0);
        if (t < 0)
            return i;
    }
    return FrameCount - 1;
}

bool TQzImageGDI::NextFrame(int32_t)
{
    const int32_t shown = TimerFrame();
    if (shown == FReported)
        return false;
    FReported = shown;
    CurrentFrame = shown;
    return true;
}

} // namespace qz

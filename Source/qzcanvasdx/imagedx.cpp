/*
 * Decodes pictures and hands them out as bitmaps ready to draw. Loading tries the raster image's
 * own reader first and turns to the GIF codec for a GIF which that left unloaded. In an animation
 * NextFrame only moves the frame number; ComposeFrame must follow to make that frame's pixels,
 * which Frame then returns and PrepareImageBitmap copies or scales. Composing a new frame discards
 * the prepared bitmap, so the old frame is not drawn again.
 */
#include "qzcanvasdx/imagedx.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/core/streams.h"
#include "platform/graphics/drawing.h"
#include "qzgif/gifextensions.h"
#include "qzgif/gifframe.h"
#include "qzgif/gifimage.h"

namespace qz {

TQzImageDX::TQzImageDX() = default;
TQzImageDX::~TQzImageDX() = default;

void TQzImageDX::LoadFromBytes(const TQzBytes& ABytes, bool AOption)
{
    // Cleared first, so that no frame of an earlier picture remains when this load stops early.
    FGif.reset();
    FComposed = plat::TBitmap32();
    FHasPrepared = false;
    TQzRasterImage::LoadFromBytes(ABytes, AOption);
    if (Format != TQzImageFormat::ifGIF || Loaded())
        return;
    auto gif = std::make_unique<TQzGifImage>();
    plat::TMemoryStream stream(std::string(ABytes.begin(), ABytes.end()));
    try {
        gif->LoadFromStream(stream);
    } catch (const plat::Exception&) {
        // Damaged, or claiming more pixels than are made for a picture:
        // not loaded, so the page shows the broken-image box.
        return;
    }
    const int32_t n = gif->Frames().Count();
    if (n == 0 || gif->Width() <= 0 || gif->Height() <= 0)
        return;
    FrameCount = n;
    FrameDelays.assign(size_t(n), 0);
    for (int32_t i = 0; i < n; ++i) {
        const TGIFGraphicControlExtension* gce = gif->Frames()[i]->GraphicControlExtension();
        // GIF delays are in hundredths of a second: 7 becomes 70 ms.
        FrameDelays[size_t(i)] = gce ? int32_t(gce->Delay()) * 10 : 0;
    }
    FirstFrameDelay = n < 2 || FrameDelays[0] == 0 ? 10 : FrameDelays[0];
    LoopsLeft = gif->LoopCount();
    Width = gif->Width();
    Height = gif->Height();
    Animated = n > 1;
    TotalDuration = 0;
    for (int32_t d : FrameDelays)
        TotalDuration += d;
    CurrentFrame = 0;
    ComposedFrame = -1;
    FElapsed = 0;
    // ComposeFrame does nothing while FGif is null, so the codec is handed over before the first
    // frame is composed.
    FGif = std::move(gif);
    FLoaded = true;
    ComposeFrame();
}

bool TQzImageDX::NextFrame(int32_t ElapsedMs)
{
    if (!FGif || CurrentFrame >= FrameCount)
        return false;
    FElapsed += ElapsedMs;
    if (FElapsed < FrameDelays[size_t(CurrentFrame)])
        return false;
    // Time beyond the delay is dropped: with a delay of 100 ms, three calls of 40 move on once and
    // the count restarts at 0, not 20.
    FElapsed = 0;
    ++CurrentFrame;
    if (CurrentFrame < FrameCount)
        return true;
    if (LoopsLeft != 0) {
        // A count of 2 drops to 1 and the first frame returns; a count of 1 drops to 0 and
        // CurrentFrame is left equal to FrameCount, one past the last index.
        const int32_t was = LoopsLeft--;
        if (was == 1)
            return false; // stays on the last frame
    }
    CurrentFrame = 0;
    return true;
}

const plat::TBitmap32& TQzImageDX::Frame() const
{
    return FGif ? FComposed : Bitmap();
}

void TQzImageDX::ComposeFrame()
{
    if (!FGif)
        return;
    CurrentFrame = std::min(CurrentFrame, FrameCount - 1);
    if (CurrentFrame == ComposedFrame && !FComposed.Empty())
        return;
    FGif->SetFrameIndex(CurrentFrame);
    const TGifBitmap* b = FGif->Bitmap();
    if (!b)
        return;
    // The codec composes straight RGBA bytes, top row first, with alpha 0
    // or 255: as premultiplied pixels, those are the colours or nothing.
    const int w = b->Width(), h = b->Height();
    FComposed.SetSize(w, h);
    if (b->PixelSize() == 4) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* in = b->GetScanLine(y);
            uint32_t* out = FComposed.ScanLine(y);
            // Bytes 255, 128, 0, 255 become 0xFFFF8000.
            for (int x = 0; x < w; ++x, in += 4)
                out[x] = in[3] == 0 ? 0u : 0xFF000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
        }
    } else {
        // A still image is its frame's own indexed bitmap: the frame's
        // colour indices through its palette.
        TQzGIFFrame& frame = *FGif->Frames()[0];
        const TGIFPalette& palette = b->Palette();
        // Clips the frame to the picture: a frame 20 wide at left 90 in a picture 100 wide gives
        // 10 columns.
        const int fw = std::min(frame.Width(), w - frame.Left()), fh = std::min(frame.Height(), h - frame.Top());
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x) {
                const int v = frame.Pixels(x, y);
                if ((b->Transparent() && v == b->TransparentIndex()) || v >= palette.Length())
                    continue;
                const TGIFColor c = palette[v];
                FComposed.SetPixel(frame.Left() + x, frame.Top() + y,
                    0xFF000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue);
            }
    }
    ComposedFrame = CurrentFrame;
    FHasPrepared = false;
}

const plat::TBitmap32* TQzImageDX::PrepareImageBitmap(int32_t W, int32_t H, int64_t ContextVersion)
{
    const plat::TBitmap32& source = Frame();
    if (source.Empty())
        return nullptr;
    // Height is not compared. A bitmap 200 wide serves a W up to 202; a W of 203 makes a new one
    // unless the image itself is no wider than 200. The pointer returned leads to a member that
    // the next preparation overwrites.
    if (FHasPrepared && FPreparedFor == ContextVersion
        && (FPrepared.Width() >= W - 2 || FPrepared.Width() >= source.Width()))
        return &FPrepared;
    ++Prepared;
    FPreparedFor = ContextVersion;
    FHasPrepared = true;
    if (W == source.Width() || W <= 0 || H <= 0) {
        FPrepared = source;
        return &FPrepared;
    }
    FPrepared = plat::TBitmap32(W, H);
    plat::TDrawContext dc(FPrepared);
    dc.SetCopyMode(true);
    dc.DrawBitmap(source, { 0, 0, double(source.Width()), double(source.Height()) }, { 0, 0, double(W), double(H) }, 1,
        plat::TFilter::Good);
    return &FPrepared;
}

} // namespace qz

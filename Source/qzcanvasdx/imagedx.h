#pragma once
// The default canvas's image: PNG and JPEG decoded by the platform's codecs,
// GIF (animations too) by the GIF codec, with the bitmap last prepared for
// drawing (scaled to the device size it is drawn at) kept per target.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/bitmap32.h"
#include "qzcanvas/paint/rasterimage.h"

namespace qz {

class TQzGifImage;

class TQzImageDX : public TQzRasterImage {
public:
    TQzImageDX();
    ~TQzImageDX() override;

    // A GIF is read by the GIF codec: its frames, their delays and
    // disposal, its loop count; malformed GIF data raises the codec's
    // exception. Other formats as the raster image reads them.
    void LoadFromBytes(const TQzBytes& ABytes, bool AOption) override;
    // Adds the time to the current frame's; true when the next frame is due
    // and shown. After the last frame: with plays left the count goes down,
    // and the play that was the last one stops on the last frame (false);
    // otherwise the first frame comes again.
    bool NextFrame(int32_t ElapsedMs) override;

    // The pixels of the frame shown (composed for an animation).
    const plat::TBitmap32& Frame() const;
    // The bitmap to draw at W x H device pixels on the target of the given
    // version: the prepared one while it was made for that target and is at
    // least W - 2 wide or as wide as the image; else made anew (scaled when
    // W differs from the image's width). Null when the image has no pixels.
    const plat::TBitmap32* PrepareImageBitmap(int32_t W, int32_t H, int64_t ContextVersion);
    // Composes the current frame (clamped to the last) onto the frames
    // before it, by their disposal.
    void ComposeFrame();

    int32_t FrameCount = 1;
    int32_t CurrentFrame = 0;
    int32_t ComposedFrame = -1;
    // Plays left (0: for ever).
    int32_t LoopsLeft = 0;
    // Of the first frame, 10 ms for a still image or a missing delay.
    int32_t FirstFrameDelay = 10;
    // Per frame, in ms (0 when the file gives none).
    std::vector<int32_t> FrameDelays;
    // What the tests look at: how often a bitmap was prepared.
    int32_t Prepared = 0;

private:
    std::unique_ptr<TQzGifImage> FGif;
    plat::TBitmap32 FComposed;
    int32_t FElapsed = 0;
    plat::TBitmap32 FPrepared;
    bool FHasPrepared = false;
    int64_t FPreparedFor = -1;
};

} // namespace qz

// Compositing the frames of an animation into one 32-bit buffer of the
// logical screen, frame by frame with each frame's disposal.

#include <algorithm>
#include <cstring>

#include "qzgif/gifimage.h"

namespace qz {

TGifBitmap* TQzGifImage::Bitmap()
{
    if (FFrames->Count() == 0)
        return nullptr;
    // Built on first demand and after it was dropped. The image keeps ownership of the bitmap it
    // answers.
    if (!FBitmap)
        SetFrameIndex(0);
    return FBitmap.get();
}

// Composes incrementally: going from frame 2 to 5 draws 3, 4 and 5 over what is there, while going
// from 5 back to 2 starts on a cleared screen and draws 0, 1 and 2. Value is clamped to the
// existing frames.
void TQzGifImage::SetFrameIndex(int Value)
{
    const int n = FFrames->Count();
    if (n == 0)
        return;
    Value = std::clamp(Value, 0, n - 1);
    bool restart = Value < FFrameIndex || FFrameIndex < 0;
    if (!FBitmap) {
        // Set up in a local first, so FBitmap stays null if a size is refused.
        auto bitmap = std::make_unique<TGifBitmap>();
        bitmap->SetPixelFormat(TQzGIFPixelFormat::gpf32bit);
        bitmap->SetWidth(Width());
        bitmap->SetHeight(Height());
        FBitmap = std::move(bitmap);
        restart = true;
    }
    if (n == 1) {
        // A still image is its frame's own bitmap.
        if (TGifBitmap* own = Frames()[0]->Bitmap())
            FBitmap->Assign(own);
        FFrameIndex = 0;
        return;
    }
    if (restart) {
        // The still-image branch may have left a bitmap in its frame's own format, but DrawFrame
        // writes four bytes per pixel.
        if (FBitmap->PixelFormat() != TQzGIFPixelFormat::gpf32bit) {
            FBitmap = std::make_unique<TGifBitmap>();
            FBitmap->SetPixelFormat(TQzGIFPixelFormat::gpf32bit);
            FBitmap->SetWidth(Width());
            FBitmap->SetHeight(Height());
        }
        FBitmap->Fill(0);
        // Makes the loop below begin with frame 0.
        FFrameIndex = -1;
    }
    for (int i = FFrameIndex + 1; i <= Value; ++i) {
        TQzGIFFrame* frame = Frames()[i];
        if (frame->Empty())
            continue;
        // Disposal waits until the next frame is due, so the bitmap shows frame Value before its
        // own disposal.
        if (i > 0)
            ApplyDisposal(*Frames()[i - 1], frame->Transparent());
        DrawFrame(*frame);
    }
    FFrameIndex = Value;
}

void TQzGifImage::ApplyDisposal(TQzGIFFrame& Previous, bool CurrentTransparent)
{
    // A frame without this extension leaves its pixels in place for the next one.
    const TGIFGraphicControlExtension* gce = Previous.GraphicControlExtension();
    const TFrameDisposalMethod disposal = gce ? gce->Disposal() : TFrameDisposalMethod::fdmUnspecified;
    if (disposal == TFrameDisposalMethod::fdmBackground)
        FBitmap->FillRect(Previous.BoundsRect(), CurrentTransparent ? 0 : uint32_t(EffectiveBackgroundColor()));
    else if (disposal == TFrameDisposalMethod::fdmPreviousFrame)
        FBitmap->FillRect(Previous.BoundsRect(), 0);
}

void TQzGifImage::DrawFrame(TQzGIFFrame& Frame)
{
    const TGifBitmap* bitmap = Frame.Bitmap();
    if (!bitmap)
        return;
    const TGIFPalette& palette = bitmap->Palette();
    const bool transparent = bitmap->Transparent();
    const int transparentIndex = bitmap->TransparentIndex();
    // A frame that sticks out of the screen (a copied frame keeps its place)
    // is clipped.
    const int w = std::min(Frame.Width(), FBitmap->Width() - Frame.Left());
    const int h = std::min(Frame.Height(), FBitmap->Height() - Frame.Top());
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = bitmap->GetScanLine(y);
        uint8_t* out = FBitmap->GetScanLine(Frame.Top() + y) + size_t(Frame.Left()) * 4;
        for (int x = 0; x < w; ++x, out += 4) {
            const int v = in[x];
            // A skipped pixel keeps what earlier frames drew there; the length test also keeps the
            // palette lookup in range.
            if ((transparent && v == transparentIndex) || v >= palette.Length())
                continue;
            const TGIFColor c = palette[v];
            // The screen holds red, green, blue and alpha in this order, and a drawn pixel is
            // opaque.
            out[0] = c.Red;
            out[1] = c.Green;
            out[2] = c.Blue;
            out[3] = 0xFF;
        }
    }
}

} // namespace qz

/*
 * Keeps an image's source bytes and turns them into pixels at two moments: a JPEG while loading, a
 * PNG on the first call of Bitmap(). FPending marks a PNG that has its size but no pixels yet, and
 * FDecodeLock lets one thread settle that.
 */
#include "qzcanvas/paint/rasterimage.h"

#include "platform/core/exceptions.h"
#include "platform/graphics/imagecodecs.h"

namespace qz {

void TQzRasterImage::LoadFromBytes(const TQzBytes& ABytes, bool AOption)
{
    TQzImage::LoadFromBytes(ABytes, AOption);
    // A copy of its own, because DecodePending reads these bytes long after the call that loaded
    // them.
    FStream = std::make_unique<plat::TMemoryStream>(std::string(ABytes.begin(), ABytes.end()));
    FBitmap = plat::TBitmap32();
    FPending.store(false, std::memory_order_release);
    FLoaded = false;
    Width = Height = 0;
    try {
        if (Format == TQzImageFormat::ifPNG) {
            const plat::TPNGSize size = plat::ReadPNGSize(ABytes.data(), ABytes.size());
            Width = size.Width;
            Height = size.Height;
            FPending.store(true, std::memory_order_release);
            FLoaded = true;
            return;
        }
        if (Format == TQzImageFormat::ifJPEG)
            FBitmap = plat::DecodeJPEG(ABytes.data(), ABytes.size());
        else
            return;
    } catch (const plat::EImageError&) {
        return;
    }
    Width = FBitmap.Width();
    Height = FBitmap.Height();
    FLoaded = true;
}

const plat::TBitmap32& TQzRasterImage::Bitmap() const
{
    // The acquire pairs with the release after decoding: a thread that reads false here also sees
    // the finished bitmap and needs no lock.
    if (FPending.load(std::memory_order_acquire))
        DecodePending();
    return FBitmap;
}

void TQzRasterImage::DecodePending() const
{
    const std::lock_guard<std::mutex> guard(FDecodeLock);
    // Another thread may have decoded while this one waited for the lock.
    if (!FPending.load(std::memory_order_relaxed))
        return;
    try {
        FBitmap = plat::DecodePNG(FStream->Bytes().data(), FStream->Bytes().size());
    } catch (const plat::EImageError&) {
        // Damaged past its header: the image keeps its size and draws
        // nothing, as a browser leaves the box of an image it cannot show.
        FBitmap = plat::TBitmap32();
    }
    // Cleared after a failure too, so damaged data is tried once.
    FPending.store(false, std::memory_order_release);
}

void TQzRasterImage::SetDecoded(plat::TBitmap32 ABitmap)
{
    const std::lock_guard<std::mutex> guard(FDecodeLock);
    FBitmap = std::move(ABitmap);
    FPending.store(false, std::memory_order_release);
    Width = FBitmap.Width();
    Height = FBitmap.Height();
    FLoaded = !FBitmap.Empty();
}

} // namespace qz

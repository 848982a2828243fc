#pragma once
// An image decoded by the platform's codecs (PNG and JPEG) into a 32-bit
// bitmap, keeping its source bytes. A PNG is sized from its header when
// loaded and decoded when its pixels are first asked for: a page lays out
// its images without paying for pixels it may never paint.

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/graphics/bitmap32.h"
#include "platform/core/streams.h"
#include "qzcanvas/paint/image.h"

namespace qz {

class TQzRasterImage : public TQzImage {
public:
    // The source bytes (for display lists that keep or write them).
    plat::TStream* GetStream() override { return FStream.get(); }
    // Keeps the bytes, reads a PNG's header and decodes JPEG data; Width
    // and Height are the pixel size. Other formats, and data the codec
    // rejects, leave the image not loaded (Loaded false, no pixels). A PNG
    // whose pixel data alone is damaged loads with its size and no pixels.
    void LoadFromBytes(const TQzBytes& ABytes, bool AOption) override;

    // The decoded pixels (premultiplied); empty when not loaded. The first
    // call after loading a PNG decodes it; calls from several threads at
    // once decode it once.
    const plat::TBitmap32& Bitmap() const;
    // Whether the pixels are decoded (or there are none to decode).
    bool Decoded() const { return !FPending.load(std::memory_order_acquire); }

protected:
    // For back ends that decode other formats themselves: the pixels
    // (premultiplied) become the image's, which is then loaded.
    void SetDecoded(plat::TBitmap32 ABitmap);

private:
    void DecodePending() const;

    std::unique_ptr<plat::TMemoryStream> FStream;
    mutable plat::TBitmap32 FBitmap;
    // A PNG sized but not decoded yet; FDecodeLock orders the decoding.
    mutable std::atomic<bool> FPending { false };
    mutable std::mutex FDecodeLock;
};

} // namespace qz

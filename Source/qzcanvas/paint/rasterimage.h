#pragma once
// An image decoded by the platform's codecs (PNG and JPEG) into a 32-bit
// bitmap, keeping its source bytes.

#include <memory>

#include "platform/graphics/bitmap32.h"
#include "platform/core/streams.h"
#include "qzcanvas/paint/image.h"

namespace qz {

class TQzRasterImage : public TQzImage {
public:
    // The source bytes (for display lists that keep or write them).
    plat::TStream* GetStream() override { return FStream.get(); }
    // Keeps the bytes and decodes PNG and JPEG data; Width and Height are
    // the pixel size. Other formats, and data the codec rejects, leave the
    // image not loaded (Loaded false, no pixels).
    void LoadFromBytes(const TQzBytes& ABytes, bool AOption) override;

    // The decoded pixels (premultiplied); empty when not loaded.
    const plat::TBitmap32& Bitmap() const { return FBitmap; }

protected:
    // For back ends that decode other formats themselves: the pixels
    // (premultiplied) become the image's, which is then loaded.
    void SetDecoded(plat::TBitmap32 ABitmap);

private:
    std::unique_ptr<plat::TMemoryStream> FStream;
    plat::TBitmap32 FBitmap;
};

} // namespace qz

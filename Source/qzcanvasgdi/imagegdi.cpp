#include "qzcanvasgdi/imagegdi.h"

#include "platform/core/exceptions.h"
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
}

} // namespace qz

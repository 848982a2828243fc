#include "qzcanvas/paint/rasterimage.h"

#include "platform/core/exceptions.h"
#include "platform/graphics/imagecodecs.h"

namespace qz {

void TQzRasterImage::LoadFromBytes(const TQzBytes& ABytes, bool AOption)
{
    TQzImage::LoadFromBytes(ABytes, AOption);
    FStream = std::make_unique<plat::TMemoryStream>(std::string(ABytes.begin(), ABytes.end()));
    FBitmap = plat::TBitmap32();
    FLoaded = false;
    Width = Height = 0;
    try {
        if (Format == TQzImageFormat::ifPNG)
            FBitmap = plat::DecodePNG(ABytes.data(), ABytes.size());
        else if (Format == TQzImageFormat::ifJPEG)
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

void TQzRasterImage::SetDecoded(plat::TBitmap32 ABitmap)
{
    FBitmap = std::move(ABitmap);
    Width = FBitmap.Width();
    Height = FBitmap.Height();
    FLoaded = !FBitmap.Empty();
}

} // namespace qz

#pragma once
// Box shadows: what the painter asks for, and the one cached shadow square
// from which large shadows are stretched.

#include <cstdint>
#include <memory>

#include "platform/graphics/geometry.h"
#include "qzcanvas/bitmap/bitmap.h"

namespace qz {

struct TQzShadowProps {
    plat::TRectF R; // the element's border box
    float MaxBorderRadius = 0; // the largest corner radius
    bool OneBorderRadius = false; // all corners share it
    float HOffset = 0, VOffset = 0;
    float Blur = 0; // blur radius
    uint32_t Color = 0;
    uint32_t BackgroundColor = 0; // the element's background
    uint8_t Opacity = 255;
    bool Inset = false;
    // The element paints an opaque background over the shadow's inside.
    bool HasBackground = false;

    // BackgroundColor and HasBackground keep their values.
    void Init(const plat::TRectF& AR, float AMaxBorderRadius, bool AOneBorderRadius, float AHOffset, float AVOffset,
        float ABlur, uint32_t AColor, uint8_t AOpacity, bool AInset);
};

// One shadow square: a request with other colour, radius, offsets or blur
// renders it again in place.
class TQzShadowCache : public plat::TObject {
public:
    std::unique_ptr<TQzBitmap> B;
    TQzShadowProps Props; // the shadow B holds
};

// Blur radii above this are taken as this: the shadow is spread thin long
// before, and the shadow bitmaps and the blur kernels of the back ends stay
// bounded.
constexpr float MaxShadowBlur = 300;
// The largest side of a shadow bitmap; a shadow whose visible part needs a
// larger one is not drawn.
constexpr int32_t MaxShadowBitmapSide = 16384;
// Boxes of this area and more are drawn from the cached square.
constexpr float ShadowCacheMinArea = 40000;

} // namespace qz

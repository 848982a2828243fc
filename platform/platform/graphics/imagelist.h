#pragma once
// The image list a program keeps its small pictures in (toolbar and menu
// images): images of one size, with the list's drawing style, colour depth
// and background colour, as a window toolkit's image list has them.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/core/object.h"
#include "platform/graphics/bitmap32.h"

namespace plat {

enum class TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
enum class TColorDepth { cdDeviceDependent, cd4Bit, cd8Bit, cd16Bit, cd24Bit, cd32Bit };

// The background colour that stands for none: images are drawn through
// their mask (their alpha).
inline constexpr uint32_t clNone = 0x1FFFFFFFu;

class TImageList : public TObject {
public:
    TImageList(int32_t AWidth = 16, int32_t AHeight = 16)
        : Width(AWidth)
        , Height(AHeight)
    {
    }

    int32_t Width, Height;
    TDrawingStyle DrawingStyle = TDrawingStyle::dsNormal;
    TColorDepth ColorDepth = TColorDepth::cdDeviceDependent;
    // $AARRGGBB, or clNone.
    uint32_t BkColor = clNone;

    // The image (premultiplied) is kept at the list's size: cut or padded
    // with transparent pixels. Its index.
    int32_t Add(const TBitmap32& Image)
    {
        TBitmap32 b(Width, Height);
        b.Fill(0);
        b.CopyRect(Image, 0, 0, std::min(Width, Image.Width()), std::min(Height, Image.Height()), 0, 0);
        FImages.push_back(std::move(b));
        return int32_t(FImages.size()) - 1;
    }
    int32_t Count() const { return int32_t(FImages.size()); }
    const TBitmap32& Image(int32_t Index) const { return FImages.at(size_t(Index)); }
    // The bits a pixel of the bitmap that holds the images: the colour
    // depth's, 32 for a device-dependent one.
    int32_t ImageBits() const
    {
        switch (ColorDepth) {
        case TColorDepth::cd4Bit:
            return 4;
        case TColorDepth::cd8Bit:
            return 8;
        case TColorDepth::cd16Bit:
            return 16;
        case TColorDepth::cd24Bit:
            return 24;
        default:
            return 32;
        }
    }

private:
    std::vector<TBitmap32> FImages;
};

} // namespace plat

#pragma once
// A stand-in for the computed style that measures ask for zoom, font sizes
// and the viewport.

#include "htmlcss/value/measurecontext.h"
#include "platform/core/exceptions.h"

namespace qz::test {

class TStubStyle final : public TMeasureContext {
public:
    float Zoom = 1;
    float FontSize = 16;
    // The element is the document's root: rem counts 13 pixels.
    bool AtRoot = false;
    int RootFontSize = 20;
    // A detached style: no root, no viewport.
    bool HasElement = true;
    plat::TRectF Viewport { 0, 0, 800, 600 };
    float PixelRatio = 1;

    float MeasureZoom() override { return Zoom; }
    // The font size cannot be had: asking for it raises.
    bool FontSizeFails = false;

    float MeasureFontSize() override
    {
        if (FontSizeFails)
            throw plat::Exception(u"no font size");
        return FontSize;
    }
    bool MeasureRootFontSize(int& size) override
    {
        if (AtRoot || !HasElement)
            return false;
        size = RootFontSize;
        return true;
    }
    bool MeasureViewport(plat::TRectF& viewport, float& pixelRatio) override
    {
        if (!HasElement)
            return false;
        viewport = Viewport;
        pixelRatio = PixelRatio;
        return true;
    }
};

} // namespace qz::test

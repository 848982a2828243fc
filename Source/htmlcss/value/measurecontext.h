#pragma once
// What a measure needs to know about the computed style that owns it to turn
// font- and viewport-relative units into pixels. The computed style
// implements it (a measure's Style points at it); measures only ask, they
// never own or keep what they are told.

#include "platform/graphics/geometry.h"

namespace qz {

class TMeasureContext {
public:
    // The style's zoom factor (1 when nothing zooms).
    virtual float MeasureZoom() = 0;
    // The element's font size in pixels without zoom: what 1em is before
    // the zoom factor.
    virtual float MeasureFontSize() = 0;
    // What 1rem is: the font size of the document's root element in whole
    // pixels (its font-size measure converted with AsIntPixels). False when
    // the style's element is that root itself (it has no parent) or the
    // style has no element: rem then counts 13 pixels.
    virtual bool MeasureRootFontSize(int& size) = 0;
    // The rectangle vw, vh, vmin and vmax refer to and the element's pixel
    // ratio (device pixels per layout pixel, 1 on a plain screen). False
    // when the style has no element: those units then give 0.
    virtual bool MeasureViewport(plat::TRectF& viewport, float& pixelRatio) = 0;

protected:
    ~TMeasureContext() = default;
};

} // namespace qz

#pragma once
// What a transform asks of the computed style that owns it beyond the
// conversion of its measures: the size of the element's border box, which
// percentages of translations refer to. The computed style implements it;
// the transform only asks.

#include "htmlcss/value/measurecontext.h"

namespace qz {

class TStyleBoxContext : public TMeasureContext {
public:
    // The element's border box: its outer rectangle without the left and
    // right (top and bottom) margins. False when the style has no element.
    virtual bool StyleBorderBox(float& width, float& height) = 0;

protected:
    ~TStyleBoxContext() = default;
};

} // namespace qz

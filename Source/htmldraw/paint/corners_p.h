#pragma once
// The corner radii in pixels, by corner number: the painters of borders,
// shadows, clips and backgrounds walk the corners in this order.

#include "htmlcss/style/elementstyle.h"

namespace qz::paint {

enum TCorner : int { crTopLeft, crTopRight, crBottomRight, crBottomLeft };

inline void CornerRadiusPx(TBaseElementStyle& S, int Corner, float& X, float& Y)
{
    TMeasure x, y;
    switch (Corner) {
    case crTopLeft: S.BorderTopLeftRadius(x, y); break;
    case crTopRight: S.BorderTopRightRadius(x, y); break;
    case crBottomRight: S.BorderBottomRightRadius(x, y); break;
    default: S.BorderBottomLeftRadius(x, y); break;
    }
    X = x.AsPixels();
    Y = y.AsPixels();
}

} // namespace qz::paint

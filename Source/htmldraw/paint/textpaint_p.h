#pragma once
// What the text painter and the flow painter share.

#include <cstdint>

#include "htmlcss/style/elementstyle.h"
#include "platform/graphics/geometry.h"

namespace qz {

inline plat::TRectF Moved(plat::TRectF R, float DX, float DY)
{
    return { R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY };
}

// The system highlight colour at a quarter opacity.
uint32_t SelectionHighlightColor();
// The style underlines or strikes out.
bool DecoratesText(const TBaseElementStyle& S);
// R grown by as far as the style's text shadow paints beyond it.
plat::TRectF ShadowGrown(const plat::TRectF& R, TBaseElementStyle& S);
// The style's text shadow: offsets and blur in pixels, and its colour.
void ShadowInPixels(TBaseElementStyle& S, float& X, float& Y, float& Blur, uint32_t& Color);

class TElement;
class TTextElement;

// Block cuts off the text that overflows it with a "…": text-overflow:
// ellipsis where its overflow clips, as in a browser.
bool EllipsisClips(TElement* Block);
// The text cut, where it is wider than Room, to the longest start that
// fits with a "…" after it; false when it fits.
bool FitEllipsis(TTextElement& E, plat::String& Text, float Room);

} // namespace qz

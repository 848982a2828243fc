#pragma once
// What the text painter and the flow painter share.

#include <cstdint>

#include "htmlcss/style/elementstyle.h"

namespace qz {

// The system highlight colour at a quarter opacity.
uint32_t SelectionHighlightColor();
// The style underlines or strikes out.
bool DecoratesText(const TBaseElementStyle& S);
// The style's text shadow: offsets and blur in pixels, and its colour.
void ShadowInPixels(TBaseElementStyle& S, float& X, float& Y, float& Blur, uint32_t& Color);

} // namespace qz

#pragma once
// Turning the colours of a light style sheet into those of a dark one:
// lightness is mirrored (text colours kept light enough to read, backgrounds
// dark), hue kept. The style sheet runs the declaration converter over
// every declaration as written of its rules.

#include <cstdint>

#include "htmlcss/parse/csstoken.h"
#include "platform/text/ustring.h"

namespace qz {

// Hue, saturation and lightness, each 0..1.
struct TColorHSL {
    double H = 0;
    double S = 0;
    double L = 0;
};

// The alpha byte is ignored.
TColorHSL RGBToHSL(uint32_t c);
// The colour with alpha byte 0; channels rounded with halves to even.
uint32_t HSLToRGB(const TColorHSL& hsl);

// A text colour token (its Color) made light: lightness 1 - L + 0.1 kept
// within 0.6..0.95, saturation at most 0.7, hue and alpha kept. The token
// becomes a hash token of the new colour.
void TextColorToDark(TCSSToken& token);
// A background colour token made dark: lightness above 0.9 becomes the
// identifier "transparent" (Color 0); else lightness 1 - L, at least 0.15.
void BackgroundColorToDark(TCSSToken& token);

// Converts the compiled value tokens of one declaration (`name` lower case):
// the first token of "color" and the four border side colours and
// "border-color" (text colours), of "background-color", and the colours of
// "background". Tokens that hold no colour are left: "inherit", unresolved
// "var(...)", and the markers of unreadable, "none" and "transparent"
// colours. A leading "rgb(...)" becomes one hash token. True when a token
// changed.
bool ConvertDeclarationLighttoDark(plat::StringView name, TCSSTokens& tokens);

} // namespace qz

#pragma once
// Colour text: named colours, system colour names, the "#" forms and
// "rgba(...)" to 32-bit ARGB (alpha in bits 24-31, then red, green, blue),
// and ARGB back to "#rrggbb[aa]".

#include <cstdint>
#include <span>

#include "platform/text/ustring.h"
#include "qzdictionary/typeddictionary.h"

namespace qz {

// Results that callers test for besides real colours. Empty colour text
// gives opaque black (0xFF000000).
inline constexpr uint32_t ARGBTransparent = 0x00FFFFFF; // "transparent"
inline constexpr uint32_t ARGBNone = 0x1FFFFFFF; // "none": no colour at all
inline constexpr uint32_t ARGBInvalid = 1; // text that is no colour

struct TColorPair {
    plat::String Name;
    uint32_t Value;
};

// The named colours (142 pairs, value 0x00RRGGBB) and the system colour
// names (41 pairs, value the system colour index, sorted by name), with
// lower-case names.
std::span<const TColorPair> NamedColors();
std::span<const TColorPair> SystemColors();

// The named colours by name, hashed with RSHash.
using TQzColorDictionary = TQzTypedPointerDictionary<TColorPair, &TColorPair::Name>;
const TQzColorDictionary& NamedColorDictionary();

// How system colour names become colours: ARGB for a system colour index.
// The visual controls install a theme-aware one.
using TThemeColorProc = uint32_t (*)(int Index);
// The platform's current colour of the index, opaque (0xFFRRGGBB).
uint32_t DefaultThemeColor(int Index);
TThemeColorProc ThemeColorProc();
// nullptr puts the default back.
void SetThemeColorProc(TThemeColorProc Proc);

// Lookups ignore A-Z case; 0 when the name is unknown. A named colour comes
// back opaque; a system colour as the theme-colour hook gives it.
uint32_t NamedColorToARGB(plat::StringView Name);
uint32_t SystemColorToARGB(plat::StringView Name);

// Colour text of HTML attributes and settings:
//   ""                  0xFF000000
//   "transparent"       ARGBTransparent, "none" ARGBNone (lower case only)
//   "#rgb", "#rgba"     each digit d as d x 17, alpha last
//   "#rrggbb"           opaque (an eighth character is ignored)
//   "#rrggbbaa"         alpha last (further digits ignored)
//   "rgba(r, g, b, a)"  components clamped to 0..255, a to 0..1; the first
//                       argument may be a colour of its own ("rgba(red, .5)");
//                       a missing alpha gives 0
//   "rgb(r, g, b)"      the same reader, opaque unless an alpha follows
//   names               named colours, then system colours; else the text is
//                       read as if "#" stood before it ("ff0000")
// Anything else, a "#" form with a character that is no hex digit, and the
// lengths "#", "#r", "#rr", "#rrggb" give ARGBInvalid.
uint32_t HTMLColorToARGB(plat::StringView S);
// HTMLColorToARGB of "#" and Digits, without making that text.
uint32_t HashColorToARGB(plat::StringView Digits);
// The style sheet reader's variant: no "rgba(" or "#rgba" form, and the
// eight-digit form is "#aarrggbb" (alpha first). `IsSystemColor` tells
// whether a system colour name gave the colour.
uint32_t HTMLColorToARGBEx(plat::StringView S, bool& IsSystemColor);
// The "rgba(...)" reader behind HTMLColorToARGB.
uint32_t RGBAToARGB(plat::StringView S);

// Six lower-case hex digits of bits 0-23, most significant first.
plat::String ColorToHex6(uint32_t C);
// "#rrggbb" when opaque, else "#rrggbbaa"; lower-case hex.
plat::String ARGBToHTMLColor(uint32_t C);

} // namespace qz

/*
 * Turns colour text into 32-bit ARGB values and writes such values back as hex text. The two main
 * readers try "#" forms and keywords first, then named, system and window colours, and last bare
 * hex digits. Each lookup answers 0 for "not found", which is what lets a reader fall through to
 * the next one. System colours are stored as indexes and become colours through a replaceable
 * procedure held in a global.
 */
#include "htmlpars/text/colors.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "htmlpars/markupunit.h"
#include "htmlpars/text/stringparser.h"
#include "platform/graphics/syscolors.h"
#include "qzutils/strutils.h"
#include "qzdictionary/stringhash.h"

namespace qz {

namespace {

// Value is 0xRRGGBB without alpha in kNamedColors, but a system colour index in kSystemColors.
struct TColorSource {
    std::u16string_view Name;
    uint32_t Value;
};

// The CSS named colours, less "rebeccapurple" and the "grey" spellings
// other than "grey" and "lightgrey".
constexpr TColorSource kNamedColors[] = { { u"AliceBlue", 0xF0F8FF }, { u"AntiqueWhite", 0xFAEBD7 },
    { u"Aqua", 0x00FFFF }, { u"Aquamarine", 0x7FFFD4 }, { u"Azure", 0xF0FFFF }, { u"Beige", 0xF5F5DC },
    { u"Bisque", 0xFFE4C4 }, { u"Black", 0x000000 }, { u"BlanchedAlmond", 0xFFEBCD }, { u"Blue", 0x0000FF },
    { u"BlueViolet", 0x8A2BE2 }, { u"Brown", 0xA52A2A }, { u"BurlyWood", 0xDEB887 }, { u"CadetBlue", 0x5F9EA0 },
    { u"Chartreuse", 0x7FFF00 }, { u"Chocolate", 0xD2691E }, { u"Coral", 0xFF7F50 }, { u"CornflowerBlue", 0x6495ED },
    { u"Cornsilk", 0xFFF8DC }, { u"Crimson", 0xDC143C }, { u"Cyan", 0x00FFFF }, { u"DarkBlue", 0x00008B },
    { u"DarkCyan", 0x008B8B }, { u"DarkGoldenRod", 0xB8860B }, { u"DarkGray", 0xA9A9A9 }, { u"DarkGreen", 0x006400 },
    { u"DarkKhaki", 0xBDB76B }, { u"DarkMagenta", 0x8B008B }, { u"DarkOliveGreen", 0x556B2F },
    { u"DarkOrange", 0xFF8C00 }, { u"DarkOrchid", 0x9932CC }, { u"DarkRed", 0x8B0000 }, { u"DarkSalmon", 0xE9967A },
    { u"DarkSeaGreen", 0x8FBC8F }, { u"DarkSlateBlue", 0x483D8B }, { u"DarkSlateGray", 0x2F4F4F },
    { u"DarkTurquoise", 0x00CED1 }, { u"DarkViolet", 0x9400D3 }, { u"DeepPink", 0xFF1493 },
    { u"DeepSkyBlue", 0x00BFFF }, { u"DimGray", 0x696969 }, { u"DodgerBlue", 0x1E90FF }, { u"FireBrick", 0xB22222 },
    { u"FloralWhite", 0xFFFAF0 }, { u"ForestGreen", 0x228B22 }, { u"Fuchsia", 0xFF00FF }, { u"Gainsboro", 0xDCDCDC },
    { u"GhostWhite", 0xF8F8FF }, { u"Gold", 0xFFD700 }, { u"GoldenRod", 0xDAA520 }, { u"Gray", 0x808080 },
    { u"Grey", 0x808080 }, { u"Green", 0x008000 }, { u"GreenYellow", 0xADFF2F }, { u"HoneyDew", 0xF0FFF0 },
    { u"HotPink", 0xFF69B4 }, { u"IndianRed", 0xCD5C5C }, { u"Indigo", 0x4B0082 }, { u"Ivory", 0xFFFFF0 },
    { u"Khaki", 0xF0E68C }, { u"Lavender", 0xE6E6FA }, { u"LavenderBlush", 0xFFF0F5 }, { u"LawnGreen", 0x7CFC00 },
    { u"LemonChiffon", 0xFFFACD }, { u"LightBlue", 0xADD8E6 }, { u"LightCoral", 0xF08080 }, { u"LightCyan", 0xE0FFFF },
    { u"LightGoldenRodYellow", 0xFAFAD2 }, { u"LightGray", 0xD3D3D3 }, { u"LightGrey", 0xD3D3D3 },
    { u"LightGreen", 0x90EE90 }, { u"LightPink", 0xFFB6C1 }, { u"LightSalmon", 0xFFA07A },
    { u"LightSeaGreen", 0x20B2AA }, { u"LightSkyBlue", 0x87CEFA }, { u"LightSlateGray", 0x778899 },
    { u"LightSteelBlue", 0xB0C4DE }, { u"LightYellow", 0xFFFFE0 }, { u"Lime", 0x00FF00 }, { u"LimeGreen", 0x32CD32 },
    { u"Linen", 0xFAF0E6 }, { u"Magenta", 0xFF00FF }, { u"Maroon", 0x800000 }, { u"MediumAquaMarine", 0x66CDAA },
    { u"MediumBlue", 0x0000CD }, { u"MediumOrchid", 0xBA55D3 }, { u"MediumPurple", 0x9370DB },
    { u"MediumSeaGreen", 0x3CB371 }, { u"MediumSlateBlue", 0x7B68EE }, { u"MediumSpringGreen", 0x00FA9A },
    { u"MediumTurquoise", 0x48D1CC }, { u"MediumVioletRed", 0xC71585 }, { u"MidnightBlue", 0x191970 },
    { u"MintCream", 0xF5FFFA }, { u"MistyRose", 0xFFE4E1 }, { u"Moccasin", 0xFFE4B5 }, { u"NavajoWhite", 0xFFDEAD },
    { u"Navy", 0x000080 }, { u"OldLace", 0xFDF5E6 }, { u"Olive", 0x808000 }, { u"OliveDrab", 0x6B8E23 },
    { u"Orange", 0xFFA500 }, { u"OrangeRed", 0xFF4500 }, { u"Orchid", 0xDA70D6 }, { u"PaleGoldenRod", 0xEEE8AA },
    { u"PaleGreen", 0x98FB98 }, { u"PaleTurquoise", 0xAFEEEE }, { u"PaleVioletRed", 0xDB7093 },
    { u"PapayaWhip", 0xFFEFD5 }, { u"PeachPuff", 0xFFDAB9 }, { u"Peru", 0xCD853F }, { u"Pink", 0xFFC0CB },
    { u"Plum", 0xDDA0DD }, { u"PowderBlue", 0xB0E0E6 }, { u"Purple", 0x800080 }, { u"Red", 0xFF0000 },
    { u"RosyBrown", 0xBC8F8F }, { u"RoyalBlue", 0x4169E1 }, { u"SaddleBrown", 0x8B4513 }, { u"Salmon", 0xFA8072 },
    { u"SandyBrown", 0xF4A460 }, { u"SeaGreen", 0x2E8B57 }, { u"SeaShell", 0xFFF5EE }, { u"Sienna", 0xA0522D },
    { u"Silver", 0xC0C0C0 }, { u"SkyBlue", 0x87CEEB }, { u"SlateBlue", 0x6A5ACD }, { u"SlateGray", 0x708090 },
    { u"Snow", 0xFFFAFA }, { u"SpringGreen", 0x00FF7F }, { u"SteelBlue", 0x4682B4 }, { u"Tan", 0xD2B48C },
    { u"Teal", 0x008080 }, { u"Thistle", 0xD8BFD8 }, { u"Tomato", 0xFF6347 }, { u"Turquoise", 0x40E0D0 },
    { u"Violet", 0xEE82EE }, { u"Wheat", 0xF5DEB3 }, { u"White", 0xFFFFFF }, { u"WhiteSmoke", 0xF5F5F5 },
    { u"Yellow", 0xFFFF00 }, { u"YellowGreen", 0x9ACD32 } };
static_assert(std::size(kNamedColors) == 142);

// System colour names and their indexes, sorted by name (letters and
// digits only, so that the order survives lower-casing).
constexpr TColorSource kSystemColors[] = { { u"ACTIVEBORDER", 10 }, { u"ACTIVECAPTION", 2 }, { u"APPWORKSPACE", 12 },
    { u"BACKGROUND", 1 }, { u"BTNFACE", 15 }, { u"BTNHIGHLIGHT", 20 }, { u"BTNSHADOW", 16 }, { u"BTNTEXT", 18 },
    { u"BUTTONFACE", 15 }, { u"BUTTONTEXT", 18 }, { u"C3DDKSHADOW", 21 }, { u"C3DFACE", 15 }, { u"C3DHIGHLIGHT", 20 },
    { u"C3DHILIGHT", 20 }, { u"C3DLIGHT", 22 }, { u"C3DSHADOW", 16 }, { u"CANVAS", 5 }, { u"CANVASTEXT", 8 },
    { u"CAPTIONTEXT", 9 }, { u"DESKTOP", 1 }, { u"FIELD", 5 }, { u"FIELDTEXT", 8 }, { u"GRADIENTACTIVECAPTION", 27 },
    { u"GRADIENTINACTIVECAPTION", 28 }, { u"GRAYTEXT", 17 }, { u"HIGHLIGHT", 13 }, { u"HIGHLIGHTTEXT", 14 },
    { u"HOTLIGHT", 26 }, { u"INACTIVEBORDER", 11 }, { u"INACTIVECAPTION", 3 }, { u"INACTIVECAPTIONTEXT", 19 },
    { u"INFOBK", 24 }, { u"INFOTEXT", 23 }, { u"MENU", 4 }, { u"MENUBAR", 30 }, { u"MENUHIGHLIGHT", 29 },
    { u"MENUTEXT", 7 }, { u"SCROLLBAR", 0 }, { u"WINDOW", 5 }, { u"WINDOWFRAME", 6 }, { u"WINDOWTEXT", 8 } };
static_assert(std::size(kSystemColors) == 41);
// SystemColorToARGB finds names by binary search and MakePairs keeps the table's order, so a name
// added out of place stops the build here.
static_assert(std::is_sorted(std::begin(kSystemColors), std::end(kSystemColors),
    [](const TColorSource& a, const TColorSource& b) { return a.Name < b.Name; }));

// Runs at compile time to size the TFoldedName buffers: 20 characters for named colours
// ("LightGoldenRodYellow") and 23 for system ones ("GRADIENTINACTIVECAPTION"). A longer name added
// to a table widens its buffer by itself.
constexpr size_t MaxNameLength(const TColorSource* first, const TColorSource* last)
{
    size_t n = 0;
    for (; first != last; ++first)
        n = std::max(n, first->Name.size());
    return n;
}
constexpr size_t kMaxNamedColor = MaxNameLength(std::begin(kNamedColors), std::end(kNamedColors));
constexpr size_t kMaxSystemColor = MaxNameLength(std::begin(kSystemColors), std::end(kSystemColors));

// Names are lower-cased to match the keys TFoldedName makes. Values pass through unchanged, so
// named colours still have no alpha here.
std::vector<TColorPair> MakePairs(std::span<const TColorSource> source)
{
    std::vector<TColorPair> pairs;
    pairs.reserve(source.size());
    for (const TColorSource& c : source)
        pairs.push_back(TColorPair { plat::LowerCaseASCII(c.Name), c.Value });
    return pairs;
}

// A name folded to lower case in a buffer of `N` characters; empty when
// it is longer than any name of the table, so that it cannot be one.
template <size_t N> class TFoldedName {
public:
    explicit TFoldedName(plat::StringView s)
    {
        // FLen stays 0, so View() is empty just as for empty input, and the callers report both as
        // not found.
        if (s.size() > N)
            return;
        for (size_t i = 0; i < s.size(); ++i)
            FBuf[i] = plat::LowerCharASCII(s[i]);
        FLen = s.size();
    }
    // The view points into this object's own buffer, so the object has to outlive it.
    plat::StringView View() const { return plat::StringView(FBuf, FLen); }

private:
    char16_t FBuf[N];
    size_t FLen = 0;
};

// Never null, since SetThemeColorProc puts the default in place of a null; SystemColorToARGB calls
// it without a check.
TThemeColorProc gThemeColorProc = &DefaultThemeColor;

inline bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The "#" forms; `d` is the text after the "#". `AlphaFirst` selects the
// style sheet reader's forms.
uint32_t HashColor(plat::StringView d, bool AlphaFirst)
{
    // Checking every digit first lets the lambdas below convert without testing for -1. Empty text
    // passes this loop and ends as ARGBInvalid at the bottom.
    for (char16_t c : d)
        if (HexDigitValue(c) < 0)
            return ARGBInvalid;
    auto nibble = [&](size_t i) { return uint32_t(HexDigitValue(d[i])); };
    auto byte = [&](size_t i) { return nibble(i) << 4 | nibble(i + 1); };
    const size_t len = d.size() + 1; // with the "#"
    // Multiplying by 17 doubles a hex digit (0xA * 17 = 0xAA), so "#1af" gives 0xFF11AAFF. A
    // fourth digit is the alpha, accepted only in the HTML forms.
    if (len == 4 || (len == 5 && !AlphaFirst)) {
        const uint32_t a = len == 5 ? nibble(3) * 17 : 0xFF;
        return a << 24 | nibble(0) * 17 << 16 | nibble(1) * 17 << 8 | nibble(2) * 17;
    }
    // A seventh digit must be a valid hex digit but does not affect the colour.
    if (len == 7 || len == 8)
        return 0xFF000000 | byte(0) << 16 | byte(2) << 8 | byte(4);
    // Digits past the eighth are ignored. The same text differs by style: "80FF0000" is 0x80FF0000
    // with the alpha first, but 0x0080FF00 with it last.
    if (len >= 9) {
        if (AlphaFirst)
            return byte(0) << 24 | byte(2) << 16 | byte(4) << 8 | byte(6);
        return byte(6) << 24 | byte(0) << 16 | byte(2) << 8 | byte(4);
    }
    return ARGBInvalid;
}

// Takes a signed value so that negatives clamp to 0 instead of wrapping: -5 gives 0 and 300 gives
// 255.
inline uint32_t ClampByte(int32_t v)
{
    return uint32_t(std::clamp(v, 0, 255));
}

// "rgba(...)" and "rgb(...)": a colour (three integers, or a colour text of
// its own up to the ","), then the alpha from 0 to 1. Components and alpha
// are clamped, so that no value reaches into its neighbour's byte.
uint32_t ReadRGBFunction(plat::StringView S, double DefaultAlpha)
{
    TStringParser sp { plat::String(S) };
    sp.Skipto(u'(');
    sp.Next();
    sp.SkipBlanks();
    uint32_t rgb;
    if (IsDigit(sp.Current())) {
        int32_t c[3];
        for (int32_t& v : c) {
            v = sp.ReadInt();
            sp.Skipto(u',');
        }
        rgb = ClampByte(c[0]) << 16 | ClampByte(c[1]) << 8 | ClampByte(c[2]);
    } else {
        // The inner text goes back through HTMLColorToARGB, and the mask drops the alpha it
        // returns, because the alpha is set below. "rgba(red, 0.5)" thus gives 0x80FF0000.
        const char16_t* b = sp.PTail();
        sp.Skipto(u',');
        const plat::String colour = plat::Trim(plat::StringView(b, size_t(sp.PTail() - b)));
        rgb = HTMLColorToARGB(colour) & 0xFFFFFF;
    }
    // Without a "," after the colour the caller's default applies: opaque for "rgb(", fully
    // transparent when called from RGBAToARGB.
    const double alpha = sp.Current() == u',' ? std::clamp(sp.ReadNum(), 0.0, 1.0) : DefaultAlpha;
    // Halves go to the even neighbour (0.5 gives 128).
    return uint32_t(std::nearbyint(alpha * 255)) << 24 | rgb;
}

// The names after the colour dictionaries, as HTML knows them.
uint32_t WindowColorFallback(plat::StringView S)
{
    // Both names are in kSystemColors too, so this matters when the theme procedure answers 0 for
    // them. The comparison is exact, in lower case only.
    if (S == u"window")
        return 0xFFFFFFFF;
    if (S == u"windowtext")
        return 0xFF000000;
    return 0;
}

void HexDigits(uint32_t v, int n, char16_t* out)
{
    // Fills from the last digit backwards, padding with zeros and writing no terminator; `out`
    // needs room for n characters.
    for (int i = n - 1; i >= 0; --i, v >>= 4)
        out[i] = u"0123456789abcdef"[v & 15];
}

} // namespace

std::vector<TColorPair> detail::MakeNamedColorPairs()
{
    return MakePairs(kNamedColors);
}

// The values stay indexes, so that the colour is asked for at each lookup and follows a change of
// theme procedure.
std::vector<TColorPair> detail::MakeSystemColorPairs()
{
    return MakePairs(kSystemColors);
}

uint32_t DefaultThemeColor(int Index)
{
    // GetSysColor returns 0x00BBGGRR, so red and blue trade places: 0x00332211 becomes 0xFF112233.
    const uint32_t bgr = plat::GetSysColor(Index);
    return 0xFF000000 | (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
}

TThemeColorProc ThemeColorProc()
{
    return gThemeColorProc;
}

// Passing null restores DefaultThemeColor.
void SetThemeColorProc(TThemeColorProc Proc)
{
    gThemeColorProc = Proc ? Proc : &DefaultThemeColor;
}

uint32_t NamedColorToARGB(plat::StringView Name)
{
    const TFoldedName<kMaxNamedColor> key(Name);
    const plat::StringView k = key.View();
    if (k.empty())
        return 0;
    const TQzColorDictionary& dict = NamedColorDictionary();
    const int slot = dict.FindKeyP(RSHash(k.data(), int(k.size())), k.data(), int(k.size()));
    // The added alpha keeps a found black (0xFF000000) apart from the 0 that means not found.
    return slot >= 0 ? dict.Value(slot)->Value | 0xFF000000 : 0;
}

uint32_t SystemColorToARGB(plat::StringView Name)
{
    const TFoldedName<kMaxSystemColor> key(Name);
    const plat::StringView k = key.View();
    if (k.empty())
        return 0;
    const std::span<const TColorPair> colors = SystemColors();
    const auto it = std::lower_bound(
        colors.begin(), colors.end(), k, [](const TColorPair& p, plat::StringView n) { return p.Name < n; });
    // lower_bound stops at the first name not less than the key, so "btn" lands on "btnface" and
    // has to be rejected by the comparison.
    if (it == colors.end() || it->Name != k)
        return 0;
    // A procedure that returns 0 makes the name look unknown to the callers, which then go on to
    // their fallbacks.
    return gThemeColorProc(int(it->Value));
}

uint32_t HTMLColorToARGB(plat::StringView S)
{
    // Empty text means opaque black, not an invalid colour.
    if (S.empty())
        return 0xFF000000;
    if (S[0] == u'#')
        return HashColor(S.substr(1), false);
    // The keywords and function prefixes are matched exactly in lower case, while the table
    // lookups below fold case.
    if (S == u"transparent")
        return ARGBTransparent;
    if (S == u"none")
        return ARGBNone;
    if (S.starts_with(u"rgba("))
        return RGBAToARGB(S);
    if (S.starts_with(u"rgb("))
        return ReadRGBFunction(S, 1.0);
    uint32_t c = NamedColorToARGB(S);
    if (c == 0)
        c = SystemColorToARGB(S);
    if (c == 0)
        c = WindowColorFallback(S);
    // Last resort: digits without their "#", so "ff0000" gives 0xFFFF0000 and anything that is not
    // hex gives ARGBInvalid.
    return c != 0 ? c : HashColor(S, false);
}

// Expects the digits without the "#", which would itself fail the digit check.
uint32_t HashColorToARGB(plat::StringView Digits)
{
    return HashColor(Digits, false);
}

// The style sheet reader differs from HTMLColorToARGB in three ways: "#" forms of eight digits
// have the alpha first, "rgb(" and "rgba(" are not recognised and end as ARGBInvalid, and the
// caller learns whether the colour came from the system table.
uint32_t HTMLColorToARGBEx(plat::StringView S, bool& IsSystemColor)
{
    IsSystemColor = false;
    if (S.empty())
        return 0xFF000000;
    if (S[0] == u'#')
        return HashColor(S.substr(1), true);
    if (S == u"transparent")
        return ARGBTransparent;
    if (S == u"none")
        return ARGBNone;
    uint32_t c = NamedColorToARGB(S);
    if (c == 0) {
        c = SystemColorToARGB(S);
        // Stays false when WindowColorFallback supplies the colour, even for "window".
        IsSystemColor = c != 0;
    }
    if (c == 0)
        c = WindowColorFallback(S);
    // Read as if "#" stood before it, by the HTML forms (alpha last).
    return c != 0 ? c : HashColor(S, false);
}

// Does not check the function name; it reads whatever follows the first "(".
uint32_t RGBAToARGB(plat::StringView S)
{
    return ReadRGBFunction(S, 0.0);
}

// Gives six digits without a "#" and drops the alpha: 0x80FF0000 becomes "ff0000".
plat::String ColorToHex6(uint32_t C)
{
    plat::String s(6, u'0');
    HexDigits(C & 0xFFFFFF, 6, s.data());
    return s;
}

// Writes the alpha last and only when not opaque: 0x80FF0000 becomes "#ff000080". HTMLColorToARGB
// reads that back to the same value, but HTMLColorToARGBEx would take the first two digits as the
// alpha.
plat::String ARGBToHTMLColor(uint32_t C)
{
    const bool opaque = C >> 24 == 0xFF;
    plat::String s(opaque ? 7 : 9, u'#');
    HexDigits(C & 0xFFFFFF, 6, s.data() + 1);
    if (!opaque)
        HexDigits(C >> 24, 2, s.data() + 7);
    return s;
}

} // namespace qz

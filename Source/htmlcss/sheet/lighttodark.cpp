#include "htmlcss/sheet/lighttodark.h"

#include <algorithm>

#include "htmlcss/sheet/cssstylesheet.h"
#include "htmlpars/text/colors.h"
#include "qzutils/numtext.h"
#include "qzutils/strutils.h"

namespace qz {

namespace {

constexpr uint32_t kAlphaMask = 0xFF000000;

double Clamp01(double v)
{
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

double HueChannel(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    else if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

uint32_t ChannelByte(double v)
{
    return uint32_t(numtext::RoundHalfEven(Clamp01(v) * 255));
}

// The token becomes a hash token of `c`.
void SetHashColor(TCSSToken& token, uint32_t c)
{
    token.CType = ctHash;
    token.MUnit = muNone;
    token.Flags = 0;
    token.SetColor(c);
    token.Name = ColorToHex6(c);
}

bool IsTextColorProperty(plat::StringView name)
{
    return StrInArray(name,
        { u"color", u"border-color", u"border-top-color", u"border-right-color", u"border-bottom-color",
            u"border-left-color" });
}

// Values that stand for no colour at all.
bool IsColorMarker(uint32_t c)
{
    return c == ARGBInvalid || c == ARGBNone || c == ARGBTransparent;
}

// The compiled colour of a colour declaration's first token, converted with
// `convert`; a leading "rgb(...)" loses its arguments, which the new token
// stands for.
bool ConvertFirstColor(TCSSTokens& tokens, void (*convert)(TCSSToken&))
{
    TCSSToken& first = tokens[0];
    switch (first.CType) {
    case ctIdent:
        if (first.Name == u"inherit")
            return false;
        // A compiler that kept no colour for the name: read it here.
        if (first.Color() == 0) {
            bool isSystem;
            first.SetColor(HTMLColorToARGBEx(first.Name, isSystem));
        }
        break;
    case ctHash:
        if (first.Color() == 0)
            return false;
        break;
    case ctFunction:
        if (!first.IsFunction(u"rgb"))
            return false;
        break;
    default: return false;
    }
    if (IsColorMarker(first.Color()))
        return false;
    const bool function = first.CType == ctFunction;
    convert(first);
    if (function) {
        auto close
            = std::find_if(tokens.begin() + 1, tokens.end(), [](const TCSSToken& t) { return t.CType == ctClosePar; });
        tokens.erase(tokens.begin() + 1, close == tokens.end() ? close : close + 1);
    }
    return true;
}

// A hash or colour name of a "background" value: its colour into the token.
bool ResolveBackgroundColor(TCSSToken& t)
{
    if (t.CType == ctHash)
        return t.Color() != 0;
    if (t.CType != ctIdent)
        return false;
    const uint32_t c = NamedColorToARGB(t.Name);
    if (c == 0)
        return false;
    t.SetColor(c | kAlphaMask);
    return true;
}

} // namespace

TColorHSL RGBToHSL(uint32_t c)
{
    const double r = ((c >> 16) & 0xFF) / 255.0;
    const double g = ((c >> 8) & 0xFF) / 255.0;
    const double b = (c & 0xFF) / 255.0;
    const double max = std::max({ r, g, b });
    const double min = std::min({ r, g, b });
    TColorHSL hsl;
    hsl.L = (max + min) / 2;
    if (max == min)
        return hsl;
    const double d = max - min;
    hsl.S = hsl.L > 0.5 ? d / (2 - max - min) : d / (max + min);
    if (r == max)
        hsl.H = (g - b) / d;
    else if (g == max)
        hsl.H = (b - r) / d + 2;
    else
        hsl.H = (r - g) / d + 4;
    hsl.H /= 6;
    if (hsl.H < 0)
        hsl.H += 1;
    return hsl;
}

uint32_t HSLToRGB(const TColorHSL& hsl)
{
    double r, g, b;
    if (hsl.S == 0)
        r = g = b = Clamp01(hsl.L);
    else {
        const double q = hsl.L < 0.5 ? hsl.L * (1 + hsl.S) : hsl.L + hsl.S - hsl.L * hsl.S;
        const double p = 2 * hsl.L - q;
        r = HueChannel(p, q, hsl.H + 1.0 / 3);
        g = HueChannel(p, q, hsl.H);
        b = HueChannel(p, q, hsl.H - 1.0 / 3);
    }
    return (ChannelByte(r) << 16) | (ChannelByte(g) << 8) | ChannelByte(b);
}

void TextColorToDark(TCSSToken& token)
{
    const uint32_t c = token.Color();
    TColorHSL hsl = RGBToHSL(c);
    hsl.L = std::min(std::max(1 - hsl.L + 0.1, 0.6), 0.95);
    hsl.S = std::min(hsl.S, 0.7);
    SetHashColor(token, HSLToRGB(hsl) | (c & kAlphaMask));
}

void BackgroundColorToDark(TCSSToken& token)
{
    const uint32_t c = token.Color();
    TColorHSL hsl = RGBToHSL(c);
    if (hsl.L > 0.9) {
        token.CType = ctIdent;
        token.MUnit = muNone;
        token.Flags = 0;
        token.SetColor(0);
        token.Name = u"transparent";
        return;
    }
    hsl.L = std::max(1 - hsl.L, 0.15);
    SetHashColor(token, HSLToRGB(hsl) | (c & kAlphaMask));
}

bool ConvertDeclarationLighttoDark(plat::StringView name, TCSSTokens& tokens)
{
    if (tokens.empty())
        return false;
    if (IsTextColorProperty(name))
        return ConvertFirstColor(tokens, TextColorToDark);
    if (name == u"background-color")
        return ConvertFirstColor(tokens, BackgroundColorToDark);
    if (name != u"background")
        return false;
    // Only hashes and colour names: an address or a position stays as it is.
    bool changed = false;
    for (TCSSToken& t : tokens)
        if (ResolveBackgroundColor(t)) {
            BackgroundColorToDark(t);
            changed = true;
        }
    return changed;
}

void TCSSStyleSheet::ConvertLighttoDark()
{
    for (int i = 0; i < fSections.Count(); ++i)
        for (TCSSValue& v : fSections[i]->Values) {
            // Converted in a copy that holds the compiled colour in its
            // first token, as the converter reads it; a declaration that
            // changes gets the copy (its longhands keep theirs).
            TCSSTokens tokens = v.Tokens.ToVector();
            if (tokens.empty())
                continue;
            tokens[0].SetColor(v.Compiled());
            if (ConvertDeclarationLighttoDark(v.Name(), tokens)) {
                v.SetCompiled(tokens[0].Color());
                v.Tokens = std::move(tokens);
                fSections[i]->Edited();
            }
        }
}

plat::String TCSSStyleSheet::LighttoDark(const plat::String& S)
{
    TCSSStyleSheet sheet;
    sheet.Parse(S, -1, false);
    sheet.ConvertLighttoDark();
    return sheet.AsString();
}

} // namespace qz

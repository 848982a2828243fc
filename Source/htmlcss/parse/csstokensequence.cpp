#include "htmlcss/parse/csstokensequence.h"

#include <algorithm>
#include <cmath>

#include "htmlpars/text/colors.h"
#include "qzutils/numtext.h"

namespace qz {

namespace {

// T's Flags for a colour name that is a system colour name.
constexpr int16_t kSystemColorFlag = 1;

// A name's colour into the token (ARGBInvalid when it names none).
void ResolveColorName(TCSSToken& t)
{
    bool isSystem = false;
    t.SetColor(HTMLColorToARGBEx(t.Name, isSystem));
    t.Flags = isSystem ? kSystemColorFlag : 0;
}

// 0..255 from a component of nominally that range: rounded, halves to even,
// and kept within it.
uint32_t ColorByte(double v)
{
    if (!(v > 0))
        return 0;
    return v >= 255 ? 255u : uint32_t(numtext::RoundHalfEven(v));
}

// The colour of a name or hash inside "rgb(...)": what the compiler
// resolved, else read here; 0 when it names no colour.
uint32_t InnerColor(const TCSSToken& t)
{
    uint32_t c = t.Color();
    if (c == 0) {
        bool isSystem;
        c = t.CType == ctHash ? HashColorToARGB(t.Name) : HTMLColorToARGBEx(t.Name, isSystem);
    }
    return c == ARGBInvalid ? 0 : c;
}

// The components and alpha of an rgb()/rgba() function whose arguments
// start at `first`; false when it gives neither three components nor a
// whole colour (it would paint in transparent black).
bool ReadRGBFunction(std::span<const TCSSToken> tokens, int32_t first, uint32_t& Color)
{
    uint32_t color = 0;
    int components = 0;
    // A whole colour was given as the first argument: numbers are its alpha.
    bool whole = false;
    // The alpha scaled to 0..255 replaces the colour's own.
    auto setAlpha = [&](double a) { color = (color & 0x00FFFFFF) | (ColorByte(a) << 24); };
    auto addComponent = [&](double v) {
        color = (color << 8) | ColorByte(v);
        ++components;
    };
    auto finish = [&] {
        if (components == 3)
            color |= 0xFF000000;
        if (components < 3 && !whole)
            return false;
        Color = color;
        return true;
    };
    for (size_t i = size_t(first); i < tokens.size(); ++i) {
        const TCSSToken& t = tokens[i];
        switch (t.CType) {
        case ctIdent:
        case ctHash:
            color = InnerColor(t);
            whole = true;
            break;
        case ctNumber:
            if (components == 3 || whole) {
                setAlpha(t.AsFloat() * 255.0);
                ++components;
            } else
                addComponent(t.AsFloat());
            break;
        case ctPercentage:
            if (components == 3 || whole) {
                setAlpha(t.AsFloat() * 255.0 / 100.0);
                components = 4;
            } else
                addComponent(t.AsFloat() * 255.0 / 100.0);
            break;
        case ctClosePar: return finish();
        default: break; // "(", ",", "/"
        }
    }
    return finish();
}

// The degrees of an angle unit's value; false for no such unit.
bool AngleUnit(plat::StringView Unit, double& V)
{
    if (Unit.empty() || plat::SameTextASCII(Unit, u"deg"))
        return true;
    if (plat::SameTextASCII(Unit, u"turn"))
        V *= 360;
    else if (plat::SameTextASCII(Unit, u"grad"))
        V *= 0.9;
    else if (plat::SameTextASCII(Unit, u"rad"))
        V *= 180 / 3.14159265358979323846;
    else
        return false;
    return true;
}

// A hue in degrees from tokens[i]: a number, or a number with "deg",
// "grad", "rad" or "turn". The tokenizer reads the units it does not know
// as a word after the number (and a number before letters as a word):
// i moves past what was read.
bool ReadHue(std::span<const TCSSToken> tokens, size_t& i, double& Degrees)
{
    const TCSSToken& t = tokens[i];
    const plat::StringView text = t.Name.View();
    size_t n = 0;
    while (n < text.size() && ((text[n] >= u'0' && text[n] <= u'9') || text[n] == u'.' || text[n] == u'-' || text[n] == u'+'))
        ++n;
    double v = 0;
    if (t.CType == ctNumber)
        v = t.AsFloat();
    else if (n == 0 || !plat::TryStrToFloat(text.substr(0, n), v))
        return false;
    plat::StringView unit = t.CType == ctNumber ? plat::StringView() : text.substr(n);
    if (unit.empty() && i + 1 < tokens.size() && tokens[i + 1].CType == ctIdent) {
        double probe = v;
        if (AngleUnit(tokens[i + 1].Name.View(), probe)) {
            unit = tokens[i + 1].Name.View();
            ++i;
        }
    }
    if (!AngleUnit(unit, v))
        return false;
    Degrees = v;
    return true;
}

// hsl()/hsla() whose arguments start at `first`: hue, saturation and
// lightness in percent, an optional alpha 0..1 or percentage.
bool ReadHSLFunction(std::span<const TCSSToken> tokens, int32_t first, uint32_t& Color)
{
    double values[4] = { 0, 0, 0, 1 };
    int n = 0;
    for (size_t i = size_t(first); i < tokens.size() && n < 4; ++i) {
        const TCSSToken& t = tokens[i];
        if (t.CType == ctClosePar)
            break;
        if (t.CType == ctOpenPar || t.CType == ctComma || t.CType == ctSlash || t.CType == ctSpace)
            continue;
        if (n == 0) {
            if (!ReadHue(tokens, i, values[0]))
                return false;
        } else if (t.CType == ctPercentage)
            values[n] = t.AsFloat() / (n == 3 ? 100.0 : 1.0);
        else if (t.CType == ctNumber)
            values[n] = t.AsFloat();
        else
            return false;
        ++n;
    }
    if (n < 3)
        return false;
    double h = std::fmod(values[0], 360.0);
    if (h < 0)
        h += 360;
    h /= 360;
    const double sat = std::clamp(values[1] / 100, 0.0, 1.0);
    const double light = std::clamp(values[2] / 100, 0.0, 1.0);
    const double m2 = light <= 0.5 ? light * (sat + 1) : light + sat - light * sat;
    const double m1 = light * 2 - m2;
    const auto hue = [&](double x) {
        if (x < 0)
            x += 1;
        if (x > 1)
            x -= 1;
        if (x * 6 < 1)
            return m1 + (m2 - m1) * x * 6;
        if (x * 2 < 1)
            return m2;
        if (x * 3 < 2)
            return m1 + (m2 - m1) * (2.0 / 3 - x) * 6;
        return m1;
    };
    Color = (ColorByte(std::clamp(values[3], 0.0, 1.0) * 255.0) << 24) | (ColorByte(hue(h + 1.0 / 3) * 255.0) << 16)
        | (ColorByte(hue(h) * 255.0) << 8) | ColorByte(hue(h - 1.0 / 3) * 255.0);
    return true;
}

} // namespace

void TCSSTokenSequence::Init(std::span<TCSSToken> Tokens)
{
    FTokens = Tokens.data();
    Count = int32_t(Tokens.size());
    Index = -1;
    Next();
}

void TCSSTokenSequence::InitStore(TCSSTokens Tokens)
{
    FOwnTokens = std::make_shared<TCSSTokens>(std::move(Tokens));
    Init(*FOwnTokens);
}

bool TCSSTokenSequence::Next(int Step)
{
    Index += Step;
    Eof = !FTokens || Index < 0 || Index >= Count;
    T = Eof ? nullptr : FTokens + Index;
    return !Eof;
}

bool TCSSTokenSequence::ReadColor(uint32_t& Color)
{
    if (Eof || !T)
        return false;
    return CSSReadColor(Tokens(), size_t(Index), Color);
}

bool CSSReadColor(std::span<TCSSToken> Tokens, size_t Index, uint32_t& Color)
{
    TCSSToken& t = Tokens[Index];
    switch (t.CType) {
    case ctIdent:
        if (t.Color() == 0) {
            if (t.Name == u"inherit")
                return false;
            ResolveColorName(t);
        } else if (t.Flags == kSystemColorFlag)
            ResolveColorName(t);
        // A word that names no colour is none: stored, it would paint in
        // transparent black; refused, it leaves the value before it.
        if (t.Color() == ARGBInvalid)
            return false;
        Color = t.Color();
        return true;
    case ctHash:
        if (t.Color() == 0)
            return false;
        Color = t.Color();
        return true;
    case ctNumber: {
        const uint32_t c = HashColorToARGB(t.Name);
        if (c != ARGBInvalid)
            Color = c;
        return false;
    }
    case ctFunction:
        if (t.IsFunction(u"hsl"))
            return ReadHSLFunction(Tokens, int32_t(Index + 1), Color);
        if (!t.IsFunction(u"rgb"))
            return t.IsFunction(u"var");
        if (Tokens.size() > 1)
            return ReadRGBFunction(Tokens, int32_t(Index + 1), Color);
        Color = t.Color();
        return true;
    default: return false;
    }
}

} // namespace qz

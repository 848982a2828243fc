#include "htmlcss/parse/csstokensequence.h"

#include <algorithm>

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

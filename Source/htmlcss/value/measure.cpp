/*
 * Reads a number with its unit, or a keyword, into a measure and turns it into pixels or text on
 * request. Parse takes plain text and Decode takes tokens; both only fill FValue, FMUnit, Flags
 * and Calc and convert nothing. AsPixels and AsIntPixels first let HasPixels sort out what reads
 * as 0 and evaluate calc(), and only then use UnitPixels, which asks Style and Parent for their
 * figures of that moment. Numbers normally go through SetValue, which keeps the flags in step;
 * where FValue is written directly, the flags are set by hand.
 */
#include "htmlcss/value/measure.h"

#include <algorithm>
#include <cmath>

#include "htmlcss/parse/csstokensequence.h"
#include "platform/text/numfmt.h"
#include "qzutils/numtext.h"
#include "qzutils/numutils.h"

namespace qz {

namespace {

// rem at the root: the default font size.
constexpr float kRootFontSize = 13;
// ex and ch in em: the x-height and the advance of "0" that browsers
// assume where the font's own figures are not at hand.
constexpr float kExEms = 0.5f;
constexpr float kChEms = 0.5f;

// Numbers beyond the range of a Single read as 0, as in the tokenizer.
float ToSingle(double v)
{
    // NaN fails the comparison too and becomes 0. The bound lies below the largest float, so the
    // cast cannot overflow.
    return std::fabs(v) < 1e38 ? float(v) : 0.0f;
}

int RoundHalfEven(double x)
{
    // The cast to int is defined only within its range, so larger values and NaN go to RoundAway.
    // 2.5 gives 2 and 3.5 gives 4.
    return std::fabs(x) < 2147483647.0 ? int(numtext::RoundHalfEven(x)) : RoundAway(x);
}

bool IsNumberChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

// The unit named by the characters after a number (0 for the end of the
// text); muNone when they name none. `rest` starts after the first two.
TMeasureUnit ParsedUnit(char16_t c1, char16_t c2, plat::StringView rest)
{
    // Only lower case matches, and text after the recognised letters is ignored.
    switch (c1) {
    case u'%': return muPercent;
    case u'c': return c2 == u'm' ? muCM : c2 == u'h' ? muCH : muNone;
    case u'e': return c2 == u'm' ? muEM : c2 == u'x' ? muEX : muNone;
    case u'i': return c2 == u'n' ? muIN : muNone;
    case u'm': return c2 == u'm' ? muMM : muNone;
    case u'p': return c2 == u'x' ? muPX : c2 == u't' ? muPt : c2 == u'c' ? muPC : muNone;
    case u'r': return muREM;
    case u's': return muS;
    case u'v':
        if (c2 == u'w')
            return muVW;
        if (c2 == u'h')
            return muVH;
        // "vm" alone does not decide between the two units; `rest` holds the third character on,
        // "in" for "vmin".
        if (c2 == u'm' && rest.substr(0, 2) == u"in")
            return muVMin;
        if (c2 == u'm' && rest.substr(0, 2) == u"ax")
            return muVMax;
        return muNone;
    default: return muNone;
    }
}

// Indexed by TMeasureUnit, so the order must follow the enum; the assertion below compares the
// length only.
constexpr plat::StringView kUnitSuffix[] = { u"px", u"%", u"in", u"mm", u"pt", u"cm", u"em", u"ex", u"pc", u"ms", u"s",
    u"rem", u"vw", u"vh", u"deg", u"", u"vmin", u"vmax", u"ch" };
static_assert(std::size(kUnitSuffix) == muCH + 1);

// The keywords a measure reads itself. Those that set a number store it
// through SetValue, except "auto" and "normal".
enum TKeywordAction : uint8_t { kaValue, kaAuto, kaInherit, kaInitial, kaNormal };

struct TMeasureKeyword {
    plat::StringView Name;
    TKeywordAction Action;
    TMeasureUnit Unit;
    float Value;
    // mfNotAuto: no position flag.
    TMeasureFlag Position;
};

// "left" and "top" are both 0%: only the position flag tells them apart afterwards, which
// TTransform::ParseOrigin relies on.
constexpr TMeasureKeyword kKeywords[] = {
    { u"auto", kaAuto, muNone, 0, mfNotAuto },
    { u"inherit", kaInherit, muNone, 0, mfNotAuto },
    { u"initial", kaInitial, muNone, 0, mfNotAuto },
    { u"normal", kaNormal, muNone, 0, mfNotAuto },
    { u"left", kaValue, muPercent, 0, mfLeft },
    { u"right", kaValue, muPercent, 100, mfRight },
    { u"center", kaValue, muPercent, 50, mfCenter },
    { u"top", kaValue, muPercent, 0, mfTop },
    { u"bottom", kaValue, muPercent, 100, mfBottom },
    { u"larger", kaValue, muPercent, 120, mfNotAuto },
    { u"smaller", kaValue, muPercent, 80, mfNotAuto },
    { u"xx-small", kaValue, muPX, 9, mfNotAuto },
    { u"x-small", kaValue, muPX, 10, mfNotAuto },
    { u"small", kaValue, muPX, 14, mfNotAuto },
    // Two pixels: a border width, not a size between small and large.
    { u"medium", kaValue, muPX, 2, mfNotAuto },
    { u"large", kaValue, muPX, 22, mfNotAuto },
    { u"x-large", kaValue, muPX, 24, mfNotAuto },
    { u"xx-large", kaValue, muPX, 26, mfNotAuto },
    { u"thin", kaValue, muPX, 1, mfNotAuto },
    { u"thick", kaValue, muPX, 3, mfNotAuto },
};

} // namespace

void TMeasure::SetAuto(bool Value)
{
    if (Value) {
        // The number and unit stay, so SetAuto(false) later brings a former 12px back.
        Flags.Exclude(mfNotAuto);
        Calc = nullptr;
    } else
        Flags.Include(mfNotAuto);
}

void TMeasure::SetValue(float AValue)
{
    // No flag is touched on this path, so callers that need a certain state set it themselves, as
    // SetPixels and DecodeToken do.
    if (AValue == FValue)
        return;
    Flags.Include(mfNotAuto);
    FValue = AValue;
    if (AValue == 0)
        Flags.Include(mfZero);
    else
        Flags.Exclude(mfZero);
    Flags.Exclude(mfInitial);
    Calc = nullptr;
}

void TMeasure::SetPixels(float Value)
{
    SetValue(Value);
    // Needed for SetPixels(0) on an auto measure holding 0, where SetValue returns before it sets
    // the flag.
    Flags.Include(mfNotAuto);
    FMUnit = muPX;
}

void TMeasure::SetIntPixels(int Value)
{
    SetPixels(float(Value));
}

void TMeasure::Assign(const TMeasure& AValue)
{
    FValue = AValue.FValue;
    FMUnit = AValue.FMUnit;
    Flags = AValue.Flags;
    Calc = AValue.Calc;
    // Calc and Parent are copied as pointers, so what they point at must outlive this measure as
    // well.
    Parent = AValue.Parent;
}

void TMeasure::Parse(plat::StringView s)
{
    if (s.empty())
        return;
    // Kept because the flags change below before it is known whether the text holds a number.
    const bool wasAuto = GetAuto();
    const float oldValue = FValue;
    if (s == u"auto") {
        SetAuto(true);
        // Stored directly, as SetValue would make the measure non-auto again.
        FValue = 0;
        return;
    }
    Flags.Include(mfNotAuto);
    if (s == u"inherit") {
        Flags.Include(mfInherit);
        return;
    }
    Flags.Exclude(mfInherit);
    size_t n = 0;
    while (n < s.size() && IsNumberChar(s[n]))
        ++n;
    if (n == 0) {
        SetAuto(wasAuto);
        FValue = oldValue;
        return;
    }
    // Cleared first, so that "12" or an unknown unit does not keep the unit of an earlier value.
    FMUnit = muNone;
    SetValue(ToSingle(FastStrToFloat(s.substr(0, n))));
    const char16_t c1 = n < s.size() ? s[n] : 0;
    const char16_t c2 = n + 1 < s.size() ? s[n + 1] : 0;
    // An "e" starts an exponent only before a digit or a minus; "1.5em" goes on to the units. For
    // "1.5e2" the number ends at n = 3, the exponent is "2" and the value 150.
    if (c1 == u'e' && (c2 == u'-' || (c2 >= u'0' && c2 <= u'9'))) {
        size_t e = n + 1;
        while (e < s.size() && IsNumberChar(s[e]) && s[e] != u'.')
            ++e;
        int32_t exponent;
        if (!plat::TryStrToInt(s.substr(n + 1, e - n - 1), exponent))
            exponent = 0;
        // Multiplied as double, so that "1e60" reaches ToSingle unclipped and becomes 0 there.
        SetValue(ToSingle(double(FValue) * std::pow(10.0, double(exponent))));
        return;
    }
    const TMeasureUnit unit = ParsedUnit(c1, c2, n + 2 < s.size() ? s.substr(n + 2) : plat::StringView());
    if (unit != muNone)
        FMUnit = unit;
}

void TMeasure::Decode(const TCSSTokenSequence& TS)
{
    DecodeToken(TS.Eof ? nullptr : TS.T, TCSSCalcList(TS.FTokens, size_t(TS.Count)));
}

void TMeasure::DecodeToken(const TCSSToken* t, TCSSCalcList list)
{
    // Reset before any SetValue, which returns early on an equal number and would leave old flags
    // standing. A token that matches nothing below leaves the former number and unit, now as a
    // non-auto value.
    Flags = { mfNotAuto };
    Calc = nullptr;
    if (!t)
        return;
    switch (t->CType) {
    case ctNumber:
        SetValue(t->AsFloat());
        // A bare number counts as pixels here, while Parse leaves it without a unit.
        FMUnit = muPX;
        return;
    case ctPercentage:
        SetValue(t->AsFloat());
        FMUnit = muPercent;
        return;
    case ctDimension:
        SetValue(t->AsFloat());
        FMUnit = t->MUnit;
        return;
    case ctFunction:
        // A function that is not evaluated reads as auto. For calc() only the token list is noted;
        // the arithmetic waits for the conversion.
        Flags = {};
        if (list && IsMathFunctionToken(*t)) {
            Calc = list;
            Flags.Include(mfNotAuto);
        }
        return;
    case ctIdent: break;
    default: return;
    }
    // "none" must match exactly; the other keywords in any case.
    if (t->Name == u"none") {
        Flags = {};
        return;
    }
    for (const TMeasureKeyword& k : kKeywords) {
        if (!plat::SameTextASCIILower(t->Name, k.Name))
            continue;
        switch (k.Action) {
        case kaAuto:
            FValue = 0;
            Flags = {};
            break;
        case kaInherit: Flags.Include(mfInherit); break;
        // "initial" also reads as auto, since mfNotAuto goes; "normal" below keeps it and holds a
        // bare 0.
        case kaInitial: Flags = { mfInitial }; break;
        case kaNormal:
            FMUnit = muNone;
            FValue = 0;
            Flags.Include(mfInitial);
            break;
        case kaValue:
            SetValue(k.Value);
            FMUnit = k.Unit;
            if (k.Position != mfNotAuto)
                Flags.Include(k.Position);
            break;
        }
        return;
    }
}

plat::String TMeasure::AsString() const
{
    if (GetAuto())
        return u"auto";
    if (Flags.Contains(mfZero))
        return u"0";
    plat::String s = plat::FormatFloatPattern(u"0.###", FValue);
    s += kUnitSuffix[FMUnit <= muCH ? FMUnit : muNone];
    return s;
}

float TMeasure::Zoom() const
{
    return Style ? Style->MeasureZoom() : 1.0f;
}

double TMeasure::UnitPixels(float z) const
{
    const float v = FValue;
    switch (FMUnit) {
    case muPX: return z * v;
    // No zoom here: Parent's number is taken as it stands, so 50% of 300 is 150 at any zoom.
    case muPercent: return Parent ? *Parent * v / 100 : 0;
    case muIN: return z * v * 96;
    case muMM: return double(z * v * 96) / 25.4;
    // 12pt is 12 * 96 / 72 = 16 pixels at zoom 1.
    case muPt: return z * v * 96 / 72;
    case muCM: return double(z * v * 96) / 2.54;
    case muEM: return Style ? z * v * Style->MeasureFontSize() : 0;
    case muEX: return Style ? z * v * kExEms * Style->MeasureFontSize() : 0;
    case muCH: return Style ? z * v * kChEms * Style->MeasureFontSize() : 0;
    case muPC: return z * v * 96 / 6;
    case muREM: {
        if (!Style)
            return 0;
        int root;
        if (Style->MeasureRootFontSize(root))
            return z * v * float(root);
        // Without a root size the result is whole pixels: 1.5rem is 19.5 and becomes 20.
        return RoundAway(z * v * kRootFontSize);
    }
    case muVW:
    case muVH:
    case muVMin:
    case muVMax: {
        plat::TRectF r;
        float ratio = 1;
        if (!Style || !Style->MeasureViewport(r, ratio))
            return 0;
        // Written this way round so that NaN is caught along with 0 and negative ratios.
        if (!(ratio > 0))
            ratio = 1;
        const float w = r.Right - r.Left;
        const float h = r.Bottom - r.Top;
        const float side = FMUnit == muVW ? w : FMUnit == muVH ? h : FMUnit == muVMin ? std::min(w, h) : std::max(w, h);
        // With a viewport of 1200 by 800 and a ratio of 2, 10vmin is 10 * 800 / 100 / 2 = 40 at
        // zoom 1.
        return z * v * side / 100 / ratio;
    }
    // Bare numbers, times and angles: 1.5 with a Parent of 20 gives 30, without one 1.5.
    default: return Parent ? *Parent * v : v;
    }
}

bool TMeasure::HasPixels()
{
    if (GetAuto())
        return false;
    // mfZero counts only without calc(): an expression that last gave 0 must run again, as its
    // percent reference may have changed.
    if (!Calc)
        return !Flags.Contains(mfZero);
    // Leaves an unzoomed pixel value, to which UnitPixels then applies the zoom. It clears Calc
    // while converting operands, so this call does not recurse.
    DecodeCalc();
    return true;
}

float TMeasure::AsPixels()
{
    return HasPixels() ? float(UnitPixels(Zoom())) : 0.0f;
}

int TMeasure::AsIntPixels()
{
    if (!HasPixels())
        return 0;
    const float z = Zoom();
    // Tested after HasPixels, which may have changed the unit to pixels. 1.25em of a 10 pixel font
    // is 12.5 and gives 12, while 12.5px gives 13.
    if (z == 1 && FMUnit == muEM)
        return Style ? RoundHalfEven(FValue * Style->MeasureFontSize()) : 0;
    return RoundAway(UnitPixels(z));
}

} // namespace qz

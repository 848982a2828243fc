// Measures: storing values, reading text and tokens, pixels and text forms.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../common/comma_locale.h"
#include "htmlcss/parse/csstokensequence.h"
#include "htmlcss/value/measure.h"
#include "stubstyle.h"
#include "tokens.h"

using namespace qz;
using qz::test::TStubStyle;

namespace {

// Checks a measure, a number with a unit and flags, from being filled to being read out. Values
// come in through the setters, through Parse for plain text or through Decode for value tokens,
// and the last two differ in the units and keywords they accept. They go out as exact pixels,
// whole pixels or text. Relative units are resolved through the style and the parent reference
// that the measure points to, so MakeMeasure takes both and TStubStyle supplies fixed font,
// viewport and zoom figures.
TMeasure MakeMeasure(float v, TMeasureUnit unit, TMeasureContext* style = nullptr, const float* parent = nullptr)
{
    TMeasure m;
    m.Init(style);
    m.SetValue(v);
    // Needed for a value of 0: SetValue sees no change on a fresh measure and would leave it auto.
    m.SetAuto(false);
    m.FMUnit = unit;
    // Only the address is kept, so the caller's float must outlive the measure.
    m.Parent = parent;
    return m;
}

std::string Text(const char16_t* s)
{
    return plat::StringToUTF8(s);
}

TEST(Measure, StoringValues)
{
    TMeasure fresh;
    fresh.Init(nullptr);
    EXPECT_TRUE(fresh.GetAuto());
    EXPECT_TRUE(fresh.Relative());
    // Equal to the value held: nothing changes, so it stays auto.
    fresh.SetValue(0);
    EXPECT_TRUE(fresh.GetAuto());
    // Unlike SetValue, SetPixels ends the auto state even when the number is the one already held.
    fresh.SetPixels(0);
    EXPECT_FALSE(fresh.GetAuto());
    EXPECT_EQ(fresh.FMUnit, muPX);
    fresh.SetIntPixels(3);
    EXPECT_EQ(fresh.AsPixels(), 3);

    TMeasure m = MakeMeasure(5, muPX);
    // The zero flag follows the value in both directions, and a zero is written without its unit.
    m.SetValue(0);
    EXPECT_TRUE(m.Flags.Contains(mfZero));
    EXPECT_EQ(plat::StringToUTF8(m.AsString()), "0");
    m.SetValue(2);
    EXPECT_FALSE(m.Flags.Contains(mfZero));

    // SetValue of a new value drops initial and calc(); of the same value it
    // keeps them.
    TCSSTokens calc = test::ValueTokens(u"calc(1px)");
    m.Flags.Include(mfInitial);
    // The measure only points at the token list, which has to stay alive as long as Calc refers to
    // it.
    m.Calc = &calc;
    m.SetValue(2);
    EXPECT_TRUE(m.Flags.Contains(mfInitial));
    EXPECT_EQ(m.Calc, &calc);
    m.SetValue(4);
    EXPECT_FALSE(m.Flags.Contains(mfInitial));
    EXPECT_EQ(m.Calc, nullptr);

    m.Calc = &calc;
    // Clearing auto leaves calc() alone, while setting auto drops it. The stored number survives
    // both.
    m.SetAuto(false);
    EXPECT_EQ(m.Calc, &calc);
    m.SetAuto(true);
    EXPECT_TRUE(m.GetAuto());
    EXPECT_EQ(m.Calc, nullptr);
    EXPECT_EQ(m.FValue, 4);
}

TEST(Measure, AssignKeepsTheOwnStyle)
{
    TStubStyle a, b;
    const float parent = 200;
    TMeasure from = MakeMeasure(50, muPercent, &a, &parent);
    from.Flags.Include(mfCenter);
    TMeasure to;
    to.Init(&b);
    to.Assign(from);
    // The target keeps the style given to Init, so relative units are resolved for its own
    // element. The parent reference is copied as a pointer, so both measures then read the same
    // float.
    EXPECT_EQ(to.Style, &b);
    EXPECT_EQ(to.Parent, &parent);
    EXPECT_EQ(to.FValue, 50);
    EXPECT_EQ(to.FMUnit, muPercent);
    EXPECT_EQ(to.Flags, from.Flags);
    EXPECT_TRUE(to.Relative());
}

// A text and the number and unit that Parse must leave in a measure that held 5 px.
struct TParseCase {
    const char16_t* Text;
    float Value;
    TMeasureUnit Unit;
};

// An exponent rules out a unit: "2e5px" gives 200000 with muNone. The "e" of "em" is not taken for
// an exponent, so "-1.5em" keeps its unit.
TEST(Measure, ParseNumbersAndUnits)
{
    const TParseCase cases[] = {
        { u"12px", 12, muPX },
        { u"-1.5em", -1.5f, muEM },
        { u".5in", 0.5f, muIN },
        { u"50%", 50, muPercent },
        { u"3mm", 3, muMM },
        { u"2cm", 2, muCM },
        { u"12pt", 12, muPt },
        { u"1pc", 1, muPC },
        { u"7ex", 7, muEX },
        { u"2ch", 2, muCH },
        { u"1rem", 1, muREM },
        { u"2r", 2, muREM },
        { u"2s", 2, muS },
        { u"2sec", 2, muS },
        { u"10vw", 10, muVW },
        { u"10vh", 10, muVH },
        { u"10vmin", 10, muVMin },
        { u"10vmax", 10, muVMax },
        { u"10vm", 10, muNone },
        { u"1.5e2", 150, muNone },
        { u"1e-2", 0.01f, muNone },
        { u"2e", 2, muNone },
        { u"2e5px", 200000, muNone },
        // Units the text reader does not know: a bare number.
        { u"2ms", 2, muNone },
        { u"90deg", 90, muNone },
        { u"12PX", 12, muNone },
        { u"12 px", 12, muNone },
        { u"7", 7, muNone },
        // Numbers that cannot be read, or lie beyond a Single, give 0.
        { u"1.2.3px", 0, muPX },
        { u"1e999", 0, muNone },
        { u"1e5e", 100000, muNone },
    };
    for (const TParseCase& c : cases) {
        // Starting from 5 px shows that Parse replaces the unit as well: a bare "7" ends with
        // muNone, not with px. The unit is read even when the number fails, as "1.2.3px" gives 0
        // px.
        TMeasure m = MakeMeasure(5, muPX);
        m.Parse(c.Text);
        EXPECT_FALSE(m.GetAuto()) << Text(c.Text);
        EXPECT_FLOAT_EQ(m.FValue, c.Value) << Text(c.Text);
        EXPECT_EQ(m.FMUnit, c.Unit) << Text(c.Text);
    }
}

TEST(Measure, ParseKeywordsAndTextWithoutNumber)
{
    // The keyword also resets the number, from 5 to 0, and does not just set the state.
    TMeasure m = MakeMeasure(5, muPX);
    m.Parse(u"auto");
    EXPECT_TRUE(m.GetAuto());
    EXPECT_EQ(m.FValue, 0);

    // No number: an auto measure stays auto, a value stays; "AUTO" is no keyword.
    for (const char16_t* text : { u"AUTO", u"abc", u"+5px", u"", u" 5px" }) {
        // Each text is tried on an auto measure and on one holding 5 em, since text without a
        // number must leave either as it was. A leading plus sign or blank is enough to make the
        // number unreadable.
        TMeasure a;
        a.Init(nullptr);
        a.Parse(text);
        EXPECT_TRUE(a.GetAuto()) << Text(text);
        TMeasure v = MakeMeasure(5, muEM);
        v.Parse(text);
        EXPECT_FALSE(v.GetAuto()) << Text(text);
        EXPECT_EQ(v.FValue, 5) << Text(text);
        EXPECT_EQ(v.FMUnit, muEM) << Text(text);
    }

    // Inheriting is only marked by a flag, with the old number left in place. Reading a number
    // afterwards removes the mark.
    TMeasure inh = MakeMeasure(5, muPX);
    inh.Parse(u"inherit");
    EXPECT_TRUE(inh.Flags.Contains(mfInherit));
    EXPECT_FALSE(inh.GetAuto());
    EXPECT_EQ(inh.FValue, 5);
    inh.Parse(u"12px");
    EXPECT_FALSE(inh.Flags.Contains(mfInherit));
}

// A measure and its expected exact and whole pixels, kept apart because the rounding is part of
// what is checked.
struct TPixelCase {
    float Value;
    TMeasureUnit Unit;
    float Zoom;
    float Pixels;
    int IntPixels;
};

// For example, 1pt is 96 / 72 = 1.333 px, which zoom 1.5 makes 2, and 1.5em is 1.5 * 16 * 2 = 48
// at zoom 2. A percentage ignores the zoom: 50% of 300 stays 150.
TEST(Measure, PixelsByUnitAndZoom)
{
    // Font 16 px, root font 20 px, viewport 800 x 600, percent reference 300.
    const TPixelCase cases[] = {
        { 10, muPX, 1, 10, 10 },
        { 10, muPX, 2, 20, 20 },
        { 2.5f, muPX, 1, 2.5f, 3 },
        { -2.5f, muPX, 1, -2.5f, -3 },
        { 50, muPercent, 1, 150, 150 },
        { 50, muPercent, 2, 150, 150 },
        { 0.5f, muPercent, 1, 1.5f, 2 },
        { 1, muIN, 1, 96, 96 },
        { 1, muIN, 2, 192, 192 },
        { 10, muMM, 1, 37.795277f, 38 },
        { 12, muPt, 1, 16, 16 },
        { 1, muPt, 1.5f, 2, 2 },
        { 1, muCM, 1, 37.795277f, 38 },
        { 1, muPC, 1, 16, 16 },
        { 1.5f, muEM, 1, 24, 24 },
        { 1.5f, muEM, 2, 48, 48 },
        // ex and ch are half an em.
        { 2, muEX, 1, 16, 16 },
        { 2, muEX, 2, 32, 32 },
        { 3, muCH, 1, 24, 24 },
        { 1, muREM, 1, 20, 20 },
        { 1, muREM, 2, 40, 40 },
        { 10, muVW, 1, 80, 80 },
        { 10, muVH, 1, 60, 60 },
        { 10, muVMin, 1, 60, 60 },
        { 10, muVMax, 1, 80, 80 },
        { 10, muVW, 2, 160, 160 },
        // Times, angles and bare numbers scale the reference, never zoom.
        { 2, muMS, 1, 600, 600 },
        { 2, muS, 2, 600, 600 },
        { 90, muDeg, 1, 27000, 27000 },
        { 1.5f, muNone, 2, 450, 450 },
    };
    TStubStyle style;
    const float parent = 300;
    for (const TPixelCase& c : cases) {
        style.Zoom = c.Zoom;
        TMeasure m = MakeMeasure(c.Value, c.Unit, &style, &parent);
        const std::string what = plat::StringToUTF8(m.AsString()) + " at zoom " + std::to_string(c.Zoom);
        EXPECT_NEAR(m.AsPixels(), c.Pixels, 1e-4) << what;
        // Halves go away from zero here, so 2.5 gives 3 and -2.5 gives -3. Whole em pixels at zoom
        // 1 follow another rule, tested below.
        EXPECT_EQ(m.AsIntPixels(), c.IntPixels) << what;
    }
}

TEST(Measure, PixelsWithoutReferences)
{
    TStubStyle style;
    // Without a parent reference a percentage has nothing to refer to and gives 0, while a time
    // gives its bare number.
    EXPECT_EQ(MakeMeasure(50, muPercent, &style).AsPixels(), 0);
    EXPECT_EQ(MakeMeasure(2, muMS, &style).AsPixels(), 2);

    // 13 pixels per rem at the root, rounded halves away from zero.
    style.AtRoot = true;
    EXPECT_EQ(MakeMeasure(1, muREM, &style).AsPixels(), 13);
    EXPECT_EQ(MakeMeasure(1.5f, muREM, &style).AsPixels(), 20);
    EXPECT_EQ(MakeMeasure(1.5f, muREM, &style).AsIntPixels(), 20);
    style.Zoom = 2;
    // The zoom comes in before the rounding: 1.5 * 13 * 2 = 39. Rounding 19.5 to 20 first would
    // give 40.
    EXPECT_EQ(MakeMeasure(1.5f, muREM, &style).AsPixels(), 39);
    // The same style serves the checks that follow, so it goes back to its normal state.
    style.Zoom = 1;
    style.AtRoot = false;

    style.PixelRatio = 2;
    // The viewport is divided by the pixel ratio: 800 / 2 = 400, and a tenth of that is 40.
    EXPECT_EQ(MakeMeasure(10, muVW, &style).AsPixels(), 40);
    style.PixelRatio = 0; // taken as 1
    EXPECT_EQ(MakeMeasure(10, muVW, &style).AsPixels(), 80);

    // A detached style has no viewport and counts as the root.
    style.HasElement = false;
    EXPECT_EQ(MakeMeasure(10, muVH, &style).AsPixels(), 0);
    // AtRoot is false by now, so the 13 pixels per rem come from the missing element alone: 2 * 13
    // = 26.
    EXPECT_EQ(MakeMeasure(2, muREM, &style).AsPixels(), 26);

    // Without a style: no zoom, and the relative units give 0.
    for (TMeasureUnit u : { muEM, muEX, muCH, muREM, muVW, muVH, muVMin, muVMax })
        EXPECT_EQ(MakeMeasure(3, u).AsPixels(), 0) << int(u);
    EXPECT_EQ(MakeMeasure(3, muPX).AsPixels(), 3);

    // Auto and zero measures give 0 whatever their value.
    TMeasure a = MakeMeasure(7, muPX, &style);
    // The number 7 is still stored after this, so the 0 pixels come from the auto state.
    a.SetAuto(true);
    EXPECT_EQ(a.AsPixels(), 0);
    EXPECT_EQ(a.AsIntPixels(), 0);
}

TEST(Measure, WholePixelsOfEmRoundHalvesToEvenAtZoomOne)
{
    TStubStyle style;
    style.FontSize = 13;
    // 0.5 * 13 = 6.5 stays exact here, and only the whole-pixel reading rounds it.
    EXPECT_EQ(MakeMeasure(0.5f, muEM, &style).AsPixels(), 6.5f);
    EXPECT_EQ(MakeMeasure(0.5f, muEM, &style).AsIntPixels(), 6);
    // 1.5 * 13 = 19.5 goes up to the even 20, whereas 6.5 goes down to 6.
    EXPECT_EQ(MakeMeasure(1.5f, muEM, &style).AsIntPixels(), 20);
    EXPECT_EQ(MakeMeasure(-0.5f, muEM, &style).AsIntPixels(), -6);
    // At another zoom the halves go away from zero again: 13 * 0.5 = 6.5 gives 7.
    style.Zoom = 0.5f;
    EXPECT_EQ(MakeMeasure(1, muEM, &style).AsIntPixels(), 7);
}

// A value and the complete state after Decode. Flags lists the whole set, so a flag missing here
// must not be set, and a row without mfNotAuto expects an auto measure.
struct TDecodeCase {
    const char16_t* Text;
    float Value;
    TMeasureUnit Unit;
    TMeasureFlags Flags;
};

// Position keywords become percentages, such as center to 50%. Some keywords ignore case and
// others do not: "INHERIT" inherits, but "None" is treated like an unknown word, which keeps 5 px.
// A bare "12" ends as px here, unlike in Parse.
TEST(Measure, DecodeTokens)
{
    // Every case starts from a measure holding 5 px.
    const TDecodeCase cases[] = {
        { u"auto", 0, muPX, {} },
        { u"inherit", 5, muPX, { mfNotAuto, mfInherit } },
        { u"INHERIT", 5, muPX, { mfNotAuto, mfInherit } },
        { u"initial", 5, muPX, { mfInitial } },
        { u"normal", 0, muNone, { mfNotAuto, mfInitial } },
        { u"none", 5, muPX, {} },
        { u"None", 5, muPX, { mfNotAuto } },
        { u"Bottom", 100, muPercent, { mfNotAuto, mfBottom } },
        { u"left", 0, muPercent, { mfNotAuto, mfZero, mfLeft } },
        { u"right", 100, muPercent, { mfNotAuto, mfRight } },
        { u"center", 50, muPercent, { mfNotAuto, mfCenter } },
        { u"top", 0, muPercent, { mfNotAuto, mfZero, mfTop } },
        { u"larger", 120, muPercent, { mfNotAuto } },
        { u"smaller", 80, muPercent, { mfNotAuto } },
        { u"xx-small", 9, muPX, { mfNotAuto } },
        { u"x-small", 10, muPX, { mfNotAuto } },
        { u"small", 14, muPX, { mfNotAuto } },
        { u"medium", 2, muPX, { mfNotAuto } },
        { u"large", 22, muPX, { mfNotAuto } },
        { u"x-large", 24, muPX, { mfNotAuto } },
        { u"xx-large", 26, muPX, { mfNotAuto } },
        { u"thin", 1, muPX, { mfNotAuto } },
        { u"Thick", 3, muPX, { mfNotAuto } },
        { u"foo", 5, muPX, { mfNotAuto } },
        { u"12", 12, muPX, { mfNotAuto } },
        { u"0", 0, muPX, { mfNotAuto, mfZero } },
        { u"50%", 50, muPercent, { mfNotAuto } },
        { u"2em", 2, muEM, { mfNotAuto } },
        { u"3vmin", 3, muVMin, { mfNotAuto } },
        { u"1.5s", 1.5f, muS, { mfNotAuto } },
        { u"env(safe-area-inset-top)", 5, muPX, {} },
        { u"'text'", 5, muPX, { mfNotAuto } },
        { u"", 5, muPX, { mfNotAuto } },
    };
    for (const TDecodeCase& c : cases) {
        TCSSTokens tokens = test::ValueTokens(c.Text);
        TCSSTokenSequence ts;
        ts.Init(tokens);
        TMeasure m = MakeMeasure(5, muPX);
        // Both flags are set beforehand to show that Decode clears old ones: mfChanged is expected
        // in no row, and mfInitial only where the keyword itself sets it.
        m.Flags.Include(mfInitial).Include(mfChanged);
        m.Decode(ts);
        EXPECT_FLOAT_EQ(m.FValue, c.Value) << Text(c.Text);
        EXPECT_EQ(m.FMUnit, c.Unit) << Text(c.Text);
        EXPECT_EQ(m.Flags.Bits(), c.Flags.Bits()) << Text(c.Text);
        EXPECT_EQ(m.Calc, nullptr) << Text(c.Text);
        // Decode reads at the current index without moving on, so stepping past the value is left
        // to the caller.
        EXPECT_EQ(ts.Index, 0) << Text(c.Text);
    }
}

TEST(Measure, DecodeCalcPointsAtTheSequenceTokens)
{
    TCSSTokens tokens = test::ValueTokens(u"CALC(1px + 2px)");
    TCSSTokenSequence ts;
    ts.Init(tokens);
    TMeasure m;
    m.Init(nullptr);
    m.Decode(ts);
    // The address is compared because the measure refers to the caller's tokens and makes no copy.
    // They must stay alive and in place until the pixels have been read.
    EXPECT_EQ(m.Calc, &tokens);
    EXPECT_FALSE(m.GetAuto());
    EXPECT_EQ(m.AsPixels(), 3);
}

// A number and unit with the text expected for them, where muNone writes the number alone.
struct TTextCase {
    float Value;
    TMeasureUnit Unit;
    const char* Text;
};

// At most three decimals are written, rounded and without trailing zeros: 1.23456 gives "1.235"
// and 50 gives "50". A large number must not turn to exponent form.
TEST(Measure, AsStringUsesAPointInEveryLocale)
{
    const TTextCase cases[] = {
        { 1.23456f, muEM, "1.235em" },
        { 50, muPercent, "50%" },
        { -0.5f, muPX, "-0.5px" },
        { 1000000, muPX, "1000000px" },
        { 2, muNone, "2" },
        { 12, muPt, "12pt" },
        { 2.5f, muREM, "2.5rem" },
        { 1.5f, muS, "1.5s" },
        { 250, muMS, "250ms" },
        { 90, muDeg, "90deg" },
        { 3, muVMin, "3vmin" },
        { 3, muVMax, "3vmax" },
        { 1, muIN, "1in" },
        { 1, muMM, "1mm" },
        { 1, muCM, "1cm" },
        { 1, muPC, "1pc" },
        { 1, muEX, "1ex" },
        { 1, muVW, "1vw" },
        { 1, muVH, "1vh" },
    };
    // Where the system cannot make a comma-decimal locale, the table still runs.
    qztest::CommaLocale comma;
    for (const TTextCase& c : cases)
        EXPECT_EQ(plat::StringToUTF8(MakeMeasure(c.Value, c.Unit).AsString()), c.Text);
    TMeasure a = MakeMeasure(5, muPX);
    // The 5 px are still stored, but the auto state decides the text.
    a.SetAuto(true);
    EXPECT_EQ(plat::StringToUTF8(a.AsString()), "auto");
}

} // namespace

// calc() expressions of measures.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "htmlcss/parse/csstokensequence.h"
#include "htmlcss/value/measure.h"
#include "stubstyle.h"
#include "tokens.h"

using namespace qz;
using qz::test::TStubStyle;

namespace {

// A measure decoded from the value tokens of `text`, bound to `style` and
// the percent reference `parent`; `tokens` must outlive it.
TMeasure Decoded(TCSSTokens& tokens, TStubStyle& style, const float& parent)
{
    TCSSTokenSequence ts;
    ts.Init(tokens);
    TMeasure m;
    m.Init(&style);
    m.Parent = &parent;
    m.Decode(ts);
    return m;
}

struct TCalcCase {
    const char16_t* Text;
    float Pixels;
};

// Percent reference 400, font 16 px, zoom 1.
template <size_t N> void ExpectPixels(const TCalcCase (&cases)[N])
{
    TStubStyle style;
    const float parent = 400;
    for (const TCalcCase& c : cases) {
        TCSSTokens tokens = test::ValueTokens(c.Text);
        TMeasure m = Decoded(tokens, style, parent);
        EXPECT_FLOAT_EQ(m.AsPixels(), c.Pixels) << plat::StringToUTF8(c.Text);
        EXPECT_EQ(m.AsIntPixels(), std::lround(c.Pixels)) << plat::StringToUTF8(c.Text);
    }
}

TEST(Calc, Expressions)
{
    const TCalcCase cases[] = {
        { u"calc(100% - 10px)", 390 },
        { u"calc(-(2px + 3px))", -5 },
        { u"calc(- 5px)", -5 },
        { u"calc(-5px)", -5 },
        { u"calc(10px / 0)", 10 },
        { u"calc(2px + 3px * 4)", 14 },
        { u"calc(3px * 4 + 2px)", 14 },
        { u"calc((2px + 3px) * 4)", 20 },
        { u"calc(10px - 2px - 3px)", 5 },
        { u"calc(100px / 2 / 5)", 10 },
        { u"calc(2px * -3)", -6 },
        { u"calc(1in - 2em + 50%)", 96 - 32 + 200 },
        { u"calc(10px - (2px - 3px))", 11 },
        { u"calc(2px - -3px)", 5 },
        // A unary minus after an operator leaves that operator pending.
        { u"calc(2px * -(1px + 2px))", -6 },
        { u"calc(2px * - 3px)", -6 },
        { u"calc(10px - -(2px))", 12 },
        { u"calc(10px / -(2px) + 1px)", -4 },
        // Nested calc() groups like a parenthesis.
        { u"calc(calc(1px + 1px) * calc(3px))", 6 },
        { u"calc((1px + 1px) * calc(3px))", 6 },
        { u"calc(2px * calc(calc(1px + 2px) * 2))", 12 },
    };
    ExpectPixels(cases);
}

TEST(Calc, ComparisonFunctions)
{
    // em is 16 px, a percentage of 400 px.
    const TCalcCase cases[] = {
        { u"min(10px, 5px, 7px)", 5 },
        { u"max(10px, 5%, 7px)", 20 },
        { u"clamp(16px, 1em, 18px)", 16 },
        { u"clamp(16px, 10%, 18px)", 18 },
        { u"clamp(16px, 17px, 18px)", 17 },
        // The minimum wins where minimum and maximum cross.
        { u"clamp(20px, 1px, 10px)", 20 },
        { u"calc(min(1px, 2px))", 1 },
        { u"calc(2 * clamp(16px, 1em + 1px, 18px))", 34 },
        { u"calc(1px + max(2px * 3, 4px) * 2)", 13 },
        { u"min(calc(100% - 10px), 300px)", 300 },
        { u"max(min(1px, 2px), min(3px, 4px))", 3 },
        { u"min(-(2px), 1px)", -2 },
    };
    ExpectPixels(cases);
}

TEST(Calc, MalformedExpressionsGiveWhatWasComputed)
{
    const TCalcCase cases[] = {
        { u"calc()", 0 },
        { u"calc(", 0 },
        { u"calc", 0 },
        { u"calc(* / +)", 0 },
        { u"calc(1px +)", 1 },
        { u"calc(+ 5px)", 5 },
        { u"calc(auto)", 0 },
        // A word that is no number repeats the operand before it.
        { u"calc(10px foo)", 10 },
        { u"calc(10px + foo)", 20 },
        // Operators still pending at the end are not applied.
        { u"calc(2px + 3px", 3 },
        { u"calc(2px))) * 3px)", 6 },
        { u"calc(((((2px)", 2 },
        { u"calc(1px 2px 3px)", 3 },
        { u"clamp(1px, 2px)", 2 },
        { u"min(1px, 2px", 2 },
        { u"calc(1px) 7px", 7 },
    };
    ExpectPixels(cases);
}

TEST(Calc, AnOperandThatRaisesEndsTheExpression)
{
    TCSSTokens tokens = test::ValueTokens(u"calc(10px + 1em + 5px)");
    TStubStyle style;
    style.FontSizeFails = true;
    const float parent = 0;
    TMeasure m = Decoded(tokens, style, parent);
    EXPECT_EQ(m.AsPixels(), 10);
    EXPECT_EQ(m.Calc, &tokens);
    style.FontSizeFails = false;
    EXPECT_EQ(m.AsPixels(), 31);
}

TEST(Calc, DeepNestingNeitherRecursesNorCrashes)
{
    std::u16string text = u"calc(";
    for (int i = 0; i < 5000; ++i)
        text += u"calc(";
    text += u"7px";
    for (int i = 0; i < 5000; ++i)
        text += u")";
    text += u")";
    TCSSTokens tokens = test::ValueTokens(text);
    TStubStyle style;
    const float parent = 0;
    TMeasure m = Decoded(tokens, style, parent);
    EXPECT_EQ(m.AsPixels(), 7);
}

TEST(Calc, FollowsTheReferenceAndZoomsOnce)
{
    TCSSTokens tokens = test::ValueTokens(u"calc(100% - 10px)");
    TStubStyle style;
    float parent = 400;
    TMeasure m = Decoded(tokens, style, parent);
    EXPECT_EQ(m.AsIntPixels(), 390);
    // Afterwards the measure reads as pixels, and is evaluated again.
    EXPECT_EQ(m.FMUnit, muPX);
    EXPECT_EQ(m.Calc, &tokens);
    parent = 200;
    EXPECT_EQ(m.AsPixels(), 190);

    // Pixels zoom, percentages of the (already zoomed) reference do not:
    // the zoom applies once, not again to the result.
    style.Zoom = 2;
    EXPECT_EQ(m.AsPixels(), 180);
    TCSSTokens px = test::ValueTokens(u"calc(3px * 4 + 1em)");
    TMeasure n = Decoded(px, style, parent);
    EXPECT_EQ(n.AsPixels(), 56);
}

TEST(Calc, ResultIsAPlainPixelMeasure)
{
    // The operand 0 marks the measure as zero while it is read; the result
    // 10 must not read as "0" afterwards.
    TCSSTokens tokens = test::ValueTokens(u"calc(10px / 0)");
    TStubStyle style;
    const float parent = 0;
    TMeasure m = Decoded(tokens, style, parent);
    EXPECT_EQ(m.AsPixels(), 10);
    EXPECT_EQ(plat::StringToUTF8(m.AsString()), "10px");
    EXPECT_TRUE(m.Flags == TMeasureFlags({ mfNotAuto }));

    TCSSTokens zero = test::ValueTokens(u"calc(5px - 5px)");
    TMeasure z = Decoded(zero, style, parent);
    EXPECT_EQ(z.AsPixels(), 0);
    EXPECT_EQ(plat::StringToUTF8(z.AsString()), "0");

    TCSSTokens inherit = test::ValueTokens(u"calc(inherit + 2px)");
    TMeasure i = Decoded(inherit, style, parent);
    i.AsPixels();
    EXPECT_FALSE(i.Flags.Contains(mfInherit));
}

} // namespace

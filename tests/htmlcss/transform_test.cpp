// Transforms, transform origins and shadows read from value tokens.

#include <gtest/gtest.h>

#include <string>

#include "htmlcss/parse/csstokensequence.h"
#include "htmlcss/value/elementshadow.h"
#include "htmlcss/value/transform.h"
#include "stubstyle.h"
#include "tokens.h"

using namespace qz;

namespace {

// A style whose element has a border box.
class TBoxStyle final : public TStyleBoxContext {
public:
    // Answers every query except the box one. It is public so that a test can set it up first:
    // FontSize = 10 makes 2em come out as 20 pixels.
    test::TStubStyle Measures;
    bool HasBox = true;
    // The sides differ so that a percentage taken from the wrong axis shows: 10% is 20 of the
    // width but 10 of the height.
    float Width = 200, Height = 100;

    float MeasureZoom() override { return Measures.MeasureZoom(); }
    float MeasureFontSize() override { return Measures.MeasureFontSize(); }
    bool MeasureRootFontSize(int& size) override { return Measures.MeasureRootFontSize(size); }
    bool MeasureViewport(plat::TRectF& viewport, float& pixelRatio) override
    {
        return Measures.MeasureViewport(viewport, pixelRatio);
    }
    bool StyleBorderBox(float& width, float& height) override
    {
        // The sizes are written even when HasBox is false, so code that ignored the result would
        // work with 200 by 100 instead of no box.
        width = Width;
        height = Height;
        return HasBox;
    }
};

std::string Args(const TTransformItem& item)
{
    std::string s;
    for (const TMeasure& m : item.Args)
        s += (s.empty() ? "" : " ") + plat::StringToUTF8(m.AsString());
    return s;
}

// "type(args) type(args)" of the items.
std::string Describe(const TTransform& t)
{
    // Types are printed as the numbers of their enumerators (1 for translate, 9 for scale), so
    // reordering that enum changes the expected texts.
    std::string s;
    for (const TTransformItem& item : t.Items)
        s += (s.empty() ? "" : " ") + std::to_string(int(item.TransformType)) + "(" + Args(item) + ")";
    return s;
}

// The caller owns the transform, so it can set Style before parsing and look at the items
// afterwards.
std::string ParseTransform(TTransform& t, plat::StringView text)
{
    TCSSTokens tokens = test::ValueTokens(text);
    TCSSTokenSequence ts;
    ts.Init(tokens);
    t.Parse(ts);
    return Describe(t);
}

TEST(Transform, Functions)
{
    // A single argument is filled up to both axes: translate(10px) gets a second 0, scale(2)
    // repeats its 2. Plain numbers print with "px". In the last case the unknown function comes
    // first, so the scale after it is lost too.
    struct Case {
        const char16_t* Text;
        const char* Items;
    } cases[] = {
        { u"translate(10px)", "1(10px 0)" },
        { u"translate(10px, 20%)", "1(10px 20%)" },
        { u"translate3d(1px, 2px, 3px)", "5(1px 2px 3px)" },
        { u"scale(2)", "9(2px 2px)" },
        { u"scaleX(1.5) scale-y(3)", "10(1.5px) 11(3px)" },
        { u"rotate(45deg) rotate(10deg)", "6(45deg) 6(10deg)" },
        { u"skew(10deg, 5deg) matrix(1, 0, 0, 1, 5, 6)", "8(10deg 5deg) 12(1px 0px 0px 1px 5px 6px)" },
        // An unknown function ends the list.
        { u"translate(10px) foo(1) bar(2)", "1(10px 0)" },
        { u"rotateY(5deg) scale(2)", "" },
    };
    for (const Case& c : cases) {
        TTransform t;
        EXPECT_EQ(ParseTransform(t, c.Text), c.Items) << plat::StringToUTF8(c.Text);
    }

    // calc() is one argument: its expression is not read as further ones.
    TTransform t;
    ParseTransform(t, u"translate(calc(10px + 5px), 3px) scale(2)");
    // The sizes are asserted because the lines below index into the vectors.
    ASSERT_EQ(t.Items.size(), 2u);
    ASSERT_EQ(t.Items[0].Args.size(), 2u);
    EXPECT_NE(t.Items[0].Args[0].Calc, nullptr);
    EXPECT_EQ(plat::StringToUTF8(t.Items[0].Args[1].AsString()), "3px");
}

TEST(Transform, ArgumentsTakeTheStyle)
{
    TBoxStyle style;
    style.Measures.FontSize = 10;
    TTransform t;
    t.Style = &style;
    ParseTransform(t, u"translate(2em)");
    ASSERT_EQ(t.Items.size(), 1u);
    EXPECT_EQ(t.Items[0].Args[0].Style, &style);
    EXPECT_EQ(t.Items[0].Args[0].AsPixels(), 20);
    // Parsing attaches no base for percentages; the accessors in the next test do.
    EXPECT_EQ(t.Items[0].Args[0].Parent, nullptr);
}

TEST(Transform, ComponentAccessors)
{
    TBoxStyle style;
    TTransform t;
    t.Style = &style;
    // The scale stands first so that the translation has to be found by its type, not by its
    // position.
    ParseTransform(t, u"scale(2, 3) translate(50%, 10%)");

    // With false the accessor only looks, and a missing component gives null, as Rotate does
    // below. The call also leaves the box width in RefWidth with the measure's Parent pointing at
    // it, so 50% of 200 is 100 pixels.
    TMeasure* x = t.TranslateX(false);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(t.RefWidth, 200);
    EXPECT_EQ(x->Parent, &t.RefWidth);
    EXPECT_EQ(x->AsPixels(), 100);
    TMeasure* y = t.TranslateY(false);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->AsPixels(), 10);
    EXPECT_EQ(t.ScaleX(false)->FValue, 2);
    EXPECT_EQ(t.ScaleY(false)->FValue, 3);
    EXPECT_EQ(t.Rotate(false), nullptr);
    EXPECT_EQ(t.RotateX(false), nullptr);

    // Adding appends the component as an item of its own.
    TTransform empty;
    empty.Style = &style;
    // An added component starts at the value that changes nothing: 0 for a translation or a
    // rotation, 1 for a scale.
    TMeasure* ty = empty.TranslateY(true);
    ASSERT_NE(ty, nullptr);
    EXPECT_FALSE(ty->GetAuto());
    EXPECT_EQ(ty->AsPixels(), 0);
    EXPECT_EQ(ty->Parent, &empty.RefHeight);
    TMeasure* sx = empty.ScaleX(true);
    EXPECT_EQ(sx->FValue, 1);
    EXPECT_TRUE(sx->Flags.Empty());
    EXPECT_EQ(empty.Rotate(true)->FValue, 0);
    // The items stand in the order they were added. The scale and the rotation still print as auto
    // although their FValue is 1 and 0; only the translation is a real 0px.
    EXPECT_EQ(Describe(empty), "3(0px) 10(auto) 6(auto)");
    // The same component is found, not added again.
    EXPECT_EQ(empty.ScaleX(true), &empty.Items[1].Args[0]);

    // Without a box, or without a style, translations refer to 0.
    style.HasBox = false;
    // Asking again refreshes the base: the measure that gave 100 pixels above now takes 50% of 0.
    EXPECT_EQ(t.TranslateX(false)->AsPixels(), 0);
    TTransform detached;
    ParseTransform(detached, u"translateY(50%)");
    EXPECT_EQ(detached.TranslateY(false)->Parent, nullptr);
}

TEST(Transform, OriginAndReset)
{
    // Keywords go to their own axis in either order, so "top left" and "left bottom" both set X
    // from left. Lengths go by position, X first.
    struct Case {
        const char16_t* Text;
        const char* X;
        const char* Y;
    } cases[] = {
        { u"top left", "0%", "0%" },
        { u"bottom right", "100%", "100%" },
        { u"left bottom", "0%", "100%" },
        { u"10px 20px", "10px", "20px" },
    };
    for (const Case& c : cases) {
        TTransform t;
        TCSSTokens tokens = test::ValueTokens(c.Text);
        TCSSTokenSequence ts;
        ts.Init(tokens);
        t.ParseOrigin(ts);
        EXPECT_EQ(plat::StringToUTF8(t.OriginX.AsString()), c.X) << plat::StringToUTF8(c.Text);
        EXPECT_EQ(plat::StringToUTF8(t.OriginY.AsString()), c.Y) << plat::StringToUTF8(c.Text);
    }

    TTransform t;
    TCSSTokens tokens = test::ValueTokens(u"top left");
    TCSSTokenSequence ts;
    ts.Init(tokens);
    t.ParseOrigin(ts);
    // The keyword is remembered as a flag beside the percentage it stands for.
    EXPECT_TRUE(t.OriginX.Flags.Contains(mfLeft));
    EXPECT_TRUE(t.OriginY.Flags.Contains(mfTop));

    TBoxStyle style;
    ParseTransform(t, u"translate(10px, 5px) rotate(3deg)");
    t.OriginX.SetValue(30);
    // Set only now, after the parsing, so the style found in OriginX below shows that the origin
    // has it once Reset is done.
    t.Style = &style;
    t.Reset();
    EXPECT_TRUE(t.Items.empty());
    // The origin goes back to an explicit 0%, neither the 30 set above nor auto.
    EXPECT_EQ(t.OriginX.FValue, 0);
    EXPECT_EQ(t.OriginX.Style, &style);
    EXPECT_EQ(t.OriginX.FMUnit, muPercent);
    EXPECT_FALSE(t.OriginX.GetAuto());
}

struct TShadowCase {
    const char16_t* Text;
    bool Text_;
    // True in each row that lacks a blur or a colour. A blur of 0 counts as given, so "2px 2px 0"
    // with a colour is not empty.
    bool Empty;
    const char* Lengths; // "x y blur"
    // Alpha is the top byte, then red, green and blue: an alpha of 0.5 gives 0x80, and 0 means
    // that no colour was read.
    uint32_t Color;
    bool Inset;
};

TEST(Shadow, BoxAndTextShadows)
{
    // A fourth length is accepted but not among the compared ones, and of a comma-separated list
    // only the first shadow is kept.
    const TShadowCase cases[] = {
        { u"inset 2px 3px 4px 5px #000", false, false, "2px 3px 4px", 0xFF000000, true },
        { u"2px 3px", false, true, "2px 3px auto", 0, false },
        { u"none", false, true, "auto auto auto", 0, false },
        { u"NONE", false, true, "auto auto auto", 0, false },
        { u"1px 2px 3px 4px", false, true, "1px 2px 3px", 0, false }, // a spread and no colour
        { u"1px 2px 3px red", false, false, "1px 2px 3px", 0xFFFF0000, false },
        // A colour after two lengths is the colour, not the blur; nor is
        // one before them skipped.
        { u"2px 2px red", false, true, "2px 2px auto", 0xFFFF0000, false },
        { u"red 2px 2px 4px", false, false, "2px 2px 4px", 0xFFFF0000, false },
        { u"2px 2px 0 rgba(0, 0, 255, 0.5)", false, false, "2px 2px 0px", 0x800000FF, false },
        { u"2px 2px 4px red, 1px 1px blue", false, false, "2px 2px 4px", 0xFFFF0000, false },
        { u"red 1px 1px 2px", true, false, "1px 1px 2px", 0xFFFF0000, false },
        { u"1px 1px 2px red", true, false, "1px 1px 2px", 0xFFFF0000, false },
        { u"1px 1px red", true, true, "1px 1px auto", 0xFFFF0000, false },
        { u"#00f 1px 1px 0", true, false, "1px 1px 0px", 0xFF0000FF, false },
    };
    for (const TShadowCase& c : cases) {
        TCSSTokens tokens = test::ValueTokens(c.Text);
        TCSSTokenSequence ts;
        ts.Init(tokens);
        TElementShadow s;
        if (c.Text_)
            s.ParseTextShadow(ts);
        else
            s.ParseBoxShadow(ts);
        const std::string lengths
            = plat::StringToUTF8(s.X.AsString() + u" " + s.Y.AsString() + u" " + s.Blur.AsString());
        EXPECT_EQ(lengths, c.Lengths) << plat::StringToUTF8(c.Text);
        EXPECT_EQ(s.IsEmpty(), c.Empty) << plat::StringToUTF8(c.Text);
        EXPECT_EQ(s.Color, c.Color) << plat::StringToUTF8(c.Text);
        EXPECT_EQ(s.Inset, c.Inset) << plat::StringToUTF8(c.Text);
    }
}

TEST(Shadow, PercentagesReferToTheGivenWidth)
{
    const float width = 200;
    TCSSTokens tokens = test::ValueTokens(u"10% 5px 1px black");
    TCSSTokenSequence ts;
    ts.Init(tokens);
    TElementShadow s;
    // Set before parsing, and it has to survive it: 10% of 200 is 20. Parent is a plain pointer,
    // so the width must outlive the shadow's use.
    s.X.Parent = &width;
    s.ParseBoxShadow(ts);
    EXPECT_EQ(s.X.AsPixels(), 20);
    EXPECT_EQ(s.Opacity, 1);
}

} // namespace

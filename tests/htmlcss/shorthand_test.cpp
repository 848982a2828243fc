// Compiling rules into longhands.

#include <gtest/gtest.h>

#include "decls.h"
#include "htmlcss/property/cssenums.h"
#include "htmlcss/property/cssregistry.h"
#include "htmlpars/text/colors.h"

using namespace qz;

namespace {

// The rule's longhand of that name; a failure when it has none.
const TCSSValue& Longhand(const TCSSSection& rule, plat::StringView name)
{
    for (const TCSSValue& v : rule.CompiledValues())
        if (v.Name() == name)
            return v;
    ADD_FAILURE() << "no " << plat::StringToUTF8(name);
    static const TCSSValue none;
    return none;
}

struct TShorthandCase {
    const char16_t* Declarations;
    const char* Compiled;
};

TEST(Compile, Shorthands)
{
    const TShorthandCase cases[] = {
        // Four sides.
        { u"margin: 1px", "margin-top:1px; margin-right:1px; margin-bottom:1px; margin-left:1px" },
        { u"margin: 1px 2px", "margin-top:1px; margin-right:2px; margin-bottom:1px; margin-left:2px" },
        { u"margin: 1px 2px 3px", "margin-top:1px; margin-right:2px; margin-bottom:3px; margin-left:2px" },
        { u"padding: 1px 2px 3px 4px 5px", "padding-top:1px; padding-right:2px; padding-bottom:3px; padding-left:4px" },
        { u"border-style: solid dashed",
            "border-top-style:solid; border-right-style:dashed; border-bottom-style:solid; border-left-style:dashed" },
        { u"margin: inherit", "margin-top:inherit; margin-right:inherit; margin-bottom:inherit; margin-left:inherit" },
        // "unset": inherit where the property inherits, initial where not.
        { u"margin: unset", "margin-top:initial; margin-right:initial; margin-bottom:initial; margin-left:initial" },
        { u"font-size: unset; color: unset; width: unset", "font-size:inherit; color:inherit; width:initial" },
        // Three values around a "/" stay one declaration.
        { u"border-radius: 10px / 5px", "border-radius:10px / 5px" },
        // A function is one value, arguments and all.
        { u"padding: 0 calc(50% - 1px)",
            "padding-top:0; padding-right:calc ( 50% - 1px ); padding-bottom:0; padding-left:calc ( 50% - 1px )" },
        { u"border-color: red rgb(0, 0, 255)",
            "border-top-color:red; border-right-color:rgb ( 0 , 0 , 255 ); border-bottom-color:red; "
            "border-left-color:rgb ( 0 , 0 , 255 )" },
        // Two values.
        { u"overflow: hidden", "overflow-x:hidden; overflow-y:hidden" },
        { u"background-position: left top", "background-position-x:left; background-position-y:top" },
        // Font.
        // The families after the size are one list, as in font-family.
        { u"font: italic bold 12px/1.5 Arial, Verdana",
            "font-style:italic; font-weight:bold; font-size:12px; line-height:1.5; font-family:Arial , Verdana" },
        { u"font: normal normal normal 14px/1 FontAwesome",
            "font-style:normal; font-weight:normal; font-family:normal; font-size:14px; line-height:1; "
            "font-family:FontAwesome" },
        { u"font: 12px x", "font-size:12px; font-family:x; font-style:normal; font-weight:normal" },
        { u"font: normal normal 10pt 'Times New Roman'",
            "font-style:normal; font-weight:normal; font-size:10pt; font-family:Times New Roman" },
        // A numeric weight before the size is a weight, not a size.
        { u"font: 700 14px serif", "font-weight:700; font-size:14px; font-family:serif; font-style:normal" },
        // Border.
        { u"border: 1px solid red",
            "border-width:1px; border-top-style:solid; border-right-style:solid; border-bottom-style:solid; "
            "border-left-style:solid; border-color:red" },
        { u"border: thin rgb(1, 2, 3) 5%", "border-width:thin; border-color:rgb ( 1 , 2 , 3 )" },
        // Background.
        { u"background: url(a.png) no-repeat left top",
            "background-image:a.png; background-repeat:no-repeat; background-position-x:left; "
            "background-position-y:top" },
        { u"background: red", "background-color:red; background-image:none" },
        { u"background: none", "background-color:none; background-image:none" },
        { u"background: top center fixed #fff",
            "background-position-y:top; background-position-x:center; background-attachment:fixed; "
            "background-color:fff; background-image:none" },
        { u"background: url(a) 50% 25% content-box",
            "background-image:a; background-position-x:50%; background-position-y:25%; background-origin:content-box" },
        { u"background: rgb(1, 2, 3) url(a)", "background-color:rgb ( 1 , 2 , 3 ); background-image:a" },
        { u"background: linear-gradient(red, blue) no-repeat",
            "background-image:linear-gradient ( red , blue ); background-repeat:no-repeat" },
        // Text decoration, keywords and colour in any order.
        { u"text-decoration: red underline dotted",
            "text-decoration-color:red; text-decoration-line:underline; text-decoration-style:dotted" },
        { u"text-decoration: line-through underline #00f",
            "text-decoration-line:line-through; text-decoration-line:underline; text-decoration-color:00f" },
        { u"text-decoration: inherit", "text-decoration-line:inherit" },
        { u"text-decoration-line: underline line-through",
            "text-decoration-line:underline; text-decoration-line:line-through" },
        { u"text-decoration-line: overline", "text-decoration-line:overline" },
        // Values distributed over the members, in any order.
        { u"flex: 1 2 100px", "flex-grow:1; flex-shrink:2; flex-basis:100px" },
        // Numbers alone set a zero basis, as CSS has it (flex: 2 is 2 1 0).
        { u"flex: 2", "flex-grow:2; flex-basis:0" },
        { u"flex: 2 3", "flex-grow:2; flex-shrink:3; flex-basis:0" },
        { u"outline: 1px solid red", "outline-width:1px; outline-style:solid; outline-color:red" },
        { u"outline: #00f dashed", "outline-color:00f; outline-style:dashed" },
        { u"list-style: inside square", "list-style-type:square" },
        // Read whole by their appliers.
        { u"animation: spin 1s linear infinite", "animation:spin 1s linear infinite" },
        { u"transition: opacity .3s ease-in, color 1s", "transition:opacity .3s ease-in , color 1s" },
        // Copied.
        { u"display: block; color: red; opacity: .5", "display:block; color:red; opacity:.5" },
        { u"box-shadow: 1px 1px red; border-top: 1px solid", "box-shadow:1px 1px red; border-top:1px solid" },
        // Vendor and unknown properties stay out; custom properties are
        // matched like the others, and so are values with var(), whose
        // longhands each element makes once it has substituted them.
        { u"--main: 1px; -webkit-x: 1; foo: bar; width: 1px", "--main:1px; width:1px" },
        { u"padding: var(--p) 2px; color: var(--c)", "padding:var ( --p ) 2px; color:var ( --c )" },
    };
    for (const TShorthandCase& c : cases) {
        const auto rule = test::Rule(c.Declarations);
        EXPECT_EQ(test::Describe(rule->CompiledValues()), c.Compiled) << plat::StringToUTF8(c.Declarations);
    }
}

TEST(Compile, LonghandsCarryTheirCompiledValues)
{
    const auto rule
        = test::Rule(u"border: 1px solid red; background: url(x.png) no-repeat; margin: 1px auto !important");
    auto find = [&](plat::StringView name) -> const TCSSValue& { return Longhand(*rule, name); };
    EXPECT_EQ(find(u"border-left-style").Compiled(), uint32_t(lsSolid));
    EXPECT_EQ(find(u"border-left-style").Prop->ID, cspBorderLeftStyle);
    EXPECT_EQ(find(u"border-color").Compiled(), 0xFFFF0000u);
    TMeasure width = find(u"border-width").Measure();
    EXPECT_FLOAT_EQ(width.AsPixels(), 1);
    EXPECT_EQ(find(u"background-repeat").Compiled(), uint32_t(brNoRepeat));
    EXPECT_EQ(find(u"background-image").Applier, capGeneral);
    EXPECT_EQ(find(u"background-image").Section, rule.get());
    const TCSSValue& right = find(u"margin-right");
    EXPECT_TRUE(right.Important);
    EXPECT_TRUE(right.Measure().GetAuto());
    EXPECT_FALSE(find(u"margin-top").Measure().GetAuto());
    // A function colour handed to a longhand is read whole.
    const auto colors = test::Rule(u"border-color: red rgb(0, 128, 0)");
    EXPECT_EQ(colors->CompiledValues()[1].Compiled(), 0xFF008000u);
}

TEST(Compile, LonghandsSharingTokensKeepTheirOwnCompiledValues)
{
    // One "none" token serves background-color and background-image, one
    // "hidden" both overflow axes, one "0" all four margins: each longhand
    // holds the declaration's array, and each its own compiled value.
    const auto rule = test::Rule(u"background: none; overflow: hidden; text-decoration: underline; margin: 0");
    ASSERT_EQ(rule->Values.size(), 4u);
    auto find = [&](plat::StringView name) -> const TCSSValue& { return Longhand(*rule, name); };
    const TCSSValue& background = rule->Values[0];
    EXPECT_TRUE(find(u"background-color").Tokens.Shares(background.Tokens));
    EXPECT_TRUE(find(u"background-image").Tokens.Shares(background.Tokens));
    EXPECT_EQ(find(u"background-color").Compiled(), ARGBNone);
    // The colour the name means is cached in the token for every holder,
    // but no other declaration takes it for its value.
    EXPECT_EQ(background.Tokens[0].Color(), ARGBNone);
    EXPECT_EQ(find(u"background-image").Compiled(), 0u);
    EXPECT_EQ(background.Compiled(), 0u);

    EXPECT_TRUE(find(u"overflow-y").Tokens.Shares(rule->Values[1].Tokens));
    // The shorthand names no keyword set of its own (0); its axes do.
    EXPECT_EQ(rule->Values[1].Compiled(), 0u);
    EXPECT_NE(find(u"overflow-y").Compiled(), 0u);
    EXPECT_EQ(find(u"overflow-y").Compiled(), find(u"overflow-x").Compiled());
    EXPECT_EQ(rule->Values[1].Tokens[0].Color(), 0u);
    // Decoration bits for the shorthand, the keyword ordinal for the line.
    EXPECT_EQ(rule->Values[2].Compiled(), 4u);
    EXPECT_EQ(find(u"text-decoration-line").Compiled(), uint32_t(tlUnderline));
    for (const char16_t* side : { u"margin-top", u"margin-right", u"margin-bottom", u"margin-left" })
        EXPECT_TRUE(find(side).Tokens.Shares(rule->Values[3].Tokens));
}

TEST(Compile, DropsLonghandsAndCopiesThatDoNotCompile)
{
    EXPECT_EQ(test::Describe(test::Rule(u"border-style: solid nonsense")->CompiledValues()),
        "border-top-style:solid; border-bottom-style:solid");
    // A keyword declaration added as it is, without completing it, is left
    // out when its keyword is unknown.
    TCSSSection rule(true);
    TCSSValue v = test::Declaration(u"display", u"nonsense");
    CompileDeclaration(v, &rule);
    rule.AddValue(v);
    rule.Compile();
    EXPECT_TRUE(rule.CompiledValues().empty());
}

TEST(Compile, RecompilingKeepsCalcLonghandsWorking)
{
    auto rule = test::Rule(u"margin: 0 calc(10px + 5px); width: calc(1px + 1px)");
    for (int i = 0; i < 3; ++i)
        rule->Compile();
    ASSERT_EQ(rule->CompiledValues().size(), 5u);
    TMeasure right = rule->CompiledValues()[1].Measure(), width = rule->CompiledValues()[4].Measure();
    EXPECT_FLOAT_EQ(right.AsPixels(), 15);
    EXPECT_FLOAT_EQ(width.AsPixels(), 2);
}

} // namespace

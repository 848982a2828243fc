// Completing declarations: property records, keyword ordinals and marks,
// colours, measures, appliers; and the text form and hash of a declaration.

#include <bit>

#include <gtest/gtest.h>

#include "decls.h"
#include "htmlcss/property/cssenums.h"
#include "htmlcss/property/cssregistry.h"
#include "htmlpars/text/colors.h"
#include "qzutils/checksum.h"
#include "qzutils/strutils.h"
#include "stubstyle.h"

using namespace qz;

namespace {

struct TCompileCase {
    const char16_t* Name;
    const char16_t* Value;
    bool Ok;
    uint32_t First; // the first token's 32-bit slot
};

TEST(CompileDeclaration, KeywordsColoursAndMarks)
{
    const TCompileCase cases[] = {
        { u"color", u"red", true, 0xFFFF0000 },
        { u"color", u"rgb(0, 0, 255)", true, 0xFF0000FF },
        { u"color", u"#ff000080", true, 0x80FF0000 },
        { u"color", u"inherit", true, kCSSInheritMark },
        { u"color", u"123", false, 0 },
        // A word that names no colour drops the declaration.
        { u"color", u"blak", false, 0 },
        { u"color", u"currentColor", false, 0 },
        { u"border-top-color", u"top", false, 0 },
        { u"color", u"RGB(153, 204, 255)", true, 0xFF99CCFF },
        { u"background-color", u"transparent", true, ARGBTransparent },
        { u"display", u"inline-block", true, dsInlineBlock },
        { u"DISPLAY", u"Table-Row", true, dsTableRow },
        { u"display", u"nonsense", false, kCSSUnknownKeywordMark },
        { u"display", u"inherit", true, kCSSInheritMark },
        // The font-weight applier reads numeric weights itself.
        { u"font-weight", u"550", true, kCSSUnknownKeywordMark },
        { u"font-weight", u"bold", true, fwBold },
        // Keywords without an enumeration are read as text by their users.
        { u"contenteditable", u"true", true, 0 },
        // Decoration keywords in any order give the text style bits.
        { u"text-decoration", u"underline line-through", true, 12 },
        { u"text-decoration", u"line-through overline underline", true, 12 },
        { u"text-decoration", u"line-through", true, 8 },
        { u"text-decoration", u"none", true, 0 },
    };
    for (const TCompileCase& c : cases) {
        TCSSValue v = test::Declaration(c.Name, c.Value);
        TCSSSection rule(true);
        EXPECT_EQ(CompileDeclaration(v, &rule), c.Ok)
            << plat::StringToUTF8(c.Name) << ": " << plat::StringToUTF8(c.Value);
        if (c.Ok || c.First != 0) {
            EXPECT_EQ(v.Compiled(), c.First) << plat::StringToUTF8(c.Value);
        }
        EXPECT_EQ(v.Name(), plat::LowerCaseASCII(c.Name));
        EXPECT_EQ(v.IsInherit, plat::StringView(c.Value) == u"inherit");
    }
}

// A declaration keeps its name lower case and as written, whether the
// registry knows the property or not, through copies and a second compile.
TEST(CompileDeclaration, NameAndWrittenName)
{
    struct TCase {
        const char16_t* Written;
        const char16_t* Name;
        bool Registered;
    };
    const TCase cases[] = {
        { u"margin-top", u"margin-top", true },
        { u"Margin-TOP", u"margin-top", true },
        { u"--bs-body-font-family", u"--bs-body-font-family", false },
        { u"--My-Var", u"--my-var", false },
        { u"X", u"x", false },
    };
    for (const TCase& c : cases) {
        TCSSValue v = test::Declaration(c.Written, u"1px");
        TCSSSection rule(true);
        ASSERT_TRUE(CompileDeclaration(v, &rule)) << plat::StringToUTF8(c.Written);
        const TCSSValue copy = v;
        TCSSValue again = copy;
        ASSERT_TRUE(CompileDeclaration(again, &rule));
        for (const TCSSValue* d : std::initializer_list<const TCSSValue*> { &v, &copy, &again }) {
            EXPECT_EQ(d->Name(), plat::StringView(c.Name)) << plat::StringToUTF8(c.Written);
            EXPECT_EQ(d->NameText(), plat::StringView(c.Written)) << plat::StringToUTF8(c.Written);
            EXPECT_EQ(d->Prop->ID != cspUnknown, c.Registered) << plat::StringToUTF8(c.Written);
            EXPECT_TRUE(d->SameNameText(v));
        }
        // Only the written text decides whether two declarations share a name.
        const TCSSValue lower = test::Declaration(c.Name, u"1px");
        TCSSValue other = lower;
        ASSERT_TRUE(CompileDeclaration(other, &rule));
        EXPECT_EQ(other.SameNameText(v), plat::StringView(c.Name) == plat::StringView(c.Written));
    }
}

// "overflow-wrap", CSS's name for "word-wrap" and the one pages write, is
// that property, and the declaration keeps the name it was written with.
TEST(CompileDeclaration, OverflowWrapIsWordWrapUnderItsOwnName)
{
    for (const char16_t* written : { u"overflow-wrap", u"Overflow-Wrap" }) {
        TCSSValue v = test::Declaration(written, u"break-word");
        TCSSSection rule(true);
        ASSERT_TRUE(CompileDeclaration(v, &rule)) << plat::StringToUTF8(written);
        TCSSValue again = v;
        ASSERT_TRUE(CompileDeclaration(again, &rule));
        for (const TCSSValue* d : { &v, &again }) {
            EXPECT_EQ(d->Prop->ID, cspWordWrap) << plat::StringToUTF8(written);
            EXPECT_EQ(d->Name(), u"word-wrap");
            EXPECT_EQ(d->NameText(), plat::StringView(written));
        }
    }
}

TEST(CompileDeclaration, PropertyRecordsAndAppliers)
{
    struct TCase {
        const char16_t* Name;
        TCSSProperty ID;
        TCSSApplier Applier;
        bool Dash;
    };
    const TCase cases[] = {
        { u"display", cspDisplay, capDisplay, false },
        { u"background", cspBackground, capBackground, false },
        { u"font-weight", cspFontWeight, capFontWeight, false },
        { u"white-space", cspWhiteSpace, capWhiteSpace, false },
        { u"position", cspPosition, capGeneral, false },
        { u"z-index", cspZIndex, capGeneral, false },
        { u"background-image", cspBackgroundImage, capGeneral, false },
        { u"transition-duration", cspTransitionDuration, capGeneral, false },
        { u"width", cspWidth, capNone, false },
        { u"color", cspColor, capNone, false },
        { u"--main", cspUnknown, capNone, true },
        { u"-webkit-x", cspUnknown, capNone, true },
        { u"no-such-property", cspUnknown, capNone, false },
    };
    for (const TCase& c : cases) {
        TCSSValue v = test::Declaration(c.Name, u"1");
        CompileDeclaration(v, nullptr);
        ASSERT_NE(v.Prop, nullptr);
        EXPECT_EQ(v.Prop->ID, c.ID) << plat::StringToUTF8(c.Name);
        EXPECT_EQ(v.Applier, c.Applier) << plat::StringToUTF8(c.Name);
        EXPECT_EQ(v.DashName, c.Dash) << plat::StringToUTF8(c.Name);
    }
    TCSSValue empty = test::Declaration(u"width", u"");
    EXPECT_FALSE(CompileDeclaration(empty, nullptr));
}

TEST(CompileDeclaration, Measures)
{
    TCSSSection rule(true);
    auto compiled = [&](const char16_t* name, const char16_t* value) {
        TCSSValue v = test::Declaration(name, value);
        EXPECT_TRUE(CompileDeclaration(v, &rule));
        return v;
    };
    TCSSValue v = compiled(u"line-height", u"1.2");
    EXPECT_EQ(v.Measure().FMUnit, muNone);
    EXPECT_FLOAT_EQ(v.Measure().FValue, 1.2f);
    EXPECT_EQ(compiled(u"line-height", u"120%").Measure().FMUnit, muPercent);
    EXPECT_EQ(compiled(u"line-height", u"1.5em").Measure().FMUnit, muEM);

    v = compiled(u"font-size", u"medium");
    EXPECT_EQ(v.Measure().FMUnit, muPX);
    EXPECT_FLOAT_EQ(v.Measure().AsPixels(), 18);

    v = compiled(u"width", u"10px");
    EXPECT_FLOAT_EQ(v.Measure().AsPixels(), 10);
    EXPECT_EQ(v.Measure2().Flags, TMeasureFlags { mfInitial });

    v = compiled(u"border-radius", u"10px / 5pt");
    EXPECT_FLOAT_EQ(v.Measure().AsPixels(), 10);
    EXPECT_EQ(v.Measure2().FMUnit, muPt);
    EXPECT_FLOAT_EQ(v.Measure2().FValue, 5);
}

// Names are looked up as written unless they have a capital A-Z, found
// wherever it stands (the names are scanned several units at a time) and
// never in a unit outside ASCII.
TEST(CompileDeclaration, CapitalsAnywhereInTheNameAreLowered)
{
    const struct {
        const char16_t* Written;
        const char16_t* Name;
        TCSSProperty ID;
    } cases[] = {
        { u"Width", u"width", cspWidth },
        { u"widtH", u"width", cspWidth },
        { u"margin-Top", u"margin-top", cspMarginTop },
        { u"margin-toP", u"margin-top", cspMarginTop },
        { u"border-top-coloR", u"border-top-color", cspBorderTopColor },
        { u"margin-top", u"margin-top", cspMarginTop },
        // U+0141, U+8041, U+805A, U+C15A: no capitals of ASCII.
        { u"wid\u0141h", u"wid\u0141h", cspUnknown },
        { u"x\u8041\u805Ay\uC15A", u"x\u8041\u805Ay\uC15A", cspUnknown },
        { u"--Main-Colour", u"--main-colour", cspUnknown },
    };
    for (const auto& c : cases) {
        TCSSValue v = test::Declaration(c.Written, u"1px");
        CompileDeclaration(v, nullptr);
        EXPECT_EQ(plat::String(v.Name()), c.Name) << plat::StringToUTF8(c.Written);
        EXPECT_EQ(plat::String(v.NameText()), c.Written) << plat::StringToUTF8(c.Written);
        EXPECT_EQ(v.Prop->ID, c.ID) << plat::StringToUTF8(c.Written);
    }
}

// A length of a number and its unit is read without the measure decoder:
// it must give what the decoder gives, marks, signed zeros and all.
TEST(CompileDeclaration, PlainLengthsReadAsTheDecoderReadsThem)
{
    const struct {
        const char16_t* Name;
        const char16_t* Value;
    } cases[] = {
        { u"width", u"0" },
        { u"width", u"-0" },
        { u"width", u"0px" },
        { u"width", u"-0.0em" },
        { u"width", u"10px" },
        { u"margin-left", u"-1.5em" },
        { u"height", u"50%" },
        { u"width", u"12" },
        { u"width", u"3vmax" },
        { u"line-height", u"0" },
        { u"line-height", u"2em" },
        { u"width", u"10px 5px" },
        { u"border-radius", u"10px /" },
    };
    TCSSSection rule(true);
    for (const auto& c : cases) {
        TCSSValue v = test::Declaration(c.Name, c.Value);
        ASSERT_TRUE(CompileDeclaration(v, &rule));
        TMeasure decoded;
        decoded.DecodeToken(&v.Tokens[0], nullptr);
        if (v.Prop->ID == cspLineHeight && v.Tokens[0].CType == ctNumber)
            decoded.FMUnit = muNone;
        const TMeasure m = v.Measure();
        const std::string what = plat::StringToUTF8(c.Name) + ": " + plat::StringToUTF8(c.Value);
        EXPECT_EQ(std::bit_cast<uint32_t>(m.FValue), std::bit_cast<uint32_t>(decoded.FValue)) << what;
        EXPECT_EQ(m.FMUnit, decoded.FMUnit) << what;
        EXPECT_EQ(m.Flags, decoded.Flags) << what;
        EXPECT_EQ(m.Calc, nullptr) << what;
        EXPECT_EQ(v.Measure2().Flags, TMeasureFlags { mfInitial }) << what;
        EXPECT_EQ(v.Measure2().FMUnit, muNone) << what;
    }
    // A calc() declaration given a plain value again lets go of its lists.
    TCSSValue v = test::Declaration(u"width", u"calc(1px + 2px)");
    ASSERT_TRUE(CompileDeclaration(v, &rule));
    ASSERT_NE(v.Measure().Calc, nullptr);
    v.Tokens = test::ValueTokens(u"7px");
    ASSERT_TRUE(CompileDeclaration(v, &rule));
    EXPECT_EQ(v.Measure().Calc, nullptr);
    EXPECT_FLOAT_EQ(v.Measure().AsPixels(), 7);
}

// The keyword cache compares words whole: words that share their first
// characters, or differ only in length, in prefix or in enumeration, each
// keep their own answer, the first time and from the cache.
TEST(CSSKeywordToEnum, AnswersAsTheEnumerationNamesDo)
{
    const struct {
        const char16_t* Prefix;
        const char16_t* Name;
    } cases[] = {
        { u"ds", u"inline" },
        { u"ds", u"inline-block" },
        { u"ds", u"inline-blocks" },
        { u"ds", u"inline-bloc" },
        { u"ds", u"inline-table" },
        { u"ds", u"table-row" },
        { u"ds", u"table-row-group" },
        { u"ds", u"table-ro" },
        { u"ds", u"" },
        { u"d", u"sblock" },
        { u"ls", u"solid" },
        { u"ls", u"inline" },
        { u"dsx", u"inline" },
    };
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) {
            const plat::TEnumTypeInfo& type
                = plat::StringView(c.Prefix) == u"ls" ? CSSEnumType<TLineStyle>() : CSSEnumType<TDisplayStyle>();
            int expected = -7, got = -7;
            const bool found = TryNameToEnum(c.Prefix, c.Name, type, expected);
            EXPECT_EQ(CSSKeywordToEnum(c.Prefix, c.Name, type, got), found)
                << plat::StringToUTF8(c.Prefix) << " " << plat::StringToUTF8(c.Name);
            EXPECT_EQ(got, found ? expected : -7) << plat::StringToUTF8(c.Name);
        }
}

TEST(CompileDeclaration, CalcMeasuresOutliveTheDeclarationTokens)
{
    TCSSSection rule(true);
    TCSSValue kept;
    {
        TCSSValue v = test::Declaration(u"border-radius", u"calc(50% - 10px) / calc(2px * 3)");
        ASSERT_TRUE(CompileDeclaration(v, &rule));
        kept = v;
        // The declaration's own tokens go; the measures read the rule's copies.
        v.Tokens.clear();
    }
    EXPECT_TRUE(rule.HasCalcValues());
    const float parent = 200;
    TMeasure measure = kept.Measure();
    measure.Parent = &parent;
    EXPECT_FLOAT_EQ(measure.AsPixels(), 90);
    // The second expression is evaluated from its own start.
    EXPECT_FLOAT_EQ(kept.Measure2().AsPixels(), 6);

    // Without a rule to keep the copy, a calc() length reads as 0 pixels
    // instead of pointing into tokens that may move.
    TCSSValue loose = test::Declaration(u"width", u"calc(10px + 1px)");
    ASSERT_TRUE(CompileDeclaration(loose, nullptr));
    EXPECT_EQ(loose.Measure().Calc, nullptr);
    EXPECT_FLOAT_EQ(loose.Measure().AsPixels(), 0);
}

TEST(CSSValueAsString, WritesDeclarationsThatReadBackTheSame)
{
    struct TCase {
        const char16_t* Name;
        const char16_t* Value;
        const char16_t* Text;
    };
    const TCase cases[] = {
        { u"color", u"#fff", u"color: #fff;" },
        { u"margin", u"0 auto", u"margin:0 auto;" },
        { u"font-family", u"'Times New Roman'", u"font-family:'Times New Roman';" },
        // Each string is quoted on its own: two families stay two.
        { u"font-family", u"\"Times New Roman\", serif", u"font-family:'Times New Roman', serif;" },
        { u"content", u"\"it's\"", u"content:'it\\'s';" },
        { u"content", u"\"\"", u"content:'';" },
        { u"background", u"url(a b.png) red", u"background:url('a b.png') red;" },
        { u"background", u"url(\"it's.png\")", u"background:url(\"it's.png\");" },
        { u"background", u"#fff url(a.png) repeat-x url(b.png)",
            u"background: #fff url('a.png') repeat-x url('b.png');" },
        { u"color", u"red !important", u"color:red!important;" },
        { u"width", u"calc(100% - 2px)", u"width:calc( 100% - 2px);" },
        { u"font", u"12px/1.5 Arial", u"font:12px / 1.5 Arial;" },
    };
    for (const TCase& c : cases) {
        const TCSSValue v = test::Declaration(c.Name, c.Value);
        const plat::String text = CSSValueAsString(v);
        EXPECT_EQ(plat::StringToUTF8(text), plat::StringToUTF8(c.Text));
        // Read back: the same tokens.
        const size_t colon = text.find(u':');
        plat::String value = text.substr(colon + 1, text.size() - colon - 2);
        const TCSSValue again = test::Declaration(c.Name, value);
        EXPECT_EQ(test::Describe(again.Tokens), test::Describe(v.Tokens)) << plat::StringToUTF8(text);
        EXPECT_EQ(again.Important, v.Important);
    }
}

TEST(CSSValueHash, FollowsTheValueTexts)
{
    const TCSSValue a = test::Declaration(u"margin", u"1px 2px");
    EXPECT_EQ(CSSValueHash(a), CSSValueHash(test::Declaration(u"padding", u"1px 2px")));
    EXPECT_NE(CSSValueHash(a), CSSValueHash(test::Declaration(u"margin", u"1px 3px")));
    EXPECT_NE(CSSValueHash(a), CSSValueHash(test::Declaration(u"margin", u"1px")));
    // Repeated tokens do not cancel out, and their order counts.
    const struct {
        const char16_t* Before;
        const char16_t* After;
    } changes[] = {
        { u"1px 1px", u"2px 2px" },
        { u"1px 2px", u"2px 1px" },
        { u"'a' 'a'", u"'b' 'b'" },
        { u"1px 1px", u"" },
    };
    for (const auto& c : changes)
        EXPECT_NE(
            CSSValueHash(test::Declaration(u"content", c.Before)), CSSValueHash(test::Declaration(u"content", c.After)))
            << plat::StringToUTF8(c.Before) << " / " << plat::StringToUTF8(c.After);
    // One token hashes to the CRC of its text.
    EXPECT_EQ(CSSValueHash(test::Declaration(u"color", u"red")), StrCRC32(u"red"));
}

} // namespace

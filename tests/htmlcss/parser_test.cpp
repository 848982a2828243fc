// The CSS parser: declaration lists, rules, at-rules and media queries, and
// malformed sheets.

#include <gtest/gtest.h>

#include "decls.h"
#include "htmlcss/parse/cssparser.h"

using namespace qz;

namespace {

struct TParsedRule {
    std::unique_ptr<TCSSSection> Section;
    plat::String KeyFrames;
};

// Every rule of a sheet as the style sheet takes them; the parser stays
// alive for the media sets. Fails on a parser that does not get on.
struct TParsed {
    explicit TParsed(plat::StringView text)
        : Parser(plat::String(text), true)
    {
        for (size_t calls = 0; Parser.ReadRule(); ++calls) {
            if (calls > text.size()) {
                ADD_FAILURE() << "ReadRule keeps returning True";
                break;
            }
            Rules.push_back({ std::move(Parser.Section), Parser.KeyFramesName });
        }
    }
    // The rules with declarations.
    std::vector<const TParsedRule*> WithValues() const
    {
        std::vector<const TParsedRule*> out;
        for (const TParsedRule& r : Rules)
            if (!r.Section->Values.empty())
                out.push_back(&r);
        return out;
    }
    std::string Values() const
    {
        std::string s;
        for (const TParsedRule* r : WithValues())
            s += (s.empty() ? "" : " | ") + test::Describe(r->Section->Values);
        return s;
    }

    TCSSParser Parser;
    std::vector<TParsedRule> Rules;
};

std::string Declarations(plat::StringView text)
{
    TCSSParser p { plat::String(text), true };
    p.Section = std::make_unique<TCSSSection>(true);
    p.ReadDeclarationBlock();
    std::string s = test::Describe(p.Section->Values);
    for (const TCSSValue& v : p.Section->Values)
        if (v.Important)
            s += " !" + plat::StringToUTF8(v.NameText());
    return s;
}

TEST(CSSParser, DeclarationLists)
{
    const std::pair<const char16_t*, const char*> cases[] = {
        { u"a:b; c:d 42!important;\n", "a:b; c:d 42 !c" },
        { u"color: red !IMPORTANT", "color:red !color" },
        { u"color: red !important!", "color:red !color" },
        // A blank after the "!" keeps the word a value.
        { u"color: red ! important", "color:red important" },
        { u"color: red !x; margin: 0", "color:red x; margin:0" },
        { u"color: red!; margin: 0", "color:red; margin:0" },
        // The last of equal names wins; names differing in case are two.
        { u"x:1;x:2", "x:2" },
        { u"X:1;x:2", "X:1; x:2" },
        { u"a:1; b:2; a:3; b:4; c:5; a:6", "b:4; c:5; a:6" },
        // Long blocks find the earlier one by name from the 17th on, also
        // one replaced before.
        { u"a:1;b1:1;b2:1;b3:1;b4:1;b5:1;b6:1;b7:1;b8:1;b9:1;a:2;c1:1;c2:1;c3:1;c4:1;c5:1;c6:1;c7:1;a:3;c1:2",
            "b1:1; b2:1; b3:1; b4:1; b5:1; b6:1; b7:1; b8:1; b9:1; c2:1; c3:1; c4:1; c5:1; c6:1; c7:1; a:3; c1:2" },
        // A declaration that does not compile leaves the earlier one.
        { u"color: red; color: 123", "color:red" },
        { u"display: nonsense; width: 1px", "width:1px" },
        { u"z;a:b", "a:b" },
        { u"foo.. 9000; a:b", "a:b" },
        { u"*zoom: 1; width: 1px", "width:1px" },
        { u" /**/ foo /**/ : bar", "foo:bar" },
        { u"color:; width:", "" },
        { u"--main: 1px 2px; -webkit-x: 1", "--main:1px 2px; -webkit-x:1" },
        { u"font: 12px/1.5 'Times New Roman', serif", "font:12px / 1.5 Times New Roman , serif" },
        // A block inside a declaration is skipped whole, and so is the
        // declaration.
        { u"foo: 9000 @bar{ a: 1 }; color: red", "color:red" },
        { u"foo: { a: 1; b: 2 } x; color: red", "color:red" },
        // So are the tokens read before the block, a long text's too.
        { u"foo: a-word-longer-than-a-token-holds { a: 1 }; color: red", "color:red" },
        // "}" ends the list.
        { u"a:b} c:d", "a:b" },
        { u"", "" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Declarations(text), expected) << plat::StringToUTF8(text);

    // A style attribute read into a rule that has declarations already.
    TCSSParser p { u"color: blue; top: 1px", true };
    p.Section = test::Rule(u"color: red; width: 2px");
    p.ReadDeclarationBlock();
    EXPECT_EQ(test::Describe(p.Section->Values), "width:2px; color:blue; top:1px");
}

TEST(CSSParser, RulesAndTheirRanges)
{
    TParsed sheet(u"  a { top: 1 }\nb,c{y:2;z:3}");
    ASSERT_EQ(sheet.Rules.size(), 2u);
    const TCSSSection& a = *sheet.Rules[0].Section;
    EXPECT_EQ(a.BlockStartPos, 3);
    EXPECT_EQ(a.BlockEndPos, 14);
    EXPECT_EQ(a.MediaSet, &DefaultMediaSet());
    EXPECT_EQ(test::Describe(a.CompiledValues()), "top:1");
    EXPECT_EQ(sheet.Values(), "top:1 | y:2; z:3");

    EXPECT_FALSE(TCSSParser(u"", true).ReadRule());
    EXPECT_TRUE(TParsed(u" \n\t ").Rules.empty());
    TCSSTokens all;
    TCSSParser(u"a b", true).ReadTokens(all);
    EXPECT_EQ(test::Describe(all), "id(a) sp id(b)");
}

// "text@start-end" for each selector of a rule, in the selectors' text form.
std::string Selectors(const TCSSSection& rule)
{
    std::string s;
    for (int i = 0; i < rule.Selectors.Count(); ++i) {
        const TCSSSelector& sel = *rule.Selectors[i];
        EXPECT_EQ(sel.Section, &rule);
        s += (s.empty() ? "" : " | ") + plat::StringToUTF8(sel.AsString()) + "@" + std::to_string(sel.StartPos) + "-"
            + std::to_string(sel.EndPos);
    }
    return s;
}

TEST(CSSParser, SelectorsAsRead)
{
    TParsed sheet(u"a, b > c { color: red; margin: 0 auto }\n/* x */ h1 /* y */.x:hover ,\n  i[a='b'] {x:1}\n"
                  u"@page :first { margin: 1in } @font-face { src: url(x) }");
    ASSERT_EQ(sheet.Rules.size(), 4u);
    const TCSSSection& first = *sheet.Rules[0].Section;
    EXPECT_EQ(Selectors(first), "a@1-1 | b>c@4-8");
    EXPECT_EQ(first.Selectors.StartPos, 1);
    EXPECT_EQ(first.Selectors.EndPos, 8);
    EXPECT_EQ(first.Selectors[1]->Combinator, ccChild);
    EXPECT_EQ(first.AsString(), u"a, b>c\r\n{  color:red;\r\n  margin:0 auto;\r\n}");
    // Comments are left out; the blank before one still joins compounds.
    // Trailing blanks are not counted.
    const TCSSSection& second = *sheet.Rules[1].Section;
    EXPECT_EQ(Selectors(second), "h1 .x:Hover@49-66 | i[a=b]@72-79");
    EXPECT_EQ(second.BlockStartPos, 49);
    EXPECT_EQ(Selectors(*sheet.Rules[2].Section), "@page :Unknown@87-98");
    EXPECT_EQ(Selectors(*sheet.Rules[3].Section), "@font-face@116-125");

    TParsed frames(u"@keyframes spin { from { x: 1 } 50% { x: 2 } to { x: 3 } }");
    std::string names;
    for (const TParsedRule* r : frames.WithValues())
        names += Selectors(*r->Section) + " ";
    EXPECT_EQ(names, "from@19-22 50%@33-35 to@46-47 ");

    // A selector that meets a url or ";" goes with its whole rule, the
    // selectors before it included; one that meets "}" ends there, and the
    // "}" closes the "@media" block.
    const std::pair<const char16_t*, const char*> abandoned[] = {
        { u"a url(x) b { x: 1 } c { x: 2 }", "c" },
        { u"a; b { x: 1 } c { x: 2 }", "c" },
        { u"p, a; b { x: 1 } c { x: 2 }", "c" },
        { u"@media print { a } b { x: 2 }", "b" },
        { u"@media print { p, a } b { x: 2 }", "b" },
    };
    for (const auto& [text, kept] : abandoned) {
        TParsed p(text);
        const auto rules = p.WithValues();
        ASSERT_EQ(rules.size(), 1u) << plat::StringToUTF8(text);
        const TCSSSection& rule = *rules[0]->Section;
        EXPECT_EQ(plat::StringToUTF8(TCSSSelector::AsString(rule.Selectors.Count() == 1 ? rule.Selectors[0] : nullptr)),
            kept);
        EXPECT_EQ(rule.MediaSet, &DefaultMediaSet());
    }
}

TEST(CSSParser, AtRules)
{
    TParsed sheet(u"@charset \"utf-8\";\n@import 'a.css' screen, print;\n@IMPORT url(b.css);@import ;\n"
                  u"p { x: 1 }\n@font-face { font-family: X; src: url(x.ttf) }\n@page :first { margin: 1in }");
    EXPECT_EQ(sheet.Parser.Charset, u"utf-8");
    ASSERT_EQ(sheet.Parser.Imports.size(), 2u);
    EXPECT_EQ(sheet.Parser.Imports[0].Token.CType, ctString);
    EXPECT_EQ(sheet.Parser.Imports[0].Token.Name, u"a.css");
    EXPECT_EQ(test::Describe(sheet.Parser.Imports[0].Media), "id(screen) id(print)");
    EXPECT_EQ(sheet.Parser.Imports[1].Token.CType, ctURI);
    EXPECT_EQ(sheet.Parser.Imports[1].Token.Name, u"b.css");
    const auto rules = sheet.WithValues();
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(test::Describe(rules[0]->Section->Values), "x:1");
    EXPECT_FALSE(rules[0]->Section->FontFace);
    EXPECT_TRUE(rules[1]->Section->FontFace);
    EXPECT_EQ(test::Describe(rules[1]->Section->Values), "font-family:X; src:x.ttf");
    EXPECT_FALSE(rules[2]->Section->FontFace);
    EXPECT_EQ(test::Describe(rules[2]->Section->Values), "margin:1in");
}

TEST(CSSParser, KeyFramesAndUnknownAtRules)
{
    TParsed frames(u"@keyframes spin { from { x: 1 } 50% { x: 2 } to { x: 3 } } p { x: 4 }");
    const auto rules = frames.WithValues();
    ASSERT_EQ(rules.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rules[i]->KeyFrames, u"spin");
    EXPECT_EQ(rules[3]->KeyFrames, u"");
    EXPECT_EQ(frames.Values(), "x:1 | x:2 | x:3 | x:4");

    // Unknown at-rules go whole: statements to their ";", blocks with every
    // block inside them.
    const std::pair<const char16_t*, const char*> cases[] = {
        { u"@-webkit-keyframes x { from { a: 1 } to { a: 2 } } p { a: 3 }", "a:3" },
        { u"@supports (display: grid) { a { x: 1 } } b { x: 2 }", "x:2" },
        { u"@namespace svg url(x); p { a: 1 }", "a:1" },
        { u"@media print { @unknown { a { x: 1 } } b { x: 2 } }", "x:2" },
        { u"@foo", "" },
        { u"@foo { a { b: 1 }", "" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TParsed(text).Values(), expected) << plat::StringToUTF8(text);
}

TEST(CSSParser, MediaQueries)
{
    TParsed sheet(u"@media print { p { x: 1 } } q { x: 2 }\n"
                  u"@media (max-width: 600px) { a { x: 3 } }\n"
                  u"@media foo { b { x: 4 } }\n"
                  u"@media screen and (min-width: 100px) and (max-width: 200.5px), PRINT { c { x: 5 } }\n"
                  u"@media not print { d { x: 6 } }\n"
                  u"@media only screen { @media tv { e { x: 7 } } f { x: 8 } }\n"
                  u"@media print; g { x: 9 }\n"
                  u"@media not screen and (max-device-width: 480px), (min-device-width: 10px) { h { x: 10 } }");
    const auto rules = sheet.WithValues();
    ASSERT_EQ(rules.size(), 10u);
    auto media = [&](int i) -> const TCSSMediaSet& { return *rules[size_t(i)]->Section->MediaSet; };
    EXPECT_EQ(media(0).Media, (TCSSMediaTypes { cmPrint }));
    EXPECT_EQ(&media(1), &DefaultMediaSet());
    EXPECT_EQ(media(2).Media, (TCSSMediaTypes { cmAll }));
    EXPECT_EQ(media(2).MaxWidth, 600);
    EXPECT_EQ(media(3).Media, (TCSSMediaTypes { cmUnknown }));
    EXPECT_EQ(media(4).Media, (TCSSMediaTypes { cmScreen, cmPrint }));
    EXPECT_EQ(media(4).MinWidth, 100);
    EXPECT_EQ(media(4).MaxWidth, 200);
    // "not print": every medium but print.
    for (TCSSMedia m : { cmScreen, cmTV, cmHandheld, cmProjection })
        EXPECT_TRUE(media(5).Matches(m, 800, 0)) << int(m);
    EXPECT_FALSE(media(5).Matches(cmPrint, 800, 0));
    // Blocks do not nest: the inner "}" ends the media context.
    EXPECT_EQ(media(6).Media, (TCSSMediaTypes { cmTV }));
    EXPECT_EQ(&media(7), &DefaultMediaSet());
    EXPECT_EQ(&media(8), &DefaultMediaSet());
    TCSSMediaSet h = media(9);
    EXPECT_EQ(h.NotMedia, (TCSSMediaTypes { cmScreen }));
    EXPECT_EQ(h.MaxDeviceWidth, 480);
    EXPECT_EQ(h.MinDeviceWidth, 10);
    EXPECT_EQ(media(4).AsString(), u"@media screen and (min-width: 100px) and (max-width: 200.5px), PRINT ");
    EXPECT_EQ(sheet.Parser.MediaSets.size(), 9u);
}

// Height and orientation follow the view's height where it is known and
// hold where it is not; each query of a list stands on its own, a negated
// one for where its types and features together do not hold.
TEST(CSSParser, MediaQueriesOfHeightAndNegation)
{
    const struct {
        const char16_t* Query;
        int32_t Width, Height;
        bool Holds;
    } cases[] = {
        { u"(min-height: 500px)", 800, 600, true },
        { u"(min-height: 500px)", 800, 400, false },
        { u"(min-height: 500px)", 800, 0, true },
        { u"(height < 30em)", 800, 479, true },
        { u"(height < 30em)", 800, 480, false },
        { u"(orientation: portrait)", 600, 800, true },
        { u"(orientation: portrait)", 800, 600, false },
        { u"(orientation: landscape)", 800, 600, true },
        { u"(orientation: sideways)", 800, 600, false },
        { u"not screen and (max-width: 500px)", 400, 600, false },
        { u"not screen and (max-width: 500px)", 800, 600, true },
        { u"not print and (orientation: portrait)", 800, 600, true },
        { u"(max-width: 100px), not all and (min-height: 900px)", 800, 600, true },
        { u"screen and (max-width: 100px), print and (min-width: 100px)", 800, 600, false },
        { u"(min-width: 700px) and (max-height: 500px)", 800, 600, false },
    };
    for (const auto& c : cases) {
        TParsed sheet(u"@media " + plat::String(c.Query) + u" { a { x: 1 } }");
        const auto rules = sheet.WithValues();
        ASSERT_EQ(rules.size(), 1u) << plat::StringToUTF8(c.Query);
        EXPECT_EQ(rules[0]->Section->MediaSet->Matches(cmScreen, c.Width, 0, c.Height), c.Holds)
            << plat::StringToUTF8(c.Query) << " at " << c.Width << " x " << c.Height;
    }
}

// Numbers past any length are clamped to the largest there is.
TEST(CSSParser, HugeMediaQueryNumbersAreClamped)
{
    TParsed sheet(u"@media (min-width:99999999999999999999px) { a { x: 1 } }\n"
                  u"@media (max-width:1e30px) { b { x: 2 } }");
    const auto rules = sheet.WithValues();
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0]->Section->MediaSet->MinWidth, INT32_MAX);
    EXPECT_EQ(rules[1]->Section->MediaSet->MaxWidth, INT32_MAX);
}

// Each is read to its end without an exception, a hang or (under the
// sanitizers) a read out of bounds, and keeps exactly the declarations that
// are whole: as the rules of a sheet, and read as one declaration list.
TEST(CSSParser, MalformedSheetsKeepWhatIsWhole)
{
    struct TCase {
        const char16_t* Text;
        const char* Sheet; // the declarations of the rules, as written
        const char* List; // the text read as a declaration list
    };
    const TCase cases[] = {
        { u"{", "", "" },
        { u"}", "", "" },
        { u"}}}}", "", "" },
        { u"a{", "", "" },
        { u"a{color", "", "" },
        { u"a{color:", "", "" },
        { u"a{color:red", "color:red", "" },
        { u"a{color:red!", "color:red", "" },
        // An rgb() without components is no colour.
        { u"a{color:rgb(", "", "" },
        { u"a{width:calc(1px +", "width:calc ( 1px +", "" },
        { u"a{width:calc(", "width:calc (", "" },
        { u"a{margin:calc(10px) calc(", "margin:calc ( 10px ) calc (", "" },
        { u"a{font:12px/", "font:12px /", "" },
        { u"a{background:url(", "background:", "" },
        { u"a{background:url('x", "background:x", "" },
        { u"a{content:'\\", "content:", "" },
        { u"a[", "", "" },
        { u"a[b=", "", "" },
        { u"a:not(", "", "a:not (" },
        { u"a:nth-child(", "", "a:nth-child (" },
        { u"::", "", "" },
        { u":", "", "" },
        { u"@", "", "" },
        { u"@media", "", "" },
        { u"@media (", "", "" },
        { u"@media (max-width", "", "" },
        { u"@media (max-width:", "", "" },
        { u"@media (max-width: 10px", "", "" },
        { u"@media print {", "", "" },
        { u"@media print { a {", "", "" },
        { u"@import", "", "" },
        { u"@import url(x) screen", "", "" },
        { u"@charset", "", "" },
        { u"@keyframes", "", "" },
        { u"@keyframes x {", "", "" },
        { u"@keyframes x { from {", "", "" },
        { u"@font-face", "", "" },
        { u"@font-face {", "", "" },
        { u"@page :", "", "" },
        { u"@x { { { { ", "", "" },
        { u"a{b:c;;;;}};;;{{{", "b:c", "" },
        { u"/* unterminated", "", "" },
        { u"a /* x */ { b /* y */ : /* z */ c }", "b:c", "" },
        { u"\"unterminated", "", "" },
        { u"a,,,,b{c:d}", "c:d", "" },
        { u"a{b:c !important !important}", "b:c", "" },
        { u"!!!{}", "", "" },
        { u"a > > b { c: d }", "c:d", "" },
        { u"a{border: 1px solid; border-radius: / ; margin: / / /}", "border:1px solid; border-radius:/; margin:/ / /",
            "" },
        { u"a{text-decoration:;text-decoration-line: underline underline underline}",
            "text-decoration-line:underline underline underline", "" },
        { u"a{background: linear-gradient(rgb(1,2,3), ; font: /}",
            "background:linear-gradient ( rgb ( 1 , 2 , 3 ) ,; font:/", "" },
        { u"\\", "", "" },
        { u"a\\", "", "" },
        { u"#{}", "", "" },
        { u"-{--:--}", "--:--", "" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(plat::StringToUTF8(c.Text));
        EXPECT_EQ(TParsed(c.Text).Values(), c.Sheet);
        EXPECT_EQ(Declarations(c.Text), c.List);
    }
}

} // namespace

TEST(CSSParser, ValueTokensOfALongBlockLandInTheRule)
{
    // More value tokens than the parser's first room for a block: the
    // declarations read before it grows keep their tokens and their calc()
    // lists, one replaced later and one that fails leave nothing behind.
    const plat::String address = u"images/a-background-image-address.png";
    plat::String text = u"a { width: calc(100% - 10px); background-image: url(" + address + u"); top: 1px; top: 2px; ";
    for (int i = 0; i < 300; ++i)
        text += u"margin: " + plat::IntToStr(i) + u"px " + plat::IntToStr(i) + u"px; ";
    text += u"color: nonsense-colour; left: calc(2px * 3) }";
    TParsed parsed(text);
    ASSERT_EQ(parsed.WithValues().size(), 1u);
    const TCSSSection& rule = *parsed.WithValues()[0]->Section;
    EXPECT_EQ(test::Describe(rule.Values),
        "width:calc ( 100% - 10px ); background-image:" + plat::StringToUTF8(address)
            + "; top:2px; margin:299px 299px; left:calc ( 2px * 3 )");
    const float parent = 200;
    for (const auto& [index, pixels] : { std::pair { 0, 190.0f }, { 4, 6.0f } }) {
        TMeasure m = rule.Values[size_t(index)].Measure();
        m.Parent = &parent;
        EXPECT_FLOAT_EQ(m.AsPixels(), pixels) << index;
    }
    EXPECT_NE(test::Describe(rule.CompiledValues()).find("margin-left:299px"), std::string::npos);
}

TEST(CSSParser, DeclarationsOutliveTheirParserAndTheirRule)
{
    // A second block read into the same rule, and copies taken out of it,
    // keep their tokens when the parser and the rule are gone.
    std::unique_ptr<TCSSSection> rule;
    {
        TCSSParser first { u"color: red; width: calc(50% + 1px)", true };
        first.Section = std::make_unique<TCSSSection>(true);
        first.ReadDeclarationBlock();
        TCSSParser second { u"color: blue; background: url(a-rather-long-address.png) red", true };
        second.Section = std::move(first.Section);
        second.ReadDeclarationBlock();
        second.Section->Compile();
        rule = std::move(second.Section);
    }
    EXPECT_EQ(test::Describe(rule->Values), "width:calc ( 50% + 1px ); color:blue; background:a-rather-long-address.png red");
    EXPECT_EQ(test::Describe(rule->CompiledValues()),
        "width:calc ( 50% + 1px ); color:blue; background-image:a-rather-long-address.png; background-color:red");
    const float parent = 100;
    TMeasure m = rule->Values[0].Measure();
    m.Parent = &parent;
    EXPECT_FLOAT_EQ(m.AsPixels(), 51);
    const TCSSValue color = rule->Values[1];
    const TCSSValue image = rule->CompiledValues()[2];
    EXPECT_TRUE(image.Tokens.Shares(rule->Values[2].Tokens));
    rule.reset();
    EXPECT_EQ(test::Describe(TCSSValues { color, image }), "color:blue; background-image:a-rather-long-address.png");
}

// Media features of level 5 against the host's environment, and the range
// forms of the width.
TEST(CSSParser, MediaFeaturesAndRanges)
{
    TCSSMediaEnvironment& env = CSSMediaEnvironment();
    const TCSSMediaEnvironment saved = env;
    struct TRestore {
        TCSSMediaEnvironment& Env;
        TCSSMediaEnvironment Saved;
        ~TRestore() { Env = Saved; }
    } restore { env, saved };
    const struct {
        const char16_t* Query;
        bool Light, Dark; // applies on a light desktop / a dark touch screen at 2 dppx
    } cases[] = {
        { u"(prefers-color-scheme: dark)", false, true },
        { u"(prefers-color-scheme: light)", true, false },
        { u"screen and (prefers-color-scheme: dark)", false, true },
        // A query list holds where one of its queries does.
        { u"(prefers-color-scheme: dark), (hover: hover)", true, true },
        { u"(prefers-color-scheme: dark), (prefers-reduced-motion: reduce)", false, true },
        { u"(prefers-reduced-motion: reduce)", false, true },
        { u"(prefers-reduced-motion: no-preference)", true, false },
        { u"(hover: hover)", true, false },
        { u"(any-hover: none)", false, true },
        { u"(hover)", true, false },
        { u"(pointer: fine)", true, false },
        { u"(any-pointer: coarse)", false, true },
        { u"(min-resolution: 2dppx)", false, true },
        { u"(max-resolution: 1.5x)", true, false },
        { u"(resolution >= 192dpi)", false, true },
        // A screen's fixed answers; a feature nobody knows holds nowhere.
        { u"(scripting: enabled)", false, false },
        { u"(color)", true, true },
        { u"(-moz-touch-enabled: 1), (pointer: coarse)", false, true },
        { u"(-webkit-min-device-pixel-ratio: 2)", false, true },
    };
    for (const auto& c : cases)
        for (const bool dark : { false, true }) {
            env = saved;
            if (dark) {
                env.DarkColorScheme = env.ReducedMotion = true;
                env.CanHover = false;
                env.Pointer = TCSSMediaEnvironment::mpCoarse;
                env.Resolution = 2;
            }
            TParsed sheet(u"@media " + plat::String(c.Query) + u" { a { x: 1 } }");
            const auto rules = sheet.WithValues();
            ASSERT_EQ(rules.size(), 1u) << plat::StringToUTF8(c.Query);
            EXPECT_EQ(rules[0]->Section->MediaSet->Matches(cmScreen, 800, 0), dark ? c.Dark : c.Light)
                << plat::StringToUTF8(c.Query) << (dark ? " dark" : " light");
        }
    env = saved;
    const struct {
        const char16_t* Query;
        int32_t Min, Max;
    } ranges[] = {
        { u"(width >= 600px)", 600, 0 },
        { u"(width > 600px)", 601, 0 },
        { u"(400px <= width <= 700px)", 400, 700 },
        { u"(width < 50em)", 0, 799 },
        { u"(700px >= width)", 0, 700 },
    };
    for (const auto& r : ranges) {
        TParsed sheet(u"@media " + plat::String(r.Query) + u" { a { x: 1 } }");
        const TCSSMediaSet& set = *sheet.WithValues().at(0)->Section->MediaSet;
        EXPECT_EQ(set.MinWidth, r.Min) << plat::StringToUTF8(r.Query);
        EXPECT_EQ(set.MaxWidth, r.Max) << plat::StringToUTF8(r.Query);
    }
}

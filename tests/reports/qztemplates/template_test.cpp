/*
 * Renders templates against one XML context and compares the text, then puts the same engine
 * through its other outputs: query text with parameters, markup escaped by position, and the bare
 * token stream. Nodes are handed to a template as plain pointers and stay owned by the test, so
 * they must outlive the render. Variables, events and options have to be set before Render() is
 * called. The number format test changes settings of the whole process and puts the defaults back
 * before it compares.
 */
#include <gtest/gtest.h>

#include <memory>

#include "qztemplates/qztemplates.h"

using namespace qz;
using plat::String;
using plat::U;

namespace {

struct TCase {
    const char* Name;
    const char* Template;
    const char* Expected;
};

// The context every case renders against: attributes of the root, a packet
// of three rows (bound as "rows"), an empty packet (bound as "none") and
// nested orders.
const char* const kContext = R"(<C a="x&lt;y" NAME="John" flag="TRUE" off="False" PRICE="3.5" EMPTY="" ref="NAME" FIELD="NAME">
<p1><DATAPACKET><METADATA/><ROWDATA><R A="1" B="b1"/><R A="2" B="b2"/><R A="3" B="b3"/></ROWDATA></DATAPACKET></p1>
<p2><DATAPACKET><METADATA/><ROWDATA/></DATAPACKET></p2>
<orders><O NAME="o1"><items><I ID="1"/><I ID="2"/></items></O><O NAME="o2"><items><I ID="3"/></items></O></orders>
<person name="Ann"><city>Oslo</city></person>
</C>)";

// Google Test makes a new fixture object for each test, so the context is parsed afresh and
// nothing a test does to it reaches the next one.
class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override { Root = std::make_unique<TQzXMLNode>(U(kContext)); }

    String Render(const char* Text, bool IgnoreLogical = false)
    {
        TQzTemplate t(U(Text));
        t.SetVariable(u".", Root.get());
        // The name is bound to the DATAPACKET element, the first child of p1, and a section over
        // it runs through the rows in its ROWDATA.
        t.SetVariable(u"rows", Root->NodebyName(u"p1")->GetNode(0));
        t.SetVariable(u"none", Root->NodebyName(u"p2")->GetNode(0));
        t.IgnoreLogicalSections = IgnoreLogical;
        return t.Render();
    }

    std::unique_ptr<TQzXMLNode> Root;
};

TEST_F(TemplateTest, Forms)
{
    // Names are taken literally, blanks included, so "{{ a }}" finds nothing, but the ampersand
    // form trims. An "@" looks up twice: ref holds "NAME", and NAME holds "John". With a number
    // format an empty value counts as 0 and gives 0.00; with a date format the missing d counts as
    // day 0, which is 30.12.1899.
    const TCase cases[] = {
        { "no expression", "plain <template-x>{x}</template-x> {", "plain <template-x>{x}</template-x> {" },
        { "escaped", "{{a}}", "x&lt;y" },
        { "triple", "{{{a}}}", "x<y" },
        { "ampersand", "{{&a}}", "x<y" },
        { "ampersand trimmed", "{{& a }}", "x<y" },
        { "blanks are part of the name", "[{{ a }}]", "[]" },
        { "literal", "{{%name}}", "{{name}}" },
        { "comment", "a{{! hidden }}b", "ab" },
        { "empty expression", "a{{}}b", "ab" },
        { "nested lookup", "{{@ref}}", "John" },
        { "missing", "[{{nothing}}]", "[]" },
        { "child element value", "{{person.city}}", "Oslo" },
        { "attribute through path", "{{person.name}}", "Ann" },
        { "attribute indirection", "{{.@FIELD}}", "John" },
        { "number format", "{{PRICE(0.00)}}", "3.50" },
        { "number format of empty", "{{EMPTY(0.00)}}", "0.00" },
        { "date format", "{{d(dd.mm.yyyy)}}", "30.12.1899" },
        { "template element is copied", "<template-row>{{a}}</template-row>{{a}}", "<template-row>{{a}}</template-row>x&lt;y" },
        { "script is copied", "<script>var s = '{{a}}';</script>", "<script>var s = '{{a}}';</script>" },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Render(c.Template), U(c.Expected)) << c.Name;
}

TEST_F(TemplateTest, Sections)
{
    // Row numbers start at 1, and the top level counts as a first row that is not the last. An
    // empty packet still renders its section once, so its inverted form stays empty; a plain value
    // such as John does the reverse. ".." climbs one context, from an item to its order. In the
    // UPPER case the lower-case closing tag does not match, so it is a stray tag that renders
    // empty and the body goes on to the y.
    const TCase cases[] = {
        { "rows with index and last", "{{#rows}}{{-index}}{{^-last}},{{/-last}}{{/rows}}", "1,2,3" },
        { "first row", "{{#rows}}{{#-first}}[{{A}}]{{/-first}}{{^-first}}{{B}}{{/-first}}{{/rows}}", "[1]b2b3" },
        { "top level first and last", "{{#-first}}f{{/-first}}{{#-last}}l{{/-last}}", "f" },
        { "empty packet renders once on ROWDATA", "{{#none}}<{{A}}|{{?}}>{{/none}}", "<|>" },
        { "empty packet is not inverted", "{{^none}}x{{/none}}", "" },
        { "true flag", "{{#flag}}yes{{/flag}}", "yes" },
        { "false flag", "{{#off}}yes{{/off}}", "" },
        { "inverted false flag", "{{^off}}no{{/off}}", "no" },
        { "inverted true flag", "{{^flag}}no{{/flag}}", "" },
        { "plain value is no section", "{{#NAME}}x{{/NAME}}", "" },
        { "inverted plain value", "{{^NAME}}x{{/NAME}}", "x" },
        { "unresolved inverted", "{{^nothing}}x{{/nothing}}", "x" },
        { "parent row", "{{#orders}}{{#items}}{{..NAME}}:{{ID}} {{/items}}{{/orders}}", "o1:1 o1:2 o2:3 " },
        { "tag test", "{{#rows}}{{#?R}}r{{/?R}}{{#?X}}x{{/?X}}{{/rows}}", "rrr" },
        { "xpath section", "{{#rows/ROWDATA/R}}{{B}}{{/rows/ROWDATA/R}}", "b1b2b3" },
        { "dotted section", "{{#person.city}}[{{.}}]{{/person.city}}", "[Oslo]" },
        { "section over an element's children", "{{#person}}{{.}}{{/person}}", "Oslo" },
        { "current node as XML", "{{#orders}}{{{.}}}{{/orders}}", "<O NAME=\"o1\"><items><I ID=\"1\"/><I ID=\"2\"/></items></O><O NAME=\"o2\"><items><I ID=\"3\"/></items></O>" },
        { "unclosed section takes the rest", "a{{#rows}}{{A}}", "a123" },
        { "stray closing tag renders empty", "a{{/x}}b", "ab" },
        { "closing must repeat the name", "{{#UPPER}}x{{/upper}}y{{/UPPER}}", "XY" },
        { "context is restored", "{{#rows}}{{/rows}}{{-index}}:{{NAME}}", "1:John" },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Render(c.Template), U(c.Expected)) << c.Name;
}

TEST_F(TemplateTest, IgnoreLogicalSectionsShowsEveryBody)
{
    // Without the option just the A would appear, because x cannot be resolved, off is false and
    // the current node is not a Q.
    EXPECT_EQ(Render("{{^x}}A{{/x}}{{#x}}B{{/x}}{{#off}}C{{/off}}{{#?Q}}D{{/?Q}}", true), u"ABCD");
}

TEST_F(TemplateTest, NumberFormatFollowsTheProcessSettings)
{
    plat::TFormatSettings s;
    s.DecimalSeparator = u',';
    s.ThousandSeparator = u'.';
    plat::SetFormatSettings(s);
    // The format text keeps "." for decimals and "," for grouping whatever the settings are; the
    // settings decide what is written, so 3.5 becomes 3,50. The result is stored so that the
    // defaults are back before the comparison.
    const String r = Render("{{PRICE(#,##0.00)}}|{{#rows}}{{A(0.0)}};{{/rows}}");
    plat::SetFormatSettings(plat::DefaultFormatSettings());
    EXPECT_EQ(r, u"3,50|1,0;2,0;3,0;");
}

TEST_F(TemplateTest, EventsAnswerFirst)
{
    TQzTemplate t(u"{{NAME}}/{{#orders(1)}}{{ID}}{{/orders(1)}}/{{#x}}shown{{/x}}");
    t.SetVariable(u".", Root.get());
    String asked;
    auto item = std::make_unique<TQzXMLNode>(u"<P><R ID=\"7\"/></P>");
    // Returning true makes Res the answer, so Bob wins over the John in the context, and "true"
    // turns the unknown x into a section that is shown. Returning false leaves the name to the
    // normal lookup.
    t.OnGetVariable = [](TQzTemplate&, const String& Name, String& Res) {
        if (Name == u"NAME" || Name == u"x") {
            Res = Name == u"x" ? u"true" : u"Bob";
            return true;
        }
        return false;
    };
    // Runs before the section is resolved, so a node bound here is used at once. It gets the full
    // text "orders(1)", while the variable is bound under the name without the parentheses.
    t.OnUpdateSection = [&](TQzTemplate& Sender, const String& Section) {
        asked = Section;
        EXPECT_EQ(Sender.Context().Context, Root.get());
        Sender.SetVariable(u"orders", item.get());
    };
    EXPECT_EQ(t.Render(), u"Bob/7/shown");
    // The x section comes later in the template, so this value also shows that a section answered
    // by OnGetVariable does not reach OnUpdateSection.
    EXPECT_EQ(asked, u"orders(1)");
}

TEST_F(TemplateTest, ClimbingPastTheStackFails)
{
    // At the top level there is no outer context to climb to. Popping an empty stack directly,
    // below, raises a different exception type.
    EXPECT_THROW(Render("{{..NAME}}"), plat::EListError);
    TQzContextStack stack;
    auto ct = std::make_unique<TQzContext>();
    EXPECT_THROW(stack.Pop(ct), EQzTemplate);
}

TEST_F(TemplateTest, FailingFunctionLeavesTheTemplateUsable)
{
    TQzTemplate t(u"{{#rows}}{{#padleft}}{{B}} x{{/padleft}}{{/rows}}{{-index}}");
    t.SetVariable(u"rows", Root->NodebyName(u"p1")->GetNode(0));
    // In the first row the body becomes "b1 x", and padleft cannot read b1 as a width. The
    // exception leaves from inside two open sections.
    EXPECT_THROW(t.Render(), plat::EConvertError);
    // The contexts pushed for the sections must be gone again after the exception, or the next
    // render would start inside a row.
    EXPECT_EQ(t.Stack().Count(), 0);
    EXPECT_EQ(t.Context().IndexVar, 0);
}

// Values land escaped for the markup around them: a row's value never
// becomes markup, a style declaration or script.
TEST_F(TemplateTest, MarkupContextsEscapeValues)
{
    auto row = std::make_unique<TQzXMLNode>(
        U(R"x(<R v="red;background:url(x)}&quot;&gt;" s="');alert(1)//" t="&lt;b&gt;"/>)x"));
    auto t = TQzTemplate::CreateForMarkup(
        U(R"x(<p style="color: {{v}}" onclick="f('{{s}}')" title="{{t}}">{{t}}</p><style>a {color: {{v}}}</style>{{{t}}})x"),
        false);
    t->SetVariable(u".", row.get());
    EXPECT_EQ(t->Render(),
        U(R"x(<p style="color: red\3b background:url(x)\7d \22 \3e " onclick="f('\u0027\u0029\u003balert\u00281\u0029\u002f\u002f')" title="&lt;b&gt;">&lt;b&gt;</p><style>a {color: red\3b background:url(x)\7d \22 \3e }</style><b>)x"));
}

TEST_F(TemplateTest, QueryValuesBecomeParameters)
{
    TQzTemplate t(u"select * from t where a = {{a}} and n = {{{NAME}}}{{#flag}} and f = {{#upper}}{{NAME}}{{/upper}}{{/flag}}");
    t.SetVariable(u".", Root.get());
    std::vector<String> params;
    // Double and triple braces both become parameters, numbered from 1 in order of appearance. A
    // function section is bound as one value after the function has run, hence JOHN.
    EXPECT_EQ(t.RenderQuery(params), u"select * from t where a = :_p1 and n = :_p2 and f = :_p3");
    // Parameters carry the raw value, so x<y is not escaped here.
    EXPECT_EQ(params, (std::vector<String> { u"x<y", u"John", u"JOHN" }));
    // The same object renders plain text again, so RenderQuery() must leave no query mode behind.
    EXPECT_EQ(t.Render(), u"select * from t where a = x&lt;y and n = John and f = JOHN");
}

// Strings, comments and quoted names around a value: a value in a string
// makes the string one parameter, one in a comment is dropped, one in a
// quoted name is refused; ":_p1" never runs into a following word.
TEST_F(TemplateTest, QueryValuesInStringsAndComments)
{
    struct TQueryCase {
        const char* Template;
        const char* SQL;
        std::vector<String> Params;
    };
    // When a string holds a value, its quotes go and the literal parts join the parameter with
    // doubled quotes made single: '%{{NAME}}''s%' binds %John's%. A string without a value stays
    // untouched. Values in comments take no number, so the fourth case has one parameter although
    // NAME appears twice. Blanks are put in where a parameter would touch another one or a word.
    const TQueryCase cases[] = {
        { "where n = '{{NAME}}'", "where n = :_p1", { u"John" } },
        { "where n like '%{{NAME}}''s%' or a = {{a}}", "where n like :_p1 or a = :_p2", { u"%John's%", u"x<y" } },
        { "where n = 'it''s' and a = {{a}}", "where n = 'it''s' and a = :_p1", { u"x<y" } },
        { "where n = {{NAME}}-- {{a}}\nand 1 /* {{NAME}} */", "where n = :_p1-- \nand 1 /*  */", { u"John" } },
        { "select {{NAME}}{{PRICE}}x", "select :_p1 :_p2 x", { u"John", u"3.5" } },
        { "select 'a', '{{a}}{{NAME}}'", "select 'a', :_p1", { u"x<yJohn" } },
    };
    for (const TQueryCase& c : cases) {
        TQzTemplate t(U(c.Template));
        t.SetVariable(u".", Root.get());
        std::vector<String> params;
        EXPECT_EQ(t.RenderQuery(params), U(c.SQL)) << c.Template;
        EXPECT_EQ(params, c.Params) << c.Template;
    }
    TQzTemplate named(u"select \"{{NAME}}\" from t");
    named.SetVariable(u".", Root.get());
    std::vector<String> params;
    // A parameter cannot stand for a column name, so a value between double quotes raises an error
    // instead of being bound.
    EXPECT_THROW(named.RenderQuery(params), EQzTemplate);
}

// A markup template keeps aside what lands in a "sql" element or attribute
// and marks its place; the query binds it, any other reader sees the value.
TEST_F(TemplateTest, MarkupKeepsQueryValuesAside)
{
    auto t = TQzTemplate::CreateForMarkup(
        u"<sql>x < {{NAME}} and y = '{{a}}'</sql><o sql=\"a = {{a}}\" title=\"{{a}}\"/><p>{{a}}</p>", false);
    t->SetVariable(u".", Root.get());
    std::vector<String> kept;
    // The template writes into this vector through the pointer, so it must live through the
    // render. The marks in the text refer to its entries; text and vector belong together from
    // here on.
    t->DeferredQueryValues = &kept;
    const String text = t->Render();
    // Two values come from the sql element and one from the sql attribute; those in title and p
    // are written directly.
    EXPECT_EQ(kept, (std::vector<String> { u"John", u"x<y", u"x<y" }));
    // With true as the last argument the values are put back escaped for markup, so the text reads
    // as if nothing had been kept aside.
    EXPECT_EQ(ResolveDeferredValues(text, &kept, true),
        u"<sql>x < John and y = 'x&lt;y'</sql><o sql=\"a = x&lt;y\" title=\"x&lt;y\"/><p>x&lt;y</p>");
    std::vector<String> params;
    // Five is the length of the opening sql tag, so the cut starts at the first character of the
    // query.
    const size_t open = text.find(u"<sql>") + 5;
    // The quotes around the mark for y vanish as they do in RenderQuery(). Numbering starts at 1
    // for this piece of text, and the third kept value, which belongs to the attribute, is not
    // bound.
    EXPECT_EQ(BindQueryText(text.substr(open, text.find(u"</sql>") - open), params, &kept), u"x < :_p1 and y = :_p2");
    EXPECT_EQ(params, (std::vector<String> { u"John", u"x<y" }));
}

// Addresses from data are checked by scheme: what would run script, and
// data other than a picture, is written inert.
TEST_F(TemplateTest, URLAttributesRefuseScriptSchemes)
{
    struct TURLCase {
        const char* Value;
        const char* Template;
        const char* Expected;
    };
    // The scheme is judged on the whole address as built so far, ignoring case, blanks and tabs.
    // After "java" the value "script:alert(1)" completes a script scheme, so that value alone
    // becomes "#". In "/find?q=" the address has already begun as a path, so a colon later on
    // starts no scheme. Of the data addresses the PNG passes and the SVG, which can hold script,
    // does not.
    const TURLCase cases[] = {
        { "https://example.org/a?b=1&c=2", "<a href=\"{{v}}\">", "<a href=\"https://example.org/a?b=1&amp;c=2\">" },
        { "javascript:alert(1)", "<a href=\"{{v}}\">", "<a href=\"#\">" },
        { " JaVa\tScRiPt:alert(1)", "<a href='{{{v}}}'>", "<a href='#'>" },
        { "vbscript:msgbox", "<img src={{v}}>", "<img src=#>" },
        { "data:text/html,<script>", "<iframe src=\"{{v}}\">", "<iframe src=\"#\">" },
        { "data:image/svg+xml,<svg onload=x>", "<img src=\"{{v}}\">", "<img src=\"#\">" },
        { "data:image/png;base64,iVBO", "<img src=\"{{v}}\">", "<img src=\"data:image/png;base64,iVBO\">" },
        { "script:alert(1)", "<a href=\"java{{v}}\">", "<a href=\"java#\">" },
        { "javascript:x", "<a href=\"/find?q={{v}}\">", "<a href=\"/find?q=javascript:x\">" },
        { ":alert(1)", "<a href=\"{{w}}{{v}}\">", "<a href=\"javascript#\">" },
        { "javascript:alert(1)", "<a title=\"{{v}}\" xlink:href=\"{{v}}\">", "<a title=\"javascript:alert(1)\" xlink:href=\"#\">" },
    };
    for (const TURLCase& c : cases) {
        TQzXMLNode row(u"<R/>");
        // Set as an attribute value instead of being written into XML source, so the table can
        // hold "<" and "&" without escaping them.
        row.SetAttr(u"v", U(c.Value));
        row.SetAttr(u"w", u"javascript");
        auto t = TQzTemplate::CreateForMarkup(U(c.Template), false);
        t->SetVariable(u".", &row);
        EXPECT_EQ(t->Render(), U(c.Expected)) << c.Template << " " << c.Value;
    }
}

TEST(TemplateTokens, PositionsAndKinds)
{
    TQzTemplateTokenizer tp(u"ab{{x}}{{{y}}}<template-a>q</TEMPLATE-A>z", false);
    struct TExpect {
        TQzTemplateTokenKind Kind;
        const char16_t* Name;
        int Start, End;
    };
    // Positions count from 1 and include the last character: "{{x}}" follows two characters and
    // covers 3 to 7. The template element is one token of 12 + 1 + 13 characters, from 15 to 40,
    // and its end tag matches in spite of the other case.
    const TExpect expect[] = {
        { TQzTemplateTokenKind::ttkText, u"ab", 1, 2 },
        { TQzTemplateTokenKind::ttkVariable, u"x", 3, 7 },
        { TQzTemplateTokenKind::ttkVarHTML, u"y", 8, 14 },
        { TQzTemplateTokenKind::ttkTemplate, u"<template-a>q</TEMPLATE-A>", 15, 40 },
        { TQzTemplateTokenKind::ttkText, u"z", 41, 41 },
    };
    for (const TExpect& e : expect) {
        // An assertion, since Token says nothing useful about this step once NextToken() has
        // failed.
        ASSERT_TRUE(tp.NextToken());
        EXPECT_EQ(tp.Token.Kind, e.Kind) << plat::StringToUTF8(e.Name);
        EXPECT_EQ(tp.Token.Name, e.Name);
        EXPECT_EQ(tp.Token.StartPos, e.Start) << plat::StringToUTF8(e.Name);
        EXPECT_EQ(tp.Token.EndPos, e.End) << plat::StringToUTF8(e.Name);
    }
    EXPECT_FALSE(tp.NextToken());
    EXPECT_TRUE(tp.Empty);
}

} // namespace

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "htmlpars/htmlpars.h"
#include "textlines.h"

using namespace qz;
using plat::String;
using TT = THTMLTokenType;

namespace {

const char* KindName(TT t)
{
    switch (t) {
    case TT::htIdent: return "i:";
    case TT::htSpace: return "_";
    case TT::htString: return "s:";
    case TT::htTagStart: return "<";
    case TT::htTagEnd: return ">";
    case TT::htTagClose: return "/";
    case TT::htEq: return "=";
    case TT::htScript: return "script:";
    case TT::htStyle: return "style:";
    case TT::htComment: return "comment:";
    case TT::htDirective: return "pi:";
    case TT::htCData: return "cdata:";
    case TT::htCustom: return "custom:";
    default: return "?";
    }
}

// The tokens of a text, one per line: a kind mark, and the text for the
// kinds that carry one.
std::string Tokens(const String& text, bool caseSensitive = false, bool allowString = true)
{
    THTMLTokenizer t(text, caseSensitive);
    std::string out;
    for (int guard = 0; guard < 200 && t.NextToken(allowString); ++guard) {
        const TT k = t.Token.CType;
        out += KindName(k);
        if (k == TT::htIdent || k == TT::htString || k >= TT::htScript)
            out += plat::StringToUTF8(t.Token.Name);
        out += '\n';
    }
    return out;
}

std::string XmlError(const String& text)
{
    THTMLTokenizer t(text, true);
    t.XMLMode = true;
    try {
        while (t.NextToken(true)) { }
    } catch (const EHtmlParserException& e) {
        return plat::StringToUTF8(e.Message());
    }
    return "no error";
}

} // namespace

TEST(HtmlTokenizer, TagsAndNames)
{
    EXPECT_EQ(Tokens(u"<br/>"), Lines({ "<", "i:br", "/", ">" }));
    EXPECT_EQ(Tokens(u"<a/b>"), Lines({ "<", "i:a/b", ">" }));
    // After "</" the name is an identifier: the item parser folds its case.
    EXPECT_EQ(Tokens(u"<DIV>x</Div>"), Lines({ "<", "i:div", ">", "s:x", "<", "/", "i:Div", ">" }));
    EXPECT_EQ(Tokens(u"<DIV>", true), Lines({ "<", "i:DIV", ">" }));
    // Names take everything from "A" up, and the name characters below it.
    EXPECT_EQ(Tokens(u"<x:Ab[c]-1.\u00E9 y>"), Lines({ "<", "i:x:ab[c]-1.\u00E9", "_", "i:y", ">" }));
    // In a tag, identifiers run to a blank, quote, "<", "=", ">" or "/>".
    EXPECT_EQ(Tokens(u"<p x!y a/b c=d/>"),
        Lines({ "<", "i:p", "_", "i:x!y", "_", "i:a/b", "_", "i:c", "=", "i:d", "/", ">" }));
    // Leading blanks and control characters are skipped.
    EXPECT_EQ(Tokens(u" \t\x01\r\n<p>"), Lines({ "<", "i:p", ">" }));
}

TEST(HtmlTokenizer, TextAndLessThan)
{
    EXPECT_EQ(Tokens(u"1<2"), Lines({ "s:1", "s:<2" }));
    EXPECT_EQ(Tokens(u"a < b"), Lines({ "s:a ", "s:< b" }));
    EXPECT_EQ(Tokens(u"<p> x <b>"), Lines({ "<", "i:p", ">", "s: x ", "<", "i:b", ">" }));
    // A tag may start with "-", ".", ":", "_" or any non-ASCII character,
    // not with a digit, "@" or "#".
    EXPECT_EQ(Tokens(u"<_a><\u0416><@x"), Lines({ "<", "i:_a", ">", "<", "i:\u0416", ">", "s:<@x" }));
}

TEST(HtmlTokenizer, QuotedStrings)
{
    EXPECT_EQ(Tokens(u"<a href=\"x&amp;y\" b='c\"d' e=f>"),
        Lines({ "<", "i:a", "_", "i:href", "=", "s:x&y", "_", "i:b", "=", "s:c\"d", "_", "i:e", "=", "i:f", ">" }));
    // Unterminated: up to the end.
    EXPECT_EQ(Tokens(u"<a b=\"xyz"), Lines({ "<", "i:a", "_", "i:b", "=", "s:xyz" }));
    // Names are read with quotes skipped.
    EXPECT_EQ(Tokens(u"<a \"b\"=c>", false, false), Lines({ "<", "i:a", "_", "i:b", "=", "i:c", ">" }));
}

TEST(HtmlTokenizer, CharacterReferences)
{
    struct Case {
        const char16_t* text;
        const char16_t* decoded;
    };
    const Case cases[] = {
        { u"&lt;&gt;&amp;&quot;&nbsp", u"<>&\"\u00A0" },
        { u"&nbsp;x", u"\u00A0x" },
        { u"&foo;", u"&foo;" },
        { u"&amp x", u"&amp x" },
        { u"a & b", u"a & b" },
        { u"&#65;&#x41;", u"AA" },
        { u"&#65 b", u"A b" },
        { u"&#x1F600;", u"\U0001F600" },
        { u"&#x110000;", u"  " },
        { u"&#xD800;", u"\xD800" },
        // A reference to U+0000, or without digits, never puts a NUL into the text.
        { u"a&#0;b&#x0;c&#;d", u"a\uFFFDb\uFFFDc\uFFFDd" },
        // Only a lower-case "x" means hexadecimal.
        { u"&#X41;", u"\uFFFD" },
        // Huge values stay huge instead of wrapping round.
        { u"&#99999999999;&#xFFFFFFFFFF;", u"    " },
        // A name is scanned up to ";" over at most 25 characters.
        { u"&abcdefghijklmnopqrstuvwxyz; &a<b;<", u"&abcdefghijklmnopqrstuvwxyz; &a" },
        { u"&", u"&" },
        // Named references: case-sensitive, ";" required, names up to 25 characters.
        { u"&eacute;&Eacute;&NotEqualTilde;", u"\u00E9\u00C9\u2242" },
        { u"&AMP;&Amp;&eacute x", u"&&Amp;&eacute x" },
        { u"&DoubleLongLeftRightArrow;", u"\u27FA" },
        { u"&CounterClockwiseContourIntegral;", u"&CounterClockwiseContourIntegral;" },
        { u"x&#", u"x\uFFFD" },
    };
    for (const Case& c : cases) {
        THTMLTokenizer t(c.text, false);
        String text;
        while (t.NextToken(true))
            if (t.Token.CType == TT::htString) {
                text = t.Token.Name;
                break;
            }
        EXPECT_EQ(plat::StringToUTF8(text), plat::StringToUTF8(c.decoded)) << plat::StringToUTF8(c.text);
    }
}

TEST(HtmlTokenizer, RawBodies)
{
    EXPECT_EQ(Tokens(u"<script>if (a<b) x();</script>"),
        Lines({ "<", "i:script", "script:if (a<b) x();", "<", "/", "i:script", ">" }));
    EXPECT_EQ(Tokens(u"<SCRIPT type=x>\n <!-- a() -->\n</ScRiPt>"),
        Lines({ "<", "i:script", "_", "i:type", "=", "i:x", "script:a()", "<", "/", "i:ScRiPt", ">" }));
    // Only a complete comment wrapper is taken off a script.
    EXPECT_EQ(Tokens(u"<script><!-- foo-</script>"),
        Lines({ "<", "i:script", "script:<!-- foo-", "<", "/", "i:script", ">" }));
    EXPECT_EQ(Tokens(u"<script><!-- a ->\n</script>"),
        Lines({ "<", "i:script", "script:<!-- a ->", "<", "/", "i:script", ">" }));
    EXPECT_EQ(
        Tokens(u"<script><!---></script>"), Lines({ "<", "i:script", "script:<!--->", "<", "/", "i:script", ">" }));
    EXPECT_EQ(Tokens(u"<script><!----></script>"), Lines({ "<", "i:script", "script:", "<", "/", "i:script", ">" }));
    EXPECT_EQ(
        Tokens(u"<style><!-- p {} --></style>"), Lines({ "<", "i:style", "style: p {} ", "<", "/", "i:style", ">" }));
    EXPECT_EQ(Tokens(u"<style> a <!--b--> c <!--d</style >"), Lines({ "<", "i:style", "style: a b c d</style >" }));
    // An unterminated script runs to the end.
    EXPECT_EQ(Tokens(u"<script> a</p>"), Lines({ "<", "i:script", "script:a</p>" }));
}

// A style body loses every "<!--" and, after each, the first "-->" left
// anywhere; the tokenizer does it without moving text, which must give
// exactly what the plain removals give, marks made across a seam included.
TEST(HtmlTokenizer, StyleBodyCommentMarks)
{
    const auto plain = [](String s) {
        for (size_t i; (i = s.find(u"<!--")) != String::npos;) {
            s.erase(i, 4);
            if (const size_t j = s.find(u"-->"); j != String::npos)
                s.erase(j, 3);
        }
        return s;
    };
    std::mt19937 rng(7);
    const char16_t* const pieces[] = { u"<", u"!", u"-", u">", u"x", u"<!--", u"-->", u"--", u"<!" };
    std::vector<String> bodies = { u"<-->!--<!--", u"a-->b<!--c-->", u"<!<!---->-->" };
    for (int round = 0; round < 20000; ++round) {
        String body;
        for (int n = int(rng() % 12); n > 0; --n)
            body += pieces[rng() % std::size(pieces)];
        bodies.push_back(body);
    }
    for (const String& body : bodies) {
        THTMLTokenizer t(u"<style>" + body, false);
        while (t.NextToken(true) && t.Token.CType != TT::htStyle) { }
        ASSERT_EQ(t.Token.CType, TT::htStyle) << plat::StringToUTF8(body);
        ASSERT_EQ(plat::StringToUTF8(t.Token.Name), plat::StringToUTF8(plain(body))) << plat::StringToUTF8(body);
    }
}

TEST(HtmlTokenizer, MarkupDeclarations)
{
    EXPECT_EQ(Tokens(u"<!---->"), Lines({ "comment:" }));
    EXPECT_EQ(Tokens(u"<!-->x"), Lines({ "comment:", "s:x" }));
    EXPECT_EQ(Tokens(u"<!-- a -- b -->"), Lines({ "comment: a -- b " }));
    EXPECT_EQ(Tokens(u"<!--abcd"), Lines({ "comment:ab" }));
    // Any fourth character opens a comment as "-" would, also where the
    // closing "--" reaches back into the opening.
    EXPECT_EQ(Tokens(u"<!-x>y"), Lines({ "comment:", "s:y" }));
    EXPECT_EQ(Tokens(u"<!-x->y"), Lines({ "comment:", "s:y" }));
    EXPECT_EQ(Tokens(u"<!-xa-->y"), Lines({ "comment:a", "s:y" }));
    EXPECT_EQ(Tokens(u"<!>x<!><!>"), Lines({ "s:x" }));
    EXPECT_EQ(Tokens(u"<!DOCTYPE html><p>"), Lines({ "custom:DOCTYPE html", "<", "i:p", ">" }));
    EXPECT_EQ(Tokens(u"<![CDATA[a<b]]>c"), Lines({ "cdata:a<b", "s:c" }));
    EXPECT_EQ(Tokens(u"<![CDATA[abcd"), Lines({ "cdata:ab" }));
    EXPECT_EQ(Tokens(u"<![cdata[x]]>"), Lines({ "custom:[cdata[x]]" }));
    EXPECT_EQ(Tokens(u"<?xml version=\"1.0\"?><a>"), Lines({ "pi:xml version=\"1.0\"", "<", "i:a", ">" }));
    EXPECT_EQ(Tokens(u"<?php x ?>y<?z"), Lines({ "pi:php x ", "s:y", "pi:z" }));
}

TEST(HtmlTokenizer, Positions)
{
    THTMLTokenizer t(u"  <a b='c'>d", false);
    std::vector<std::pair<int, int>> spans;
    while (t.NextToken(true))
        spans.emplace_back(t.Token.StartPos, t.Token.EndPos);
    const std::vector<std::pair<int, int>> expected
        = { { 2, 3 }, { 3, 4 }, { 4, 5 }, { 5, 6 }, { 6, 7 }, { 7, 10 }, { 10, 11 }, { 11, 12 } };
    EXPECT_EQ(spans, expected);
    EXPECT_TRUE(t.Eof);
}

TEST(HtmlTokenizer, EndOfText)
{
    // A blank run that reaches the end stops the reading without Eof.
    THTMLTokenizer t(u"<a ", false);
    EXPECT_TRUE(t.NextToken(true));
    EXPECT_TRUE(t.NextToken(true));
    EXPECT_FALSE(t.NextToken(true));
    EXPECT_FALSE(t.Eof);
    EXPECT_FALSE(t.NextToken(true));
    EXPECT_TRUE(t.Eof);
    // Embedded NUL characters are never the end: in text and quoted values
    // they read as U+FFFD (as "&#0;" does), in a tag they are blanks.
    EXPECT_EQ(
        Tokens(String(u"a\0b<p\0q='\0'>", 12)), Lines({ "s:a\uFFFDb", "<", "i:p", "_", "i:q", "=", "s:\uFFFD", ">" }));
}

// Inside a tag every code up to 32 is a blank, where a token starts and in
// the run after a blank alike, so a control character never begins a name
// that the written tag would lose into the blank before it.
TEST(HtmlTokenizer, OneBlankClassInsideTags)
{
    EXPECT_EQ(Tokens(u"<a a=''\x0b>"), Lines({ "<", "i:a", "_", "i:a", "=", "s:", "_", ">" }));
    EXPECT_EQ(Tokens(u"<p\x01q \x0br>"), Lines({ "<", "i:p", "_", "i:q", "_", "i:r", ">" }));
    // Names and unquoted values end at one too.
    EXPECT_EQ(Tokens(u"<p a=b\x7fz\x0cq>"), Lines({ "<", "i:p", "_", "i:a", "=", "i:b\x7fz", "_", "i:q", ">" }));
    // Outside tags control characters stay text.
    EXPECT_EQ(Tokens(u"<p>\x01x"), Lines({ "<", "i:p", ">", "s:\x01x" }));
}

TEST(HtmlTokenizer, XmlModeErrors)
{
    EXPECT_EQ(XmlError(u"1<2"), "Invalid tag name 2. Line 0 position 2");
    EXPECT_EQ(XmlError(u"a < b"), "Invalid tag name  . Line 0 position 3");
    EXPECT_EQ(XmlError(u"<a>\n<b>\nx<1"), "Invalid tag name 1. Line 2 position 10");
    EXPECT_EQ(XmlError(u"<a><!--c--><?p?><![CDATA[x]]></a>"), "no error");
    // XML reads no raw bodies.
    THTMLTokenizer t(u"<script>a<b/></script>", true);
    t.XMLMode = true;
    int tags = 0;
    while (t.NextToken(true))
        tags += t.Token.CType == TT::htTagStart;
    EXPECT_EQ(tags, 3);
}

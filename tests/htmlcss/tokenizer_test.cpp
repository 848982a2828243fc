#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "htmlcss/parse/csstokenizer.h"
#include "tokens.h"

using namespace qz;
using qz::test::Describe;
using qz::test::Tokenize;

namespace {

struct TSequenceCase {
    const char* Text; // UTF-8
    const char* Tokens;
};

class TokenSequence : public testing::TestWithParam<TSequenceCase> { };

TEST_P(TokenSequence, Kinds)
{
    const TSequenceCase& c = GetParam();
    EXPECT_EQ(Describe(Tokenize(plat::U(c.Text))), c.Tokens) << c.Text;
}

// clang-format off
const TSequenceCase kSequences[] = {
    { "a{color:red}", "id(a) { id(color) : id(red) }" },
    { "rgb(1,2,3)", "fn(rgb) ( num(1) , num(2) , num(3) )" },
    { "a;b", "id(a) ; id(b)" },
    { "[a=b]", "[ id(a) delim(=) id(b) ]" },
    { "a>b~c+d*e", "id(a) delim(>) id(b) delim(~) id(c) delim(+) id(d) delim(*) id(e)" },
    { "@media screen", "at(@media) sp id(screen)" },
    { "#fff #-a", "hash(fff) sp hash(-a)" },
    // "#" and "@" without an identifier leave an empty (blank) token.
    { "# x @ y", "sp sp id(x) sp sp sp id(y)" },
    // Urls: quotes, blanks, an empty one, any case of "url".
    { "url( 'a b.png' )", "url(a b.png)" },
    { "url()", "url()" },
    { "URL(x)", "url(x)" },
    { "url(  a.png  )x", "url(a.png) id(x)" },
    { "url(\"a)b\" junk) c", "url(a)b) sp id(c)" },
    { "url(a\\)b)", "url(a\\) id(b) )" },
    { "urlx(a)", "fn(urlx) ( id(a) )" },
    // Signs and numbers.
    { "-x -5 -.5 +5", "id(-x) sp num(-5) sp num(-.5) sp delim(+) num(5)" },
    { "--main-color", "id(--main-color)" },
    { "calc(100% - 2*5px)", "fn(calc) ( pct(100%) sp id(-) sp num(2) delim(*) dim(5px) )" },
    { ".5 .a", "num(.5) sp delim(.) id(a)" },
    { "2emx", "id(2e) id(mx)" },
    { "3d 00ff00", "id(3d) sp id(00ff00)" },
    { "50 %", "pct(50 %)" },
    // Comments and slashes.
    { "a/b/*c*/d", "id(a) / id(b) com(c) id(d)" },
    { "/***/", "com(*)" },
    { "/* open", "com( open)" },
    { "<!-- -->", "delim(<) delim(!) id(--) sp id(--) delim(>)" },
    // Strings: the other quote is ordinary; a line end closes an open string.
    { "'a\"b' \"c'd\"", "str(a\"b) sp str(c'd)" },
    { "'abc\ndef'", "str(abc) id(def) str()" },
    { "'abc\r\ndef", "str(abc) sp id(def)" },
    // Characters 128..255 are delimiters, from 256 on identifier characters.
    { "\xC3\xA9t\xC3\xA9", "delim(\xC3\xA9) id(t) delim(\xC3\xA9)" },
    { "\xE6\x97\xA5\xE6\x9C\xAC a\xF0\x9F\x98\x80" "b", "id(\xE6\x97\xA5\xE6\x9C\xAC) sp id(a\xF0\x9F\x98\x80" "b)" },
    // The spellings of "!important" the declaration reader meets.
    { "!important", "delim(!) id(important)" },
    { "! important", "delim(!) sp id(important)" },
    { "!IMPORTANT", "delim(!) id(IMPORTANT)" },
    { "!/**/important", "delim(!) com() id(important)" },
    { "!imp\\6frtant", "delim(!) id(important)" },
    { "red!important;", "id(red) delim(!) id(important) ;" },
    // Texts too long for the token itself, among short ones, built from
    // escapes, and written where a longer one was before.
    { "/* a long comment */ a-long-identifier b #a-long-hash-name 'a long string here'",
      "com( a long comment ) sp id(a-long-identifier) sp id(b) sp hash(a-long-hash-name) sp str(a long string here)" },
    { "\\61 bcdefghijklmnop @keyframes-long x url(a/long/address.png) url(  an/unquoted/one  )",
      "id(abcdefghijklmnop) sp at(@keyframes-long) sp id(x) sp url(a/long/address.png) sp url(an/unquoted/one)" },
    { "'a long \\'quoted\\' string' @\\61 bcdefghijklm", "str(a long 'quoted' string) sp at(@abcdefghijklm)" },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(CSSTokenizer, TokenSequence, testing::ValuesIn(kSequences));

struct TNumberCase {
    const char* Text;
    TCSSTokenType Kind;
    float Value;
    TMeasureUnit Unit;
};

class NumberToken : public testing::TestWithParam<TNumberCase> { };

TEST_P(NumberToken, ValueAndUnit)
{
    const TNumberCase& c = GetParam();
    const auto tokens = Tokenize(plat::U(c.Text));
    ASSERT_FALSE(tokens.empty());
    const TCSSToken& t = tokens[0];
    EXPECT_EQ(t.CType, c.Kind) << c.Text;
    EXPECT_FLOAT_EQ(t.AsFloat(), c.Value) << c.Text;
    if (c.Kind == ctDimension || c.Kind == ctPercentage) {
        EXPECT_EQ(t.MUnit, c.Unit) << c.Text;
        // Unit letters and "%" belong to the token.
        EXPECT_EQ(plat::StringToUTF8(t.Name), c.Text);
        EXPECT_EQ(tokens.size(), 1u) << c.Text;
    }
}

const TNumberCase kNumbers[] = {
    { "10px", ctDimension, 10, muPX },
    { "1.5em", ctDimension, 1.5f, muEM },
    { "2EM", ctDimension, 2, muEM },
    { "2ex", ctDimension, 2, muEX },
    { "1cm", ctDimension, 1, muCM },
    { "1in", ctDimension, 1, muIN },
    { "2mm", ctDimension, 2, muMM },
    { "12pt", ctDimension, 12, muPt },
    { "1pc", ctDimension, 1, muPC },
    { "1.5rem", ctDimension, 1.5f, muREM },
    { "300ms", ctDimension, 300, muMS },
    { "2s", ctDimension, 2, muS },
    { "2sec", ctDimension, 2, muS },
    { "90deg", ctDimension, 90, muDeg },
    { "5vw", ctDimension, 5, muVW },
    { "4vh", ctDimension, 4, muVH },
    { "3vmin", ctDimension, 3, muVMin },
    { "3VMAX", ctDimension, 3, muVMax },
    { "10pxx", ctDimension, 10, muPX },
    { "1e3px", ctDimension, 1000, muPX },
    { "50%", ctPercentage, 50, muPercent },
    { "-12.5%", ctPercentage, -12.5f, muPercent },
    { "42", ctNumber, 42, muNone },
    { "-.5", ctNumber, -0.5f, muNone },
    { "1e3", ctNumber, 1000, muNone },
    { "2.5E-1", ctNumber, 0.25f, muNone },
    // Letters that form no unit: an identifier without a value.
    { "1cmx", ctIdent, 0, muNone },
    { "1fr", ctIdent, 0, muNone },
    { "5q", ctIdent, 0, muNone },
};

INSTANTIATE_TEST_SUITE_P(CSSTokenizer, NumberToken, testing::ValuesIn(kNumbers));

TEST(CSSTokenizer, NumbersOutsideSingleRangeAreZero)
{
    const std::string digits(40, '9');
    EXPECT_EQ(Tokenize(plat::U(digits))[0].AsFloat(), 0.0f);
    EXPECT_EQ(Tokenize(plat::U("-" + digits + "px"))[0].AsFloat(), 0.0f);
    EXPECT_FLOAT_EQ(Tokenize(u"1e37")[0].AsFloat(), 1e37f);
}

// Numbers are read to the bit as the scanner's general reader reads them,
// whichever way the tokenizer takes: fractions of many digits, the limits of
// exact integers, signed zeros, a "." with no digit after it, exponents.
TEST(CSSTokenizer, NumberValuesAreTheScannersToTheBit)
{
    for (const char* text : { "0", "-0", "-0.0", "1.", "7.px", ".5", "-.5", "0.1", "0.3", "3.14159265358979",
             "1.23456789", "12345678.87654321", "-.000000001", "0.0000001", "00012", "16777217", "9007199254740993",
             "123456789012345678", "1234567890123456789", "99999999999999999999", "1.5e3", "1E+2", "2.5e-1", "1ex",
             "1em", "4.2%", "33.333333%", "-12.75px", "1.0000000001" }) {
        const plat::String u = plat::U(text);
        TStringParser scanner(u);
        const double v = scanner.ReadNumEx();
        const float expected = std::fabs(v) < 1e38 ? float(v) : 0.0f;
        const TCSSTokens tokens = Tokenize(u);
        ASSERT_FALSE(tokens.empty()) << text;
        EXPECT_EQ(std::bit_cast<uint32_t>(tokens[0].AsFloat()), std::bit_cast<uint32_t>(expected)) << text;
    }
}

TEST(CSSTokenizer, WithoutReadNumbersNoValueIsComputed)
{
    auto t = Tokenize(u"10px 1-2 5%", false);
    EXPECT_EQ(Describe(t), "dim(10px) sp num(1-2) sp pct(5%)");
    EXPECT_EQ(t[0].AsFloat(), 0.0f);
    EXPECT_EQ(t[0].MUnit, muPX);
}

TEST(CSSTokenizer, Escapes)
{
    struct {
        plat::String Text;
        TCSSTokenType Kind; // of the first token
        plat::String Name;
    } cases[] = {
        { u"\\41 b", ctIdent, u"Ab" }, // one space after the digits is consumed
        { u"\\41  b", ctIdent, u"A" },
        { u"\\1F600", ctIdent, u"\U0001F600" },
        { u"\\11FFFF", ctIdent, u"\uFFFF" }, // above U+10FFFF: the low 16 bits
        { u"\\D800 x", ctIdent, plat::String({ char16_t(0xD800), u'x' }) }, // a lone surrogate stays
        { u"\\000041x", ctIdent, u"Ax" }, // at most six digits
        { u"\\.red", ctIdent, u".red" },
        { u"\\g", ctIdent, u"g" },
        { u"a\\", ctIdent, u"a" },
        { u"a\\\r\nb", ctIdent, u"ab" },
        { u"a\\\nb", ctIdent, u"ab" },
        { u"\\", ctSpace, u"" }, // nothing collected: a blank token
        { u"'it\\'s'", ctString, u"it's" },
        { u"\"a\\\"b\"", ctString, u"a\"b" },
        { u"'a\\\\b'", ctString, u"a\\b" },
        { u"'\\41 b'", ctString, u"Ab" },
        { u"'line\\\r\nnext'", ctString, u"linenext" },
        { u"'line\\\nnext'", ctString, u"linenext" },
        { u"'open\\", ctString, u"open" },
    };
    for (const auto& c : cases) {
        const auto tokens = Tokenize(c.Text);
        ASSERT_FALSE(tokens.empty()) << plat::StringToUTF8(c.Text);
        EXPECT_EQ(tokens[0].CType, c.Kind) << plat::StringToUTF8(c.Text);
        EXPECT_EQ(tokens[0].Name, c.Name) << plat::StringToUTF8(c.Text);
        if (c.Kind == ctString) {
            EXPECT_EQ(tokens.size(), 1u) << plat::StringToUTF8(c.Text);
        }
    }
}

TEST(CSSTokenizer, SourcePositions)
{
    // Leading blanks are skipped when the tokenizer is made.
    const auto t = Tokenize(u"  a { b: 10px }");
    ASSERT_EQ(Describe(t), "id(a) sp { sp id(b) : sp dim(10px) sp }");
    const int expected[][2]
        = { { 3, 3 }, { 4, 4 }, { 5, 5 }, { 6, 6 }, { 7, 7 }, { 8, 8 }, { 9, 9 }, { 10, 13 }, { 14, 14 }, { 15, 15 } };
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].StartPos, expected[i][0]) << i;
        EXPECT_EQ(t[i].EndPos, expected[i][1]) << i;
    }
}

TEST(CSSTokenizer, EndOfText)
{
    {
        TCSSTokenizer t(u"a", true);
        EXPECT_TRUE(t.Next());
        EXPECT_FALSE(t.Next());
        EXPECT_TRUE(t.Eof);
        EXPECT_FALSE(t.Next());
    }
    {
        // A trailing blank run is produced, but Next answers False for it
        // and leaves Eof for the call after.
        TCSSTokenizer t(u"a \r\n", true);
        EXPECT_TRUE(t.Next());
        EXPECT_FALSE(t.Next());
        EXPECT_EQ(t.Token.CType, ctSpace);
        EXPECT_EQ(t.Token.Name, u" \r\n");
        EXPECT_FALSE(t.Eof);
        EXPECT_FALSE(t.Next());
        EXPECT_TRUE(t.Eof);
    }
    for (plat::String text : { plat::String(), plat::String(u" \t\r\n ") }) {
        TCSSTokenizer t(text, true);
        EXPECT_FALSE(t.Next());
        EXPECT_TRUE(t.Eof);
    }
    // A U+0000 inside the text ends it.
    EXPECT_EQ(Describe(Tokenize(plat::String(u"a\0b", 3))), "id(a)");
    EXPECT_EQ(Describe(Tokenize(plat::String(u"a \0b", 4))), "id(a) sp");
}

// Identifiers, strings, quoted urls and comments are scanned several
// characters at a time while enough are left before the end: a run must
// stop at the same place whatever its length, at the end of the text or at
// a U+0000, a stop character or a character from 256 on next to it.
TEST(CSSTokenizer, RunsOfEveryLengthEndWhereTheyEnd)
{
    const struct {
        const char16_t* Before;
        char16_t Unit;
        const char16_t* After;
        const char* Kind;
    } runs[] = {
        { u"", u'a', u"", "id" },
        { u"", u'-', u"", "id" },
        { u"#", u'9', u"", "hash" },
        { u"'", u'x', u"'", "str" },
        { u"\"", u'\'', u"\"", "str" },
        { u"url('", u' ', u"')", "url" },
        { u"/*", u'-', u"*/", "com" },
    };
    const plat::String stops[] = { u"", plat::String(1, u'\0') + u"b", u" b", u"(", u"\x00e9", u"\x4e2d" };
    for (const auto& r : runs)
        for (size_t n = 1; n <= 40; ++n)
            for (const plat::String& stop : stops) {
                const plat::String run(n, r.Unit);
                const plat::String text = r.Before + run + r.After + stop;
                SCOPED_TRACE(plat::StringToUTF8(text));
                TCSSTokenizer t(text, true);
                t.Next();
                // A character from 256 on continues an identifier or hash,
                // and "(" makes an identifier a function.
                const bool word = r.After[0] == 0;
                const bool continues = word && stop == u"\x4e2d";
                const plat::String name = continues ? run + stop : run;
                const std::string kind = word && r.Kind[0] == 'i' && stop == u"(" ? "fn" : r.Kind;
                EXPECT_EQ(t.Token.Name.View(), name);
                EXPECT_EQ(t.Token.EndPos, int32_t(plat::StringView(r.Before).size() + name.size()
                                                 + (continues ? 0 : plat::StringView(r.After).size())));
                EXPECT_EQ(Describe(t.Token).substr(0, kind.size() + 1), kind + "(");
            }
}

// Each reader writes its text into the room the token before left: inline,
// in a block of its own or in one still shared with a copy, or taken away by
// a move, as the parser does. A token after any other must come out as it
// does alone, its text whole, whichever reader and path made either.
TEST(CSSTokenizer, TokensComeOutWholeAfterTokensOfAnyLength)
{
    const char* texts[] = { "a", "abcdefghijklmnopq", "x\\41 yz-long-escaped", "10px", "1234567890123px",
        "1e3pxxxxxxxxxxxxx", "-.5%", "7", "#fff", "#aabbccddeeff0011", "@m", "@a-very-long-at-rule", "'s'",
        "'a long string text'", "url(a-long-address.png)", "/* a comment */", "rgb", "linear-gradient" };
    auto alone = [](const char* text) { return Tokenize(plat::U(text)).at(0); };
    for (const bool moved : { false, true })
        for (const char* a : texts)
            for (const char* b : texts) {
                const std::string text = std::string(a) + "," + b + "   " + a + ";";
                SCOPED_TRACE(text + (moved ? " (moved)" : " (copied)"));
                TCSSTokenizer t(plat::U(text), true);
                std::vector<TCSSToken> got;
                while (t.Next()) {
                    if (moved)
                        got.push_back(std::move(t.Token));
                    else
                        got.push_back(t.Token);
                }
                ASSERT_EQ(got.size(), 6u);
                EXPECT_EQ(Describe(got[3]), "sp");
                EXPECT_EQ(got[3].Name.View(), u"   ");
                const TCSSToken expected[] = { alone(a), alone(","), alone(b), {}, alone(a) };
                for (size_t i = 0; i < std::size(expected); ++i) {
                    if (i == 3)
                        continue;
                    EXPECT_EQ(Describe(got[i]), Describe(expected[i])) << i;
                    EXPECT_EQ(std::bit_cast<uint32_t>(got[i].AsFloat()), std::bit_cast<uint32_t>(expected[i].AsFloat()))
                        << i;
                    EXPECT_EQ(got[i].MUnit, expected[i].MUnit) << i;
                }
            }
}

// Malformed text: every token must take at least one character, tokens must
// follow each other without gaps, and the last must end at the end of the
// text. Run under the sanitizers, this also shows reads past the text.
TEST(CSSTokenizer, MalformedInputIsTokenizedToTheEnd)
{
    const plat::String cases[] = {
        u"url(",
        u"url( ",
        u"url('",
        u"url(\"a",
        u"url(\"a\"",
        u"url(a",
        u"'",
        u"\"",
        u"'\\",
        u"\"\\\r",
        u"'a\r",
        u"\\",
        u"\\\r",
        u"\\\r\n",
        u"\\1",
        u"a\\FFFFFF",
        u"#",
        u"@",
        u"-",
        u"-.",
        u"-.x",
        u".",
        u"/",
        u"/*",
        u"/**",
        u"*/",
        u"1e",
        u"1e+",
        u"1e-",
        u"1e+-5",
        u"5 ",
        u"5x",
        u"5e",
        u"1v",
        u"1vm",
        u"1vmi",
        u"1d",
        u"1de",
        u"1r",
        u"1re",
        u"1c",
        u"1i",
        u"1e99999999999999px",
        u"{{{{(((([[[[",
        u"}}})))]]]",
        u"\x01\x02\x1b\x7f\x80\xff",
        u"\uFFFF\xD800\xDFFF",
        u"a{b:url(c);d:'e",
        u"@media{@import url(x",
    };
    for (bool readNumbers : { true, false }) {
        for (const plat::String& text : cases) {
            const auto tokens = Tokenize(text, readNumbers);
            SCOPED_TRACE(plat::StringToUTF8(text));
            ASSERT_LE(tokens.size(), text.size());
            int next = 1;
            while (next <= int(text.size()) && text[size_t(next - 1)] <= u' ')
                ++next;
            for (const TCSSToken& t : tokens) {
                EXPECT_EQ(t.StartPos, next);
                EXPECT_GE(t.EndPos, t.StartPos);
                next = t.EndPos + 1;
            }
            EXPECT_EQ(next, int(text.size()) + 1);
        }
    }
}

} // namespace

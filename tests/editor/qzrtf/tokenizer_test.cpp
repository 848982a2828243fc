/*
 * Feeds short RTF snippets to TRTFTokenizer and compares the tokens that come back. The tokenizer
 * is pulled: each NextToken call refills the one Token member and returns false at the end of the
 * input, so a test reads or copies what it needs before the next call. CodePage, Font and
 * UnicodeSymbolTail are set before the first call, because text is decoded while tokens are read.
 * Fallback skipping and binary reading are separate calls made right after their control word. The
 * last test checks two free conversion functions without a tokenizer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/ustring.h"
#include "qzrtf/qzrtf.h"

namespace qz {
namespace {

using plat::String;
using TT = TRTFTokenType;

// Each token as kind:name[:param]; decoded text for rtUString.
std::vector<std::string> Tokens(std::string_view rtf, int codePage = 0, const TRTFFont* font = nullptr)
{
    TRTFTokenizer t(rtf);
    t.CodePage = codePage;
    // May be null; the code page then comes from CodePage alone.
    t.Font = font;
    std::vector<std::string> r;
    while (t.NextToken()) {
        const TRTFToken& k = t.Token;
        std::string s;
        switch (k.CType) {
        case TT::rtGroupStart: s = "{"; break;
        case TT::rtGroupEnd: s = "}"; break;
        case TT::rtSemicolon: s = ";"; break;
        case TT::rtString: s = "S:" + std::string(k.Name); break;
        case TT::rtUString: s = "U:" + plat::StringToUTF8(k.Text); break;
        // A word without a number carries -1, so \i prints as W:i:-1.
        case TT::rtControlword: s = "W:" + std::string(k.Name) + ":" + std::to_string(k.Param); break;
        case TT::rtControlSymbol: s = "Y:" + std::string(k.Name); break;
        // An unexpected kind shows up as a mismatch instead of dropping out of the list.
        default: s = "?"; break;
        }
        r.push_back(s);
    }
    return r;
}

using V = std::vector<std::string>;

TEST(RTFTokenizer, SplitsGroupsWordsSymbolsAndText)
{
    // One space after a control word belongs to the word: of the two in "\fs24  x" the second
    // stays in the text. A semicolon stands alone at the start of a run but is plain text inside
    // one. What lies between \htmlrtf and \htmlrtf0 yields no tokens, and a number too large for
    // an int is held at 2147483647.
    struct Case {
        const char* Rtf;
        V Expected;
    } cases[] = {
        { "{\\rtf1 Hello}", { "{", "W:rtf:1", "S:Hello", "}" } },
        { "\\fs24  x", { "W:fs:24", "S: x" } },
        { "\\b0\\i", { "W:b:0", "W:i:-1" } },
        { "\\li-30 a", { "W:li:-30", "S:a" } },
        { "x\\~y", { "S:x\xA0y" } }, // one token; the no-break space as its byte, decoded later
        { "\\~y", { "Y:~", "S:y" } },
        { "ab\r\ncd", { "S:abcd" } },
        { "a\\\\b\\{c\\}", { "S:a\\b{c}" } },
        { "a;b", { "S:a;b" } },
        { ";a", { ";", "S:a" } },
        { "\\*\\x", { "Y:*", "W:x:-1" } },
        { "\\htmlrtf {\\b}\\htmlrtf0 x", { "W:htmlrtf:0", "S:x" } },
        { "\\\r\n", { "Y:\r" } },
        { "\\", { "Y:" } },
        { "\\fs99999999999 x", { "W:fs:2147483647", "S:x" } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tokens(c.Rtf, 1252), c.Expected) << c.Rtf;
    }
    // A character 0 ends the text.
    EXPECT_EQ(Tokens(std::string_view("a\0b", 3)), V { "S:a" });
}

TEST(RTFTokenizer, PositionsAndOpenCount)
{
    // Positions count from 1 and EndPos is inclusive. The two leading spaces give no token, so the
    // brace is at 3, and the six characters of "\fs24 " take 4 to 9.
    TRTFTokenizer t("  {\\fs24 ab}");
    ASSERT_TRUE(t.NextToken());
    EXPECT_EQ(t.Token.StartPos, 3);
    EXPECT_EQ(t.OpenCount, 1);
    ASSERT_TRUE(t.NextToken());
    EXPECT_EQ(t.Token.StartPos, 4);
    EXPECT_EQ(t.Token.EndPos, 9); // the delimiter space counts as consumed
    ASSERT_TRUE(t.NextToken());
    ASSERT_TRUE(t.NextToken());
    EXPECT_EQ(t.OpenCount, 0);
    EXPECT_FALSE(t.NextToken());
    EXPECT_TRUE(t.Empty);
}

TEST(RTFTokenizer, UnicodeFallbackIsSkipped)
{
    struct Case {
        const char* Rtf;
        int Tail;
        const char* Next;
    } cases[] = {
        { "\\u8364\\'80x", 1, "S:x" },
        { "\\u8364?x", 1, "S:x" },
        { "\\u8364x", 0, "S:x" },
        { "\\u8364??x", 2, "S:x" },
        { "\\u8364\\par x", 1, "S:x" }, // a control word counts as one
        { "\\u8364}", 3, "}" }, // a brace is never a fallback
    };
    for (const Case& c : cases) {
        TRTFTokenizer t(c.Rtf);
        t.UnicodeSymbolTail = c.Tail;
        ASSERT_TRUE(t.NextToken());
        ASSERT_EQ(t.Token.Name, "u");
        t.SkipUnicodeFallback();
        ASSERT_TRUE(t.NextToken()) << c.Rtf;
        const std::string got = t.Token.CType == TT::rtGroupEnd ? "}" : "S:" + std::string(t.Token.Name);
        EXPECT_EQ(got, c.Next) << c.Rtf;
    }
}

TEST(RTFTokenizer, BinaryIsBoundedByTheInput)
{
    TRTFTokenizer t("\\bin5 ab");
    ASSERT_TRUE(t.NextToken());
    // Five bytes are asked for and two are left, so the result is cut to those two, which are then
    // used up.
    EXPECT_EQ(t.ReadBinary(t.Token.Param), "ab");
    EXPECT_FALSE(t.NextToken());
}

// A table of cases per family of code pages: the bytes of one escape run
// and the text they stand for.
TEST(RTFTokenizer, HexRunsDecodeInTheirCodePage)
{
    // Plain characters next to escapes join the same token, so one NextToken call per row is
    // enough. The bytes of a run are decoded together: 82 A0 in page 932 is one character. The
    // first row's literal is split because "\xA9b" would read the b as another hex digit. A bare
    // \' still gives a token, with empty text.
    struct Case {
        int CodePage;
        const char* Rtf;
        const char* Text;
    } cases[] = {
        { 1252, "a\\'e9b", "a\xC3\xA9" "b" },
        { 1252, "\\'80", "\xE2\x82\xAC" },
        { 1250, "\\'9a", "\xC5\xA1" },
        { 1251, "\\'e0\\'e1", "\xD0\xB0\xD0\xB1" },
        { 1253, "\\'e1", "\xCE\xB1" },
        { 1254, "\\'fd", "\xC4\xB1" },
        { 1255, "\\'e0", "\xD7\x90" },
        { 1256, "\\'c7", "\xD8\xA7" },
        { 1257, "\\'e0", "\xC4\x85" },
        { 1258, "\\'d2", "\xCC\x89" },
        { 874, "\\'a1", "\xE0\xB8\x81" },
        { 437, "\\'82", "\xC3\xA9" },
        { 850, "\\'82", "\xC3\xA9" },
        { 932, "\\'82\\'a0", "\xE3\x81\x82" }, // one character, not two
        { 936, "\\'c4\\'e3", "\xE4\xBD\xA0" },
        { 949, "\\'b0\\'a1", "\xEA\xB0\x80" },
        { 950, "\\'a4\\'40", "\xE4\xB8\x80" },
        { 1361, "\\'88\\'61", "\xEA\xB0\x80" }, // Johab, through iconv
        { 10000, "\\'8e", "\xC3\xA9" },
        { 10007, "\\'80", "\xD0\x90" },
        { 10029, "\\'87", "\xC3\xA1" },
        { 20936, "\\'c4\\'e3", "\xE4\xBD\xA0" },
        { 2, "\\'61\\'d8", "\xCE\xB1\xE2\x9E\xA2" }, // the Symbol font
        { 1252, "\\'4", "\x04" }, // one digit before the end
        { 1252, "\\'", "" },
    };
    for (const Case& c : cases) {
        TRTFTokenizer t(c.Rtf);
        t.CodePage = c.CodePage;
        ASSERT_TRUE(t.NextToken()) << c.Rtf;
        EXPECT_EQ(t.Token.CType, TT::rtUString) << c.Rtf;
        EXPECT_EQ(plat::StringToUTF8(t.Token.Text), c.Text) << c.CodePage << " " << c.Rtf;
        EXPECT_TRUE(t.CodePages().Notes().empty()) << c.CodePage;
    }
}

TEST(RTFTokenizer, FontCodePageWinsOverTheDocumentOne)
{
    // With page 2 from the font, byte 61 reads as alpha, although the document's 1252 would make
    // it an "a".
    const TRTFFont symbol { u"Symbol", 2 };
    EXPECT_EQ(Tokens("\\'61", 1252, &symbol), V { "U:\xCE\xB1" });
    // Page 0 in a font means it names none, so E9 is read through the document's 1252.
    const TRTFFont none { u"Arial", 0 };
    EXPECT_EQ(Tokens("\\'e9", 1252, &none), V { "U:\xC3\xA9" });
}

TEST(RTFTokenizer, PagesWithoutConverterAreReportedAndReadAsARelative)
{
    // Mac Arabic: neither ICU nor iconv has it; its ASCII half and its
    // letters still come through the Windows Arabic page.
    TRTFTokenizer t("ab\\'c7");
    t.CodePage = 10004;
    ASSERT_TRUE(t.NextToken());
    EXPECT_EQ(plat::StringToUTF8(t.Token.Text), "ab\xD8\xA7");
    // Stops the test here on a mismatch, since the next check indexes the first note.
    ASSERT_EQ(t.CodePages().Notes().size(), 1u);
    EXPECT_NE(t.CodePages().Notes()[0].find(u"10004 (Arabic (Mac))"), String::npos);
    // Decodes tells whether the page itself has a converter, so it is false here even though the
    // text was readable through the substitute.
    EXPECT_FALSE(t.CodePages().Decodes(10004));
    EXPECT_TRUE(t.CodePages().Decodes(1361));
}

TEST(RTFTokenizer, TwipsAndSymbols)
{
    // 1440 twips make 96 pixels, or 15 to a pixel. 7 twips are under half a pixel yet give 1, so
    // this is not plain rounding to the nearest.
    const std::pair<int, int> twips[] = { { 0, 0 }, { 7, 1 }, { 15, 1 }, { 23, 2 }, { 1440, 96 }, { -30, -2 } };
    for (auto [n, px] : twips)
        EXPECT_EQ(TwipsToPixels(n), px) << n;
    // Codes without a Symbol mapping come back unchanged, as 0x80 and 0xFF do, and so does 0x100,
    // which lies beyond a byte.
    const std::pair<char16_t, char16_t> symbols[] = { { 0x27, 0x220D }, { 0x60, 0x60 }, { 0x44, 0x0394 },
        { 0x57, 0x03A9 }, { 0x6D, 0x03BC }, { 0xA4, 0x2044 }, { 0xA0, 0xA0 }, { 0xF0, 0x20AC }, { 0xF3, 0xF3 },
        { 0xE2, 0xAE }, { 0xFE, 0x23AD }, { 0x10, 0x10 }, { 0x80, 0x80 }, { 0xFF, 0xFF }, { 0x100, 0x100 } };
    for (auto [b, u] : symbols)
        EXPECT_EQ(SymbolToUnicode(b), u) << int(b);
}

} // namespace
} // namespace qz

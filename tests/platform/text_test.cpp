#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

#include "../common/comma_locale.h"
#include "platform/platform.h"

using namespace plat;

TEST(Utf, RoundTripsAndRepairs)
{
    EXPECT_EQ(UTF8ToString("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), u"a\u00E9\u20AC\U0001F600");
    EXPECT_EQ(StringToUTF8(u"a\u00E9\u20AC\U0001F600"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // Truncated, overlong and surrogate encodings all become U+FFFD.
    EXPECT_EQ(UTF8ToString("\xE2\x82"), u"\uFFFD");
    EXPECT_EQ(UTF8ToString("\xC0\xAF"
                           "x"),
        u"\uFFFDx");
    EXPECT_EQ(UTF8ToString("\xED\xA0\x80"), u"\uFFFD");
    EXPECT_EQ(UTF8ToString("\xFF"
                           "a"),
        u"\uFFFDa");
    EXPECT_EQ(StringToUTF8(String(1, char16_t(0xD800)) + u"a"),
        "\xEF\xBF\xBD"
        "a");
}

TEST(Utf, SequencesAnywhereInLongText)
{
    // Long ASCII runs are decoded in blocks: every sequence, well-formed or
    // broken, decodes the same at any place before, across and after a block.
    struct Piece {
        const char* bytes;
        const char16_t* text;
    };
    const Piece pieces[] = { { "\xC3\xA9", u"\u00E9" }, { "\xE2\x82\xAC", u"\u20AC" },
        { "\xF0\x9F\x98\x80", u"\U0001F600" }, { "\xFF", u"\uFFFD" }, { "\xC0\xAF", u"\uFFFD" },
        { "\xE2\x82", u"\uFFFD" }, { "\x80", u"\uFFFD" }, { "\x7F", u"\x7F" } };
    const std::string ascii = "The quick brown fox jumps over the lazy dog, 0123456789!";
    for (const Piece& piece : pieces)
        for (size_t before = 0; before <= 40; ++before)
            for (size_t after : { size_t(0), size_t(1), size_t(15), size_t(17) }) {
                const std::string bytes = ascii.substr(0, before) + piece.bytes + piece.bytes + ascii.substr(0, after);
                const String expected = UTF8ToString(ascii.substr(0, before)) + piece.text + piece.text
                    + UTF8ToString(ascii.substr(0, after));
                ASSERT_EQ(UTF8ToString(bytes), expected) << before << " " << after;
            }
    EXPECT_EQ(UTF8ToString(ascii + ascii), String(ascii.begin(), ascii.end()) + String(ascii.begin(), ascii.end()));

    // Texts of many kilobytes are decoded piece by piece: a pattern of 25
    // bytes repeated puts each of its sequences (a truncated one that the
    // next lead byte ends included) across every place a piece may end.
    const std::string pattern = "ab\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF\xE2\x82z0123456789";
    const String decoded = u"ab\u00E9\u20AC\U0001F600\uFFFD\uFFFDz0123456789";
    std::string bytes;
    String expected;
    for (int i = 0; i < 2000; ++i) {
        bytes += pattern;
        expected += decoded;
    }
    // A truncated sequence at the very end.
    EXPECT_EQ(UTF8ToString(bytes + "\xF0\x9F"), expected + u"\uFFFD");
}

TEST(Utf, EncodesTheSameAnywhereInLongText)
{
    // ASCII is encoded in blocks and long texts piece by piece: every unit
    // (a pair split by a block or a piece end, a lone surrogate) encodes the
    // same wherever it stands, as the reference a unit at a time says.
    const auto reference = [](StringView s) {
        std::string r;
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
                r += StringToUTF8(s.substr(i++, 2));
            else
                r += StringToUTF8(s.substr(i, 1));
        return r;
    };
    const String pieces[] = { u"\u00E9", u"\u20AC", u"\U0001F600", String(1, char16_t(0xD800)), String(1, char16_t(0xDC00)),
        u"\x7F", u"\x80" };
    const String ascii = u"The quick brown fox jumps over the lazy dog, 0123456789!";
    for (const String& piece : pieces)
        for (size_t before = 0; before <= 24; ++before)
            for (size_t after : { size_t(0), size_t(1), size_t(7), size_t(9) }) {
                const String text = ascii.substr(0, before) + piece + piece + ascii.substr(0, after);
                ASSERT_EQ(StringToUTF8(text), reference(text)) << before << " " << after;
            }
    // Long texts are encoded in pieces of 4096 units: a pair or a
    // non-ASCII unit just before, across and after a piece's end.
    for (size_t lead : { size_t(4094), size_t(4095), size_t(4096), size_t(8191) })
        for (const String& piece : pieces) {
            const String text = String(lead, u'a') + piece + u"\u00E9z" + piece;
            ASSERT_EQ(StringToUTF8(text), reference(text)) << lead;
        }
    // A high surrogate that ends the text.
    EXPECT_EQ(StringToUTF8(String(5000, u'a') + char16_t(0xD83D)), std::string(5000, 'a') + "\xEF\xBF\xBD");
}

TEST(Format, Specifiers)
{
    EXPECT_EQ(Format(u"Invalid tag name %s. Line %d position %d", { u"x", 3, 14 }),
        u"Invalid tag name x. Line 3 position 14");
    EXPECT_EQ(Format(u"%5d|%-5d|%.3d", { 42, 42, 7 }), u"   42|42   |007");
    EXPECT_EQ(Format(u"%x %X %.4X", { 255, 255, 10 }), u"FF FF 000A");
    EXPECT_EQ(Format(u"%.2f %f %e", { 3.14159, 0.5, 1234.5 }), u"3.14 0.50 1.23450000000000E+003");
    EXPECT_EQ(Format(u"%g %n %%", { 0.1, 1234567.891 }), u"0.1 1,234,567.89 %");
    EXPECT_THROW(Format(u"%d %d", { 1 }), EConvertError);
}

TEST(Numbers, GeneralTextIsLocaleFree)
{
    qztest::CommaLocale comma;
    ASSERT_TRUE(comma.Active());
    EXPECT_EQ(FloatToStr(0.1), u"0.1");
    EXPECT_EQ(FloatToStr(-2.5), u"-2.5");
    EXPECT_EQ(FloatToStr(1e20), u"1E20");
    EXPECT_EQ(FloatToStr(1.5e-5), u"1.5E-5");
    EXPECT_EQ(FloatToStr(0.0001), u"0.0001");
    EXPECT_EQ(FloatToStr(1e15), u"1E15");
    EXPECT_EQ(FloatToStr(123456789012345.0), u"123456789012345");
    EXPECT_EQ(FloatToStr(1.0 / 3), u"0.333333333333333");
    EXPECT_EQ(StrToFloat(u" 1.5e3 "), 1500.0);
    EXPECT_THROW(StrToFloat(u"1,5"), EConvertError);
    // Out of range: overflow to infinity, underflow to zero, whatever the locale.
    EXPECT_EQ(StrToFloat(u"-1.5e400"), -HUGE_VAL);
    EXPECT_EQ(StrToFloat(u"1.5e-400"), 0.0);
    EXPECT_EQ(FormatFloatFixed(2.5, 2), u"2.50");
    EXPECT_EQ(Format(u"%.1f", { 1.26 }), u"1.3");
}

TEST(Numbers, IntegerConversion)
{
    EXPECT_EQ(StrToInt(u"-2147483648"), INT32_MIN);
    EXPECT_EQ(StrToInt(u"$1F"), 31);
    EXPECT_EQ(StrToInt(u"0x10"), 16);
    EXPECT_THROW(StrToInt(u"2147483648"), EConvertError);
    EXPECT_THROW(StrToInt(u""), EConvertError);
    EXPECT_THROW(StrToInt(u"12a"), EConvertError);
    EXPECT_EQ(IntToStr(INT64_MIN), u"-9223372036854775808");
}

struct PatternCase {
    const char16_t* pattern;
    double value;
    const char16_t* expected;
};

TEST(Numbers, PatternFormatting)
{
    const PatternCase cases[] = {
        { u"0.###", 1.5, u"1.5" },
        { u"0.###", 2.0, u"2" },
        { u"0.###", 0.0005, u"0.001" },
        { u"0.###", -0.25, u"-0.25" },
        { u"0.00", 1.0, u"1.00" },
        { u"#.##", 0.5, u".5" },
        { u"#,##0", 1234567, u"1,234,567" },
        { u"000", 7, u"007" },
        { u"0.0E+00", 12345, u"1.2E+04" },
        { u"0;(0);zero", -5, u"(5)" },
        { u"0;(0);zero", 0, u"zero" },
        { u"'$'0.00", 3.5, u"$3.50" },
        { u"0.##", 0.125, u"0.13" },
        { u"#", 0, u"" },
        { u"00-00", 1234, u"12-34" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloatPattern(c.pattern, c.value), c.expected) << StringToUTF8(c.pattern) << " " << c.value;
    EXPECT_EQ(FormatFloatPattern(u"#,##0.00", 1234.5, u'.', u' '), u"1 234.50");
}

TEST(Case, AsciiAndUnicode)
{
    EXPECT_EQ(LowerCaseASCII(u"ÀBC-Dé"), u"Àbc-dé");
    EXPECT_EQ(LowerCase(u"ÀBC"), u"àbc");
    // ASCII text takes a path of its own: the letters' edges stay put, and
    // text past ASCII still gets the full mapping, length changes included.
    EXPECT_EQ(LowerCase(u"@AZ[`az{ Sans"), u"@az[`az{ sans");
    EXPECT_EQ(UpperCase(u"@AZ[`az{ Sans"), u"@AZ[`AZ{ SANS");
    EXPECT_EQ(UpperCase(u"Straße"), u"STRASSE");
    EXPECT_EQ(LowerCase(u"İI"), u"i\u0307i");
    EXPECT_EQ(LowerCase(u""), u"");
    EXPECT_EQ(CompareTextASCII(u"abc", u"ABD"), -1);
    EXPECT_TRUE(SameText(u"ÄÖ", u"äö"));
    EXPECT_FALSE(SameTextASCII(u"ÄÖ", u"äö"));
    EXPECT_EQ(Trim(u" \t a b \r\n"), u"a b");
    EXPECT_EQ(Pos(u"na", u"banana", 4), 5);
}

TEST(Case, LocaleOrderOfText)
{
    // Letters before case, lower case first, accents after the plain
    // letter; ordinal order would put "B" before "a".
    EXPECT_LT(AnsiCompareStr(u"a", u"B"), 0);
    EXPECT_LT(AnsiCompareStr(u"a", u"A"), 0);
    EXPECT_LT(AnsiCompareStr(u"A", u"b"), 0);
    EXPECT_LT(AnsiCompareStr(u"e", u"\u00E9"), 0);
    EXPECT_LT(AnsiCompareStr(u"\u00E9", u"f"), 0);
    EXPECT_EQ(AnsiCompareStr(u"abc", u"abc"), 0);
    EXPECT_GT(AnsiCompareStr(u"b", u""), 0);
}

// The collation library is opened by whichever thread compares first, and
// each thread compares with a collator of its own: threads starting at once
// all get the locale's order.
TEST(Case, LocaleOrderOnThreadsStartingAtOnce)
{
    const std::pair<const char16_t*, const char16_t*> pairs[] = { { u"a", u"B" }, { u"A", u"b" },
        { u"e", u"\u00E9" }, { u"\u00E9", u"f" } };
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int& w : wrong)
        threads.emplace_back([&pairs, &w] {
            for (int i = 0; i < 200; ++i)
                for (const auto& [a, b] : pairs)
                    w += AnsiCompareStr(a, b) >= 0 || AnsiCompareStr(b, a) <= 0;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(Exceptions, MessagesAndAssertionText)
{
    try {
        AssertFailure(u"Source\\qzutils", 6067);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), u"Assertion failure (Source\\qzutils, line 6067)");
    }
    EConvertError e(u"Incorrect number");
    EXPECT_STREQ(e.what(), "Incorrect number");
    const Exception& base = e;
    EXPECT_EQ(base.Message(), u"Incorrect number");

    EOSError os(7, u"Couldn't connect to server");
    EXPECT_EQ(os.ErrorCode(), 7);
    EXPECT_EQ(os.Message(), u"System Error.  Code: 7.\nCouldn't connect to server");
}

TEST(CodePages, ConvertThroughIcu)
{
    EXPECT_EQ(CodePageToString("\xCF\xF0\xE8\xE2\xE5\xF2", 1251), u"Привет");
    EXPECT_EQ(CodePageToString("\x8F\xE0\xA8", 866), u"При");
    EXPECT_EQ(CodePageToString("\xF0\xD2\xC9", 20866), u"При");
    EXPECT_EQ(CodePageToString("\x80", 1252), u"€");
    EXPECT_EQ(StringToCodePage(u"Привет", 1251), "\xCF\xF0\xE8\xE2\xE5\xF2");
    EXPECT_EQ(StringToCodePage(u"a€字", 1251), "a\x88?");
    EXPECT_EQ(CodePageToString("\xC4", 28595), u"Ф");
    EXPECT_TRUE(IsCodePageSupported(932));
    EXPECT_FALSE(IsCodePageSupported(12345));
    EXPECT_THROW(CodePageToString("x", 12345), EEncodingError);
}

TEST(CodePages, EscapedConversionKeepsWhatTheCodePageLacks)
{
    // é is not in 1251, a character beyond U+FFFF is one reference; the
    // converter then substitutes "?" again for the plain conversion.
    EXPECT_EQ(StringToCodePageEscaped(u"Пé\U0001F600!", 1251), "\xCF&#233;&#128512;!");
    EXPECT_EQ(StringToCodePageEscaped(u"é", 1252), "\xE9");
    EXPECT_EQ(StringToCodePage(u"é", 1251), "?");
    EXPECT_EQ(StringToCodePageEscaped(u"é字", CP_UTF8), "\xC3\xA9\xE5\xAD\x97");
    EXPECT_THROW(StringToCodePageEscaped(u"x", 12345), EEncodingError);
}

TEST(SysColors, TableAndOverride)
{
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), 0xFFFFFFu);
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), 0xD77800u); // 0x00BBGGRR
    SetSysColor(COLOR_BTNFACE, 0x112233);
    EXPECT_EQ(ColorToRGB(clSystemColor | COLOR_BTNFACE), 0x112233u);
    ResetSysColors();
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0xF0F0F0u);
    EXPECT_EQ(ColorToRGB(0x0000FF), 0x0000FFu);
}

#include <gtest/gtest.h>

#include "htmlpars/htmlpars.h"
#include "platform/text/codepage.h"

using namespace qz;
using plat::String;

namespace {

// The text as an 8-bit reading of its UTF-8 bytes in the system code page.
String AsAnsiReading(const String& s)
{
    return plat::CodePageToString(plat::StringToUTF8(s), plat::SystemCodePage());
}

std::string Utf8(const String& s)
{
    return plat::StringToUTF8(s);
}

class AnsiReDecoding : public ::testing::Test {
protected:
    void TearDown() override { plat::SetSystemCodePage(1252); }
};

} // namespace

TEST(HtmlEncoding, IsUTF8)
{
    struct Case {
        const char* bytes;
        bool utf8;
    };
    const Case cases[] = {
        { "plain ascii", false },
        { "caf\xC3\xA9", true },
        { "\xE2\x82\xAC", true }, // three bytes
        { "\xF0\x9F\x98\x80 emoji", true }, // four bytes
        { "\xF4\x8F\xBF\xBF", true },
        { "\xF4\x90\x80\x80", false }, // above U+10FFFF
        { "\xED\xA0\x80", false }, // a surrogate
        { "\xE0\x80\x80", false }, // overlong
        { "\xC0\xAF\xC3\xA9", false }, // C0 and C1 are never UTF-8
        { "\xC3\xA9 then \xC1\x81", false },
        { "\xC3( \xC3\xA9", false }, // a two-byte lead without its continuation
        { "\xC3\xA9 \xE9t\xE9", true }, // a broken sequence stops the scan with what was found
        { "\xE9t\xE9 \xC3\xA9", false },
        { "\xC3\xA9 \xFF", true },
        // A sequence cut off by the end of the bytes stops the scan too.
        { "\xC3\xA9 \xC3", true },
        { "\xC3\xA9 \xE2\x82", true },
        { "\xC3", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsUTF8(c.bytes), c.utf8) << c.bytes;
    // The same bytes read as 8-bit text, behind ASCII runs of every length
    // (which the reading's scan steps over in blocks).
    for (const Case& c : cases)
        for (size_t run : { 0, 5, 8, 17, 40 }) {
            const std::string bytes = std::string(run, 'a') + c.bytes;
            EXPECT_EQ(IsUTF8Reading(plat::CodePageToString(bytes, 1252)), c.utf8) << c.bytes << " after " << run;
        }
}

TEST_F(AnsiReDecoding, ReDecodeUTF8)
{
    struct Case {
        String text;
        const char16_t* expected;
    };
    const Case cases[] = {
        { AsAnsiReading(u"\u00E9t\u00E9"), u"\u00E9t\u00E9" },
        // Bytes that Windows-1252 leaves undefined come back too (0x9D in "Н").
        { AsAnsiReading(u"\u041D\u0430"), u"\u041D\u0430" },
        { AsAnsiReading(u"\U0001F600!"), u"\U0001F600!" },
        // A character that forms no UTF-8 sequence keeps its reading, and
        // characters no 8-bit byte stands for stay as they are.
        { u"\u00E9 " + AsAnsiReading(u"\u00E9") + u" \u041F", u"\u00E9 \u00E9 \u041F" },
        { String(u"a\0\u00C3", 3), nullptr },
    };
    for (const Case& c : cases) {
        String s = c.text;
        const bool changed = ReDecodeAnsiText(s, plat::CP_UTF8);
        EXPECT_EQ(changed, c.expected != nullptr);
        EXPECT_EQ(Utf8(s), Utf8(c.expected ? String(c.expected) : c.text));
    }
    String ascii = u"plain";
    EXPECT_FALSE(ReDecodeAnsiText(ascii, plat::CP_UTF8));
}

TEST_F(AnsiReDecoding, ReDecodeCodePages)
{
    const String cyrillic = u"\u041F\u0440\u0438\u0432\u0435\u0442 <b>";
    String s = plat::CodePageToString(plat::StringToCodePage(cyrillic, 1251), 1252);
    EXPECT_TRUE(ReDecodeAnsiText(s, 1251));
    EXPECT_EQ(Utf8(s), Utf8(cyrillic));
    // Pages that ASCII markup cannot be in, or that do not exist, change nothing.
    for (int cp : { 1200, 12000, 9999 }) {
        String t = u"\u00E9a";
        EXPECT_FALSE(ReDecodeAnsiText(t, cp)) << cp;
        EXPECT_EQ(t, u"\u00E9a");
    }
    // With a Cyrillic system code page, its reading of UTF-8 bytes.
    plat::SetSystemCodePage(1251);
    String u = AsAnsiReading(cyrillic);
    ASSERT_NE(u, cyrillic);
    EXPECT_TRUE(ReDecodeAnsiText(u, plat::CP_UTF8));
    EXPECT_EQ(Utf8(u), Utf8(cyrillic));
}

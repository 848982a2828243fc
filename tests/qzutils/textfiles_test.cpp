/*
 * Writes exact bytes to files in the test's temporary folder and checks how they come back as text
 * or as raw bytes. Reading picks the encoding from the leading bytes, while saving text writes
 * UTF-16 little endian behind a mark.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text/codepage.h"
#include "platform/core/exceptions.h"
#include "platform/core/streams.h"
#include "qzutils/textfiles.h"

using namespace qz;
using plat::String;

namespace {
String TempName(const char* name)
{
    return plat::UTF8ToString(testing::TempDir()) + u"qzutils_" + plat::UTF8ToString(name);
}
} // namespace

TEST(TextFiles, FileToStringByLeadingBytes)
{
    struct Case {
        std::string bytes;
        String text;
    };
    // The lengths are given because a zero byte would end the literal early. The literals are
    // split after the mark since a hex escape would swallow a following "A".
    const Case cases[] = {
        { std::string("\xFF\xFE"
                      "A\0\xAC\x20",
              6),
            u"A\u20ac" },
        { std::string("\xFF\xFE"
                      "A\0B",
              5),
            u"A" }, // odd last byte ignored
        { std::string("\xFE\xFF\0A\x20\xAC", 6), u"A\u20ac" },
        { std::string("A\0", 2), u"A" },
        { std::string("A\0B\0", 4), u"AB" },
        { "\xEF\xBB\xBF", u"" },
        { "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9", u"\u00e9t\u00e9" },
        { "\xEF\xBB", u"" },
        { "caf\xE9 \x80", u"caf\u00e9 \u20ac" }, // windows-1252
        { "x", u"x" },
        { "", u"" },
    };
    String name = TempName("text.txt");
    // The windows-1252 row depends on this: byte 0x80 becomes U+20AC.
    ASSERT_EQ(plat::SystemCodePage(), 1252);
    for (const Case& c : cases) {
        plat::WriteFileBytes(name, c.bytes);
        EXPECT_EQ(FileToString(name), c.text) << c.bytes.size();
    }
}

TEST(TextFiles, SaveAndLoad)
{
    String name = TempName("saved.txt");
    String text = u"a\u00e9\U0001F600\r\n";
    SaveStringToFile(text, name);
    // Two bytes of mark and six units of two bytes, the emoji being a surrogate pair, make 14.
    EXPECT_EQ(FileToRawString(name),
        std::string("\xFF\xFE"
                    "a\0\xE9\0\x3D\xD8\0\xDE\r\0\n\0",
            14));
    EXPECT_EQ(FileToString(name), text);
    SaveStringToFile(u"", name); // truncates
    EXPECT_EQ(FileToRawString(name), "\xFF\xFE");

    std::string raw("\0\x01\xFFz", 4);
    SaveRawStringToFile(raw, name);
    EXPECT_EQ(FileToRawString(name), raw);

    EXPECT_THROW(FileToRawString(TempName("missing/none.txt")), plat::EFOpenError);
    EXPECT_THROW(SaveRawStringToFile("x", TempName("missing/none.txt")), plat::EFCreateError);
}

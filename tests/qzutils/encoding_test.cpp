#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qzutils/base64.h"
#include "qzutils/checksum.h"
#include "qzutils/urlutils.h"

using namespace qz;
using plat::String;

namespace {
std::vector<uint8_t> Bytes(std::string_view s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}
} // namespace

TEST(Checksum, StrCRC32)
{
    EXPECT_EQ(StrCRC32(u"123456789"), 0x340BC6D9u);
    EXPECT_EQ(StrCRC32(u""), 0xFFFFFFFFu);
    EXPECT_EQ(StrCRC32(nullptr), 0xFFFFFFFFu);
    // Only the low byte of each character counts, up to the first U+0000.
    EXPECT_EQ(StrCRC32(u"\u0131\u0232\u0333456789"), 0x340BC6D9u);
    const char16_t embedded[] = u"123456789\0tail";
    EXPECT_EQ(StrCRC32(embedded), 0x340BC6D9u);
    EXPECT_NE(StrCRC32(u"123456780"), 0x340BC6D9u);
    // With a length: the characters after it do not count, a U+0000 before
    // it still ends the text.
    EXPECT_EQ(StrCRC32(u"1234567890", 9), 0x340BC6D9u);
    EXPECT_EQ(StrCRC32(embedded, std::size(embedded)), 0x340BC6D9u);
    EXPECT_EQ(StrCRC32(nullptr, 0), 0xFFFFFFFFu);
}

TEST(Base64, StandardVectors)
{
    struct Case {
        const char* in;
        const char16_t* out;
    };
    const Case cases[] = { { "", u"" }, { "f", u"Zg==" }, { "fo", u"Zm8=" }, { "foo", u"Zm9v" },
        { "foob", u"Zm9vYg==" }, { "fooba", u"Zm9vYmE=" }, { "foobar", u"Zm9vYmFy" } };
    for (const Case& c : cases) {
        EXPECT_EQ(FastBase64Encode(Bytes(c.in)), c.out);
        EXPECT_EQ(BytesToBase64(Bytes(c.in)), c.out);
        EXPECT_EQ(plat::UTF8ToString(Base64EncodeRaw(c.in)), c.out);
        EXPECT_EQ(Base64ToBytes(c.out), Bytes(c.in));
    }
    EXPECT_EQ(StringToBase64(u"\u00e9"), u"w6k=");
    EXPECT_EQ(FastBase64Encode(std::vector<uint8_t> { 0xFB, 0xFF }), u"+/8=");
}

TEST(Base64, MimeLinesAndDecoding)
{
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[size_t(i)] = uint8_t(i);
    String mime = BytesToBase64(all);
    String flat = FastBase64Encode(all);
    ASSERT_EQ(flat.size(), 344u);
    EXPECT_EQ(flat.find(u'\r'), String::npos);
    // Lines of 76 characters joined by CR LF, none after the last.
    EXPECT_EQ(mime,
        flat.substr(0, 76) + u"\r\n" + flat.substr(76, 76) + u"\r\n" + flat.substr(152, 76) + u"\r\n"
            + flat.substr(228, 76) + u"\r\n" + flat.substr(304));
    EXPECT_EQ(Base64ToBytes(mime), all);
    std::string raw(all.begin(), all.end());
    EXPECT_EQ(plat::UTF8ToString(Base64EncodeRaw(raw)), mime);

    // Exactly one full line: no break.
    EXPECT_EQ(BytesToBase64(std::vector<uint8_t>(57, 'a')).size(), 76u);
    EXPECT_EQ(BytesToBase64(std::vector<uint8_t>(58, 'a')).substr(76, 2), u"\r\n");

    // Characters outside the alphabet are skipped; "=" ends the data.
    EXPECT_EQ(Base64ToBytes(u" Zm9v\r\nYmFy "), Bytes("foobar"));
    EXPECT_EQ(Base64ToBytes(u"Zg==Zm9v"), Bytes("f"));
    EXPECT_EQ(Base64ToBytes(u"Z"), Bytes(""));
}

TEST(URL, Encode)
{
    struct Case {
        const char16_t *in, *out;
    };
    const Case cases[] = {
        { u"a b/\u00e9", u"a+b%2f%c3%a9" },
        { u"AZaz09!()*-.\\_~", u"AZaz09!()*-.\\_~" },
        { u"?&=#%+\"'<>", u"%3f%26%3d%23%25%2b%22%27%3c%3e" },
        { u"\u20ac", u"%e2%82%ac" },
        { u"\U0001F600", u"%f0%9f%98%80" },
        { u"", u"" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(URLEncodeUTF8(c.in), c.out) << plat::StringToUTF8(c.in);
    const char16_t lone[] = { u'a', 0xD800, u'b' };
    EXPECT_EQ(URLEncodeUTF8(plat::StringView(lone, 3)), u"a%ef%bf%bdb");
    EXPECT_EQ(URLEncodeUTF8(String(1, u'\0')), u"%00");
}

TEST(URL, Decode)
{
    struct Case {
        plat::StringView in;
        const char16_t* out;
    };
    const Case cases[] = {
        { u"%41%%+%4", u"A% %4" },
        { u"a+b%2f%c3%a9", u"a b/\u00e9" },
        { u"%E2%82%AC%f0%9f%98%80", u"\u20ac\U0001F600" },
        { u"%zz%", u"%zz%" },
        { u"%4g", u"%4g" },
        { u"100%", u"100%" },
        { u"%ff", u"\ufffd" }, // not UTF-8
        { u"caf\u00e9 \u4e2d.png", u"caf\u00e9 \u4e2d.png" }, // raw text stays
        { plat::StringView(u"ab\0cd", 5), u"ab" },
        { u"", u"" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(URLDecodeUTF8(c.in), c.out) << plat::StringToUTF8(c.in);
    String all;
    for (char16_t c = 1; c < 0x800; ++c)
        all.push_back(c);
    all += u"\U0001F600";
    EXPECT_EQ(URLDecodeUTF8(URLEncodeUTF8(all)), all);
}

// The scheme as a browser finds it, blanks and control characters dropped;
// what would run code or show a page of data is not inert.
TEST(URL, SchemesAndInertness)
{
    struct Case {
        const char16_t* Url;
        const char16_t* Scheme;
        bool Inert;
    };
    const Case cases[] = {
        { u"https://example.org/a:b", u"https", true },
        { u"mailto:ann@example.org", u"mailto", true },
        { u"a/b:c", u"", true },
        { u"#top", u"", true },
        { u" Java\tScript:alert(1)", u"javascript", false },
        { u"\x01vbscript:x", u"vbscript", false },
        { u"data:text/html,<b>", u"data", false },
        { u"data:image/svg+xml;base64,PHN2Zz4=", u"data", false },
        { u"DATA:Image/PNG;base64,iVBO", u"data", true },
        { u"data:image/gif,GIF89a", u"data", true },
        { u"file:///etc/passwd", u"file", true },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(URLScheme(c.Url), c.Scheme) << plat::StringToUTF8(c.Url);
        EXPECT_EQ(IsInertURL(c.Url), c.Inert) << plat::StringToUTF8(c.Url);
    }
}

// A file URL's path: escapes decoded once, "+" kept, a stray "%" kept, NUL
// refused; and back to a URL that decodes to the same path.
TEST(URL, FilePaths)
{
    String path;
    ASSERT_TRUE(PercentDecodePath(u"/a%20b/c+d/100%/%C3%A9%2E", path));
    EXPECT_EQ(path, u"/a b/c+d/100%/\u00e9.");
    EXPECT_FALSE(PercentDecodePath(u"a%00b", path));
    EXPECT_FALSE(PercentDecodePath(plat::StringView(u"a\0b", 3), path));
    const String name = u"/tmp/x y/#1?%/\u00e9.png";
    EXPECT_EQ(FileURL(name), u"file:///tmp/x%20y/%231%3F%25/%C3%A9.png");
    ASSERT_TRUE(PercentDecodePath(FileURL(name).substr(7), path));
    EXPECT_EQ(path, name);
}

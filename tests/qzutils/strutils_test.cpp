/*
 * Runs the string and URL helpers over tables of literal inputs and expected results, many of them
 * edge cases such as empty text, an empty pattern or a pattern longer than the text. Positions
 * count from one, and zero stands for not found. The cutting helpers split a text in two, so their
 * tests check the piece taken together with the remainder, which is where a next call would start.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/typeinfo/typeinfo.h"
#include "qzutils/strutils.h"
#include "qzutils/urlutils.h"

using namespace qz;
using plat::String;

TEST(StrUtils, PrefixAndSuffix)
{
    EXPECT_TRUE(StrStartsWith(u"abc", u"ab"));
    EXPECT_TRUE(StrStartsWith(u"abc", u"abc"));
    // An empty prefix does not match, here and in the raw variant, although an empty suffix does;
    // the two checks are not mirror images.
    EXPECT_FALSE(StrStartsWith(u"abc", u""));
    EXPECT_FALSE(StrStartsWith(u"ab", u"abc"));
    EXPECT_FALSE(StrStartsWith(u"abc", u"aB"));
    EXPECT_TRUE(StrEndsWith(u"abc", u"bc"));
    EXPECT_TRUE(StrEndsWith(u"abc", u""));
    EXPECT_TRUE(StrEndsWith(u"", u""));
    EXPECT_FALSE(StrEndsWith(u"bc", u"abc"));
    EXPECT_FALSE(StrEndsWith(u"abc", u"Bc"));
    EXPECT_TRUE(RawStrStartsWith("<?xml", "<?"));
    EXPECT_FALSE(RawStrStartsWith("<?xml", ""));
    EXPECT_FALSE(RawStrStartsWith("<", "<?"));
}

TEST(StrUtils, CharPosFrom)
{
    EXPECT_EQ(CharPosFrom(u'a', u"banana", 3), 4);
    EXPECT_EQ(CharPosFrom(u'a', u"banana", 7), 0);
    EXPECT_EQ(CharPosFrom(u'a', u"banana", 6), 6);
    EXPECT_EQ(CharPosFrom(u'b', u"banana", 0), 1);
    EXPECT_EQ(CharPosFrom(u'b', u"banana", -5), 1);
    EXPECT_EQ(CharPosFrom(u'x', u"banana", 1), 0);
    EXPECT_EQ(CharPosFrom(u'x', u"", 1), 0);
    // Every place and offset over a text longer than several search steps,
    // with characters that share the low or the high byte with the target.
    const char16_t target = u'\u4e61';
    for (size_t len : { 1u, 7u, 8u, 9u, 16u, 17u, 40u }) {
        for (size_t at = 0; at < len; ++at) {
            String s(len, u'\u4e00');
            // The filler U+4E00 shares the target's high byte and U+0061 its low byte, so a search
            // that compared single bytes would stop at one of them.
            for (size_t k = 0; k < len; k += 3)
                s[k] = u'\u0061';
            s[at] = target;
            for (int offset = 1; offset <= int(len) + 1; ++offset) {
                // With at = 6 the one-based place is 7: offset 7 still finds it, offset 8 is past
                // it and gives 0.
                int expected = offset <= int(at) + 1 ? int(at) + 1 : 0;
                ASSERT_EQ(CharPosFrom(target, s, offset), expected) << len << " " << at << " " << offset;
            }
        }
    }
}

TEST(StrUtils, Classification)
{
    EXPECT_TRUE(StrInArray(u"b", { u"a", u"b" }));
    EXPECT_FALSE(StrInArray(u"B", { u"a", u"b" }));
    EXPECT_FALSE(StrInArray(u"a", std::vector<String> {}));
    EXPECT_TRUE(StrInArray(u"", std::vector<String> { u"x", u"" }));

    EXPECT_TRUE(IsBlankStr(u""));
    EXPECT_TRUE(IsBlankStr(u" \t\r\n\x01"));
    EXPECT_FALSE(IsBlankStr(u"  .  "));
    EXPECT_FALSE(IsBlankStr(u"\u00a0"));

    // The two blank checks differ: this one takes a null pointer and U+00A0 as blank but not
    // U+0001, while the one above takes U+0001 but not U+00A0.
    EXPECT_TRUE(IsBlankPChar(nullptr));
    EXPECT_TRUE(IsBlankPChar(u""));
    EXPECT_TRUE(IsBlankPChar(u" \t\r\n\u00a0"));
    EXPECT_FALSE(IsBlankPChar(u" \x01"));
    EXPECT_FALSE(IsBlankPChar(u"  x"));

    // Direct neighbours of the counted ranges: U+4DFF and U+A000 lie around U+4E00 to U+9FFF,
    // U+F8FF and U+FB00 around U+F900 to U+FAFF.
    EXPECT_FALSE(HasCJKChars(u"abc\u4dff\ua000\uf8ff\ufb00"));
    for (char16_t c : { u'\u4e00', u'\u9fff', u'\uf900', u'\ufaff' })
        EXPECT_TRUE(HasCJKChars(String(u"ab") + c)) << int(c);
}

TEST(StrUtils, Replacing)
{
    String s = u"a.b.c";
    ReplaceChar(s, u'.', u'/');
    EXPECT_EQ(s, u"a/b/c");

    struct Case {
        const char16_t *s, *from, *to, *out;
    };
    const Case cases[] = {
        { u"aaa", u"aa", u"b", u"ba" }, // non-overlapping, left to right
        { u"a-b-c", u"-", u"+", u"a+b+c" },
        { u"a-b-c", u"-", u"", u"abc" },
        { u"x", u"", u"y", u"x" },
        { u"ab", u"abc", u"y", u"ab" },
        { u"abc", u"zz", u"y", u"abc" },
        { u"<p><p>", u"<p>", u"<para>", u"<para><para>" },
        { u"a&b&c&d&e", u"&", u"&amp;", u"a&amp;b&amp;c&amp;d&amp;e" },
        { u"abab", u"ab", u"", u"" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FastStringReplace(c.s, c.from, c.to), c.out) << plat::StringToUTF8(c.s);
}

TEST(StrUtils, CutNextWord)
{
    struct Case {
        const char16_t* s;
        bool skip;
        const char16_t *word, *rest;
    };
    // With skip set, leading separators are dropped and the one that ends the word is eaten too.
    // Without it, leading separators stay in the word and the ending one stays at the front of the
    // rest.
    const Case cases[] = {
        { u";;ab;cd", true, u"ab", u"cd" },
        { u";;ab;cd", false, u";;ab", u";cd" },
        { u"ab", true, u"ab", u"" },
        { u"ab", false, u"ab", u"" },
        { u";;;", true, u"", u"" },
        { u";;;", false, u";;;", u"" },
        { u"a, b", true, u"a", u" b" },
        { u"", true, u"", u"" },
    };
    for (const Case& c : cases) {
        String s = c.s;
        EXPECT_EQ(CutNextWord(s, u";,", c.skip), c.word) << plat::StringToUTF8(c.s) << " " << c.skip;
        EXPECT_EQ(s, c.rest) << plat::StringToUTF8(c.s) << " " << c.skip;
    }
    String s = u"ab";
    // Without separators no word is cut and the text stays whole, so a loop that cuts until
    // nothing is left would not end.
    EXPECT_EQ(CutNextWord(s, u"", true), u"");
    EXPECT_EQ(s, u"ab");

    String list;
    AppendWithSeparator(list, u"a", u", ");
    AppendWithSeparator(list, u"b", u", ");
    EXPECT_EQ(list, u"a, b");
}

namespace {
enum TBackgroundRepeat { brRepeat, brRepeatX, brRepeatY, brNoRepeat };
}

TEST(StrUtils, TryNameToEnum)
{
    static const plat::TEnumTypeInfo& info = plat::RegisterEnumType<TBackgroundRepeat>(
        u"TBackgroundRepeat", { u"brRepeat", u"brRepeatX", u"brRepeatY", u"brNoRepeat" });
    TBackgroundRepeat v = brRepeat;
    // The prefix and the name are joined with hyphens dropped and case ignored: "br" and
    // "repeat-x" match brRepeatX.
    EXPECT_TRUE(TryNameToEnum(u"br", u"repeat-x", info, v));
    EXPECT_EQ(v, brRepeatX);
    EXPECT_TRUE(TryNameToEnum(u"br", u"NO-REPEAT", info, v));
    EXPECT_EQ(v, brNoRepeat);
    EXPECT_TRUE(TryNameToEnum(u"BR", u"r-e-p-e-a-t-y", info, v));
    EXPECT_EQ(v, brRepeatY);
    // A value other than the first enumerator, so that a failed lookup that reset the variable to
    // zero would show.
    v = brRepeatX;
    EXPECT_FALSE(TryNameToEnum(u"br", u"space", info, v));
    EXPECT_FALSE(TryNameToEnum(u"", u"repeat", info, v));
    EXPECT_EQ(v, brRepeatX);
    int ordinal = -1;
    EXPECT_TRUE(TryNameToEnum(u"br", u"repeat", info, ordinal));
    EXPECT_EQ(ordinal, 0);
}

TEST(StrUtils, CutMailAddress)
{
    struct Case {
        const char16_t *list, *name, *address, *rest;
    };
    // After a closing bracket the comma stays in the rest, after a bare address it is eaten.
    // Walking the first list therefore gives "js", then an empty entry for ", b", then "b". A
    // comma inside quotes does not split, and a missing closing bracket is accepted.
    const Case cases[] = {
        { u"John Smith <js>, b", u"John Smith", u"js", u", b" },
        { u", b", u"", u"", u" b" },
        { u" b", u"", u"b", u"" },
        { u"a@b.c", u"", u"a@b.c", u"" },
        { u"John a@b.c, x@y", u"John", u"a@b.c", u" x@y" },
        { u"\"Smith, John\" <js@x>", u"Smith, John", u"js@x", u"" },
        { u"'Ann' ann@x,b", u"Ann", u"ann@x", u"b" },
        { u"Ann <ann@x", u"Ann", u"ann@x", u"" },
        { u"", u"", u"", u"" },
        // Blanks before the comma.
        { u" a@b.c , x@y", u"", u"a@b.c", u" x@y" },
        { u"John a@b.c  ,x", u"John", u"a@b.c", u"x" },
    };
    for (const Case& c : cases) {
        String name = u"old", address = u"old";
        EXPECT_EQ(CutMailAddress(c.list, name, address), c.rest) << plat::StringToUTF8(c.list);
        EXPECT_EQ(name, c.name) << plat::StringToUTF8(c.list);
        EXPECT_EQ(address, c.address) << plat::StringToUTF8(c.list);
    }
}

TEST(StrUtils, CombineURL)
{
    struct Case {
        const char16_t *base, *ref, *out;
    };
    // A plain reference replaces what follows the base's last slash, and one with a leading slash
    // goes right after the first segment or host. A leading double slash takes the base's scheme,
    // or http where it has none. A colon inside a query makes no scheme.
    const Case cases[] = {
        { u"x/a/b.html", u"c.png", u"x/a/c.png" },
        { u"x/a/b.html", u"/c.png", u"x/c.png" },
        { u"page.html", u"c.png", u"page.htmlc.png" },
        { u"page.html", u"/c.png", u"page.html/c.png" },
        { u"http://h.org/a/b.html", u"/c.png", u"http://h.org/c.png" },
        { u"https://h.org", u"/c.png", u"https://h.org/c.png" },
        { u"https://h.org/a/", u"//cdn.org/x.js", u"https://cdn.org/x.js" },
        { u"file.html", u"//cdn.org/x.js", u"http://cdn.org/x.js" },
        { u"https://h.org/", u"//http.org/x", u"http.org/x" },
        // A reference with a scheme stands for itself.
        { u"http://h.org/a/b.html", u"https://x/y", u"https://x/y" },
        { u"x/a/b.html", u"data:image/png;base64,AAAA", u"data:image/png;base64,AAAA" },
        { u"x/a/b.html", u"mailto:a@b.c", u"mailto:a@b.c" },
        { u"x/a/", u"img.png?t=12:30", u"x/a/img.png?t=12:30" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CombineURL(c.base, c.ref), c.out) << plat::StringToUTF8(c.base) << " + " << plat::StringToUTF8(c.ref);
}

/*
 * Checks the string builders that collect text in a chain of blocks: TFastString for UTF-16 and
 * TFastRawString for bytes. Many tests fill a Probe with pieces that each get a block of their
 * own, so that searches, trims and deletions cross block borders at known places. Results are read
 * back as the joined text, its length or the list of blocks. Other tests hand blocks from one
 * builder to another, copy the text out and convert UTF-16 to UTF-8.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/core/streams.h"
#include "qzutils/faststring.h"

using namespace qz;
using plat::String;

namespace {

// Shows the block layout, which the builders keep to themselves.
struct Probe : TFastString {
    using TFastString::TFastString;
    // A builder whose blocks are exactly the given pieces.
    explicit Probe(const std::vector<const char16_t*>& pieces)
        : TFastString(0)
    {
        // With a block size of 0 no block has room behind its piece, so the next piece has to open
        // a new one.
        for (auto p : pieces)
            Add(p);
    }
    std::vector<String> Blocks() const
    {
        std::vector<String> r;
        // Takes only the characters in use, not the room left in a block, and copies them, so the
        // list stays valid when the builder changes.
        ForEachBlock([&](const char16_t* p, int n) { r.emplace_back(p, size_t(n)); });
        return r;
    }
};

using Blocks = std::vector<String>;

} // namespace

TEST(FastString, PiecesAreNeverSplitOverBlocks)
{
    Probe b(4);
    b.Add(u"ab").Add(u"cde").AddChar(u'f').Add2Char(u'g', u'h').AddSpaces(3);
    // "cde" does not fit into the 2 characters left, "gh" not behind "cdef",
    // the three spaces not into the 2 left behind "gh".
    EXPECT_EQ(b.Blocks(), (Blocks { u"ab", u"cdef", u"gh", u"   " }));
    EXPECT_EQ(b.AsString(), u"abcdefgh   ");
    EXPECT_EQ(b.TotalLength(), 11);

    Probe exact(0); // each block exactly as large as its piece
    // Empty text, a length of 0 and a count of zero or less must leave no empty block behind. A
    // length of 2 takes just "ab" from "abc".
    exact.Add(u"x").Add(u"").AddSpaces(0).AddSpaces(-2).Add(u"yz").Add(u"abc", 0).Add(u"abc", 2);
    EXPECT_EQ(exact.Blocks(), (Blocks { u"x", u"yz", u"ab" }));

    b.Clear();
    EXPECT_EQ(b.TotalLength(), 0);
    EXPECT_EQ(b.AsString(), u"");
    // Five characters exceed the block size of 4. The piece still goes in whole, and Delta goes on
    // reporting the 4 given at construction.
    b.Add(u"again");
    EXPECT_EQ(b.AsString(), u"again");
    EXPECT_EQ(b.Delta(), 4);
}

TEST(FastString, IntegerText)
{
    TFastString b(16);
    // The values sit where the number of digits changes and at both ends of the range. INT_MIN is
    // the hard one: 2147483648 does not fit an int, so its digits cannot be had by negating it as
    // an int first.
    for (int v : { 0, 7, -7, 10, 99, 100, 1234567890, INT_MAX, INT_MIN })
        b.Add(v).AddChar(u' ');
    EXPECT_EQ(b.AsString(), u"0 7 -7 10 99 100 1234567890 2147483647 -2147483648 ");
    TFastRawString r(16);
    r.AddInt(INT_MIN).AddChar(' ').AddInt(0).AddChar(' ').AddInt(42);
    EXPECT_EQ(r.AsString(), "-2147483648 0 42");
}

TEST(FastString, PosOfFindsMatchesOverAnyNumberOfBlocks)
{
    struct Case {
        std::vector<const char16_t*> pieces;
        const char16_t* find;
        // Counted from 1 over the joined text; 0 means not found, which includes an empty search
        // text.
        int pos;
    };
    // The fourth row needs a restart after a partial match: in "aaab" the search for "aab" fails
    // at position 1 on the third character and must try again from position 2, although each "a"
    // ends a block or starts one.
    const Case cases[] = {
        { { u"abc" }, u"bc", 2 },
        { { u"ab", u"cd" }, u"bc", 2 }, // over two blocks
        { { u"ab", u"c", u"d", u"ef" }, u"bcde", 2 }, // over four blocks
        { { u"a", u"a", u"ab" }, u"aab", 2 },
        { { u"xa", u"b", u"ab" }, u"ab", 2 }, // the earlier, spanning match wins
        { { u"ab", u"xyz", u"c" }, u"zc", 5 },
        { { u"ab", u"cd" }, u"f", 0 },
        { { u"ab", u"cd" }, u"", 0 },
        { { u"ab" }, u"abc", 0 },
        { { u"a", u"b", u"c" }, u"c", 3 },
    };
    for (const Case& c : cases) {
        Probe b(c.pieces);
        EXPECT_EQ(b.PosOf(c.find), c.pos) << plat::StringToUTF8(b.AsString()) << " / " << plat::StringToUTF8(c.find);
    }
    TFastRawString r(0);
    r.Add("ab").Add("c").Add("de");
    EXPECT_EQ(r.PosOf("bcd"), 2);
    EXPECT_EQ(r.PosOf("e"), 5);
    EXPECT_EQ(r.PosOf("x"), 0);
}

TEST(FastString, StartsEndsAndLastChar)
{
    Probe one({ u"abc" });
    Probe many({ u"a", u"b", u"c" });
    // The same text in one block and in three must give the same answers. Empty text is treated
    // differently by the two checks: it is no start, but it is an end unless the builder itself is
    // empty. "zabc" matches backwards through all three blocks and must then fail for want of a
    // fourth character.
    for (Probe* b : { &one, &many }) {
        EXPECT_TRUE(b->StartsWith(u"ab"));
        EXPECT_FALSE(b->StartsWith(u"b"));
        EXPECT_FALSE(b->StartsWith(u""));
        EXPECT_FALSE(b->StartsWith(u"abcd"));
        EXPECT_TRUE(b->EndsWith(u"bc"));
        EXPECT_TRUE(b->EndsWith(u""));
        EXPECT_FALSE(b->EndsWith(u"ab"));
        EXPECT_FALSE(b->EndsWith(u"zabc"));
        EXPECT_EQ(b->LastChar(), u'c');
    }
    TFastString empty(8);
    EXPECT_FALSE(empty.EndsWith(u""));
    EXPECT_FALSE(empty.StartsWith(u""));
    EXPECT_EQ(empty.LastChar(), u'\0');
    // Tail used up by deletion: the last character lies in an earlier block.
    Probe b({ u"xy", u"z" });
    b.DeletefromEnd(1);
    EXPECT_EQ(b.LastChar(), u'y');
    EXPECT_TRUE(b.EndsWith(u"xy"));
    TFastRawString r(0);
    r.Add("ab").Add("cd");
    EXPECT_TRUE(r.StartsWith("abc"));
    EXPECT_FALSE(r.StartsWith(""));
}

TEST(FastString, DeleteAndTrimFromTheEnd)
{
    Probe b({ u"abc", u"de" });
    b.DeletefromEnd(1); // inside the tail
    EXPECT_EQ(b.AsString(), u"abcd");
    b.DeletefromEnd(2); // reaches into the first block
    EXPECT_EQ(b.AsString(), u"ab");
    b.DeletefromEnd(0);
    b.DeletefromEnd(-3);
    EXPECT_EQ(b.AsString(), u"ab");
    // The end now lies inside the first block, so new text must follow "ab" directly, over the
    // place where "c" stood.
    b.Add(u"!");
    EXPECT_EQ(b.AsString(), u"ab!");
    // Asking for more than the three characters held empties the builder.
    b.DeletefromEnd(10);
    EXPECT_EQ(b.TotalLength(), 0);

    Probe s({ u"a\n", u"   " });
    // A line break is no space, so this stops at it; TrimTrailingBlanks takes line breaks and tabs
    // too.
    s.TrimTrailingSpaces();
    EXPECT_EQ(s.AsString(), u"a\n");
    s.TrimTrailingBlanks();
    EXPECT_EQ(s.AsString(), u"a");

    Probe t({ u"x \t", u"\r\n ", u" " });
    t.TrimTrailingBlanks();
    EXPECT_EQ(t.AsString(), u"x");
    Probe u({ u"x ", u"y  " });
    u.TrimTrailingSpaces(); // only the tail is touched
    EXPECT_EQ(u.Blocks(), (Blocks { u"x ", u"y" }));
    Probe blank({ u"  ", u" " });
    // The tail is all spaces, so trimming goes on into the block before it. Above, the "y" stopped
    // it, which kept the space behind "x".
    blank.TrimTrailingSpaces();
    EXPECT_EQ(blank.TotalLength(), 0);
}

TEST(FastString, PrependAndGrab)
{
    Probe b(4);
    b.Prepend(u"x"); // on an empty builder
    b.Add(u"yz");
    b.Prepend(u"<<").Prepend(u"");
    EXPECT_EQ(b.AsString(), u"<<xyz");
    EXPECT_EQ(b.TotalLength(), 5);
    EXPECT_TRUE(b.StartsWith(u"<<x"));
    // After a Prepend, text must still be added at the end and not behind the piece put in front.
    b.Add(u"!");
    EXPECT_EQ(b.AsString(), u"<<xyz!");

    // A source of one block less than half full is copied and left alone.
    Probe small(16);
    small.Add(u"abc");
    Probe dest(4);
    dest.Add(u"12");
    dest.Grab(small);
    EXPECT_EQ(dest.AsString(), u"12abc");
    EXPECT_EQ(small.AsString(), u"abc");

    // Otherwise its blocks change hands and it is left empty.
    Probe big({ u"de", u"fgh" });
    dest.Grab(big).Add(u"i");
    EXPECT_EQ(dest.AsString(), u"12abcdefghi");
    EXPECT_EQ(dest.TotalLength(), 11);
    // The match starts in the copied "abc" and runs through both blocks taken over, so it also
    // shows that they were linked in order.
    EXPECT_EQ(dest.PosOf(u"cdef"), 5);
    EXPECT_EQ(big.TotalLength(), 0);
    EXPECT_EQ(big.AsString(), u"");
    // The source must have let go of the blocks it gave away; otherwise this text would show up in
    // dest.
    big.Add(u"new");
    EXPECT_EQ(big.AsString(), u"new");
    EXPECT_EQ(dest.AsString(), u"12abcdefghi");

    Probe full(2);
    full.Add(u"ab");
    TFastString empty(8);
    empty.Grab(full);
    EXPECT_EQ(empty.AsString(), u"ab");
    // The first call takes from a source already emptied, the second from the builder itself.
    // Neither may lose or double the text.
    empty.Grab(full).Grab(empty);
    EXPECT_EQ(empty.AsString(), u"ab");
}

TEST(FastString, CopiesOut)
{
    Probe b({ u"ab", u"cd", u"e" });
    String s;
    struct Case {
        int start;
        const char16_t* text;
    };
    // Positions count from 1, and a lower one means the start. Position 2 lies inside a block, 3
    // at the start of one, and 6 is past the end, where the "e" left in s from the round before
    // must be replaced by nothing.
    for (Case c : { Case { -1, u"abcde" }, { 1, u"abcde" }, { 2, u"bcde" }, { 3, u"cde" }, { 5, u"e" }, { 6, u"" } }) {
        b.ToStringFrom(s, c.start);
        EXPECT_EQ(s, c.text) << c.start;
    }
    b.ToString(s);
    EXPECT_EQ(s, u"abcde");

    // Six places for five characters: the last "#" shows that no terminator is written.
    char16_t buf[6] = { u'#', u'#', u'#', u'#', u'#', u'#' };
    b.SavetoBuffer(buf);
    EXPECT_EQ(String(buf, 6), u"abcde#");

    TFastString u(8);
    u.Add(u"A\u00e9\U0001F600");
    plat::TMemoryStream m;
    u.SavetoStream(m);
    // Four UTF-16 units, low byte first, with no byte order mark. The length is given because the
    // bytes include zeros.
    EXPECT_EQ(m.DataString(), std::string("A\0\xE9\0\x3D\xD8\x00\xDE", 8));
}

TEST(FastRawString, AddUTF8)
{
    const char16_t lone[] = { 0xD800 };
    const char16_t loneThenA[] = { 0xDBFF, u'a' };
    const char16_t loneLow[] = { 0xDC00, u'b' };
    const char16_t reversed[] = { 0xDE00, 0xD83D };
    struct Case {
        plat::StringView in;
        std::string out;
    };
    // The rows take the last code point of two bytes (U+07FF), the first and last of three
    // (U+0800, U+FFFF) and the last of four (U+10FFFF). Some expected texts are split in two
    // literals because a hex escape would take a following "a" or "b" as another digit.
    const Case cases[] = {
        { u"plain ascii!", "plain ascii!" },
        { u"a\u00e9\u07ff", "a\xC3\xA9\xDF\xBF" },
        { u"\u0800\u20ac\uffff", "\xE0\xA0\x80\xE2\x82\xAC\xEF\xBF\xBF" },
        { u"\U0001F600x", "\xF0\x9F\x98\x80x" },
        { u"\U0010FFFF", "\xF4\x8F\xBF\xBF" },
        // Unpaired surrogates become U+FFFD; none is dropped or combined.
        { plat::StringView(lone, 1), "\xEF\xBF\xBD" },
        { plat::StringView(loneThenA, 2),
            "\xEF\xBF\xBD"
            "a" },
        { plat::StringView(loneLow, 2),
            "\xEF\xBF\xBD"
            "b" },
        { plat::StringView(reversed, 2), "\xEF\xBF\xBD\xEF\xBF\xBD" },
    };
    for (const Case& c : cases) {
        TFastRawString r(0);
        r.AddUTF8(c.in);
        EXPECT_EQ(r.AsString(), c.out);
        EXPECT_EQ(r.AsString(), plat::StringToUTF8(c.in));
    }
    // Converted text continues the builder as any other piece does.
    TFastRawString r(64);
    r.Add("<").AddUTF8(u"\u00e9t\u00e9").AddUTF8(u"").AddChar('>');
    std::string s;
    r.ToUTF8String(s);
    EXPECT_EQ(s, "<\xC3\xA9t\xC3\xA9>");
    // Bytes are counted, not characters: each accented letter takes two.
    EXPECT_EQ(r.TotalLength(), 7);
}

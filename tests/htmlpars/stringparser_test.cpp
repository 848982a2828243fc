/*
 * Exercises TStringParser, a cursor over a text whose readers take a piece or a number and move
 * the position past it. Many tests run a table of cases: a fresh parser is built on the text, one
 * reader is called, and both its result and the unread Tail() are compared, so a reader that
 * returns the right value but stops at the wrong place fails too. Read and Pieces are the shared
 * helpers, one for number readers and one for repeated text readers. RaiseException, set on the
 * parser before reading, switches from lenient reading to errors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "htmlpars/htmlpars.h"
#include "platform/core/exceptions.h"

using namespace qz;
using plat::String;

namespace {

std::string Utf8(const String& s)
{
    return plat::StringToUTF8(s);
}

// Selects the reader for a table row, so that one table can mix readers with different return
// types. A new enumerator needs its own case in Read, or it falls through to the final 0.
enum class Reader { Int, Int1, Hex, Bin, Num, NumEx };

double Read(TStringParser& sp, Reader r)
{
    switch (r) {
    case Reader::Int: return sp.ReadInt();
    case Reader::Int1: return sp.ReadInt1();
    // The wide integer results become double to share one return type. This is exact only up to
    // 2^53 in magnitude, so larger expected values would be compared after rounding.
    case Reader::Hex: return double(sp.ReadHex());
    case Reader::Bin: return double(sp.ReadBin());
    case Reader::Num: return sp.ReadNum();
    case Reader::NumEx: return sp.ReadNumEx();
    }
    return 0;
}

// Pieces a reader cuts from the text, one call after another, until the end.
std::vector<String> Pieces(const String& text, const std::function<void(TStringParser&, String&)>& read)
{
    TStringParser sp(text);
    std::vector<String> out;
    // The guard ends the loop after 50 calls if a reader fails to advance. Because Empty() is
    // tested before each call, a text that is used up adds no extra empty piece, and an empty text
    // gives no pieces.
    for (int guard = 0; guard < 50 && !sp.Empty(); ++guard) {
        String s;
        read(sp, s);
        out.push_back(s);
    }
    return out;
}

} // namespace

TEST(StringParserNumbers, Readers)
{
    struct Case {
        Reader reader;
        const char16_t* text;
        double value;
        const char16_t* rest;
    };
    // ReadInt stops before a digit that might overflow 32 bits, judging by the value so far: after
    // 214748364 it leaves the 7 of 2147483647 unread, although that number would fit, while
    // 214748363 still accepts the 9 in -2147483639. ReadHex takes both signs of "+-ff", where
    // ReadInt takes only the first of "+-5" and yields 0. Sixteen F digits fill 64 bits and read
    // as -1.
    const Case cases[] = {
        { Reader::Num, u"1.23456789", 1.2345678, u"" }, // 7 fraction digits count
        { Reader::Num, u",  -2.5", -2.5, u"" }, { Reader::Num, u"12345678901", 1234567890, u"1" },
        { Reader::Num, u"+-3.5x", -3.5, u"x" }, { Reader::Num, u".5", 0.5, u"" }, { Reader::Num, u"2e3", 2, u"e3" },
        { Reader::Num, u"", 0, u"" }, { Reader::Num, u" , ", 0, u"" }, { Reader::NumEx, u"1e3", 1000, u"" },
        { Reader::NumEx, u"1e40", 1, u"" }, // ignored unless strict
        { Reader::NumEx, u"2E-2", 0.02, u"" }, { Reader::NumEx, u"5e", 5, u"e" }, { Reader::NumEx, u"5ex", 5, u"ex" },
        { Reader::NumEx, u"-1.5e+2,", -150, u"," }, { Reader::NumEx, u"0.1", 0.1, u"" },
        { Reader::NumEx, u"12345678901234567890", 12345678901234567890.0, u"" }, { Reader::NumEx, u"1e-400", 0, u"" },
        { Reader::NumEx, u"", 0, u"" }, { Reader::Int, u"12345678901", 1234567890, u"1" },
        { Reader::Int, u"2147483647", 214748364, u"7" }, { Reader::Int, u"-2147483639", -2147483639, u"" },
        { Reader::Int, u" , 42)", 42, u")" }, { Reader::Int, u"+-5", 0, u"-5" }, { Reader::Int, u"1.5", 1, u".5" },
        { Reader::Int, u"", 0, u"" }, { Reader::Int1, u"-7x", -7, u"x" }, { Reader::Int1, u"12", 1, u"2" },
        { Reader::Int1, u"-", 0, u"" }, { Reader::Hex, u"ff", 255, u"" }, { Reader::Hex, u", -1Ag", -26, u"g" },
        { Reader::Hex, u"+-ff", -255, u"" }, { Reader::Hex, u"0x10", 0, u"x10" },
        { Reader::Hex, u"FFFFFFFFFFFFFFFF", -1, u"" }, { Reader::Bin, u" 1011", 11, u"" },
        { Reader::Bin, u"-102", -2, u"2" }, { Reader::Bin, u", 1", 0, u", 1" }, // no list separator here
    };
    for (const Case& c : cases) {
        TStringParser sp(c.text);
        const double v = Read(sp, c.reader);
        EXPECT_DOUBLE_EQ(v, c.value) << Utf8(c.text);
        EXPECT_EQ(sp.Tail(), c.rest) << Utf8(c.text);
    }
}

TEST(StringParserNumbers, IntOrFloat)
{
    // An integer row must leave the double output alone, so extValue matters only where isInt is
    // false. In those rows the integer output must come back as 0.
    struct Case {
        const char16_t* text;
        bool isInt;
        int64_t intValue;
        double extValue;
        const char16_t* rest;
    };
    // 92233720368547758070 is ten times INT64_MAX, so it can only be returned as a double. A
    // single dot is consumed and makes "7." a float, but two dots end the number before them. As
    // with ReadBin, a leading comma is not skipped: ", 5" yields the integer 0 and nothing is
    // consumed.
    const Case cases[] = {
        { u"9223372036854775807", true, INT64_MAX, 0, u"" },
        { u"-9223372036854775807", true, -INT64_MAX, 0, u"" },
        { u"92233720368547758070", false, 0, 92233720368547758070.0, u"" },
        { u"1..5", true, 1, 0, u"..5" }, // a range operator follows
        { u"-2.5..3", false, 0, -2.5, u"..3" },
        { u"1e3", false, 0, 1000, u"" },
        { u"1e300", false, 0, 1, u"" }, // exponent ignored
        { u"7.", false, 0, 7, u"" },
        { u"", true, 0, 0, u"" },
        { u", 5", true, 0, 0, u", 5" },
    };
    for (const Case& c : cases) {
        TStringParser sp(c.text);
        // Start values that no row expects, so an output that was written can be told from one
        // left untouched.
        int64_t i = 99;
        double e = -99;
        EXPECT_EQ(sp.ReadIntOrFloat(i, e), c.isInt) << Utf8(c.text);
        if (c.isInt) {
            EXPECT_EQ(i, c.intValue) << Utf8(c.text);
            EXPECT_EQ(e, -99) << "ExtValue untouched for an integer";
        } else {
            EXPECT_EQ(i, 0) << Utf8(c.text);
            EXPECT_DOUBLE_EQ(e, c.extValue) << Utf8(c.text);
        }
        EXPECT_EQ(sp.Tail(), c.rest) << Utf8(c.text);
    }
}

TEST(StringParserNumbers, StrictMode)
{
    struct Case {
        Reader reader;
        const char16_t* text;
    };
    // Several of these read without complaint in lenient mode: ".5" gives 0.5 and "+-5" gives 0.
    // Strict mode wants digits on both sides of the point, no extra leading zero, and at least one
    // digit after a sign or an exponent mark.
    const Case errors[] = {
        { Reader::NumEx, u"01" },
        { Reader::NumEx, u"-00" },
        { Reader::NumEx, u"1." },
        { Reader::NumEx, u".5" },
        { Reader::NumEx, u"-" },
        { Reader::NumEx, u" " },
        { Reader::NumEx, u"1e+" }, // the exponent is read strictly too
        { Reader::Int, u"-x" },
        { Reader::Int, u"+-5" },
        { Reader::Int1, u"a" },
        { Reader::Int1, u"-" },
    };
    for (const Case& c : errors) {
        TStringParser sp(c.text);
        sp.RaiseException = true;
        try {
            Read(sp, c.reader);
            // Reached only when Read returns normally, since a throw jumps straight to the
            // handler.
            ADD_FAILURE() << "no error for " << Utf8(c.text);
        } catch (const plat::EConvertError& e) {
            EXPECT_EQ(e.Message(), u"Incorrect number");
        }
    }
    for (const char16_t* text : { u"01", u"1.", u"", u"-" }) {
        TStringParser sp(text);
        sp.RaiseException = true;
        int64_t i;
        double e;
        EXPECT_THROW(sp.ReadIntOrFloat(i, e), plat::EConvertError) << Utf8(text);
    }

    // One parser serves several calls, each continuing where the last stopped and skipping the
    // blank in between. A lone 0 and the 0 before a point are valid in strict mode, unlike the
    // zero in "01".
    TStringParser sp(u"0.5 0 1e40 7");
    sp.RaiseException = true;
    EXPECT_EQ(sp.ReadNumEx(), 0.5);
    EXPECT_EQ(sp.ReadNumEx(), 0);
    EXPECT_EQ(sp.ReadNumEx(), 1e40); // large exponents count in strict mode
    EXPECT_EQ(sp.ReadInt(), 7);
    EXPECT_EQ(sp.ReadInt(), 0); // ReadInt at the end is no error
    sp.Init(u"01");
    sp.RaiseException = false;
    EXPECT_EQ(sp.ReadNumEx(), 1);
}

TEST(StringParserText, WordsParamsAndDelimiters)
{
    // The flag is captured by value because the returned lambda outlives the parameter of the
    // outer one.
    auto word = [](bool skip) { return [skip](TStringParser& sp, String& s) { sp.ReadWord(s, skip); }; };
    // A delimiter ends a word but may also begin one: "(" is taken as the first character, then
    // "bar" follows up to ")", which gives "(bar".
    EXPECT_EQ(Pieces(u"  foo(bar), baz", word(true)), (std::vector<String> { u"foo", u"(bar", u")", u",", u"baz" }));
    // The first character is taken whatever it is.
    EXPECT_EQ(Pieces(u" x\ty", word(false)), (std::vector<String> { u" x", u"\ty" }));

    // ReadParam returns false at the closing parenthesis. The marker makes that visible in the
    // list, where an empty string could be mistaken for an empty parameter.
    auto param = [](TStringParser& sp, String& s) {
        if (!sp.ReadParam(s))
            s = u"<end>";
    };
    EXPECT_EQ(Pieces(u"(1, 2,3) x", param), (std::vector<String> { u"1", u" 2", u"3", u"<end>", u"x" }));
    EXPECT_EQ(Pieces(u"()", param), (std::vector<String> { u"<end>" }));

    auto toComma = [](bool skip) { return [skip](TStringParser& sp, String& s) { sp.ReadtoChar(u',', s, skip); }; };
    {
        TStringParser sp(u" a b ,c");
        String s;
        sp.ReadtoChar(u',', s, true);
        EXPECT_EQ(s, u"a b");
        // With blank skipping the comma itself is passed as well, and the blank before it is
        // trimmed from the piece.
        EXPECT_EQ(sp.Current(), u'c');
    }
    // A leading run of the delimiter belongs to the piece; without blank
    // skipping the position stays on the delimiter found.
    {
        TStringParser sp(u",,a,b");
        String s;
        sp.ReadtoChar(u',', s, false);
        EXPECT_EQ(s, u",,a");
        EXPECT_EQ(sp.Tail(), u",b");
    }
    EXPECT_EQ(Pieces(u"x , y ,z ", toComma(true)), (std::vector<String> { u"x", u"y", u"z" }));

    const plat::TSysCharSet stops(";:\xAC");
    auto toStops = [&stops](TStringParser& sp, String& s) {
        sp.ReadtoChars(stops, s);
        // ReadtoChars stops on the delimiter, so it has to be stepped over before the next piece
        // is read.
        sp.Skip(1);
    };
    // U+20AC is not the byte 0xAC: characters above U+00FF are never in the set.
    EXPECT_EQ(Pieces(u"  ab:c\u20AC;d\u00AC", toStops), (std::vector<String> { u"ab", u"c\u20AC", u"d" }));

    // The added bar makes an empty line show up as a piece of its own. CR LF counts as one break,
    // but LF CR counts as two, hence the lone bar between b and c.
    auto line = [](TStringParser& sp, String& s) {
        sp.ReadLn(s);
        s += u"|";
    };
    EXPECT_EQ(Pieces(u"a\r\nb\n\rc\r", line), (std::vector<String> { u"a|", u"b|", u"|", u"c|" }));
}

TEST(StringParserText, WordBreaks)
{
    auto piece = [](TStringParser& sp, String& s) { sp.ReadtoWordBreak(s); };
    struct Case {
        const char16_t* text;
        std::vector<String> pieces;
    };
    // Leading blanks stay with the ASCII word after them, but before a CJK character the blank
    // becomes a separate piece. A mark such as "-" or "/" opens the next piece instead of closing
    // the previous one.
    const Case cases[] = {
        { u"  ab-cd/ef", { u"  ab", u"-cd", u"/ef" } },
        { u"ab \u4E2D", { u"ab", u" ", u"\u4E2D" } },
        // Every CJK character is a piece, unless a closing mark follows: then
        // it joins the piece before, with an ASCII or full-width mark.
        { u"\u4E2D\u6587\u3002\u597D", { u"\u4E2D\u6587", u"\u3002", u"\u597D" } },
        { u"\u4E2D\u6587!x \u597D", { u"\u4E2D\u6587!x", u" ", u"\u597D" } },
        { u"\u4E2D\uFF0Cx", { u"\u4E2D\uFF0Cx" } },
        { u"--", { u"-", u"-" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pieces(c.text, piece), c.pieces) << Utf8(c.text);
}

TEST(StringParserText, Positions)
{
    // Pos and CharPos count from 1, with 0 for a character that is absent, while Line counts from
    // 0. The text has five characters, so its end is position 6.
    TStringParser sp(u"ab\ncd");
    EXPECT_TRUE(sp.First());
    EXPECT_EQ(sp.CharPos(u'a'), 1);
    EXPECT_EQ(sp.CharPos(u'c'), 4);
    EXPECT_EQ(sp.CharPos(u'x'), 0);
    sp.Skipto(u'c');
    EXPECT_EQ(sp.Pos(), 4);
    EXPECT_EQ(sp.Line(), 1);
    // Skipto stays put when the current character already matches, so repeating it does not find a
    // later occurrence.
    sp.Skipto(u'c');
    EXPECT_EQ(sp.Pos(), 4);
    EXPECT_FALSE(sp.First());
    EXPECT_EQ(sp.Tail(), u"cd");
    EXPECT_EQ(sp.Next(), u'd');
    EXPECT_EQ(sp.Next(), 0);
    EXPECT_EQ(sp.Next(), 0);
    EXPECT_TRUE(sp.Empty());
    EXPECT_EQ(sp.Pos(), 6);
    // Skip clamps at both ends of the text, so an oversized step lands on the first character or
    // just past the last.
    sp.Skip(-100);
    EXPECT_EQ(sp.Pos(), 1);
    sp.Skip(100);
    EXPECT_EQ(sp.Pos(), 6);
    EXPECT_EQ(sp.PTail(), sp.Text().data() + sp.Text().size());
    sp.Skipto(u'a');
    EXPECT_EQ(sp.Pos(), 6);

    // The empty text: every reader is at the end at once.
    TStringParser none;
    EXPECT_TRUE(none.Empty());
    EXPECT_TRUE(none.First());
    EXPECT_EQ(none.Pos(), 1);
    EXPECT_EQ(none.Line(), 0);
    EXPECT_EQ(none.Current(), 0);
    none.Skip(3);
    EXPECT_EQ(none.Pos(), 1);
    EXPECT_EQ(none.Tail(), u"");

    // Tail stops at an embedded U+0000 unless at the start.
    const String nul(u"a\0b", 3);
    TStringParser withNul(nul);
    EXPECT_EQ(withNul.Tail(), nul);
    withNul.Next();
    EXPECT_EQ(withNul.Tail(), u"");
    // An empty Tail does not prove that the text is used up, so a reading loop has to ask Empty
    // instead.
    EXPECT_FALSE(withNul.Empty());
}

TEST(StringParserText, StartsWith)
{
    TStringParser sp(u"NOT x");
    // Only the parser's text is folded to lower case, so the argument must be given in lower case.
    // That is why "NOT " fails against the very same letters. An empty argument, or one longer
    // than the remaining text, does not match, and the position is not moved.
    EXPECT_TRUE(sp.StartsWith(u"not "));
    EXPECT_FALSE(sp.StartsWith(u"NOT "));
    EXPECT_FALSE(sp.StartsWith(u""));
    EXPECT_FALSE(sp.StartsWith(u"not xy"));
    EXPECT_EQ(sp.Pos(), 1);
    sp.Skip(5);
    EXPECT_FALSE(sp.StartsWith(u"x"));
}

TEST(StringParserText, SkipEndBlanks)
{
    struct Case {
        const char16_t* text;
        int skip;
        const char16_t* after;
        int pos;
    };
    // Trimming shortens the text under the cursor, so the position may have to come back. In "ab
    // \r" a skip of 4 gives position 5; the text is cut to "ab", and the position becomes 3, its
    // new end.
    const Case cases[] = {
        { u"ab \r\n", 0, u"ab", 1 }, { u"ab\t \n", 1, u"ab\t", 2 }, // TAB stays
        { u"   ", 0, u" ", 1 }, // the first character stays
        { u"ab  \r", 4, u"ab", 3 }, // a position past the new end goes to the end
        { u"ab ", 3, u"ab ", 4 }, // at the end: nothing happens
    };
    for (const Case& c : cases) {
        TStringParser sp(c.text);
        sp.Skip(c.skip);
        sp.SkipEndBlanks();
        EXPECT_EQ(sp.Text(), c.after) << Utf8(c.text);
        EXPECT_EQ(sp.Pos(), c.pos) << Utf8(c.text);
        EXPECT_LE(sp.PTail(), sp.Text().data() + sp.Text().size());
        // When the position is one past the last character, this index reads the terminating NUL,
        // which Current must return there.
        EXPECT_EQ(sp.Current(), sp.Text().c_str()[c.pos - 1]);
    }
    TStringParser sp(u"ab  \n");
    sp.Skip(4);
    sp.SkipEndBlanks();
    EXPECT_TRUE(sp.Empty());
    String s;
    sp.ReadLn(s);
    EXPECT_EQ(s, u"");
    EXPECT_EQ(sp.Pos(), 3);
}

TEST(StringParserText, Operands)
{
    struct Case {
        const char16_t* text;
        const char16_t* s;
        bool quoted, attribute;
        const char16_t* rest;
    };
    const Case cases[] = {
        { u"@id='x'", u"id", false, true, u"='x'" },
        { u"'a b'!=c", u"a b", true, false, u"!=c" },
        { u"\"it's\" x", u"it's\" ", true, false, u"" }, // one shared quote flag
        { u"x[@a='1' and b]>2", u"x[@a='1' and b]", false, false, u">2" },
        { u"name", u"name", false, false, u"" },
        { u"'", u"", true, false, u"" },
    };
    for (const Case& c : cases) {
        TStringParser sp(c.text);
        String s;
        // The quoted flag starts as the opposite of the expected value, which proves that
        // ReadOperand writes it either way. The attribute flag starts false because the reader
        // leaves it alone for an operand without "@"; callers have to clear it before each call.
        bool quoted = !c.quoted, attribute = false;
        sp.ReadOperand(s, quoted, attribute);
        EXPECT_EQ(s, c.s) << Utf8(c.text);
        EXPECT_EQ(quoted, c.quoted) << Utf8(c.text);
        EXPECT_EQ(attribute, c.attribute) << Utf8(c.text);
        EXPECT_EQ(sp.Tail(), c.rest) << Utf8(c.text);
    }
    TStringParser sp(u"x");
    String s;
    bool quoted = true, attribute = true;
    sp.ReadOperand(s, quoted, attribute);
    EXPECT_TRUE(attribute) << "left as it was";
    EXPECT_FALSE(quoted);
}

TEST(StringParserText, ThroughTheInterface)
{
    // The raw pointer is kept only to ask for RefCount and must not be deleted by hand, since the
    // IPtr handles own the object. Both handles share one cursor: the word read through the second
    // starts after the 12 read through the first.
    auto* object = new TStringParser(u"12 ab");
    plat::IPtr<IStringParser> sp(object);
    plat::IPtr<IStringParser> second = sp;
    EXPECT_EQ(object->RefCount(), 2);
    EXPECT_EQ(sp->ReadInt(), 12);
    String s;
    second->ReadWord(s, true);
    EXPECT_EQ(s, u"ab");
    sp->Init(u"x");
    EXPECT_EQ(second->Current(), u'x');
    sp.reset();
    // The second handle still holds the object here, which keeps the raw pointer valid after the
    // first is reset.
    EXPECT_EQ(object->RefCount(), 1);
}

// Texts built piece by piece: growth in place, the buffers kept for the next
// large text, and values that stay apart however they grow.

#include "helpers.h"

#include "qzscriptparse/textgrowth.h"

using namespace qz;
using namespace qztest;

namespace {

// A script text that builds s (and a big one, past the size whose buffers are
// kept, when Pieces is large) before the case runs.
std::string Built(int Pieces)
{
    return "procedure p(v: string); begin v += '!'; r := v end;\n"
           "procedure q(var v: string); begin v += '?' end;\n"
           "var a: array of string; i: integer;\n"
           "begin SetLength(a, 2); s := ''; for i := 1 to "
        + std::to_string(Pieces) + " do s += 'ab'; ";
}

String Ab(int Pieces, const char16_t* Tail = u"")
{
    String s;
    for (int i = 0; i < Pieces; ++i)
        s += u"ab";
    return s + Tail;
}

} // namespace

TEST(TextBuilding, AGrownTextNeverChangesAnotherHolders)
{
    // Every holder of a text keeps its own value: another variable, an array
    // element, a value parameter; a var parameter is the caller's text. Run
    // short and long (the long ones grow into a buffer a dead text left).
    const struct {
        const char* Case;
        const char16_t* Var;
        const char16_t* Tail; // what Var holds after the built pieces
    } cases[] = {
        { "t := s; s += 'x'; s := s + 'y'", u"t", u"" },
        { "t := s; s += 'x'; s := s + 'y'", u"s", u"xy" },
        { "t := s; t += 'x'", u"s", u"" },
        { "a[0] := s; s += 'x'; z := a[0]", u"z", u"" },
        { "a[0] := s; a[0] += 'x'; a[1] := a[0]; a[1] += 'y'", u"s", u"" },
        { "a[0] := s; a[0] += 'x'; a[1] := a[0]; a[1] += 'y'; z := a[0]", u"z", u"x" },
        { "a[0] := s; a[0] += 'x'; a[1] := a[0]; a[1] += 'y'; z := a[1]", u"z", u"xy" },
        { "p(s)", u"s", u"" },
        { "p(s)", u"r", u"!" },
        { "q(s)", u"s", u"?" },
        { "t := s; s += s; if s = t + t then s := t", u"s", u"" },
        { "t := s; s += s", u"t", u"" },
    };
    for (const int pieces : { 3, 40000 }) {
        // A dead text of this size leaves its buffer for the long cases.
        RunScript((Built(pieces) + "end").c_str());
        for (const auto& c : cases) {
            auto p = RunScript((Built(pieces) + c.Case + " end").c_str());
            const String got = p->GetVar(c.Var).AsString();
            EXPECT_TRUE(got == Ab(pieces, c.Tail))
                << c.Case << " with " << pieces << " pieces: " << got.size() << " units";
        }
    }
}

TEST(TextBuilding, ADeadLargeTextServesTheNextOneBuilt)
{
    // The next text takes the buffer with what it builds itself and nothing
    // the dead one held; it comes back when that text dies.
    RunScript("s := ''; for i := 1 to 100000 do s := s + 'ab'");
    const TKeptTextBuffers before = KeptTextBuffers();
    ASSERT_GE(before.Bytes, size_t(400000));
    auto p = RunScript("s := 'c'; for i := 1 to 40000 do s := s + 'de'; n := Length(s)");
    EXPECT_LT(KeptTextBuffers().Bytes, before.Bytes) << "the growing text took a kept buffer";
    String want = u"c";
    for (int i = 0; i < 40000; ++i)
        want += u"de";
    EXPECT_TRUE(p->GetVar(u"s").AsString() == want);
    EXPECT_EQ(p->GetVar(u"n").AsInteger(), 80001);
    p.reset();
    EXPECT_EQ(KeptTextBuffers().Bytes, before.Bytes);
}

TEST(TextBuilding, WhatIsKeptIsBounded)
{
    // Two buffers at most, 16 MB together, none small; a larger one takes
    // the place of the smallest; a text takes only a buffer it needs at
    // least a 64th of. Reserved, not written: no page of these is touched.
    auto keep = [](size_t Units) {
        String s;
        s.reserve(Units);
        KeepTextBuffer(s);
        EXPECT_TRUE(s.empty());
    };
    const size_t m = size_t(1) << 20; // units of 2 bytes
    keep(3 * m);
    keep(3 * m);
    EXPECT_EQ(KeptTextBuffers().Count, 2u);
    const size_t two = KeptTextBuffers().Bytes;
    EXPECT_GE(two, 12 * m);
    keep(1 * m); // smaller than both
    keep(9 * m); // 18 MB alone
    keep(1000); // too small to keep
    EXPECT_EQ(KeptTextBuffers().Bytes, two);
    keep(3 * m + m / 2); // replaces one of 3M: 13 MB together
    EXPECT_EQ(KeptTextBuffers().Count, 2u);
    EXPECT_GT(KeptTextBuffers().Bytes, two);

    String small(40000, u'x');
    AppendText(small, u"y"); // 3M / 64 is more than it needs: grows as usual
    EXPECT_LT(small.capacity(), m);
    EXPECT_EQ(KeptTextBuffers().Count, 2u);

    String grow(100000, u'x');
    AppendText(grow, grow); // the piece is the text itself
    EXPECT_GE(grow.capacity(), 3 * m);
    EXPECT_LT(grow.capacity(), 3 * m + m / 2) << "the smaller kept buffer that fits";
    EXPECT_TRUE(grow == String(200000, u'x'));
    EXPECT_EQ(KeptTextBuffers().Count, 1u);
    KeepTextBuffer(grow);
    EXPECT_EQ(KeptTextBuffers().Count, 2u);
}

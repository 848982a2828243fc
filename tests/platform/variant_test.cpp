// The Variant model against the run-time library whose rules it follows:
// a table of operations is computed here and by a Free Pascal program (the
// oracle), and the texts and type codes must agree. Without the compiler
// the oracle test skips; the expected values of the table stand beside each
// case, so the table itself still runs.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

#include "platform/core/datetime.h"
#include "platform/core/objhandle.h"
#include "platform/core/variant.h"

using namespace plat;

namespace {

// Carries the same one-letter name as its twin in the Pascal program, as do the two builders
// below, so a case's Pascal text and its C++ lambda read alike.
Variant I(int32_t v)
{
    return Variant(v);
}
Variant D(double v)
{
    return Variant(v);
}
Variant S(const char16_t* v)
{
    return Variant(String(v));
}

// One operation held twice: as Pascal source for the oracle and as a callable for this library.
// The callable is run by the tests and not while the table is built, so an operation that raises
// affects its own case alone.
struct TCase {
    // Pasted unchanged into the generated program. Its first letters also decide there whether a
    // type code is printed, see PascalProgram.
    const char* Pascal; // an expression of type Variant (or string for text results)
    std::function<String()> Ours;
    // Checked against Ours in the first test. The oracle's output is compared with Oracle or Ours,
    // not with this.
    const char* Expected; // "text : type", "text" for string results, or "raise"
    // What the oracle prints where our model keeps the Parts' rule instead.
    const char* Oracle = nullptr;
};

// Must produce the same layout as the Pascal Show, since the lines are compared as whole strings.
// An integer 3 gives "3 : 3"; Null has an empty text and gives " : 1".
String Show(const Variant& v)
{
    return v.AsString() + u" : " + IntToStr(v.VType());
}

// Wraps a Variant operation so that a raised Exception becomes the text "raise", the word the
// Pascal program prints from its except branch. Failure is thereby compared like a normal result.
std::function<String()> V(std::function<Variant()> f)
{
    // Captured by copy: the closure lives on in the static table long after the parameter is gone.
    return [f] {
        try {
            return Show(f());
        } catch (const Exception&) {
            return String(u"raise");
        }
    };
}

// Counterpart for operations that yield a plain text: no type code is added, which matches
// ShowText in the Pascal program.
std::function<String()> T(std::function<String()> f)
{
    return [f] {
        try {
            return f();
        } catch (const Exception&) {
            return String(u"raise");
        }
    };
}

// Works on a local copy because StrDelete changes its argument in place. Positions count from 1:
// deleting 3 from position 2 of "abcdef" leaves "aef". Position 0 or one past the end changes
// nothing, and a count that runs over the end is cut off there, so (5, 10) leaves "abcd".
String Deleted(const char16_t* s, int i, int n)
{
    String r = s;
    StrDelete(r, i, n);
    return r;
}

// The new text goes in front of the 1-based position: 3 gives "abXYcdef". Positions outside the
// text are moved to the nearest end, so 0 puts it first and 99 puts it last.
String Inserted(const char16_t* src, const char16_t* s, int i)
{
    String r = s;
    StrInsert(src, r, i);
    return r;
}

// Both tests and PascalProgram walk this one list. Its order matters: line n of the oracle's
// output is taken as the answer to case n, so a case must print exactly one line.
const std::vector<TCase>& Cases()
{
    // Some results need a word. Integer sums that leave 32 bits widen to type 20 instead of
    // wrapping. True counts as -1, so True + 1 is 0. Fractions round to the nearest integer and
    // halves to the even one: 2.5 gives 2, 3.5 gives 4, and 7.5 div 2 is 8 div 2 = 4. Narrowing
    // casts keep the low bits: 300 - 256 = 44, 200 - 256 = -56, 70000 - 65536 = 4464. '10' > '9'
    // is False between two texts but True once one side is a number.
    static const std::vector<TCase> cases = {
        { "S('5') + I(3)", V([] { return VarAdd(S(u"5"), I(3)); }), "8 : 5" },
        { "I(3) + S('5')", V([] { return VarAdd(I(3), S(u"5")); }), "8 : 5" },
        // Two UTF-16 strings concatenate to a UTF-16 string (Free Pascal
        // answers with an OLE string).
        { "S('a') + S('b')", V([] { return VarAdd(S(u"a"), S(u"b")); }), "ab : 258", "ab : 8" },
        { "I(2147483647) + I(1)", V([] { return VarAdd(I(2147483647), I(1)); }), "2147483648 : 20" },
        { "I(-2147483647-1) - I(1)", V([] { return VarSub(I(INT32_MIN), I(1)); }), "-2147483649 : 20" },
        { "I(65536) * I(65536)", V([] { return VarMul(I(65536), I(65536)); }), "4294967296 : 20" },
        { "I(7) / I(2)", V([] { return VarDiv(I(7), I(2)); }), "3.5 : 5" },
        { "I(6) / I(3)", V([] { return VarDiv(I(6), I(3)); }), "2 : 5" },
        { "I(7) div I(2)", V([] { return VarIntDiv(I(7), I(2)); }), "3 : 3" },
        { "I(-7) div I(2)", V([] { return VarIntDiv(I(-7), I(2)); }), "-3 : 3" },
        { "I(7) mod I(2)", V([] { return VarMod(I(7), I(2)); }), "1 : 3" },
        { "I(-7) mod I(2)", V([] { return VarMod(I(-7), I(2)); }), "-1 : 3" },
        { "D(7.5) div I(2)", V([] { return VarIntDiv(D(7.5), I(2)); }), "4 : 3" },
        { "I(1) div I(0)", V([] { return VarIntDiv(I(1), I(0)); }), "raise" },
        { "I(5) - D(2.5)", V([] { return VarSub(I(5), D(2.5)); }), "2.5 : 5" },
        { "D(2.5) * I(2)", V([] { return VarMul(D(2.5), I(2)); }), "5 : 5" },
        { "S('3') * I(2)", V([] { return VarMul(S(u"3"), I(2)); }), "6 : 5" },
        { "D(1) / D(3)", V([] { return VarDiv(D(1), D(3)); }), "0.333333333333333 : 5" },
        { "D(1e20)", V([] { return D(1e20); }), "1E20 : 5" },
        { "Variant(True) + I(1)", V([] { return VarAdd(Variant(true), I(1)); }), "0 : 3" },
        { "Variant(True) and Variant(False)", V([] { return VarAnd(Variant(true), Variant(false)); }),
            "False : 11" },
        { "I(5) and I(3)", V([] { return VarAnd(I(5), I(3)); }), "1 : 3" },
        { "I(5) or I(3)", V([] { return VarOr(I(5), I(3)); }), "7 : 3" },
        { "I(5) xor I(3)", V([] { return VarXor(I(5), I(3)); }), "6 : 3" },
        { "not I(5)", V([] { return VarNot(I(5)); }), "-6 : 3" },
        { "-I(5)", V([] { return VarNeg(I(5)); }), "-5 : 3" },
        { "I(1) shl I(4)", V([] { return VarShl(I(1), I(4)); }), "16 : 3" },
        { "I(256) shr I(4)", V([] { return VarShr(I(256), I(4)); }), "16 : 3" },
        { "Null + I(1)", V([] { return VarAdd(Variant::Null(), I(1)); }), " : 1" },
        { "S('abc') + I(1)", V([] { return VarAdd(S(u"abc"), I(1)); }), "raise" },
        { "Variant(S('abc') < S('abd'))", V([] { return Variant(VarCompare(S(u"abc"), S(u"abd")) < 0); }),
            "True : 11" },
        { "Variant(S('10') > I(9))", V([] { return Variant(VarCompare(S(u"10"), I(9)) > 0); }), "True : 11" },
        { "Variant(S('10') > S('9'))", V([] { return Variant(VarCompare(S(u"10"), S(u"9")) > 0); }), "False : 11" },
        { "Variant(I(1) = D(1.0))", V([] { return Variant(VarEquals(I(1), D(1.0))); }), "True : 11" },
        { "Variant(S('1') = I(1))", V([] { return Variant(VarEquals(S(u"1"), I(1))); }), "True : 11" },
        { "Variant(Null = Null)", V([] { return Variant(VarEquals(Variant::Null(), Variant::Null())); }),
            "True : 11" },
        { "VarAsType(I(300), varByte)", V([] { return I(300).AsType(varByte); }), "44 : 17" },
        { "VarAsType(I(200), varShortInt)", V([] { return I(200).AsType(varShortInt); }), "-56 : 16" },
        { "VarAsType(I(-1), varLongWord)", V([] { return I(-1).AsType(varLongWord); }), "4294967295 : 19" },
        { "VarAsType(I(70000), varSmallint)", V([] { return I(70000).AsType(varSmallint); }), "4464 : 2" },
        { "VarAsType(D(2.5), varInteger)", V([] { return D(2.5).AsType(varInteger); }), "2 : 3" },
        { "VarAsType(D(3.5), varInteger)", V([] { return D(3.5).AsType(varInteger); }), "4 : 3" },
        { "VarAsType(S('12'), varInteger)", V([] { return S(u"12").AsType(varInteger); }), "12 : 3" },
        { "VarAsType(S('x'), varInteger)", V([] { return S(u"x").AsType(varInteger); }), "raise" },
        { "VarToStr(Variant(True))", T([] { return Variant(true).AsType(varUString).RawString(); }), "True" },
        { "VarToStr(D(0.1))", T([] { return D(0.1).AsString(); }), "0.1" },
        { "VarAsType(I(4294967295 and $FFFFFFFF), varLongWord) + I(1)",
            V([] { return VarAdd(Variant::FromLongWord(4294967295u), I(1)); }), "4294967296 : 20" },
        { "DelStr('abcdef', 2, 3)", T([] { return Deleted(u"abcdef", 2, 3); }), "aef" },
        { "DelStr('abcdef', 0, 2)", T([] { return Deleted(u"abcdef", 0, 2); }), "abcdef" },
        { "DelStr('abcdef', 5, 10)", T([] { return Deleted(u"abcdef", 5, 10); }), "abcd" },
        { "DelStr('abcdef', 7, 1)", T([] { return Deleted(u"abcdef", 7, 1); }), "abcdef" },
        { "InsStr('XY', 'abcdef', 3)", T([] { return Inserted(u"XY", u"abcdef", 3); }), "abXYcdef" },
        { "InsStr('XY', 'abcdef', 0)", T([] { return Inserted(u"XY", u"abcdef", 0); }), "XYabcdef" },
        { "InsStr('XY', 'abcdef', 99)", T([] { return Inserted(u"XY", u"abcdef", 99); }), "abcdefXY" },
        { "Format('%d-%s', [5, 'x'])", T([] { return Format(u"%d-%s", { 5, u"x" }); }), "5-x" },
        { "Format('%5.2f|%X|%s', [3.14159, 255, 'q'])",
            T([] { return Format(u"%5.2f|%X|%s", { 3.14159, 255, u"q" }); }), " 3.14|FF|q" },
        { "Format('%-4s|%.3d', ['ab', 7])", T([] { return Format(u"%-4s|%.3d", { u"ab", 7 }); }), "ab  |007" },
    };
    return cases;
}

// Writes the oracle's source: helpers named as in the case texts, then one guarded statement per
// case in table order.
std::string PascalProgram()
{
    std::ostringstream p;
    p << "{$mode delphiunicode}\nprogram oracle;\nuses cwstring, variants, sysutils;\n"
         "function I(v: Integer): Variant; begin Result := v; end;\n"
         "function D(v: Double): Variant; begin Result := v; end;\n"
         "function S(const v: UnicodeString): Variant; begin Result := v; end;\n"
         "function DelStr(s: UnicodeString; i, n: Integer): UnicodeString; begin Delete(s, i, n); Result := s; end;\n"
         "function InsStr(const src: UnicodeString; s: UnicodeString; i: Integer): UnicodeString;"
         " begin Insert(src, s, i); Result := s; end;\n"
         "procedure Show(const v: Variant); begin writeln(VarToStr(v), ' : ', VarType(v)); end;\n"
         "procedure ShowText(const s: UnicodeString); begin writeln(s); end;\n"
         "begin\n";
    // Each case has its own try, so one that raises still prints its line and the program goes on
    // to the next. Without that, later lines would be matched with the wrong cases.
    for (const TCase& c : Cases()) {
        const std::string e = c.Pascal;
        // rfind with position 0 tests for a prefix. A case wrapped with T has to start with one of
        // these four names; otherwise Show would append " : type" to the oracle's line and the
        // comparison would fail. "VarAsType" matches none of them and is shown with its type.
        const bool text = e.rfind("DelStr", 0) == 0 || e.rfind("InsStr", 0) == 0 || e.rfind("Format", 0) == 0
            || e.rfind("VarToStr", 0) == 0;
        // The expression is evaluated as an argument, before the procedure writes anything, so a
        // raise in it leaves no half-written line.
        p << "  try " << (text ? "ShowText(" : "Show(") << e << "); except writeln('raise'); end;\n";
    }
    p << "end.\n";
    return p.str();
}

// The command goes through the shell, which returns a non-zero status when it cannot find the
// program, so a missing compiler gives false.
bool HaveFpc()
{
    return std::system("fpc -iV > /dev/null 2>&1") == 0;
}

} // namespace

// Needs no compiler. EXPECT lets the loop go on after a mismatch, so one run reports each
// differing case by its Pascal text.
TEST(Variant, TableGivesTheRunTimeLibraryResults)
{
    for (const TCase& c : Cases())
        EXPECT_EQ(StringToUTF8(c.Ours()), c.Expected) << c.Pascal;
}

TEST(Variant, FreePascalAgreesWithTheTable)
{
    // The skip leaves the test here, before a directory is made.
    if (!HaveFpc())
        GTEST_SKIP() << "fpc is not installed";
    namespace fs = std::filesystem;
    // The process id keeps test runs that go on at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("qz_variant_oracle_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        // The stream is a temporary that is closed at the end of this statement, so the source is
        // complete on disk before the compiler reads it.
        std::ofstream(dir / "oracle.pas") << PascalProgram();
    }
    // Chained with &&, so the status is zero only if directory change, build and run all succeed.
    // The quotes allow a temporary path with spaces.
    const std::string cmd = "cd '" + dir.string() + "' && fpc -O1 oracle.pas > build.log 2>&1 && ./oracle > out.txt";
    // A failure returns before the clean-up below, which leaves oracle.pas and build.log behind to
    // look at.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "the oracle program did not build or run";
    std::ifstream out(dir / "out.txt");
    std::string line;
    for (const TCase& c : Cases()) {
        // Fatal, because once the output runs short there is nothing left to compare the remaining
        // cases with.
        ASSERT_TRUE(std::getline(out, line)) << c.Pascal;
        // Where the two models differ on purpose the Oracle text takes over: joining 'a' and 'b'
        // gives type 258 here and 8 there.
        EXPECT_EQ(line, c.Oracle ? std::string(c.Oracle) : StringToUTF8(c.Ours())) << c.Pascal;
    }
    fs::remove_all(dir);
}

TEST(Variant, ArraysAreValuesCopiedOnChange)
{
    // Low bound 0 and three elements, so the valid indexes are 0 to 2, each starting as integer 0.
    Variant a = Variant::MakeArray(0, 3, varInteger);
    Variant b = a;
    // Writing through the returned reference must first part b from a; otherwise a's element 1
    // would read 7 as well.
    b.MutableElement(1) = Variant(int32_t(7));
    EXPECT_EQ(a.Element(1).AsInteger(), 0);
    EXPECT_EQ(b.Element(1).AsInteger(), 7);
    // The low bound stays 0, so length 5 means high bound 4. Added elements take the array's
    // element type instead of being empty.
    b.SetLength(5);
    EXPECT_EQ(b.HighBound(), 4);
    EXPECT_EQ(b.Element(4).VType(), varInteger);
    // Growing b left a with its three elements, so index 3 is still out of range here.
    EXPECT_THROW(a.Element(3), ERangeError);
}

TEST(Variant, TextsAreSharedUntilOneChanges)
{
    Variant a(String(u"a text longer than a short string's buffer"));
    Variant b = a;
    EXPECT_FALSE(a.OwnsTextAlone());
    // Write access to the text has to give b a copy of its own first. After that a is the sole
    // holder again, as checked below.
    b.RawStringRef() += u"!";
    EXPECT_EQ(a.AsString(), u"a text longer than a short string's buffer");
    EXPECT_EQ(b.AsString(), u"a text longer than a short string's buffer!");
    EXPECT_TRUE(a.OwnsTextAlone());
    // A number written over a text lets the text go; a text over a number
    // takes it back.
    b.SetRawInt(5);
    b.Retype(varInteger);
    EXPECT_EQ(b.AsInteger(), 5);
    EXPECT_EQ(b.RawString(), u"");
    b = a;
    // a gives up its share, yet b must keep the text. It also leaves b as sole holder, which the
    // buffer check below relies on.
    a = Variant(int32_t(1));
    EXPECT_EQ(b.AsString(), u"a text longer than a short string's buffer");
    // An empty text over a text of its own keeps the buffer for the next.
    const size_t room = b.RawStringRef().capacity();
    b = Variant(String());
    EXPECT_EQ(b.VType(), varUString);
    EXPECT_EQ(b.RawStringRef().capacity(), room);
    // U+0100 does not fit in one byte and turns into a question mark, while the b after it is
    // kept.
    EXPECT_EQ(Variant::FromAnsi(u"\u0100b").AsString(), u"?b");
    Variant& same = b;
    // Self-assignment through a reference: source and target are one object, and its value must
    // survive.
    b = same;
    EXPECT_EQ(b.AsString(), u"");
}

TEST(Variant, ObjectReferencesAreHandlesThatGoStale)
{
    auto* o = new TObject;
    // The Variant holds a handle and does not own the object, so the test deletes it itself and v
    // outlives it.
    const Variant v = Variant::FromObject(o);
    EXPECT_EQ(v.VType(), varObject);
    EXPECT_EQ(v.ObjectOrNil(), o);
    EXPECT_NE(v.Handle(), uint64_t(reinterpret_cast<uintptr_t>(o))) << "a handle is no address";
    delete o;
    // Starts as true so that the false checked below must have come from Resolve.
    bool alive = true;
    EXPECT_EQ(TObjectHandles::Resolve(v.Handle(), &alive), nullptr);
    EXPECT_FALSE(alive);
    // A new object in the freed slot does not answer to the old handle.
    auto* n = new TObject;
    // The allocator may hand out the old address again. v must still resolve to nil, which a
    // stored pointer could not ensure.
    const Variant w = Variant::FromObject(n);
    EXPECT_EQ(v.ObjectOrNil(), nullptr);
    EXPECT_EQ(w.ObjectOrNil(), n);
    delete n;
}

TEST(Variant, DatesAsTextShowTheirTimeOnlyWhenThereIsOne)
{
    using plat::Variant;
    // Whole days are the integer part and the time is the fraction. 09:05:04 is 32704 of 86400
    // seconds, about 0.3785, and a fraction of zero leaves the time out of the text.
    const plat::TDateTime day = plat::EncodeDate(2026, 3, 7);
    EXPECT_EQ(plat::StringToUTF8(Variant::FromDate(day).AsString()), "2026-03-07");
    EXPECT_EQ(plat::StringToUTF8(Variant::FromDate(day + plat::EncodeTime(9, 5, 4, 0)).AsString()),
        "2026-03-07 09:05:04");
}

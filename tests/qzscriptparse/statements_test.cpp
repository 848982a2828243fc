// Statements: sequences, assignment, if, loops, flow control, case, try
// and raise, and the inline if and case.

#include <atomic>
#include <chrono>
#include <thread>

#include "helpers.h"

using namespace qz;
using namespace qztest;

namespace {

// A table of scripts (each between Before and After) and the text of a
// variable's value after each one runs.
struct TValueCase {
    const char* Script;
    const char16_t* Var;
    const char16_t* Expected;
};

void ExpectValues(std::initializer_list<TValueCase> Cases, const std::string& Before = "",
    const std::string& After = "")
{
    for (const auto& c : Cases)
        EXPECT_EQ(Value((Before + c.Script + After).c_str(), c.Var).AsString(), c.Expected) << c.Script;
}

} // namespace

TEST(Loops, CountingLoopsAndTheirVariable)
{
    const struct {
        const char* Source;
        const char* Passes;
        int Final;
    } cases[] = {
        { "i := 7; for i := 1 to 0 do s := s + IntToStr(i);", "", 7 },
        { "for i := 3 downto 1 do s := s + IntToStr(i);", "321", 1 },
        { "for i := 1 to 3 do s := s + IntToStr(i);", "123", 4 },
        { "for i := 1 to 5 do begin s := s + IntToStr(i) + ','; if i = 1 then i := 10 end;", "1,11,12,13,14,", 15 },
        { "n := 3; for i := 1 to n do begin s := s + IntToStr(i); n := 10 end;", "123", 4 },
        { "for i := 1 to 3 do ;", "", 4 },
    };
    for (const auto& c : cases) {
        auto p = RunScript((std::string("function IntToStr(v): string; begin result := Format('%d', [v]) end;\n"
                                  "s := '';") + c.Source).c_str());
        EXPECT_EQ(plat::StringToUTF8(p->GetVar(u"s").AsString()), c.Passes) << c.Source;
        EXPECT_EQ(p->GetVar(u"i").AsInteger(), c.Final) << c.Source;
    }
}

TEST(Loops, CollectionLoops)
{
    auto p = RunScript("s := ''; for c in 'abc' index k do s := s + c + Format('%d', [k]);\n"
                 "t := 0; for v in [5, 6, 7] index j do t := t + v * 10 + j;");
    EXPECT_EQ(p->GetVar(u"s").AsString(), u"a1b2c3");
    EXPECT_EQ(p->GetVar(u"t").AsInteger(), 50 + 60 + 1 + 70 + 2);
    EXPECT_EQ(ErrorOf("for v in 5 do x := v;").rfind("No enumerator found for simple type 3 at line 0", 0), 0u);
}

TEST(Loops, WhileRepeatBreakContinue)
{
    auto p = RunScript("i := 0; n := 0; while i < 10 do begin i := i + 1; if i mod 2 = 0 then continue; "
                 "for j := 1 to 100 do if j = 3 then break; n := n + j end;\n"
                 "k := 0; repeat k := k + 1 until k >= 4;");
    EXPECT_EQ(p->GetVar(u"n").AsInteger(), 15) << "break leaves only the for";
    EXPECT_EQ(p->GetVar(u"k").AsInteger(), 4);
}

TEST(FlowControl, ExitWithAValue)
{
    auto p = RunScript("function f(x: integer): integer; begin while true do exit(42); result := 0 end; y := f(1);");
    EXPECT_EQ(p->GetVar(u"y").AsInteger(), 42);
    EXPECT_EQ(ErrorOf("exit(42);"), "No Result variable found for exit()");
    TQzScriptParser q(U8("begin continue end"));
    q.Parse();
    try {
        q.Compile();
        FAIL();
    } catch (const EParserError& e) {
        EXPECT_EQ(plat::StringToUTF8(e.Message()), "BREAK/CONTINUE should be used inside loop only");
    }
    TQzScriptParser line(U8("while true do\n  break;"));
    line.Parse();
    EXPECT_FALSE(line.MainUnit->HasCodeAt(1)) << "a line holding only break is no stoppable line";
    EXPECT_TRUE(line.MainUnit->HasCodeAt(0));
}

TEST(IfStatements, ElseAfterSemicolonBelongsToNothing)
{
    EXPECT_EQ(Value("x := 1; if x = 1 then y := 'a' else y := 'b';", u"y").AsString(), u"a");
    EXPECT_EQ(ErrorOf("x := 1; if x = 1 then y := 'a'; else y := 'b';"), "Unexpected token else at line 1");
    EXPECT_EQ(Value("x := 2; x += 3; x -= 1; x *= 4;", u"x").AsInteger(), 16);
    auto p = RunScript("var i: integer = 7; begin i := i / 2 end");
    EXPECT_EQ(p->GetVar(u"i").VType(), plat::varInteger);
    EXPECT_EQ(p->GetVar(u"i").AsInteger(), 4) << "the quotient 3.5 stored back as Integer";
    // "/=" is no compound assignment: the tokenizer reads "/" and "=".
    EXPECT_EQ(ErrorOf("i := 8; i /= 2;"), "Error in expression at line 0 \r\n");
}

TEST(AssignStatements, AppendingForms)
{
    // "+=" and "v := v + piece" grow the text in place: the copy another
    // variable took keeps its value, and what is no text adds as before.
    ExpectValues({
        { "s := 'ab'; t := s; s += 'cd'; u := 'ef'; s += u; s := s + 'g';", u"s", u"abcdefg" },
        { "s := 'ab'; t := s; s += 'cd'; t := t + 'x';", u"t", u"abx" },
        { "s := 'a'; s += IntToStr(5) + 'b'; s := s + IntToStr(6) + 'c';", u"s", u"a5b6c" },
        { "s := 'keep'; s += case 9 of 1: 'one' end;", u"s", u"keep" },
        { "n := 2; n += 3 * 2; n := n + 1;", u"n", u"9" },
        { "n := 1.5; n += 1;", u"n", u"2.5" },
    });
}

TEST(AssignStatements, ArrayElementsOnTheNumberPath)
{
    // Elements read and written where numbers are computed directly: what
    // is no number, an index out of bounds and a shared array take the
    // general way, with its results and errors.
    const char* decl = "var a, b: array of integer; f: array of boolean; t: array of string; i, n: integer; s: string;\n"
                       "begin SetLength(a, 3); SetLength(f, 3); SetLength(t, 3); ";
    ExpectValues({
        { "for i := 0 to 2 do a[i] := i * 10; n := a[1] + a[2] * 2", u"n", u"50" },
        { "a[0] := 4; b := a; b[0] := 5; n := a[0] * 10 + b[0]", u"n", u"45" },
        { "for i := 0 to 2 do f[i] := i >= 1; n := 0; for i := 0 to 2 do if f[i] then n := n + 1", u"n", u"2" },
        { "a[2] := 7; i := 2; f[1] := a[i] = 7; s := 'no'; if f[1] then s := 'yes'", u"s", u"yes" },
        { "t[0] := 'x'; t[1] := 'y'; s := ''; for i := 0 to 1 do s := s + t[i]", u"s", u"xy" },
        { "a[1] := 3; a[1] := 'z'; s := a[1]", u"s", u"z" },
        { "i := 0; while a[i] = 0 do begin a[i] := 1; if i < 2 then i := i + 1 end; n := i", u"n", u"2" },
    }, decl, " end");
    EXPECT_EQ(ErrorOf((std::string(decl) + "n := a[3] + 1 end").c_str()).rfind("Array index 3 out of bounds", 0), 0u);
    EXPECT_EQ(ErrorOf((std::string(decl) + "i := -1; a[i] := 2 end").c_str()).rfind("Array index -1 out of bounds", 0),
        0u);
}

TEST(AssignStatements, NumberShapesGiveTheGeneralResults)
{
    // One value, "x op y", "a[i]" and "a[i] op y" are computed on native
    // numbers without the step loop; Booleans, mixed kinds, elements that
    // are no number, results that widen and errors must come out as the
    // general steps give them.
    const char* decl = "var a: array of integer; f: array of boolean; v: array of variant; i, n, m: integer;\n"
                       "b, c: boolean; d: double; s: string;\n"
                       "begin SetLength(a, 3); SetLength(f, 3); SetLength(v, 3); a[1] := 5; a[2] := -7; f[2] := true;\n"
                       "v[0] := 2.5; v[1] := 'q'; v[2] := true; i := 1; n := 0; m := -2147483647 - 1; b := true;\n"
                       "c := false; d := 1.5; s := '7'; ";
    ExpectValues({
        { "r := b xor c", u"r", u"True" },
        { "r := b = c", u"r", u"False" },
        { "r := d + i", u"r", u"2.5" },
        { "r := i + s", u"r", u"8" },
        { "r := b or i", u"r", u"True" },
        { "r := i = b", u"r", u"False" },
        { "r := m - 1", u"r", u"2147483647" },
        { "r := m div -1", u"r", u"2147483648" },
        { "r := a[i] div 2", u"r", u"2" },
        { "r := a[2] mod 4", u"r", u"-3" },
        { "r := a[i] + d", u"r", u"6.5" },
        { "r := a[i] = b", u"r", u"False" },
        { "r := f[2] and b", u"r", u"True" },
        { "r := f[i] or c", u"r", u"False" },
        { "r := v[0] + 1", u"r", u"3.5" },
        { "r := v[2] and b", u"r", u"True" },
        { "r := v[1]", u"r", u"q" },
        { "r := -i + a[1]", u"r", u"4" },
        { "r := i * i <= a[1]", u"r", u"True" },
        // A literal alone, stored into a variable, an element of its own
        // type or of another, and read as a condition.
        { "r := 5", u"r", u"5" },
        { "r := true", u"r", u"True" },
        { "n := 7; r := n", u"r", u"7" },
        { "f[0] := true; r := f[0] and f[2]", u"r", u"True" },
        { "v[0] := false; r := v[0]", u"r", u"False" },
        { "v[1] := 4; r := v[1] + 1", u"r", u"5" },
        { "a[i] := 9; r := a[1] * 2", u"r", u"18" },
        { "r := 0; if true then r := 1; while false do r := 2", u"r", u"1" },
    }, decl, " end");
    EXPECT_EQ(ErrorOf((std::string(decl) + "a[3] := 1 end").c_str()).rfind("Array index 3 out of bounds", 0), 0u);
    EXPECT_EQ(ErrorOf((std::string(decl) + "f[-1] := false end").c_str()).rfind("Array index -1 out of bounds", 0),
        0u);
    EXPECT_EQ(ErrorOf((std::string(decl) + "r := a[i] div n end").c_str()).rfind("Division by zero", 0), 0u);
    EXPECT_EQ(ErrorOf((std::string(decl) + "r := v[1] + i end").c_str()).rfind("Invalid variant type cast", 0), 0u);
    EXPECT_EQ(ErrorOf((std::string(decl) + "r := a[3] < 1 end").c_str()).rfind("Array index 3 out of bounds", 0), 0u);
    // A variable the host answers is asked for its value on every read.
    TQzScriptParser p(U8("var a: array of integer; begin SetLength(a, 2); a[1] := 3; r := h + 1; q := a[h] * 2;"
                         " w := h end"));
    p.fOnGetVar = [](TExVariable& V) {
        if (V.Name == u"h")
            V.FValue = Variant(int32_t(1));
    };
    p.SetVar(u"h", Variant(int32_t(100)));
    p.Parse();
    p.Run();
    EXPECT_EQ(p.GetVar(u"r").AsInteger(), 2);
    EXPECT_EQ(p.GetVar(u"q").AsInteger(), 6);
    EXPECT_EQ(p.GetVar(u"w").AsInteger(), 1);
}

TEST(AssignStatements, QuickStatementsGiveWhatAWatchedRunGives)
{
    // While nothing watches a run, assignments, element stores and the
    // conditions of if, while and repeat compute their common shapes in
    // place; a breakpoint anywhere (here on a line never reached) sends
    // them the usual way. Both runs end with the same values and errors.
    const std::string decl = "var a: array of integer; f: array of boolean; v: array of variant;\n"
                             "i, j, n, m, g: integer; b: boolean; d: double; w: byte;\n"
                             "function bump: integer; begin g := g + 1; result := g end;\n"
                             "begin\n"
                             "if false then\n"
                             "  z := 0;\n"
                             "SetLength(a, 4); SetLength(f, 4); SetLength(v, 4); a[1] := 5; a[2] := -7; f[2] := true;\n"
                             "v[0] := 2.5; v[1] := 'q'; v[2] := true; v[3] := 4; i := 1; n := 0; m := 2000000000;\n"
                             "g := 0; b := true; d := 1.5;\n";
    const auto outcome = [&](const char* Body, bool Watched) {
        TQzScriptParser p(U8((decl + Body + "\nend").c_str()));
        std::string r;
        try {
            p.Parse();
            if (Watched && !p.AddBreakPoint(p.MainUnit->ScriptUnitName(), 5, 0, u""))
                return std::string("no breakpoint");
            p.Run();
        } catch (const plat::Exception& e) {
            const std::string m = plat::StringToUTF8(e.Message());
            return "error: " + m.substr(0, m.find(" at line"));
        }
        for (const char16_t* name : { u"r", u"q", u"t" }) {
            const Variant v = p.GetVar(name);
            r += v.IsEmptyOrNull() ? "- " : plat::StringToUTF8(v.AsString()) + ":" + std::to_string(v.VType()) + " ";
        }
        return r;
    };
    const struct {
        const char* Body;
        const char* Expected; // when the case shows a value worth stating
    } cases[] = {
        // Integer arithmetic wraps to 32 bits on both ways.
        { "r := m + m; q := m * 3; t := -m - m", "-294967296:3 1705032704:3 294967296:3 " },
        { "r := i <= n; q := a[i] > 4; t := a[i] = i", nullptr },
        // Integer division, remainder and bitwise operators, and a division
        // by zero, which only the usual way reports.
        { "r := a[2] div 2; q := a[2] mod 3; t := a[1] xor 3", "-3:3 -1:3 6:3 " },
        { "r := m and 255; q := i or 6; t := a[1] div n", nullptr },
        // Targets that take no Integer in place: a Boolean result, a Byte,
        // a Double, a variable that held a text.
        { "n := i < 2; r := n; t := 5; t := i < 2", nullptr },
        { "w := 255; w := w + 1; r := w", nullptr },
        { "d := i + 1; r := d; q := 's'; q := i * 3", nullptr },
        // Elements of another type, Variant elements and Variant values.
        { "f[0] := 5; r := f[0]; f[1] := a[i] = 5; q := f[1]", nullptr },
        { "v[1] := i + 1; r := v[1]; v[3] := v[3] + 1; q := v[3]; t := v[0]", nullptr },
        { "a[3] := 'z'; r := a[3]; a[3] := i; q := a[3]", nullptr },
        // Conditions: an element, an element compared, Variant elements.
        { "j := 0; while a[j] < 5 do j := j + 1; r := j", "1:3 - - " },
        { "j := 3; repeat j := j - 1 until f[j]; r := j", "2:3 - - " },
        { "if v[2] then r := 1 else r := 2; if a[i] then q := 1 else q := 2", nullptr },
        { "j := 0; while v[j] < 3 do j := j + 1; r := j", nullptr },
        { "if v[1] then r := 1", nullptr },
        // A condition whose call changes a variable it reads.
        { "while bump < 3 do n := n + g; r := n; q := g", "3:3 3:3 - " },
        // Real arithmetic, comparisons and "and" on doubles and Integers;
        // two Integers keep their wrapping; a zero divisor.
        { "d := d * 3 + i / 4.0 - 0.125; r := d; d := 2.0 * d - m; q := d", "4.625:5 -1999999990.75:5 - " },
        { "d := m * 2 + 0.5; r := d; d := 0.5 + m * m; q := d", nullptr },
        // Shapes of the integer path on variables that hold Doubles.
        { "d := d + d * d - d; r := d; d := i + n; q := d; if d < d * d then t := d", "2.25:5 1:5 - " },
        { "d := i / n; r := d", nullptr },
        { "d := d / 0.0; r := d", nullptr },
        { "j := 0; while (j < 3) and (d < 100.0) do begin d := d * 2.5; j := j + 1 end; r := d; q := j", nullptr },
        { "if (d = 1.5) or (i > d) then r := 1 else r := 2; if i < d then q := 1; if d <> i then t := 2", nullptr },
        { "q := d; q := q + 1.25; r := q; d := q * 2; t := d", nullptr },
        { "d := 'x'; r := d", nullptr },
        { "d := b; r := d", nullptr },
        // Stores and reads out of bounds.
        { "a[4] := 1", "error: Array index 4 out of bounds" },
        { "j := -1; f[j] := false", "error: Array index -1 out of bounds" },
        { "j := 4; while a[j] < 1 do j := j + 1", "error: Array index 4 out of bounds" },
    };
    for (const auto& c : cases) {
        const std::string plain = outcome(c.Body, false);
        EXPECT_EQ(plain, outcome(c.Body, true)) << c.Body;
        if (c.Expected) {
            EXPECT_EQ(plain, c.Expected) << c.Body;
        }
    }
}

TEST(Loops, QuickBodiesGiveWhatAWatchedRunGives)
{
    // Loops whose bodies are quick assignments and ifs run their passes
    // as one flat list, the hooks tested once per loop, whether the
    // program was compiled first or compiles as it runs; a breakpoint on a
    // line never reached sends them the usual way, and so does a host
    // setter. Every run ends with the same values, errors and writes told.
    const std::string decl = "var a: array of integer; f: array of boolean; v: array of variant;\n"
                             "i, j, n: integer; d: double;\n"
                             "begin\n"
                             "if false then\n"
                             "  z := 0;\n"
                             "SetLength(a, 6); SetLength(f, 6); SetLength(v, 2); v[0] := 2.5; v[1] := 3;\n"
                             "n := 0; d := 0.5; t := 0; r := 0; q := 0;\n";
    enum TWay { wPlain, wCompiled, wWatched };
    const auto outcome = [&](const char* Body, TWay Way, bool Setter) {
        TQzScriptParser p(U8((decl + Body + "\nend").c_str()));
        int writes = 0;
        if (Setter)
            p.fOnSetVar = [&](TExVariable&) { ++writes; };
        std::string r;
        const bool Watched = Way == wWatched;
        try {
            p.Parse();
            if (Way == wCompiled)
                p.Compile();
            if (Watched && !p.AddBreakPoint(p.MainUnit->ScriptUnitName(), 5, 0, u""))
                return std::string("no breakpoint");
            p.Run();
        } catch (const plat::Exception& e) {
            const std::string m = plat::StringToUTF8(e.Message());
            r = "error: " + m.substr(0, m.find(" at line")) + " ";
        }
        for (const char16_t* name : { u"r", u"q", u"t", u"n", u"i", u"j" }) {
            const Variant v = p.GetVar(name);
            r += v.IsEmptyOrNull() ? "- " : plat::StringToUTF8(v.AsString()) + ":" + std::to_string(v.VType()) + " ";
        }
        for (const char16_t* name : { u"a", u"f" }) {
            const Variant v = p.GetVar(name);
            for (int k = 0; k < v.Length(); ++k)
                r += plat::StringToUTF8(v.Element(k).AsString()) + ",";
            r += " ";
        }
        return r + std::to_string(writes);
    };
    const struct {
        const char* Body;
        const char* Expected; // the plain run's values, where worth stating
    } cases[] = {
        // Counting, while and repeat with ifs, else parts and nested ifs.
        { "for i := 0 to 5 do begin a[i] := i * i; if i > 2 then if a[i] > 10 then f[i] := true else n := n + 1 "
          "else r := r + i end",
            "3:3 0:3 0:3 1:3 6:3 - 0,1,4,9,16,25, False,False,False,False,True,True, 0" },
        { "j := 5; while j > 0 do begin if f[j] then q := q + 1 else begin f[j] := true; t := t + j end; j := j - 2 end",
            nullptr },
        { "j := 0; repeat a[j] := j + 1; if j = 3 then r := a[j]; j := j + 1 until a[j - 1] >= 5", nullptr },
        // The body changes the counter; the loop goes on from what it left.
        { "for i := 1 to 9 do begin i := i + 2; n := n + i end", nullptr },
        // A value no quick form takes, in the middle of a pass and then on
        // every one: the rest goes the usual way.
        { "for i := 1 to 4 do begin t := t + i; if i = 2 then t := d; r := r + 1 end", nullptr },
        { "for i := 0 to 3 do begin q := v[0] + 1; r := r + i end", nullptr },
        { "j := 0; while j < 4 do begin if j = 2 then n := d; j := j + 1; r := n end", nullptr },
        // Wrapping, Boolean results and element types.
        { "n := 2147483600; for i := 1 to 3 do n := n + 30; r := n", nullptr },
        { "for i := 0 to 5 do f[i] := a[i] = 0; for i := 0 to 5 do a[i] := f[i]", nullptr },
        // Stores out of bounds stop the loop where the usual way stops it.
        { "j := 0; while j < 9 do begin a[j] := j; j := j + 1 end", "error: Array index 6 out of bounds "
          "0:3 0:3 0:3 0:3 - 6:3 0,1,2,3,4,5, False,False,False,False,False,False, 0" },
        { "for i := 5 downto 0 do a[i] := i; for i := 0 to 9 do r := r + a[i]", nullptr },
        // Doubles in a loop, and a condition on them.
        { "for i := 1 to 5 do begin d := d * 1.5 + i; if d > 4.0 then n := n + 1 end; r := d", nullptr },
        { "j := 0; while (d < 50.0) and (j < 9) do begin d := 2.0 * d + 1; j := j + 1 end; r := d", nullptr },
    };
    for (const auto& c : cases) {
        const std::string watched = outcome(c.Body, wWatched, false);
        EXPECT_EQ(outcome(c.Body, wPlain, false), watched) << c.Body;
        EXPECT_EQ(outcome(c.Body, wCompiled, false), watched) << c.Body;
        if (c.Expected) {
            EXPECT_EQ(watched, c.Expected) << c.Body;
        }
        const std::string told = outcome(c.Body, wWatched, true);
        EXPECT_EQ(outcome(c.Body, wPlain, true), told) << c.Body;
        EXPECT_EQ(outcome(c.Body, wCompiled, true), told) << c.Body;
        EXPECT_NE(told.substr(told.rfind(' ')), " 0") << c.Body;
    }
}

TEST(AssignStatements, Int64TotalsGiveWhatTheGeneralSumGives)
{
    // "s := s + x" on a 64-bit total adds in place; "s := x + s" takes the
    // general steps. Both end with the same value, type and writes told,
    // past 32 bits, at the 64-bit limit (where the sum turns real) and
    // with 64-bit loop counters.
    const std::string decl = "var s, k: int64; i, n: integer; d: double;\nbegin n := 7; d := 0.5;\n";
    const auto outcome = [&](const char* Body, bool Setter) {
        TQzScriptParser p(U8((decl + Body + "\nend").c_str()));
        int writes = 0;
        if (Setter)
            p.fOnSetVar = [&](TExVariable&) { ++writes; };
        std::string r;
        try {
            p.Parse();
            p.Run();
        } catch (const plat::Exception& e) {
            const std::string m = plat::StringToUTF8(e.Message());
            r = "error: " + m.substr(0, m.find(" at line")) + " ";
        }
        for (const char16_t* name : { u"s", u"k" }) {
            const Variant v = p.GetVar(name);
            r += v.IsEmptyOrNull() ? "- " : plat::StringToUTF8(v.AsString()) + ":" + std::to_string(v.VType()) + " ";
        }
        return r + std::to_string(writes);
    };
    const auto swapped = [](std::string Body) {
        for (size_t at = Body.find("s := s + "); at != std::string::npos; at = Body.find("s := s + ", at)) {
            const size_t e = Body.find_first_of(";\n", at + 9);
            const std::string piece = Body.substr(at + 9, e == std::string::npos ? std::string::npos : e - at - 9);
            Body.replace(at, 9 + piece.size(), "s := " + piece + " + s");
            at += 9 + piece.size();
        }
        return Body;
    };
    const struct {
        const char* Body;
        const char* Expected; // where worth stating
    } cases[] = {
        { "s := 0; for i := 1 to 100000 do s := s + i", "5000050000:20 - 0" },
        { "s := 0; for k := 1 to 1000 do s := s + k", "500500:20 1001:20 0" },
        { "s := 2147483647; s := s + n; s := s + 2147483647", "4294967301:20 - 0" },
        { "s := 9223372036854775800; s := s + n", nullptr },
        { "s := 9223372036854775800; s := s + 100", nullptr },
        { "s := -9223372036854775800; s := s + -100", nullptr },
        { "s := 1; s := s + d", nullptr },
        { "s := 1; s := s + 'x'", nullptr },
    };
    for (const auto& c : cases) {
        const std::string general = swapped(c.Body);
        ASSERT_NE(general, c.Body);
        EXPECT_EQ(outcome(c.Body, false), outcome(general.c_str(), false)) << c.Body;
        EXPECT_EQ(outcome(c.Body, true), outcome(general.c_str(), true)) << c.Body;
        if (c.Expected) {
            EXPECT_EQ(outcome(c.Body, false), c.Expected) << c.Body;
        }
    }
}

TEST(Halting, AHaltStopsALongQuickLoop)
{
    // A loop of quick statements tests for a halt on every pass: a host
    // that halts from another thread stops it at once.
    TQzScriptParser p(U8("var i, n: integer; a: array of boolean; begin SetLength(a, 2); n := 0;\n"
                         "for i := 1 to 2000000000 do begin a[1] := true; n := n + 1 end end"));
    p.Parse();
    std::atomic<bool> done { false };
    std::thread run([&] {
        p.Run();
        done = true;
    });
    const auto start = std::chrono::steady_clock::now();
    while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        p.Halt();
    }
    run.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    const int32_t n = p.GetVar(u"n").AsInteger();
    EXPECT_GT(n, 0);
    EXPECT_LT(n, 2000000000);
}

TEST(AssignStatements, CallsInNumberExpressionsGiveTheGeneralResults)
{
    // Calls inside an Integer expression run from the number path; a
    // result or a later value that is no number hands the rest to the
    // general steps without calling again, and a variable the general
    // steps would read after a call is read after it.
    const char* decl = "var g, calls, n: integer; s: string;\n"
                       "function tw(k: integer): integer; begin result := k * 2 end;\n"
                       "function txt(k: integer): string; begin result := IntToStr(k) end;\n"
                       "function half(k: integer): double; begin result := k / 2 end;\n"
                       "function even(k: integer): boolean; begin result := k mod 2 = 0 end;\n"
                       "function setg(k: integer): integer; begin g := k; result := 0 end;\n"
                       "function cnt(k: integer): integer; begin calls := calls + 1; result := k end;\n"
                       "function bump(var k: integer): integer; begin k := k + 2; result := k end;\n"
                       "function fib(k: integer): integer; begin if k < 2 then result := k\n"
                       "  else result := fib(k - 1) + fib(k - 2) end;\n"
                       "function dz(k: integer): integer; begin result := 10 div k end;\n"
                       "function sg(b: boolean; k: integer): integer; begin if b then result := k else result := -k end;\n"
                       "function dbl(d: double): double; begin result := d * 2 end;\n"
                       "function three: integer; begin result := 3 end;\n"
                       "function digits(k: integer): integer; var t: string; begin t := IntToStr(k);\n"
                       "  if k > 0 then result := digits(k - 1) + Length(t) else result := Length(t) end;\n"
                       "begin g := 1; calls := 0; n := 1; s := '7'; ";
    ExpectValues({
        { "r := tw(3) + 1", u"r", u"7" },
        { "r := tw(tw(3) + 1) - tw(1)", u"r", u"12" },
        { "r := fib(15)", u"r", u"610" },
        { "r := tw(1) + txt(7)", u"r", u"9" },
        { "r := half(3) + 1", u"r", u"2.5" },
        { "r := even(4) and (tw(1) = 2)", u"r", u"True" },
        { "r := setg(5) + g", u"r", u"5" },
        { "r := g + setg(5)", u"r", u"5" },
        { "r := bump(n) + n", u"r", u"6" },
        { "r := cnt(2) + s; r := r * 10 + calls", u"r", u"91" },
        { "r := cnt(2) + txt(7) + cnt(1); r := r * 10 + calls", u"r", u"102" },
        { "r := -tw(2) * cnt(3); r := r * 10 + calls", u"r", u"-119" },
        { "r := sg(tw(1) = 2, 3) * 10 + sg(n > 1, tw(2))", u"r", u"26" },
        { "r := dbl(tw(1)) + 1", u"r", u"5" },
        { "r := digits(12) + n", u"r", u"17" },
        { "r := three + tw(three)", u"r", u"9" },
        { "r := tw(n) + tw(n * 3) - tw(n - 1)", u"r", u"8" },
        { "r := tw(1) + tw(s - 1)", u"r", u"14" },
    }, decl, " end");
    EXPECT_EQ(ErrorOf((std::string(decl) + "r := 1 + dz(0) end").c_str()).rfind("Division by zero", 0), 0u);
}

TEST(AssignStatements, ErrorsInsideCallsFromNumberExpressionsReadAsTheGeneralOnes)
{
    // The same division by zero, two calls deep, reached with Integer
    // arguments at both calls (the number path) and with texts the calls
    // convert (the general one), from the same lines.
    const auto error = [](const char* Arg) {
        const std::string src = std::string("var z: integer; t: string;\n"
                                            "function dz(k: integer): integer; begin result := 10 div k end;\n"
                                            "function outer(k: integer): integer; begin if k = 0 then result := 1 + dz(k)"
                                            " else result := 1 + dz(t) end;\n"
                                            "begin z := 0; t := '0';\n r := 2 + outer(")
            + Arg + ") end";
        TQzScriptParser p(U8(src.c_str()));
        try {
            p.Parse();
            p.Run();
        } catch (const plat::Exception& e) {
            return plat::StringToUTF8(e.Message() + u"|" + p.ExceptionStack + u"|" + p.ExceptionLineText) + "|"
                + std::to_string(p.ExceptionLine);
        }
        return std::string("(no error)");
    };
    const std::string numbers = error("z");
    EXPECT_EQ(numbers.rfind("Division by zero", 0), 0u) << numbers;
    EXPECT_NE(numbers.find("Program.outer [4]\r\nProgram.dz [2]"), std::string::npos) << numbers;
    EXPECT_EQ(numbers, error("StrToInt(t) + 1"));
}

TEST(Functions, RecursionKeepsEachActivationsLocals)
{
    // The locals of the outer activation, numbers and texts, are as they
    // were after the inner one returns; each activation starts from zero.
    auto p = RunScript("function f(n: integer): integer; var k, z: integer; s: string;\n"
                       "begin result := z; k := n * 100; s := 'x'; if n > 0 then result := result + f(n - 1);\n"
                       "  result := result + k + Length(s); z := 5 end;\n"
                       "begin x := f(3) end");
    EXPECT_EQ(p->GetVar(u"x").AsInteger(), 300 + 200 + 100 + 0 + 4);
}

TEST(Functions, RecursionTakesItsOwnLocalsAsArguments)
{
    // The inner call receives the outer activation's texts swapped: both
    // are read before either parameter is bound. A text result comes back
    // through every level, and a Double local is restored with its type.
    auto p = RunScript("function g(a, b: string; n: integer; d: double): string; var s: string; e: double;\n"
                       "begin s := a + b; e := d + 0.5; if n > 0 then result := g(b, a, n - 1, e) + s + '/'\n"
                       "  else result := s; result := result + a + FloatToStr(e) end;\n"
                       "begin x := g('p', 'q', 2, 1.0) end");
    EXPECT_EQ(p->GetVar(u"x").AsString(), u"pqp2.5qp/q2pq/p1.5");
}

TEST(Functions, NumberCallsKeepEveryKindOfLocalAcrossRecursion)
{
    // Functions given numbers, recursing with locals of every scalar kind
    // kept across the inner call: Integers with and without a start value,
    // Doubles, Booleans, and a Variant that holds a text at some of the
    // inner calls and a number at others. Errors caught by an outer
    // activation find its locals as they were; results come back as
    // Integer, Double, Boolean and a Variant text. The figures are what
    // the general calls give.
    auto p = RunScript("var a, b, c, d, g: integer; s, w: string; q: double;\n"
                       "function f(n: integer; odd: boolean): integer;\n"
                       "var k: integer = 7; h: double; v: variant; t: boolean;\n"
                       "begin h := n / 2; t := not odd; v := n;\n"
                       "  if n mod 3 = 0 then v := 'x' + IntToStr(n);\n"
                       "  if n > 0 then result := f(n - 1, t) else result := 0;\n"
                       "  result := result + k + n * 10 + Round(h * 2); if t then result := result + 1;\n"
                       "  if n mod 3 = 0 then s := s + v + ',' else s := s + IntToStr(v) + ','; k := k + 1 end;\n"
                       "function deep(n: integer): integer; var m: integer;\n"
                       "begin m := n * 3;\n"
                       "  try if n = 0 then result := 10 div n else result := deep(n - 1) + 1\n"
                       "  except result := m + 100 end; result := result + m end;\n"
                       "function txt(n: integer): variant; var z: integer;\n"
                       "begin z := n; if n > 0 then result := txt(n - 1) + IntToStr(z) else result := 'go' end;\n"
                       "function half(n: integer): double;\n"
                       "begin if n > 0 then result := half(n - 1) + n / 2 else result := 0.25 end;\n"
                       "function fl(n: integer): boolean; var z: integer;\n"
                       "begin z := n; if n > 0 then result := not fl(n - 1) else result := true;\n"
                       "  if z <> n then result := false end;\n"
                       "begin s := ''; a := f(7, true); b := deep(4); w := txt(4); q := half(4) + 1;\n"
                       "  c := 0; if fl(5) then c := 1; d := 1 + f(2, false) * 2; g := deep(0) end");
    EXPECT_EQ(p->GetVar(u"a").AsInteger(), 368);
    EXPECT_EQ(p->GetVar(u"b").AsInteger(), 134);
    EXPECT_EQ(p->GetVar(u"c").AsInteger(), 0);
    EXPECT_EQ(p->GetVar(u"d").AsInteger(), 113);
    EXPECT_EQ(p->GetVar(u"g").AsInteger(), 100);
    EXPECT_EQ(p->GetVar(u"s").AsString(), u"x0,1,2,x3,4,5,x6,7,x0,1,2,");
    EXPECT_EQ(p->GetVar(u"w").AsString(), u"go1234");
    EXPECT_EQ(p->GetVar(u"q").AsDouble(), 6.25);
}

TEST(Functions, IfBodiesWithNumberCallsGiveWhatAWatchedRunGives)
{
    // A function body that is one if with a quick condition runs its
    // branch's assignment, and an assignment of number calls, straight
    // from the call steps while nothing watches the run; a breakpoint on a
    // line never reached sends every call the usual way. Both give the
    // same values, types, errors (with their call stacks) and writes told.
    const std::string head = "var x, y: integer; d: double; w: variant;\n"
                             "function never: integer;\n"
                             "begin\n"
                             "  result := 0 end;\n";
    const auto outcome = [&](const char* Script, bool Watched, bool Setter) {
        TQzScriptParser p(U8((head + Script).c_str()));
        int writes = 0;
        if (Setter)
            p.fOnSetVar = [&](TExVariable&) { ++writes; };
        std::string r;
        try {
            p.Parse();
            if (Watched && !p.AddBreakPoint(p.MainUnit->ScriptUnitName(), 4, 0, u""))
                return std::string("no breakpoint");
            p.Run();
        } catch (const plat::Exception& e) {
            r = "error: " + plat::StringToUTF8(e.Message()) + " ";
        }
        for (const char16_t* name : { u"x", u"y", u"d", u"w" }) {
            const Variant v = p.GetVar(name);
            r += v.IsEmptyOrNull() ? "- " : plat::StringToUTF8(v.AsString()) + ":" + std::to_string(v.VType()) + " ";
        }
        return r + std::to_string(writes);
    };
    const struct {
        const char* Script;
        const char* Expected; // the values, where worth stating
    } cases[] = {
        { "function fib(n: integer): integer; begin if n < 2 then result := n\n"
          "  else result := fib(n - 1) + fib(n - 2) end;\n"
          "begin x := fib(15); y := fib(1) end",
            "610:3 1:3 - - 0" },
        // No else part, the result wrapping to 32 bits, a Boolean parameter.
        { "function up(n: integer): integer; begin if n > 0 then result := up(n - 1) + 1000000000 end;\n"
          "function alt(n: integer; b: boolean): integer;\n"
          "begin if n = 0 then result := 0 else result := alt(n - 1, not b) + 1 end;\n"
          "begin x := up(3); y := alt(5, true) end",
            "-1294967296:3 5:3 - - 0" },
        // Results that are no Integer: a Double, a Boolean, a Variant text,
        // and a Double from calls assigned to an Integer result.
        { "function h(n: integer): double; begin if n < 1 then result := 0.5 else result := h(n - 1) + 1 end;\n"
          "function odd(n: integer): boolean; begin if n = 0 then result := false else result := not odd(n - 1) end;\n"
          "function g(n: integer): integer; begin if n < 1 then result := 2 else result := h(n) + g(n - 1) end;\n"
          "begin d := h(3); w := odd(7); x := g(2) end",
            nullptr },
        { "function t(n: integer): variant; begin if n < 1 then result := 'a' else result := t(n - 1) + 1 end;\n"
          "begin w := t(2) end",
            nullptr },
        // Targets that take no Integer in place: an untyped local, one
        // that holds a text across the inner call, and a Double local.
        { "function u(n: integer): integer; var z; begin if n < 1 then z := 1 else z := u(n - 1) + 1;\n"
          "  result := z end;\n"
          "function v(n: integer): integer; var z; begin z := 'ab'; if n < 1 then result := 0\n"
          "  else result := v(n - 1) + Length(z) end;\n"
          "function e(n: integer): integer; var f: double;\n"
          "begin if n < 1 then f := 0.5 else f := e(n - 1) + 1; result := Round(f * 2) end;\n"
          "begin x := u(4); y := v(3) + e(2) end",
            nullptr },
        // Errors in an inner call: a division by zero and the call stack's
        // limit, both with the call stack the usual way writes.
        { "function q(n: integer): integer; begin if n < 3 then result := 10 div (n - 2)\n"
          "  else result := q(n - 1) + 1 end;\n"
          "begin x := 1; x := q(5) end",
            nullptr },
        { "function deep(n: integer): integer; begin if n < 0 then result := 0\n"
          "  else result := deep(n + 1) + 1 end;\n"
          "begin x := 1; x := deep(0) end",
            nullptr },
    };
    for (const auto& c : cases) {
        for (const bool setter : { false, true }) {
            const std::string watched = outcome(c.Script, true, setter);
            EXPECT_EQ(outcome(c.Script, false, setter), watched) << c.Script;
            if (c.Expected && !setter) {
                EXPECT_EQ(watched, c.Expected) << c.Script;
            }
        }
    }
}

TEST(CaseStatements, LabelsAreEvaluatedLazily)
{
    auto p = RunScript("function side(v: integer): integer; begin calls := calls + 1; result := v end;\n"
                 "calls := 0; x := 2; case x of 1, 2, 3: r := 'low'; side(9): r := 'nine'; else r := 'other'; end;\n"
                 "case 'b' of 'a': s := 1; 'b': s := 2 end;\n"
                 "n := 0; for i := 1 to 5 do case i of 3: break; else n := n + 1 end;");
    EXPECT_EQ(p->GetVar(u"r").AsString(), u"low");
    EXPECT_EQ(p->GetVar(u"calls").AsInteger(), 0) << "a later label is not evaluated";
    EXPECT_EQ(p->GetVar(u"s").AsInteger(), 2);
    EXPECT_EQ(p->GetVar(u"n").AsInteger(), 2) << "break in a branch leaves the loop";
}

TEST(CaseStatements, RangeLabels)
{
    // Statement and inline forms, numbers, negative bounds, characters, and
    // a range among plain labels of one entry.
    struct {
        const char* Selector;
        const char* Expected;
    } cases[] = {
        { "0", "low" }, { "49", "low" }, { "50", "high" }, { "99", "high" }, { "100", "seven or big" },
        { "7", "low" }, { "-5", "negative" }, { "-11", "other" }, { "2.5", "low" }, { "'q'", "letter" },
        { "'Q'", "other" }, { "'5'", "digit" },
    };
    for (const auto& c : cases) {
        const std::string sel = c.Selector;
        // Numbers and texts apart: a text selector met with a number label
        // compares as a number, which a letter cannot be.
        const bool text = sel[0] == '\'';
        const std::string src = text
            ? "s := " + sel + "; case s of 'a'..'z': r := 'letter'; '0'..'9': r := 'digit' else r := 'other' end;\n"
              "t := case s of 'a'..'z': 'letter' '0'..'9': 'digit' else 'other' end;"
            : "s := " + sel + "; case s of -10..-1: r := 'negative'; 0..49: r := 'low'; "
              "50..99: r := 'high'; 100, 200..300: r := 'seven or big' else r := 'other' end;\n"
              "t := case s of -10..-1: 'negative' 0..49: 'low' 50..99: 'high' 100: 'seven or big' else 'other' end;";
        auto p = RunScript(src.c_str());
        EXPECT_EQ(p->GetVar(u"r").AsString(), U8(c.Expected)) << sel;
        EXPECT_EQ(p->GetVar(u"t").AsString(), U8(c.Expected)) << sel;
    }
    EXPECT_TRUE(Value("b := 3 in [1..5];", u"b").AsBoolean());
    EXPECT_FALSE(Value("b := 6 in [1..5, 8];", u"b").AsBoolean());
}

TEST(InlineStatements, CaseWithoutMatchLeavesTheTarget)
{
    auto p = RunScript("t := 'keep'; t := case 9 of 1: 'one' end; u := 'old'; u := case 1 of 1: 'one' end;\n"
                       "w := 'old'; w := case 9 of 1: 'one' else 'none' end;");
    EXPECT_EQ(p->GetVar(u"t").AsString(), u"keep");
    EXPECT_EQ(p->GetVar(u"u").AsString(), u"one");
    EXPECT_EQ(p->GetVar(u"w").AsString(), u"none");
}

TEST(Exceptions, TryExceptFinallyAndRaise)
{
    auto p = RunScript("try x := 1 div 0; except on E: Exception do m := ExceptionMessage end;\n"
                 "try try y := nothere(1) finally f := 'ran' end except g := 'caught' end;");
    EXPECT_EQ(p->GetVar(u"m").AsString(), u"Division by zero");
    EXPECT_EQ(p->GetVar(u"f").AsString(), u"ran");
    EXPECT_EQ(p->GetVar(u"g").AsString(), u"caught");
    // A bare raise keeps the native exception's class and message.
    auto q = std::make_unique<TQzScriptParser>(U8("try x := 1 div 0 except raise end;"));
    q->Parse();
    EXPECT_THROW(q->Run(), plat::EDivByZero);
    EXPECT_EQ(ErrorOf("raise 5;"), "Object instance expected");
    EXPECT_EQ(ErrorOf("raise nil;"), "Object instance expected");
}

TEST(Exceptions, FinallyAndFlowControl)
{
    auto p = RunScript("function f: integer; begin result := 1; try result := 2 finally exit end; result := 3 end;\n"
                 "function g: integer; begin result := 0; for i := 1 to 3 do try continue except end; "
                 "result := i end; a := f; b := g;");
    EXPECT_EQ(p->GetVar(u"a").AsInteger(), 2);
    EXPECT_EQ(p->GetVar(u"b").AsInteger(), 4);
}

TEST(InlineStatements, OnlyTheChosenBranchRuns)
{
    EXPECT_EQ(Value("x := 0; y := if x = 0 then 1 else 1 div x;", u"y").AsInteger(), 1);
    EXPECT_EQ(Value("x := 2; y := case x of 1: 'one' 2: 'two' else 'many' end;", u"y").AsString(), u"two");
    EXPECT_EQ(ErrorOf("y := case 1 of 1: 'a'; 2: 'b' end;"), "Expression expected at line 1");
}

TEST(Halting, ASequenceStopsAfterTheCurrentStatement)
{
    TQzScriptParser p(U8("a := 1; stop(); b := 2; if true then c := 3;"));
    p.RegisterFunc(u"stop()", [&p](plat::TObject*, TScriptStack&, int, int, Variant&) { p.Halt(); });
    p.Parse();
    p.Run();
    EXPECT_EQ(p.GetVar(u"a").AsInteger(), 1);
    EXPECT_TRUE(p.GetVar(u"b").IsEmptyOrNull());
    EXPECT_FALSE(p.fHalt) << "Run clears the flag at its end";
}

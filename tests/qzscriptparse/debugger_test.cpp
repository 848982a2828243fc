// The debugger: breakpoints with pass counts and conditions, stepping over
// and into calls, editor completion and hints, and the visualizers.

#include "helpers.h"

#include <algorithm>
#include <functional>


using namespace qz;
using namespace qztest;

namespace {

// A window that records where the script paused and answers each pause
// with the next command; every other request is a no-op.
class TScriptedDebugger : public TTestDebugger {
public:
    // Lines and Depths grow together, one entry for each pause, so the same index in both
    // describes the same stop.
    std::vector<int> Lines;
    std::vector<int> Depths;
    // The default answer resumes the script, so a test that sets no command of its own still runs
    // to the end.
    std::function<void(TQzScriptParser&)> Command = [](TQzScriptParser& P) { P.Continue(); };
    // The line and stack depth are recorded before Command runs, so they describe the pause itself
    // and not the effect of the command given.
    void ProcessMessages(TQzScriptParser& Sender) override
    {
        Lines.push_back(Sender.CurrentLine());
        Depths.push_back(int(Sender.DebugStack.size()));
        Command(Sender);
    }
};

// The loop adds 1 to 6, so t ends as 21, and its body runs once for each value of i. That makes i
// at a pause the number of the pass.
const char* const Loop = "s := 0;\n"
                         "for i := 1 to 6 do\n"
                         "  s := s + i;\n"
                         "t := s;";

} // namespace

TEST(Debugger, BreakpointsHonourPassCountAndCondition)
{
    // A pass count of 3 stops on the third pass and on those after it. In the second case i = 5
    // holds just once, so the stop at 5 shows that passes count whether or not the condition
    // holds. With a count of 0 the condition alone decides.
    const struct {
        int PassCount;
        const char* Condition;
        std::vector<int> Values;
    } cases[] = {
        { 3, "", { 3, 4, 5, 6 } },
        { 3, "i = 5", { 5 } },
        { 0, "i > 4", { 5, 6 } },
    };
    for (const auto& c : cases) {
        TScriptedDebugger d;
        std::vector<int> seen;
        d.Command = [&](TQzScriptParser& P) {
            seen.push_back(P.GetVar(u"i").AsInteger());
            P.Continue();
        };
        TQzScriptParser p(U8(Loop));
        p.FInstanceDebugger = &d;
        p.Parse();
        // Lines count from 0: the loop body is line 2.
        ASSERT_NE(p.AddBreakPoint(p.MainUnit->ScriptUnitName(), 2, c.PassCount, U8(c.Condition)), nullptr);
        p.Run();
        EXPECT_EQ(seen, c.Values) << c.PassCount << " " << c.Condition;
        // The sum must come out unchanged, which shows that neither the pauses nor the evaluated
        // conditions disturb the script's variables.
        EXPECT_EQ(p.GetVar(u"t").AsInteger(), 21);
    }
}

TEST(Debugger, StepOverStaysInTheCallerAndTraceIntoEnters)
{
    const char* script = "function Inner(a: integer): integer;\n"
                         "begin\n"
                         "  result := a * 2;\n"
                         "end;\n"
                         "x := Inner(1);\n"
                         "y := x + 1;";
    for (bool trace : { false, true }) {
        TScriptedDebugger d;
        int steps = 0;
        d.Command = [&](TQzScriptParser& P) {
            // The first two pauses are answered with a step and later ones with Continue, so the
            // script always finishes and the two recorded lines can be compared.
            if (++steps > 2)
                P.Continue();
            else if (trace)
                P.TraceInto();
            else
                P.StepOver();
        };
        TQzScriptParser p(U8(script));
        p.FInstanceDebugger = &d;
        p.Parse();
        p.RuntoFirstLine();
        p.Run();
        // The checks below index the second entry, so this has to be an ASSERT that ends the test
        // when there were fewer pauses.
        ASSERT_GE(d.Lines.size(), 2u) << trace;
        EXPECT_EQ(d.Lines[0], 4) << trace;
        if (trace) {
            EXPECT_EQ(d.Lines[1], 2);
            EXPECT_GT(d.Depths[1], d.Depths[0]);
        } else {
            EXPECT_EQ(d.Lines[1], 5);
            EXPECT_EQ(d.Depths[1], d.Depths[0]);
        }
        EXPECT_EQ(p.GetVar(u"y").AsInteger(), 3);
    }
}

TEST(Debugger, DisabledModeNeverPauses)
{
    TScriptedDebugger d;
    TQzScriptParser p(U8(Loop));
    p.FInstanceDebugger = &d;
    p.Parse();
    p.AddBreakPoint(p.MainUnit->ScriptUnitName(), 2, 0, u"");
    // The breakpoint has no pass count and no condition, so it would otherwise stop on each pass.
    // The mode alone keeps Lines empty.
    p.SetDebuggerMode(sdmDisabled);
    p.Run();
    EXPECT_TRUE(d.Lines.empty());
}

TEST(EditorSupport, CompletionAndHints)
{
    const String script = U8("var l: TStringList;\nbegin\n  l := TStringList.Create;\n  l.Add('a');\n"
                             "  s := Format('%d', [1]);\nend");
    TQzScriptParser p(script);
    // The editor's mode: the type check records the classes of items.
    p.TolerantMode = true;
    p.Parse();
    // Compile runs the type check, which has to happen before completion is asked for, as it
    // records that l is a TStringList.
    p.Compile();
    std::vector<String> L;
    // find counts from 0 and the editor position from 1. Adding 2 steps over "l." and adding 1
    // converts the index, which gives the position right after the dot.
    const int afterDot = int(script.find(u"l.Add")) + 2 + 1;
    p.GetCompletionAt(p.MainUnit, afterDot, L, u"");
    // An entry matches when the text occurs anywhere in it, ignoring case, so the test does not
    // depend on how an entry is laid out around the member name.
    auto has = [&](const char16_t* Prefix) {
        return std::any_of(L.begin(), L.end(), [&](const String& s) {
            return plat::LowerCase(s).find(plat::LowerCase(String(Prefix))) != String::npos;
        });
    };
    EXPECT_TRUE(has(u"add(")) << L.size();
    EXPECT_TRUE(has(u"count"));
    // One is added to step over the opening quote and one to count from 1. The position then lies
    // inside the first argument of Format, where the hint for the call is expected.
    const int inFormat = int(script.find(u"'%d'")) + 1 + 1;
    EXPECT_NE(p.GetFunctionHintAt(p.MainUnit, inFormat).find(u"Format(AFormat: string"), String::npos)
        << plat::StringToUTF8(p.GetFunctionHintAt(p.MainUnit, inFormat));
    // Asking about a unit that was not loaded must not fail: it has no code at the line, yet
    // UnitbyName still gives an object and not null.
    EXPECT_FALSE(p.HasCodeAt(u"NeverLoaded", 1));
    EXPECT_NE(p.UnitbyName(u"NeverLoaded"), nullptr);
}

TEST(Visualizers, StringListsAndColours)
{
    // The list has 30 entries, e0 to e29, but its text ends with index 20. The absence of e21
    // shows that long lists are cut off.
    auto p = RunScript("l := TStringList.Create; for i := 0 to 29 do l.Add('e' + IntToStr(i));");
    const String list = TQzScriptDebuggerStringListVisualizer::ListText(VariantToObject(p->GetVar(u"l")));
    EXPECT_NE(list.find(u"0 </span>e0<br>"), String::npos) << plat::StringToUTF8(list);
    EXPECT_NE(list.find(u"20 </span>e20<br>"), String::npos);
    EXPECT_EQ(list.find(u"e21"), String::npos);
    // The number holds red in its lowest byte, while the HTML form puts red first, so 0x0000FF
    // must appear as ff0000. The second search starts one past the first hit because the text has
    // to contain the colour twice.
    const String colour = TQzScriptDebuggerColorVisualizer::ColorText(0x0000FF);
    size_t first = colour.find(u"ff0000");
    ASSERT_NE(first, String::npos) << plat::StringToUTF8(colour);
    EXPECT_NE(colour.find(u"ff0000", first + 1), String::npos) << plat::StringToUTF8(colour);
}

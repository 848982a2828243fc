// The standard library of scripts and the console object.

#include "helpers.h"

#include <chrono>
#include <thread>


using namespace qz;
using namespace qztest;

namespace {

// The result of one library expression, as text.
std::string Eval(const char* Expression)
{
    // The parser gets the same text that Evaluate receives, and neither Parse nor Run is called.
    TQzScriptParser p(U8(Expression));
    Variant v = p.Evaluate(U8(Expression));
    return plat::StringToUTF8(v.AsString());
}

} // namespace

TEST(Library, FunctionsOfTheGroups)
{
    // Positions count from 1, so PosEx from 3 finds the "a" at 4 in "banana". Swap exchanges the
    // two lowest bytes and leaves the upper half alone. Month 13 and day 0 are outside the names
    // and give empty texts. Of the colour $800000FF the top byte moves behind the other six
    // digits, giving 0000ff80. An empty text is no start of 'Abc' for StartsWith, but EndsWith
    // accepts it.
    const struct {
        const char* Expression;
        const char* Expected;
    } cases[] = {
        { "Copy('abcdef', 3)", "cdef" },
        { "Copy('abcdef', 2, 3)", "bcd" },
        { "PosEx('a', 'banana', 3)", "4" },
        { "Pos('z', 'banana')", "0" },
        { "string(Null) + '|'", "|" },
        { "Integer(Null)", "0" },
        { "double(Unassigned)", "0" },
        { "Swap($12345678) = $12347856", "True" },
        { "MonthNameEn(13) + DayNameEn(0) + '|'", "|" },
        { "MonthNameEn(2) + DayNameEn(1)", "FebruaryMon" },
        { "StartsWith('Abc', 'a')", "False" },
        { "AnsiStartsWith('Abc', 'A')", "True" },
        { "StartsWith('Abc', '')", "False" },
        { "EndsWith('Abc', '')", "True" },
        { "FindChar('c', 'abcabc', 4)", "6" },
        { "HTMLColortoHex($FF0000FF) + HTMLColortoStr($800000FF)", "0000ff#0000ff80" },
        { "QzEncodeUrl('a b/é')", "a+b%2f%c3%a9" },
        { "Pi = Pi()", "True" },
        { "Sign(-3) + Ord('A') + Sqr(3)", "73" },
        { "IntToStr(-12) + IntToHex(255, 4)", "-1200FF" },
        { "Floor(-1.5) + Ceil(1.2)", "0" },
        { "StringReplace('a.b.c', '.', '-')", "a-b-c" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.Expression), c.Expected) << c.Expression;
}

TEST(Library, ScriptFunctionsShadowTheLibrary)
{
    // The script's Copy has the name of a library function. The library one would return 'abc'
    // here, so 'own' shows that the script's function was called.
    auto p = RunScript("function Copy(s: string; i: integer): string; begin result := 'own' end;\n"
                       "r := Copy('abc', 1);");
    EXPECT_EQ(p->GetVar(u"r").AsString(), u"own");
}

TEST(Library, StringListsEnumerateFromZero)
{
    // The count has to be read before l.Free, after which the list no longer exists. Joining each
    // item with its index gives "a0b1", which checks order and start index together.
    auto p = RunScript("l := TStringList.Create; l.Add('a'); l.Add('b'); s := '';\n"
                       "for x in l index i do s := s + x + IntToStr(i); n := l.Count; l.Free;");
    EXPECT_EQ(p->GetVar(u"s").AsString(), u"a0b1");
    EXPECT_EQ(p->GetVar(u"n").AsInteger(), 2);
}

TEST(Library, CharactersFromCodes)
{
    // char gives a text and not a number, so "+" joins: char(72) + char(105) is "Hi" and not 177.
    // Code 8364 does not fit in one byte, so d shows that the full character is kept.
    auto p = RunScript("a := char(97); b := char(72) + char(105); c := char(65) = 'A'; d := Ord(char(8364));\n"
                       "e := Length(char(66) + 'x');");
    EXPECT_EQ(p->GetVar(u"a").VType(), plat::varUString);
    EXPECT_EQ(p->GetVar(u"a").AsString(), u"a");
    EXPECT_EQ(p->GetVar(u"b").AsString(), u"Hi");
    EXPECT_TRUE(p->GetVar(u"c").AsBoolean());
    EXPECT_EQ(p->GetVar(u"d").AsInteger(), 8364);
    EXPECT_EQ(p->GetVar(u"e").AsInteger(), 2);
}

TEST(Library, TextFunctionsAsTheRunTimeLibrary)
{
    // The string literal is split after \x9f because a hex escape in C++ takes in all hex digits
    // that follow, and the "e" of the word would count as one.
    auto p = RunScript("a := Format('%x|%X|%.4x', [255, 255, 10]); b := AnsiUpperCase('stra\xc3\x9f"
                       "e');\n"
                       "c := UpperCase('abc'); d := Length(AnsiUpperCase('\xc3\x9f\xc3\x9f'));");
    EXPECT_EQ(p->GetVar(u"a").AsString(), u"FF|FF|000A");
    // Upper case leaves the sharp s as it is and does not turn it into "SS", so the two characters
    // measured in d remain 2 and not 4.
    EXPECT_EQ(p->GetVar(u"b").AsString(), u"STRA\u00DFE");
    EXPECT_EQ(p->GetVar(u"c").AsString(), u"ABC");
    EXPECT_EQ(p->GetVar(u"d").AsInteger(), 2);
}

TEST(Library, StringListMembersAndClassNames)
{
    // Values['k'] replaces the existing k=1, while Values['z'] finds no such name and adds an
    // entry. Exchange(0, 3) turns a,b,c,d into d,b,c,a.
    auto p = RunScript(
        "l := TStringList.Create; l.CommaText := 'a,b,c,d'; n := l.Count; first := l[0]; l.Exchange(0, 3);\n"
        "joined := l.CommaText;\n"
        "v := TStringList.Create; v.Add('k=1'); v.Values['k'] := '2'; v.Values['z'] := '26';\n"
        "k := v.Values['k']; name1 := v.Names[1]; vt := v.CommaText; val1 := v.ValueFromIndex[1];\n"
        "d := TStringList.Create; d.Sorted := true; d.Duplicates := dupAccept; d.Add('x'); d.Add('x');\n"
        "dc := d.Count; i := TStringList.Create; i.Sorted := true; i.Add('x'); i.Add('x'); ic := i.Count;\n"
        "e := TStringList.Create; e.Sorted := true; e.Duplicates := dupError; e.Add('x');\n"
        "try e.Add('x'); em := 'none' except em := ExceptionMessage end;\n"
        "cn := l.ClassName; oc := TObject.Create.ClassName;");
    EXPECT_EQ(p->GetVar(u"n").AsInteger(), 4);
    EXPECT_EQ(p->GetVar(u"first").AsString(), u"a");
    EXPECT_EQ(p->GetVar(u"joined").AsString(), u"d,b,c,a");
    EXPECT_EQ(p->GetVar(u"k").AsString(), u"2");
    EXPECT_EQ(p->GetVar(u"name1").AsString(), u"z");
    EXPECT_EQ(p->GetVar(u"vt").AsString(), u"k=2,z=26");
    EXPECT_EQ(p->GetVar(u"val1").AsString(), u"26");
    EXPECT_EQ(p->GetVar(u"dc").AsInteger(), 2);
    // A sorted list silently drops a second equal entry unless told otherwise. That is why ic is
    // 1, while dupAccept keeps both entries and dupError raises the message checked next.
    EXPECT_EQ(p->GetVar(u"ic").AsInteger(), 1);
    EXPECT_NE(p->GetVar(u"em").AsString().find(u"does not allow duplicates"), String::npos);
    EXPECT_EQ(p->GetVar(u"cn").AsString(), u"TStringList");
    EXPECT_EQ(p->GetVar(u"oc").AsString(), u"TObject");
    EXPECT_EQ(ErrorOf("l := TStringList.Create; l.Duplicates := 7;").rfind("Invalid Duplicates value (7)", 0), 0u);
    // With StrictDelimiter on, a space does not split, so 'a b' stays one item. The quote
    // character protects the ";" inside |c;d|, and the added 'e;f' gets quotes of its own when the
    // text is written back.
    auto d = RunScript("l := TStringList.Create; l.Delimiter := ';'; l.StrictDelimiter := true; l.QuoteChar := '|';\n"
                       "l.DelimitedText := 'a b;|c;d|'; n := l.Count; two := l[1]; l.Add('e;f');\n"
                       "back := l.DelimitedText; dl := l.Delimiter + l.QuoteChar;");
    EXPECT_EQ(d->GetVar(u"n").AsInteger(), 2);
    EXPECT_EQ(d->GetVar(u"two").AsString(), u"c;d");
    EXPECT_EQ(d->GetVar(u"back").AsString(), u"a b;|c;d|;|e;f|");
    EXPECT_EQ(d->GetVar(u"dl").AsString(), u";|");
    EXPECT_EQ(ErrorOf("l := TStringList.Create; l.Delimiter := ';;';").rfind("Invalid Delimiter value (';;')", 0), 0u);
}

TEST(Library, SystemFunctionsNeedATrustedHost)
{
    const char* script = "r := DirectoryExists('.');";
    TQzScriptParser p(U8(script));
    // Parse and Run both stand in the try block, so the test accepts the refusal from either step.
    // The message must name the function that was refused.
    try {
        p.Parse();
        p.Run();
        FAIL() << "ran without trust";
    } catch (const plat::Exception& e) {
        EXPECT_NE(plat::StringToUTF8(e.Message()).find("DirectoryExists"), std::string::npos) << plat::StringToUTF8(e.Message());
    }
    TQzScriptParser q(U8(script));
    // The permission belongs to this one parser and is set before Parse. The directory "." exists,
    // so the call gives True.
    q.Trust.AllowSystemFunctions = true;
    q.Parse();
    q.Run();
    EXPECT_TRUE(q.GetVar(u"r").AsBoolean());
}

namespace {

// Collects console messages and resumes at once where the engine pauses
// (an exception stops there); every window request is a no-op.
class TLogDebugger : public TTestDebugger {
public:
    int Exceptions = 0;
    // Keeps the exception as the current one and counts it, so a test can tell how often the
    // engine reported an error.
    void OnException(TQzScriptParser&, const std::exception_ptr& E) override
    {
        ++Exceptions;
        CurrentException = E;
    }
    // An exception pauses the script when a debugger is attached. Resuming at once lets the error
    // travel on to the code that called Run.
    void ProcessMessages(TQzScriptParser& Sender) override { Sender.Continue(); }
    std::vector<std::pair<int, std::string>> Log;
    void OnConsoleLog(TQzScriptParser&, TQzConsoleMessageType T, const String& S) override
    {
        Log.emplace_back(int(T), plat::StringToUTF8(S));
    }
};

} // namespace

TEST(Console, MethodsReachTheDebuggersLog)
{
    TLogDebugger d;
    // Names of console methods ignore case, and an assert that holds logs nothing. The second
    // time('t') and the second timeend('t') add no entry either, which leaves four messages in
    // all.
    TQzScriptParser p(U8("console.LOG('a'); console.warn(1); console.assert(true, 'no');\n"
                         "console.time('t'); console.time('t'); Sleep(15); console.timeend('t'); console.timeend('t');\n"
                         "console.assert(false, 'boom'); x := 1;"));
    p.FInstanceDebugger = &d;
    p.Parse();
    try {
        p.Run();
        FAIL() << "assert did not stop the script";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(plat::StringToUTF8(e.Message()).rfind("Assertion failed: boom", 0), 0u) << plat::StringToUTF8(e.Message());
    }
    ASSERT_EQ(d.Log.size(), 4u);
    EXPECT_EQ(d.Log[0], std::make_pair(int(cmtLog), std::string("a")));
    EXPECT_EQ(d.Log[1], std::make_pair(int(cmtWarn), std::string("1")));
    EXPECT_EQ(d.Log[2].first, int(cmtInfo));
    // The start value of -1 would fail the check below if nothing were read into it. Only a lower
    // limit of 15 is tested, as a busy machine may sleep longer.
    int ms = -1;
    ASSERT_EQ(sscanf(d.Log[2].second.c_str(), "t: %dms", &ms), 1) << d.Log[2].second;
    EXPECT_GE(ms, 15);
    EXPECT_EQ(d.Log[3], std::make_pair(int(cmtError), std::string("boom")));
    // The assignment stands after the failing assert, so an empty x shows that the script really
    // stopped there.
    EXPECT_TRUE(p.GetVar(u"x").IsEmptyOrNull());
    EXPECT_EQ(d.Exceptions, 1);
}

TEST(Console, WithoutADebuggerNothingFailsAndDebugIsNotAMethod)
{
    // With no debugger attached the message has nowhere to go, and timeend names a timer that was
    // never started. Neither may raise an error, whereas the unknown method below must.
    RunScript("console.log('quiet'); console.timeend('none');");
    EXPECT_NE(ErrorOf("console.debug('x');"), "(no error)");
}

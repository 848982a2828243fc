// Native classes seen by scripts: registration, member access, the method
// invoker and its conversions, assignment to members, characters and
// events, and native routines.

#include "helpers.h"

#include <algorithm>

#include "platform/core/events.h"
#include "platform/typeinfo/rttiregister.h"

using namespace qz;
using namespace qztest;

namespace {

// The underlying values 0, 1 and 2 double as positions in the name list that AlignType registers,
// so a new value must go into both in the same place.
enum TTestAlign : uint8_t { alNone, alTop, alBottom };

struct TTestPoint {
    int32_t X = 0;
    int32_t Y = 0;
};

using TTestCountEvent = std::function<void(int32_t)>;

// Caption is registered on this class alone, so a script that reads it from a TTestWidget has to
// find it through the parent class.
class TTestBase : public plat::TObject {
public:
    String Caption() const { return FCaption; }
    void SetCaption(String S) { FCaption = std::move(S); }

private:
    String FCaption;
};

class TTestWidget : public TTestBase {
public:
    // Counts destructor runs for the whole process, across tests. A test that checks it must set
    // it to zero first, as PropertiesMethodsAndDestructors does.
    static inline int Destroyed = 0;
    ~TTestWidget() override { ++Destroyed; }
    int32_t Total = 0;
    plat::TNotifyEvent OnClick;
    TTestCountEvent OnCount;
    plat::TShiftState Keys;
    TTestAlign Align = alNone;
    // Returns the running total instead of By, so a result also shows which calls came before it:
    // Add(2) then Add(3) gives 2 and 5.
    int32_t Add(int32_t By) { return Total += By; }
    // Puts the arguments in different decimal places, so swapped or lost ones show: Pick(1, 2) is
    // 12 and Pick(2, 1) is 21. The C++ default for B is not part of the method pointer that gets
    // registered.
    int32_t Pick(int32_t A, int32_t B = 7) const { return A * 10 + B; }
    // The reference parameter stands for a script variable that must receive the changed value
    // after the call.
    void Bump(int32_t& V) const { V += 1; }
    // Writes an object reference back into the caller's variable. It creates no second object, so
    // the widget must still be freed just once.
    void Adopt(TTestWidget*& W) { W = this; }
    // Yields the character's code, which makes visible what a script string turns into when a
    // single character is wanted.
    int32_t Count(char16_t C) const { return int32_t(C); }
    // Answers a null widget with the text "nil", so a script's nil can be told from a widget with
    // an empty caption.
    String Peer(TTestWidget* W) const { return W ? W->Caption() : String(u"nil"); }
    TTestPoint Where() const { return { 3, 4 }; }
    bool Ready() const { return true; }
    void Click() { if (OnClick) OnClick(this); }
};

// Related to TTestWidget only through TObject, which makes it the wrong class to pass where a
// widget is expected.
class TTestOther : public plat::TObject { };

// Shares a method name with TTestWidget, so one call site meets two classes.
class TTestAdder : public plat::TObject {
public:
    // Keeps no total, unlike the widget's Add, so the result tells which class was reached: Add(2)
    // gives 200 here whatever was called before.
    int32_t Add(int32_t By) { return By * 100; }
    // Raises for shares below one: the library's error for none, the
    // script engine's for a negative one.
    int32_t Share(int32_t By)
    {
        if (By == 0)
            throw plat::EArgumentException(u"Nothing to share");
        if (By < 0)
            throw qz::EQzScriptException(u"Negative share");
        // Integer division: shares of 2 and 1 give 50 and 100, the sum of 150 that the error test
        // looks for. Zero has already been turned away above.
        return 100 / By;
    }
};

// Registers the enumeration on the first call and hands out the same type information afterwards,
// so both the class registration and a test can call it freely.
const plat::TTypeInfo& AlignType()
{
    static const plat::TTypeInfo& t
        = plat::RegisterEnumType<TTestAlign>(u"TTestAlign", { u"alNone", u"alTop", u"alBottom" });
    return t;
}

void RegisterTestClasses()
{
    // The static's initializer runs once per process, so each test can call this function first
    // without registering anything twice. The tests therefore do not depend on the order they run
    // in.
    static const bool done = [] {
        // The enumeration, the event type and the record come before the class whose members use
        // them, and TTestBase before the class that names it as parent.
        AlignType();
        plat::RegisterEventType<TTestCountEvent>(u"TTestCountEvent");
        plat::RegisterRecord<TTestPoint>(u"TTestPoint").Field(u"X", &TTestPoint::X).Field(u"Y", &TTestPoint::Y);
        plat::RegisterClass<TTestBase>(u"TTestBase").Property(u"Caption", &TTestBase::Caption, &TTestBase::SetCaption);
        // OnClick is registered as a plain field while OnCount goes through a getter and a setter,
        // so the two events cover both ways of registering one.
        plat::RegisterClass<TTestWidget, TTestBase>(u"TTestWidget")
            .Constructor(u"Create", [] { return new TTestWidget; })
            .Field(u"Total", &TTestWidget::Total)
            .Field(u"OnClick", &TTestWidget::OnClick)
            .Property(
                u"OnCount", [](const TTestWidget& w) { return w.OnCount; },
                [](TTestWidget& w, TTestCountEvent e) { w.OnCount = std::move(e); })
            .Field(u"Keys", &TTestWidget::Keys)
            .Field(u"Align", &TTestWidget::Align)
            .Method(u"Add", &TTestWidget::Add, { u"By" })
            .Method(u"Pick", &TTestWidget::Pick, { u"A", u"B" })
            .Method(u"Bump", &TTestWidget::Bump, { u"V" })
            .Method(u"Adopt", &TTestWidget::Adopt, { u"W" })
            .Method(u"Count", &TTestWidget::Count, { u"C" })
            .Method(u"Peer", &TTestWidget::Peer, { u"W" })
            .Method(u"Where", &TTestWidget::Where)
            .Method(u"Ready", &TTestWidget::Ready)
            .Method(u"Click", &TTestWidget::Click)
            .Destructor(u"Free");
        plat::RegisterClass<TTestOther>(u"TTestOther").Constructor(u"Create", [] { return new TTestOther; });
        plat::RegisterClass<TTestAdder>(u"TTestAdder")
            .Constructor(u"Create", [] { return new TTestAdder; })
            .Method(u"Add", &TTestAdder::Add, { u"By" })
            .Method(u"Share", &TTestAdder::Share, { u"By" })
            .Destructor(u"Free");
        return true;
    }();
    (void)done;
}

// A parser whose script sees the test classes.
std::unique_ptr<TQzScriptParser> Widgets(const char* Source)
{
    // Stops before Parse, so that a test can still add variables or handlers, or unregister a
    // class between Parse and Run.
    RegisterTestClasses();
    auto p = std::make_unique<TQzScriptParser>(U8(Source));
    p->RegisterClass(u"Create()", plat::ClassInfo<TTestWidget>());
    p->RegisterClass(u"Create()", plat::ClassInfo<TTestOther>());
    p->RegisterClass(u"Create()", plat::ClassInfo<TTestAdder>());
    return p;
}

std::unique_ptr<TQzScriptParser> RunWidgets(const char* Source)
{
    auto p = Widgets(Source);
    p->Parse();
    p->Run();
    return p;
}

// Parsing and running both happen inside the try, so an error of either comes back as text.
// Exceptions not derived from plat::Exception pass through to the test framework.
std::string WidgetError(const char* Source)
{
    try {
        RunWidgets(Source);
    } catch (const plat::Exception& e) {
        return plat::StringToUTF8(e.Message());
    }
    return "(no error)";
}

} // namespace

TEST(NativeClasses, RegistrationAndNameLists)
{
    RegisterTestClasses();
    TQzScriptParser p(u"");
    TScriptClass* w = p.RegisterClass(u"Create()", plat::ClassInfo<TTestWidget>());
    // Registering a class again returns the existing entry and makes no second one.
    EXPECT_EQ(p.RegisterClass(u"Create()", plat::ClassInfo<TTestWidget>()), w);
    // TTestBase was never registered with this parser by name: registering the widget brought its
    // parent along. The lower-case spelling also shows that the lookup ignores case.
    TScriptClass* base = p.FindClassByName(u"ttestbase");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(w->Parent, base);

    auto nop = [](plat::TObject*, TScriptStack&, int, int, Variant&) { };
    // An indexed property becomes two methods, Items to read and Items__set to write. The second
    // is internal, so the declaration list asked for by the prefix "item" must leave it out.
    w->RegisterProperty(u"Items", u"string", nop, nop, u"integer", false);
    EXPECT_NE(w->FindMethod(u"items", false, false), nullptr);
    EXPECT_NE(w->FindMethod(u"Items__set", false, false), nullptr);
    std::vector<String> decls;
    w->GetDeclarations(decls, false, u"item");
    for (const String& d : decls)
        EXPECT_EQ(d.find(u"__set"), String::npos) << plat::StringToUTF8(d);
    // The reader is listed as a function whose parameter is the property's index.
    EXPECT_NE(std::find(decls.begin(), decls.end(), u"function Items(index: integer): string"), decls.end());

    // Each enumeration name becomes a constant holding its ordinal, found in any letter case.
    p.RegisterEnum(AlignType());
    Variant v;
    ASSERT_TRUE(p.FindConst(u"alnone", v));
    EXPECT_EQ(v.AsInteger(), 0);
    ASSERT_TRUE(p.FindConst(u"ALTOP", v));
    EXPECT_EQ(v.AsInteger(), 1);
}

TEST(NativeClasses, AnUnregisteredClassIsNotFoundButCompiledScriptsKeepIt)
{
    auto p = Widgets("a := TTestAdder.Create; r := a.Add(4); a.Free;");
    // The order matters: the script is parsed while the class is known, the class is then removed,
    // and Run must still create the object and call Add, giving 4 * 100 = 400.
    p->Parse();
    ASSERT_TRUE(p->UnregisterClass(u"TTestAdder"));
    // A second removal finds nothing and reports false without raising.
    EXPECT_FALSE(p->UnregisterClass(u"TTestAdder"));
    EXPECT_EQ(p->FindClassByName(u"TTestAdder"), nullptr);
    EXPECT_EQ(p->FindClassbyVantorClass(plat::ClassInfo<TTestAdder>()), nullptr);
    p->Run();
    EXPECT_EQ(p->GetVar(u"r").AsInteger(), 400);
    // Registered again, it is a class of its own.
    EXPECT_NE(p->RegisterClass(u"Create()", plat::ClassInfo<TTestAdder>()), nullptr);
    EXPECT_NE(p->FindClassByName(u"TTestAdder"), nullptr);
}

TEST(NativeMembers, PropertiesMethodsAndDestructors)
{
    TTestWidget::Destroyed = 0;
    // Total goes 2, then 5, which t receives, before 9 is assigned directly. Bump changes n from 5
    // to 6 and also accepts the text '5' in m, leaving 6. Free on a nil variable must do nothing.
    auto p = RunWidgets("w := TTestWidget.Create; w.Caption := 'hi'; c := w.Caption; w.Add(2); t := w.Add(3);\n"
                        "e := w.Pick(1, 2); b := w.Ready; w.Total := 9; u := w.Total;\n"
                        "n := 5; w.Bump(n); m := '5'; w.Bump(m); w.Free; k := nil; k.Free;");
    EXPECT_EQ(p->GetVar(u"c").AsString(), u"hi");
    EXPECT_EQ(p->GetVar(u"t").AsInteger(), 5);
    EXPECT_EQ(p->GetVar(u"e").AsInteger(), 12);
    EXPECT_EQ(p->GetVar(u"b").VType(), plat::varBoolean);
    EXPECT_EQ(p->GetVar(u"u").AsInteger(), 9);
    EXPECT_EQ(p->GetVar(u"n").AsInteger(), 6);
    EXPECT_EQ(p->GetVar(u"m").AsInteger(), 6);
    // Free also empties the variable it was called through, and the count below shows that the
    // object was destroyed exactly once.
    EXPECT_TRUE(p->GetVar(u"w").IsEmptyOrNull());
    EXPECT_EQ(TTestWidget::Destroyed, 1);
}

// A call site keeps the member it resolved only while the receiver's class
// stays the same: alternating classes must reach each class's own method.
TEST(NativeMembers, ACallSiteResolvesAgainForAnotherClass)
{
    // The one o.Add call sees both classes in turn: the widget totals 1, the adder gives 200, the
    // widget 1 + 3 = 4, the adder 400. A stale method would break this sequence.
    auto p = RunWidgets("w := TTestWidget.Create; a := TTestAdder.Create; s := '';\n"
                        "for i := 1 to 4 do begin if i mod 2 = 1 then o := w else o := a; s := s + IntToStr(o.Add(i)) + ' '; end;\n"
                        "w.Free; a.Free;");
    EXPECT_EQ(p->GetVar(u"s").AsString(), u"1 200 4 400 ");
}

// Calls that find the method bound by the call before (same class) go
// straight to it; another class, or an object freed meanwhile, does not.
TEST(NativeMembers, ABoundMethodServesItsOwnClassAndLiveObjectsOnly)
{
    // The widget serves i = 1, 2, 5 and 6 with totals 1, 3, 8 and 14, the adder 3 and 4 with 300
    // and 400. The extra o.Add(0) leaves the total alone but is a second call site. The final 100
    // makes 114.
    auto p = RunWidgets("w := TTestWidget.Create; a := TTestAdder.Create; s := '';\n"
                        "for i := 1 to 6 do begin if (i = 3) or (i = 4) then o := a else o := w;\n"
                        "  s := s + IntToStr(o.Add(i)) + ' '; o.Add(0) end; w.Add(100); t := w.Total; w.Free; a.Free;");
    EXPECT_EQ(p->GetVar(u"s").AsString(), u"1 3 300 400 8 14 ");
    EXPECT_EQ(p->GetVar(u"t").AsInteger(), 114);
    // d is a second variable for the same object, so freeing through w does not empty it. The
    // later d.Add must raise an error and not reach the freed widget.
    EXPECT_EQ(WidgetError("w := TTestWidget.Create; d := w; for i := 1 to 3 do d.Add(1); w.Free; d.Add(1);")
                  .rfind("Object was freed", 0),
        0u);
}

// An error raised inside a bound Integer method reads as one raised by the
// converting call (a text argument), from the same line: message, call
// stack, line text and line.
TEST(NativeMembers, ErrorsInsideBoundIntegerMethodsReadAsTheGeneralOnes)
{
    // Kind 0 passes the integer j, any other Kind passes the same number as text. Last is the
    // loop's lower bound and so the argument that raises.
    const auto error = [](int Kind, int Last) {
        // Both calls to Share stand on one script line, so line number and line text can be
        // compared. The condition skips j = 0 when Last is -1; otherwise Share(0) would raise
        // before the negative share is reached.
        const std::string src = "var a: TTestAdder; z, n: integer;\n"
                                "procedure share(k: integer); var j, m: integer; u: string;\n"
                                "begin for j := 2 downto z do begin u := IntToStr(j); if (j > 0) or (j = z) then\n"
                                "  if k = 0 then begin m := a.Share(j); n := n + m end else a.Share(u) end end;\n"
                                "begin a := TTestAdder.Create; n := 0; z := "
            + std::to_string(Last) + ";\n try share(" + std::to_string(Kind) + ") finally a.Free end end";
        auto p = Widgets(src.c_str());
        try {
            p->Parse();
            p->Run();
        } catch (const plat::Exception& e) {
            // n goes last on purpose, so that the caller can cut it off at the final separator.
            return plat::StringToUTF8(e.Message() + u"|" + p->ExceptionStack + u"|" + p->ExceptionLineText) + "|"
                + std::to_string(p->ExceptionLine) + "|" + std::to_string(p->GetVar(u"n").AsInteger());
        }
        return std::string("(no error)");
    };
    const struct {
        int Last;
        const char* Start;
    } cases[] = { { 0, "Nothing to share" }, { -1, "Negative share" } };
    for (const auto& c : cases) {
        const std::string direct = error(0, c.Last);
        EXPECT_EQ(direct.rfind(c.Start, 0), 0u) << direct;
        EXPECT_NE(direct.find("Program.share [5]"), std::string::npos) << direct;
        EXPECT_NE(direct.find("|150"), std::string::npos) << "the calls before the error ran: " << direct;
        const std::string general = error(1, c.Last);
        // Only the integer branch adds to n, so the two kinds differ in that last field. It is
        // removed before the comparison and all the rest must be equal.
        EXPECT_EQ(direct.substr(0, direct.rfind('|')), general.substr(0, general.rfind('|')));
    }
}

TEST(NativeMembers, ConversionsOfArgumentsAndResults)
{
    // The text '12' becomes 12, 'abc' gives its first character and an empty text gives character
    // 0. Adopt turns the nil in v into the widget, so v.Caption has to be read before w.Free.
    auto p = RunWidgets("w := TTestWidget.Create; w.Caption := 'peer'; a := w.Add('12'); c := w.Count('abc');\n"
                        "z := w.Count(''); q := w.Peer(w); r := w.Peer(nil); pt := w.Where; x := pt.Y;\n"
                        "v := nil; w.Adopt(v); vc := v.Caption; w.Free;");
    EXPECT_EQ(p->GetVar(u"a").AsInteger(), 12);
    EXPECT_EQ(p->GetVar(u"c").AsInteger(), 'a');
    EXPECT_EQ(p->GetVar(u"z").AsInteger(), 0);
    EXPECT_EQ(p->GetVar(u"q").AsString(), u"peer");
    EXPECT_EQ(p->GetVar(u"r").AsString(), u"nil");
    EXPECT_EQ(p->GetVar(u"x").AsInteger(), 4);
    EXPECT_EQ(p->GetVar(u"vc").AsString(), u"peer");
}

// Integer arguments go to Integer methods directly; any other argument,
// and a variable the host answers, take the converting call.
TEST(NativeMembers, IntegerMethodsTakeIntegersDirectlyAndConvertTheRest)
{
    // The totals are 2, then 4 and then 2. Rounding 2.5 up to 3 would make the second one 5.
    auto p = Widgets("w := TTestWidget.Create; a := w.Add(2); b := w.Add(2.5); c := w.Add(-2);\n"
                     "e := w.Pick(h, 3); w.Free;");
    // The host's answer of 4 must win over the stored 100: Pick(4, 3) is 43, whereas reading the
    // variable directly would give 1003.
    p->fOnGetVar = [](TExVariable& V) {
        if (V.Name == u"h")
            V.FValue = Variant(int32_t(4));
    };
    p->SetVar(u"h", Variant(int32_t(100)));
    p->Parse();
    p->Run();
    EXPECT_EQ(p->GetVar(u"a").AsInteger(), 2);
    EXPECT_EQ(p->GetVar(u"b").AsInteger(), 4) << "2.5 rounds to even";
    EXPECT_EQ(p->GetVar(u"c").AsInteger(), 2);
    EXPECT_EQ(p->GetVar(u"e").AsInteger(), 43);
}

TEST(NativeMembers, Errors)
{
    // The first case has an empty prefix, which matches any text; its real check is the parameter
    // number after the loop. The scripts free their objects in a finally part, so the error has to
    // survive that.
    const struct {
        const char* Source;
        const char* Start;
    } cases[] = {
        { "w := TTestWidget.Create; try w.Add('x') finally w.Free end;", "" },
        { "w := TTestWidget.Create; o := TTestOther.Create; try w.Peer(o) finally w.Free; o.Free end;",
            "Cannot cast TTestOther to TTestWidget when calling " },
        { "w := TTestWidget.Create; try w.Nope finally w.Free end;", "Method Nope not found in class TTestWidget" },
        { "procedure Twice(n: integer); begin end;\nw := TTestWidget.Create; try w.OnCount := @Twice finally w.Free end;", "Event type TTestCountEvent is not supported" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(WidgetError(c.Source).rfind(c.Start, 0), 0u) << c.Source << " -> " << WidgetError(c.Source);
    EXPECT_NE(WidgetError(cases[0].Source).find(", parameter: 1"), std::string::npos) << WidgetError(cases[0].Source);
}

TEST(NativeMembers, SetsAndEnumerations)
{
    // A set travels as a bit mask: [0, 3] is 1 + 8 = 9 and [0, 2] is 1 + 4 = 5. The second
    // assignment replaces the first and does not add to it.
    auto p = RunWidgets("w := TTestWidget.Create; w.Keys := [0, 3]; k := w.Keys; w.Keys := [0, 2]; j := w.Keys;\n"
                        "w.Align := 2; a := w.Align; w.Free;");
    EXPECT_EQ(p->GetVar(u"k").AsInteger(), 9);
    EXPECT_EQ(p->GetVar(u"j").AsInteger(), 5);
    EXPECT_EQ(p->GetVar(u"a").AsInteger(), 2);
}

TEST(NativeMembers, ScriptFunctionsAsEventHandlers)
{
    // Sender is declared as TObject, yet Caption is found on the actual object. The third click
    // comes after the handler was set to nil, so n stays at 2.
    auto p = RunWidgets("procedure Clicked(Sender: TObject); begin n := n + 1; s := Sender.Caption end;\n"
                        "n := 0; w := TTestWidget.Create; w.Caption := 'me'; w.OnClick := @Clicked; w.Click; w.Click;\n"
                        "w.OnClick := nil; w.Click; w.Free;");
    EXPECT_EQ(p->GetVar(u"n").AsInteger(), 2);
    EXPECT_EQ(p->GetVar(u"s").AsString(), u"me");
}

TEST(Assignment, CharactersOfStrings)
{
    // Positions count from 1, and assigning a longer text to a character takes only its first one,
    // so 'abc' becomes 'xbc'.
    auto p = RunScript("s := 'abc'; b := s[2]; s[1] := 'xyz'; t := 'abc'[3];");
    EXPECT_EQ(p->GetVar(u"b").AsString(), u"b");
    EXPECT_EQ(p->GetVar(u"s").AsString(), u"xbc");
    EXPECT_EQ(p->GetVar(u"t").AsString(), u"c");
    // The positions just past the end and just before the start are errors for writing, as is a
    // read beyond the end; the string is not extended.
    EXPECT_NE(ErrorOf("s := 'abc'; s[4] := 'x';"), "(no error)");
    EXPECT_NE(ErrorOf("s := 'abc'; s[0] := 'x';"), "(no error)");
    EXPECT_NE(ErrorOf("s := 'abc'; c := s[9];"), "(no error)");
}

namespace {

double Halve(double X)
{
    return X / 2;
}

String Repeat2(const String& S)
{
    return S + S;
}

} // namespace

TEST(NativeRoutines, FastAndGeneralPathsAgree)
{
    // Each routine appears twice, as a plain function and, under a name ending in G, as a lambda
    // around the same function, so any difference comes from the way of calling.
    TQzScriptParser p(U8("a := Halve(5); b := HalveG(5); c := Halve('3'); d := HalveG('3');\n"
                         "e := Twice2(7); f := Twice2G(7); g := Pick(1); h := Pick(1, 2);\n"
                         "n := '5'; Bump(n); s := Bits([0, 2]);"));
    p.RegisterRoutine(u"Halve(X: Extended): Extended", &Halve);
    p.RegisterRoutine(u"HalveG(X: Extended): Extended", [](double x) { return Halve(x); });
    p.RegisterRoutine(u"Twice2(S: string): string", &Repeat2);
    p.RegisterRoutine(u"Twice2G(S: string): string", [](const String& s) { return Repeat2(s); });
    // The default 7 stands in the script declaration, because a lambda called through a pointer or
    // wrapper carries none: Pick(1) gives 17.
    p.RegisterRoutine(u"Pick(A: integer; B: integer = 7): integer", [](int32_t a, int32_t b) { return a * 10 + b; });
    p.RegisterRoutine(u"Bump(var N: integer)", [](int32_t& n) { n += 1; });
    p.RegisterRoutine(u"Bits(S: integer): integer", [](int32_t s) { return s; });
    // Makes sure the plain function really has its direct caller; otherwise the pairs below could
    // agree without testing it.
    EXPECT_TRUE(p.FindFunction(u"Halve")->PascalCaller);
    p.Parse();
    p.Run();
    EXPECT_EQ(p.GetVar(u"a").AsDouble(), 2.5);
    EXPECT_EQ(p.GetVar(u"a").VType(), p.GetVar(u"b").VType());
    EXPECT_EQ(p.GetVar(u"c").AsDouble(), p.GetVar(u"d").AsDouble());
    EXPECT_EQ(p.GetVar(u"e").AsString(), u"77");
    EXPECT_EQ(p.GetVar(u"f").AsString(), u"77");
    EXPECT_EQ(p.GetVar(u"g").AsInteger(), 17);
    EXPECT_EQ(p.GetVar(u"h").AsInteger(), 12);
    // The var parameter writes an integer back, so n changes from text to integer as well as from
    // 5 to 6.
    EXPECT_EQ(p.GetVar(u"n").VType(), plat::varInteger);
    EXPECT_EQ(p.GetVar(u"n").AsInteger(), 6);
    EXPECT_EQ(p.GetVar(u"s").AsInteger(), 5);

    // Both paths fail alike, naming the parameter.
    const char* bad[] = { "x := Halve('x');", "x := HalveG('x');" };
    for (const char* b : bad) {
        TQzScriptParser q(U8(b));
        q.RegisterRoutine(u"Halve(X: Extended): Extended", &Halve);
        q.RegisterRoutine(u"HalveG(X: Extended): Extended", [](double x) { return Halve(x); });
        // Parse stays outside the try: the bad argument is expected to fail only when the script
        // runs.
        q.Parse();
        try {
            q.Run();
            ADD_FAILURE() << b;
        } catch (const plat::Exception& e) {
            EXPECT_NE(plat::StringToUTF8(e.Message()).find(", parameter: 1"), std::string::npos)
                << plat::StringToUTF8(e.Message());
        }
    }
}

TEST(NativeRoutines, ExternalRoutinesOnlyFromTheAllowList)
{
    const char* script = "function cos(x: double): double; external 'libm.so.6';\nr := cos(0);";
    TQzScriptParser denied(U8(script));
    // Parsing an external declaration is allowed; the refusal comes at Run, when the allow list is
    // empty.
    denied.Parse();
    try {
        denied.Run();
        FAIL() << "an external routine ran without the host's leave";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(plat::StringToUTF8(e.Message()).rfind("External routine cos of 'libm.so.6' is not allowed", 0), 0u)
            << plat::StringToUTF8(e.Message());
    }
    TQzScriptParser wrongSig(U8(script));
    // Library and name match here, but the parameter type does not, and that alone must keep the
    // routine from running.
    wrongSig.Trust.ExternalRoutines.push_back({ u"libm.so.6", u"cos", u"(Integer): Double" });
    wrongSig.Parse();
    EXPECT_THROW(wrongSig.Run(), plat::Exception);

    TQzScriptParser allowed(U8(script));
    // The entry gives the signature by types only, without parameter names. The cosine of 0 is
    // exactly 1, so the result can be compared without a tolerance.
    allowed.Trust.ExternalRoutines.push_back({ u"libm.so.6", u"cos", u"(Double): Double" });
    allowed.Parse();
    allowed.Run();
    EXPECT_EQ(allowed.GetVar(u"r").AsDouble(), 1.0);
}

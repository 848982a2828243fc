// Registration of native classes, enumerations and constants, units and
// their breakpoints, and the editor's position functions.

#include "platform/typeinfo/rttiregister.h"

#include "helpers.h"

using namespace qz;
using namespace qztest;

namespace {

class TScriptTestShape : public plat::TObject { };
class TScriptTestCircle : public TScriptTestShape { };
enum class TScriptTestAlign { alNone, alTop };

void RegisterTestTypes()
{
    // The initializer of a static local runs once per process, so several tests may call this, in
    // whatever order, without registering the types twice.
    static const bool done = [] {
        plat::RegisterClass<TScriptTestShape>(u"TScriptTestShape");
        plat::RegisterClass<TScriptTestCircle, TScriptTestShape>(u"TScriptTestCircle");
        plat::RegisterEnumType<TScriptTestAlign>(u"TScriptTestAlign", { u"alNone", u"alTop" });
        return true;
    }();
    (void)done;
}

} // namespace

TEST(Registration, ClassesBringTheirAncestorsAndAreMadeOnce)
{
    RegisterTestTypes();
    TQzScriptParser p(U8("c := TScriptTestCircle.Create; isShape := c is TScriptTestShape;"));
    const plat::TClassInfo* circle = plat::FindClass(u"TScriptTestCircle");
    ASSERT_NE(circle, nullptr);
    TScriptClass* a = p.RegisterClass(u"", nullptr, circle);
    ASSERT_NE(a->Parent, nullptr);
    EXPECT_EQ(plat::StringToUTF8(a->Parent->Declaration), "TScriptTestShape");
    int made = 0;
    // The lambda counts its calls through a reference and hands over a new object in res. The
    // heading Create, registered under a class, becomes a constructor.
    TScriptClass* b = p.RegisterClass(u"Create", [&made](plat::TObject*, TScriptStack&, int, int, Variant& res) {
        ++made;
        res = ObjectToVariant(new TScriptTestCircle);
    }, circle);
    EXPECT_EQ(a, b) << "the same native class gives the same script class";
    TScriptFunc* ctor = b->Methods.Find(u"create");
    ASSERT_NE(ctor, nullptr);
    EXPECT_TRUE(ctor->IsConstructor);
    EXPECT_EQ(plat::StringToUTF8(ctor->Declaration), "constructor Create");
    // Without the member bridge a class-level call is not reachable yet; the
    // registered constructor is called directly here.
    Variant res;
    TScriptStack none;
    // An empty stack, top -1 and a count of 0 make a call without arguments.
    ctor->Run(p, nullptr, none, -1, 0, res);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(p.OwnsObject(res.ObjectOrNil())) << "a constructor's object belongs to the parser";
    p.SetVar(u"c", res);
    p.fOnGetUnit = nullptr;
    auto q = std::make_unique<TQzScriptParser>(U8("isShape := c is TScriptTestShape; isInt := c is integer;"));
    // The circle alone is registered with q, yet the script names TScriptTestShape, which is known
    // as its ancestor. The object belongs to p, which is declared before q and so outlives it.
    q->RegisterClass(u"", nullptr, circle);
    q->SetVar(u"c", res);
    q->Parse();
    q->Run();
    EXPECT_TRUE(q->GetVar(u"isShape").AsBoolean());
    EXPECT_FALSE(q->GetVar(u"isInt").AsBoolean());
}

TEST(Registration, EnumerationsAndConstants)
{
    RegisterTestTypes();
    TQzScriptParser p(U8("a := alnone; b := ALTOP;"));
    // The two members become constants with their ordinals, alNone 0 and alTop 1, and the script
    // finds them though it spells them in another case.
    p.RegisterEnum(*plat::EnumTypeInfo<TScriptTestAlign>());
    p.RegisterConst(u"Answer", Variant(int32_t(42)));
    // Constant names ignore case. Repeating one with the same value is accepted; a different value
    // raises.
    p.RegisterConst(u"answer", Variant(int32_t(42)));
    EXPECT_THROW(p.RegisterConst(u"ANSWER", Variant(int32_t(43))), EQzScriptException);
    p.Parse();
    p.Run();
    EXPECT_EQ(p.GetVar(u"a").AsInteger(), 0);
    EXPECT_EQ(p.GetVar(u"b").AsInteger(), 1);
}

TEST(Units, ProgramNameAndBreakpoints)
{
    TQzScriptParser p(U8("x := 1;\nwhile x < 3 do\n  break;\nif x = 1 then break;"));
    p.Parse();
    // The new name replaces the old one: the unit is found as main, whatever the case, and no
    // longer as Program.
    p.SetProgramName(u"Main");
    EXPECT_NE(p.UnitbyName(u"main"), nullptr);
    EXPECT_EQ(p.UnitbyName(u"Program"), nullptr);
    TQzScriptUnit* u = p.MainUnit;
    EXPECT_TRUE(p.HasCodeAt(u"main", 0));
    EXPECT_FALSE(u->HasCodeAt(2)) << "a line of break alone";
    EXPECT_EQ(u->GetLinesAttributes()[3], 16) << "the break is read after the condition";
    EXPECT_EQ(p.AddBreakPoint(u"main", 2, 0, u""), nullptr);
    p.ToggleBreakpoint(u"main", 0);
    EXPECT_EQ(u->GetLinesAttributes()[0], 3);
    EXPECT_EQ(p.BreakpointTotal, 1);
    p.ToggleBreakpoint(u"main", 0);
    EXPECT_EQ(u->BreakpointCount(), 0);
    EXPECT_EQ(p.BreakpointTotal, 0);
    EXPECT_EQ(u->GetLine(-1), u"");
    EXPECT_EQ(u->GetLine(1), u"while x < 3 do");
    EXPECT_EQ(u->GetLine(9), u"");
    TQzScriptUnit fresh(u"f");
    // A unit without text still accepts a mark: the line table grows to take index 5 and ends up
    // 100 entries longer than that index.
    fresh.MarkLine(5, 1);
    EXPECT_EQ(fresh.CodeLineCount(), 105u);
}

TEST(EditorSupport, StringChainsAndTheirPositions)
{
    // Positions: 'ab' 1-4, + 6, 'c''d' 8-13.
    TQzScriptParser p(U8("'ab' + 'c''d'"));
    p.Next();
    auto e = p.CreateExpression();
    EXPECT_EQ(plat::StringToUTF8(e->AsString()), "ab c'd eoPlus ");
    // Source position 9 is the c inside the second literal. The whole joined text comes back and
    // pos becomes 3, the place of c in abc'd counted from 1.
    int pos = 9;
    EXPECT_EQ(e->GetStringAt(pos), u"abc'd");
    EXPECT_EQ(pos, 3);
    int none = 50;
    EXPECT_EQ(e->GetStringAt(none), u"");
    EXPECT_EQ(none, 50);
    // This is the way back: characters 3 and 4 of the joined text, c and the quote, stand at 9 and
    // 10 in the source, where the quote is written twice.
    const TScriptPosPair r = e->StringPostoScriptPos({ 3, 4 }, 0);
    EXPECT_EQ(r.X, 9);
    EXPECT_EQ(r.Y, 10);
}

TEST(TypeCheck, CompatibilityAndMethodParameters)
{
    const struct {
        int Declared, Actual;
        bool Fits;
    } cases[] = {
        { 3, 17, true }, { 3, 5, false }, { 5, 3, false }, { 5, 4, true }, { 258, 256, true }, { 258, 3, false },
        { 11, 12, true }, { 22, 3, true }, { 22, 258, false }, { 12, 22, true }, { 0x2003, 0x200C, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypesCompatible(c.Declared, c.Actual, nullptr, nullptr), c.Fits) << c.Declared << " " << c.Actual;

    // Of the four calls, o.Bar(v) must give no warning, since a variant may hold an Integer; the
    // other three give one each, in source order.
    TQzScriptParser p(U8("var o: TFoo; v: variant; begin o.Bar('x'); o.Bar(v); o.Bar(1, 2); o.Nope end"));
    TScriptClass* foo = p.RegisterClassName(u"TFoo");
    foo->Methods.Add(p.RegisterFunc(u"Bar(n: integer)", TCallPascalFunc(), nullptr, nullptr, false));
    // Tolerant mode lets the check go on after the first mistake. Nothing is run, so Bar can do
    // with an empty callback.
    p.TolerantMode = true;
    p.Parse();
    p.Compile();
    std::vector<std::string> w;
    for (const auto& x : p.MainUnit->Warnings())
        w.push_back(plat::StringToUTF8(x.Message));
    EXPECT_EQ(w, (std::vector<std::string> {
                     "Incompatible method Bar parameter type, expected Integer got String",
                     "Parameter count mismatch for function Bar procedure Bar(n: integer)",
                     "Method Nope not found in class TFoo",
                 }));
}

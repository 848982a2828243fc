// The parser object: library variables, lookups, registration, running
// functions from native code, snippets and evaluation.

#include "helpers.h"

using namespace qz;
using namespace qztest;

// A write through the parser stays there: p reads the global's 5 and stores 6 under the same name,
// and the global still answers 5. With one shared variable a script could change what another one
// reads.
TEST(ParserObject, LibraryVariablesAreCopiedNotShared)
{
    TQzScriptGlobal& g = GetScriptGlobal();
    g.SetVar(u"libx", Variant(int32_t(5)));
    TQzScriptParser p(u"");
    EXPECT_EQ(p.GetVar(u"libx").AsInteger(), 5);
    p.SetVar(u"libx", Variant(int32_t(6)));
    EXPECT_EQ(g.GetVar(u"libx").AsInteger(), 5);
    EXPECT_TRUE(p.GetVar(u"console").IsObject());
    EXPECT_EQ(p.GetObj(u"scripter"), &p);
    EXPECT_EQ(g.Vars.GetVariable(u"scripter", false), nullptr) << "the library parser is no scripter";
}

TEST(ParserObject, RequiredDeclarations)
{
    TQzScriptParser p(U8("x := 1;"));
    // The option has to be set before Parse, because the undeclared name is reported while
    // parsing, without any Run.
    p.fOptions = soRequireVarDeclaration;
    try {
        p.Parse();
        FAIL();
    } catch (const EQzScriptException& e) {
        EXPECT_EQ(plat::StringToUTF8(e.Message()), "Variable 'x' not declared at line 1");
    }
    TQzScriptParser q(U8("var x: integer; begin x := 1 end"));
    q.fOptions = soRequireVarDeclaration;
    q.Parse();
    q.Run();
    EXPECT_EQ(q.GetVar(u"x").AsInteger(), 1);
    // Tolerant mode records the error and creates the variable.
    TQzScriptParser t(U8("y := 1;"));
    t.fOptions = soRequireVarDeclaration;
    t.TolerantMode = true;
    // Parse has to return normally here; a throw would end the test before the warnings are read.
    t.Parse();
    ASSERT_EQ(t.MainUnit->Warnings().size(), 1u);
    EXPECT_EQ(t.MainUnit->Warnings()[0].WarningType, swtError);
}

TEST(ScriptFunctions, RecursionKeepsTheCallersLocals)
{
    // keep is set before the inner call and compared after it. In fact(2) the inner activation
    // sets keep to 1; if that value survived the return, keep would differ from n = 2 and the
    // result would be -1000 instead of 2.
    auto p = RunScript("function fact(n: integer): integer; var keep: integer; begin keep := n; "
                 "if n <= 1 then result := 1 else result := n * fact(n - 1); "
                 "if keep <> n then result := -1000; end; x := fact(10); y := fact(1);");
    EXPECT_EQ(p->GetVar(u"x").AsInteger(), 3628800);
    EXPECT_EQ(p->GetVar(u"y").AsInteger(), 1);
    TScriptFunc* f = p->FindFunction(u"fact");
    EXPECT_EQ(f->RecursionDepth, 0);
}

TEST(ScriptFunctions, DefaultsNeutralValuesAndConversions)
{
    // For f(1) the pieces are '1', the defaults 'd' and 1.5, '|', 'null' for the unassigned
    // Boolean, '0' for the unassigned Integer, nothing for the string, and '|'. f also calls
    // IntToText ahead of its declaration, so the name must be bound later.
    auto p = RunScript("function f(a: integer; b: string = 'd'; c: double = 1.5): string; var flag: boolean; "
                 "i: integer; s: string; begin result := IntToText(a) + b + IntToText(c) + '|' + "
                 "Iif(flag = null, 'null', 'set') + IntToText(i) + s + '|'; end;\n"
                 "function IntToText(v): string; begin result := '' + Format('%s', [v]) end;\n"
                 "x := f(1); y := f(2, 'e', 3); z := f('12');");
    EXPECT_EQ(p->GetVar(u"x").AsString(), u"1d1.5|null0|");
    EXPECT_EQ(p->GetVar(u"y").AsString(), u"2e3|null0|");
    EXPECT_EQ(p->GetVar(u"z").AsString(), u"12d1.5|null0|") << "'12' arrives as the Integer 12";
}

TEST(ScriptFunctions, VarParametersAreWrittenBackEvenThroughExit)
{
    // With w = 5 the routine leaves through exit before v := -1, and a must still receive 5; with
    // w = 0 it runs to its end and b receives -1.
    auto p = RunScript("procedure setit(var v: integer; w: integer); begin v := w; if w > 0 then exit; v := -1 end;\n"
                 "a := 1; setit(a, 5); b := 1; setit(b, 0);");
    EXPECT_EQ(p->GetVar(u"a").AsInteger(), 5);
    EXPECT_EQ(p->GetVar(u"b").AsInteger(), -1);
}

TEST(ScriptFunctions, CopyBackStaysWithinTheSuppliedArguments)
{
    // The second var parameter is not supplied: nothing may be written above
    // the one argument (the stack slot there belongs to someone else).
    auto p = RunScript("procedure two(var a: integer; var b: integer = 0); begin a := 1; b := 2 end;\n"
                 "x := 0; y := 7; two(x); z := y + 0;");
    // Inside the routine b starts from its default 0 and becomes 2, a value with no caller
    // variable to go to.
    EXPECT_EQ(p->GetVar(u"x").AsInteger(), 1);
    EXPECT_EQ(p->GetVar(u"z").AsInteger(), 7);
}

TEST(RunInterface, RunFunctionAndRunVarFunction)
{
    TQzScriptParser p(U8("function add(a, b: integer): integer; begin result := a + b end;\n"
                         "procedure bump(var x: integer; var s: string); begin x := x + 1; s := s + '!' end;"));
    p.Parse();
    EXPECT_EQ(p.RunFunction(u"add", { Variant(int32_t(2)), Variant(int32_t(3)) }).AsInteger(), 5);
    // The arguments need a named vector: RunVarFunction puts the final values of the var
    // parameters back into it, so 1 becomes 2.
    std::vector<Variant> args { Variant(int32_t(1)), Variant(String(u"a")) };
    p.RunVarFunction(u"bump", args);
    EXPECT_EQ(args[0].AsInteger(), 2);
    EXPECT_EQ(args[1].AsString(), u"a!");
    // A missing name is no error in this form and gives Null, while RunFunction below raises for
    // one.
    EXPECT_TRUE(p.RunFunctionIfExists(u"nothere", {}).IsNull());
    try {
        p.RunFunction(u"high", {});
        FAIL() << "library functions are not run by name";
    } catch (const EQzScriptException& e) {
        EXPECT_EQ(plat::StringToUTF8(e.Message()).rfind("Function high not found at line", 0), 0u);
    }
}

TEST(RunInterface, RunFunctionIfExistsNeedsAParsedScript)
{
    // f stands in the source, but before Parse the parser cannot know it, so the call raises
    // instead of answering Null as for a missing function.
    TQzScriptParser p(U8("function f: integer; begin result := 1 end;"));
    try {
        p.RunFunctionIfExists(u"f", {});
        FAIL();
    } catch (const EQzScriptException& e) {
        EXPECT_EQ(plat::StringToUTF8(e.Message()).rfind("Script is not parsed", 0), 0u);
    }
}

TEST(RunInterface, SetObjTypesTheVariable)
{
    TQzScriptParser p(U8("same := thing = thing;"));
    auto obj = std::make_unique<TQzConsole>();
    // SetObj is handed a raw pointer and the unique_ptr above keeps the object. The variable has
    // its type and class before anything is parsed.
    p.SetObj(u"thing", obj.get());
    TExVariable* v = p.Vars.GetVariable(u"thing", false);
    EXPECT_EQ(v->fDataType, stcObject);
    ASSERT_NE(v->fDataClass, nullptr);
    EXPECT_EQ(plat::StringToUTF8(v->fDataClass->Declaration), "TQzConsole");
    p.Run();
    EXPECT_TRUE(p.GetVar(u"same").AsBoolean());
    EXPECT_EQ(p.GetObj(u"thing"), obj.get());
}

TEST(Snippets, EvaluateAndAnonymousFunctions)
{
    TQzScriptParser p(U8("x := 41;"));
    p.Parse();
    p.Run();
    EXPECT_EQ(p.Evaluate(u"x").AsInteger(), 41);
    EXPECT_EQ(p.Evaluate(u"x + 1").AsInteger(), 42);
    // An empty result type gives ResultType 0, a function without a result. Its x is the parser's
    // variable, so running it turns 41 into 82.
    TScriptFunc* f = p.CreateAnonymousFunction(u"x := x * 2", true, u"");
    EXPECT_EQ(f->ResultType, 0);
    p.RunFunction(f, {});
    EXPECT_EQ(p.GetVar(u"x").AsInteger(), 82);
    std::unique_ptr<TScriptFunc> g(p.CreateAnonymousFunction(u"result := 1", false, u"variant"));
    EXPECT_EQ(g->ResultType, 12);
    // The body declares no variable; the one local is the place for result.
    EXPECT_EQ(g->LocalVars.Count(), 1);
    EXPECT_EQ(p.FindFunction(u""), nullptr);
    EXPECT_EQ(TScriptExpression::Evaluate(u"2 + 3").AsInteger(), 5);
}

TEST(Snippets, AFreedFunctionLeavesNoTraceInTheParser)
{
    // An event handler is made, run and freed, then the next one: the
    // second run must not read the first one's expressions.
    TQzScriptParser p(U8("n := 0;"));
    p.Parse();
    p.Run();
    for (int i = 0; i < 2; ++i) {
        // The unique_ptr frees the function at the end of the pass, so the next one may be
        // allocated at the same address. Anything still kept under the old pointer would then be
        // taken for the new function's.
        std::unique_ptr<TScriptFunc> f(p.CreateAnonymousFunction(u"n := n + 1", false, u""));
        p.RunFunction(f.get(), {});
    }
    EXPECT_EQ(p.GetVar(u"n").AsInteger(), 2);
}

TEST(Snippets, AFailedParseFailsAgainWhenRun)
{
    // The tokenizer stood past the error: a second parse found nothing and
    // the run reported success.
    TQzScriptParser p(U8("var n: integer;\nbegin n := (1; end"));
    std::string first;
    try {
        p.Parse();
    } catch (const EQzScriptException& e) {
        first = plat::StringToUTF8(e.Message());
    }
    EXPECT_EQ(first.rfind(") expected at line", 0), 0u) << first;
    try {
        // Run parses again and has to raise the very same message, line number included.
        p.Run();
        FAIL() << "ran a program that does not parse";
    } catch (const EQzScriptException& e) {
        EXPECT_EQ(plat::StringToUTF8(e.Message()), first);
    }
}

TEST(Registration, NativeFunctionsFromHeadings)
{
    TQzScriptParser p(U8("y := twice(21);"));
    TScriptFunc* f = p.RegisterFunc(u"Twice(x: integer): integer",
        [](plat::TObject*, TScriptStack& s, int top, int, Variant& res) {
            // top is the stack index of the last argument, which for a single parameter is x
            // itself.
            res = Variant(int32_t(s[size_t(top)]->GetValue().AsInteger() * 2));
        });
    EXPECT_EQ(plat::StringToUTF8(f->Declaration), "function Twice(x: integer): integer");
    EXPECT_TRUE(f->IsExternal);
    p.Run();
    EXPECT_EQ(p.GetVar(u"y").AsInteger(), 42);
    try {
        p.RegisterFunc(u"Twice(x: integer): integer", TCallPascalFunc());
        FAIL();
    } catch (const EQzScriptException& e) {
        EXPECT_EQ(plat::StringToUTF8(e.Message()),
            "Error registering function Twice(x: integer): integer: Duplicate function declaration: Twice  at line 1");
    }
    p.RegisterMagicFunc(u"m", nullptr, 0, u"");
    // Unlike the heading above, a repeated magic name is accepted: both entries stay in the bucket
    // found under the upper-case name.
    p.RegisterMagicFunc(u"m", nullptr, 0, u"");
    EXPECT_EQ(p.ProcList.Bucket(u"M")->size(), 2u);
}

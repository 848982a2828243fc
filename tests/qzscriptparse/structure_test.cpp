// Program structure: programs, page scripts, units, constants, variables
// and routine declarations.

#include "helpers.h"

using namespace qz;
using namespace qztest;

// Feeds small scripts to the parser and checks what it leaves behind: functions, the statement
// tree, variables with their type codes, warnings and error texts. Plain cases get a finished
// parser from RunScript, or just the message from ErrorOf. Cases that need other units build a
// TQzScriptParser themselves and set fOnGetUnit before Parse, because uses clauses are resolved
// during parsing; Run comes after Parse and gives the variables their values.
TEST(ProgramStructure, PageScriptGivesFunctionsAndStatementTree)
{
    auto p = std::make_unique<TQzScriptParser>(
        U8("procedure a; begin x := 1 end;\nfunction b: integer; begin result := 2 end;\ny := b;\nz := 3;"));
    p->Parse();
    ASSERT_NE(p->FindFunction(u"A"), nullptr);
    ASSERT_NE(p->FindFunction(u"b"), nullptr);
    auto* tree = dynamic_cast<TScriptStatementSequence*>(p->Tree.get());
    ASSERT_NE(tree, nullptr);
    // The two routines are not statements: only y := b and z := 3 enter the tree, so the list
    // holds 2.
    EXPECT_EQ(tree->List.size(), 2u);
    p->Run();
    EXPECT_EQ(p->GetVar(u"y").AsInteger(), 2);
}

TEST(ProgramStructure, ProgramHeadingNamesTheMainUnit)
{
    auto p = RunScript("program demo; begin x := 1 end");
    EXPECT_NE(p->UnitbyName(u"demo"), nullptr);
    // Without a heading the main unit is called Program; the heading replaces that name instead of
    // adding a second unit.
    EXPECT_EQ(p->UnitbyName(u"Program"), nullptr);
    EXPECT_EQ(ErrorOf("program demo; begin x := 1 end."), "Unexpected token . at line 1 unit demo");
    EXPECT_EQ(ErrorOf("repeat until x"), "Unexpected token until at line 1");
    EXPECT_EQ(ErrorOf("uses tools; x := 1"), "Unexpected token uses at line 1");
    EXPECT_EQ(ErrorOf("begin end"), "(no error)");
}

TEST(ProgramStructure, TextAfterFinalEndIsAWarning)
{
    auto p = RunScript("x := 1; end; y := 2;");
    // The stray end stops the script, so y := 2 has no effect and y reads as Null, while the parse
    // itself succeeds.
    EXPECT_EQ(p->GetVar(u"y").VType(), plat::varNull);
    const auto& w = p->MainUnit->Warnings();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(plat::StringToUTF8(w[0].Message), "Text after final end - ignored");
    EXPECT_EQ(w[0].WarningType, swtWarning);
}

TEST(Declarations, ConstantsAndTypedConstants)
{
    auto p = RunScript("const a = 5; b: string = 'x'; c = a; big = 3000000000; bigger = 5000000000; f = 2.0; g = 2.5; "
                 "n = -5; begin r1 := a; r2 := c; r3 := big; r4 := bigger; r5 := f; r6 := g; r7 := n end");
    EXPECT_EQ(p->GetVar(u"b").VType(), plat::varUString);
    EXPECT_EQ(p->Vars.GetVariable(u"b", false)->fDataType, 258);
    // The value picks the type: 3000000000 is past 2147483647 but below 4294967296, so it is a
    // LongWord, and 5000000000 needs Int64. 2.0 has no fraction and becomes the Integer 2, while
    // 2.5 stays a Double.
    const struct {
        const char16_t* Var;
        uint16_t Type;
        const char* Text;
    } cases[] = {
        { u"r1", plat::varInteger, "5" }, { u"r2", plat::varInteger, "5" },
        { u"r3", plat::varLongWord, "3000000000" }, { u"r4", plat::varInt64, "5000000000" },
        { u"r5", plat::varInteger, "2" }, { u"r6", plat::varDouble, "2.5" }, { u"r7", plat::varInteger, "-5" },
    };
    for (const auto& c : cases) {
        const Variant v = p->GetVar(c.Var);
        EXPECT_EQ(v.VType(), c.Type) << plat::StringToUTF8(c.Var);
        EXPECT_EQ(plat::StringToUTF8(v.AsString()), c.Text) << plat::StringToUTF8(c.Var);
    }
    EXPECT_EQ(ErrorOf("const d = e;"), "const name expected at line 1");
    EXPECT_EQ(ErrorOf("const d := 1;"), "= or : expected at line 1");
}

TEST(Declarations, VariableSections)
{
    auto p = RunScript("var a, b: integer = 7; s: string; l: array of string; t: tbytes;");
    EXPECT_EQ(p->GetVar(u"a").AsInteger(), 7);
    EXPECT_EQ(p->GetVar(u"b").AsInteger(), 7);
    EXPECT_EQ(p->GetVar(u"s").VType(), plat::varUString);
    // An array's code is 0x2000 plus its element's: string is 258, or 0x102, which gives 0x2102,
    // and tbytes gives 0x2011 from the byte code 0x11.
    EXPECT_EQ(p->Vars.GetVariable(u"l", false)->fDataType, 0x2102);
    EXPECT_EQ(p->Vars.GetVariable(u"t", false)->fDataType, 0x2011);
    EXPECT_EQ(ErrorOf("var a: integer; var a: integer;"), "Variable a already declared at line 1");
    EXPECT_EQ(ErrorOf("var x: integer\nvar y: integer;"), "; expected at line 2");
    EXPECT_EQ(ErrorOf("var , a: integer;"), "Variable expected at line 1");
}

TEST(Units, UsedUnitsAreReadOnceAndShareTheTables)
{
    TQzScriptParser p(U8("program p; uses tools, more; begin x := twice(3) + y end"));
    int asked = 0;
    p.fOnGetUnit = [&](TQzScriptParser&, const String& name, String& text) {
        ++asked;
        if (plat::SameText(name, u"tools"))
            text = U8("unit tools; interface function twice(a: integer): integer; implementation "
                      "function twice(a: integer): integer; begin result := a * 2 end; "
                      "initialization y := 100; end.");
        else
            text = U8("unit more; interface uses tools; implementation var y: integer = 1; end.");
        return true;
    };
    p.Parse();
    p.Run();
    EXPECT_EQ(asked, 2) << "tools is read once though two units use it";
    // twice(3) is 6 and y starts at 1, so x is 7; had y := 100 run, x would be 106. The program
    // sees y although it is declared in the implementation part of more.
    EXPECT_EQ(p.GetVar(u"x").AsInteger(), 7) << "the initialization part has no effect";
    TScriptFunc* f = p.FindFunction(u"twice");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->IsPublic);
    // The heading of twice stands in both the interface and the implementation; adding the
    // parameters again would make the count 2.
    EXPECT_EQ(f->ParamCount, 1) << "the list is read once";
    EXPECT_EQ(ErrorOf("program p; uses nowhere; begin end"), "Unit nowhere not found at line 1 unit p");
}

TEST(Units, ACycleOfUnitsIsAnError)
{
    // The program uses a, a uses b and b uses a again. The error comes while b is being read, so
    // the message names a as the unit met twice and b as the place.
    TQzScriptParser p(U8("program p; uses a; begin end"));
    p.fOnGetUnit = [](TQzScriptParser&, const String& name, String& text) {
        text = plat::SameText(name, u"a") ? U8("unit a; interface uses b; implementation end.")
                                          : U8("unit b; interface uses a; implementation end.");
        return true;
    };
    try {
        p.Parse();
        FAIL() << "a cycle must not parse";
    } catch (const EQzScriptException& e) {
        EXPECT_EQ(plat::StringToUTF8(e.Message()), "Circular unit reference: a at line 1 unit b");
    }
}

TEST(Routines, HeadingsParametersAndDefaults)
{
    auto p = RunScript("// doubles\nfunction f(a, b: integer; var c: string = 'z'): integer; begin result := a end;");
    TScriptFunc* f = p->FindFunction(u"f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ParamCount, 3);
    EXPECT_EQ(f->MinParamCount, 2);
    EXPECT_EQ(f->Params[0].ParamType, 3);
    EXPECT_EQ(f->Params[1].ParamType, 3);
    EXPECT_EQ(f->Params[2].ParamType, 258);
    EXPECT_TRUE(f->Params[2].VarFlag);
    EXPECT_EQ(plat::StringToUTF8(f->Params[2].DefaultValue.AsString()), "z");
    EXPECT_EQ(f->ResultType, 3);
    EXPECT_EQ(plat::StringToUTF8(f->Description), "// doubles");
    EXPECT_EQ(plat::StringToUTF8(f->Declaration), "function f(a, b: integer; var c: string = 'z'): integer;");
}

TEST(Routines, DeclarationErrors)
{
    std::string params;
    // Builds p0 to p30, 31 names sharing one type.
    for (int i = 0; i < 31; ++i)
        params += (i ? ", p" : "p") + std::to_string(i);
    EXPECT_EQ(ErrorOf(("procedure many(" + params + ": integer); begin end;").c_str()),
        "Too many parameters at line 1");
    // Parameters and result do not tell routines apart: F without parameters still collides with
    // f, since names match without regard to case.
    EXPECT_EQ(ErrorOf("function f(a: integer): string; begin end; function F: integer; begin end;"),
        "Duplicate function declaration: F  at line 1");
    EXPECT_EQ(ErrorOf("function f(a: integer) begin end;"), "; or : expected at line 1");
    EXPECT_EQ(ErrorOf("procedure p; x := 1;"), "begin or external expected at line 1");
    // An external routine has no body, so the parser must go on after its last semicolon; finding
    // g proves that it does. Beep is only declared here, not called.
    auto q = RunScript("function Beep(freq, dur: cardinal): boolean; external 'kernel32.dll' name 'Beep';\n"
                 "function g: integer; begin result := 1 end;");
    ASSERT_NE(q->FindFunction(u"g"), nullptr);
    TScriptFunc* beep = q->FindFunction(u"beep");
    ASSERT_NE(beep, nullptr);
    EXPECT_TRUE(beep->IsExternal);
    EXPECT_EQ(plat::StringToUTF8(beep->DllName), "kernel32.dll");
}

TEST(ReservedWords, ThereAreEightyFourAndCaseDoesNotMatter)
{
    EXPECT_EQ(ReservedWords().size(), 84u);
    EXPECT_EQ(Value("BEGIN X := 2; IF x = 2 THEN y := 'yes' END", u"Y").AsString(), u"yes");
}

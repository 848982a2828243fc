// Type codes, the engine's exception and how objects travel in values.

#include "helpers.h"

using namespace qz;
using namespace qztest;

// Checks how type names become codes, how objects travel in a Variant as handles, what an
// EQzScriptException carries and how parsers share one library. The error tests provoke a failure
// in a script and then read the exception's fields beside its message; a FAIL after the provoking
// call catches the case where nothing is thrown.
TEST(TypeCodes, NamesGiveTheirCodes)
{
    const struct {
        const char16_t* Name;
        uint16_t Code;
    } cases[] = {
        { u"word", 2 }, { u"smallint", 2 }, { u"char", 18 }, { u"integer", 3 }, { u"set", 3 }, { u"extended", 10 },
        { u"tbytes", 0x2011 }, { u"tdatetime", 7 }, { u"string", 258 }, { u"ansistring", 256 },
        { u"pointer", 20 }, { u"tfoo", 22 }, { u"", 13 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypeCodeOfName(c.Name), c.Code) << plat::StringToUTF8(c.Name);
}

TEST(ObjectValues, HandlesOfLiveObjectsOnly)
{
    auto obj = std::make_unique<TScriptClass>(u"x", nullptr);
    // v holds a handle, not ownership: obj is freed further down while v lives on.
    const Variant v = ObjectToVariant(obj.get());
    EXPECT_EQ(VariantToObject(v), obj.get());
    EXPECT_TRUE(IsObjectAssigned(v));
    EXPECT_EQ(VariantToObjectOrNil(Variant::Null()), nullptr);
    EXPECT_FALSE(IsObjectAssigned(Variant()));

    auto message = [](auto f) {
        try {
            f();
        } catch (const EQzScriptException& e) {
            return plat::StringToUTF8(e.Message());
        }
        return std::string("(no error)");
    };
    EXPECT_EQ(message([] { VariantToObject(ObjectToVariant(nullptr)); }), "Object is nul");
    EXPECT_EQ(message([] { VariantToObjectOrNil(Variant(String(u"s"))); }), "Object instance expected");
    EXPECT_EQ(message([] { IsObjectAssigned(Variant(int32_t(5))); }), "Variant is not of object type");
    // Integers are never taken as objects, whatever they hold.
    EXPECT_EQ(message([&] { VariantToObject(Variant::FromInt64(int64_t(v.Handle()))); }), "Object instance expected");
    obj.reset();
    EXPECT_EQ(message([&] { VariantToObject(v); }), "Object was freed");
    // A handle whose object is gone counts as unassigned here, while VariantToObject throws for
    // the same value.
    EXPECT_FALSE(IsObjectAssigned(v));
}

TEST(ScriptErrors, SyntaxErrorsNameLineAndUnit)
{
    try {
        RunScript("x := 1;\n\ny := 2;\nz := ?;");
        FAIL();
    } catch (const EQzScriptException& e) {
        EXPECT_EQ(plat::StringToUTF8(e.Message()), "Unexpected symbol ? at line 4");
        EXPECT_EQ(e.Line, 3);
        EXPECT_EQ(e.SourcePos, 23);
        EXPECT_EQ(plat::StringToUTF8(e.LastLineText), "z := ?;");
        EXPECT_EQ(plat::StringToUTF8(e.ScriptUnit), "Program");
    }
    // The point after the last end would be an error of its own, but the uses clause is read
    // first, so tools fails before the point is reached.
    TQzScriptParser p(U8("program p; uses tools; begin end."));
    p.fOnGetUnit = [](TQzScriptParser&, const String&, String& text) {
        text = U8("unit tools;\ninterface\nimplementation\n ? end.");
        return true;
    };
    try {
        p.Parse();
        FAIL();
    } catch (const EQzScriptException& e) {
        EXPECT_EQ(plat::StringToUTF8(e.Message()), "Unexpected symbol ? at line 4 unit tools");
    }
}

TEST(ScriptErrors, RunTimeErrorsCarryTheCallStack)
{
    const char* src = "function c(x: integer): integer; begin result := nothing(x); end;\n"
                      "function b(x: integer): integer; begin result := c(x); end;\n"
                      "function a(x: integer): integer; begin result := b(x); end;\n"
                      "y := a(1);";
    try {
        RunScript(src);
        FAIL();
    } catch (const EQzScriptException& e) {
        // The outermost call comes first. The bracketed numbers count lines from 1, whereas Line
        // and the run-time message count from 0: c stands on the first line, so it is 1 here and 0
        // there.
        const std::string stack = "Program.a [3]\r\nProgram.b [2]\r\nProgram.c [1]\r\n";
        EXPECT_EQ(plat::StringToUTF8(e.Message()), "Function nothing not found at line 0 \r\n" + stack);
        EXPECT_EQ(plat::StringToUTF8(e.ExceptionStack), stack);
        EXPECT_EQ(e.Line, 0);
        EXPECT_EQ(plat::StringToUTF8(e.LastLineText),
            "function c(x: integer): integer; begin result := nothing(x); end;");
    }
    // No routine is running, so the message ends at its line break with no stack after it.
    EXPECT_EQ(ErrorOf("x := y;"), "Variable y is not initialized at line 0 \r\n");
}

TEST(LibraryParser, IsMadeOnceAndSharedByLookups)
{
    TQzScriptGlobal& g = GetScriptGlobal();
    EXPECT_EQ(&g, &GetScriptGlobal());
    TQzScriptParser p(u"");
    EXPECT_EQ(p.fScriptGlobal, &g);
    // FindProc reaches the library's routines too, even though this parser has not parsed
    // anything.
    EXPECT_NE(p.FindProc(u"high"), nullptr);
    EXPECT_EQ(p.FindFunction(u"high"), nullptr) << "own functions only";
}

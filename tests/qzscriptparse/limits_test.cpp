// Hostile inputs: deep nesting and unbounded recursion end in errors, not
// in a crash.

#include "helpers.h"

using namespace qz;
using namespace qztest;

TEST(Limits, DeeplyNestedTextIsAnError)
{
    const int levels = 10000;
    const struct {
        const char* Prefix;
        const char* Open;
        const char* Middle;
        const char* Close;
    } cases[] = {
        { "", "begin ", "x := 1", " end" },
        { "", "if true then ", "x := 1", "" },
        { "x := ", "if true then ", "1", " else 0" },
    };
    for (const auto& c : cases) {
        std::string src = c.Prefix;
        for (int i = 0; i < levels; ++i)
            src += c.Open;
        src += c.Middle;
        for (int i = 0; i < levels; ++i)
            src += c.Close;
        TQzScriptParser p(U8(src.c_str()));
        try {
            p.Parse();
            FAIL() << c.Open;
        } catch (const EQzScriptException& e) {
            EXPECT_NE(plat::StringToUTF8(e.Message()).find("nesting too deep"), std::string::npos)
                << c.Open << plat::StringToUTF8(e.Message());
        }
    }
    // Brackets are no recursion: ten thousand of them evaluate.
    std::string expr;
    for (int i = 0; i < levels; ++i)
        expr += "(1 + ";
    expr += "1";
    for (int i = 0; i < levels; ++i)
        expr += ")";
    EXPECT_EQ(TScriptExpression::Evaluate(U8(expr.c_str())).AsInteger(), levels + 1);
}

TEST(Limits, RunawayRecursionIsAnError)
{
    EXPECT_EQ(ErrorOf("function f(n: integer): integer; begin result := f(n + 1) end; x := f(0);")
                  .rfind("Script call stack overflow", 0),
        0u);
}

TEST(Limits, BuiltinsNeverReadArgumentsTheCallDidNotPush)
{
    // Without brackets a routine that needs arguments is no call.
    EXPECT_EQ(ErrorOf("g := iif;").rfind("Variable iif is not initialized", 0), 0u);
    // A call bound only when compiled (the routine came later) is counted
    // when it runs.
    TQzScriptParser p(U8("x := later(1);"));
    p.Parse();
    p.RegisterFunc(u"later(a, b: integer): integer",
        [](plat::TObject*, TScriptStack& s, int top, int, Variant& res) { res = s[size_t(top - 1)]->GetValue(); });
    try {
        p.Run();
        FAIL();
    } catch (const EQzScriptException& e) {
        EXPECT_EQ(plat::StringToUTF8(e.Message()).rfind("Parameter count mismatch for function later", 0), 0u);
    }
}

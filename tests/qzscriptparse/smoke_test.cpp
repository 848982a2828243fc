/*
 * Runs short scripts, each in a fresh parser, and compares one variable afterwards; a last check
 * evaluates an expression without a parser object.
 */
#include <gtest/gtest.h>

#include "qzscriptparse/qzscriptparse.h"

using namespace qz;

namespace {

Variant RunAndGet(const char* src, const char16_t* var)
{
    TQzScriptParser p(plat::UTF8ToString(src));
    p.Parse();
    p.Run();
    return p.GetVar(var);
}

} // namespace

TEST(Smoke, Basics)
{
    EXPECT_EQ(RunAndGet("x := 1 + 2 * 3;", u"x").AsInteger(), 7);
    // f calls itself twice per level and gives Fibonacci numbers, 55 for 10.
    EXPECT_EQ(RunAndGet("function f(n: integer): integer; begin if n < 2 then result := n else result := f(n-1) + f(n-2); end; x := f(10);", u"x").AsInteger(), 55);
    EXPECT_EQ(RunAndGet("s := 'a'; for i := 1 to 3 do s := s + 'b';", u"s").AsString(), u"abbb");
    EXPECT_EQ(TScriptExpression::Evaluate(u"2 + 3").AsInteger(), 5);
}

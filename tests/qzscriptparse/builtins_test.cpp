// The built-in stack functions.

#include "helpers.h"

using namespace qz;
using namespace qztest;

// The expected values differ by kind of argument. A type name gives its largest value, an array
// its last index (2 for three elements, as they count from 0), a text its length (3, as characters
// count from 1), and a value that is neither array nor text gives -1, for length as well as high.
TEST(Builtins, HighAndLength)
{
    const struct {
        const char* Text;
        const char* Result;
    } cases[] = {
        { "high(integer)", "2147483647" }, { "high(byte)", "255" }, { "high(word)", "32767" },
        { "high(char)", "65535" }, { "high(cardinal)", "4294967295" }, { "high(int64)", "9223372036854775807" },
        { "high([1, 2, 3])", "2" }, { "high('abc')", "3" }, { "length('abc')", "3" },
        { "length([1, 2, 3])", "3" }, { "length(5)", "-1" }, { "high(true)", "-1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::StringToUTF8(TScriptExpression::Evaluate(U8(c.Text)).AsString()), c.Result) << c.Text;
}

// Decode compares its first argument with each pair in turn, and a last argument without a partner
// is the default. So 2 against 1, 'one', 2, 'two' gives 'two', while 3 matches no pair and gives
// 'other', or null when there is no default.
TEST(Builtins, ChoosingFunctions)
{
    const struct {
        const char* Text;
        const char* Result;
    } cases[] = {
        { "Iif(1 > 0, 'pos', 'neg')", "pos" },
        { "IfThen(false, 'pos', 'neg')", "neg" },
        { "Decode(2, 1, 'one', 2, 'two', 'other')", "two" },
        { "Decode(3, 1, 'one', 2, 'two', 'other')", "other" },
        { "Decode(3, 1, 'one') = null", "True" },
        { "'<' + Decode(2, 1, 'one', 2, 'two') + '>'", "<two>" },
        { "StrIn('b', 'a', 'b')", "True" },
        { "StrIn('c', 'a', 'b') or false", "False" },
        { "Max(3, 7)", "7" },
        { "Max('a', 'b')", "b" },
        { "Min(2, 2.0)", "2" },
        { "InRange(5, 1, 10)", "True" },
        { "Assigned(nil)", "False" },
        { "Assigned(null)", "False" },
        { "Assigned('x')", "True" },
        { "Format('%d-%s', makearray(5, 'x'))", "5-x" },
        { "Format('%.2f', [2.5])", "2.50" },
        { "Eval('1 + 2') * 2", "6" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::StringToUTF8(TScriptExpression::Evaluate(U8(c.Text)).AsString()), c.Result) << c.Text;
    // The table compares text, and Integer 2 and Double 2 both print as "2". Only the value type
    // shows which argument Min handed back.
    EXPECT_EQ(TScriptExpression::Evaluate(u"Max(3, 7)").VType(), plat::varInteger);
    EXPECT_EQ(TScriptExpression::Evaluate(u"Min(2, 2.0)").VType(), plat::varDouble) << "equal gives argument 2";
}

TEST(Builtins, ProceduresOnVariables)
{
    // Positions in a text count from 1: Delete(s, 2, 3) takes "bcd" out of "abcdef", and Insert
    // puts "XY" before the third character. Inc and Dec change the variable and also return the
    // new value, which is why r1 and i are both 6.
    auto p = RunScript("var a: array of string; begin s := 'abcdef'; Delete(s, 2, 3); t := 'abcdef'; "
                       "Insert('XY', t, 3);\n i := 5; r1 := Inc(i); j := 5; r2 := Inc(j, 10); d := 1.5; "
                       "r3 := Dec(d);\n SetLength(a, 3); u := 'abcdef'; SetLength(u, 3) end");
    EXPECT_EQ(p->GetVar(u"s").AsString(), u"aef");
    EXPECT_EQ(p->GetVar(u"t").AsString(), u"abXYcdef");
    EXPECT_EQ(p->GetVar(u"i").AsInteger(), 6);
    EXPECT_EQ(p->GetVar(u"r1").AsInteger(), 6);
    EXPECT_EQ(p->GetVar(u"r2").AsInteger(), 15);
    EXPECT_EQ(p->GetVar(u"d").AsDouble(), 0.5);
    EXPECT_EQ(p->GetVar(u"r3").AsDouble(), 0.5);
    const Variant a = p->GetVar(u"a");
    ASSERT_TRUE(a.IsArray());
    EXPECT_EQ(a.Length(), 3);
    EXPECT_EQ(a.Element(0).VType(), plat::varEmpty) << "text elements become Variants";
    EXPECT_EQ(p->GetVar(u"u").AsString(), u"abc");
    // rfind with position 0 can only match at the start, so a result of 0 means the message begins
    // with this text. Whatever follows the prefix is not compared.
    EXPECT_EQ(ErrorOf("Delete('abc', 1, 1);").rfind("Variable required for Delete procedure", 0), 0u);
    EXPECT_EQ(ErrorOf("x := Inc(3);").rfind("Variable required for Inc procedure", 0), 0u);
    EXPECT_EQ(ErrorOf("var n: integer; begin n := 1; SetLength(n, 2) end")
                  .rfind("SetLength works for string or array variables only", 0),
        0u);
}

TEST(Builtins, FreeAndNilFreesOnlyOwnedObjects)
{
    // The second FreeAndNil(o) meets a variable that is already null and must pass quietly,
    // whereas the number 5 further down raises an error.
    TQzScriptParser p(U8("FreeAndNil(o); FreeAndNil(o); FreeAndNil(lent);"));
    plat::TObject* owned = p.CreateObject(std::make_unique<TQzConsole>());
    // This handle is a second reference, taken before the run. The script sets only its variable o
    // to null, so the handle is what shows that the object itself is gone.
    const Variant handle = ObjectToVariant(owned);
    // The test keeps ownership of this object through the unique_ptr. If the script freed it too,
    // it would be destroyed twice.
    auto lent = std::make_unique<TQzConsole>();
    p.SetVar(u"o", handle);
    p.SetVar(u"lent", ObjectToVariant(lent.get()));
    p.Parse();
    p.Run();
    EXPECT_TRUE(p.GetVar(u"o").IsNull());
    EXPECT_EQ(handle.ObjectOrNil(), nullptr) << "the owned object was freed";
    EXPECT_TRUE(p.GetVar(u"lent").IsNull());
    EXPECT_EQ(ObjectToVariant(lent.get()).ObjectOrNil(), lent.get()) << "a lent object is not freed";
    EXPECT_EQ(ErrorOf("x := 5; FreeAndNil(x);").rfind("Object instance expected", 0), 0u);
    EXPECT_EQ(ErrorOf("FreeAndNil(5);").rfind("Variable required for FreeAndNil procedure", 0), 0u);
}

TEST(Builtins, MakeArrayKeepsObjectsAsObjects)
{
    TQzScriptParser p(U8("a := makearray(1, 'a', o);"));
    auto obj = std::make_unique<TQzConsole>();
    // The variable must be set before Run, as the script only reads o and never assigns it.
    p.SetVar(u"o", ObjectToVariant(obj.get()));
    p.Parse();
    p.Run();
    const Variant a = p.GetVar(u"a");
    ASSERT_EQ(a.Length(), 3);
    EXPECT_TRUE(a.Element(2).IsObject());
    EXPECT_EQ(a.Element(2).ObjectOrNil(), obj.get());
}

TEST(Builtins, FormatRefusesHugeWidths)
{
    // The width does not fit in a 32-bit integer, whose limit is 2147483647, so the call must
    // raise an error and not pad or wrap. The small width below still works: "1" gets four spaces
    // in front to fill 5 places.
    EXPECT_EQ(ErrorOf("s := Format('%4444444444d', [1]);"), "Format '%4444444444d' invalid or incompatible with argument");
    EXPECT_EQ(Value("s := Format('%5d|', [1]);", u"s").AsString(), u"    1|");
}

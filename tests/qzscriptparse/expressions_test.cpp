// Compiled expressions: the postfix items, evaluation, the operators, the
// run stack, variables and the type check.

#include "helpers.h"

using namespace qz;
using namespace qztest;

namespace {

// The postfix items of an expression as a line of words.
std::string Postfix(const char* Text)
{
    TQzScriptParser p(U8(Text));
    // The first token must be read before CreateExpression, which starts from the parser's current
    // token.
    p.Next();
    auto e = p.CreateExpression();
    std::string r;
    for (const TExItem& it : e->Items()) {
        std::string w;
        switch (it.ItemType) {
        case xtVar: w = plat::StringToUTF8(it.Variable->Name); break;
        case xtOperation: w = plat::StringToUTF8(OperationName(it.Operation)); break;
        case xtInteger: w = std::to_string(it.IntValue); break;
        // The prefix keeps a 64-bit constant apart from a 32-bit one with the same digits, as the
        // item type is part of what the cases check.
        case xtInt64: w = "i64:" + std::to_string(it.Int64Value); break;
        case xtFunction:
            // A method called on an object is known only by name, so its item carries MethodName.
            // Without one, Func points to the function bound while parsing, and its name is used.
            // The number after the slash is the argument count.
            w = (it.MethodName ? plat::StringToUTF8(*it.MethodName)
                               : plat::StringToUTF8(static_cast<TScriptFunc*>(it.Func)->Name()))
                + "/" + std::to_string(it.ParamCount);
            break;
        case xtNone: w = "none"; break;
        default: w = "?";
        }
        r += (r.empty() ? "" : " ") + w;
    }
    return r;
}

// The items are thrown away, as only the exception matters. Just EQzScriptException is caught, so
// an error of another kind escapes and fails the test.
std::string CompileError(const char* Text)
{
    try {
        Postfix(Text);
    } catch (const EQzScriptException& e) {
        return plat::StringToUTF8(e.Message());
    }
    return "(no error)";
}

Variant Eval(const char* Text)
{
    return TScriptExpression::Evaluate(U8(Text));
}

} // namespace

TEST(InfixCompiler, PostfixOrder)
{
    // Operands keep their order and each operator follows its operands: in a + b * c the product
    // is finished first, so eoMul comes before eoPlus. A unary plus leaves no item, and doubled
    // parentheses around arguments do not change their count, so f((a, b)) still passes 2. The
    // constant 2147483647 is already stored as Int64, while 2147483646 is a plain integer.
    const struct {
        const char* Text;
        const char* Items;
    } cases[] = {
        { "a + b * c", "a b c eoMul eoPlus" },
        { "a - b - c", "a b eoMinus c eoMinus" },
        { "-x", "x eoUnarMinus" },
        { "+x", "x" },
        { "a * -b", "a b eoUnarMinus eoMul" },
        { "not not a", "a eoNot eoNot" },
        { "x not in s", "x s eoNotIn" },
        { "not (x in s)", "x s eoIn eoNot" },
        { "obj.Method(a, b) + 1", "obj a b Method/2 1 eoPlus" },
        { "f()", "f/0" },
        { "f(a, b)", "a b f/2" },
        { "f((a, b))", "a b f/2" },
        { "g((a), b)", "a b g/2" },
        { "[1, 2, 3]", "1 2 3 _createarray/3" },
        { "a[1]", "a 1 [/1" },
        { "2147483646 + 2147483647", "2147483646 i64:2147483647 eoPlus" },
    };
    for (const auto& c : cases) {
        std::string items = Postfix(c.Text);
        // A call bound at parse time shows its function's name.
        EXPECT_EQ(items, c.Items) << c.Text;
    }
}

TEST(InfixCompiler, CompileErrors)
{
    // Messages raised while compiling count lines from 1, whereas the run time errors in
    // ErrorsRestoreTheRunStack report the first line as 0.
    const struct {
        const char* Text;
        const char* Message;
    } cases[] = {
        { "a[1, 2]", "Multidimension arrays are not supported at line 1" },
        { "a b", "Operation expected but b found at line 1" },
        { "a = = b", "Expression expected at line 1" },
        { "(a", ") expected at line 1" },
        { "(a]", ") expected at line 1" },
        { "[a)", "] expected at line 1" },
        { "Max(1, 2, 3)",
            "Parameter count mismatch for function Max. Expected 2 found 3\r\nfunction Max(A, B: variant): variant at line 1" },
        { "x.", "Method name expected at line 1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompileError(c.Text), c.Message) << c.Text;
}

TEST(Evaluation, OperatorsOnValues)
{
    // Both text and type are checked because text alone hides differences: 6 / 3 prints "2" but is
    // a Double, as "/" gives a Double even when nothing remains. A numeric text in a sum is
    // converted, so '5' + 3 is the Double 8, while two texts are joined. The sign of mod follows
    // the left operand, so -7 mod 2 is -1.
    const struct {
        const char* Text;
        const char* Result;
        uint16_t Type;
    } cases[] = {
        { "2 + 3", "5", plat::varInteger },
        { "2147483646 + 1", "2147483647", plat::varInteger },
        { "4294967295", "4294967295", plat::varLongWord },
        { "4294967296", "4294967296", plat::varInt64 },
        { "7 / 2", "3.5", plat::varDouble },
        { "6 / 3", "2", plat::varDouble },
        { "7 div 2", "3", plat::varInteger },
        { "-7 mod 2", "-1", plat::varInteger },
        { "'5' + 3", "8", plat::varDouble },
        { "'a' + 'b'", "ab", plat::varUString },
        { "-'2.5'", "-2.5", plat::varDouble },
        { "1 shl 4 or 1", "17", plat::varInteger },
        { "'c' in ['a'..'z']", "True", plat::varBoolean },
        { "5 in [1, 3, 5]", "True", plat::varBoolean },
        { "4 in [1..3, 5]", "False", plat::varBoolean },
        { "3 not in [1, 2]", "True", plat::varBoolean },
        { "5 is integer", "True", plat::varBoolean },
        { "'x' is integer", "False", plat::varBoolean },
        { "null = null", "True", plat::varBoolean },
        { "1 = null", "False", plat::varBoolean },
        { "1 <> null", "True", plat::varBoolean },
        { "nil = nil", "True", plat::varBoolean },
        { "true and (1 < 2)", "True", plat::varBoolean },
        { "Decode(2, 1, 'one', 2, 'two', 'other') + '!'", "two!", plat::varUString },
        { "if 1 > 2 then 'a' else 'b'", "b", plat::varUString },
    };
    for (const auto& c : cases) {
        const Variant v = Eval(c.Text);
        EXPECT_EQ(plat::StringToUTF8(v.AsString()), c.Result) << c.Text;
        EXPECT_EQ(v.VType(), c.Type) << c.Text;
    }
    // Null and an empty text both print as nothing, so these two checks look at the value itself
    // and its type.
    EXPECT_TRUE(Eval("null").IsNull()) << "a string item without text is Null";
    EXPECT_EQ(Eval("''").VType(), plat::varUString) << "'' holds an empty text";
}

TEST(Evaluation, ArithmeticStepsWrapAndKeepVariables)
{
    // Integer results stay in 32 bits and wrap: 2147483647 + 1 becomes the lowest integer, and
    // 65536 * 65536, which is 2 to the power 32, becomes 0. A cardinal is widened instead, so
    // 4294967295 + 1 keeps its full value as an Int64.
    TQzScriptParser q(U8("var x: integer = 2; s: string = '5'; lw: cardinal = 4294967295;\n"
                         "begin a := x + 1; b := (2147483646 + 1) + 1; c := 65536 * 65536; d := s - 1; "
                         "e := lw + 1 end"));
    q.Parse();
    q.Run();
    EXPECT_EQ(q.GetVar(u"a").AsInteger(), 3);
    EXPECT_EQ(q.GetVar(u"x").AsInteger(), 2) << "operators never change a named variable";
    EXPECT_EQ(q.GetVar(u"b").AsInteger(), INT32_MIN);
    EXPECT_EQ(q.GetVar(u"c").AsInteger(), 0);
    EXPECT_EQ(q.GetVar(u"d").AsInteger(), 4);
    // The subtraction converted the text to a number for its own use only, so the variable still
    // holds the string.
    EXPECT_EQ(q.GetVar(u"s").AsString(), u"5");
    EXPECT_EQ(q.GetVar(u"e").VType(), plat::varInt64);
    EXPECT_EQ(q.GetVar(u"e").AsInt64(), 4294967296LL);
    // A date plus a number stays a date on whichever side the date stands, so y and z cover both
    // orders.
    TQzScriptParser d(U8("y := t + 1; z := 1 + t;"));
    d.SetVar(u"t", Variant::FromDate(100));
    d.Parse();
    d.Run();
    EXPECT_EQ(d.GetVar(u"y").VType(), plat::varDate);
    EXPECT_EQ(d.GetVar(u"y").AsDouble(), 101);
    EXPECT_EQ(d.GetVar(u"z").VType(), plat::varDate);
}

TEST(Evaluation, RealArithmeticFollowsTheTypesItsVariablesTakeOn)
{
    // One statement run again and again while its variable holds a
    // Double, an Integer, a numeric text and a Double again: each pass
    // gives what the general steps give for the value it meets.
    TQzScriptParser q(U8("begin for i := 1 to 5 do begin\n"
                         "  if i = 1 then a := 1.5; if i = 2 then a := 3; if i = 3 then a := '4';\n"
                         "  if i = 4 then a := 2.5; if i = 5 then a := 7;\n"
                         "  r := a * 2.0 + 1; c := (a < 2.6) and (r > 5.0); n := a * 2;\n"
                         "  sr := sr * 100 + r; if c then sc := sc * 10 + i; sn := sn * 100 + n end end"));
    q.Parse();
    q.Run();
    // The passes give r = 4, 7, 9, 6 and 15. Each is appended as two decimal digits (4, 407, 40709
    // and so on), so one number shows the result of every pass. The accumulators are never set
    // beforehand, and their first read counts as 0.
    EXPECT_EQ(q.GetVar(u"sr").AsDouble(), 407090615.0);
    // Only pass 4 meets both conditions: a = 2.5 is below 2.6 and r = 6 is above 5. In pass 1 a is
    // small enough, but r is only 4.
    EXPECT_EQ(q.GetVar(u"sc").AsInteger(), 4);
    // Here n is 3, 6, 8, 5 and 14, collected in the same two-digit way.
    EXPECT_EQ(q.GetVar(u"sn").AsDouble(), 306080514.0);
    // The last pass stored the Integer 7 in a, so n is an Integer again although earlier passes
    // worked with a Double and a text.
    EXPECT_EQ(q.GetVar(u"n").VType(), plat::varInteger) << "Integer times Integer stays an Integer";
}

TEST(Evaluation, OrDoesNotShortCircuit)
{
    // In both expressions the left side already settles the result, yet mark must still run. Each
    // call adds 1 to hits, so 2 means that neither "or" nor "and" skipped its right side.
    auto p = RunScript("function mark: boolean; begin hits := hits + 1; result := false end;\n"
                 "hits := 0; r := true or mark(); s := false and mark();");
    EXPECT_TRUE(p->GetVar(u"r").AsBoolean());
    EXPECT_EQ(p->GetVar(u"hits").AsInteger(), 2);
}

TEST(Evaluation, ErrorsRestoreTheRunStack)
{
    // The first argument is already on the run stack when the division in the second one fails, so
    // the error leaves something to clean up.
    TQzScriptParser p(U8("f(1, 1 div d)"));
    // The arguments of a call start at index top of the stack, so this function returns its first
    // one.
    p.RegisterFunc(u"f(a, b: integer): integer",
        [](plat::TObject*, TScriptStack& s, int top, int, Variant& res) { res = s[size_t(top)]->GetValue(); });
    p.SetVar(u"d", Variant(int32_t(0)));
    p.Next();
    auto e = p.CreateExpression();
    EXPECT_THROW(e->Calc(), plat::EDivByZero);
    // If entries were left behind, the next Calc on the same expression would start on a stack
    // that is not empty. The second run, with d set to 1, shows that the expression can be used
    // again.
    EXPECT_EQ(e->RunStackCount, 0);
    p.SetVar(u"d", Variant(int32_t(1)));
    EXPECT_EQ(e->Calc().AsInteger(), 1);
    EXPECT_EQ(ErrorOf("var v: integer; begin v := w end"), "Variable w is not initialized at line 0 \r\n");
    EXPECT_EQ(ErrorOf("x := * 3;"), "Error in expression at line 0 \r\n");
    // An empty right side is no compile error (its expression ends at the
    // ";" with no items); running it leaves no value.
    TQzScriptParser empty(U8("x := ;"));
    EXPECT_NO_THROW(empty.Parse());
    EXPECT_EQ(ErrorOf("x := ;"), "Error in expression at line 0 \r\n");
}

TEST(Variables, DeclaredTypesConvertWhatIsStored)
{
    // Storing converts to the declared type and wraps by its size: 300 - 256 is 44 in a byte, 200
    // - 256 is -56 in a shortint, and 70000 - 65536 is 4464 in a smallint. Null turns into an
    // empty text in a string variable, but stays Null where the type is 0, which leaves the value
    // as it is.
    const struct {
        int Type;
        Variant In;
        const char* Out;
        uint16_t OutType;
    } cases[] = {
        { plat::varByte, Variant(int32_t(300)), "44", plat::varByte },
        { plat::varShortInt, Variant(int32_t(200)), "-56", plat::varShortInt },
        { plat::varLongWord, Variant(int32_t(-1)), "4294967295", plat::varLongWord },
        { plat::varSmallint, Variant(int32_t(70000)), "4464", plat::varSmallint },
        { plat::varInteger, Variant(String(u"12")), "12", plat::varInteger },
        { plat::varUString, Variant::Null(), "", plat::varUString },
        { plat::varString, Variant(), "", plat::varString },
        { 0, Variant::Null(), "", plat::varNull },
        { plat::varBoolean, Variant(int32_t(2)), "True", plat::varBoolean },
    };
    for (const auto& c : cases) {
        TExVariable v(u"v", c.Type);
        v.SetValue(c.In);
        EXPECT_EQ(plat::StringToUTF8(v.FValue.AsString()), c.Out) << c.Type;
        EXPECT_EQ(v.FValue.VType(), c.OutType) << c.Type;
    }
    // 0.1 has no exact binary form, so passing through single precision changes it. The expected
    // value takes the same route through float, as comparing with 0.1 would fail.
    TExVariable s(u"s", plat::varSingle);
    s.SetValue(Variant(0.1));
    EXPECT_EQ(s.FValue.AsDouble(), double(0.1f));
    // Storing a nil object is allowed, and only reading it as an object raises an error, which
    // names the variable.
    TExVariable o(u"o", stcObject);
    o.SetValue(ObjectToVariant(nullptr));
    try {
        o.AsObject();
        FAIL();
    } catch (const EQzScriptException& e) {
        EXPECT_EQ(plat::StringToUTF8(e.Message()), "Object o is null");
    }
}

TEST(Variables, TablesAndHooks)
{
    TQzScriptParser p(U8("y := Total + 1; Total := 5;"));
    p.SetVar(u"Total", Variant(int32_t(1)));
    // Comparing the pointers shows that both spellings find one and the same variable, not two
    // with equal values.
    EXPECT_EQ(p.Vars.GetVariable(u"TOTAL", false), p.Vars.GetVariable(u"total", false));
    int reads = 0, writes = 0;
    p.fOnGetVar = [&](TExVariable& v) {
        if (v.Name == u"Total")
            ++reads;
    };
    // The hooks are installed after SetVar, so the two writes counted are the script's own
    // assignments to y and Total.
    p.fOnSetVar = [&](TExVariable&) { ++writes; };
    p.Parse();
    p.Run();
    EXPECT_EQ(reads, 1) << "once per read; an assignment target is not read";
    EXPECT_EQ(writes, 2);
    EXPECT_THROW(p.Vars.GetVar(99), plat::ERangeError);
    auto e = TScriptExpression::CreateAndParse(u"a * 2");
    // The expression was compiled before a had a value, so variables can be set between
    // CreateAndParse and Calc. The byte 21 doubled gives 42.
    e->SetVar(u"a", Variant::FromOrdinal(plat::varByte, 21));
    EXPECT_EQ(e->Calc().AsInteger(), 42);
    // Asking for an unknown name gives an empty value and raises nothing, unlike the index out of
    // range above.
    EXPECT_TRUE(e->GetVar(u"zz").IsEmpty());
    // An expression built without a parser has none to return, and Parser raises an error instead
    // of handing out null.
    TScriptExpression orphan;
    EXPECT_THROW(orphan.Parser(), EQzScriptException);
}

TEST(TypeCheck, TolerantModeWarns)
{
    const struct {
        const char* Source;
        const char* Warning;
        TQzWarningType Type;
    } cases[] = {
        { "x := 'a' + 1;", "Addition is not applicable to string and integer", swtError },
        { "x := undefinedfn(1);", "Function undefinedfn not found", swtWarning },
        { "var x: boolean; begin y := x.Foo end", "No ordinal helper for type Boolean", swtWarning },
    };
    // In tolerant mode Compile collects its findings in the unit's warnings and does not throw, so
    // the loop looks there for the exact message together with its type.
    for (const auto& c : cases) {
        TQzScriptParser p(U8(c.Source));
        p.TolerantMode = true;
        p.Parse();
        p.Compile();
        bool found = false;
        for (const auto& w : p.MainUnit->Warnings())
            found |= plat::StringToUTF8(w.Message) == c.Warning && w.WarningType == c.Type;
        EXPECT_TRUE(found) << c.Source;
    }
    TQzScriptParser f(U8("'abc' + 'def'"));
    f.TolerantMode = true;
    f.Next();
    auto e = f.CreateExpression();
    TQzTypeStackItem r;
    // Both operands are constants, so the type check can already work out the joined text. It
    // arrives in ConstValue without the expression being run.
    e->Compile(&r);
    EXPECT_EQ(r.VarType, 256);
    EXPECT_EQ(r.ConstValue.AsString(), u"abcdef");
    // Each "1 + (" leaves its left operand waiting on the type stack while the inner part is
    // checked, so 66 levels need 66 entries. Parse accepts the unclosed text in this mode, and the
    // limit shows only in Compile.
    std::string deep = "x := ";
    for (int i = 0; i < 66; ++i)
        deep += "1 + (";
    TQzScriptParser g(U8(deep.c_str()));
    g.TolerantMode = true;
    g.Parse();
    EXPECT_THROW(g.Compile(), plat::ERangeError) << "the 66th entry is an overflow";
}

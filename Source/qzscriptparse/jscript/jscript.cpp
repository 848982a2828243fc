// The translation of parsed programs into JavaScript text: expressions
// are rebuilt from their postfix items with an infix stack and the
// language's precedence levels; statements and functions write themselves.

#include "qzscriptparse/parser.h"
#include "qzutils/numutils.h"

namespace qz {

using namespace plat;

namespace {

// Turns a parsed script into JavaScript source text. The parser writes its non-external functions
// and then the main tree; a function writes its header and locals and passes on to its body, and
// statements nest by calling AsJScript on their parts. The caller has already written the indent
// of a statement's first line, so a statement adds the offset only to later lines. ReturnVar
// travels down the same way, so a bare exit deep inside can name the function's result.
// Expressions go through TInfixBuilder, which throws on pointer operations.
const String CRLF = u"\r\n";

// The mark of an operand, past every operation: it never needs parentheses.
constexpr int OperandMark = eoUnarMinus + 1;

// A piece of finished text with the operation applied last to make it, or OperandMark. That
// operation, not the text, decides whether a later operator puts the piece in parentheses.
struct TInfixItem {
    String Text;
    int Operation;
};

// A higher level binds tighter. As in Pascal, and, shifts and division share a level with
// multiplication, or and xor share one with addition, and comparisons fall to the default 0.
int Level(int Op)
{
    switch (Op) {
    case eoNot:
    case eoAddress:
    case eoUnarMinus:
    case OperandMark: return 3;
    case eoMul:
    case eoDiv:
    case eoDivInt:
    case eoMod:
    case eoAnd:
    case eoShl:
    case eoShr: return 2;
    case eoPlus:
    case eoMinus:
    case eoOr:
    case eoXor: return 1;
    default: return 0;
    }
}

// The blanks belong to the returned text, because Operation joins it directly between two
// operands. Null means there is no text for the operation, so the caller must test for it before
// building a string.
const char16_t* BinaryText(TExOperation Op)
{
    switch (Op) {
    case eoPlus: return u" + ";
    case eoMinus: return u" - ";
    case eoMul: return u" * ";
    case eoDiv:
    case eoDivInt: return u" / ";
    case eoMod: return u"%";
    case eoAnd: return u" && ";
    case eoOr: return u" || ";
    case eoXor: return u" ^ ";
    case eoShl: return u" << ";
    case eoShr: return u" >> ";
    case eoEq: return u" == ";
    case eoNotEQ: return u" !== ";
    case eoAbove: return u" > ";
    case eoAboveEq: return u" >= ";
    case eoLess: return u" < ";
    case eoLessEq: return u" <= ";
    case eoIs: return u" instanceof ";
    case eoIn: return u" in ";
    case eoNotIn: return u" ! in  ";
    default: return nullptr;
    }
}

// Variables are written lower-cased; "new" is a JavaScript keyword.
String JSName(StringView Name)
{
    // JavaScript tells Count and COUNT apart; lower-casing makes both the same variable.
    String n = LowerCase(String(Name));
    return n == u"new" ? String(u"xnew") : n;
}

String JSFloat(double V, StringView Format)
{
    // JavaScript takes only a dot as the decimal mark, so a comma left by the formatting is
    // replaced.
    String s = FormatFloatDot(Format, V);
    for (char16_t& c : s)
        if (c == u',')
            c = u'.';
    return s;
}

String Quoted(const String& S)
{
    plat::String quoted = u"'";
    quoted += EscapeJSString(S);
    quoted += u"'";
    return quoted;
}

// One builder serves one expression: feed it the postfix items in order, then take Result once.
// For a b c * + the stack holds a, b, c, then a and "b * c", then "a + b * c". Offset and
// AssignExp are views, so the texts behind them must outlive the builder.
class TInfixBuilder {
public:
    TInfixBuilder(StringView AOffset, StringView AAssignExp)
        : Offset(AOffset)
        , AssignExp(AAssignExp)
    {
    }

    // Last matters just to a call, which may then take AssignExp as an extra argument. A string,
    // variable or statement whose pointer is null still pushes an entry, so that later operators
    // find the number of entries they pop.
    void Item(const TExItem& It, bool Last)
    {
        switch (It.ItemType) {
        case xtOperation: Operation(It.Operation); break;
        case xtString: Push(It.StringValue ? Quoted(*It.StringValue) : String(u"''")); break;
        case xtInteger: Push(IntToStr(It.IntValue)); break;
        case xtInt64: Push(IntToStr(It.Int64Value)); break;
        case xtFloat: Push(JSFloat(It.FloatValue, u"0.########")); break;
        case xtBoolean: Push(It.BoolValue ? u"true" : u"false"); break;
        case xtVar: Push(It.Variable ? JSName(It.Variable->Name) : String()); break;
        case xtClass: Push(It.ScriptClass ? It.ScriptClass->Name : String()); break;
        // The receiver of a class-level call (TFoo.Create) is a class item of no value type.
        case xtNone:
            if (It.ScriptClass)
                Push(It.ScriptClass->Name);
            break;
        case xtProcRef: Push(It.SF ? It.SF->AsJScript(false) : String()); break;
        case xtStatement: Push(It.Statement ? It.Statement->AsJScript(Offset, u"") : String()); break;
        case xtFunction: Call(It, Last); break;
        default: break;
        }
    }

    // The top of the stack is the whole expression. An empty item list ends in the exception
    // thrown by Pop.
    String Result()
    {
        return Pop().Text;
    }

private:
    StringView Offset;
    StringView AssignExp;
    std::vector<TInfixItem> Stack;

    // Text pushed without an operation counts as an operand, so literals, calls and nested
    // statements get no parentheses later.
    void Push(String Text, int Op = OperandMark) { Stack.push_back({ std::move(Text), Op }); }

    TInfixItem Pop()
    {
        if (Stack.empty())
            throw Exception(u"Infix stack is empty");
        TInfixItem r = std::move(Stack.back());
        Stack.pop_back();
        return r;
    }

    static String Wrapped(const TInfixItem& I, bool Parenthesise)
    {
        return Parenthesise ? u"(" + I.Text + u")" : I.Text;
    }

    void Operation(TExOperation Op)
    {
        switch (Op) {
        case eoRef: throw Exception(u"Pointer reference is not supported in JS");
        case eoAddress: throw Exception(u"Object is not supported in JS");
        case eoNot:
        case eoUnarMinus: {
            // A one-sided operator wraps what lies below its own level: not (a = b) becomes !(a ==
            // b), while not a stays !a. The blank before the minus keeps two nested negations from
            // joining into the -- operator.
            const TInfixItem x = Pop();
            Push((Op == eoNot ? u"!" : u" -") + Wrapped(x, Level(x.Operation) < Level(Op)), Op);
            return;
        }
        // Takes a single operand, so it has to return before the two pops below.
        case eoIndex: Push(u"[" + Pop().Text + u"]", Op); return;
        default: break;
        }
        // The right operand was pushed last and comes off first; swapping these pops would turn a
        // - b into b - a.
        const TInfixItem r = Pop();
        const TInfixItem l = Pop();
        if (Op == eoRange) {
            Push(u"[" + l.Text + u"-" + r.Text + u"]", Op);
            return;
        }
        const char16_t* text = BinaryText(Op);
        if (!text)
            return Push(l.Text, Op);
        const bool bare = Op == eoIs;
        const int level = Level(Op);
        // On equal levels only the right side is wrapped, since operators group from the left: (a
        // - b) - c is written a - b - c, but a - (b - c) keeps its parentheses.
        String s = Wrapped(l, !bare && Level(l.Operation) < level) + text
            + Wrapped(r, !bare && Level(r.Operation) <= level && r.Operation != OperandMark);
        // The |0 cuts off the fraction: 7 div 2 becomes (7 / 2|0), which is 3. The brackets are
        // part of the text because | binds weaker than arithmetic.
        Push(Op == eoDivInt ? u"(" + s + u"|0)" : s, Op);
    }

    void Call(const TExItem& It, bool Last)
    {
        // The last argument lies on top of the stack, so the list is filled from the back. A
        // method's receiver lies below its arguments and can be popped only after them.
        std::vector<String> args(size_t(std::max(It.ParamCount, 0)));
        for (size_t i = args.size(); i-- > 0;)
            args[i] = Pop().Text;
        String list;
        for (size_t i = 0; i < args.size(); ++i)
            list += (i ? u", " : u"") + args[i];
        if (Last && !AssignExp.empty())
            list += (list.empty() ? u"" : u", ") + String(AssignExp);
        const bool method = It.FuncType != ftFunction;
        // A plain function is named by its Func; a method prefers MethodName and falls back to
        // Func when that is null.
        const auto* f = !method || !It.MethodName ? static_cast<const TScriptFunc*>(It.Func) : nullptr;
        const String name = f ? f->Name() : It.MethodName ? *It.MethodName : String();
        if (method) {
            const String object = Pop().Text;
            // An index (x[i]) stays an index.
            Push(name == u"[" ? object + u"[" + list + u"]" : object + u"." + name + u"(" + list + u")");
            return;
        }
        // A call of _createarray, in any letter case, turns into an array literal: arguments 1 and
        // 2 give [1, 2].
        Push(SameText(name, u"_createarray") ? u"[" + list + u"]" : name + u"(" + list + u")");
    }
};

// A missing branch or body gives empty text, so callers can leave out the null test.
String Indented(const TScriptStatement* S, const String& Offset, StringView ReturnVar)
{
    return S ? S->AsJScript(Offset, ReturnVar) : String();
}

} // namespace

// Both kinds of quote are escaped, so the result fits a literal in either. Each input character is
// handled once, which keeps an added backslash from being escaped again.
String EscapeJSString(StringView Text)
{
    String r;
    r.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i];
        switch (c) {
        case u'\\': r += u"\\\\"; break;
        case u'"': r += u"\\\""; break;
        case u'\'': r += u"\\'"; break;
        case u'\t': r += u"\\t"; break;
        case u'\b': r += u"\\b"; break;
        case u'\r': r += u"\\r"; break;
        case u'\n': r += u"\\n"; break;
        case 0x2028: r += u"\\u2028"; break;
        case 0x2029: r += u"\\u2029"; break;
        // "</" would close an enclosing script element.
        case u'<': r += i + 1 < Text.size() && Text[i + 1] == u'/' ? u"<\\" : u"<"; break;
        default: r += c; break;
        }
    }
    return r;
}

// Only the final item is flagged as last, so in a chain such as a.b(1).c(2) the assigned value
// reaches c and not b.
String TScriptExpression::AsJScript(StringView Offset, StringView AssignExp) const
{
    TInfixBuilder b(Offset, AssignExp);
    for (size_t i = 0; i < FItems.size(); ++i)
        b.Item(FItems[i], i + 1 == FItems.size());
    return b.Result();
}

String TScriptFunc::AsJScript(bool BodyOnly)
{
    String r;
    if (!BodyOnly) {
        r = u"function " + fName + u"(";
        for (int i = 0; i < ParamCount; ++i)
            r += (i ? u", " : u"") + JSName(Params[i].Name);
        r += u"){" + CRLF + u"  ";
    }
    // LocalVars holds the parameters first, then the result if there is one, then the declared
    // locals. With two parameters and a result, the locals start at index 3.
    const int first = ParamCount + (ResultType ? 1 : 0);
    for (int i = first; i < LocalVars.Count(); ++i) {
        r += u"var " + JSName(LocalVars[i]->Name);
        // LocalVarsValues runs parallel to LocalVars but may be shorter; a missing value counts as
        // null and leaves the variable without an initial value.
        const Variant v = size_t(i) < LocalVarsValues.size() ? LocalVarsValues[size_t(i)] : Variant::Null();
        const int t = LocalVars[i]->fDataType;
        if (!v.IsEmptyOrNull()) {
            if (t == 2 || t == 3 || (t >= 16 && t <= 20))
                r += u" = " + IntToStr(v.AsInt64());
            else if (t >= 4 && t <= 6)
                r += u" = " + JSFloat(v.AsDouble(), u"0.######");
            else if (t == varUString)
                r += u" = " + Quoted(v.AsString());
        }
        r += u";" + CRLF + u"  ";
    }
    if (ResultType)
        r += u"var result;" + CRLF + u"  ";
    // The body gets the name declared just above, so an exit without a value returns what was
    // assigned so far.
    if (fBody)
        r += fBody->AsJScript(u"  ", ResultType ? u"result" : u"");
    if (ResultType)
        r += u"  return result;" + CRLF;
    if (!BodyOnly)
        r += u"}";
    return r;
}

// External functions are not written out, though calls to them still appear by name.
String TQzScriptParser::AsJScript()
{
    String r;
    for (TScriptFunc* f : ProcList.GetAll())
        if (!f->IsExternal)
            r += f->AsJScript(false) + CRLF + CRLF;
    if (Tree)
        r += Tree->AsJScript(u"", u"");
    return r;
}

// --- statements ----------------------------------------------------------------------

String TScriptStatementSequence::AsJScript(StringView Offset, StringView ReturnVar) const
{
    String r;
    // The offset goes in front of the following statement, not after the last one, where the
    // enclosing statement writes its own closing indent.
    for (size_t i = 0; i < List.size(); ++i)
        r += List[i]->AsJScript(Offset, ReturnVar) + CRLF + (i + 1 < List.size() ? String(Offset) : String());
    return r;
}

String TAssignStatement::AsJScript(StringView Offset, StringView) const
{
    // Without a right side this is a call used as a statement.
    if (!Right)
        return Left->AsJScript(Offset) + u";";
    const String right = Right->AsJScript(Offset);
    const auto& items = Left->Items();
    if (items.empty() || items.back().ItemType != xtFunction)
        return Left->AsJScript(Offset) + u" = " + right + u";";
    if (items.back().ParamCount == 0) {
        // A property write: the accessor call without its brackets.
        String left = Left->AsJScript(Offset);
        while (!left.empty() && left.back() == u' ')
            left.pop_back();
        // Turns the accessor text obj.Caption() into obj.Caption, so that the value can be
        // assigned to it.
        if (left.size() >= 2 && left.compare(left.size() - 2, 2, u"()") == 0)
            left.resize(left.size() - 2);
        return left + u" = " + right + u";";
    }
    // An accessor with parameters takes the new value as its last argument: Cells(2) set to 5 is
    // written as Cells(2, 5).
    return Left->AsJScript(Offset, right) + u";";
}

String TIfStatement::AsJScript(StringView Offset, StringView ReturnVar) const
{
    // Both branches are put in braces, so an inner if cannot take over the outer else.
    const String inner = String(Offset) + u"  ";
    String r = u"if (" + Condition->AsJScript(Offset) + u") { " + CRLF + inner + Indented(StThen.get(), inner, ReturnVar)
        + CRLF + String(Offset) + u"}";
    if (StElse)
        r += u" else {" + CRLF + inner + Indented(StElse.get(), inner, ReturnVar) + CRLF + String(Offset) + u"}";
    return r + u";";
}

String TForStatement::AsJScript(StringView Offset, StringView ReturnVar) const
{
    const String inner = String(Offset) + u"  ";
    const String name = LoopVar ? JSName(LoopVar->Name) : String(u"_i");
    const String body = u"{" + CRLF + inner + Indented(Loop.get(), inner, ReturnVar) + CRLF + String(Offset) + u"};";
    if (IsIn)
        return u"for (var " + name + u" in " + ToValue->AsJScript(Offset) + u") " + body;
    const String start = FromValue ? FromValue->AsJScript(Offset) : IntToStr(ConstFromValue);
    // From 1 to 5 gives for (var i=1; i <= 5;i++). Repeating var for a local that is already
    // declared is allowed in JavaScript and names the same variable.
    return u"for (var " + name + u"=" + start + u"; " + name + (IsDownto ? u" >= " : u" <= ")
        + ToValue->AsJScript(Offset) + u";" + name + (IsDownto ? u"--" : u"++") + u")" + body;
}

String TWhileStatement::AsJScript(StringView Offset, StringView ReturnVar) const
{
    const String body = Loop ? Loop->AsJScript(Offset, ReturnVar) + CRLF + String(Offset) : String();
    return u"while(" + Condition->AsJScript(Offset) + u"){" + CRLF + String(Offset) + body + u"};";
}

String TRepeatStatement::AsJScript(StringView Offset, StringView ReturnVar) const
{
    const String body = Loop ? Loop->AsJScript(Offset, ReturnVar) + CRLF + String(Offset) : String();
    // Until stops on a true condition while JavaScript's do loop goes on with it, hence the
    // negation: until x > 5 becomes while(!(x > 5)).
    return u"do {" + CRLF + String(Offset) + body + u"} while(!(" + Condition->AsJScript(Offset) + u"));";
}

String TFlowControlStatement::AsJScript(StringView Offset, StringView ReturnVar) const
{
    switch (Kind) {
    case erBreak: return u"break;";
    case erContinue: return u"continue;";
    default:
        // An exit value wins over ReturnVar; when both are missing, a plain return is left.
        return u"return " + (ExitExp ? ExitExp->AsJScript(Offset) : String(ReturnVar)) + u";";
    }
}

String TCaseStatement::AsJScript(StringView Offset, StringView ReturnVar) const
{
    String r = u"switch (" + Selector->AsJScript(Offset) + u"){" + CRLF + String(Offset);
    for (const TEntry& e : Cases) {
        // Several labels of one entry become case lines in a row that share the statement below.
        // The break after it keeps control from running into the next entry.
        for (const auto& l : e.Labels)
            r += u"  case " + l->AsJScript(Offset) + u":" + CRLF;
        if (e.Statement)
            r += u"    " + e.Statement->AsJScript(Offset, ReturnVar);
        r += CRLF + String(Offset) + u"    break;";
    }
    if (ElseItem)
        r += u"  default: " + ElseItem->AsJScript(Offset, ReturnVar);
    return r + u"};";
}

String TTryExceptStatement::AsJScript(StringView Offset, StringView ReturnVar) const
{
    const String inner = String(Offset) + u"  ";
    String r = u"try {" + CRLF + String(Offset) + Indented(StTry.get(), String(Offset), ReturnVar) + u"}";
    // StExcept holds the finally part here, and the handler in the other case.
    if (IsFinally)
        return r + u"finally {" + CRLF + String(Offset) + u"  " + Indented(StExcept.get(), inner, ReturnVar) + u"}";
    return r + u"catch(" + (ExceptVar ? JSName(ExceptVar->Name) : String(u"_e")) + u"){ " + CRLF + inner
        + Indented(StExcept.get(), inner, ReturnVar) + u"}";
}

String TRaiseStatement::AsJScript(StringView Offset, StringView) const
{
    return u"throw " + (Ex ? Ex->AsJScript(Offset) : String()) + u";";
}

String TTernaryStatement::AsJScript(StringView Offset, StringView) const
{
    // The outer parentheses are needed because an expression takes this text as an operand and
    // adds none of its own.
    return u"( " + Condition->AsJScript(Offset) + u" ? " + StThen->AsJScript(Offset) + u" : "
        + StElse->AsJScript(Offset) + u")";
}

String TExCaseStatement::AsJScript(StringView, StringView) const
{
    // A JavaScript switch is a statement and yields no value, so it cannot stand inside an
    // expression.
    throw Exception(u"Inline case statement cannot be translated into JavaScript");
}

} // namespace qz

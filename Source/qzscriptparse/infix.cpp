// The infix compiler: a shunting-yard pass over the parser's tokens that
// writes the postfix items of one expression.

#include "qzscriptparse/parser.h"

namespace qz {

namespace {

// Turns the infix tokens of one expression into postfix items in FItems. Operands go straight to
// the output, while operators, brackets and calls wait on Stack until a weaker operator, a closing
// bracket, a comma or the end releases them. Run feeds each token to Handle and applies the rules
// that depend on the token before it, kept in prev. For "f(a + 1) * 2" the output is a, 1, +, f,
// 2, *. A token that cannot continue the expression stays current for the caller, which enters
// through ParseFrom.
int Precedence(TExOperation Op)
{
    // Indexed by the value of TExOperation, so the rows must keep the enum's order and a new
    // operation needs its entry at the same place. Since "and" ranks with "*" and comparisons rank
    // lowest, "a = b and c" groups as a = (b and c).
    static constexpr int P[] = {
        0, // eoNone
        1, 1, 2, 2, 2, 2, 2, // + - * / div mod and
        1, 1, // or xor
        2, 2, // shl shr
        0, 0, 0, 0, 0, 0, // comparisons
        0, 0, 0, 0, 0, // index is in notin range
        3, 0, 3, 3, // not ref address unary minus
    };
    return P[Op];
}

// The tokens that are a complete operand by themselves. Run uses this to notice two operands in a
// row.
bool IsOperand(TScriptTokenType t)
{
    return t == ttVar || t == ttStr || t == ttNum || t == ttInt || t == ttBoolValue;
}

// Operators written before their operand. eoRef is absent because it is written after its operand
// and goes to the output without waiting on the stack.
bool IsUnaryOperation(TExOperation Op)
{
    return Op == eoNot || Op == eoUnarMinus || Op == eoAddress;
}

} // namespace

// Holds the state of one pass and writes into the expression's items as a friend of it. One object
// serves one call of Run, since the stacks and flags are not reset.
class TInfixCompiler {
public:
    TInfixCompiler(TScriptExpression& AEx, TQzScriptParser& AP)
        : Ex(AEx)
        , P(AP)
        , T(*AP.Tokenizer)
    {
    }

    void Run();

private:
    TExItem NewItem(TExItemType Type);
    void Output(TExItem&& It) { Ex.FItems.push_back(std::move(It)); }
    void Push(TExItem&& It) { Stack.push_back(std::move(It)); }
    void MoveTop()
    {
        Output(std::move(Stack.back()));
        Stack.pop_back();
    }
    // Operands and operators go out until a bracket (or an open call) is on top.
    void MoveToBracket()
    {
        // The bracket itself stays on the stack: HandleClose removes it, while a comma leaves it
        // there for the next argument.
        while (!Stack.empty() && Stack.back().ItemType != xtBracket && !IsOpenCall(Stack.size() - 1))
            MoveTop();
    }
    bool IsOpenCall(size_t Index) const
    {
        // FuncStack holds the positions in Stack of the calls whose arguments are still being
        // read, innermost last. An entry must leave together with its call, or a later item at
        // that position would be taken for an open call.
        return !FuncStack.empty() && FuncStack.back() == int(Index);
    }
    TExItem MakeCall(TFuncType Kind, const String* Name);
    void PushCall(TExItem&& It);
    void AddLiteral(const Variant& V);
    // False: the token ends the expression.
    bool Handle();
    void HandleOperation();
    bool HandleClose();
    void HandleSquare();
    void HandleIdentifier();
    void HandleMethod();
    void HandleStatement(bool IsCase);
    void HandleAnonymous();
    void HandleFunc(const String& Name, const String& Written);
    TExOperation TokenToOperation();

    TScriptExpression& Ex;
    TQzScriptParser& P;
    TScriptTokenizer& T;
    std::vector<TExItem> Stack;
    std::vector<int> FuncStack;
    // The start counts as a place where an operand is due, so a leading minus is unary.
    TScriptTokenType prev = ttSpace;
    // Set while the call just pushed has seen nothing but opening brackets. The first other token
    // tells whether there is a first argument to count.
    bool callOpen = false;
    // The next "(" or "[" opens the argument list of the call just pushed.
    bool callBracket = false;
};

TExItem TInfixCompiler::NewItem(TExItemType Type)
{
    TExItem it;
    it.ItemType = Type;
    it.ScriptPos = { T.Token.StartPos, T.Token.EndPos };
    return it;
}

// Writes a constant's value as a literal item of the matching type. A value of an unsupported type
// is reported and adds no item.
void TInfixCompiler::AddLiteral(const Variant& V)
{
    using namespace plat;
    TExItem it = NewItem(xtString);
    const uint16_t t = V.VType();
    if (t <= varNull) {
        // No text: the item evaluates to Null.
    } else if (t == varInteger || (t >= varShortInt && t <= varLongWord) || t == varSmallint) {
        // An unsigned 32-bit value such as 3000000000 does not fit IntValue and is kept as Int64.
        if (t == varLongWord && V.RawInt() > INT32_MAX) {
            it.ItemType = xtInt64;
            it.Int64Value = V.RawInt();
        } else {
            it.ItemType = xtInteger;
            it.IntValue = int32_t(V.RawInt());
        }
    } else if (t == varSingle || t == varDouble || t == varCurrency || t == varDate) {
        it.ItemType = xtFloat;
        it.FloatValue = V.AsDouble();
    } else if (V.IsString()) {
        it.StringValue = std::make_unique<String>(V.RawString());
    } else if (t == varBoolean) {
        it.ItemType = xtBoolean;
        it.BoolValue = V.AsBoolean();
    } else if (t == varInt64 || t == varUInt64) {
        it.ItemType = xtInt64;
        it.Int64Value = V.RawInt();
    } else if (t == varObject && V.RawUInt() == 0) {
        // A nil object constant becomes the Integer 0.
        it.ItemType = xtInteger;
        it.IntValue = 0;
    } else {
        T.Error(u"Incorrect const type");
        return;
    }
    Output(std::move(it));
}

// Without a name MethodName stays unset, and the caller then binds Func or sets the name itself.
TExItem TInfixCompiler::MakeCall(TFuncType Kind, const String* Name)
{
    TExItem it = NewItem(xtFunction);
    it.FuncType = Kind;
    it.TokenType = ttSpace;
    if (Name)
        it.MethodName = std::make_unique<String>(*Name);
    return it;
}

// The call waits on the stack below its arguments and goes out after them. The index is taken
// after the push, so it names the call's own slot.
void TInfixCompiler::PushCall(TExItem&& It)
{
    Push(std::move(It));
    FuncStack.push_back(int(Stack.size()) - 1);
    callOpen = true;
    callBracket = true;
}

// Tells the word operators apart by as few letters as needed: "is" and "in" by the second, "shl"
// and "shr" by the third. The letters compared are lower case, so Token.Name has to be in lower
// case too.
TExOperation TInfixCompiler::TokenToOperation()
{
    const String& n = T.Token.Name;
    const char16_t c = n.empty() ? 0 : n[0];
    switch (T.Token.TokenType) {
    case ttOperation:
        switch (c) {
        case u'*': return eoMul;
        case u'+': return eoPlus;
        case u'-': return eoMinus;
        case u'/': return eoDiv;
        case u'd': return eoDivInt;
        case u'i': return n.size() > 1 && n[1] == u's' ? eoIs : eoIn;
        case u'm': return eoMod;
        case u's': return n.size() > 2 && n[2] == u'l' ? eoShl : eoShr;
        case u'x': return eoXor;
        default: break;
        }
        break;
    case ttRange:
        return eoRange;
    case ttBool:
        if (n == u"<>") return eoNotEQ;
        if (n == u"<=") return eoLessEq;
        if (n == u"<") return eoLess;
        if (n == u"=") return eoEq;
        if (n == u">=") return eoAboveEq;
        if (n == u">") return eoAbove;
        break;
    case ttBoolOp:
        if (c == u'a') return eoAnd;
        if (c == u'n') return eoNot;
        if (c == u'o') return eoOr;
        break;
    default:
        break;
    }
    T.ErrorFmt(u"Unknown Operation %s", { T.Token.OriginalName });
    return eoNone;
}

void TInfixCompiler::HandleOperation()
{
    TExOperation op = TokenToOperation();
    if (op == eoNone)
        return;
    // In "x not in s" the "not" has just been pushed as a prefix operator. It is taken back, and
    // both words become the one binary operation eoNotIn.
    if (op == eoIn && prev == ttBoolOp && !Stack.empty() && Stack.back().ItemType == xtOperation
        && Stack.back().Operation == eoNot) {
        Stack.pop_back();
        op = eoNotIn;
    } else if (prev == ttParamdiv || prev == ttOperation || prev == ttBool || prev == ttBoolOp
        || prev == ttBracket || prev == ttSquare || prev == ttSpace || prev == ttRange) {
        // After an operator, an opening bracket, a comma or the start, a plus changes nothing and
        // is dropped, and a minus negates what follows.
        if (op == eoPlus)
            return;
        if (op == eoMinus)
            op = eoUnarMinus;
    }
    // Prefix operators bind to what follows and pop nothing.
    if (!IsUnaryOperation(op)) {
        // Waiting operators of equal or higher rank go out first, which makes equal ranks group
        // from the left: "a - b - c" gives a, b, -, c, -. In "a + b * c" the plus ranks 1 against
        // 2 and stays, giving a, b, c, *, +. In "-a * b" the unary minus ranks 3 and goes out
        // before the "*".
        const int prec = Precedence(op);
        while (!Stack.empty()) {
            const TExItem& top = Stack.back();
            // An operator inside brackets or arguments must not release anything that was waiting
            // outside them.
            if (top.ItemType == xtFunction || top.ItemType == xtBracket)
                break;
            if (top.ItemType != xtOperation) {
                T.Error(u"Invalid item in expression stack");
                break;
            }
            if (Precedence(top.Operation) < prec)
                break;
            MoveTop();
        }
    }
    TExItem it = NewItem(xtOperation);
    it.Operation = op;
    switch (op) {
    case eoPlus: it.Proc = &TScriptExpression::OpPlus; break;
    case eoMinus: it.Proc = &TScriptExpression::OpMinus; break;
    case eoMul: it.Proc = &TScriptExpression::OpMultiply; break;
    case eoDiv: it.Proc = &TScriptExpression::OpDivide; break;
    default: it.Proc = &TScriptExpression::GenericOperatorProc;
    }
    Push(std::move(it));
}

// Ends a bracketed part: the operators inside go out, the bracket is dropped, and if it held a
// call's arguments the call goes out after them. False leaves the token to the caller.
bool TInfixCompiler::HandleClose()
{
    const bool round = T.Token.TokenType == ttCloseBr;
    MoveToBracket();
    if (Stack.empty())
        return false; // the bracket belongs to an enclosing construct
    TExItem& top = Stack.back();
    if (top.ItemType != xtBracket) {
        // A call left open by the "," rule: its bracket was never pushed.
        T.Error(round ? u") expected" : u"] expected");
        return false;
    }
    if (round && top.TokenType == ttSquare)
        T.Error(u"] expected");
    else if (!round && top.TokenType == ttBracket)
        T.Error(u") expected");
    // HandleSquare and Handle mark a bracket that opens an argument list with 1. Read here because
    // the bracket is popped next.
    const bool ofCall = top.IntValue != 0;
    Stack.pop_back();
    if (!ofCall || Stack.empty() || Stack.back().ItemType != xtFunction)
        return true;
    TExItem& call = Stack.back();
    if (call.FuncType == ftFunction && call.Func) {
        auto* f = static_cast<TScriptFunc*>(call.Func);
        // Only a routine found at compile time can be checked; a negative ParamCount on it turns
        // the check off. Passing fewer arguments is accepted down to MinParamCount.
        if (f->ParamCount >= 0 && (call.ParamCount < f->MinParamCount || call.ParamCount > f->ParamCount))
            T.ErrorFmt(u"Parameter count mismatch for function %s. Expected %d found %d\r\n" + f->Declaration,
                { f->Name(), f->ParamCount, call.ParamCount });
    }
    if (!FuncStack.empty())
        FuncStack.pop_back();
    MoveTop();
    return true;
}

// An opening square bracket has three meanings, told apart by the token before it: an index on a
// value, the argument list of a member, or an array literal.
void TInfixCompiler::HandleSquare()
{
    bool ofCall = true;
    // A text literal is indexed like a variable ('abc'[2]).
    if (prev == ttVar || prev == ttStr || prev == ttCloseBr || prev == ttCloseSquare) {
        static const String index = u"[";
        // Indexing is a method call named "[", with the indexed value already in the output as its
        // receiver. The comma rule knows an index by this name.
        PushCall(MakeCall(ftMethod, &index));
    } else if (prev == ttTypePref || prev == ttMethod) {
        // An indexed member (x.Items[i]) takes the brackets as its own.
        ofCall = prev == ttMethod && callBracket;
    } else {
        // Where an operand is due, the brackets build an array: "[1, 2]" becomes 1, 2 and a call
        // of _createarray with ParamCount 2, and "[]" the same call with 0.
        TExItem call = MakeCall(ftFunction, nullptr);
        call.Func = P.FindProc(u"_createarray");
        if (!call.Func)
            call.MethodName = std::make_unique<String>(u"_createarray");
        PushCall(std::move(call));
    }
    TExItem br = NewItem(xtBracket);
    br.TokenType = ttSquare;
    br.IntValue = ofCall ? 1 : 0;
    callBracket = false;
    Push(std::move(br));
}

// A name that no routine answers to is not an error here: the call keeps the name as written and
// no Func.
void TInfixCompiler::HandleFunc(const String& Name, const String& Written)
{
    TExItem call = MakeCall(ftFunction, nullptr);
    call.Func = P.FindProc(Name);
    if (!call.Func)
        call.MethodName = std::make_unique<String>(Written);
    PushCall(std::move(call));
}

// The order of the lookups decides what a name means when several things share it: a constant
// comes first, then a class, then a routine after "@", then a variable, and last a routine called
// without arguments.
void TInfixCompiler::HandleIdentifier()
{
    const String& name = T.Token.Name;
    Variant c;
    if (P.FindConst(name, c)) {
        AddLiteral(c);
        return;
    }
    if (TScriptClass* cls = P.FindClassByName(name)) {
        TExItem it = NewItem(xtClass);
        it.ScriptClass = cls;
        Output(std::move(it));
        return;
    }
    if (!Stack.empty() && Stack.back().ItemType == xtOperation && Stack.back().Operation == eoAddress) {
        if (TScriptFunc* f = P.FindProc(name)) {
            // The item is itself the reference to the routine, so the waiting address operator is
            // removed. If the name is no routine, the operator stays and applies to the operand
            // that follows.
            Stack.pop_back();
            TExItem it = NewItem(xtProcRef);
            it.SF = f;
            it.TokenType = ttSpace;
            Output(std::move(it));
            return;
        }
    }
    // A routine named without brackets is a call without arguments, unless
    // a variable of that name exists.
    if (!P.FindVariable(T.Token.OriginalName, false, false))
        if (TScriptFunc* f = P.FindProc(name); f && f->MinParamCount == 0) {
            // Goes straight to the output with ParamCount 0. It never enters FuncStack, as no
            // argument list is expected.
            TExItem call = MakeCall(ftFunction, nullptr);
            call.Func = f;
            Output(std::move(call));
            return;
        }
    TExItem it = NewItem(xtVar);
    it.Variable = P.FindVariable(T.Token.OriginalName, true, false);
    if (it.Variable)
        Output(std::move(it));
}

// Handles the dot and the member name together. The receiver is already in the output, so the call
// only has to follow its arguments.
void TInfixCompiler::HandleMethod()
{
    const int dotPos = T.Token.StartPos;
    if (!P.Next() || (T.Token.TokenType != ttVar && T.Token.TokenType != ttFunc)) {
        T.Error(u"Method name expected");
        return;
    }
    TExItem call = MakeCall(ftMethod, &T.Token.OriginalName);
    call.ScriptPos.X = dotPos;
    // For a member of a class, as in TClass.Name, the class moves into the call and its own item
    // is blanked to xtNone. The item keeps its place, so the positions of the others do not shift.
    if (!Ex.FItems.empty() && Ex.FItems.back().ItemType == xtClass) {
        call.ScriptClass = Ex.FItems.back().ScriptClass;
        Ex.FItems.back().ItemType = xtNone;
    }
    const bool withArgs = T.Token.TokenType == ttFunc;
    PushCall(std::move(call));
    // With arguments, ttBracket makes the coming "(" count as the call's own. Without them,
    // ttMethod tells Run to send the call out unless a bracket follows.
    prev = withArgs ? ttBracket : ttMethod;
}

// The whole if or case becomes a single operand. The item is made before Parse runs, so its script
// position is that of the keyword.
void TInfixCompiler::HandleStatement(bool IsCase)
{
    std::unique_ptr<TScriptStatement> st;
    if (IsCase)
        st = std::make_unique<TExCaseStatement>(stCase, P, nullptr);
    else
        st = std::make_unique<TTernaryStatement>(stIf, P, nullptr);
    TExItem it = NewItem(xtStatement);
    it.TokenType = ttSpace;
    st->Parse(); // reads its own tokens
    it.Statement = std::move(st);
    Output(std::move(it));
}

void TInfixCompiler::HandleAnonymous()
{
    TExItem item = NewItem(xtProcRef);
    item.TokenType = ttSpace;
    TScriptFunc* f = P.ParseFunction(false, true, nullptr);
    // The item owns the function through OwnedSF, while SF is a plain pointer to the same object
    // and must not be used to free it.
    item.OwnedSF.reset(f);
    item.SF = f;
    item.IsAnonymous = true;
    Output(std::move(item));
}

// Acts on the current token and records it in prev for the next one. Branches that return early
// either set prev themselves or leave it unchanged on purpose.
bool TInfixCompiler::Handle()
{
    const TScriptTokenType tok = T.Token.TokenType;
    switch (tok) {
    case ttReserved:
        switch (T.Token.ReservedType) {
        case rtFunc:
        case rtProc:
            HandleAnonymous();
            // An anonymous routine counts as a finished operand for the rules in Run.
            prev = ttVar;
            return true;
        case rtCase:
        case rtIf:
            HandleStatement(T.Token.ReservedType == rtCase);
            prev = ttReserved;
            return true;
        case rtFor:
        case rtTry:
        case rtWhile:
        case rtRepeat:
            T.Error(u"; expected");
            return false;
        default:
            return false;
        }
    case ttParamdiv:
        // A comma completes the argument before it, so its operators go out now. With no call
        // open, the comma belongs to a list outside this expression and ends it.
        MoveToBracket();
        if (FuncStack.empty())
            return false;
        {
            TExItem& call = Stack[size_t(FuncStack.back())];
            if (call.FuncType == ftMethod && call.MethodName && *call.MethodName == u"[")
                T.Error(u"Multidimension arrays are not supported");
            else
                ++call.ParamCount;
        }
        break;
    case ttOperation:
    case ttRange:
    case ttBool:
    case ttBoolOp:
        HandleOperation();
        break;
    case ttVar:
        HandleIdentifier();
        break;
    case ttStr: {
        TExItem it = NewItem(xtString);
        it.StringValue = std::make_unique<String>(T.Token.Name);
        Output(std::move(it));
        break;
    }
    case ttNum: {
        TExItem it = NewItem(xtFloat);
        it.FloatValue = T.Token.AsNumber;
        Output(std::move(it));
        break;
    }
    case ttInt: {
        const int64_t v = T.Token.AsInt64;
        // The bounds lie just inside the 32-bit limits, so 2147483647 becomes an xtInt64 item.
        // Int64Value holds the number in both cases.
        TExItem it = NewItem(v >= -2147483646 && v <= 2147483646 ? xtInteger : xtInt64);
        it.IntValue = int32_t(v);
        it.Int64Value = v;
        Output(std::move(it));
        break;
    }
    case ttCloseBr:
    case ttCloseSquare:
        if (!HandleClose())
            return false;
        break;
    case ttSquare:
        HandleSquare();
        break;
    case ttBracket: {
        TExItem br = NewItem(xtBracket);
        br.TokenType = ttBracket;
        // Only the first bracket after a call is its argument list. In "f((a))" the inner one
        // finds callBracket cleared and is marked 0, so closing it does not end the call.
        br.IntValue = callBracket && (prev == ttFunc || prev == ttBracket || prev == ttVarType) ? 1 : 0;
        callBracket = false;
        Push(std::move(br));
        break;
    }
    case ttFunc:
        HandleFunc(T.Token.Name, T.Token.OriginalName);
        break;
    case ttRef: {
        if (Ex.FItems.empty()) {
            T.Error(u"Item index out of range");
            break;
        }
        const TExItemType last = Ex.FItems.back().ItemType;
        if (last != xtVar && last != xtFunction)
            T.Error(u"Variable expected");
        TExItem it = NewItem(xtOperation);
        it.Operation = eoRef;
        // The mark stands after its operand, which is already in the output, so the operation can
        // follow it at once.
        Output(std::move(it));
        break;
    }
    case ttAddress: {
        TExItem it = NewItem(xtOperation);
        it.Operation = eoAddress;
        it.Proc = &TScriptExpression::GenericOperatorProc;
        Push(std::move(it));
        break;
    }
    case ttBoolValue: {
        TExItem it = NewItem(xtBoolean);
        it.BoolValue = T.Token.Name == u"true";
        Output(std::move(it));
        break;
    }
    case ttVarType:
        // A type name followed directly by "(" is compiled as a call. Otherwise it stands for its
        // type code, an Integer literal.
        if (T.SP.Current() == u'(') {
            HandleFunc(T.Token.Name, T.Token.OriginalName);
            prev = ttFunc;
            return true;
        } else {
            TExItem it = NewItem(xtInteger);
            it.IntValue = TypeCodeOfName(T.Token.Name);
            Output(std::move(it));
        }
        break;
    case ttMethod:
        HandleMethod();
        return true; // prev set by HandleMethod
    case ttDelimiter:
    case ttAssign:
    case ttTypePref:
        return false;
    default:
        // prev is left as it was, so a comment between two tokens does not change how the second
        // is read.
        return true; // comments, blanks, generic markers
    }
    prev = tok;
    return true;
}

// Checks each token against the one before it, lets Handle process it and then moves on. The
// checks come first because they need prev as the last token left it.
void TInfixCompiler::Run()
{
    while (!T.Empty) {
        const TScriptTokenType tok = T.Token.TokenType;
        if (prev == ttCloseBr
            && !(tok == ttReserved || tok == ttDelimiter || tok == ttParamdiv || tok == ttOperation || tok == ttBool
                || tok == ttBoolOp || tok == ttCloseBr || tok == ttSquare || tok == ttCloseSquare || tok == ttRef
                || tok == ttMethod || tok == ttComment || tok == ttSpace || tok == ttAssign || tok == ttRange
                || tok == ttTypePref))
            T.Error(u"; expected");
        if (IsOperand(prev) && P.JuxtaposedEnds == 0
            && (tok == ttVar || tok == ttStr || tok == ttNum || tok == ttInt || tok == ttFunc || tok == ttBoolValue)
            && !plat::SameTextASCII(T.Token.Name, u"index"))
            T.ErrorToken(u"Operation expected but %s found");
        if (prev == ttBool && tok == ttBool)
            T.Error(u"Expression expected");
        // Two operands in a row end the expression, with the second left as the current token.
        if ((IsOperand(prev) || prev == ttVarType || prev == ttTypePref || prev == ttMethod)
            && (IsOperand(tok) || tok == ttVarType))
            break;
        // "for x in [1, 2] index i": the word ends a complete operand.
        if ((prev == ttCloseBr || prev == ttCloseSquare) && tok == ttVar && T.Token.Name == u"index")
            break;
        // A member without brackets takes no arguments, so its call goes out before the token is
        // handled. In "a.b + c" this gives a, b, c, +, with the member read before the plus is
        // stacked.
        if (prev == ttMethod && tok != ttBracket && tok != ttSquare && !Stack.empty()) {
            if (!FuncStack.empty() && FuncStack.back() == int(Stack.size()) - 1)
                FuncStack.pop_back();
            MoveTop();
            callBracket = false;
        }
        // The first token inside a call's brackets, unless it closes them, proves that there is an
        // argument. An empty list "f()" therefore keeps 0.
        if (callOpen && (prev == ttBracket || prev == ttSquare) && tok != ttBracket && tok != ttCloseBr
            && tok != ttCloseSquare && !FuncStack.empty())
            Stack[size_t(FuncStack.back())].ParamCount = 1;
        if (tok != ttBracket && tok != ttSquare)
            callOpen = false;
        // Worked out before Handle, which may move the tokenizer. An if or case reads its own
        // tokens, so stepping on after it would skip one.
        const bool advanceAfter = !(tok == ttReserved && (T.Token.ReservedType == rtIf || T.Token.ReservedType == rtCase));
        if (!Handle())
            break;
        if (advanceAfter)
            P.Next();
    }
    // The operators still waiting go out from the top down, the strongest first. A bracket left
    // open is reported and dropped, since it has no place among the postfix items.
    while (!Stack.empty()) {
        if (Stack.back().ItemType == xtBracket) {
            T.Error(u") expected");
            Stack.pop_back();
            continue;
        }
        MoveTop();
    }
    // The last position before the token that ended the expression, or before the reader's
    // position when the text ran out.
    Ex.ScriptEnd = T.Empty ? T.SP.Pos() - 1 : T.Token.StartPos - 1;
}

// Records where the expression starts before any token is consumed, then compiles it. The parser
// is kept by plain pointer and not owned here.
void TScriptExpression::ParseFrom(TQzScriptParser& AParser)
{
    fParser = &AParser;
    TScriptTokenizer& t = *AParser.Tokenizer;
    Line = t.Token.Line;
    ScriptPos = t.Token.StartPos;
    ScriptUnit = t.ScriptUnit;
    AParser.MarkCodeLine(Line, claCode);
    if (++AParser.ParseNesting > MaxParseNesting) {
        // The guard below does not exist yet, so the count is taken back by hand before the error.
        --AParser.ParseNesting;
        t.FatalError(u"Expression nesting too deep");
    }
    struct TNest {
        TQzScriptParser& P;
        // Lowers the count on every way out, an exception from Run included, so a failed
        // expression does not use up the parser's nesting limit.
        ~TNest() { --P.ParseNesting; }
    } nest { AParser };
    TInfixCompiler(*this, AParser).Run();
}

} // namespace qz

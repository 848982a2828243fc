// The statement model: sequence, assignment (also the call statement) and if.

#include "qzscriptparse/parser.h"
#include "qzscriptparse/textgrowth.h"

namespace qz {

TScriptStatement::TScriptStatement(TScriptStatementType AType, TQzScriptParser& AParser, TScriptStatement* AParent)
    : fParser(AParser)
    , fParent(AParent)
    , SType(AType)
{
}

TScriptTokenizer& TScriptStatement::Tok() const
{
    return *fParser.Tokenizer;
}

void TScriptStatement::BeginParse()
{
    StartPos = Tok().Token.StartPos;
    Line = Tok().Token.Line;
}

TExpressionPtr TScriptStatement::ReadExpression()
{
    return fParser.CreateExpression();
}

std::unique_ptr<TScriptStatement> TScriptStatement::ReadStatement()
{
    return fParser.ParseStatement(this);
}

bool TScriptStatement::IsReserved(TReservedType RT) const
{
    const TScriptTokenizer& t = Tok();
    return !t.Empty && t.Token.TokenType == ttReserved && t.Token.ReservedType == RT;
}

void TScriptStatement::Expect(TReservedType RT, StringView Msg)
{
    if (!IsReserved(RT))
        Tok().Error(Msg);
}

void TScriptStatement::SkipSemicolon()
{
    if (!Tok().Empty && Tok().Token.TokenType == ttDelimiter)
        fParser.Next();
}

void TScriptStatement::AddPart(std::vector<TPart>& L, TScriptExpression* E)
{
    if (E)
        L.push_back({ nullptr, E });
}

void TScriptStatement::AddPart(std::vector<TPart>& L, TScriptStatement* S, bool Recursive)
{
    if (!S)
        return;
    L.push_back({ S, nullptr });
    if (Recursive)
        S->GetStatementsAndExpressions(L, true);
}

bool TScriptStatement::FindExpression(int AScriptPos, TScriptExpression*& Ex, int& ItemIndex)
{
    std::vector<TPart> parts;
    GetStatementsAndExpressions(parts, true);
    bool found = false;
    for (const TPart& p : parts) {
        if (!p.Expression)
            continue;
        const auto& items = p.Expression->Items();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].ScriptPos.X <= AScriptPos && AScriptPos <= items[i].ScriptPos.Y) {
                Ex = p.Expression;
                ItemIndex = int(i);
                found = true;
            }
    }
    return found;
}

// --- sequence -----------------------------------------------------------------------

void TScriptStatementSequence::Parse()
{
    BeginParse();
    TScriptTokenizer& t = Tok();
    while (!t.Empty) {
        if (auto st = ReadStatement())
            List.push_back(std::move(st));
        if (t.Empty)
            break;
        const TScriptTokenType k = t.Token.TokenType;
        if (k == ttDelimiter || k == ttComment || k == ttSpace)
            fParser.Next();
        if (IsReserved(rtEnd) || IsReserved(rtExcept) || IsReserved(rtFinally) || IsReserved(rtUntil))
            break;
    }
    EndPos = t.Empty ? t.SP.Pos() - 1 : t.Token.StartPos - 1;
}

TScriptExitResult TScriptStatementSequence::Run()
{
    for (auto& st : List) {
        const TScriptExitResult r = RunStatement(*st);
        if (r != erNormal)
            return r;
        if (fParser.fHalt)
            return erNormal;
    }
    return erNormal;
}

void TScriptStatementSequence::Compile()
{
    for (auto& st : List)
        st->Compile();
}

void TScriptStatementSequence::GetStatementsAndExpressions(std::vector<TPart>& L, bool Recursive)
{
    for (auto& st : List)
        AddPart(L, st.get(), Recursive);
}

// --- assignment and call --------------------------------------------------------------

void TAssignStatement::Parse()
{
    BeginParse();
    TScriptTokenizer& t = Tok();
    Left = ReadExpression();
    if (t.Empty || t.Token.TokenType != ttAssign) {
        EndPos = Left->ScriptEnd;
        return;
    }
    const String& op = t.Token.Name;
    Operation = op == u"*" ? eoMul : op == u"+" ? eoPlus : op == u"-" ? eoMinus : op == u"/" ? eoDiv : eoNone;
    fParser.Next();
    Right = ReadExpression();
    // Known now, so that an expression compiled lazily at its first run
    // is compiled as the target.
    Left->fIsAssign = true;
    Left->fAssignOperation = Operation;
    if (!t.Empty) {
        const TScriptTokenType k = t.Token.TokenType;
        if (k != ttReserved && k != ttDelimiter && k != ttComment && k != ttSpace)
            t.ErrorToken(u"; expected but %s found");
    }
    EndPos = Right->ScriptEnd;
}

void TAssignStatement::Compile()
{
    TQzTypeStackItem rt, lt;
    if (Right)
        Right->Compile(&rt);
    Left->fIsAssign = Right != nullptr;
    Left->fAssignOperation = Operation;
    Left->Compile(&lt);
    if (Right && rt.VarType == stcObject && lt.VarType == stcObject && rt.ClassType && lt.ClassType
        && !rt.ClassType->InheritsFrom(lt.ClassType) && Left->ScriptUnit) {
        const auto& items = Left->Items();
        Left->ScriptUnit->AddWarning(plat::Format(u"Incompatible types: %s and %s",
                                         { rt.ClassType->Declaration, lt.ClassType->Declaration }),
            Left->Line, items.empty() ? 0 : items.front().ScriptPos.X, items.empty() ? 0 : items.back().ScriptPos.Y,
            swtWarning);
    }
    if (Right && !Left->Items().empty() && Left->Items().back().ItemType == xtVar)
        Left->Items().back().Variable->FMetaObject = rt.MetaObject;
    ChoosePaths();
}

void TAssignStatement::ChoosePaths()
{
    PathsChosen = true;
    const auto& l = Left->Items();
    const bool oneVariable = Right && l.size() == 1 && l[0].ItemType == xtVar && l[0].Variable;
    SimpleTarget = oneVariable && Operation == eoNone;
    QuickTarget = SimpleTarget ? l[0].Variable : nullptr;
    ElementShape = Right && Operation == eoNone && l.size() == 3 && l[0].ItemType == xtVar && l[0].Variable
        && ((l[1].ItemType == xtVar && l[1].Variable) || l[1].ItemType == xtInteger) && l[2].ItemType == xtFunction
        && l[2].FuncType == ftMethod && !l[2].ScriptClass && l[2].ParamCount == 1 && l[2].MethodName
        && *l[2].MethodName == u"[" && !l[0].Variable->fIsTemp;
    QuickForm = (QuickTarget || ElementShape) && Right->QuickShape();
    if (ElementShape) {
        ElementArray = l[0].Variable;
        ElementIndex = l[1].ItemType == xtVar ? l[1].Variable : nullptr;
        ElementIndexValue = l[1].IntValue;
    }
    AppendTarget = nullptr;
    AppendPiece = nullptr;
    AppendByOperator = false;
    CallsForm = false;
    if (!oneVariable)
        return;
    const auto& r = Right->Items();
    if (SimpleTarget) {
        if (r.size() >= 3 && r[0].ItemType == xtVar && r[0].Variable == l[0].Variable
            && r.back().ItemType == xtOperation && r.back().Operation == eoPlus
            && r.back().Proc == &TScriptExpression::OpPlus && IsOneOperand(r, 1, r.size() - 1)) {
            AppendTarget = l[0].Variable;
            PieceFrom = 1;
            PieceTo = r.size() - 1;
        }
    } else if (Operation == eoPlus && !r.empty() && IsOneOperand(r, 0, r.size())) {
        AppendTarget = l[0].Variable;
        AppendByOperator = true;
        PieceFrom = 0;
        PieceTo = r.size();
    }
    CallsForm = SimpleTarget && !AppendTarget;
    AppendPiece = AppendTarget && PieceTo - PieceFrom == 1 && r[PieceFrom].ItemType == xtVar ? r[PieceFrom].Variable
                                                                                             : nullptr;
}

void quick::StoreRetyped(Variant& E, int64_t N, bool IsBool)
{
    E = IsBool ? Variant(N != 0) : Variant(int32_t(N));
}

namespace {

// The hooks an element store leaves out: the array's getter and setter,
// the index variable's getter.
bool ElementHooksAbsent(const TExVariable* A, const TExVariable* X)
{
    return !(A->fOnGetVar && *A->fOnGetVar) && !(A->fOnSetVar && *A->fOnSetVar)
        && !(X && !X->fIsTemp && X->fOnGetVar && *X->fOnGetVar);
}

} // namespace

bool TAssignStatement::StoreElement(int64_t N, bool IsBool)
{
    // "a[i] := v" with the array and the index plain variables (or the
    // index a literal) that no host getter or setter watches; anything
    // else, and an index out of bounds, is the general way's.
    // (Written out, not by way of StoreElementReady: the common store of
    // a statement outside a quick loop keeps its lean form.)
    if (!ElementShape)
        return false;
    TExVariable* a = ElementArray;
    if ((a->fOnGetVar && *a->fOnGetVar) || (a->fOnSetVar && *a->fOnSetVar) || !a->FValue.IsArray())
        return false;
    int32_t i = ElementIndexValue;
    if (const TExVariable* x = ElementIndex) {
        if ((!x->fIsTemp && x->fOnGetVar && *x->fOnGetVar) || x->FValue.VType() != plat::varInteger)
            return false;
        i = int32_t(x->FValue.RawInt());
    }
    return quick::StoreAt(a->FValue, i, N, IsBool);
}

bool TAssignStatement::QuickReady() const
{
    if (!QuickForm || !Right->QuickReady())
        return false;
    if (const TExVariable* t = QuickTarget)
        return (t->fDataType == 0 || t->fDataType == plat::varInteger) && !t->IsRecord && !t->FMetaObject
            && !(!t->fIsTemp && t->fOnSetVar && *t->fOnSetVar);
    return ElementShape && ElementHooksAbsent(ElementArray, ElementIndex);
}

bool TAssignStatement::IsOneOperand(const std::vector<TExItem>& Items, size_t From, size_t To)
{
    // The stack depth of the items alone: never below where it began, one
    // value more at the end.
    int depth = 0;
    for (size_t i = From; i < To; ++i) {
        const TExItem& it = Items[i];
        int need = 0, effect = 0;
        switch (it.ItemType) {
        case xtOperation:
            if (!it.Proc)
                break;
            need = it.Operation > eoRange ? 1 : 2;
            effect = it.Operation > eoRange ? 0 : -1;
            break;
        case xtFunction:
            need = it.ParamCount + (it.FuncType != ftFunction && !it.ScriptClass ? 1 : 0);
            effect = 1 - need;
            if (it.ParamCount == 0 && need == 0)
                effect = 1;
            break;
        case xtNone:
        case xtBracket:
            break;
        default:
            effect = 1;
        }
        if (depth < need)
            return false;
        depth += effect;
    }
    return depth == 1;
}

bool TAssignStatement::AddInt64InPlace(TExVariable& Total, const Variant& Piece)
{
    // A 64-bit total and an Integer or 64-bit piece: the sum the general
    // steps give, made in place while it does not overflow (they then turn
    // to a real).
    const uint16_t tp = Piece.VType();
    int64_t r;
    if (Total.FValue.VType() != plat::varInt64 || Total.fDataType != plat::varInt64 || Total.IsRecord
        || Total.FMetaObject || (tp != plat::varInt64 && tp != plat::varInteger)
        || __builtin_add_overflow(Total.FValue.RawInt(), Piece.RawInt(), &r))
        return false;
    fParser.CurrentExpression = Left.get();
    if (fParser.fHalt)
        return true;
    Total.FValue.SetRawInt(r);
    if (!Total.fIsTemp)
        Total.NotifySet();
    return true;
}

TScriptExitResult TAssignStatement::RunAppend()
{
    TExVariable* v = AppendTarget;
    const auto& items = Right->Items();
    const TExItem& first = items[PieceFrom];
    Variant computed;
    const Variant* piece = &computed;
    if (PieceTo - PieceFrom == 1 && Right->fCompiled && (first.ItemType == xtVar || first.ItemType == xtString)) {
        // A variable or a literal is read where it is, as the "+" step
        // reads it (an unassigned variable is no error there).
        fParser.CurrentExpression = Right.get();
        fParser.CheckDebugState();
        if (fParser.fHalt)
            return erNormal;
        if (first.ItemType == xtVar) {
            first.Variable->Refresh();
            piece = &first.Variable->FValue;
        } else if (first.StringValue) {
            // The literal is appended as it stands, not copied into a value first.
            v->Refresh();
            if (v->FValue.VType() == plat::varUString && !v->IsRecord
                && (v->fDataType == 0 || v->fDataType == plat::varUString)) {
                AppendText(v->FValue.RawStringRef(), *first.StringValue);
                if (!v->fIsTemp)
                    v->NotifySet();
                return erNormal;
            }
            computed = Variant(*first.StringValue);
        } else {
            computed = Variant::Null();
        }
    } else {
        computed = Right->CalcItems(PieceFrom, PieceTo);
        if (fParser.fHalt || (AppendByOperator && Right->GaveNoValue()))
            return erNormal;
    }
    v->Refresh();
    if (v->FValue.VType() == plat::varUString && piece->VType() == plat::varUString && !v->IsRecord
        && (v->fDataType == 0 || v->fDataType == plat::varUString)) {
        // The text grows in place (its capacity by a factor): building a
        // text piece by piece stays linear.
        AppendText(v->FValue.RawStringRef(), piece->RawString());
        if (!v->fIsTemp)
            v->NotifySet();
        return erNormal;
    }
    if (AddInt64InPlace(*v, *piece))
        return erNormal;
    if (AppendByOperator) {
        // Anything but text on text: the general "+=" assignment.
        Left->AssignVar = piece == &computed ? std::move(computed) : *piece;
        const int pos = fParser.fDebugLastExecutedPos;
        Left->Calc();
        fParser.fDebugLastExecutedPos = pos;
        return erNormal;
    }
    Variant sum = v->FValue;
    PlusValues(sum, *piece);
    Left->AssignValue(std::move(sum));
    return erNormal;
}

namespace {

// The parts of an assignment's run that hold values: apart from the
// number path, whose frame then stays small.
[[gnu::noinline]] void RunCallStatement(TScriptExpression& Call)
{
    Call.Calc();
}

[[gnu::noinline]] void StoreGeneral(TAssignStatement& St, TScriptExpression::TNumberResult Got, int64_t N, bool IsBool)
{
    TScriptExpression& left = *St.Left;
    TScriptExpression& right = *St.Right;
    TQzScriptParser& parser = St.fParser;
    Variant v;
    if (Got == TScriptExpression::nrNumber)
        v = IsBool ? Variant(N != 0) : Variant(int32_t(N));
    else if (Got == TScriptExpression::nrGeneral)
        v = right.CalcGeneral();
    if (St.SimpleTarget) {
        if (!right.GaveNoValue()) {
            const int pos = parser.fDebugLastExecutedPos;
            left.AssignValue(std::move(v));
            parser.fDebugLastExecutedPos = pos;
        }
        return;
    }
    left.AssignVar = std::move(v);
    if (right.GaveNoValue())
        return;
    const int pos = parser.fDebugLastExecutedPos;
    left.Calc();
    parser.fDebugLastExecutedPos = pos;
}

} // namespace

[[gnu::always_inline]] inline bool TAssignStatement::RunQuick()
{
    // "n := i + 1", "a[j] := false", "t := a[i]" on Integers and Booleans
    // while nothing watches the run: the value computed and stored in
    // place. Anything else goes the usual way, which computes it again
    // (the quick shapes call nothing and read no host value).
    if (!fParser.PlainRun())
        return false;
    int64_t n;
    bool isBool;
    if (!Right->QuickNumber(n, isBool)
        || !(QuickTarget ? !isBool && QuickTarget->SetIntegerInPlace(int32_t(n)) : StoreElement(n, isBool)))
        return false;
    fParser.CurrentExpression = Left.get();
    return true;
}

bool TAssignStatement::RunInt64Append()
{
    // "s := s + i" on 64-bit numbers with nothing watching either variable:
    // what RunAppend reaches after its tests, without them.
    const TExVariable& piece = *AppendPiece;
    if (!fParser.PlainRun() || (piece.fOnGetVar && !piece.fIsTemp && *piece.fOnGetVar) || !Right->fCompiled)
        return false;
    return AddInt64InPlace(*AppendTarget, piece.FValue);
}

TScriptExitResult TAssignStatement::Run()
{
    if (QuickForm && RunQuick())
        return erNormal;
    if (AppendPiece && RunInt64Append())
        return erNormal;
    return RunUsual();
}

[[gnu::always_inline]] inline TScriptExitResult TAssignStatement::RunPlain()
{
    int64_t n;
    bool isBool;
    if (QuickForm && Right->QuickNumber(n, isBool)
        && (QuickTarget ? !isBool && QuickTarget->SetIntegerInPlace(int32_t(n)) : StoreElement(n, isBool))) {
        fParser.CurrentExpression = Left.get();
        return erNormal;
    }
    return RunPlainCalls();
}

TScriptExitResult TAssignStatement::RunPlainCalls()
{
    // "result := f(n - 1) + f(n - 2)": the number path straight from the
    // call steps, as RunUsual would reach them after its tests.
    TScriptExpression::TNumberResult got;
    int64_t n = 0;
    bool isBool = false;
    if (!CallsForm || !Right->CalcCallsPlain(got, n, isBool))
        return RunUsual();
    if (got == TScriptExpression::nrNumber && !isBool && QuickTarget->SetIntegerInPlace(int32_t(n))) {
        fParser.CurrentExpression = Left.get();
        return erNormal;
    }
    StoreGeneral(*this, got, n, isBool);
    return erNormal;
}

TScriptExitResult TAssignStatement::RunUsual()
{
    if (!Right) {
        RunCallStatement(*Left);
        return erNormal;
    }
    if (!PathsChosen) {
        // Compiled here as the first evaluations would compile them.
        if (!Right->fCompiled)
            Right->Compile(nullptr);
        if (!Left->fCompiled)
            Left->Compile(nullptr);
        ChoosePaths();
        if (QuickForm && RunQuick())
            return erNormal;
    }
    // Real arithmetic into a Double stays on doubles while nothing watches.
    if (SimpleTarget && Right->FloatOnly() && Left->Items()[0].Variable->FValue.VType() == plat::varDouble
        && fParser.PlainRun()) {
        double d;
        if (Right->CalcDouble(d) && Left->Items()[0].Variable->SetDoubleInPlace(d)) {
            fParser.CurrentExpression = Left.get();
            return erNormal;
        }
    }
    // An Integer sum stays on the numbers; a text grows in place.
    if (AppendTarget && (!Right->IntegerOnly() || AppendTarget->FValue.VType() != plat::varInteger))
        return RunAppend();
    // Set only for a number; passed on whatever the result.
    int64_t n = 0;
    bool isBool = false;
    const TScriptExpression::TNumberResult got = Right->CalcNumber(n, isBool);
    if (got == TScriptExpression::nrNumber
        && (SimpleTarget ? !isBool && Left->Items()[0].Variable->SetIntegerInPlace(int32_t(n))
                         : StoreElement(n, isBool))) {
        fParser.CurrentExpression = Left.get();
        return erNormal;
    }
    StoreGeneral(*this, got, n, isBool);
    return erNormal;
}

void TAssignStatement::GetStatementsAndExpressions(std::vector<TPart>& L, bool)
{
    AddPart(L, Left.get());
    AddPart(L, Right.get());
}

// --- if ---------------------------------------------------------------------------------

void TIfStatement::Parse()
{
    BeginParse();
    fParser.Next();
    Condition = ReadExpression();
    Expect(rtThen, u"then expected");
    fParser.Next();
    StThen = ReadStatement();
    TScriptTokenizer& t = Tok();
    if (!t.Empty && t.Token.TokenType == ttDelimiter) {
        // A ";" ends the statement: an "else" after it belongs to nothing.
        fParser.Next();
    } else if (IsReserved(rtElse)) {
        fParser.Next();
        StElse = ReadStatement();
        SkipSemicolon();
    }
    EndPos = t.Empty ? t.SP.Pos() - 1 : t.Token.StartPos - 1;
}

void TIfStatement::Compile()
{
    Condition->Compile(nullptr);
    if (StThen)
        StThen->Compile();
    if (StElse)
        StElse->Compile();
}

TScriptExitResult TIfStatement::Run()
{
    TScriptStatement* st;
    TScriptExpression& c = *Condition;
    int64_t v;
    bool b;
    if (fParser.PlainRun() && c.QuickNumber(v, b)) {
        // The quick condition called nothing: the run is still plain for
        // an assignment after it.
        fParser.CurrentExpression = &c;
        st = v != 0 ? StThen.get() : StElse.get();
        if (st && st->SType == stAssign)
            return static_cast<TAssignStatement*>(st)->RunPlain();
    } else {
        if (fParser.fHalt)
            return erNormal;
        st = c.CalcBoolean() ? StThen.get() : StElse.get();
    }
    return st ? RunStatement(*st) : erNormal;
}

void TIfStatement::GetStatementsAndExpressions(std::vector<TPart>& L, bool Recursive)
{
    AddPart(L, Condition.get());
    AddPart(L, StThen.get(), Recursive);
    AddPart(L, StElse.get(), Recursive);
}

} // namespace qz

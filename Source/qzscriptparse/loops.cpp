// Loops (for in its counting and collection forms, while, repeat) and the
// flow-control statements break, continue and exit.

#include "qzscriptparse/parser.h"

namespace qz {

using namespace plat;

// --- for ------------------------------------------------------------------------------

TExVariable* TForStatement::FindLoopVariable(bool Declared)
{
    TScriptTokenizer& t = Tok();
    const String& name = t.Token.OriginalName;
    const bool lenient = !(fParser.fOptions & soRequireVarDeclaration);
    TExVariable* v = nullptr;
    if (TScriptFunc* f = fParser.LocalFunc) {
        v = f->LocalVars.GetVariable(name, false);
        if (!v && Declared)
            v = f->LocalVars.AddLocalVariable(name, 0);
        if (!v)
            v = fParser.FindVariable(name, false, false);
        if (!v && lenient)
            v = f->LocalVars.AddLocalVariable(name, 0);
    } else {
        v = fParser.FindVariable(name, Declared || lenient, true);
    }
    if (!v)
        t.ErrorFmt(u"Variable '%s' not declared", { name });
    return v;
}

TExVariable* TForStatement::FindIndexVariable()
{
    TScriptTokenizer& t = Tok();
    const String& name = t.Token.OriginalName;
    TExVariable* v = nullptr;
    if (TScriptFunc* f = fParser.LocalFunc) {
        v = f->LocalVars.GetVariable(name, false);
        if (!v)
            v = f->LocalVars.AddLocalVariable(name, varInteger);
    } else {
        v = fParser.FindVariable(name, !(fParser.fOptions & soRequireVarDeclaration), true);
        if (!v)
            t.ErrorFmt(u"Variable '%s' not declared", { name });
    }
    if (v)
        v->fDataType = varInteger;
    return v;
}

void TForStatement::Parse()
{
    BeginParse();
    TScriptTokenizer& t = Tok();
    if (IsReserved(rtParallel)) {
        IsParallel = true;
        fParser.Next();
    }
    fParser.Next(); // "for"
    const bool declared = IsReserved(rtVar);
    if (declared)
        fParser.Next();
    if (t.Empty || t.Token.TokenType != ttVar) {
        t.Error(u"Variable expected");
        return;
    }
    LoopVar = FindLoopVariable(declared);
    fParser.Next();
    if (declared && !t.Empty && t.Token.TokenType == ttTypePref) {
        fParser.Next();
        if (LoopVar)
            LoopVar->fDataType = TypeCodeOfName(t.Token.Name);
        fParser.Next();
    }
    if (!t.Empty && t.Token.TokenType == ttAssign) {
        if (declared && LoopVar)
            LoopVar->fDataType = varInteger;
        fParser.Next();
        FromValue = ReadExpression();
        if (FromValue->IsConstant()) {
            FromValue->Compile(nullptr);
            ConstFromValue = FromValue->Calc().AsInteger();
            // The parser must not keep pointing at the expression that goes:
            // a function run before any other expression reads its line.
            if (fParser.CurrentExpression == FromValue.get())
                fParser.CurrentExpression = nullptr;
            FromValue.reset();
        }
        if (IsReserved(rtDownto))
            IsDownto = true;
        else if (!IsReserved(rtTo))
            t.Error(u"to expected");
        fParser.Next();
        ToValue = ReadExpression();
    } else {
        if (t.Empty || t.Token.TokenType != ttOperation || t.Token.Name != u"in")
            t.Error(u":= expected.");
        fParser.Next();
        FromValue = ReadExpression();
        IsIn = true;
        if (!t.Empty && t.Token.TokenType == ttVar && SameTextASCII(t.Token.Name, u"index")) {
            fParser.Next();
            if (t.Empty || t.Token.TokenType != ttVar)
                t.Error(u"Variable expected");
            else
                IndexVar = FindIndexVariable();
            fParser.Next();
        }
    }
    Expect(rtDo, u"do expected");
    fParser.Next();
    Loop = ReadStatement();
    EndPos = t.Empty ? t.SP.Pos() - 1 : t.Token.StartPos - 1;
}

void TForStatement::Compile()
{
    if (FromValue)
        FromValue->Compile(nullptr);
    if (ToValue)
        ToValue->Compile(nullptr);
    if (Loop)
        Loop->Compile();
}

bool TForStatement::Pass(TScriptExitResult& Res)
{
    if (Loop)
        Res = RunStatement(*Loop);
    if ((Res != erNormal && Res != erContinue) || fParser.fHalt)
        return false;
    Res = erNormal;
    return true;
}

TScriptExitResult TForStatement::RunCounting()
{
    const int32_t from = FromValue ? FromValue->Calc().AsInteger() : ConstFromValue;
    const int32_t to = ToValue->Calc().AsInteger();
    TScriptExitResult res = erNormal;
    if (IsParallel)
        return res; // the bounds are taken; how passes are shared is not settled
    if (!IsDownto) {
        if (to < from)
            return res;
        LoopVar->SetValue(Variant(from));
        const int64_t passes = int64_t(to) - from + 1;
        for (int64_t i = 0; i < passes; ++i) {
            if (!Pass(res))
                break;
            // The variable advances in place, from whatever the body left in it.
            const Variant& v = LoopVar->FValue;
            const int32_t cur = v.VType() == varInteger ? int32_t(v.RawInt()) : v.AsInteger();
            const int32_t next = int32_t(uint32_t(cur) + 1u);
            if (!LoopVar->SetIntegerInPlace(next))
                LoopVar->SetValue(Variant(next));
        }
    } else {
        if (from < to)
            return res;
        for (int64_t v = from; v >= to; --v) {
            if (!LoopVar->SetIntegerInPlace(int32_t(v)))
                LoopVar->SetValue(Variant(int32_t(v)));
            if (!Pass(res))
                break;
        }
    }
    return res;
}

TScriptExitResult TForStatement::RunCollection()
{
    const Variant coll = FromValue->Calc();
    TScriptExitResult res = erNormal;
    if (coll.IsArray()) {
        for (int i = coll.LowBound(); i <= coll.HighBound(); ++i) {
            LoopVar->SetValue(coll.Element(i));
            if (IndexVar)
                IndexVar->SetValue(Variant(int32_t(i)));
            if (!Pass(res))
                break;
        }
    } else if (coll.IsObject()) {
        plat::TObject* obj = VariantToObject(coll);
        CQzScriptEnumerator make = fParser.FindEnumeratorClass(obj);
        if (!make)
            fParser.ScriptErrorFmt(u"No enumerator found for class %s", { obj->ClassName() });
        std::unique_ptr<TQzScriptEnumerator> en = make(obj);
        for (int32_t i = 0; en->Next(); ++i) {
            Variant v;
            en->GetCurrent(v);
            LoopVar->SetValue(v);
            if (IndexVar)
                IndexVar->SetValue(Variant(i));
            if (!Pass(res))
                break;
        }
    } else if (coll.VType() == varUString || coll.VType() == varString) {
        const String s = coll.RawString();
        for (size_t i = 0; i < s.size(); ++i) {
            LoopVar->SetValue(Variant(String(1, s[i])));
            if (IndexVar)
                IndexVar->SetValue(Variant(int32_t(i + 1)));
            if (!Pass(res))
                break;
        }
    } else {
        fParser.ScriptErrorFmt(u"No enumerator found for simple type %s", { IntToStr(coll.VType()) });
    }
    return res;
}

TScriptExitResult TForStatement::Run()
{
    if (!LoopVar)
        return erNormal;
    TScriptExitResult r = IsIn ? RunCollection() : RunCounting();
    return r == erBreak || r == erContinue ? erNormal : r;
}

void TForStatement::GetStatementsAndExpressions(std::vector<TPart>& L, bool Recursive)
{
    AddPart(L, FromValue.get());
    AddPart(L, ToValue.get());
    AddPart(L, Loop.get(), Recursive);
}

// --- while and repeat ---------------------------------------------------------------------

void TWhileStatement::Parse()
{
    BeginParse();
    fParser.Next();
    Condition = ReadExpression();
    Expect(rtDo, u"do expected");
    fParser.Next();
    Loop = ReadStatement();
    TScriptTokenizer& t = Tok();
    EndPos = t.Empty ? t.SP.Pos() - 1 : t.Token.StartPos - 1;
}

void TWhileStatement::Compile()
{
    Condition->Compile(nullptr);
    if (Loop)
        Loop->Compile();
}

TScriptExitResult TWhileStatement::Run()
{
    while (Condition->CalcCondition()) {
        const TScriptExitResult r = Loop ? RunStatement(*Loop) : erNormal;
        if (r == erBreak)
            break;
        if (r != erNormal && r != erContinue)
            return r;
        if (fParser.fHalt)
            break;
    }
    return erNormal;
}

void TWhileStatement::GetStatementsAndExpressions(std::vector<TPart>& L, bool Recursive)
{
    AddPart(L, Condition.get());
    AddPart(L, Loop.get(), Recursive);
}

void TRepeatStatement::Parse()
{
    BeginParse();
    fParser.Next();
    auto seq = std::make_unique<TScriptStatementSequence>(stSequence, fParser, this);
    seq->Parse();
    Loop = std::move(seq);
    Expect(rtUntil, u"until expected");
    fParser.Next();
    Condition = ReadExpression();
    TScriptTokenizer& t = Tok();
    EndPos = t.Empty ? t.SP.Pos() - 1 : t.Token.StartPos - 1;
}

TScriptExitResult TRepeatStatement::Run()
{
    for (;;) {
        const TScriptExitResult r = Loop->Run();
        if (r == erBreak)
            break;
        if (r != erNormal && r != erContinue)
            return r;
        if (fParser.fHalt || Condition->CalcCondition())
            break;
    }
    return erNormal;
}

// --- break, continue, exit ----------------------------------------------------------------

void TFlowControlStatement::Parse()
{
    BeginParse();
    TScriptTokenizer& t = Tok();
    switch (t.Token.ReservedType) {
    case rtBreak: Kind = erBreak; break;
    case rtContinue: Kind = erContinue; break;
    case rtExit: Kind = erExit; break;
    default: t.Error(u"break/continue/exit expected");
    }
    fParser.MarkCodeLine(Line, uint8_t(4u << Kind));
    EndPos = t.Token.EndPos;
    fParser.Next();
    if (Kind == erExit && !t.Empty && t.Token.TokenType == ttBracket) {
        ExitExp = ReadExpression();
        EndPos = ExitExp->ScriptEnd;
    }
}

void TFlowControlStatement::Compile()
{
    if (ExitExp)
        ExitExp->Compile(nullptr);
    if (Kind != erBreak && Kind != erContinue)
        return;
    for (TScriptStatement* p = fParent; p; p = p->fParent)
        if (p->SType == stFor || p->SType == stWhile || p->SType == stRepeat)
            return;
    static const char16_t Msg[] = u"BREAK/CONTINUE should be used inside loop only";
    if (fParser.TolerantMode) {
        if (TQzScriptUnit* u = fParser.Tokenizer->ScriptUnit)
            u->AddWarning(Msg, Line, StartPos, EndPos, swtError);
        return;
    }
    throw EParserError(Msg);
}

TScriptExitResult TFlowControlStatement::Run()
{
    if (ExitExp) {
        TExVariable* r = fParser.FindVariable(u"result", false, false);
        if (!r)
            throw EQzScriptException(u"No Result variable found for exit()");
        r->SetValue(ExitExp->Calc());
    }
    return Kind;
}

void TFlowControlStatement::GetStatementsAndExpressions(std::vector<TPart>& L, bool)
{
    AddPart(L, ExitExp.get());
}

} // namespace qz

// case, try ... except / finally, raise, and the inline if and case of
// expressions.

#include <cxxabi.h>
#include <typeinfo>

#include "qzscriptparse/parser.h"

namespace qz {

using namespace plat;

namespace {

// Parses and runs the branching and exception statements of the language, plus the inline if and
// case that yield a value. Parse builds child expressions and statements from the tokens, Compile
// passes on to those children, and Run or Calc evaluates them. Control flow travels as a
// TScriptExitResult, while errors travel as C++ exceptions: a raise with an operand throws, a bare
// raise returns erRaise, and the enclosing except answers that result by rethrowing what it
// caught. Handlers share the current exception and the error line through the parser.
bool AtReserved(TScriptTokenizer& t, TReservedType rt)
{
    return !t.Empty && t.Token.TokenType == ttReserved && t.Token.ReservedType == rt;
}

TExpressionPtr ReadNonEmpty(TQzScriptParser& p)
{
    TExpressionPtr e = p.CreateExpression();
    if (e->Empty())
        p.Tokenizer->Error(u"Expression expected");
    return e;
}

// Turns a C++ type into the bare class name a script sees: plat::Exception becomes Exception. If
// demangling fails, the raw name from type_info is used instead.
String DemangledName(const std::type_info& ti)
{
    int status = 0;
    char* d = abi::__cxa_demangle(ti.name(), nullptr, nullptr, &status);
    std::string n = status == 0 && d ? d : ti.name();
    std::free(d);
    const size_t k = n.rfind("::");
    return UTF8ToString(k == std::string::npos ? n : n.substr(k + 2));
}

} // namespace

// --- case -------------------------------------------------------------------------------

void TCaseStatement::Parse()
{
    BeginParse();
    TScriptTokenizer& t = Tok();
    fParser.Next();
    Selector = ReadExpression();
    Expect(rtOf, u"of expected");
    fParser.Next();
    while (!t.Empty) {
        if (AtReserved(t, rtEnd)) {
            fParser.Next();
            break;
        }
        if (AtReserved(t, rtElse)) {
            fParser.Next();
            ElseItem = ReadStatement();
            SkipSemicolon();
            continue;
        }
        if (t.Token.TokenType == ttReserved) {
            // Nothing else may follow an entry: "until" and the like stop here.
            t.ErrorToken(u"end expected but '%s' found");
            fParser.Next();
            continue;
        }
        // One entry may carry several labels that share a statement: ttParamdiv leads to another
        // label, ttTypePref closes the list.
        TEntry e;
        for (;;) {
            e.Labels.push_back(ReadNonEmpty(fParser));
            if (!t.Empty && t.Token.TokenType == ttParamdiv) {
                fParser.Next();
                continue;
            }
            if (!t.Empty && t.Token.TokenType == ttTypePref)
                break;
            t.Error(u": expected");
            break;
        }
        fParser.Next();
        e.Statement = ReadStatement();
        Cases.push_back(std::move(e));
        SkipSemicolon();
    }
    // The closing end is already consumed, so the statement reaches up to the character before the
    // next token: with that token at 40, EndPos is 39.
    EndPos = t.Empty ? t.SP.Pos() - 1 : t.Token.StartPos - 1;
}

void TCaseStatement::Compile()
{
    Selector->Compile(nullptr);
    for (auto& e : Cases) {
        for (auto& l : e.Labels)
            l->Compile(nullptr);
        if (e.Statement)
            e.Statement->Compile();
    }
    if (ElseItem)
        ElseItem->Compile();
}

// Calculates the selector once, then the labels in source order until one matches; later labels
// are not evaluated. A matching entry without a statement gives erNormal and does not fall to
// else.
TScriptExitResult TCaseStatement::Run()
{
    const Variant sel = Selector->Calc();
    for (auto& e : Cases)
        for (auto& l : e.Labels)
            if (CaseLabelMatches(l->Calc(), sel))
                return e.Statement ? e.Statement->Run() : erNormal;
    return ElseItem ? ElseItem->Run() : erNormal;
}

void TCaseStatement::GetStatementsAndExpressions(std::vector<TPart>& L, bool Recursive)
{
    AddPart(L, Selector.get());
    for (auto& e : Cases) {
        for (auto& l : e.Labels)
            AddPart(L, l.get());
        AddPart(L, e.Statement.get(), Recursive);
    }
    AddPart(L, ElseItem.get(), Recursive);
}

// --- try --------------------------------------------------------------------------------

void TTryExceptStatement::Parse()
{
    BeginParse();
    TScriptTokenizer& t = Tok();
    fParser.Next();
    auto body = std::make_unique<TScriptStatementSequence>(stSequence, fParser, this);
    body->Parse();
    StTry = std::move(body);
    if (AtReserved(t, rtFinally))
        IsFinally = true;
    else if (!AtReserved(t, rtExcept))
        t.Error(u"except of finally expected");
    fParser.Next();
    // Reads the head "on Name: Class do". The class only sets the type of the variable and is not
    // compared with the caught exception at run time.
    if (!IsFinally && AtReserved(t, rtOn)) {
        fParser.Next();
        ExceptVar = fParser.FindVariable(t.Token.OriginalName, true, true);
        fParser.Next();
        if (t.Empty || t.Token.TokenType != ttTypePref)
            t.Error(u": expected");
        fParser.Next();
        TScriptClass* cls = fParser.FindClassByName(t.Token.Name);
        if (ExceptVar) {
            ExceptVar->fDataType = stcObject;
            ExceptVar->fDataClass = cls;
        }
        fParser.Next();
        Expect(rtDo, u"do expected");
        fParser.Next();
    }
    auto handler = std::make_unique<TScriptStatementSequence>(stSequence, fParser, this);
    handler->Parse();
    StExcept = std::move(handler);
    if (!AtReserved(t, rtEnd))
        t.ErrorToken(u"end expected but '%s' found");
    EndPos = t.Token.EndPos;
    fParser.Next();
}

void TTryExceptStatement::Compile()
{
    StTry->Compile();
    StExcept->Compile();
}

// Common path of both catch blocks: publishes the exception to the script, runs the except part
// and hands back its result. The exception and the object belong to the caller and have to outlive
// the call.
TScriptExitResult TTryExceptStatement::RunHandler(const plat::Exception& E, const Variant& Obj)
{
    // Only the first handler to see an error sets the line, so an outer try does not overwrite it.
    if (fParser.ExceptionLine == 0)
        fParser.ExceptionLine = fParser.CurrentLine();
    fParser.CaptureErrorContext();
    if (ExceptVar)
        ExceptVar->FValue = Obj;
    // Runs on every way out, including a new exception thrown by the handler, so the parser is not
    // left pointing at objects that die with the catch block. Saved is filled before
    // CurrentException changes below.
    struct TRestore {
        TQzScriptParser& P;
        const plat::Exception* Saved;
        ~TRestore()
        {
            P.CurrentException = Saved;
            P.ExceptionObject = nullptr;
        }
    } restore { fParser, fParser.CurrentException };
    fParser.ExceptionObject = Obj.ObjectOrNil();
    fParser.CurrentException = &E;
    return StExcept->Run();
}

// An erRaise from the handler means a bare raise, and the plain throw then passes on the original
// exception with its type intact. C++ exceptions not derived from plat::Exception go straight
// through.
TScriptExitResult TTryExceptStatement::RunExcept()
{
    TScriptExitResult r;
    // The EQzScriptRaise block has to stand before the plat::Exception block, which would catch
    // that type as well and lose RaisedObject.
    try {
        return StTry->Run();
    } catch (const EQzScriptRaise& e) {
        // A raised object that is no exception: the script handles it as one.
        r = RunHandler(e, e.RaisedObject);
        if (r == erRaise)
            throw;
    } catch (const plat::Exception& e) {
        // The object lives while the handler runs; the variable keeps a
        // handle that is recognised as stale afterwards.
        TQzExceptionObject obj(std::current_exception(), DemangledName(typeid(e)), e.Message());
        r = RunHandler(e, ObjectToVariant(&obj));
        if (r == erRaise)
            throw;
    }
    return r == erExit || r == erBreak ? r : erNormal;
}

// Runs the finally part on both paths. After an exception its result is dropped and the exception
// goes on. Otherwise its exit, break or raise counts only if the try part ended normally.
TScriptExitResult TTryExceptStatement::RunFinally()
{
    TScriptExitResult r;
    try {
        r = StTry->Run();
    } catch (const plat::Exception&) {
        if (fParser.ExceptionLine == 0)
            fParser.ExceptionLine = fParser.CurrentLine();
        fParser.CaptureErrorContext();
        StExcept->Run();
        throw;
    }
    const TScriptExitResult f = StExcept->Run();
    if ((f == erExit || f == erBreak || f == erRaise) && r == erNormal)
        return f;
    return r;
}

TScriptExitResult TTryExceptStatement::Run()
{
    return IsFinally ? RunFinally() : RunExcept();
}

void TTryExceptStatement::GetStatementsAndExpressions(std::vector<TPart>& L, bool Recursive)
{
    AddPart(L, StTry.get(), Recursive);
    AddPart(L, StExcept.get(), Recursive);
}

// --- raise ------------------------------------------------------------------------------

void TRaiseStatement::Parse()
{
    BeginParse();
    fParser.Next();
    Ex = ReadExpression();
    TScriptTokenizer& t = Tok();
    EndPos = t.Empty ? t.SP.Pos() - 1 : t.Token.StartPos - 1;
}

void TRaiseStatement::Compile()
{
    Ex->Compile(nullptr);
}

// A bare raise only reports erRaise and leaves the rethrow to RunExcept. An object made by
// RunExcept holds the native exception, which is rethrown itself so that outer handlers see the
// original type. Other objects travel inside EQzScriptRaise, with the class name as message unless
// they are a TScriptException.
TScriptExitResult TRaiseStatement::Run()
{
    if (Ex->Empty())
        return erRaise;
    const Variant v = Ex->Calc();
    plat::TObject* obj = VariantToObject(v);
    if (auto* held = dynamic_cast<TQzExceptionObject*>(obj))
        std::rethrow_exception(held->Exception);
    if (auto* e = dynamic_cast<TScriptException*>(obj))
        throw EQzScriptRaise(e->Message, v);
    throw EQzScriptRaise(obj->ClassName(), v);
}

void TRaiseStatement::GetStatementsAndExpressions(std::vector<TPart>& L, bool)
{
    AddPart(L, Ex.get());
}

// --- inline if and case -------------------------------------------------------------------

void TTernaryStatement::Parse()
{
    BeginParse();
    TScriptTokenizer& t = Tok();
    fParser.Next();
    Condition = ReadExpression();
    Expect(rtThen, u"then expected");
    fParser.Next();
    StThen = ReadExpression();
    Expect(rtElse, u"else expected");
    fParser.Next();
    StElse = ReadExpression();
    EndPos = t.Empty ? t.SP.Pos() - 1 : t.Token.StartPos - 1;
}

void TTernaryStatement::Compile()
{
    Condition->Compile(nullptr);
    StThen->Compile(nullptr);
    StElse->Compile(nullptr);
}

void TTernaryStatement::Calc(TExVariable& Res)
{
    // Only the chosen branch is calculated, so side effects and errors of the other never happen.
    Res.FValue = Condition->Calc().AsBoolean() ? StThen->Calc() : StElse->Calc();
}

void TTernaryStatement::GetStatementsAndExpressions(std::vector<TPart>& L, bool)
{
    AddPart(L, Condition.get());
    AddPart(L, StThen.get());
    AddPart(L, StElse.get());
}

void TExCaseStatement::Parse()
{
    BeginParse();
    TScriptTokenizer& t = Tok();
    fParser.Next();
    Selector = ReadExpression();
    Expect(rtOf, u"of expected");
    fParser.Next();
    while (!t.Empty && !AtReserved(t, rtEnd)) {
        if (AtReserved(t, rtElse)) {
            fParser.Next();
            ElseItem = ReadNonEmpty(fParser);
            continue;
        }
        TExpressionPtr label = ReadNonEmpty(fParser);
        if (t.Empty || t.Token.TokenType != ttTypePref) {
            t.Error(u": expected");
            break;
        }
        fParser.Next();
        // No token between a value and the next label is consumed here, so the counter is raised
        // while a value is read. A count rather than a flag lets inline cases nest, and the catch
        // keeps it balanced when reading throws.
        ++fParser.JuxtaposedEnds;
        TExpressionPtr value;
        try {
            value = ReadNonEmpty(fParser);
        } catch (...) {
            --fParser.JuxtaposedEnds;
            throw;
        }
        --fParser.JuxtaposedEnds;
        Cases.emplace_back(std::move(label), std::move(value));
    }
    if (!AtReserved(t, rtEnd))
        t.ErrorToken(u"end expected but '%s' found");
    EndPos = t.Token.EndPos;
    fParser.Next();
}

void TExCaseStatement::Compile()
{
    Selector->Compile(nullptr);
    for (auto& [l, v] : Cases) {
        l->Compile(nullptr);
        v->Compile(nullptr);
    }
    if (ElseItem)
        ElseItem->Compile(nullptr);
}

void TExCaseStatement::Calc(TExVariable& Res)
{
    const Variant sel = Selector->Calc();
    // Tells whether Res was filled: without a match and without else it becomes false, and Res
    // keeps its earlier value.
    Matched = true;
    for (auto& [l, v] : Cases)
        if (CaseLabelMatches(l->Calc(), sel)) {
            Res.FValue = v->Calc();
            return;
        }
    if (ElseItem)
        Res.FValue = ElseItem->Calc();
    else
        Matched = false;
}

void TExCaseStatement::GetStatementsAndExpressions(std::vector<TPart>& L, bool)
{
    AddPart(L, Selector.get());
    for (auto& [l, v] : Cases) {
        AddPart(L, l.get());
        AddPart(L, v.get());
    }
    AddPart(L, ElseItem.get());
}

} // namespace qz

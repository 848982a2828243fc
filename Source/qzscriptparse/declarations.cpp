// Parsing of programs and units: the heading, uses clauses, constant and
// variable sections, routine declarations and the statement dispatcher.

#include <algorithm>
#include <cmath>

#include "qzscriptparse/debug/debugger.h"
#include "qzscriptparse/parser.h"

namespace qz {

using namespace plat;

namespace {

// Reads a program or unit from its tokens: heading, uses clause, declarations, then statements.
// Parse is the entry for the main text; UseUnit reads a used unit by putting a temporary tokenizer
// in place and running the same ParseUnitText, which skips the main block for it. The methods
// share the current token of Tokenizer, and each one relies on the one before it leaving that
// token at the right place. Error calls may return, so the code after them has to leave the parser
// in a state that can go on.
bool In(TScriptTokenType t, std::initializer_list<TScriptTokenType> Kinds)
{
    return std::find(Kinds.begin(), Kinds.end(), t) != Kinds.end();
}

// Empty is tested first, so a token left over at the end of the text does not count as a match.
bool IsReservedToken(const TScriptTokenizer& t, TReservedType rt)
{
    return !t.Empty && t.Token.TokenType == ttReserved && t.Token.ReservedType == rt;
}

// Counts one level of parse nesting; deep nesting is refused before it
// exhausts the native stack.
struct TNestingGuard {
    TQzScriptParser& P;
    explicit TNestingGuard(TQzScriptParser& AP)
        : P(AP)
    {
        // A constructor that throws gets no destructor call, so the level is given back by hand
        // before the error is raised.
        if (++P.ParseNesting > MaxParseNesting) {
            --P.ParseNesting;
            P.Tokenizer->FatalError(u"Statement nesting too deep");
        }
    }
    ~TNestingGuard() { --P.ParseNesting; }
};

} // namespace

// False means that the text ended. True means only that a token was read: if Error returns, a
// token of the wrong kind gives true as well.
bool TQzScriptParser::ExpectNext(std::initializer_list<TScriptTokenType> Kinds, StringView Msg, bool RaiseAtEnd)
{
    if (!Next()) {
        if (RaiseAtEnd)
            Tokenizer->Error(Msg);
        return false;
    }
    if (!In(Tokenizer->Token.TokenType, Kinds))
        Tokenizer->Error(Msg);
    return true;
}

void TQzScriptParser::ExpectCurrent(std::initializer_list<TScriptTokenType> Kinds, StringView Msg)
{
    // Steps over one comment or space token at most, then tests the current token without
    // consuming it.
    TScriptTokenizer& t = *Tokenizer;
    if (!t.Empty && (t.Token.TokenType == ttComment || t.Token.TokenType == ttSpace))
        Next();
    if (t.Empty || !In(t.Token.TokenType, Kinds))
        t.Error(Msg);
}

TExpressionPtr TQzScriptParser::CreateExpression()
{
    auto e = std::make_unique<TScriptExpression>();
    e->ParseFrom(*this);
    return e;
}

// --- the whole text ---------------------------------------------------------------------

void TQzScriptParser::Parse()
{
    // Held for the whole parse. Used units go through ParseUnitText and not through Parse, so they
    // do not take the lock again.
    std::lock_guard<TQzParserLock> lock(fRunLock);
    // A failed parse is remembered, and later calls throw the same exception without reading any
    // text.
    if (FParseFailure)
        std::rethrow_exception(FParseFailure);
    try {
        ParseUnitText();
    } catch (const plat::Exception&) {
        FParseFailure = std::current_exception();
        throw;
    }
    // Reached only after a successful parse, so a debugger is not told of a parser whose text
    // failed.
    if (TQzScriptDebugger* d = Debugger())
        d->OnCreate(*this);
}

void TQzScriptParser::ParseUnitText()
{
    if (!fScriptGlobal)
        fScriptGlobal = &GetScriptGlobal();
    TScriptTokenizer& t = *Tokenizer;
    if (!Next())
        return;
    ParseHeading();
    ParseDeclarations();
    // Still in the interface block here means that neither implementation nor initialization was
    // reached before the declarations stopped.
    if (t.ParseBlock == tpbInterface)
        t.ErrorFmt(u"Unexpected token %s", { t.Token.Name });
    if (!t.IsTemp)
        ParseMainBlock();
}

void TQzScriptParser::ParseHeading()
{
    TScriptTokenizer& t = *Tokenizer;
    // The heading is optional: without one the token stays current for the declarations.
    if (!IsReservedToken(t, rtProgram) && !IsReservedToken(t, rtUnit))
        return;
    const bool program = t.Token.ReservedType == rtProgram;
    Next();
    // A used unit is already registered under the name in the uses clause, so its heading does not
    // rename it.
    if (!t.IsTemp) {
        const String name = t.Token.OriginalName;
        if (program)
            SetProgramName(name);
        else if (t.ScriptUnit == MainUnit)
            SetProgramName(name);
        else if (t.ScriptUnit)
            t.ScriptUnit->SetScriptUnitName(name);
    }
    // In "unit A; interface" the first call moves from A to the semicolon and the second to
    // interface.
    Next();
    Next();
    if (IsReservedToken(t, rtInterface)) {
        Next();
        t.ParseBlock = tpbInterface;
    }
    if (IsReservedToken(t, rtUses)) {
        // Commas fall through the test and are skipped. UseUnit swaps Tokenizer but puts it back
        // before returning, so Next goes on in this text while t still refers to it.
        while (Next() && t.Token.TokenType != ttDelimiter)
            if (t.Token.TokenType == ttVar || t.Token.TokenType == ttFunc)
                UseUnit(t.Token.OriginalName);
        Next();
    }
}

void TQzScriptParser::ParseDeclarations()
{
    TScriptTokenizer& t = *Tokenizer;
    // Each section parser has to stop on the first token it does not own, because the loop looks
    // at the current token without advancing.
    while (!t.Empty && t.Token.TokenType == ttReserved) {
        switch (t.Token.ReservedType) {
        case rtConst:
            ParseConstSection();
            continue;
        case rtVar:
            ParseVarSection();
            continue;
        case rtFunc:
        case rtProc:
            ParseFunction(true, false, nullptr);
            continue;
        case rtImplementation:
            t.ParseBlock = tpbImplementation;
            Next();
            continue;
        case rtInitialization:
            t.ParseBlock = tpbInitialization;
            Next();
            return;
        default:
            // Any other reserved word, such as begin, is left current for the main block.
            return;
        }
    }
}

void TQzScriptParser::ParseMainBlock()
{
    TScriptTokenizer& t = *Tokenizer;
    auto seq = std::make_unique<TScriptStatementSequence>(stSequence, *this, nullptr);
    // Tree stays empty while parsing and is set only when the sequence is complete, so an
    // exception does not leave a partial tree behind.
    Tree.reset();
    seq->Parse();
    Tree = std::move(seq);
    if (!t.Empty && Next() && t.ScriptUnit)
        t.ScriptUnit->AddWarning(
            u"Text after final end - ignored", t.Token.Line, t.Token.StartPos, t.Token.EndPos, swtWarning);
}

void TQzScriptParser::UseUnit(const String& UnitName)
{
    if (MainUnit && SameText(UnitName, MainUnit->ScriptUnitName()))
        return;
    TQzScriptUnit* u = UnitbyName(UnitName);
    // If B uses C and C uses B, B is still on the stack when C names it, and the parse stops here
    // instead of recursing without end.
    if (u && std::find(fUnitsInProgress.begin(), fUnitsInProgress.end(), u) != fUnitsInProgress.end())
        Tokenizer->FatalError(Format(u"Circular unit reference: %s", { UnitName }));
    // A unit named in several uses clauses is parsed once.
    if (u && u->Processed)
        return;
    String text;
    // Text already stored in the unit wins, then this parser's own callback, then that of the
    // global parser.
    if (u && !u->UnitText.empty()) {
        text = u->UnitText;
    } else {
        bool found = fOnGetUnit && fOnGetUnit(*this, UnitName, text);
        if (!found && fScriptGlobal && fScriptGlobal != this && fScriptGlobal->fOnGetUnit)
            found = fScriptGlobal->fOnGetUnit(*this, UnitName, text);
        // If ErrorFmt returns, the unit goes on with empty text: it declares nothing and is marked
        // as processed, so it is not reported again.
        if (!found) {
            Tokenizer->ErrorFmt(u"Unit %s not found", { UnitName });
            text.clear();
        }
        if (!u)
            u = GetOrCreateUnit(UnitName);
        u->UnitText = text;
    }
    // Nested units count against the same limit as nested statements.
    TNestingGuard nest(*this);
    fUnitsInProgress.push_back(u);
    TScriptTokenizer* saved = Tokenizer;
    auto tok = std::make_unique<TScriptTokenizer>(text);
    tok->IsTemp = true;
    tok->fParser = this;
    tok->ScriptUnit = u;
    tok->OnError = saved->OnError;
    Tokenizer = tok.get();
    // Declared after tok and so destroyed before it: Tokenizer points to the saved one again
    // before the temporary one is freed. It also runs on an exception, so the stack stays balanced
    // and the unit is not parsed a second time.
    struct TRestore {
        TQzScriptParser& P;
        TScriptTokenizer* T;
        TQzScriptUnit* U;
        ~TRestore()
        {
            P.Tokenizer = T;
            P.fUnitsInProgress.pop_back();
            U->Processed = true;
        }
    } restore { *this, saved, u };
    ParseUnitText();
}

// --- constants and variables ------------------------------------------------------------

void TQzScriptParser::ConstantValue(const TScriptToken& Token, Variant& Value)
{
    switch (Token.TokenType) {
    case ttVar:
        if (Token.Name == u"nil")
            Value = ObjectToVariant(nullptr);
        else if (Token.Name == u"null")
            Value = Variant::Null();
        else if (!FindConst(Token.Name, Value))
            Tokenizer->Error(u"const name expected");
        break;
    case ttStr:
        Value = Variant(Token.Name);
        break;
    case ttNum: {
        // Whole numbers take the smallest fitting kind: 3.0 becomes a 32-bit 3, 2147483647.0 a
        // 64-bit value, 2.5 stays a double. The upper bound lies below 2 to the power 63, so the
        // cast cannot overflow.
        const double d = Token.AsNumber;
        if (d == std::trunc(d) && std::abs(d) < 2147483647.0)
            Value = Variant(int32_t(d));
        else if (d == std::trunc(d) && std::abs(d) < 9223372032559808512.0)
            Value = Variant::FromInt64(int64_t(d));
        else
            Value = Variant(d);
        break;
    }
    case ttInt: {
        // 5 becomes a 32-bit integer, 3000000000 an unsigned 32-bit one and 5000000000 a 64-bit
        // one. -2147483648 lies just outside the first range and becomes 64-bit.
        const int64_t v = Token.AsInt64;
        if (v >= -2147483647 && v <= 2147483647)
            Value = Variant(int32_t(v));
        else if (v < 0 || v > 4294967295LL)
            Value = Variant::FromInt64(v);
        else
            Value = Variant::FromLongWord(uint32_t(v));
        break;
    }
    case ttBoolValue:
        Value = Variant(Token.Name == u"true");
        break;
    default:
        Tokenizer->Error(u"Not a value token");
    }
}

void TQzScriptParser::ParseConstSection()
{
    TScriptTokenizer& t = *Tokenizer;
    bool first = true;
    for (;;) {
        // Steps past the const word in the first round and past the closing semicolon in later
        // ones. The first token that is not a name ends the section and stays current.
        if (!Next())
            return;
        if (t.Token.TokenType != ttVar) {
            if (first)
                t.Error(u"const name expected");
            return;
        }
        first = false;
        const String name = t.Token.OriginalName;
        ExpectNext({ ttBool, ttTypePref }, u"= or : expected", true);
        Variant v;
        // A constant with a type is kept as a variable in Vars, while one without goes to
        // RegisterConst.
        if (t.Token.TokenType == ttTypePref) {
            if (Vars.GetVariable(name, false))
                t.ErrorFmt(u"Variable %s already declared", { name });
            Next();
            TExVariable* var = Vars.GetVariable(name, true);
            var->fDataType = TypeCodeOfName(t.Token.Name);
            ExpectNext({ ttBool }, u"= expected", true);
            Next();
            ConstantValue(t.Token, v);
            var->SetValue(v);
        } else {
            Next();
            ConstantValue(t.Token, v);
            RegisterConst(name, v);
        }
        ExpectNext({ ttDelimiter }, u"; expected", true);
    }
}

uint16_t TQzScriptParser::ReadTypeName(TScriptClass*& Class, StringView Msg)
{
    TScriptTokenizer& t = *Tokenizer;
    (void)Msg;
    uint16_t code = TypeCodeOfName(t.Token.Name);
    Class = nullptr;
    // The element type goes into the low 12 bits: an element code of 3 gives stcArrayOf + 3. A
    // type name that maps to stcArrayOf without being the word array is not followed by "of".
    if (code == stcArrayOf && t.Token.Name == u"array") {
        Next();
        if (!IsReservedToken(t, rtOf))
            t.Error(u"of expected");
        Next();
        code = uint16_t(stcArrayOf + (TypeCodeOfName(t.Token.Name) & 0xFFF));
    } else if (code == stcObject) {
        // Class stays null if the name is unknown; the caller decides what to do about it.
        Class = FindClassByName(t.Token.Name);
    }
    return code;
}

void TQzScriptParser::ParseVarSection()
{
    TScriptTokenizer& t = *Tokenizer;
    // Names wait here until their type is read: in "a, b: Integer" both get it together.
    std::vector<TExVariable*> group;
    for (;;) {
        if (!Next())
            return;
        const TScriptTokenType k = t.Token.TokenType;
        if (k == ttParamdiv) {
            if (group.empty())
                t.Error(u"Variable expected");
            continue;
        }
        if (k == ttVar) {
            // Names are created as soon as they are read, so a repeat within one group, as in "a,
            // a", is caught too.
            if (Vars.GetVariable(t.Token.OriginalName, false))
                t.ErrorFmt(u"Variable %s already declared", { t.Token.Name });
            group.push_back(Vars.GetVariable(t.Token.OriginalName, true));
            continue;
        }
        if (k != ttTypePref)
            return;
        if (group.empty())
            t.Error(u"Variable name expected");
        Next();
        TScriptClass* cls = nullptr;
        const uint16_t code = ReadTypeName(cls, u"Type name expected");
        if (code == stcObject && !cls && TolerantMode && t.ScriptUnit)
            t.ScriptUnit->AddWarning(Format(u"Class %s not found", { t.Token.OriginalName }), t.Token.Line,
                t.Token.StartPos, t.Token.EndPos, swtWarning);
        for (TExVariable* v : group) {
            v->fDataType = code;
            v->fDataClass = cls;
            // Text variables start with a value of their own type instead of an unset Variant.
            if (code == varOleStr || code == varString || code == varUString)
                v->FValue = ConvertToDataType(Variant(), code);
        }
        Next();
        if (!t.Empty && t.Token.TokenType == ttBool && t.Token.Name == u"=") {
            Next();
            Variant value;
            ConstantValue(t.Token, value);
            // One initial value is given to every name of the group.
            for (TExVariable* v : group)
                v->SetValue(value);
            Next();
        }
        group.clear();
        if (t.Empty || t.Token.TokenType != ttDelimiter)
            t.Error(u"; expected");
    }
}

// --- statements ---------------------------------------------------------------------------

std::unique_ptr<TScriptStatement> TQzScriptParser::ParseStatement(TScriptStatement* Parent)
{
    TScriptTokenizer& t = *Tokenizer;
    // A null result is no failure in itself: it also stands for an empty statement, a const
    // section or a closing end, so callers must accept it.
    if (t.Empty)
        return nullptr;
    TNestingGuard nest(*this);
    std::unique_ptr<TScriptStatement> st;
    const TScriptTokenType k = t.Token.TokenType;
    if (k == ttReserved) {
        switch (t.Token.ReservedType) {
        case rtBegin: {
            Next();
            auto seq = std::make_unique<TScriptStatementSequence>(stSequence, *this, Parent);
            seq->Parse();
            // The sequence stops at its end word, which is consumed here. It is returned directly
            // because it has already been parsed and must not reach the Parse call below.
            if (!IsReservedToken(t, rtEnd))
                t.ErrorFmt(u"end expected but '%s' found", { t.Empty ? String() : t.Token.OriginalName });
            Next();
            return seq;
        }
        case rtBreak:
        case rtContinue:
        case rtExit:
            st = std::make_unique<TFlowControlStatement>(stSequence, *this, Parent);
            break;
        case rtCase:
            st = std::make_unique<TCaseStatement>(stCase, *this, Parent);
            break;
        case rtConst:
            ParseConstSection();
            return nullptr;
        case rtEnd:
            // Not consumed: the enclosing block checks for this end itself.
            return nullptr;
        case rtFor:
        case rtParallel:
            st = std::make_unique<TForStatement>(stFor, *this, Parent);
            break;
        case rtFunc:
        case rtProc:
            st = std::make_unique<TAssignStatement>(stAssign, *this, Parent);
            break;
        case rtIf:
            st = std::make_unique<TIfStatement>(stIf, *this, Parent);
            break;
        case rtTry:
            st = std::make_unique<TTryExceptStatement>(stTry, *this, Parent);
            break;
        case rtRaise:
            st = std::make_unique<TRaiseStatement>(stRaise, *this, Parent);
            break;
        case rtWhile:
            st = std::make_unique<TWhileStatement>(stWhile, *this, Parent);
            break;
        case rtRepeat:
            st = std::make_unique<TRepeatStatement>(stRepeat, *this, Parent);
            break;
        default:
            t.ErrorFmt(u"Unexpected token %s", { t.Token.Name });
            // Steps past the token, so that a caller going on after the error does not meet it
            // again.
            Next();
            return nullptr;
        }
    } else if (k == ttDelimiter) {
        // The semicolon stays current for the caller.
        return nullptr;
    } else if (k == ttVar || k == ttFunc) {
        st = std::make_unique<TAssignStatement>(stAssign, *this, Parent);
    } else {
        t.ErrorFmt(u"Unexpected token %s", { t.Token.Name });
        Next();
        return nullptr;
    }
    st->Parse();
    return st;
}

} // namespace qz

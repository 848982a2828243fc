/*
 * Cuts script text into tokens, one per NextToken call, each left in Token for the parser to read.
 * The same characters can mean different things, so two kinds of memory steer the choice: the type
 * and reserved word of the last token that was no space or comment, and a stack of open scopes
 * whose top is mirrored in Scope. Reserved words, brackets, generic markers and semicolons push
 * and pop that stack while the text is read, so tokens must be taken strictly in order. Line
 * counts from zero and advances as line breaks are consumed inside spaces, comments and strings.
 * Errors go to OnError first and are thrown when it does not accept them.
 */
#include "qzscriptparse/tokenizer.h"

namespace qz {

namespace {

bool IsDigitChar(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsHexChar(char16_t c)
{
    return IsDigitChar(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// ASCII only: characters from 128 up also start a name, but NextToken tests for them itself, and
// the plainStart rules of ReadIdentifier do not apply to them.
bool IsIdentStart(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool IsSectionScope(TReservedType t)
{
    return t == rtConst || t == rtVar || t == rtType;
}

bool IsRoutineScope(TReservedType t)
{
    return t == rtFunc || t == rtProc || t == rtConstructor || t == rtDestructor;
}

} // namespace

bool IsIdentChar(char16_t c)
{
    return IsIdentStart(c) || IsDigitChar(c) || c >= 128;
}

TScriptTokenizer::TScriptTokenizer(const String& s)
    : SP(s)
{
    // A byte order mark is above 127 and would otherwise be read as the start of an identifier.
    if (SP.Current() == 0xFEFF)
        SP.Next();
}

TReservedType TScriptTokenizer::GetScope(int LevelsUp) const
{
    // The sign of LevelsUp does not matter: 1 and -1 both give the scope just below the top, 0 the
    // top itself. With three scopes open, -1 gives index 2 - 1 = 1. Outside the stack the answer
    // is rtUnit, the same value Scope has when nothing is open.
    const int i = int(ScopeStack.size()) - 1 + (LevelsUp <= 0 ? LevelsUp : -LevelsUp);
    return i >= 0 && i < int(ScopeStack.size()) ? ScopeStack[size_t(i)] : rtUnit;
}

void TScriptTokenizer::PushScope(TReservedType t)
{
    ScopeStack.push_back(t);
    Scope = t;
}

// Popping an empty stack is allowed and leaves Scope at rtUnit, so unbalanced text needs no check
// by the callers.
void TScriptTokenizer::PopScope()
{
    if (!ScopeStack.empty())
        ScopeStack.pop_back();
    Scope = ScopeStack.empty() ? rtUnit : ScopeStack.back();
}

String TScriptTokenizer::ComposeMessage(StringView Msg, std::initializer_list<plat::FormatArg> Args) const
{
    String text = Args.size() ? plat::Format(Msg, Args) : String(Msg);
    text += plat::Format(u" at line %d", { Line + 1 });
    if (ScriptUnit && ScriptUnit->ScriptUnitName() != u"Program")
        text += u" unit " + ScriptUnit->ScriptUnitName();
    return text;
}

// Does not return. A negative Pos stands for the current reading position; the exception's Line
// stays zero-based, while the message text counts from one.
void TScriptTokenizer::Raise(const String& Text, int Pos)
{
    EQzScriptException e(Text);
    e.Sender = fParser;
    e.SourcePos = Pos < 0 ? SP.Pos() : Pos;
    e.Line = Line;
    if (ScriptUnit) {
        e.ScriptUnit = ScriptUnit->ScriptUnitName();
        e.LastLineText = ScriptUnit->GetLine(Line);
    }
    throw e;
}

// Returns normally when OnError accepts the error, so each caller must go on with a usable token
// and must have moved past the offending text, or reading would not advance.
void TScriptTokenizer::ErrorFmt(StringView Msg, std::initializer_list<plat::FormatArg> Args, int Pos)
{
    const String text = ComposeMessage(Msg, Args);
    if (OnError && OnError(*this, text))
        return;
    Raise(text, Pos);
}

// Goes past OnError: a fatal error is thrown even when a handler would have accepted it.
void TScriptTokenizer::FatalError(StringView Msg)
{
    Raise(ComposeMessage(Msg, {}), -1);
}

bool TScriptTokenizer::NextNonSpace()
{
    bool r;
    do
        r = NextToken();
    while (r && (Token.TokenType == ttComment || Token.TokenType == ttSpace));
    return r;
}

bool TScriptTokenizer::NextToken()
{
    const char16_t c = SP.Current();
    // At the end Token keeps its former contents; the result and Empty are what tell the caller.
    if (c == 0) {
        Empty = true;
        return false;
    }
    if (Token.TokenType != ttSpace)
        LastToken = Token;
    Token.StartPos = SP.Pos();
    Token.Line = Line;
    Token.ReservedType = rtNone;
    Token.Name.clear();
    switch (c) {
    case u'\t':
    case u'\n':
    case u'\r':
    case u' ':
    case 0xA0:
        ReadSpace();
        break;
    case u'#':
        ReadCharCodes();
        break;
    case u'$':
        // Only the "$" is consumed. The "(" stays for the next call, which opens its bracket scope
        // as for any other function name.
        if (SP.PTail()[1] == u'(') {
            Token.TokenType = ttFunc;
            Token.Name = u"jquery";
            Token.OriginalName = u"$";
            SP.Next();
        } else {
            SP.Next();
            Token.TokenType = ttInt;
            // A "$" without a hex digit after it is the integer 0.
            Token.AsInt64 = IsHexChar(SP.Current()) ? SP.ReadHex() : 0;
        }
        break;
    case u'%':
        SP.Next();
        Token.TokenType = ttInt;
        Token.AsInt64 = (SP.Current() == u'0' || SP.Current() == u'1') ? SP.ReadBin() : 0;
        break;
    case u'&':
        if (IsIdentChar(SP.PTail()[1])) {
            ReadIdentifier();
        } else {
            SP.Next();
            Token.TokenType = ttOperation;
            Token.Name = Token.OriginalName = u"&";
        }
        break;
    case u'\'':
        ReadString();
        break;
    case u'(':
        if (SP.PTail()[1] == u'*') {
            ReadComment();
        } else {
            SP.Next();
            Token.TokenType = ttBracket;
            Token.Name = Token.OriginalName = u"(";
            PushScope(rtBracket);
        }
        break;
    case u')':
    case u']':
        SP.Next();
        Token.TokenType = c == u')' ? ttCloseBr : ttCloseSquare;
        Token.Name = Token.OriginalName = String(1, c);
        // Scopes opened inside the bracket and never closed, such as that of a procedural
        // parameter type, are dropped along with it. Round and square brackets share one scope
        // kind, and with no bracket open the loop empties the stack.
        while (!ScopeStack.empty() && Scope != rtBracket)
            PopScope();
        PopScope();
        break;
    case u'*':
    case u'+':
    case u'-':
        ReadOperatorOrSignedNumber(c);
        break;
    case u',':
        SP.Next();
        Token.TokenType = ttParamdiv;
        Token.Name = Token.OriginalName = u",";
        break;
    case u'.': {
        const char16_t n = SP.PTail()[1];
        if (IsDigitChar(n)) {
            ReadNumber();
        } else if (n == u'.') {
            SP.Skip(2);
            Token.TokenType = ttRange;
            Token.Name = Token.OriginalName = u"..";
        } else {
            SP.Next();
            Token.TokenType = ttMethod;
            Token.Name = Token.OriginalName = u".";
        }
        break;
    }
    case u'/':
        if (SP.PTail()[1] == u'/') {
            ReadComment();
        } else {
            SP.Next();
            Token.TokenType = ttOperation;
            Token.Name = Token.OriginalName = u"/";
        }
        break;
    case u':':
        if (SP.PTail()[1] == u'=') {
            SP.Skip(2);
            Token.TokenType = ttAssign;
            // Name stays empty here, which tells a plain assignment from "+=", whose Name is "+".
            Token.OriginalName = u":=";
        } else {
            SP.Next();
            Token.TokenType = ttTypePref;
            Token.Name = Token.OriginalName = u":";
        }
        break;
    case u';':
        SP.Next();
        Token.TokenType = ttDelimiter;
        Token.Name = Token.OriginalName = u";";
        // Runs before LastTokenType and LastReservedType are updated, so the rule still sees the
        // token in front of the semicolon.
        ApplySemicolonRule();
        break;
    case u'<':
    case u'=':
    case u'>':
        if (!ReadGenericMarker(c)) {
            SP.Next();
            Token.TokenType = ttBool;
            Token.Name = String(1, c);
            const char16_t n = SP.Current();
            if (n == u'=' || n == u'>') {
                Token.Name += n;
                SP.Next();
            }
            Token.OriginalName = Token.Name;
        }
        break;
    case u'@':
        SP.Next();
        Token.TokenType = ttAddress;
        Token.Name = Token.OriginalName = u"@";
        break;
    case u'[':
        SP.Next();
        Token.TokenType = ttSquare;
        Token.Name = Token.OriginalName = u"[";
        PushScope(rtBracket);
        break;
    case u'^':
        SP.Next();
        Token.TokenType = ttRef;
        Token.Name = Token.OriginalName = u"^";
        break;
    case u'{':
        ReadComment();
        break;
    default:
        if (IsDigitChar(c)) {
            ReadNumber();
        } else if (IsIdentStart(c) || c >= 128) {
            ReadIdentifier();
        } else {
            ErrorFmt(u"Unexpected symbol %s", { c });
            // When OnError accepted the error, the character must still be skipped, or the next
            // call would stop at it again.
            SP.Next();
            return true;
        }
    }
    // EndPos is inclusive: a ":=" starting at 10 ends at 11. A generic marker consumes nothing and
    // so ends one before its start.
    Token.EndPos = SP.Pos() - 1;
    // Spaces and comments leave the last types alone, so rules that look back work across them, as
    // in "class {note} of".
    if (Token.TokenType != ttComment && Token.TokenType != ttSpace) {
        LastTokenType = Token.TokenType;
        LastReservedType = Token.ReservedType;
    }
    return true;
}

void TScriptTokenizer::ReadOperatorOrSignedNumber(char16_t c)
{
    const char16_t n = SP.PTail()[1];
    if (n == u'=') {
        SP.Skip(2);
        Token.TokenType = ttAssign;
        Token.Name = String(1, c);
        Token.OriginalName = Token.Name + u"=";
        return;
    }
    // Indexed by token type, so its order must follow that enumeration: true where a sign directly
    // before a digit or point belongs to the number. Types past its end count as false, and the
    // sign is then an operator followed by an unsigned number.
    static constexpr bool SignAfter[] = {
        false, false, true, true, true, false, true, true, false, false, false, false, true, false, true,
    };
    const bool afterOperator = LastTokenType < sizeof(SignAfter) && SignAfter[LastTokenType];
    if (c != u'*' && afterOperator && (n == u'.' || IsDigitChar(n))) {
        ReadNumber();
        return;
    }
    SP.Next();
    Token.TokenType = ttOperation;
    Token.Name = Token.OriginalName = String(1, c);
}

void TScriptTokenizer::ReadNumber()
{
    const char16_t* start = SP.PTail();
    int64_t i = 0;
    double d = 0;
    if (SP.ReadIntOrFloat(i, d)) {
        Token.TokenType = ttInt;
        Token.AsInt64 = i;
        // An integer fills both number fields, so a reader that wants a floating value need not
        // look at the token type.
        Token.AsNumber = double(i);
    } else {
        Token.TokenType = ttNum;
        Token.AsNumber = d;
    }
    Token.OriginalName.assign(start, SP.PTail());
    Token.Name = Token.OriginalName;
}

void TScriptTokenizer::ReadSpace()
{
    Token.TokenType = ttSpace;
    const char16_t* start = SP.PTail();
    for (char16_t c = SP.Current(); c != 0 && (c < 33 || c == 0xA0); c = SP.Current()) {
        // "\r\n" counts as one line break, and so does a "\r" on its own.
        if (c == u'\r') {
            ++Line;
            if (SP.Next() == u'\n')
                SP.Next();
            continue;
        }
        if (c == u'\n')
            ++Line;
        SP.Next();
    }
    Token.Name.assign(start, SP.PTail());
}

void TScriptTokenizer::ReadComment()
{
    Token.TokenType = ttComment;
    const char16_t* start = SP.PTail();
    const char16_t c = SP.Current();
    if (c == u'/') {
        // Stops before the line break, which the following space token then counts.
        while (SP.Current() != 0 && SP.Current() != u'\r' && SP.Current() != u'\n')
            SP.Next();
    } else if (c == u'{' || c == u'(') {
        const bool brace = c == u'{';
        SP.Next(); // the search for "*)" starts at the "*" of "(*"
        for (;;) {
            const char16_t x = SP.Current();
            // A block comment that is never closed runs to the end of the text without an error.
            if (x == 0)
                break;
            if (x == u'\n')
                ++Line;
            if (brace && x == u'}') {
                SP.Next();
                break;
            }
            if (!brace && x == u'*' && SP.PTail()[1] == u')') {
                SP.Skip(2);
                break;
            }
            SP.Next();
        }
    } else {
        Error(u"Wrong comment start");
        SP.Next();
    }
    Token.Name.assign(start, SP.PTail());
    Token.OriginalName = Token.Name;
}

void TScriptTokenizer::ReadString()
{
    Token.TokenType = ttStr;
    const int startLine = Line;
    SP.Next();
    String s;
    for (;;) {
        const char16_t c = SP.Current();
        if (c == 0) {
            // The reading may have gone through many lines by now; the message should name the one
            // where the string opened. If the error is accepted, the text read so far becomes the
            // token.
            Line = startLine;
            Error(u"Unterminated string");
            break;
        }
        if (c == u'\'') {
            // A doubled quote stands for one: 'it''s' gives it's.
            if (SP.PTail()[1] == u'\'') {
                s += u'\'';
                SP.Skip(2);
                continue;
            }
            SP.Next();
            break;
        }
        if (c == u'\n')
            ++Line;
        s += c;
        SP.Next();
    }
    Token.Name = s;
    Token.OriginalName = std::move(s);
}

void TScriptTokenizer::ReadCharCodes()
{
    Token.TokenType = ttStr;
    String s;
    // Adjacent codes form one string: #13#10 is a single token of two characters. A "#" without
    // digits adds character 0.
    while (SP.Current() == u'#') {
        SP.Next();
        int64_t code = 0;
        if (SP.Current() == u'$') {
            SP.Next();
            code = 0;
            while (IsHexChar(SP.Current())) {
                const char16_t h = SP.Current();
                // Setting bit 0x20 turns a capital into its small letter: "B" becomes "b", giving
                // 11.
                const int d = h <= u'9' ? h - u'0' : (h | 0x20) - u'a' + 10;
                // Stops the value from growing once it is far out of range, so a long run of
                // digits cannot overflow. The rest is still consumed, and the value stays above
                // 65535 for the check below.
                if (code <= 0xFFFFFFF)
                    code = code * 16 + d;
                SP.Next();
            }
        } else {
            while (IsDigitChar(SP.Current())) {
                if (code <= 0xFFFFFFF)
                    code = code * 10 + (SP.Current() - u'0');
                SP.Next();
            }
        }
        if (code < 0 || code > 65535) {
            ErrorFmt(u"Char index (%d) out of range (#0..#65535)", { (long long)code });
            // After an accepted error the low 16 bits are used: 65601 becomes 65.
            code &= 0xFFFF;
        }
        s += char16_t(code);
    }
    Token.Name = s;
    Token.OriginalName = std::move(s);
}

void TScriptTokenizer::ReadIdentifierPart(String& Name, String& Original)
{
    const char16_t* start = SP.PTail();
    while (IsIdentChar(SP.Current()))
        SP.Next();
    Original.assign(start, SP.PTail());
    Name = Original;
    // Only A to Z are folded, so names that differ in the case of other letters stay different.
    for (char16_t& ch : Name)
        if (ch >= u'A' && ch <= u'Z')
            ch = char16_t(ch + 32);
}

void TScriptTokenizer::ReadIdentifier()
{
    const bool amp = SP.Current() == u'&';
    if (amp)
        SP.Next();
    const bool plainStart = !amp && IsIdentStart(SP.Current());
    ReadIdentifierPart(Token.Name, Token.OriginalName);
    Token.TokenType = ttVar;
    // After "&" or a point a reserved word is an ordinary name: "&begin" and the "end" of "x.end"
    // are both variables here.
    if (!amp && LastTokenType != ttMethod)
        if (const TReservedRec* r = FindReservedWord(Token.Name)) {
            Token.ReservedType = r->RT;
            Token.TokenType = r->TT;
        }
    // In a uses clause and right after a routine keyword a dotted name is one token: "procedure
    // TForm.Click" gives the name "tform.click". Elsewhere the point is a token of its own.
    if (plainStart
        && (Scope == rtUses || LastReservedType == rtFunc || LastReservedType == rtProc
            || LastReservedType == rtConstructor || LastReservedType == rtDestructor)) {
        while (SP.Current() == u'.' && IsIdentStart(SP.PTail()[1])) {
            SP.Next();
            String n, o;
            ReadIdentifierPart(n, o);
            Token.Name += u"." + n;
            Token.OriginalName += u"." + o;
            const TReservedRec* r = FindReservedWord(n);
            Token.ReservedType = r ? r->RT : rtNone;
            Token.TokenType = r ? r->TT : ttVar;
        }
    }
    // The bracket must follow directly; with a space between, the name stays ttVar.
    if (Token.TokenType == ttVar && SP.Current() == u'(')
        Token.TokenType = ttFunc;
    if (plainStart && Token.TokenType == ttReserved)
        ApplyScopeRules();
}

bool TScriptTokenizer::ReadGenericMarker(char16_t c)
{
    if (c == u'<' && (Scope == rtType || (Scope == rtBracket && GetScope(-1) == rtClass))) {
        // Nothing is consumed: with the generic scope open, the next call
        // reads the same "<" as a comparison.
        Token.TokenType = ttGenericLeft;
        Token.Name = Token.OriginalName = String();
        PushScope(rtGeneric);
        return true;
    }
    // The marker comes before the ">" itself, which the next call reads as a comparison because
    // the generic scope is closed by then. In a type section "TList<Integer>" thus gives the name,
    // left marker, "<", "Integer", right marker and ">".
    if (c == u'>' && Scope == rtGeneric) {
        Token.TokenType = ttGenericRight;
        Token.Name = Token.OriginalName = String();
        PopScope();
        return true;
    }
    return false;
}

void TScriptTokenizer::ApplyScopeRules()
{
    const TReservedType rt = Token.ReservedType;
    switch (rt) {
    case rtClass:
    case rtObject:
    case rtRecord:
        // Only a definition opens a scope, as in "TFoo = class"; the "class" of a class method
        // inside the body must not, since no "end" would close it.
        if ((LastTokenType == ttBool || LastReservedType == rtPacked) && Scope != rt)
            PushScope(rt);
        break;
    // A try opens no scope of its own: the except or finally part does, and the one "end" of the
    // statement closes it.
    case rtBegin:
    case rtExcept:
    case rtFinally:
        PushScope(rt);
        break;
    case rtCase:
        // The variant part of a record has no "end" of its own, so a scope for it would take the
        // record's.
        if (Scope != rtRecord)
            PushScope(rt);
        break;
    case rtConst:
    case rtVar:
        // Inside brackets these words are parameter modifiers. Elsewhere a new section replaces
        // the one before it, so sections do not pile up.
        if (Scope != rtBracket) {
            if (IsSectionScope(Scope))
                PopScope();
            PushScope(rt);
        }
        break;
    case rtType:
        if (IsSectionScope(Scope))
            PopScope();
        PushScope(rt);
        break;
    case rtEnd:
        PopScope();
        break;
    case rtFunc:
    case rtProc:
    case rtConstructor:
    case rtDestructor:
        // A routine declaration ends the section before it, but a procedural type ("TEvent =
        // procedure" or "reference to procedure") is part of that section. All four keywords open
        // the same rtProc scope.
        if (IsSectionScope(Scope) && LastTokenType != ttBool && LastReservedType != rtTo)
            PopScope();
        PushScope(rtProc);
        break;
    case rtOf:
        // "class of" has no body, so the scope that "class" just opened is closed again.
        if (LastReservedType == rtClass)
            PopScope();
        break;
    case rtUses:
        PushScope(rt);
        break;
    case rtInterface:
        // The first "interface" outside any scope starts the unit's interface part; one after "="
        // declares an interface type, which "end" closes.
        if (ScopeStack.empty() && ParseBlock == tpbMain)
            ParseBlock = tpbInterface;
        else if (LastTokenType == ttBool && Scope != rtInterface)
            PushScope(rt);
        break;
    case rtImplementation:
        ParseBlock = tpbImplementation;
        break;
    default:
        break;
    }
}

void TScriptTokenizer::ApplySemicolonRule()
{
    // In the interface part a routine is a heading without a body, so its semicolon ends it.
    // Semicolons between parameters do not count, as Scope is rtBracket there.
    if (ParseBlock == tpbInterface && (Scope == rtFunc || Scope == rtProc)) {
        PopScope();
        return;
    }
    auto inSet = [](TReservedType t) {
        return t == rtClass || t == rtObject || t == rtFunc || t == rtProc || t == rtInterface
            || t == rtConstructor || t == rtDestructor;
    };
    if (inSet(Scope)) {
        // Covers declarations without a body, such as "TFoo = class;" and "TFoo = class(TBar);",
        // and headings that end with their parameter list.
        if (LastTokenType == ttCloseBr || inSet(LastReservedType)) {
            PopScope();
        } else if (IsRoutineScope(Scope)) {
            // A method heading such as "function Count: Integer;" ends neither way, but directly
            // inside a type it has no body, so its scope closes here too.
            const TReservedType below = GetScope(-1);
            if (below == rtClass || below == rtObject || below == rtInterface || below == rtRecord)
                PopScope();
        }
    } else if (Scope == rtUses) {
        PopScope();
    }
}

} // namespace qz

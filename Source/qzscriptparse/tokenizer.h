#pragma once
// The tokenizer of one "zeradidez" unit: one token per call, with line
// numbers and 1-based positions, reserved words classified through the
// two-character index, and a stack of syntactic scopes that tells where
// "<" and ">" open and close generic argument lists and which section of
// a unit is being read.

#include <functional>
#include <vector>

#include "htmlpars/text/stringparser.h"
#include "qzscriptparse/scriptunit.h"
#include "qzscriptparse/tokens.h"

namespace qz {

class TScriptTokenizer;

enum TQzTokenizerParseBlock : uint8_t {
    tpbMain,
    tpbInterface,
    tpbImplementation,
    tpbInitialization,
    tpbFinalization,
};

struct TScriptToken {
    TScriptTokenType TokenType = ttSpace;
    String Name; // lower-cased for identifiers and reserved words
    String OriginalName;
    int StartPos = 0;
    int EndPos = 0;
    int Line = 0;
    TReservedType ReservedType = rtNone;
    double AsNumber = 0;
    int64_t AsInt64 = 0;
};

// True: the error is absorbed and scanning goes on.
using TQzScriptErrorEvent = std::function<bool(TScriptTokenizer& Sender, const String& AMessage)>;

class TScriptTokenizer {
public:
    explicit TScriptTokenizer(const String& s);

    TStringParser SP;
    TQzScriptParser* fParser = nullptr;
    TQzScriptErrorEvent OnError;
    TScriptToken Token;
    TScriptToken LastToken;
    bool Empty = false;
    int Line = 0;
    TQzTokenizerParseBlock ParseBlock = tpbMain;
    bool IsTemp = false;
    TScriptTokenType LastTokenType = ttSpace;
    TReservedType LastReservedType = rtNone;
    TQzScriptUnit* ScriptUnit = nullptr;
    std::vector<TReservedType> ScopeStack;
    TReservedType Scope = rtUnit;

    bool NextToken();
    bool NextNonSpace();
    const char16_t* SavePos() { return SP.PTail(); }
    void RestorePos(const char16_t* p) { SP.Skip(int(p - SP.PTail())); }
    TReservedType GetScope(int LevelsUp) const;

    void Error(StringView Msg) { ErrorFmt(Msg, {}); }
    void ErrorFmt(StringView Msg, std::initializer_list<plat::FormatArg> Args, int Pos = -1);
    void ErrorToken(StringView Msg) { ErrorFmt(Msg, { Token.OriginalName }); }
    // Raises whatever the error handler says (limits that must stop parsing).
    [[noreturn]] void FatalError(StringView Msg);

    void PushScope(TReservedType t);
    void PopScope();
    // The text after the current position is only blanks.
    bool AtEnd() { return SP.Current() == 0; }
    int Position() { return SP.Pos(); }

private:
    String ComposeMessage(StringView Msg, std::initializer_list<plat::FormatArg> Args) const;
    [[noreturn]] void Raise(const String& Text, int Pos);
    void ReadSpace();
    void ReadComment();
    void ReadString();
    void ReadCharCodes();
    void ReadNumber();
    void ReadIdentifier();
    void ReadIdentifierPart(String& Name, String& Original);
    bool ReadGenericMarker(char16_t c);
    void ApplyScopeRules();
    void ApplySemicolonRule();
    void ReadOperatorOrSignedNumber(char16_t c);
};

bool IsIdentChar(char16_t c);

} // namespace qz

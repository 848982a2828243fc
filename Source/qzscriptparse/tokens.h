#pragma once
// Token kinds and reserved words of the "zeradidez" language.

#include <cstdint>
#include <vector>

#include "qzscriptparse/scripttypes.h"

namespace qz {

enum TScriptTokenType : uint8_t {
    ttReserved,
    ttDelimiter,
    ttParamdiv,
    ttAssign,
    ttOperation,
    ttRange,
    ttBool,
    ttBoolOp,
    ttVar,
    ttStr,
    ttNum,
    ttInt,
    ttBracket,
    ttCloseBr,
    ttSquare,
    ttCloseSquare,
    ttFunc,
    ttRef,
    ttAddress,
    ttBoolValue,
    ttVarType,
    ttTypePref,
    ttMethod,
    ttComment,
    ttSpace,
    ttGenericLeft,
    ttGenericRight,
};

enum TReservedType : uint8_t {
    rtNone, rtAbstract, rtArray, rtClass, rtObject, rtBegin, rtBreak, rtCase, rtConst, rtContinue, rtEnd,
    rtExcept, rtVar, rtExit, rtElse, rtFor, rtFinally, rtFunc, rtIf, rtThen, rtTry, rtRaise, rtProc, rtWhile,
    rtTo, rtDownto, rtDo, rtRepeat, rtUntil, rtOf, rtOn, rtProgram, rtUnit, rtUses, rtInterface,
    rtImplementation, rtInitialization, rtExternal, rtConstructor, rtDestructor, rtOverload, rtOverride,
    rtPrivate, rtProtected, rtPublic, rtPublished, rtVirtual, rtStatic, rtRecord, rtType, rtProperty,
    rtParallel, rtPacked, rtBracket, rtGeneric,
};

struct TReservedRec {
    const char16_t* Name;
    TReservedType RT;
    TScriptTokenType TT;
};

// The 84 reserved words in table order.
const std::vector<TReservedRec>& ReservedWords();
// The record of a lower-cased word of at least two characters; nullptr
// when the word is no reserved word. Looks in the bucket of the first two
// characters only.
const TReservedRec* FindReservedWord(StringView LowerName);
// Builds the two-character index (done on first use; the unit start-up
// calls it too).
void InitReservedWords();

} // namespace qz

/*
 * Classifies a word of script source as reserved or not, using a fixed table and an index over it
 * that is built once, on first use. The index is keyed by a word's first two characters, so a
 * lookup compares the text with only the few entries that share them. Index cells hold pointers
 * into the table, which is therefore const and never resized once it exists. Lookups trigger the
 * build themselves, so callers need no setup call.
 */
#include "qzscriptparse/tokens.h"

#include <array>
#include <mutex>

namespace qz {

namespace {

// 'z' is 122 and '0' is 48, so offsets run from 0 to 74. The square of this, 5625 cells, covers
// each pair of leading characters.
constexpr int BucketSide = 75; // characters '0' .. 'z'

using TBuckets = std::array<std::vector<const TReservedRec*>, BucketSide * BucketSide>;

TBuckets& Buckets()
{
    static TBuckets b;
    return b;
}

std::once_flag& InitFlag()
{
    static std::once_flag f;
    return f;
}

void BuildIndex()
{
    TBuckets& b = Buckets();
    // If an earlier build threw, call_once runs this again, and clearing drops whatever that
    // attempt had already stored.
    for (auto& cell : b)
        cell.clear();
    // Nothing checks the range here: each word in the table needs at least two characters, with
    // the first two between '0' and 'z'. For "if" the offsets are 57 and 54, giving cell 57 * 75 +
    // 54 = 4329.
    for (const TReservedRec& r : ReservedWords())
        b[size_t((r.Name[0] - u'0') * BucketSide + (r.Name[1] - u'0'))].push_back(&r);
}

} // namespace

// Spellings are lowercase. Entries with rtNone are told apart by token type alone, while
// "operator" carries rtFunc and so reads as "function" to code that tests the reserved type.
const std::vector<TReservedRec>& ReservedWords()
{
    static const std::vector<TReservedRec> words = {
        { u"array", rtNone, ttVarType }, { u"break", rtBreak, ttReserved }, { u"class", rtClass, ttReserved },
        { u"else", rtElse, ttReserved }, { u"function", rtFunc, ttReserved }, { u"object", rtObject, ttReserved },
        { u"if", rtIf, ttReserved }, { u"then", rtThen, ttReserved }, { u"do", rtDo, ttReserved },
        { u"for", rtFor, ttReserved }, { u"to", rtTo, ttReserved }, { u"downto", rtDownto, ttReserved },
        { u"case", rtCase, ttReserved }, { u"of", rtOf, ttReserved }, { u"begin", rtBegin, ttReserved },
        { u"end", rtEnd, ttReserved }, { u"var", rtVar, ttReserved }, { u"external", rtExternal, ttReserved },
        { u"procedure", rtProc, ttReserved }, { u"continue", rtContinue, ttReserved },
        { u"exit", rtExit, ttReserved }, { u"try", rtTry, ttReserved }, { u"except", rtExcept, ttReserved },
        { u"on", rtOn, ttReserved }, { u"constructor", rtConstructor, ttReserved },
        { u"destructor", rtDestructor, ttReserved }, { u"finally", rtFinally, ttReserved },
        { u"uses", rtUses, ttReserved }, { u"const", rtConst, ttReserved }, { u"unit", rtUnit, ttReserved },
        { u"program", rtProgram, ttReserved }, { u"interface", rtInterface, ttReserved },
        { u"implementation", rtImplementation, ttReserved },
        { u"initialization", rtInitialization, ttReserved }, { u"raise", rtRaise, ttReserved },
        { u"abstract", rtAbstract, ttReserved }, { u"overload", rtOverload, ttReserved },
        { u"override", rtOverride, ttReserved }, { u"private", rtPrivate, ttReserved },
        { u"protected", rtProtected, ttReserved }, { u"public", rtPublic, ttReserved },
        { u"published", rtPublished, ttReserved }, { u"packed", rtPacked, ttReserved },
        { u"static", rtStatic, ttReserved }, { u"record", rtRecord, ttReserved }, { u"type", rtType, ttReserved },
        { u"property", rtProperty, ttReserved }, { u"parallel", rtParallel, ttReserved },
        { u"repeat", rtRepeat, ttReserved }, { u"until", rtUntil, ttReserved },
        { u"virtual", rtVirtual, ttReserved }, { u"while", rtWhile, ttReserved },
        { u"integer", rtNone, ttVarType }, { u"int64", rtNone, ttVarType }, { u"cardinal", rtNone, ttVarType },
        { u"string", rtNone, ttVarType }, { u"widestring", rtNone, ttVarType },
        { u"ansistring", rtNone, ttVarType }, { u"rawbytestring", rtNone, ttVarType },
        { u"tbytes", rtNone, ttVarType }, { u"word", rtNone, ttVarType }, { u"char", rtNone, ttVarType },
        { u"pchar", rtNone, ttVarType }, { u"boolean", rtNone, ttVarType }, { u"byte", rtNone, ttVarType },
        { u"tdatetime", rtNone, ttVarType }, { u"double", rtNone, ttVarType },
        { u"extended", rtNone, ttVarType }, { u"set", rtNone, ttVarType }, { u"true", rtNone, ttBoolValue },
        { u"false", rtNone, ttBoolValue }, { u"and", rtNone, ttBoolOp }, { u"or", rtNone, ttBoolOp },
        { u"not", rtNone, ttBoolOp }, { u"div", rtNone, ttOperation }, { u"mod", rtNone, ttOperation },
        { u"shl", rtNone, ttOperation }, { u"shr", rtNone, ttOperation }, { u"xor", rtNone, ttOperation },
        { u"is", rtNone, ttOperation }, { u"in", rtNone, ttOperation }, { u"longint", rtNone, ttVarType },
        { u"operator", rtFunc, ttReserved }, { u"inline", rtNone, ttReserved },
    };
    return words;
}

void InitReservedWords()
{
    std::call_once(InitFlag(), BuildIndex);
}

// The match is exact, so the name must already be in lowercase: "If" lands in an empty cell and
// yields null.
const TReservedRec* FindReservedWord(StringView n)
{
    // Rejects names too short or outside the indexed range, which would otherwise read past the
    // name or the array.
    if (n.size() < 2 || n[0] < u'0' || n[0] > u'z' || n[1] < u'0' || n[1] > u'z')
        return nullptr;
    InitReservedWords();
    // Cells can be shared: "private", "procedure", "program", "property" and "protected" all sit
    // in the "pr" cell.
    for (const TReservedRec* r : Buckets()[size_t((n[0] - u'0') * BucketSide + (n[1] - u'0'))])
        if (n == r->Name)
            return r;
    return nullptr;
}

} // namespace qz

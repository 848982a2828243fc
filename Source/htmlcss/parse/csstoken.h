#pragma once
// The CSS token record. Declarations keep their values as arrays of tokens,
// so every value reader of the style engine (colours, measures, shorthands)
// works from this record; it is kept small.

#include <bit>
#include <cstdint>
#include <vector>

#include "htmlcss/parse/csstext.h"
#include "htmlcss/value/measureunit.h"
#include "platform/text/ustring.h"
#include "qzutils/blockpool.h"

namespace qz {

enum TCSSTokenType : uint8_t {
    ctUnknown, // never produced
    ctIdent, // also a number followed by letters that form no known unit
    ctAtKeyword, // Name keeps the "@"
    ctString, // Name is the content without quotes, escapes resolved
    ctBlockStart,
    ctBlockEnd,
    ctHash, // Name is without "#"
    ctNumber,
    ctPercentage,
    ctDimension,
    ctURI, // Name is the address without quotes
    ctCDO, // never produced ("<" is a delimiter)
    ctCDC, // never produced
    ctComment, // Name is the body between the comment marks
    ctFunction, // the "(" is the next token
    ctColon,
    ctSemicolon,
    ctComma,
    ctOpenPar,
    ctClosePar,
    ctDelimiter, // any other character below 256
    ctOpenBr,
    ctCloseBr,
    ctSlash, // "/" not starting a comment
    ctSpace, // a run of blanks (also an empty identifier)
};

struct TCSSToken {
    TCSSTokenType CType = ctUnknown;
    // The unit of dimension and percentage tokens; muNone for the others.
    TMeasureUnit MUnit = muNone;
    // Zero from the tokenizer; later readers keep marks here (the colour
    // reader marks system colour names).
    int16_t Flags = 0;
    // 1-based index of the first character in the source text.
    int32_t StartPos = 0;
    // 1-based index of the last character (the 0-based index of the one
    // after it).
    int32_t EndPos = 0;

    // One 32-bit slot holds the number of number, percentage and dimension
    // tokens, or what later passes resolve: an ARGB colour, a keyword
    // ordinal, or the marks 888 (inherit) and 999 (unknown keyword).
    float AsFloat() const { return std::bit_cast<float>(FValue); }
    void SetAsFloat(float v) { FValue = std::bit_cast<uint32_t>(v); }
    uint32_t Color() const { return FValue; }
    void SetColor(uint32_t v) { FValue = v; }
    // Other's fields, its text copied into the room this token's text has
    // (a text of its own is written in place), not shared: for slots that
    // are filled again and again.
    void CopyFrom(const TCSSToken& Other)
    {
        CType = Other.CType;
        MUnit = Other.MUnit;
        Flags = Other.Flags;
        StartPos = Other.StartPos;
        EndPos = Other.EndPos;
        FValue = Other.FValue;
        Name = Other.Name.View();
    }
    // A function whose name begins with `prefix`, ASCII case ignored (CSS
    // function names are case-insensitive).
    bool IsFunction(plat::StringView prefix) const
    {
        return CType == ctFunction && Name.size() >= prefix.size()
            && plat::SameTextASCII(Name.View().substr(0, prefix.size()), prefix);
    }

private:
    // Before the text, so that the record has no padding.
    uint32_t FValue = 0;

public:
    // The text of the token; for one-character tokens the character.
    TCSSText Name;
};

static_assert(sizeof(TCSSToken) == 16 + sizeof(TCSSText));

using PCSSToken = TCSSToken*;
// Token arrays live in the block pool: a sheet holds thousands of them.
using TCSSTokens = std::vector<TCSSToken, TPoolAllocator<TCSSToken>>;
using PCSSTokens = TCSSTokens*;

} // namespace qz

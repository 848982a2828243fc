#pragma once
// One compiled declaration: the record a rule owns for every declaration it
// holds, as written and in longhand form, and that computed styles borrow.

#include <cstdint>
#include <vector>

#include "htmlcss/parse/csstoken.h"
#include "htmlcss/value/measure.h"
#include "platform/ustring.h"

namespace qz {

class TCSSPropRec;
class TCSSSection;

// Which operation of the computed style updates its cached fields from a
// declaration. The declaration records the choice and the computed style
// dispatches on it, so that declarations compiled before any computed style
// exists (the built-in sheets) carry theirs too.
enum TCSSApplier : uint8_t {
    capNone, // nothing to apply: the value is read through the accessors
    capGeneral, // the computed style's general ApplyValue
    capBackground,
    capDisplay,
    capFontWeight,
    capWhiteSpace,
};

// The marks kept in the first value token of a keyword (or any) declaration.
inline constexpr uint32_t kCSSInheritMark = 888;
inline constexpr uint32_t kCSSUnknownKeywordMark = 999;

struct TCSSValue {
    // The property name, lower case.
    plat::String Name;
    // The registry record; the record "unknown" for names not registered.
    TCSSPropRec* Prop = nullptr;
    // The token of the property name as read.
    TCSSToken NameToken;
    // The value tokens, without blanks and comments; the first carries the
    // compiled value: the number of a number property, the ARGB colour of a
    // colour property, the keyword ordinal of a keyword property (or the
    // marks 888 for "inherit" and 999 for an unknown keyword).
    TCSSTokens Tokens;
    bool Important = false;
    // The name starts with "-" (custom or vendor-prefixed property).
    bool DashName = false;
    // The value is the keyword "inherit".
    bool IsInherit = false;
    TCSSApplier Applier = capNone;
    // The value as a measure (length properties), and the one after "/".
    TMeasure Measure;
    TMeasure Measure2;
    // The rule the declaration belongs to; not owned.
    TCSSSection* Section = nullptr;
};

using PCSSValue = TCSSValue*;
using TCSSValues = std::vector<TCSSValue>;

} // namespace qz

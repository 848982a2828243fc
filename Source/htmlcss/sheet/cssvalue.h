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
    // The property name, lower case: the registry record's own name for a
    // registered property, so that a sheet's thousands of declarations hold
    // no copies of it.
    plat::StringView Name() const
    {
        if (FRegistered)
            return *FRegistered;
        return FTextDiffers ? plat::StringView(FOwn).substr(0, FOwn.size() / 2) : plat::StringView(FOwn);
    }
    // The property name as written (case kept); the same string as Name()
    // when they are equal.
    plat::StringView NameText() const
    {
        if (!FTextDiffers)
            return Name();
        return FRegistered ? plat::StringView(FOwn) : plat::StringView(FOwn).substr(FOwn.size() / 2);
    }
    // Written with the same name as V (case counts): registered names as
    // written compare by their record.
    bool SameNameText(const TCSSValue& V) const
    {
        if (FRegistered && V.FRegistered && !FTextDiffers && !V.FTextDiffers)
            return FRegistered == V.FRegistered;
        return NameText() == V.NameText();
    }
    // Sets the name as written only; CompileDeclaration derives Name from it.
    void SetNameText(plat::String text);
    // Sets the name (lower case, written so) and its registry record, null
    // for a name not registered.
    void SetName(plat::StringView name, const TCSSPropRec* registered);

    // The registry record; the record "unknown" for names not registered.
    TCSSPropRec* Prop = nullptr;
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

private:
    friend bool CompileDeclaration(TCSSValue& V, TCSSSection* Section);
    // The registry record's name when Name() is registered.
    const plat::String* FRegistered = nullptr;
    // What the record does not give: the name of a property not registered,
    // then the written name where it differs (of the same length, since
    // only A-Z are lowered).
    plat::String FOwn;
    bool FTextDiffers = false;
};

using PCSSValue = TCSSValue*;
// Declaration arrays live in the block pool, like the rules holding them;
// they are made at their final size, since the pool does not reuse the room
// of an array that grew.
using TCSSValues = std::vector<TCSSValue, TPoolAllocator<TCSSValue>>;

} // namespace qz

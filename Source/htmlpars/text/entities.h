#pragma once
// Named character references: one process-wide table of the HTML standard's
// names, looked up by name when markup is read and by character when text
// is written back.

#include <cstdint>
#include <span>

#include "platform/text/ustring.h"
#include "qzdictionary/iddictionary.h"
#include "qzdictionary/stringhash.h"
#include "qzdictionary/typeddictionary.h"

namespace qz {

struct THtmlEntity {
    plat::String Name; // without "&" and ";"
    uint32_t Value; // the code point (the first, for names that stand for two)
};

// Name to entry; names compare case-sensitively ("Aacute" is not "aacute").
class TQzEntityDictionary : public TQzTypedPointerDictionary<THtmlEntity, &THtmlEntity::Name> {
public:
    // Holds every entry of `Entries` (which must outlive it), hashed with
    // RSHash, added in their order.
    explicit TQzEntityDictionary(std::span<const THtmlEntity> Entries);

    // The code point of the `Len` characters at `P`; 0 when no entry has
    // that name. Called for every reference in every document, so the hash
    // is called directly rather than through the table's hash pointer.
    uint32_t FindEntity(const char16_t* P, int Len) const
    {
        const int k = FindKeyP(RSHash(P, Len), P, Len);
        return k >= 0 ? Value(k)->Value : 0;
    }
};

// Characters for which no name is written: everything below U+0100 (the
// escapers handle those themselves), Latin Extended, Greek and Cyrillic, the
// scripts from Armenian to Syriac, and general punctuation.
inline bool IsUnnamedCharacter(uint32_t Code)
{
    return Code < 592 || (Code >= 880 && Code <= 1279) || (Code >= 1328 && Code <= 1871)
        || (Code >= 8192 && Code <= 8351);
}

// Character to the entry whose name is written for it: the first entry of
// the table for each character, leaving out the unnamed characters.
class TQzEntityReverseDictionary : public TQzIdPointerDictionary {
public:
    explicit TQzEntityReverseDictionary(std::span<const THtmlEntity> Entries);

    // Looked up by one UTF-16 code unit: characters above U+FFFF are never
    // found. nullptr when none.
    const THtmlEntity* FindEntity(char16_t Code) const
    {
        const int k = FindId(Code);
        return k >= 0 ? static_cast<const THtmlEntity*>(Value(k)) : nullptr;
    }
};

// The process-wide table and its two dictionaries, built at the unit's
// start-up. The table is ordered by name ignoring case, names that differ
// only in case upper case first ("AMP" before "amp").
std::span<const THtmlEntity> HtmlEntities();
const TQzEntityDictionary& EntityDictionary();
const TQzEntityReverseDictionary& EntityReverseDictionary();

} // namespace qz

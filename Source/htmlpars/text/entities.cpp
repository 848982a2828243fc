/*
 * Copies the static entity source table into a vector of entries and fills two lookups over such
 * entries, name to entry and character to entry. Both dictionaries keep pointers to the entries
 * they are given, so the entries must stay in place while a dictionary is in use.
 */
#include "htmlpars/text/entities.h"

#include "htmlpars/text/entitytable.h"
#include "htmlpars/markupunit.h"

namespace qz {

namespace {

THtmlEntity* Mutable(const THtmlEntity& e)
{
    // The dictionaries store untyped pointers; nothing writes through them.
    return const_cast<THtmlEntity*>(&e);
}

} // namespace

TQzEntityDictionary::TQzEntityDictionary(std::span<const THtmlEntity> Entries)
    : TQzTypedPointerDictionary(int(Entries.size()), &RSHash)
{
    for (const THtmlEntity& e : Entries)
        Add(Mutable(e));
}

TQzEntityReverseDictionary::TQzEntityReverseDictionary(std::span<const THtmlEntity> Entries)
    : TQzIdPointerDictionary(int(Entries.size()))
{
    for (const THtmlEntity& e : Entries) {
        // Skipping a character already present makes the first name in table order win.
        if (IsUnnamedCharacter(e.Value) || FindId(int32_t(e.Value)) >= 0)
            continue;
        AddId(int32_t(e.Value), Mutable(e));
    }
}

std::vector<THtmlEntity> detail::MakeHtmlEntities()
{
    std::vector<THtmlEntity> entities;
    entities.reserve(kHtmlEntityCount);
    for (const THtmlEntitySource& e : kHtmlEntityTable)
        entities.push_back(THtmlEntity { plat::String(e.Name), e.Value });
    return entities;
}

} // namespace qz

/*
 * Maps tags to the node classes a tree creates for them. Registration stores one owned entry per
 * lower-cased tag and mirrors the "*" and empty tags into fields, so that lookup can fall back
 * without a second search.
 */
#include "htmlpars/tree/elementclasses.h"

#include <algorithm>
#include <memory>

#include "htmlpars/tree/htmlnode.h"

namespace qz {

namespace {

bool HasUpperASCII(plat::StringView s)
{
    return std::any_of(s.begin(), s.end(), [](char16_t c) { return c >= u'A' && c <= u'Z'; });
}

} // namespace

TElementClasses::TElementClasses()
    : TQzTypedObjectDictionary(127, true, &DefaultStringHash)
    , BaseClass(NodeClassOf<THtmlNode>())
{
}

TQzNodeClass TElementClasses::GetElementClass(plat::StringView Tag) const
{
    if (Tag.empty())
        return TextClass;
    // Most tags arrive lower-cased already and are looked up as they are.
    plat::String folded;
    // Tag ends up a view into folded, which therefore has to outlive the lookup below.
    if (HasUpperASCII(Tag)) {
        folded = plat::LowerCaseASCII(Tag);
        Tag = folded;
    }
    TQzElementClassContainer* entry;
    if (TryGetValue(Tag, entry))
        return entry->ElementClass;
    return AnyTagClass ? AnyTagClass : BaseClass;
}

void TElementClasses::RegisterElementClass(plat::StringView Tag, TQzNodeClass ElementClass)
{
    auto entry = std::make_unique<TQzElementClassContainer>(plat::LowerCaseASCII(Tag), ElementClass);
    const bool any = entry->Tag == u"*", text = entry->Tag.empty();
    // The entry is let go only once AddObject has returned; until then an exception frees it.
    AddObject(entry.get());
    entry.release();
    if (any)
        AnyTagClass = ElementClass;
    else if (text)
        TextClass = ElementClass;
}

} // namespace qz

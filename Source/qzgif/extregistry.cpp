// The process-wide registries of extension classes. Both are filled by the
// unit's start-up; every lookup and registration takes the registry's lock,
// so images can be read on several threads while a host registers a class.

#include <algorithm>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "qzgif/gifextensions.h"

namespace qz {

namespace {

// Keeps registrations in the order they were made, and that order decides lookups: the newest
// match wins, so a host can override a default by adding its own class.
template <class TItem> struct TRegistry {
    std::shared_mutex Lock;
    std::vector<TItem> Items;

    // Answers null without a match. The predicate runs under the lock, so it must not call back
    // into the same registry.
    template <class Match> TGIFExtensionClass FindLast(Match&& match)
    {
        std::shared_lock guard(Lock);
        // Searched from the back; once an overriding class is removed, the older registration is
        // found again.
        for (auto it = Items.rbegin(); it != Items.rend(); ++it)
            if (match(*it))
                return it->Class;
        return nullptr;
    }
    void Add(TItem item)
    {
        std::unique_lock guard(Lock);
        Items.push_back(item);
    }
    void Remove(TGIFExtensionClass eClass)
    {
        std::unique_lock guard(Lock);
        // Erases every entry of the class, not just the newest one.
        std::erase_if(Items, [&](const TItem& i) { return i.Class == eClass; });
    }
    void Clear()
    {
        std::unique_lock guard(Lock);
        Items.clear();
    }
};

// A local static is built on first use, so registering works even during the start-up of another
// unit.
TRegistry<TExtensionList::TItem>& Labels()
{
    static TRegistry<TExtensionList::TItem> registry;
    return registry;
}

TRegistry<TAppExtensionList::TItem>& Identifiers()
{
    static TRegistry<TAppExtensionList::TItem> registry;
    return registry;
}

} // namespace

TGIFExtensionClass TExtensionList::FindExt(uint8_t eLabel)
{
    return Labels().FindLast([&](const TItem& i) { return i.Label == eLabel; });
}

void TExtensionList::Add(uint8_t eLabel, TGIFExtensionClass eClass)
{
    Labels().Add({ eClass, eLabel });
}

void TExtensionList::Remove(TGIFExtensionClass eClass)
{
    Labels().Remove(eClass);
}

TGIFExtensionClass TAppExtensionList::FindExt(const TGIFApplicationRec& eIdent)
{
    // The whole record is compared byte for byte, so upper and lower case differ.
    return Identifiers().FindLast(
        [&](const TItem& i) { return std::memcmp(&i.Ident, &eIdent, sizeof(TGIFApplicationRec)) == 0; });
}

void TAppExtensionList::Add(const TGIFApplicationRec& eIdent, TGIFExtensionClass eClass)
{
    Identifiers().Add({ eClass, eIdent });
}

void TAppExtensionList::Remove(TGIFExtensionClass eClass)
{
    Identifiers().Remove(eClass);
}

// Called by the unit's start-up and shutdown.
void RegisterDefaultGIFExtensions()
{
    // Defaults should go in before a host's classes: added later, they would be found first.
    TExtensionList::Add(0x01, TGIFExtensionClassType::Of<TGIFTextExtension>());
    TExtensionList::Add(0xF9, TGIFExtensionClassType::Of<TGIFGraphicControlExtension>());
    TExtensionList::Add(0xFE, TGIFExtensionClassType::Of<TGIFCommentExtension>());
    TExtensionList::Add(0xFF, TGIFExtensionClassType::Of<TGIFApplicationExtension>());
    // Both identifiers lead to one class, so removing that class unregisters both.
    TAppExtensionList::Add(MakeAppIdent(u"NETSCAPE2.0"), TGIFExtensionClassType::Of<TGIFAppExtNSLoop>());
    TAppExtensionList::Add(MakeAppIdent(u"ANIMEXTS1.0"), TGIFExtensionClassType::Of<TGIFAppExtNSLoop>());
}

void ClearGIFExtensionRegistries()
{
    // Each registry is locked on its own; afterwards lookups answer null until classes are
    // registered again.
    Labels().Clear();
    Identifiers().Clear();
}

} // namespace qz

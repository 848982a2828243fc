#include "htmldraw/style/selfstyles.h"

#include "htmldraw/document/documentunit.h"

namespace qz {

// Grown as style attributes come: most pages have few distinct ones, and
// room for 8191 took half a megabyte of every process.
TSelfStyles::TSelfStyles()
    : TQzTypedObjectDictionary(0, true)
{
}

TCSSStyleSheet* TSelfStyles::AddSS(const plat::String& Key, std::unique_ptr<TCSSStyleSheet> StyleSheet)
{
    std::lock_guard<std::mutex> guard(FLock);
    TCSSStyleSheet* stored = nullptr;
    if (TryGetValue(Key, stored))
        return stored;
    StyleSheet->Key = Key;
    return AddObject(StyleSheet.release());
}

bool TSelfStyles::FindSS(plat::StringView Key, TCSSStyleSheet*& StyleSheet)
{
    std::lock_guard<std::mutex> guard(FLock);
    ++FLookups;
    StyleSheet = nullptr;
    if (!TryGetValue(Key, StyleSheet))
        return false;
    ++FHits;
    return true;
}

void TSelfStyles::ResetCounts()
{
    FLookups = 0;
    FHits = 0;
}

} // namespace qz

#pragma once
// Process-wide caches of parsed style sheets keyed by their CSS text: one
// for style attributes, one for the presentational CSS of elements (with
// their style attribute, if any), one for the text of style elements. Elements and
// documents with the same text share one sheet. A cache owns its sheets; a
// sheet's RefCounter counts the elements holding it, and a sheet with a
// count belongs to the cache (it is only forgotten when dropped). Lookups
// and additions may come from any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "htmlcss/sheet/cssstylesheet.h"
#include "qzdictionary/typeddictionary.h"

namespace qz {

class TSelfStyles : public TQzTypedObjectDictionary<TCSSStyleSheet, &TCSSStyleSheet::Key> {
public:
    // 8191 buckets, owning.
    TSelfStyles();

    // The sheet stored under Key: StyleSheet is freed when one is stored,
    // else stored under Key (its Key set) and returned.
    TCSSStyleSheet* AddSS(const plat::String& Key, std::unique_ptr<TCSSStyleSheet> StyleSheet);
    // The stored sheet, or nil and False.
    bool FindSS(plat::StringView Key, TCSSStyleSheet*& StyleSheet);

    // How often FindSS was asked and found a sheet.
    int64_t Lookups() const { return FLookups.load(); }
    int64_t Hits() const { return FHits.load(); }
    void ResetCounts();

private:
    std::mutex FLock;
    std::atomic<int64_t> FLookups { 0 };
    std::atomic<int64_t> FHits { 0 };
};

// The caches of the document unit (made at its start-up).
TSelfStyles& SelfStyleAttributeCache();
// Keyed by PresentationalStyleKey.
TSelfStyles& PresentationalStyleCache();
TSelfStyles& DocumentStyleCache();

// The key of an element's presentational CSS and style attribute text.
plat::String PresentationalStyleKey(plat::StringView Presentational, plat::StringView Attr);

} // namespace qz

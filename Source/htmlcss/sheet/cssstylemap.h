#pragma once
// The bucket index of a style sheet: selectors filed by their most
// selective key (id, element name, first class, attribute text, first
// pseudo-class), so that matching an element looks up only the buckets
// that can hold selectors for it.

#include <memory>
#include <vector>

#include "htmlcss/cssforward.h"
#include "htmlcss/selector/csspseudo.h"
#include "htmlcss/selector/cssselector.h"
#include "platform/lists.h"
#include "platform/ustring.h"
#include "qzdictionary/typeddictionary.h"
#include "qzutils/objectlist.h"

namespace qz {

struct TPseudoMapRec {
    TCSSPseudoClass PseudoClass = pcNone;
    TCSSSelectors* Bucket = nullptr;
};
using TPseudoMap = std::vector<TPseudoMapRec>;

// Buckets are selector lists that do not own their selectors (the rules
// do); the map owns the bucket lists. A pseudo-class map keeps its buckets
// by pseudo-class in PseudoBuckets instead of the dictionary.
class TCSSStyleMap : public TQzTypedObjectDictionary<TCSSSelectors, &TCSSSelectors::Key> {
public:
    explicit TCSSStyleMap(bool APseudoKind);
    ~TCSSStyleMap() override;

    const bool PseudoKind;
    TPseudoMap PseudoBuckets;
    // Every pseudo-class of the selectors added to a pseudo-class map.
    TCSSPseudo PseudoUnion;

    // Files S under Key (or PseudoClass in a pseudo-class map). With Merge,
    // a selector that stands alone (no Left, the only one of its rule) is
    // merged into the rule of the bucket's first selector when that has the
    // same Weight: see MergeInto. `Rules`, when given, are the rules merging
    // may change: a first selector of another rule list is left alone.
    void Add(const plat::String& Key, TCSSSelector* S, bool Merge, TCSSPseudoClass PseudoClass = pcNone,
        const TQzObjectList* Rules = nullptr);
    // Frees every bucket list and empties the map.
    void ClearBuckets();
    // Takes the selectors of Section out of every bucket.
    void RemoveSection(const TCSSSection* Section);
    // The buckets in the order they were made.
    int BucketCount() const { return int(FBuckets.size()); }
    TCSSSelectors* Bucket(int Index) const { return FBuckets[size_t(Index)].get(); }
    // The bucket of an element name or class whose RSHash is known.
    TCSSSelectors* FindBucket(int32_t Hash, plat::StringView Key) const
    {
        const int k = FindKey(Hash, Key);
        return k < 0 ? nullptr : Value(k);
    }
    TCSSSelectors* FindBucket(plat::StringView Key) const { return FindBucket(Hash(Key), Key); }
    // Add to List, once each, the class names or ids of every selector of
    // the dictionary buckets and of the compounds to their left.
    void GetAllClasses(plat::TStringList& List) const;
    void GetAllIds(plat::TStringList& List) const;

private:
    TCSSSelectors* NewBucket(const plat::String& Key);
    // f for every compound of the selectors of the dictionary buckets.
    template <class F> void ForEachCompound(F&& f) const;

    std::vector<std::unique_ptr<TCSSSelectors>> FBuckets;
};

// The five maps of one sheet part. TagMap always exists, the others are
// made on first use.
class TCSSStyleMaps {
public:
    TCSSStyleMaps();
    ~TCSSStyleMaps();
    TCSSStyleMaps(const TCSSStyleMaps&) = delete;
    TCSSStyleMaps& operator=(const TCSSStyleMaps&) = delete;

    std::unique_ptr<TCSSStyleMap> IdMap;
    std::unique_ptr<TCSSStyleMap> TagMap;
    std::unique_ptr<TCSSStyleMap> ClassMap;
    std::unique_ptr<TCSSStyleMap> AttrMap;
    std::unique_ptr<TCSSStyleMap> PseudoMap;

    void Clear();
    void RemoveSection(const TCSSSection* Section);
    // Files S into the first map that applies: element name (a bare "*"
    // merging into an earlier universal rule, when MergeRules is given: the
    // rules that may merge), id, first class, attribute text (lower-cased),
    // first pseudo-class. A selector of nothing but a pseudo-element is not
    // filed: it never matches.
    void Add(TCSSSelector* S, const TQzObjectList* MergeRules = nullptr);
    void GetAllClasses(plat::TStringList& List) const;
    void GetAllIds(plat::TStringList& List) const;
};

} // namespace qz

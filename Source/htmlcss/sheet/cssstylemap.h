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
#include "platform/core/lists.h"
#include "platform/text/ustring.h"
#include "qzdictionary/stringhash.h"
#include "qzutils/objectlist.h"

namespace qz {

// The selectors filed under one key, in the order they were filed; the
// rules own them. A bucket is one pool block with its key's characters
// after it, and keeps its first selectors in place: most keys of a sheet
// file one or two selectors.
class TCSSBucket {
public:
    TCSSBucket(const TCSSBucket&) = delete;
    TCSSBucket& operator=(const TCSSBucket&) = delete;

    int Count() const { return int(FCount); }
    TCSSSelector* Get(int Index) const { return FItems[Index].S; }
    TCSSSelector* First() const { return FItems[0].S; }
    // What the ancestors of an element must have for the selector at Index
    // to match it (TCSSAncestorFilter::KeysOf, found when it was filed).
    const TCSSAncestorKeys& AncestorKeys(int Index) const { return FItems[Index].Keys; }
    // CSSSelectorReadsPlace of the selector at Index, found when it was filed.
    bool ReadsPlace(int Index) const { return FItems[Index].ReadsPlace; }
    // The class names the selector at Index asks of the element (255 for
    // that many or more), kept with the keys: most selectors of a bucket
    // fail on these two, and the selector itself is then never read.
    unsigned ClassCount(int Index) const { return FItems[Index].Classes; }
    // The slot of the selector's media set in the sheet that filed it (see
    // TCSSStyleSheet::MediaSetApplies), kept with the keys so that matching
    // reads neither the rule nor its set for the rules outside "@media".
    unsigned MediaSlot(int Index) const { return FItems[Index].Media; }
    plat::StringView Key() const { return { reinterpret_cast<const char16_t*>(this + 1), FKeySize }; }
    int32_t Hash() const { return FHash; }

private:
    friend class TCSSStyleMap;
    TCSSBucket(plat::StringView Key, int32_t Hash);
    ~TCSSBucket();
    static TCSSBucket* Make(plat::StringView Key, int32_t Hash);
    static void Dispose(TCSSBucket* Bucket) noexcept;
    void Add(TCSSSelector* S, uint16_t MediaSlot);
    void Delete(int Index);

    struct TItem {
        TCSSSelector* S = nullptr;
        TCSSAncestorKeys Keys;
        bool ReadsPlace = false;
        uint8_t Classes = 0;
        // In what the others leave of the item's 32 bytes.
        uint16_t Media = 0;
    };
    static_assert(sizeof(TItem) == sizeof(TCSSSelector*) + 24, "a bucket item grew");
    TItem* FItems;
    uint32_t FCount = 0;
    uint32_t FCapacity;
    int32_t FHash;
    uint32_t FKeySize;
    TItem FInline[2] = {};
};

struct TPseudoMapRec {
    TCSSPseudoClass PseudoClass = pcNone;
    TCSSBucket* Bucket = nullptr;
};
using TPseudoMap = std::vector<TPseudoMapRec>;

// Buckets of selectors by key (the rules own the selectors, the map its
// buckets), found through an open-addressed table of the keys' RSHash. A
// pseudo-class map keeps its buckets by pseudo-class in PseudoBuckets
// instead.
class TCSSStyleMap {
public:
    explicit TCSSStyleMap(bool APseudoKind);
    ~TCSSStyleMap();
    TCSSStyleMap(const TCSSStyleMap&) = delete;
    TCSSStyleMap& operator=(const TCSSStyleMap&) = delete;

    const bool PseudoKind;
    TPseudoMap PseudoBuckets;
    // Every pseudo-class of the selectors added to a pseudo-class map.
    TCSSPseudo PseudoUnion;

    // Files S under Key (or PseudoClass in a pseudo-class map), with the
    // slot of its media set. With Merge, a selector that stands alone (no
    // Left, the only one of its rule) is merged into the rule of the
    // bucket's first selector when that has the same Weight and media set:
    // see MergeInto. `Rules`, when given, are the rules merging may change:
    // a first selector of another rule list is left alone.
    void Add(plat::StringView Key, TCSSSelector* S, uint16_t MediaSlot, bool Merge,
        TCSSPseudoClass PseudoClass = pcNone, const TQzObjectList* Rules = nullptr)
    {
        Add(PseudoKind ? 0 : RSHash(Key.data(), int(Key.size())), Key, S, MediaSlot, Merge, PseudoClass, Rules);
    }
    // The same with the key's RSHash known.
    void Add(int32_t Hash, plat::StringView Key, TCSSSelector* S, uint16_t MediaSlot, bool Merge,
        TCSSPseudoClass PseudoClass = pcNone, const TQzObjectList* Rules = nullptr);
    // Frees every bucket and empties the map.
    void ClearBuckets();
    // Takes the selectors of Section out of every bucket.
    void RemoveSection(const TCSSSection* Section);
    // The buckets in the order they were made.
    int BucketCount() const { return int(FBuckets.size()); }
    TCSSBucket* Bucket(int Index) const { return FBuckets[size_t(Index)]; }
    // The bucket of an element name or class whose RSHash is known.
    TCSSBucket* FindBucket(int32_t Hash, plat::StringView Key) const
    {
        if (FIndex.empty())
            return nullptr;
        const size_t mask = FIndex.size() - 1;
        for (size_t k = size_t(uint32_t(Hash)) & mask;; k = (k + 1) & mask) {
            const TSlot slot = FIndex[k];
            if (slot.Bucket == 0)
                return nullptr;
            if (slot.Hash == Hash) {
                TCSSBucket* b = FBuckets[slot.Bucket - 1];
                if (b->Key() == Key)
                    return b;
            }
        }
    }
    TCSSBucket* FindBucket(plat::StringView Key) const { return FindBucket(RSHash(Key.data(), int(Key.size())), Key); }
    // Add to List, once each, the class names or ids of every selector of
    // the keyed buckets and of the compounds to their left.
    void GetAllClasses(plat::TStringList& List) const;
    void GetAllIds(plat::TStringList& List) const;

private:
    TCSSBucket* NewBucket(int32_t Hash, plat::StringView Key);
    // f for every compound of the selectors of the keyed buckets.
    template <class F> void ForEachCompound(F&& f) const;

    std::vector<TCSSBucket*> FBuckets;
    // Bucket index + 1 by hash, 0 for a free slot; at most half full. The
    // slot keeps the hash too, so that a probe reads a bucket only when the
    // hashes agree: filing a sheet's selectors probes past many buckets.
    struct TSlot {
        int32_t Hash = 0;
        uint32_t Bucket = 0;
    };
    std::vector<TSlot> FIndex;
};

// The states that tell siblings apart by their place among the children
// or by their content, not by their markup. The names not known count
// among them: ":has()" is one, and it reads what is around the element.
inline constexpr TCSSPseudo CSSPlacePseudoClasses { pcFirstChild, pcLastChild, pcOnlyChild, pcNthChild, pcNthOfType,
    pcFirstOfType, pcOnlyOfType, pcEmpty, pcRoot, pcUnknown, pcLastOfType, pcNthLastChild, pcNthLastOfType };

// Whether S can answer differently for two children of one parent that
// have the same markup and the same other states: its rightmost compound
// (or a negation in it) reads the child's place or content, or the chain
// goes on over a sibling combinator. The compounds further left meet the
// same ancestors for both.
bool CSSSelectorReadsPlace(const TCSSSelector& S);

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
    // Some selector filed reads places (CSSSelectorReadsPlace). Taking
    // rules out leaves it set: it errs towards matching siblings alone.
    bool ReadsPlace = false;

    void Clear();
    void RemoveSection(const TCSSSection* Section);
    // Files S into the first map that applies: element name (a bare "*"
    // merging into an earlier universal rule, when MergeRules is given: the
    // rules that may merge), id, first class, attribute text (lower-cased),
    // first pseudo-class. A selector of nothing but a pseudo-element is not
    // filed: it never matches. MediaSlot is that of S's media set in the
    // sheet the maps belong to.
    void Add(TCSSSelector* S, uint16_t MediaSlot, const TQzObjectList* MergeRules = nullptr);
    void GetAllClasses(plat::TStringList& List) const;
    void GetAllIds(plat::TStringList& List) const;
};

} // namespace qz

/*
 * Files each selector of a style sheet under one key of its own compound, so that matching an
 * element need look only at the buckets its names lead to. TCSSStyleMaps picks the map by tag, id,
 * first class, attribute text or pseudo class; that TCSSStyleMap finds or makes the bucket, and
 * the TCSSBucket stores the selector pointer with facts worked out once. Buckets never own
 * selectors, so a rule has to be taken out with RemoveSection, or the maps cleared, before its
 * selectors are destroyed.
 */
#include "htmlcss/sheet/cssstylemap.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "htmlcss/sheet/csssection.h"

namespace qz {

namespace {

// A selector that matches every element: "*" with nothing else.
bool IsBareUniversal(const TCSSSelector& S)
{
    return S.Universal && !S.Left && S.ID.empty() && S.Classes.empty() && S.AttrText().empty()
        && S.PseudoClasses.Empty() && S.Nots().empty();
}

// True when something is left after pseudo-elements are taken out of the set, so a selector
// carrying only pseudo-elements does not count.
bool HasStatePseudo(const TCSSSelector& S)
{
    return !(S.PseudoClasses - CSSPseudoElements).Empty();
}

// S's declarations join the rule of Target: a declaration of a name Target
// has replaces Target's, the others are appended; S's rule is left without
// declarations. Each declaration is completed again in Target, so that a
// calc() length points into Target's own copy of its tokens.
void MergeInto(TCSSSection& Target, TCSSSection& Source)
{
    const auto takeOver = [&Target](TCSSValue V) {
        V.Section = &Target;
        CompileDeclaration(V, &Target);
        return V;
    };
    // Runs backwards so that the last of several same-named declarations in Target is the one
    // replaced. Each match is erased from Source, so it is not appended again below: "color: red"
    // joined by "color: blue; margin: 0" becomes "color: blue; margin: 0".
    for (size_t i = Target.Values.size(); i-- > 0;) {
        TCSSValue& t = Target.Values[i];
        for (size_t j = 0; j < Source.Values.size(); ++j) {
            if (!plat::SameTextASCII(Source.Values[j].NameText(), t.NameText()))
                continue;
            // Target's name stays as written.
            TCSSValue v = Source.Values[j];
            v.SetNameText(t.NameText());
            t = takeOver(std::move(v));
            Source.Values.erase(Source.Values.begin() + std::ptrdiff_t(j));
            break;
        }
    }
    for (const TCSSValue& v : Source.Values)
        Target.Values.push_back(takeOver(v));
    Source.Values.clear();
    Source.CompiledValues().clear();
    Target.CompileLater();
}

void AddOnce(plat::TStringList& List, const plat::String& s)
{
    if (List.IndexOf(s) < 0)
        List.Add(s);
}

} // namespace

// The key's characters lie directly behind the object, so a bucket may be built only in a block of
// the size Make allocates. They have no terminator; FKeySize gives their length.
TCSSBucket::TCSSBucket(plat::StringView Key, int32_t Hash)
    : FItems(FInline)
    , FCapacity(uint32_t(std::size(FInline)))
    , FHash(Hash)
    , FKeySize(uint32_t(Key.size()))
{
    std::copy(Key.begin(), Key.end(), reinterpret_cast<char16_t*>(this + 1));
}

TCSSBucket::~TCSSBucket()
{
    if (FItems != FInline)
        TPoolAllocator<TItem>().deallocate(FItems, FCapacity);
}

TCSSBucket* TCSSBucket::Make(plat::StringView Key, int32_t Hash)
{
    void* p = TPoolAllocator<char>().allocate(sizeof(TCSSBucket) + Key.size() * sizeof(char16_t));
    return new (p) TCSSBucket(Key, Hash);
}

// The destructor is called by hand because Make used placement new; it frees a grown item array
// before the block itself goes.
void TCSSBucket::Dispose(TCSSBucket* Bucket) noexcept
{
    Bucket->~TCSSBucket();
    TPoolAllocator<char>().deallocate(reinterpret_cast<char*>(Bucket), 0);
}

void TCSSBucket::Add(TCSSSelector* S, uint16_t MediaSlot)
{
    // A full bucket doubles its capacity. The old array goes back to the pool only if it is not
    // FInline, which is part of the bucket itself, and FCapacity must still hold the old size at
    // that point.
    if (FCount == FCapacity) {
        const uint32_t capacity = FCapacity * 2;
        TItem* items = TPoolAllocator<TItem>().allocate(capacity);
        std::uninitialized_copy(FItems, FItems + FCount, items);
        if (FItems != FInline)
            TPoolAllocator<TItem>().deallocate(FItems, FCapacity);
        FItems = items;
        FCapacity = capacity;
    }
    // The class count is capped to fit its byte: 300 classes are stored as 255, so 255 means "255
    // or more".
    FItems[FCount++] = { S, TCSSAncestorFilter::KeysOf(*S), CSSSelectorReadsPlace(*S),
        uint8_t(std::min<size_t>(S->Classes.size(), 255)), MediaSlot };
}

// Closes the gap by shifting later items down, which keeps their order. Index must be below
// Count(); it is not checked.
void TCSSBucket::Delete(int Index)
{
    std::copy(FItems + Index + 1, FItems + FCount, FItems + Index);
    --FCount;
}

TCSSStyleMap::TCSSStyleMap(bool APseudoKind)
    : PseudoKind(APseudoKind)
{
}

TCSSStyleMap::~TCSSStyleMap()
{
    ClearBuckets();
}

// Does not look for an existing bucket of the same key, so callers search first. A pseudo map gets
// no hash index, since its buckets are found through PseudoBuckets.
TCSSBucket* TCSSStyleMap::NewBucket(int32_t Hash, plat::StringView Key)
{
    TCSSBucket* bucket = TCSSBucket::Make(Key, Hash);
    FBuckets.push_back(bucket);
    if (PseudoKind)
        return bucket;
    // Keeps the index at most half full, so probing always meets an empty slot and ends. Sizes are
    // powers of two, as the mask requires: the first bucket makes 16 slots, the ninth (18 > 16)
    // makes 32. A slot holds the bucket's position plus one, because 0 marks it empty.
    if (FBuckets.size() * 2 > FIndex.size()) {
        // Twice the slots, every bucket placed again.
        FIndex.assign(std::max<size_t>(FIndex.size() * 2, 16), TSlot {});
        for (size_t i = 0; i < FBuckets.size(); ++i) {
            const size_t mask = FIndex.size() - 1;
            const int32_t hash = FBuckets[i]->FHash;
            size_t k = size_t(uint32_t(hash)) & mask;
            while (FIndex[k].Bucket != 0)
                k = (k + 1) & mask;
            FIndex[k] = { hash, uint32_t(i + 1) };
        }
    } else {
        const size_t mask = FIndex.size() - 1;
        size_t k = size_t(uint32_t(Hash)) & mask;
        while (FIndex[k].Bucket != 0)
            k = (k + 1) & mask;
        FIndex[k] = { Hash, uint32_t(FBuckets.size()) };
    }
    return bucket;
}

void TCSSStyleMap::Add(int32_t Hash, plat::StringView Key, TCSSSelector* S, uint16_t MediaSlot, bool Merge,
    TCSSPseudoClass PseudoClass, const TQzObjectList* Rules)
{
    TCSSBucket* bucket = nullptr;
    if (PseudoKind) {
        for (const TPseudoMapRec& r : PseudoBuckets)
            if (r.PseudoClass == PseudoClass) {
                bucket = r.Bucket;
                break;
            }
        if (!bucket) {
            bucket = NewBucket(Hash, Key);
            PseudoBuckets.push_back({ PseudoClass, bucket });
        }
        // Only grows until ClearBuckets; RemoveSection does not narrow it.
        PseudoUnion = PseudoUnion + S->PseudoClasses;
        Merge = Merge && !S->Left;
    } else {
        bucket = FindBucket(Hash, Key);
        if (!bucket)
            bucket = NewBucket(Hash, Key);
        // The rule must have no other selector, because merging empties it and a second selector
        // would lose its declarations.
        Merge = Merge && !S->Left && S->Section && S->Section->Selectors.Count() == 1;
    }
    if (Merge && bucket->Count() > 0) {
        TCSSSelector* first = bucket->First();
        TCSSSection* target = first->Section;
        // Only into a rule that matches what S matches: a lone bare "*" of
        // the same media set. Declarations joining "*.a", "div *" or
        // "*, #a" would apply to fewer elements, or with another selector's
        // weight; those joining a rule of another set, at other widths.
        if (first->Weight == S->Weight && target && S->Section && IsBareUniversal(*first)
            && target->Selectors.Count() == 1 && target->MediaSet == S->Section->MediaSet
            && (!Rules || Rules->IndexOf(target) >= 0)) {
            // When both are the same rule there is nothing to move, and merging it into itself
            // would end by clearing its declarations.
            if (target != S->Section)
                MergeInto(*target, *S->Section);
            // S is not filed: the first selector in the bucket now applies its declarations.
            return;
        }
    }
    bucket->Add(S, MediaSlot);
}

void TCSSStyleMap::ClearBuckets()
{
    FIndex.clear();
    PseudoBuckets.clear();
    for (TCSSBucket* b : FBuckets)
        TCSSBucket::Dispose(b);
    FBuckets.clear();
    PseudoUnion = {};
}

// Goes backwards so that a deletion does not shift items still to be visited. Emptied buckets
// stay, which keeps the positions stored in FIndex valid; Add therefore checks Count() before it
// reads First().
void TCSSStyleMap::RemoveSection(const TCSSSection* Section)
{
    for (TCSSBucket* bucket : FBuckets)
        for (int i = bucket->Count(); i-- > 0;)
            if (bucket->Get(i)->Section == Section)
                bucket->Delete(i);
}

// Calls f for each filed selector and then for the compounds to its left: "div.a p.b" gives p.b,
// then div.a. A pseudo map yields nothing.
template <class F> void TCSSStyleMap::ForEachCompound(F&& f) const
{
    if (PseudoKind)
        return;
    for (const TCSSBucket* bucket : FBuckets)
        for (int i = 0; i < bucket->Count(); ++i)
            for (const TCSSSelector* s = bucket->Get(i); s; s = s->Left.get())
                f(*s);
}

void TCSSStyleMap::GetAllClasses(plat::TStringList& List) const
{
    ForEachCompound([&List](const TCSSSelector& s) {
        for (const TCSSSelectorClass& c : s.Classes)
            AddOnce(List, plat::String(c.s));
    });
}

void TCSSStyleMap::GetAllIds(plat::TStringList& List) const
{
    ForEachCompound([&List](const TCSSSelector& s) {
        if (!s.ID.empty())
            AddOnce(List, plat::String(s.ID));
    });
}

// Only the tag map exists from the start, and Add uses it without a check; the others stay null
// until Made creates them for their first selector.
TCSSStyleMaps::TCSSStyleMaps()
    : TagMap(std::make_unique<TCSSStyleMap>(false))
{
}

TCSSStyleMaps::~TCSSStyleMaps() = default;

namespace {

template <class F> void ForEachMap(const TCSSStyleMaps& M, F&& f)
{
    for (TCSSStyleMap* m : { M.IdMap.get(), M.TagMap.get(), M.ClassMap.get(), M.AttrMap.get(), M.PseudoMap.get() })
        if (m)
            f(*m);
}

TCSSStyleMap& Made(std::unique_ptr<TCSSStyleMap>& Map, bool PseudoKind = false)
{
    if (!Map)
        Map = std::make_unique<TCSSStyleMap>(PseudoKind);
    return *Map;
}

} // namespace

// Empties the maps but keeps them allocated. This is also the one place here that resets
// ReadsPlace, which stays set when a single rule is removed.
void TCSSStyleMaps::Clear()
{
    ForEachMap(*this, [](TCSSStyleMap& m) { m.ClearBuckets(); });
    ReadsPlace = false;
}

void TCSSStyleMaps::RemoveSection(const TCSSSection* Section)
{
    ForEachMap(*this, [Section](TCSSStyleMap& m) { m.RemoveSection(Section); });
}

// Tells whether matching S depends on where an element stands among its siblings, as in "h1 + p".
// Pseudo classes inside a negation count as well, since they must be tested just the same.
bool CSSSelectorReadsPlace(const TCSSSelector& S)
{
    if (S.Left && (S.Combinator == ccAdjacentSibling || S.Combinator == ccGeneralSibling))
        return true;
    if (!(S.PseudoClasses * CSSPlacePseudoClasses).Empty())
        return true;
    for (const auto& n : S.Nots())
        if (!(n->PseudoClasses * CSSPlacePseudoClasses).Empty())
            return true;
    return false;
}

void TCSSStyleMaps::Add(TCSSSelector* S, uint16_t MediaSlot, const TQzObjectList* MergeRules)
{
    if (CSSSelectorReadsPlace(*S))
        ReadsPlace = true;
    // The first part present decides, so a selector is filed once at most: "p#x.a" goes under p,
    // "#x.a" under x, and ".a.b" under a alone. A lookup therefore has to try every map an element
    // could match through. Merging is considered only for a bare "*", and only when MergeRules is
    // given. Attribute text is lowercased, so "[HREF]" and "[href]" share a bucket.
    if (!S->Tag.empty())
        TagMap->Add(S->Tag, S, MediaSlot, MergeRules && IsBareUniversal(*S), pcNone, MergeRules);
    else if (!S->ID.empty())
        Made(IdMap).Add(S->ID, S, MediaSlot, false);
    else if (!S->Classes.empty())
        Made(ClassMap).Add(S->Classes.front().hash, S->Classes.front().s, S, MediaSlot, false);
    else if (!S->AttrText().empty())
        Made(AttrMap).Add(plat::LowerCase(S->AttrText()), S, MediaSlot, false);
    else if (HasStatePseudo(*S))
        Made(PseudoMap, true).Add(plat::String(), S, MediaSlot, false, S->FirstPseudo);
    else if (!S->Nots().empty())
        // Negations alone (":not(p)") name nothing to file them under: they
        // may match any element, as the universal rules do.
        TagMap->Add(u"*", S, MediaSlot, false, pcNone, MergeRules);
}

void TCSSStyleMaps::GetAllClasses(plat::TStringList& List) const
{
    ForEachMap(*this, [&List](TCSSStyleMap& m) { m.GetAllClasses(List); });
}

void TCSSStyleMaps::GetAllIds(plat::TStringList& List) const
{
    ForEachMap(*this, [&List](TCSSStyleMap& m) { m.GetAllIds(List); });
}

} // namespace qz

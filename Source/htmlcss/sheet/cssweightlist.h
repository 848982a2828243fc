#pragma once
// The matched declarations of one element: what the style sheets hand to the
// computed style. Each entry is (weight, order, declaration), kept in
// ascending (weight, order) compared as unsigned values; the computed style
// reads the list from the end and keeps the first entry per property.
//
// Weights of entries (CSSEntryWeight), from low to high:
//   the built-in sheets              0
//   a host's browser default sheet   1 + specificity
//   presentational attributes        CSSPresentationalWeight
//   a page's rules                   CSSAuthorWeight + specificity
//                                    .. 0x00FFFFFF (custom weights up to
//                                    0xFEFFFFFE)
//   the element's own style          0xFEFFFFFF
//   an important declaration         0xFF000000 + selector weight
//   an important own-style one       0xFFFFFFFF
// so an important declaration beats every normal one, the element's own
// style beats every normal rule and loses to every important one, and an
// important declaration of the element's own style beats every other.
// Between equal weights the later order wins.

#include <cstdint>
#include <vector>

#include "htmlcss/cssforward.h"
#include "htmlcss/style/cssmatchedvalues.h"
#include "qzutils/idlist.h"

namespace qz {

// The selector weights of the origins below the element's own style, as
// browsers rank them: any rule of the page beats its presentational
// attributes, which beat the default sheets.
inline constexpr uint32_t CSSPresentationalWeight = 0x00400001u;
inline constexpr uint32_t CSSAuthorWeight = CSSPresentationalWeight + 1;
// The SetWeight of TCSSStyleSheet::Parse for a host's browser default
// sheet: its rules keep their specificity among themselves.
inline constexpr int32_t CSSDefaultSheetSetWeight = -2;

// The importance mark of a weight.
inline constexpr uint32_t CSSImportantWeight = 0xFF000000u;
// The selector weight of the element's own style sheet (its style attribute
// and presentational attributes); any weight from here up counts as such.
inline constexpr uint32_t CSSOwnStyleWeight = 0xFF000000u;
// The weight of key-frame declarations, loaded on top of the rest.
inline constexpr uint32_t CSSKeyFrameWeight = 0xFF000000u;

// The weight of an entry for a declaration of a selector of weight
// `SelectorWeight`; saturates instead of wrapping.
constexpr uint32_t CSSEntryWeight(uint32_t SelectorWeight, bool Important)
{
    constexpr uint32_t ownNormal = CSSImportantWeight - 1;
    constexpr uint32_t topImportant = 0xFFFFFFFFu;
    if (SelectorWeight >= CSSOwnStyleWeight)
        return Important ? topImportant : ownNormal;
    if (Important) {
        constexpr uint32_t room = topImportant - CSSImportantWeight - 1;
        return CSSImportantWeight + (SelectorWeight < room ? SelectorWeight : room);
    }
    return SelectorWeight < ownNormal ? SelectorWeight : ownNormal - 1;
}

class TCSSWeightList : public TIDList, public TCSSMatchedValues {
public:
    TCSSWeightList();

    // Inserts (Weight, Order, Value) after the entries of lower (weight,
    // order) and after those of equal (weight, order); nothing when Value
    // is already listed under Weight.
    void Add(uint32_t Weight, uint32_t Order, PCSSValue Value);
    // Whether declarations of Rule may be listed already. The first time a
    // rule is asked for after Clear, with nothing added through Add since,
    // the answer is no, and the rule counts as listed from then on.
    bool MayHoldRule(const TCSSSection* Rule);
    // Add for a declaration that cannot be listed yet (its rule was new to
    // MayHoldRule): no search for it among the entries of its weight.
    void AddUnlisted(uint32_t Weight, uint32_t Order, PCSSValue Value);
    // AddUnlisted for each of the Count declarations of a rule at Values,
    // weighed by CSSEntryWeight(SelectorWeight, its importance): the same
    // places, with one search and one move for each run of declarations
    // of equal importance.
    void AddUnlistedRule(uint32_t SelectorWeight, uint32_t Order, TCSSValue* Values, size_t Count);
    void Clear() override;
    // This list made the entries Items of another list, as that list's Add
    // and AddUnlisted left them.
    void AssignItems(const TIDItem* Items, int Count);

    uint32_t Weight(int Index) const { return uint32_t(Get(Index)); }
    uint32_t Order(int Index) const { return FList[CheckedIndex(Index)].FTag; }
    int Count() const override { return TIDList::Count(); }
    PCSSValue Value(int Index) const override { return static_cast<PCSSValue>(GetObject(Index)); }
    void AppendTo(std::vector<PCSSValue>& Out) const override
    {
        const TIDItem* items = List();
        const size_t n = size_t(Count());
        const size_t at = Out.size();
        Out.resize(at + n);
        PCSSValue* out = Out.data() + at;
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<PCSSValue>(items[i].FObject);
    }

private:
    int CheckedIndex(int Index) const
    {
        CheckIndex(Index);
        return Index;
    }

    using TIDList::Add;
    int UpperBound(uint32_t Weight, uint32_t Order) const;

    // The rules MayHoldRule answered no for since Clear; beyond kRules it
    // answers yes, as it does once Add has run (Add does not know rules).
    static constexpr size_t kRules = 64;
    std::vector<const TCSSSection*> FRules;
    // One bit per rule of FRules, picked from its address: most rules are
    // new to the list, and a clear bit tells so without the search.
    uint64_t FRuleBits = 0;
    bool FUnknownRules = false;
};

} // namespace qz

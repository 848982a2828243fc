#include "htmlcss/sheet/cssweightlist.h"

#include <algorithm>

#include "htmlcss/sheet/cssvalue.h"

namespace qz {

TCSSWeightList::TCSSWeightList()
{
    // Entries are placed by Add itself, by unsigned weight and by order.
    SetSorted(false);
}

void TCSSWeightList::Clear()
{
    TIDList::Clear();
    FRules.clear();
    FRuleBits = 0;
    FUnknownRules = false;
}

void TCSSWeightList::AssignItems(const TIDItem* Items, int Count)
{
    Clear();
    if (Count > FCapacity)
        SetCapacity(Count);
    std::copy(Items, Items + Count, FList);
    FCount = Count;
    // Its rules are not known to MayHoldRule.
    FUnknownRules = true;
}

bool TCSSWeightList::MayHoldRule(const TCSSSection* Rule)
{
    if (FUnknownRules || !Rule || FRules.size() >= kRules)
        return true;
    // Rules are blocks of some dozen bytes at least: the bits above the
    // lowest few tell them apart.
    const uint64_t bit = uint64_t(1) << ((reinterpret_cast<uintptr_t>(Rule) >> 4) & 63);
    if ((FRuleBits & bit) && std::find(FRules.begin(), FRules.end(), Rule) != FRules.end())
        return true;
    FRuleBits |= bit;
    FRules.push_back(Rule);
    return false;
}

int TCSSWeightList::UpperBound(uint32_t Weight, uint32_t Order) const
{
    // After every entry of lower or equal (weight, order); most entries
    // come in ascending order and go to the end.
    const auto after = [&](int i) {
        const uint32_t w = uint32_t(FList[i].FID);
        return w < Weight || (w == Weight && FList[i].FTag <= Order);
    };
    if (FCount == 0 || after(FCount - 1))
        return FCount;
    int lo = 0, hi = FCount - 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (after(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void TCSSWeightList::AddUnlisted(uint32_t Weight, uint32_t Order, PCSSValue Value)
{
    const int pos = UpperBound(Weight, Order);
    InsertItem(pos, int32_t(Weight));
    FList[pos].FObject = static_cast<void*>(Value);
    FList[pos].FTag = Order;
}

void TCSSWeightList::AddUnlistedRule(uint32_t SelectorWeight, uint32_t Order, TCSSValue* Values, size_t Count)
{
    for (size_t i = 0; i < Count;) {
        const bool important = Values[i].Important;
        size_t j = i + 1;
        while (j < Count && Values[j].Important == important)
            ++j;
        const uint32_t weight = CSSEntryWeight(SelectorWeight, important);
        const int n = int(j - i);
        const int pos = UpperBound(weight, Order);
        if (FCount + n > FCapacity)
            SetCapacity(std::max(FCount + n, FCapacity + std::max(16, FCapacity / 4)));
        std::move_backward(FList + pos, FList + FCount, FList + FCount + n);
        for (int k = 0; k < n; ++k)
            FList[pos + k] = TIDItem { int32_t(weight), static_cast<void*>(&Values[i + size_t(k)]), Order };
        FCount += n;
        i = j;
    }
}

void TCSSWeightList::Add(uint32_t Weight, uint32_t Order, PCSSValue Value)
{
    FUnknownRules = true;
    const auto weightAt = [this](int i) { return uint32_t(FList[i].FID); };
    int pos;
    if (FCount == 0 || Weight < weightAt(0))
        pos = 0;
    else if (Weight > weightAt(FCount - 1))
        pos = FCount;
    else
        FindCardinal(Weight, pos);

    for (int i = pos; i >= 0; --i) {
        if (i == FCount)
            continue;
        if (weightAt(i) != Weight)
            break;
        if (FList[i].FObject == Value)
            return;
    }
    while (pos < FCount && weightAt(pos) == Weight && FList[pos].FTag <= Order) {
        if (FList[pos].FObject == Value)
            return;
        ++pos;
    }
    // Nor at a later order: one rule's selectors of equal weight may match
    // in any order of the buckets.
    for (int i = pos; i < FCount && weightAt(i) == Weight; ++i)
        if (FList[i].FObject == Value)
            return;
    InsertObject(pos, int32_t(Weight), static_cast<void*>(Value));
    FList[pos].FTag = Order;
}

} // namespace qz

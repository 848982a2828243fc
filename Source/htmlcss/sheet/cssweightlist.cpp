#include "htmlcss/sheet/cssweightlist.h"

#include "htmlcss/sheet/cssvalue.h"

namespace qz {

TCSSWeightList::TCSSWeightList()
{
    // Entries are placed by Add itself, by unsigned weight and by order.
    SetSorted(false);
}

void TCSSWeightList::Add(uint32_t Weight, uint32_t Order, PCSSValue Value)
{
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

#include "qzdictionary/hashtable.h"

#include <algorithm>
#include <new>

#include "platform/core/exceptions.h"

namespace qz {

namespace {

// Above this count the table runs at a load of 7/8 instead of 3/4.
constexpr int kDenseCount = 100000;

} // namespace

TQzCustomDictionary::TQzCustomDictionary(int ACapacity)
{
    Rehash(ACapacity);
}

int TQzCustomDictionary::DictionarySize(int ACapacity, int ACount)
{
    if (ACapacity > MaxDictionarySize)
        plat::OutOfMemoryError();
    const int shift = ACount <= kDenseCount ? 2 : 3;
    const int want = std::max(ACapacity, ACount);
    int size = 4;
    while (size - (size >> shift) <= want && size < MaxDictionarySize)
        size *= 2;
    return size;
}

void TQzCustomDictionary::Rehash(int ACapacity)
{
    const int newSize = DictionarySize(ACapacity, FCount);
    const int oldSize = Size();
    if (newSize == oldSize || (newSize < oldSize && FCount > 0))
        return;

    std::unique_ptr<TQzDictSlot[]> slots;
    try {
        slots = std::make_unique_for_overwrite<TQzDictSlot[]>(size_t(newSize));
    } catch (const std::bad_alloc&) {
        plat::OutOfMemoryError();
    }
    for (int k = 0; k < newSize; ++k)
        slots[k] = TQzDictSlot { k, nullptr };
    const uint32_t newMask = uint32_t(newSize - 1);

    if (FCount > 0) {
        // Walking the old slots circularly from a free one meets every run
        // from its start, so entries arrive in home order and each simply
        // takes the first free slot from its new home.
        const uint32_t oldMask = uint32_t(FMask);
        uint32_t start = oldMask;
        while (start > 0 && !IsFree(FSlots[start], start))
            --start;
        for (uint32_t i = 0; i <= oldMask; ++i) {
            const uint32_t k = (start + i) & oldMask;
            const TQzDictSlot& s = FSlots[k];
            if (IsFree(s, k))
                continue;
            uint32_t j = (uint32_t(s.Id) + 1) & newMask;
            while (!IsFree(slots[j], j))
                j = (j + 1) & newMask;
            slots[j] = s;
        }
    }

    FSlots = std::move(slots);
    FMask = int(newMask);
    if (newSize == MaxDictionarySize)
        FGrowLimit = newSize - 1;
    else if (FCount <= kDenseCount)
        FGrowLimit = newSize - newSize / 4;
    else
        FGrowLimit = newSize - newSize / 8;
}

void TQzCustomDictionary::Grow()
{
    // Beyond 100,000 entries the size may stay while the load rises to 7/8;
    // the limit then only makes each insertion ask again.
    Rehash(0);
    // A table at its largest size keeps one slot free: it refuses the entry
    // rather than fill up (a full table would make lookups endless).
    if (FCount >= Size() - 1)
        plat::OutOfMemoryError();
}

void TQzCustomDictionary::InsertAt(int Slot, int32_t Id, void* Value)
{
    const uint32_t mask = uint32_t(FMask);
    const uint32_t k = uint32_t(Slot);
    if (!IsFree(FSlots[k], k)) {
        uint32_t j = (k + 1) & mask;
        while (!IsFree(FSlots[j], j))
            j = (j + 1) & mask;
        while (j != k) {
            const uint32_t prev = (j - 1) & mask;
            FSlots[j] = FSlots[prev];
            j = prev;
        }
    }
    FSlots[k] = TQzDictSlot { Id, Value };
    ++FCount;
}

void* TQzCustomDictionary::RemoveAt(int Slot)
{
    const uint32_t mask = uint32_t(FMask);
    uint32_t k = uint32_t(Slot);
    void* value = FSlots[k].Value;
    for (;;) {
        const uint32_t n = (k + 1) & mask;
        // Stop at a free slot (0) or at an entry standing at its home (1).
        if (((n - uint32_t(FSlots[n].Id)) & mask) <= 1)
            break;
        FSlots[k] = FSlots[n];
        k = n;
    }
    FSlots[k] = TQzDictSlot { int32_t(k), nullptr };
    --FCount;
    return value;
}

void* TQzCustomDictionary::NextValue(int& Index) const
{
    const int size = Size();
    for (int k = std::max(Index, 0); k < size; ++k) {
        if (!IsFree(FSlots[k], uint32_t(k))) {
            Index = k + 1;
            return FSlots[k].Value;
        }
    }
    Index = size;
    return nullptr;
}

} // namespace qz

#pragma once
// The open-addressing table under every dictionary of the library.
//
// Slot encoding: a free slot holds its own index as id. The home of id h is
// slot (h + 1) & mask, so an entry never sits at the slot equal to its id
// (the table never fills, so it is never a whole turn away from home).
// Probing runs upwards and wraps to slot 0; along a run of occupied slots the
// entries stand in the order of their home slots, which lets a lookup stop as
// soon as it meets an entry whose home lies after its own. There are no
// tombstones: removal pulls the rest of the run back.
//
// Sizes, the hash of the key and these rules fix the enumeration order that
// callers see, so they are kept exactly.

#include <cstdint>
#include <memory>

#include "platform/core/object.h"
#include "platform/text/ustring.h"

namespace qz {

struct TQzDictSlot {
    int32_t Id;
    void* Value;
};

class TQzCustomDictionary : public plat::TObject {
public:
    static constexpr int MaxDictionarySize = 1 << 30;

    TQzCustomDictionary(const TQzCustomDictionary&) = delete;
    TQzCustomDictionary& operator=(const TQzCustomDictionary&) = delete;

    int Count() const { return FCount; }
    // Number of slots (a power of two from 4 to 2^30).
    int Size() const { return FMask + 1; }
    int GrowLimit() const { return FGrowLimit; }
    // Read-only slot array: callers read the value of a slot found by a lookup.
    const TQzDictSlot* Slots() const { return FSlots.get(); }

    // The slot holding `Id`, or the complement (negative) of the slot where
    // it would be inserted.
    int FindId(int32_t Id) const
    {
        return FindMatch(Id, [](void*) { return true; });
    }

    // Sizes the table for `ACapacity` entries; a table only shrinks while it
    // is empty. A capacity above 2^30 raises EOutOfMemory.
    void Rehash(int ACapacity);

    // The slot count for a requested capacity and the current count.
    static int DictionarySize(int ACapacity, int ACount);

protected:
    explicit TQzCustomDictionary(int ACapacity);

    static bool IsFree(const TQzDictSlot& s, uint32_t k) { return uint32_t(s.Id) == k; }

    template <class Match> int FindMatch(int32_t Id, Match&& match) const
    {
        const uint32_t mask = uint32_t(FMask);
        const TQzDictSlot* slots = FSlots.get();
        uint32_t k = (uint32_t(Id) + 1) & mask;
        for (uint32_t p = 1;; ++p) {
            const int32_t r = slots[k].Id;
            // 0 for a free slot, distance from home + 1 for an entry.
            if (((k - uint32_t(r)) & mask) < p)
                return ~int(k);
            if (r == Id && match(slots[k].Value))
                return int(k);
            k = (k + 1) & mask;
        }
    }

    // Grows the table when the count has reached the grow limit.
    void GrowForInsert()
    {
        if (FCount >= FGrowLimit)
            Grow();
    }
    // Stores (Id, Value) at `Slot` (a complemented lookup result, made
    // non-negative by the caller), moving the rest of the run up by one.
    void InsertAt(int Slot, int32_t Id, void* Value);
    // Removes the entry at `Slot` and returns its value.
    void* RemoveAt(int Slot);
    // The value of the first occupied slot at or after `Index`; `Index` is
    // set to the slot after it (to Size() and nullptr when there is none).
    void* NextValue(int& Index) const;
    // Empties the table from the last slot down to slot 0, handing each
    // value to `dispose` after its slot is marked free.
    template <class Dispose> void Empty(Dispose&& dispose)
    {
        for (int k = FMask; k >= 0; --k) {
            TQzDictSlot& s = FSlots[k];
            if (IsFree(s, uint32_t(k)))
                continue;
            void* v = s.Value;
            s = TQzDictSlot { k, nullptr };
            --FCount;
            dispose(v);
        }
    }
    void SetValue(int Slot, void* Value) { FSlots[Slot].Value = Value; }
    // After a lookup: replaces the value of a found slot or inserts at the
    // complemented one; returns the slot.
    int Put(int Found, int32_t Id, void* Value)
    {
        if (Found >= 0) {
            SetValue(Found, Value);
            return Found;
        }
        InsertAt(~Found, Id, Value);
        return ~Found;
    }

private:
    void Grow();

    std::unique_ptr<TQzDictSlot[]> FSlots;
    int FCount = 0;
    int FGrowLimit = 0;
    int FMask = -1;
};

} // namespace qz

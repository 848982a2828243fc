#pragma once
// Answers a style gives that are asked for every line and every block of a
// layout (its font, its line height, whether its words break anywhere):
// they follow from the style and its ancestors alone, so each thread keeps
// the last few by the style they are for. An answer holds while the stamp
// it was found under stands: no style and no tree was edited since (both
// counts only grow, so their sum moves when either does). A layout edits
// neither, so a style is looked up once per layout, not once per line.

#include <array>
#include <cstddef>
#include <cstdint>

#include "htmlcss/style/elementstyle.h"

namespace qz {

// 0 (nothing may be kept) for a style without an element.
inline uint64_t StyleAnswerStamp(const TBaseElementStyle& S)
{
    const uint64_t tree = S.Element() ? S.Element()->AncestryStamp() : 0;
    return tree ? tree + StyleEditCount() : 0;
}

template <class TAnswer, size_t N = 64> class TKeptByStyle {
public:
    struct TSlot {
        const TBaseElementStyle* Style = nullptr;
        uint64_t Stamp = 0;
        TAnswer Answer {};
    };

    // The slot of S: its answer when Holds(), else the place for a new one.
    TSlot& SlotOf(const TBaseElementStyle& S)
    {
        return FSlots[(reinterpret_cast<uintptr_t>(&S) >> 4) % N];
    }
    static bool Holds(const TSlot& Slot, const TBaseElementStyle& S, uint64_t Stamp)
    {
        return Stamp && Slot.Style == &S && Slot.Stamp == Stamp;
    }
    static void Keep(TSlot& Slot, const TBaseElementStyle& S, uint64_t Stamp, const TAnswer& Answer)
    {
        Slot.Style = Stamp ? &S : nullptr;
        Slot.Stamp = Stamp;
        Slot.Answer = Answer;
    }

private:
    std::array<TSlot, N> FSlots {};
};

} // namespace qz

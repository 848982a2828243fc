#pragma once
// A queued element event: the element whose handlers run, the pointer
// target when it was queued, the event name and the shift state.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/graphics/uitypes.h"
#include "platform/text/ustring.h"

namespace qz {

class TElement;

struct TQzElementEvent {
    TElement* E = nullptr;
    TElement* Target = nullptr;
    plat::String Event;
    plat::TShiftState Shift;
};

using TQzElementEvents = std::vector<TQzElementEvent>;

// The document's queue of element events, which also keeps where each
// element it names stands in it: an element removed from the tree is
// dropped from a long queue by visiting its own entries only. Guarded by
// its owner's lock.
class TQzElementEventQueue {
public:
    void Push(TQzElementEvent Ev);
    // The entries naming E (as the element or the target) name nothing.
    void Forget(const TElement* E);
    void Clear();
    void Swap(TQzElementEventQueue& Other) noexcept;
    bool Empty() const { return FEvents.empty(); }
    // In order; the entries may be changed, never added or removed.
    const TQzElementEvents& Events() const { return FEvents; }
    TQzElementEvents& Events() { return FEvents; }

private:
    TQzElementEvents FEvents;
    std::unordered_multimap<const TElement*, uint32_t> FPlaces;
};

} // namespace qz

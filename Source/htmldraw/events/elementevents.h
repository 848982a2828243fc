#pragma once
// A queued element event: the element whose handlers run, the pointer
// target when it was queued, the event name and the shift state.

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

} // namespace qz

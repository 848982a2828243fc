#pragma once
// The mouse event object of a document, handed to element events and
// scripts: one per document, reused for every event.

#include <cstdint>

#include "platform/graphics/uitypes.h"
#include "platform/core/object.h"

namespace qz {

class TElement;

class TQzMouseEvent : public plat::TObject {
public:
    // 1 left, 2 middle, 3 right, 0 none.
    int32_t Button = 0;
    int32_t PageX = 0;
    int32_t ClientX = 0;
    int32_t PageY = 0;
    int32_t ClientY = 0;
    // The element the event was raised for; not owned.
    TElement* Target = nullptr;
    // No further event of the current dispatch runs.
    bool Stopped = false;
    plat::TShiftState Shift;

    void StopPropagation() { Stopped = true; }
};

} // namespace qz

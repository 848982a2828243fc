#pragma once
// What pointer input hands to dragging and sizing: the part that moves,
// resizes and drops elements registers these; with nothing registered a
// press on a draggable element or a resize edge starts nothing (the edge
// still shows its cursor).

#include <cstdint>
#include <functional>

#include "platform/uitypes.h"

namespace qz {

class TElement;

struct TQzDragSizingHooks {
    // A move while DragElement is set, at the page point.
    std::function<void(TElement* E, int X, int Y, plat::TShiftState State)> DragMove;
    // A move while SizingElement is set and the left button is down.
    std::function<void(TElement* E, int X, int Y)> SizingMove;
    // The cursor of a designer sizing handle.
    std::function<plat::TCursor(uint8_t Handle)> HandleCursor;
    // A press on a draggable element, a release that ends a drag, a press
    // on the sizing element (element-local point).
    std::function<void(TElement* E, int X, int Y)> BeginDrag, EndDrag, BeginSizing;
    // The size the user dragged becomes the element's style.
    std::function<void(TElement* E)> ApplyUserSize;
};

} // namespace qz

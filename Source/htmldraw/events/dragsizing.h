#pragma once
// What pointer input hands to dragging and sizing. A document starts with
// the element's own dragging, sizing and dropping (DefaultDragSizingHooks);
// a host may put others in their place. With a hook emptied a press on a
// draggable element or a resize edge starts nothing (the edge still shows
// its cursor).

#include <cstdint>
#include <functional>

#include "platform/graphics/geometry.h"
#include "platform/graphics/uitypes.h"

namespace qz {

class TElement;

struct TQzDragSizingHooks {
    // A move while DragElement is set, at the page point.
    std::function<void(TElement* E, int X, int Y, plat::TShiftState State)> DragMove;
    // A move while SizingElement is set and the left button is down.
    std::function<void(TElement* E, int X, int Y)> SizingMove;
    // The cursor of a designer sizing handle.
    std::function<plat::TCursor(uint8_t Handle)> HandleCursor;
    // A press on a draggable element, a release that ends a drag (it
    // clears efDrag and efDragMoved and may free E: a group tag goes).
    std::function<void(TElement* E, int X, int Y)> BeginDrag, EndDrag;
    // A press on the sizing element (element-local point).
    std::function<void(TElement* E, int X, int Y, plat::TShiftState Shift)> BeginSizing;
    // The size the user dragged becomes the element's style.
    std::function<void(TElement* E)> ApplyUserSize;
};

// The hooks that call the element's own BeginDrag, DragMove (through the
// document's DragOver), EndDrag, StartSizing, SizeTo and ApplyUserSize.
TQzDragSizingHooks DefaultDragSizingHooks();

// The designer handle of the rectangle R under (X, Y): 0 none, 1 top-left,
// 2 top, 3 top-right, 4 left, 5 right, 6 bottom-left, 7 bottom,
// 8 bottom-right.
uint8_t SizingHandleAt(const plat::TRectF& R, int X, int Y);
// The cursor that shows a handle (crDefault for 0 and unknown values).
plat::TCursor SizingHandleCursor(uint8_t Handle);

} // namespace qz

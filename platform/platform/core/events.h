#pragma once
// The event types of the platform's controls, as method pointers become
// std::function members: what a control calls when it is clicked, asked
// whether it may close, or gets mouse input. The type registry describes
// them (kind tkMethod) under their platform names, so that reflection can
// tell an event property by its type.

#include <cstdint>
#include <functional>

#include "platform/graphics/geometry.h"
#include "platform/core/object.h"
#include "platform/graphics/uitypes.h"

namespace plat {

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent
    = std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;

} // namespace plat

#pragma once
// Pointer and keyboard state as the platform's input events report it: the
// shift state (modifier keys, mouse buttons, a double click, touch) and the
// cursor a control shows.

#include <cstdint>

#include "platform/enumset.h"

namespace plat {

enum TShiftStateFlag : uint8_t {
    ssShift,
    ssAlt,
    ssCtrl,
    ssLeft,
    ssRight,
    ssMiddle,
    ssDouble,
    ssTouch,
    ssPen,
    ssCommand,
    ssHorizontal
};
using TShiftState = TEnumSet<TShiftStateFlag, uint16_t>;

// A cursor number; 0 is the control's default cursor.
using TCursor = int16_t;
inline constexpr TCursor crDefault = 0;

} // namespace plat

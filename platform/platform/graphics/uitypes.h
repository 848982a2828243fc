#pragma once
// The platform's cursor numbers and shift states, as hosts pass them to
// documents and documents hand them back for the host's cursor.

#include <cstdint>

#include "platform/core/enumset.h"

namespace plat {

// The built-in cursors are negative; crDefault is the control's own cursor.
// A host may add cursors of its own under positive numbers. -5 is not used.
enum TCursor : int16_t {
    crDefault = 0,
    crNone = -1,
    crArrow = -2,
    crCross = -3,
    crIBeam = -4,
    crSizeNESW = -6,
    crSizeNS = -7,
    crSizeNWSE = -8,
    crSizeWE = -9,
    crUpArrow = -10,
    crHourGlass = -11,
    crDrag = -12,
    crNoDrop = -13,
    crHSplit = -14,
    crVSplit = -15,
    crMultiDrag = -16,
    crSQLWait = -17,
    crNo = -18,
    crAppStart = -19,
    crHelp = -20,
    crHandPoint = -21,
    crSizeAll = -22,
    crSize = crSizeAll, // the older name
};

// Keys held and buttons pressed with a pointer or key event. Scripts see a
// shift state as the 16-bit pattern of its set, bit N for the item of
// ordinal N, so the order is fixed.
enum TShiftStateItem : uint8_t {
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
    ssHorizontal,
};
using TShiftState = TEnumSet<TShiftStateItem, uint16_t>;

} // namespace plat

#pragma once
// The plain canvas of the simple controls and of printing: integer
// coordinates, pixel-exact lines and rectangles without anti-aliasing, and
// the unit's start-up that makes it the controls' canvas class.

#include "qzcanvasgdi/canvasgdi.h"
#include "qzcanvasgdi/gdiunit.h"

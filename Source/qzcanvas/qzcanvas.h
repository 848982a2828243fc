#pragma once
// Umbrella header of the drawing model.

#include "qzcanvas/bitmapdata.h"

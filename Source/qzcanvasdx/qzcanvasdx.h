#pragma once
// The default canvas over the platform's drawing layer: the canvas and its
// start-up, fonts and font collections, paths, images, bitmaps, text
// objects and the recording and SVG canvases that measure with it.

#include "qzcanvasdx/bitmapdx.h"
#include "qzcanvasdx/canvasdx.h"
#include "qzcanvasdx/dxunit.h"
#include "qzcanvasdx/fontdx.h"
#include "qzcanvasdx/imagedx.h"
#include "qzcanvasdx/metacanvasdx.h"
#include "qzcanvasdx/pathdx.h"
#include "qzcanvasdx/textobjectdx.h"

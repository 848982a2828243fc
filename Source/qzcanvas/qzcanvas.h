#pragma once
// The drawing model: matrices, paint objects (brush, pen, font, image,
// bitmap, page), paths with SVG path data, the SVG writer and bitmap data.

#include "qzcanvas/bitmap.h"
#include "qzcanvas/bitmapdata.h"
#include "qzcanvas/brush.h"
#include "qzcanvas/canvasservices.h"
#include "qzcanvas/classhandle.h"
#include "qzcanvas/custompath.h"
#include "qzcanvas/drawtypes.h"
#include "qzcanvas/font.h"
#include "qzcanvas/image.h"
#include "qzcanvas/matrix.h"
#include "qzcanvas/metalist.h"
#include "qzcanvas/page.h"
#include "qzcanvas/path.h"
#include "qzcanvas/pen.h"
#include "qzcanvas/styletypes.h"
#include "qzcanvas/svgwriter.h"

#pragma once
// SVG content in documents: the SVG presentation properties and computed
// style, the svg root with its view box, containers, shapes with their
// fills, strokes, paint servers and clip paths, text, images and use, and
// HTML inside a drawing (foreignObject).

#include "qzsvg/svgbase.h"
#include "qzsvg/svgforeign.h"
#include "qzsvg/svgimage.h"
#include "qzsvg/svgroot.h"
#include "qzsvg/svgshapes.h"
#include "qzsvg/svgstyle.h"
#include "qzsvg/svgtext.h"
#include "qzsvg/svgunit.h"

#pragma once
// The drawing model: the abstract canvas with its scenes, state and class
// handle, the measuring canvas over the platform's font service, matrices,
// paint objects (brush, pen, font, image, bitmap, page), font collections
// and the named image list, paths with SVG path data, text runs and
// hyphenation, box shadows and the software blur, the display list with its
// records and stream, the recording canvas and its pages, paged exporters,
// document and image converters, the SVG writer and bitmap data, the
// reference canvas class the recording and SVG canvases measure with, and
// the SVG canvas.

#include "qzcanvas/bitmap/bitmap.h"
#include "qzcanvas/bitmap/bitmapdata.h"
#include "qzcanvas/bitmap/blurpixels.h"
#include "qzcanvas/paint/brush.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/canvas/canvasclass.h"
#include "qzcanvas/canvas/canvasscene.h"
#include "qzcanvas/canvas/canvasservices.h"
#include "qzcanvas/canvas/canvastypes.h"
#include "qzcanvas/canvasunit.h"
#include "qzcanvas/canvas/classhandle.h"
#include "qzcanvas/path/custompath.h"
#include "qzcanvas/export/docconverter.h"
#include "qzcanvas/canvas/drawtypes.h"
#include "qzcanvas/export/exporter.h"
#include "qzcanvas/paint/font.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzcanvas/text/hyphenation.h"
#include "qzcanvas/paint/image.h"
#include "qzcanvas/paint/imagelist.h"
#include "qzcanvas/path/matrix.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/record/metalist.h"
#include "qzcanvas/record/metapage.h"
#include "qzcanvas/record/metarecords.h"
#include "qzcanvas/record/metastream.h"
#include "qzcanvas/paint/page.h"
#include "qzcanvas/path/path.h"
#include "qzcanvas/paint/pen.h"
#include "qzcanvas/paint/rasterimage.h"
#include "qzcanvas/canvas/refcanvas.h"
#include "qzcanvas/paint/shadow.h"
#include "qzcanvas/canvas/styletypes.h"
#include "qzcanvas/svg/svgcanvas.h"
#include "qzcanvas/svg/svgwriter.h"
#include "qzcanvas/text/textruns.h"
#include "qzcanvas/text/textstyle.h"

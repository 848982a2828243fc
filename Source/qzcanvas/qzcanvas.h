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

#include "qzcanvas/bitmap.h"
#include "qzcanvas/bitmapdata.h"
#include "qzcanvas/blurpixels.h"
#include "qzcanvas/brush.h"
#include "qzcanvas/canvas.h"
#include "qzcanvas/canvasclass.h"
#include "qzcanvas/canvasscene.h"
#include "qzcanvas/canvasservices.h"
#include "qzcanvas/canvastypes.h"
#include "qzcanvas/canvasunit.h"
#include "qzcanvas/classhandle.h"
#include "qzcanvas/custompath.h"
#include "qzcanvas/docconverter.h"
#include "qzcanvas/drawtypes.h"
#include "qzcanvas/exporter.h"
#include "qzcanvas/font.h"
#include "qzcanvas/fontcollection.h"
#include "qzcanvas/hyphenation.h"
#include "qzcanvas/image.h"
#include "qzcanvas/imagelist.h"
#include "qzcanvas/matrix.h"
#include "qzcanvas/measurecanvas.h"
#include "qzcanvas/metacanvas.h"
#include "qzcanvas/metalist.h"
#include "qzcanvas/metapage.h"
#include "qzcanvas/metarecords.h"
#include "qzcanvas/metastream.h"
#include "qzcanvas/page.h"
#include "qzcanvas/path.h"
#include "qzcanvas/pen.h"
#include "qzcanvas/rasterimage.h"
#include "qzcanvas/refcanvas.h"
#include "qzcanvas/shadow.h"
#include "qzcanvas/styletypes.h"
#include "qzcanvas/svgcanvas.h"
#include "qzcanvas/svgwriter.h"
#include "qzcanvas/textruns.h"
#include "qzcanvas/textstyle.h"

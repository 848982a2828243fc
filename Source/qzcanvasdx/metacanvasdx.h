#pragma once
// The recording and SVG canvases of the default back end: they measure text
// with the default canvas, so that documents recorded or written as SVG are
// laid out as they show on screen.

#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/svg/svgcanvas.h"

namespace qz {

class TQzMetaCanvasDX : public TQzMetaCanvas {
public:
    static TQzCanvasClass RefCanvas(TQzCanvasClass Self);
    // Prints the recorded pages on the platform printer (see
    // QzPrintRecordedPages).
    bool Print(plat::TObject* PrintDialog, const plat::String& Title) override;
};

class TQzSVGCanvasDX : public TQzSVGCanvas {
public:
    static TQzCanvasClass RefCanvas(TQzCanvasClass Self);
};

} // namespace qz

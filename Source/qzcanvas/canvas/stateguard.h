#pragma once
// The canvas state saved for a scope: restored when the scope ends, also
// when painting inside it raises.

#include "qzcanvas/canvas/canvas.h"

namespace qz {

class TQzCanvasStateGuard {
public:
    explicit TQzCanvasStateGuard(TQzCanvas& C)
        : FCanvas(C)
    {
        FCanvas.SaveState();
    }
    ~TQzCanvasStateGuard() { FCanvas.RestoreState(); }
    TQzCanvasStateGuard(const TQzCanvasStateGuard&) = delete;
    TQzCanvasStateGuard& operator=(const TQzCanvasStateGuard&) = delete;

private:
    TQzCanvas& FCanvas;
};

} // namespace qz

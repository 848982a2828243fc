#pragma once
// Helpers the files of the replaced elements share.

#include <memory>

#include "htmlcss/style/elementstyle.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/paint/image.h"
#include "qzcanvas/path/path.h"

namespace qz::replaced {

// A CSS length that is set (present and not auto).
bool SizeSet(TBaseElementStyle& S, int PropID, const TMeasure& M);
// The image the cache keeps for a URL that gave nothing.
bool GaveNothing(const TQzImage& Image);
// There is no image, or its load failed.
bool NoImageOrFailed(const TQzImage* Image);

// Clips the canvas to Path while it lives (nothing when Path is nil); the
// state comes back also when painting raises.
class TClipScope {
public:
    TClipScope(TQzCanvas& C, std::unique_ptr<TQzPath> Path)
        : FCanvas(Path ? &C : nullptr)
    {
        if (FCanvas) {
            FCanvas->SaveState();
            FCanvas->IntersectClip(Path.get());
        }
    }
    ~TClipScope()
    {
        if (FCanvas)
            FCanvas->RestoreState();
    }
    TClipScope(const TClipScope&) = delete;
    TClipScope& operator=(const TClipScope&) = delete;

private:
    TQzCanvas* FCanvas;
};

} // namespace qz::replaced

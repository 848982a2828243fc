#pragma once
// Helpers the files of the replaced elements share.

#include <memory>
#include <optional>

#include "htmlcss/style/elementstyle.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/canvas/stateguard.h"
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
    {
        if (Path) {
            FState.emplace(C);
            C.IntersectClip(Path.get());
        }
    }

private:
    std::optional<TQzCanvasStateGuard> FState;
};

} // namespace qz::replaced

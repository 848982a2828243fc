#pragma once
// Helpers the files of the replaced elements share.

#include <memory>
#include <optional>

#include "htmlcss/style/elementstyle.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/canvas/stateguard.h"
#include "qzcanvas/paint/image.h"
#include "qzcanvas/path/path.h"

namespace qz {
class TElement;
}

namespace qz::replaced {

// A CSS length that is set (present and not auto).
bool SizeSet(TBaseElementStyle& S, int PropID, const TMeasure& M);
// The image the cache keeps for a URL that gave nothing.
bool GaveNothing(const TQzImage& Image);
// There is no image, or its load failed.
bool NoImageOrFailed(const TQzImage* Image);

// The broken-image box of E, an image that is missing, refused or could
// not be read: sized to hold its alt text on one line (false without alt
// text: the box keeps its 16 px), and the text drawn in it.
bool AltBoxSize(TElement& E, float& Width, float& Height);
void DrawAltText(TElement& E, const plat::TRectF& Box);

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

/*
 * Tracks which device pixels of a frame need painting. Init resets the scene, after which
 * AddUpdateRect collects dirty rectangles and ExpandUpdateRects widens those held.
 * AddScrollUpdateRects uses both, and it widens before it adds, so that the new strips keep their
 * exact size.
 */
#include "qzcanvas/canvas/canvasscene.h"

#include <algorithm>
#include <cstdlib>

#include "qzutils/rectutils.h"

namespace qz {

void TQzCanvasScene::Init(const plat::TRect& AViewPort, plat::TObject* ACanvas)
{
    *this = TQzCanvasScene {};
    Canvas = ACanvas;
    ViewPort = AViewPort;
    ClipRect = AViewPort;
}

void TQzCanvasScene::AddUpdateRect(const plat::TRect& R)
{
    if (R.IsEmpty() || !RectsOverlap(R, ViewPort) || RectIntersection(R, ViewPort).IsEmpty())
        return;
    // A larger R does not replace smaller rectangles it covers, so held rectangles may overlap.
    for (const plat::TRect& u : UpdateRects)
        if (RectInsideRect(R, u))
            return;
    UpdateRects.push_back(R);
    // ClipRect starts as the view, so it grows just when R reaches past an edge.
    ClipRect = plat::TRect(std::min(ClipRect.Left, R.Left), std::min(ClipRect.Top, R.Top),
        std::max(ClipRect.Right, R.Right), std::max(ClipRect.Bottom, R.Bottom));
}

void TQzCanvasScene::ExpandUpdateRects(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom)
{
    for (plat::TRect& r : UpdateRects) {
        r.Left = std::max(ViewPort.Left, r.Left - ALeft);
        r.Top = std::max(ViewPort.Top, r.Top - ATop);
        r.Right = std::min(ViewPort.Right, r.Right + ARight);
        r.Bottom = std::min(ViewPort.Bottom, r.Bottom + ABottom);
    }
}

void TQzCanvasScene::AddScrollUpdateRects(
    int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t Stride, uint8_t** psrc, uint8_t** pdest)
{
    auto advance = [](uint8_t** p, int64_t bytes) {
        if (p && *p)
            *p += bytes;
    };
    const int64_t rowBytes = std::llabs(int64_t(Stride));
    // Pixels are 4 bytes. A dirty span 10..20 scrolled by 5 becomes 10..25, covering its old and
    // its new place.
    if (dx > 0) {
        advance(pdest, 4 * int64_t(dx));
        ExpandUpdateRects(0, 0, dx, 0);
    } else if (dx < 0) {
        advance(psrc, 4 * -int64_t(dx));
        ExpandUpdateRects(-dx, 0, 0, 0);
    }
    if (dy > 0) {
        // Moving content down shifts the destination by dy rows in top-down memory; bottom-up, the
        // source skips them instead.
        advance(Stride > 0 ? pdest : psrc, int64_t(dy) * rowBytes);
        ExpandUpdateRects(0, 0, 0, dy);
    } else if (dy < 0) {
        advance(Stride > 0 ? psrc : pdest, -int64_t(dy) * rowBytes);
        ExpandUpdateRects(0, -dy, 0, 0);
    }
    if (dx > 0)
        AddUpdateRect(plat::TRect(0, 0, dx, Height));
    else if (dx < 0)
        AddUpdateRect(plat::TRect(Width + dx, 0, Width, Height));
    if (dy > 0)
        AddUpdateRect(plat::TRect(0, 0, Width, dy));
    else if (dy < 0)
        AddUpdateRect(plat::TRect(0, Height + dy, Width, Height));
}

} // namespace qz

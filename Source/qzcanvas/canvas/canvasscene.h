#pragma once
// The frame a canvas paints: the device it draws into, the view and the
// dirty rectangles, the document offset, zoom and scroll.

#include <cstdint>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/core/object.h"

namespace qz {

struct TQzCanvasScene {
    plat::TObject* Canvas = nullptr; // the back end's drawing surface; not owned
    uintptr_t Window = 0;
    // Device rectangles of the view and of the area that needs painting.
    plat::TRect ViewPort;
    plat::TRect ClipRect;
    // Dirty rectangles; empty means the whole ClipRect.
    std::vector<plat::TRect> UpdateRects;
    float OffsetX = 0, OffsetY = 0; // added to the view origin
    float Scale = 1; // the document's zoom
    float ScrollX = 0, ScrollY = 0; // device pixels scrolled since the last frame
    plat::TObject* Bitmap = nullptr; // an off-screen bitmap of the back end; not owned
    bool EditorMode = false;

    // A scene of the whole view, at zoom 1, without update rectangles.
    void Init(const plat::TRect& AViewPort, plat::TObject* ACanvas);
    // Appends R as given unless it is empty, does not overlap the view with
    // some area, or lies within an update rectangle already held; ClipRect
    // grows to cover it.
    void AddUpdateRect(const plat::TRect& R);
    // Grows every update rectangle by the amounts, within the view.
    void ExpandUpdateRects(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom);
    // Prepares the scroll of a Width x Height buffer of 32-bit pixels whose
    // content moves by (dx, dy): moves the block-copy pointers (each may be
    // null), widens the update rectangles and adds the uncovered strips. A
    // Stride of 0 or less means rows run bottom-up in memory.
    void AddScrollUpdateRects(
        int32_t dx, int32_t dy, int32_t Width, int32_t Height, int32_t Stride, uint8_t** psrc, uint8_t** pdest);
};

} // namespace qz

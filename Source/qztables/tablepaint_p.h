#pragma once
// Painting helpers shared by the table's unpaged and paged painting.

#include "htmldraw/element/element.h"

namespace qz::tables {

// The opacity a box paints with: its own times its parent's as painted.
// Backgrounds of rows and cells are painted before the rows themselves set
// it.
inline void SetPaintOpacity(TElement& E)
{
    TElementStyle* s = E.Style();
    TElement* p = E.Parent();
    if (s && p && p->Style())
        s->CalculatedOpacity = s->Opacity() * p->Style()->CalculatedOpacity;
}

// Restores a box's margin rectangle (and the rectangles derived from it)
// when painting with a stand-in box is over, also when painting raises.
struct TOuterRectGuard {
    TElement& E;
    plat::TRectF Saved;
    explicit TOuterRectGuard(TElement& AE) : E(AE), Saved(AE.FOuterRect) { }
    ~TOuterRectGuard()
    {
        E.FOuterRect = Saved;
        E.CalcRects();
    }
    TOuterRectGuard(const TOuterRectGuard&) = delete;
    TOuterRectGuard& operator=(const TOuterRectGuard&) = delete;
};

} // namespace qz::tables

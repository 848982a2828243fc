// A stand-in for the rounded-corner path of the element painter, which
// replaces this file: all corners take the largest radius.

#include "htmldraw/document/document.h"
#include "htmldraw/element/element.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/path/path.h"

namespace qz {

std::unique_ptr<TQzPath> TElement::CreateRadiusPath(const plat::TRectF& R, bool AForClip)
{
    std::unique_ptr<TQzPath> p = Document->CanvasClass()->PathClass()->Create(AForClip);
    p->SetFillModeWinding(true);
    float rx = 0, ry = 0;
    Style()->MaxBorderRadiusXY(rx, ry);
    p->AddRoundRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top, rx, ry);
    return p;
}

} // namespace qz

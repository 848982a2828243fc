// A row's height is sized by dragging its bottom edge, except where a cell
// spanning rows covers that edge: there the drag would size a row the
// cell belongs to only in part.

#include "qztables/tablerow.h"

namespace qz {

void TTableRow::BeginSizing(bool Horizontal, bool Vertical, float X, float Y)
{
    if (CanSizeAt(X, Y, RealLeft(), RealTop()))
        TElement::BeginSizing(Horizontal, Vertical, X, Y);
}

} // namespace qz

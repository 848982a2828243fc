// The nearest caret position of a point beside a table, or between its
// cells, is looked for in the row level with the point: the table's own
// flow holds its rows, not their text.

#include "qztables/tableelement.h"
#include "qztables/tablerow.h"

namespace qz {

TQzLineBlock* TTableElement::GetNearestLineBlockAt(float X, float Y)
{
    // Rows are placed relative to the table's content corner.
    const float y = Y - RealTop() - FOuterRect.Top - TopDelta();
    for (int i = 0; i < FRowCount; ++i)
        if (TTableRow* r = Row(i); r && r->OuterRect().Top <= y && y <= r->OuterRect().Bottom)
            return r->GetNearestLineBlockAt(X, Y);
    return TElement::GetNearestLineBlockAt(X, Y);
}

} // namespace qz

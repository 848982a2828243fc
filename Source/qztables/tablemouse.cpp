// The table's part of pointer moves: the designer's marks for adding a row
// (left of the rows' bottom edges) or a column (above the column
// boundaries), and no row sizing cursor where a row-spanning cell covers
// the edge.

#include <cmath>

#include "htmldraw/document/document.h"
#include "htmldraw/events/mouseevent.h"
#include "qztables/tableelement.h"

namespace qz {

namespace {

// Pointer moves over a table run the base element's handling first, then work out which add mark
// lies under the pointer. AddRowMark and AddColMark hold the result: -1 for none, 0 for the
// leading edge, i + 1 for the bottom edge of row i. A table row also runs the base handling first,
// then may put the document's cursor back to the default; that order lets its choice win.
bool Within(float V, float Low, float High)
{
    return V >= Low && V <= High;
}

} // namespace

bool TTableElement::UpdateAddMarks(int X, int Y, plat::TShiftState State, bool Outside, const TQzDrawInfo& DI)
{
    TElementStyle* s = Style();
    TQzDocument* doc = Document;
    if (!s || !doc || Outside)
        return false;
    TQzDrawInfo C = DI;
    CalcDrawOrigin(C);
    const float x = float(X), y = float(Y);
    const bool overX = s->OverflowX() == eoVisible || Within(x - C.CX - FOuterRect.Left, 0, CalcWidth());
    const bool overY = s->OverflowY() == eoVisible || Within(y - C.CY - FOuterRect.Top, 0, CalcHeight());
    if (!overX || !overY)
        return false;
    // The marks stay as they were while a button is held.
    if (!doc->DesignerGrid || State.Contains(plat::ssLeft) || State.Contains(plat::ssRight))
        return AddRowMark >= 0 || AddColMark >= 0;
    const int oldRow = AddRowMark, oldCol = AddColMark;
    // Both marks are cleared before the search, so at most one of them is set afterwards.
    AddRowMark = AddColMark = -1;
    AddContentOffset(C.CX, C.CY);
    if (doc->Options.Contains(qoAddRowMarks) && Within(x, C.CX - 20, C.CX + 8)) {
        if (Within(y, C.CY - 2, C.CY + 10))
            AddRowMark = 0;
        else
            for (int i = 0; i < FRowCount; ++i) {
                TTableRow* r = Row(i);
                // CalcDrawOrigin changes its argument, so each row starts from a fresh copy of the
                // table's content origin.
                TQzDrawInfo D = C;
                r->CalcDrawOrigin(D);
                // The first row in reach wins: with bottoms at 50 and 62, a pointer at 56 marks
                // the upper one.
                if (std::abs(y - (D.CY + r->OuterRect().Bottom)) <= 10) {
                    AddRowMark = i + 1;
                    break;
                }
            }
    }
    // Near the top left corner a row mark takes precedence over a column mark.
    if (AddRowMark < 0 && Columns && doc->Options.Contains(qoAddColMarks) && Within(y, C.CY - 10, C.CY))
        for (int i = 0; i <= int(FColCount) && i <= Columns->Count(); ++i)
            if (std::abs(C.CX + Columns->ColumnOffset(i, 1) - x) <= 8) {
                AddColMark = i;
                break;
            }
    // Repaints only on a change, not on every move.
    if (AddRowMark != oldRow || AddColMark != oldCol)
        doc->NeedRepaint = true;
    if (AddRowMark < 0 && AddColMark < 0)
        return false;
    // A click adds the row or column: the editor reads the active table.
    doc->ActiveTable = this;
    if (doc->Event)
        doc->Event->Target = this;
    return true;
}

bool TTableElement::MouseMove(int X, int Y, plat::TShiftState State, bool Outside, const TQzDrawInfo& DI)
{
    const bool result = TElement::MouseMove(X, Y, State, Outside, DI);
    // The mark's result is dropped; callers get the base element's answer.
    UpdateAddMarks(X, Y, State, Outside, DI);
    return result;
}

void TTableElement::MouseEnter(int X, int Y, plat::TShiftState Shift)
{
    TElement::MouseEnter(X, Y, Shift);
    if (Document && Document->DesignerGrid)
        Document->NeedRepaint = true;
}

void TTableElement::MouseLeave(int X, int Y, plat::TShiftState Shift)
{
    TElement::MouseLeave(X, Y, Shift);
    if (Document && Document->DesignerGrid)
        Document->NeedRepaint = true;
}

bool TTableRow::MouseMove(int X, int Y, plat::TShiftState State, bool Outside, const TQzDrawInfo& DI)
{
    const bool result = TElement::MouseMove(X, Y, State, Outside, DI);
    KeepSizingCursorOffSpans(X, Y, DI);
    return result;
}

// Returns true only when it has reset the cursor.
bool TTableRow::KeepSizingCursorOffSpans(int X, int Y, const TQzDrawInfo& DI)
{
    TElementStyle* s = Style();
    TQzDocument* doc = Document;
    if (!s || !doc || !doc->EnableResize())
        return false;
    const TElementResize r = s->Resize();
    if (r != erBoth && r != erVertical)
        return false;
    // With the edge at 200, only Y from 196 to 204 goes on, and only where CanSizeAt refuses
    // sizing.
    if (std::abs(float(Y) - (DI.CY + FOuterRect.Bottom)) >= 5 || CanSizeAt(float(X), float(Y), DI.CX, DI.CY))
        return false;
    doc->Cursor = plat::crDefault;
    return true;
}

} // namespace qz

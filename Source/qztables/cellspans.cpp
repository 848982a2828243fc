// Merging and splitting cells through their column and row spans.

#include <algorithm>

#include "htmlcss/sheet/csssection.h"
#include "htmldraw/document/document.h"
#include "qztables/tableelement.h"
#include "qztables/tableparts_p.h"

namespace qz {

namespace {

using tables::NewElement;
using tables::NewText;
using tables::WriteSpanAttribute;

// Where a cell for column Col goes in row R: after the last cell starting
// before it (nil: as the first child).
TTableCell* CellBefore(const TTableRow& R, int Col)
{
    TTableCell* before = nullptr;
    // Goes by the Col fields, not by child positions: with cells at columns 0, 1 and 3, Col 3
    // gives the one at 1. Nodes that are not cells are passed over.
    for (TQzNode* n = R.Count() > 0 ? R.GetNode(0) : nullptr; n; n = n->NextSibling())
        if (auto* c = dynamic_cast<TTableCell*>(n); c && c->Col < Col)
            before = c;
    return before;
}

void InsertAfterOrFirst(TTableRow& R, TTableCell* After, TTableCell* Cell)
{
    if (After)
        R.InsertAfter(After, Cell);
    else
        R.AppendChild(Cell);
}

} // namespace

TTableCell* TTableCell::NewSibling(plat::StringView ATag, bool CopyStyle)
{
    // An empty ATag keeps this cell's own tag. The new cell is not yet in a row; the caller
    // inserts it.
    TTableCell* c = tables::NewCell(ATag.empty() ? plat::StringView(Tag()) : ATag, u"");
    if (CopyStyle && SelfStyleSheet() && HasAttribute(u"style"))
        c->SetAttr(u"style", SelfStyle());
    return c;
}

void TTableCell::CopyDeclarationsTo(TTableCell& Target, std::initializer_list<plat::StringView> Names)
{
    if (!SelfStyleSheet() || SelfStyleSheet()->Sections().Count() == 0)
        return;
    // Only the first section of the cell's own style is read, and a name it lacks leaves the
    // target's declaration alone.
    TCSSSection* own = SelfStyleSheet()->Sections()[0];
    for (plat::StringView name : Names)
        if (const PCSSValue v = own->ItembyName(name))
            Target.AddCSS(CSSValueAsString(*v), true, 0);
}

void TTableCell::TakeContentOf(TTableCell& Other, bool BlankBefore)
{
    // With BlankBefore, "a" and "b" become "a ", a br and "b"; the blank is added only if the last
    // node is text. The callers delete Other afterwards.
    if (BlankBefore)
        if (TQzNode* last = Last(); last != this && last->Tag().empty() && last->TagType != THTMLTokenType::htComment)
            last->SetContent(last->Content() + u" ");
    Add(NewElement(u"br"));
    Other.MoveChildrento(this, -1);
}

// ---------------------------------------------------------------------------
// Column span

void TTableCell::SetColSpan(int Value)
{
    TTableElement* t = Table();
    // ApplyColSpan leaves AfterStructureEdit to its caller; it is skipped when nothing changed.
    if (ApplyColSpan(Value) && t)
        t->AfterStructureEdit();
}

bool TTableCell::ApplyColSpan(int Value)
{
    TTableElement* t = Table();
    if (!t) {
        // Outside a table only the field and attribute change.
        const int v = std::clamp(Value, 1, 1024);
        FColSpan = uint16_t(v);
        WriteSpanAttribute(*this, u"colspan", v);
        return false;
    }
    t->EnsurePrepared();
    // Limited to the columns from Col on: in a table of 5 columns a cell at column 3 spans 2 at
    // most. Zero, negative and unchanged values end here.
    const int v = std::min(Value, t->ColCount() - int(Col));
    if (v < 1 || v == ColSpan())
        return false;
    if (v > ColSpan())
        GrowColSpan(v);
    else
        ShrinkColSpan(v);
    // Written after the neighbours were changed, because GrowColSpan and ShrinkColSpan take the
    // old span from ColSpan().
    FColSpan = uint16_t(v);
    WriteSpanAttribute(*this, u"colspan", v);
    return true;
}

void TTableCell::GrowColSpan(int NewSpan)
{
    TTableElement& t = *Table();
    const int first = Row();
    const int last = std::min(first + RowSpan(), t.RowCount()) - 1;
    for (int r = first; r <= last; ++r) {
        // Going from 1 to 4 needs 3 columns: a neighbour of span 2 is swallowed and leaves 1, then
        // one of span 3 is narrowed to 2 and the row is done.
        int need = NewSpan - ColSpan();
        TTableCell* n = t.GetCells(Col + ColSpan(), r);
        if (!n)
            continue;
        // The merged cell keeps the right border of the area it covers now.
        n->CopyDeclarationsTo(
            *this, { u"border-right", u"border-right-width", u"border-right-color", u"border-right-style" });
        TQzNode* next = nullptr;
        for (TQzNode* x = n; x && need > 0; x = next) {
            // Read first, since x may be deleted below.
            next = x->NextSibling();
            auto* cell = dynamic_cast<TTableCell*>(x);
            if (!cell)
                continue;
            if (cell->ColSpan() > need) {
                cell->FColSpan = uint16_t(cell->ColSpan() - need);
                WriteSpanAttribute(*cell, u"colspan", cell->ColSpan());
                break;
            }
            TakeContentOf(*cell, true);
            need -= cell->ColSpan();
            cell->Parent()->DeleteChild(cell);
        }
    }
}

void TTableCell::ShrinkColSpan(int NewSpan)
{
    TTableElement& t = *Table();
    const int first = Row();
    const int last = std::min(first + RowSpan(), t.RowCount()) - 1;
    // Every row the cell covers gets cells of its own for the columns it
    // gives up, right after this cell (its own row) or after the cell
    // before its columns (the rows below).
    for (int r = first; r <= last; ++r) {
        TTableRow* row = t.Row(r);
        if (!row)
            continue;
        TTableCell* after = r == first ? this : CellBefore(*row, Col);
        // A cell at column 2 shrinking from 4 to 1 gets new cells at 3, 4 and 5; moving the
        // insertion point along keeps them in that order.
        for (int col = Col + NewSpan; col < Col + ColSpan(); ++col) {
            TTableCell* c = NewSibling(u"", true);
            c->Col = uint16_t(col);
            InsertAfterOrFirst(*row, after, c);
            c->Add(NewText(u" "));
            after = c;
        }
    }
}

// ---------------------------------------------------------------------------
// Row span

void TTableCell::SetRowSpan(int Value)
{
    TTableElement* t = Table();
    if (ApplyRowSpan(Value) && t)
        t->AfterStructureEdit();
}

bool TTableCell::ApplyRowSpan(int Value)
{
    TTableElement* t = Table();
    if (!t) {
        WriteSpanAttribute(*this, u"rowspan", std::max(Value, 1));
        return false;
    }
    t->EnsurePrepared();
    // At most the rows from this one down: in row 4 of 6, counted from 0, the span can be 2.
    int v = std::min(Value, t->RowCount() - Row());
    if (v <= 0 || v == RowSpan())
        return false;
    if (v < RowSpan())
        ShrinkRowSpan(v);
    else if (!GrowRowSpan(v))
        return false;
    // A cell over all columns never spans rows: the rows below go instead
    // (never the table: this cell's row stays).
    if (Col == 0 && ColSpan() == t->ColCount() && v > 1) {
        // The rows below move up after a removal, so the same index is removed again: a span of 3
        // removes row + 1 twice.
        const int row = Row();
        for (int i = 1; i < v; ++i)
            t->RemoveRow(row + 1);
        v = 1;
    }
    // Written last, because both helpers read the old span through RowSpan().
    WriteSpanAttribute(*this, u"rowspan", v);
    return true;
}

void TTableCell::ShrinkRowSpan(int NewSpan)
{
    TTableElement& t = *Table();
    const int top = Row();
    // Works from the bottom up and never reaches the cell's own row: from row 2, shrinking 4 to 2
    // fills rows 5 and 4.
    for (int r = top + RowSpan() - 1, n = RowSpan() - NewSpan; n > 0 && r > top; --r, --n) {
        TTableRow* row = t.Row(r);
        if (!row)
            continue;
        TTableCell* c = NewSibling(u"td", true);
        if (ColSpan() > 1) {
            c->FColSpan = ColSpan();
            WriteSpanAttribute(*c, u"colspan", ColSpan());
        }
        InsertAfterOrFirst(*row, CellBefore(*row, Col), c);
    }
}

bool TTableCell::GrowRowSpan(int NewSpan)
{
    TTableElement& t = *Table();
    const int top = Row();
    const int from = top + RowSpan();
    const int to = std::min(top + NewSpan, t.RowCount());
    // The cells below must line up with this cell's columns.
    TTableCell* lastBelow = nullptr;
    // The rows are checked before the first edit, so a refusal leaves the cells as they were. A
    // cell of another width, or one that starts at another column, refuses.
    for (int r = from; r < to; ++r)
        if (TTableCell* b = t.GetCells(Col, r)) {
            if (b->ColSpan() != ColSpan() || b->Col != Col)
                return false;
            lastBelow = b;
        }
    if (lastBelow)
        lastBelow->CopyDeclarationsTo(
            *this, { u"border-bottom", u"border-bottom-width", u"border-bottom-color", u"border-bottom-style" });
    int d = NewSpan - RowSpan();
    for (int r = from; r < to && d > 0;) {
        TTableCell* b = t.GetCells(Col, r);
        if (!b) {
            ++r;
            continue;
        }
        // Read before b is deleted, as the step to the next row needs it. Growing from 1 to 4, d
        // starts at 3, and cells of span 2 and 1 bring it to 0.
        const int span = b->RowSpan();
        if (d < span) {
            WriteSpanAttribute(*b, u"rowspan", span - d);
            break;
        }
        d -= span;
        // An empty cell is not merged, or it would still add a br.
        if (b->Count() > 0)
            TakeContentOf(*b, false);
        b->Parent()->DeleteChild(b);
        r += span;
    }
    return true;
}

} // namespace qz

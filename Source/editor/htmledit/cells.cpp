// Merging a rectangle of selected cells into one and splitting a spanning
// cell again; the report of tracked changes.

#include "htmldraw/document/docselection.h"
#include "htmledit/htmleditor.h"
#include "htmlpars/text/escaping.h"
#include "qztables/tablecell.h"
#include "qztables/tableelement.h"

namespace qz {

namespace {

// Merges and splits table cells by changing their spans, and lists the tracked changes as an HTML
// fragment. Both cell commands climb from the selection's ends to the enclosing cells and finish
// their checks before DocChanged, so a refused command changes nothing; SetModified and Refresh
// close a successful one. The report only reads the document.
TTableCell* CellOf(TElement* E)
{
    for (TElement* e = E; e; e = e->Parent())
        if (auto* c = dynamic_cast<TTableCell*>(e))
            return c;
    return nullptr;
}

} // namespace

void THtmlEditor::MergeSelectedCells()
{
    if (!FDoc || !FDoc->Selection)
        return;
    TDocSelection& sel = *FDoc->Selection;
    if (sel.Empty() || !sel.CellMode)
        return;
    TTableCell* c1 = CellOf(sel.RealStartElement());
    TTableCell* c2 = CellOf(sel.RealEndElement());
    if (!c1 || !c2)
        return;
    TTableElement* table = c1->Table();
    if (!table)
        return;
    // The far edges are inclusive: a last cell in row 3 with a row span of 2 gives r2 = 4.
    const int r1 = c1->Row(), r2 = c2->Row() + c2->RowSpan() - 1;
    const int x1 = c1->Col, x2 = c2->Col + c2->ColSpan() - 1;
    // A cell that reaches out of the rectangle would be cut: no merge.
    for (int row = r1; row <= r2; ++row)
        for (int x = x1; x <= x2; ++x) {
            TTableCell* k = table->GetCells(x, row);
            if (!k)
                continue;
            // Cells starting in the last cell's column or row must also have its span there. If
            // the last cell spans two columns, a cell of one column above it leaves a ragged edge
            // and stops the merge.
            if (k->Col + k->ColSpan() - 1 > x2 || (k->Col == c2->Col && k->ColSpan() != c2->ColSpan())
                || k->Row() + k->RowSpan() - 1 > r2 || (k->Row() == c2->Row() && k->RowSpan() != c2->RowSpan()))
                return;
        }
    DocChanged(table, eopOther);
    const int rows = sel.SelectedRows(), cols = sel.SelectedCols();
    if (rows < 2 || cols < 2) {
        // In a single row, a first cell at column 1 and a last one at column 3 spanning 2 give 3 +
        // 2 - 1 = 4.
        if (rows == 1)
            c1->SetColSpan(c2->Col + c2->ColSpan() - c1->Col);
        else if (cols == 1)
            c1->SetRowSpan(c2->Row() + c2->RowSpan() - c1->Row());
    } else {
        // Each row's first cell is widened before the top one grows downwards, while the lower
        // rows can still have their own cell at x1.
        for (int row = r1; row <= r2; ++row)
            if (TTableCell* k = table->GetCells(x1, row))
                k->SetColSpan(x2 - x1 + 1);
        if (TTableCell* k = table->GetCells(x1, r1))
            k->SetRowSpan(r2 - r1 + 1);
    }
    SetModified(true);
    Refresh(true);
}

void THtmlEditor::UnMergeSelectedCell()
{
    if (!FDoc || !FDoc->Selection)
        return;
    TDocSelection& sel = *FDoc->Selection;
    if (!sel.CellMode || sel.SelectedRows() > 1 || sel.SelectedCols() > 1)
        return;
    TTableCell* c = CellOf(sel.RealStartElement());
    if (!c || !c->Table())
        return;
    const int rs = c->RowSpan(), cs = c->ColSpan();
    if (rs == 1 && cs == 1)
        return;
    TTableElement* table = c->Table();
    DocChanged(table, eopOther);
    // Place and spans are read beforehand, because the calls below change them.
    const int x = c->Col, row0 = c->Row();
    c->SetRowSpan(1);
    if (cs > 1)
        for (int row = row0; row < row0 + rs; ++row)
            if (TTableCell* k = table->GetCells(x, row); k && k->ColSpan() == cs)
                k->SetColSpan(1);
    SetModified(true);
    Refresh(true);
}

plat::String THtmlEditor::ChangesReport()
{
    plat::String r = u"<body>";
    if (!FDoc)
        return r + u"</body>";
    // Walks in document order, so a mark nested in another gets its own entry. An element with
    // both classes is reported as added.
    for (TElement* e = FDoc.get(); e; e = e->NextElement()) {
        if (e->IsText())
            continue;
        const bool added = e->HasClass(u"_added");
        if (!added && !e->HasClass(u"_deleted"))
            continue;
        // The author and the text are the page's: they are shown as text,
        // never read as markup of the report.
        plat::String text = e->InnerText();
        // The cut to 200 comes before escaping, so it cannot split an escaped character.
        if (text.size() > 200)
            text.resize(200);
        r += plat::String(u"<a href=\"#\" class=\"") + (added ? u"added" : u"deleted") + u"\" pos=\""
            + plat::IntToStr(e->AbsoluteLinePosition()) + u"\"><span class=\"author\">"
            + EscapeHTMLText(e->GetAttribute(u"title")) + u"</span><br><i class=\"fa "
            + (added ? u"fa-pencil-square-o" : u"fa-scissors") + u"\"></i> <span class=\"content\">"
            + EscapeHTMLText(text) + u"</span></a>";
    }
    return r + u"</body>";
}

} // namespace qz

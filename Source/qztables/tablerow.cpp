// The table row: its cells by column, the heights of its row-spanning
// cells, cell moves, and its style fix-ups.

#include "qztables/tablerow.h"

#include <algorithm>

#include "htmldraw/document/document.h"
#include "htmldraw/style/elementstyle.h"
#include "qztables/tableelement.h"

namespace qz {

TTableRow::TTableRow()
{
    if (TElementStyle* s = Style())
        s->SetDisplay(dsTableRow);
}

TTableRow::~TTableRow()
{
    // The listing is tracked apart from Table, which SetParent may already have cleared, so a row
    // taken out of its table is still struck from the list.
    if (FListedIn)
        FListedIn->ForgetRow(this);
}

TQzNodeClass TTableRow::ClassType() const
{
    return ElementClassOf<TTableRow>();
}

void TTableRow::SetParent(TQzNode* Value)
{
    TElement::SetParent(Value);
    // The table is known only while the row stands inside it.
    if (Table && !(Value && (Value == Table || Value->HasAsParent(Table))))
        Table = nullptr;
}

// Index is a grid column, not a child position: a cell with Col 2 and ColSpan 3 answers for 2, 3
// and 4. A column that none of the row's own cells covers gives nil.
TTableCell* TTableRow::Cells(int Index) const
{
    for (TQzNode* n = Count() > 0 ? GetNode(0) : nullptr; n; n = n->NextSibling())
        if (auto* c = dynamic_cast<TTableCell*>(n); c && c->Col <= Index && Index <= c->Col + c->ColSpan() - 1)
            return c;
    return nullptr;
}

TTableCell* TTableRow::AddCell(const plat::String& CellHTML)
{
    auto* cell = new TTableCell();
    cell->SetTag(u"td");
    Add(cell);
    cell->SetInnerHTML(CellHTML);
    StyleChanged(true);
    return cell;
}

float TTableRow::MaxSpanHeight() const
{
    float h = ContentHeight;
    for (float v : SpanHeights)
        h = std::max(h, v);
    return h;
}

float TTableRow::GetSpanHeight(int ARowSpan) const
{
    // Slot 0 belongs to a span of 2, so a span of 1 gives -1 and reads as 0, as does a span never
    // stored.
    const int i = ARowSpan - 2;
    return i >= 0 && size_t(i) < SpanHeights.size() ? SpanHeights[size_t(i)] : 0.0f;
}

void TTableRow::SetSpanHeight(int ARowSpan, float Value)
{
    if (ARowSpan < 2)
        return;
    // Storing span 4 first grows the list to three entries, the skipped spans reading 0.
    if (SpanHeights.size() < size_t(ARowSpan - 1))
        SpanHeights.resize(size_t(ARowSpan - 1), 0.0f);
    SpanHeights[size_t(ARowSpan - 2)] = Value;
}

void TTableRow::MoveCell(int Index, int NewIndex)
{
    TTableCell* c = Cells(Index);
    TTableCell* t = Cells(NewIndex);
    if (!c || !t || c == t)
        return;
    const int from = Nodes().IndexOf(c);
    const int to = Nodes().IndexOf(t);
    // Taken before the loop, which shifts t's own column too.
    const int col = t->Col;
    // The cells between keep consecutive columns.
    const int step = from > to ? 1 : -1;
    // Moving column 2 onto column 0 among single-column cells turns 0 and 1 into 1 and 2; moving 0
    // onto 2 turns 1 and 2 into 0 and 1. The moved cell itself is left out.
    for (int i = std::min(from, to) + (from > to ? 0 : 1); i <= std::max(from, to) - (from > to ? 1 : 0); ++i)
        if (auto* b = dynamic_cast<TTableCell*>(GetNode(i)))
            b->Col = uint16_t(b->Col + step);
    c->Col = uint16_t(col);
    MoveNode(c, t);
    if (Document)
        Document->IndexesStale = true;
}

bool TTableRow::CalcStyle(TCSSStyleSheet& Styles)
{
    TElementStyle* S = Style();
    // Read before the cascade runs, for the comparison at the end.
    const TDisplayStyle old = S ? S->Display() : dsNone;
    const bool result = TElement::CalcStyle(Styles);
    if (!S)
        return result;
    // The table is the row's container or, with a row group between, that group's container.
    if (!Table) {
        if (auto* t = dynamic_cast<TTableElement*>(FContainer))
            Table = t;
        else if (FContainer && FContainer != this)
            Table = dynamic_cast<TTableElement*>(FContainer->FContainer);
    }
    if (!Table) {
        S->SetDisplay(dsBlock);
        return result;
    }
    // Rows take no width, and no percentage height.
    TCSSproperties drop;
    drop.Include(cspWidth);
    if (S->Height().Relative())
        drop.Include(cspHeight);
    S->DeleteProps(drop);
    // A hidden row stays hidden; other display values give way to the table row.
    if (S->Display() != dsNone)
        S->SetDisplay(dsTableRow);
    if (S->Display() != old)
        Table->TableFlags.Include(tfNeedPrepare);
    return result;
}

} // namespace qz

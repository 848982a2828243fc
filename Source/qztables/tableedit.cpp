// Editing the table's structure: rows and columns inserted and deleted with
// their spans kept consistent, column counts, colspan clean-up, column
// moves and column styles. Every operation checks its arguments before it
// changes anything, so a failed edit leaves the table as it was.

#include <algorithm>
#include <set>
#include <utility>

#include "htmldraw/document/document.h"
#include "htmldraw/style/elementstyle.h"
#include "platform/core/exceptions.h"
#include "qztables/tableelement.h"
#include "qztables/tableparts_p.h"

namespace qz {

using tables::ColElementSpan;
using tables::NewCell;
using tables::NewElement;
using tables::WriteSpanAttribute;

namespace {

// Notice kinds passed up through NotifyChange.
constexpr int kColumnInserted = 3, kColumnDeleted = 4, kRowInserted = 5, kRowDeleted = 6;

} // namespace

// ---------------------------------------------------------------------------
// Marks

// A run of structure edits with one restyle at its end.
class TTableElement::TEditBatch {
public:
    explicit TEditBatch(TTableElement& T)
        : FTable(T)
    {
        ++FTable.FBatchDepth;
    }
    // The restyle and reindex the run put off.
    void Finish()
    {
        FDone = true;
        if (--FTable.FBatchDepth == 0)
            Flush();
    }
    ~TEditBatch()
    {
        if (FDone)
            return;
        // A step failed and its error is on its way: the table is still
        // brought up to date as far as that goes.
        if (--FTable.FBatchDepth == 0)
            try {
                Flush();
            } catch (...) {
            }
    }
    TEditBatch(const TEditBatch&) = delete;
    TEditBatch& operator=(const TEditBatch&) = delete;

private:
    void Flush()
    {
        if (std::exchange(FTable.FBatchReindex, false))
            FTable.Reindex();
        if (std::exchange(FTable.FBatchRestyle, false))
            FTable.Restyle();
    }

    TTableElement& FTable;
    bool FDone = false;
};

void TTableElement::Restyle()
{
    if (FBatchDepth > 0) {
        // The next step of the run reads the grid only.
        if (!std::exchange(FGridPlaced, false))
            BuildGrid();
        FBatchRestyle = true;
        return;
    }
    // A table outside its document's tree is not reached by its restyle.
    if (Document && Document->Styles && Root() == Document)
        Document->RecalcStyles();
    else
        BuildGrid();
}

void TTableElement::Reindex()
{
    if (FBatchDepth > 0) {
        FBatchReindex = true;
        return;
    }
    if (Document)
        Document->RecalcIndexes();
}

void TTableElement::RequestLayout()
{
    if (Document) {
        Document->SetNeedRecalc(true);
        Document->NeedFullRecalc = true;
    }
}

void TTableElement::MarkChanged()
{
    if (Document) {
        Document->SetChanged(true);
        Document->SetNeedRecalc(true);
    }
}

void TTableElement::AfterStructureEdit()
{
    Reindex();
    Restyle();
    RequestLayout();
}

// ---------------------------------------------------------------------------
// Counts

void TTableElement::SetColCount(int Value)
{
    EnsurePrepared();
    Value = std::max(Value, 0);
    if (Value >= kMaxTableColumns)
        throw plat::Exception(u"Too many table columns");
    TEditBatch batch(*this);
    while (ColCount() < Value)
        InsertCol(ColCount(), u" ", u"100");
    while (ColCount() > Value)
        DeleteCol(ColCount() - 1);
    batch.Finish();
}

void TTableElement::SetRowCount(int Value)
{
    EnsurePrepared();
    Value = std::max(Value, 0);
    {
        TEditBatch batch(*this);
        while (RowCount() < Value)
            InsertRow(RowCount(), u" ");
        // The last row goes on its own below: deleting it frees the table.
        DeleteLastRows(std::max(Value, 1));
        batch.Finish();
    }
    if (Value == 0 && RowCount() == 1)
        DeleteRow(0);
}

// ---------------------------------------------------------------------------
// Rows

void TTableElement::InsertRow(int NewRowIndex, const plat::String& CellContent)
{
    EnsurePrepared();
    NewRowIndex = std::max(NewRowIndex, 0);
    if (NewRowIndex > RowCount())
        throw plat::ERangeError(u"Table row index out of range");
    const bool last = NewRowIndex == RowCount();
    auto* row = new TTableRow();
    row->SetTag(u"tr");
    if (NewRowIndex == 0) {
        if (TTableRow* first = Row(0))
            first->Parent()->InsertBefore(first, row);
        else
            Add(row);
        (Header.empty() ? Body : Header).insert((Header.empty() ? Body : Header).begin(), row);
    } else {
        TTableRow* prev = Row(NewRowIndex - 1);
        prev->Parent()->InsertAfter(prev, row);
        if (size_t(NewRowIndex) < Header.size())
            Header.insert(Header.begin() + NewRowIndex, row);
        else
            Body.insert(Body.begin() + (NewRowIndex - std::ptrdiff_t(Header.size())), row);
    }
    row->Table = this;
    row->FListedIn = this;
    row->Row = NewRowIndex;
    InsertRowCells(*row, NewRowIndex, CellContent);
    ++FRowCount;
    // No row below moved: the grid is whole with the new row's cells placed.
    FGridPlaced = last && FBatchDepth > 0 && !FSpanPastEnd;
    AfterStructureEdit();
    if (Document)
        Document->NeedRepaint = true;
    NotifyChange(this, kRowInserted, NewRowIndex);
}

void TTableElement::InsertRowCells(TTableRow& R, int NewRowIndex, const plat::String& CellContent)
{
    std::set<TTableCell*> grown;
    for (int c = 0; c < ColCount(); ++c) {
        // A span over the place of the new row (it reaches the row that
        // follows) continues through it; a span ending above gets a cell
        // under it.
        TTableCell* spanning = nullptr;
        for (int r = NewRowIndex - 1; r >= 0; --r) {
            const TTableRow* above = Row(r);
            if (TTableCell* cell = above ? above->Cells(c) : nullptr) {
                if (cell->RowSpan() > 1 && r + cell->RowSpan() - 1 >= NewRowIndex)
                    spanning = cell;
                break;
            }
        }
        if (spanning) {
            if (grown.insert(spanning).second)
                spanning->SetAttr(u"rowspan", plat::IntToStr(spanning->RowSpan() + 1));
            continue;
        }
        TTableCell* cell = NewCell(u"td", CellContent);
        cell->Col = uint16_t(c);
        R.Add(cell);
    }
}

bool TTableElement::RemoveRow(int RowIndex)
{
    TTableRow* row = Row(RowIndex);
    // The rows below get their own cells first.
    for (TQzNode* n = row->Count() > 0 ? row->GetNode(0) : nullptr; n; n = n->NextSibling())
        if (auto* c = dynamic_cast<TTableCell*>(n); c && c->RowSpan() > 1)
            c->ApplyRowSpan(1);
    ForgetRow(row);
    row->Parent()->DeleteChild(row);
    if (FRowCount == 0)
        return true;
    for (int r = RowIndex - 1; r >= 0; --r) {
        TTableRow* above = Row(r);
        for (TQzNode* n = above && above->Count() > 0 ? above->GetNode(0) : nullptr; n; n = n->NextSibling()) {
            auto* c = dynamic_cast<TTableCell*>(n);
            if (!c || !c->HasAttribute(u"rowspan"))
                continue;
            // A span that is no number counts as 1 and reaches no row below.
            const int span = LeadingSpan(c->GetAttribute(u"rowspan"));
            if (span >= RowIndex - r + 1)
                c->SetAttr(u"rowspan", plat::IntToStr(span - 1));
        }
    }
    return false;
}

// The spans of the first Keep rows as deleting the rows below them one by
// one, the last first, leaves them, in one pass: a span that reached a
// deleted row loses a row for each row deleted from its last row up; one
// that reached the last row or past the table's end loses them all.
void TTableElement::ShortenSpansAbove(int Keep)
{
    const int count = RowCount();
    for (int r = 0; r < Keep; ++r) {
        TTableRow* row = Row(r);
        for (TQzNode* n = row && row->Count() > 0 ? row->GetNode(0) : nullptr; n; n = n->NextSibling()) {
            auto* c = dynamic_cast<TTableCell*>(n);
            if (!c || !c->HasAttribute(u"rowspan"))
                continue;
            const int span = LeadingSpan(c->GetAttribute(u"rowspan"));
            const int64_t last = int64_t(r) + span - 1;
            if (last < Keep)
                continue;
            const int shortened = last >= count - 1 ? span - (count - Keep) : Keep - r;
            c->SetAttr(u"rowspan", plat::IntToStr(shortened));
        }
    }
}

void TTableElement::DeleteLastRows(int Keep)
{
    const int count = RowCount();
    if (count <= Keep)
        return;
    ShortenSpansAbove(Keep);
    for (int r = count - 1; r >= Keep; --r) {
        TTableRow* row = Row(r);
        // A cell of the last row spans no row below: nothing to hand on.
        ForgetRow(row);
        row->Parent()->DeleteChild(row);
        NotifyChange(this, kRowDeleted, r);
    }
    Restyle();
    MarkChanged();
}

void TTableElement::DeleteRow(int RowIndex)
{
    EnsurePrepared();
    CheckRowIndex(RowIndex);
    if (!RemoveRow(RowIndex)) {
        Restyle();
        MarkChanged();
        NotifyChange(this, kRowDeleted, RowIndex);
        return;
    }
    // No row left: the table goes (a table outside a tree stays, empty).
    NotifyChange(this, kRowDeleted, RowIndex);
    TQzNode* parent = FParent;
    TQzDocument* doc = Document;
    if (!parent)
        return;
    parent->DeleteChild(this);
    if (doc) {
        if (doc->Styles)
            doc->RecalcStyles();
        doc->SetChanged(true);
        doc->SetNeedRecalc(true);
    }
}

// ---------------------------------------------------------------------------
// Columns

TElement* TTableElement::NewColElement(const plat::String& AWidth)
{
    auto* col = new TElement();
    col->SetTag(u"col");
    if (!AWidth.empty())
        col->SetAttribute(u"width", AWidth);
    return col;
}

void TTableElement::InsertColCell(int RowIndex, int NewColIndex, const plat::String& CellContent)
{
    TTableRow* row = Row(RowIndex);
    if (!row)
        return;
    if (NewColIndex < 1) {
        TTableCell* first = row->Cells(0);
        TTableCell* c = NewCell(first ? plat::StringView(first->Tag()) : plat::StringView(u"td"), CellContent);
        if (first) {
            if (first->HasAttribute(u"style"))
                c->SetAttr(u"style", first->SelfStyle());
            row->InsertBefore(first, c);
        } else
            row->AppendChild(c);
        return;
    }
    TTableCell* e = row->Cells(NewColIndex - 1);
    if (!e)
        return;
    if (e->ColSpan() >= 2) {
        e->FColSpan = uint16_t(e->ColSpan() + 1);
        WriteSpanAttribute(*e, u"colspan", e->ColSpan());
        return;
    }
    TTableCell* c = NewCell(e->Tag(), CellContent);
    if (e->HasAttribute(u"style"))
        c->SetAttr(u"style", e->SelfStyle());
    // Beside a cell spanning rows the new cell spans them too, or the rows
    // below would shift by a column.
    if (e->RowSpan() > 1)
        c->SetAttr(u"rowspan", plat::IntToStr(e->RowSpan()));
    row->InsertAfter(e, c);
}

TElement* TTableElement::InsertColDesc(int NewColIndex, const plat::String& AWidth)
{
    if (NewColIndex < ColDescCount) {
        TElement* col = NewColElement(AWidth);
        TElement* next = ColDesc[size_t(NewColIndex)];
        next->Parent()->InsertBefore(next, col);
        ColDesc.insert(ColDesc.begin() + NewColIndex, col);
        ++ColDescCount;
        return col;
    }
    while (ColDescCount <= NewColIndex) {
        TElement* col = NewColElement(u"");
        if (ColDescCount == 0)
            AppendChild(col);
        else {
            TElement* last = ColDesc[size_t(ColDescCount - 1)];
            last->Parent()->InsertAfter(last, col);
        }
        ColDesc.push_back(col);
        ++ColDescCount;
    }
    TElement* col = ColDesc[size_t(NewColIndex)];
    if (!AWidth.empty())
        col->SetAttribute(u"width", AWidth);
    return col;
}

TElement* TTableElement::InsertCol(int NewColIndex, const plat::String& CellContent, const plat::String& AWidth)
{
    EnsurePrepared();
    NewColIndex = std::max(NewColIndex, 0);
    CheckColIndex(NewColIndex, ColCount());
    if (ColCount() + 1 >= kMaxTableColumns)
        throw plat::Exception(u"Too many table columns");
    for (int r = 0; r < RowCount(); ++r)
        InsertColCell(r, NewColIndex, CellContent);
    SetGridColCount(ColCount() + 1);
    TElement* col = InsertColDesc(NewColIndex, AWidth);
    AfterStructureEdit();
    MarkChanged();
    NotifyChange(this, kColumnInserted, NewColIndex);
    return col;
}

void TTableElement::DeleteColCells(int RowIndex, int ColIndex)
{
    TTableRow* row = Row(RowIndex);
    if (!row)
        return;
    // Cells spanning over the column from the left lose one column.
    for (TQzNode* n = row->Count() > 0 ? row->GetNode(0) : nullptr; n; n = n->NextSibling())
        if (auto* c = dynamic_cast<TTableCell*>(n); c && c->Col < ColIndex && ColIndex < c->Col + c->ColSpan()) {
            c->FColSpan = uint16_t(c->ColSpan() - 1);
            WriteSpanAttribute(*c, u"colspan", c->ColSpan());
        }
    TTableCell* c = row->Cells(ColIndex);
    if (!c || c->Col != ColIndex)
        return;
    // A cell spanning to the right leaves cells for its other columns.
    if (c->ColSpan() > 1)
        c->ApplyColSpan(1);
    row->DeleteChild(c);
}

void TTableElement::DeleteColDesc(int ColIndex)
{
    if (ColIndex >= ColDescCount)
        return;
    TElement* p = ColDesc[size_t(ColIndex)];
    // A span that is no number counts as 1, as it does when the table
    // reads its columns.
    const int span = ColElementSpan(*p);
    ColDesc.erase(ColDesc.begin() + ColIndex);
    --ColDescCount;
    if (span <= 1) {
        if (TQzNode* parent = p->Parent())
            parent->DeleteChild(p);
    } else if (span == 2)
        p->Attributes()->ClearAttr(u"span");
    else
        p->SetAttr(u"span", plat::IntToStr(span - 1));
}

void TTableElement::DeleteCol(int ColIndex)
{
    EnsurePrepared();
    CheckColIndex(ColIndex, ColCount() - 1);
    for (int r = 0; r < RowCount(); ++r)
        DeleteColCells(r, ColIndex);
    SetGridColCount(ColCount() - 1);
    DeleteColDesc(ColIndex);
    Restyle();
    MarkChanged();
    NotifyChange(this, kColumnDeleted, ColIndex);
}

void TTableElement::RemoveUnecessaryColspans()
{
    EnsurePrepared();
    bool changed = false;
    for (int c = 0; c < ColCount(); ++c) {
        int least = 9999, most = 1;
        std::vector<TTableCell*> starting;
        for (int r = 0; r < RowCount(); ++r)
            if (TTableCell* cell = GetCells(c, r); cell && cell->Col == c) {
                least = std::min<int>(least, cell->ColSpan());
                most = std::max<int>(most, cell->ColSpan());
                starting.push_back(cell);
            }
        // Every cell starting here spans the same columns: they are one.
        if (least != most || least <= 1)
            continue;
        for (TTableCell* cell : starting) {
            cell->FColSpan = 1;
            if (TQzAttributes* a = cell->Attributes())
                a->ClearAttr(u"colspan");
        }
        FColCount = uint16_t(ColCount() - (least - 1));
        changed = true;
    }
    if (changed)
        BuildGrid();
}

// ---------------------------------------------------------------------------
// Moving and styling columns

void TTableElement::MoveColumn(int Index, int NewIndex)
{
    EnsurePrepared();
    CheckColIndex(Index, ColCount() - 1);
    CheckColIndex(NewIndex, ColCount() - 1);
    if (Index == NewIndex) {
        if (Document)
            Document->NeedRepaint = true;
        return;
    }
    // The sort follows its column.
    TTableCell* sorted = SortColumn() >= 0 ? HeaderCell(SortColumn()) : nullptr;
    for (TTableRow* r : Header)
        r->MoveCell(Index, NewIndex);
    if (sorted)
        FSortColumn = int16_t(sorted->Col);
    for (TTableRow* r : Body)
        if (!r->HasClass(u"group"))
            r->MoveCell(Index, NewIndex);
    if (std::max(Index, NewIndex) < ColDescCount) {
        TElement* moved = ColDesc[size_t(Index)];
        TElement* target = ColDesc[size_t(NewIndex)];
        if (moved != target) {
            if (Index < NewIndex)
                target->Parent()->InsertAfter(target, moved);
            else
                target->Parent()->InsertBefore(target, moved);
        }
        ColDesc.erase(ColDesc.begin() + Index);
        ColDesc.insert(ColDesc.begin() + NewIndex, moved);
    }
    BuildGrid();
    MeasureColumns();
    if (Document && Document->AfterTableColumnMoved)
        Document->AfterTableColumnMoved(this, Index, NewIndex);
    MarkChanged();
    if (Document)
        Document->NeedRepaint = true;
}

void TTableElement::SetColumnStyle(int ColumnIndex, const plat::String& AStyle)
{
    EnsurePrepared();
    for (TTableRow* r : Body) {
        if (r->HasClass(u"total") || r->HasClass(u"group"))
            continue;
        if (TTableCell* c = r->Cells(ColumnIndex)) {
            c->SetSelfStyle(AStyle);
            c->ClearSelfStyle();
        }
    }
    SetStyleCalculated(false);
    MarkChanged();
    if (Document)
        Document->NeedRepaint = true;
}

void TTableElement::ClearCellWidths()
{
    for (std::vector<TTableRow*>* list : { &Header, &Body })
        for (TTableRow* r : *list)
            for (TQzNode* n = r->Count() > 0 ? r->GetNode(0) : nullptr; n; n = n->NextSibling()) {
                if (auto* c = dynamic_cast<TTableCell*>(n))
                    c->ClearWidth();
                else if (TElement* e = ElementCast(n))
                    e->ClearCSS(u"width", false);
            }
}

} // namespace qz

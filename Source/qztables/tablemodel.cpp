// The table's derived model: the row lists, groups, caption and column
// descriptions built from the tree, the grid of cells, the accessors on it,
// the table's attributes and its style fix-ups.

#include <algorithm>
#include <array>
#include <iterator>

#include "htmldraw/document/document.h"
#include "htmldraw/style/elementstyle.h"
#include "platform/core/exceptions.h"
#include "qztables/tableelement.h"
#include "qztables/tableparts_p.h"

namespace qz {

namespace {

bool Displayed(TElement& E, TDisplayStyle D)
{
    return E.Style() && E.Style()->Display() == D;
}

// A cell left out at the column limit is hidden by that alone, and is
// placed again.
bool GridCell(TQzNode* N, TTableCell*& Cell)
{
    Cell = dynamic_cast<TTableCell*>(N);
    return Cell && (Cell->OutsideGrid || !Displayed(*Cell, dsNone));
}

} // namespace

TTableElement::TTableElement()
{
    if (TElementStyle* s = Style())
        s->SetDisplay(dsTable);
}

TTableElement::~TTableElement()
{
    // The rows go after the table: they must not reach back into it.
    ClearRowLists();
    WalkBelow(this, [this](TQzNode* n) {
        if (auto* r = dynamic_cast<TTableRow*>(n); r && r->Table == this)
            r->Table = nullptr;
        return TQzWalkStep::Descend;
    });
}

TQzNodeClass TTableElement::ClassType() const
{
    return ElementClassOf<TTableElement>();
}

// ---------------------------------------------------------------------------
// Prepare

void TTableElement::ClearRowLists()
{
    for (std::vector<TTableRow*>* list : { &Header, &Body })
        for (TTableRow* r : *list)
            r->FListedIn = nullptr;
    Header.clear();
    Body.clear();
}

void TTableElement::ForgetRow(TTableRow* R)
{
    // Searched from the end, where shrinking a table takes its rows.
    for (std::vector<TTableRow*>* list : { &Header, &Body }) {
        auto it = std::find(list->rbegin(), list->rend(), R);
        if (it != list->rend()) {
            list->erase(std::next(it).base());
            --FRowCount;
        }
    }
    R->FListedIn = nullptr;
}

void TTableElement::TakeRow(TTableRow* R, std::vector<TTableRow*>& List)
{
    R->Row = FRowCount;
    R->Table = this;
    R->FListedIn = this;
    List.push_back(R);
    ++FRowCount;
}

void TTableElement::TakeGroupRows(TElement* Group, std::vector<TTableRow*>& List)
{
    for (TQzNode* n = Group->Count() > 0 ? Group->GetNode(0) : nullptr; n; n = n->NextSibling())
        if (auto* r = dynamic_cast<TTableRow*>(n); r && Displayed(*r, dsTableRow))
            TakeRow(r, List);
}

void TTableElement::TakeColDesc(TElement* Col)
{
    // Entries past the widest grid are never used (the grid builder raises
    // there): a huge span allocates no more.
    const int span = std::min(tables::ColElementSpan(*Col), kMaxTableColumns - ColDescCount);
    if (span < 1)
        return;
    ColDesc.resize(size_t(ColDescCount + span), nullptr);
    for (int i = 0; i < span; ++i)
        ColDesc[size_t(ColDescCount + i)] = Col;
    ColDescCount += span;
}

void TTableElement::MakeBodyGroup()
{
    auto* tbody = new TElement();
    tbody->SetTag(u"tbody");
    Add(tbody);
    TBodies.push_back(tbody);
    if (Document && Document->Styles)
        tbody->CalcStyle(*Document->Styles);
    for (TElementFlag f : { efHasOutOfFlowElements, efHasFloatElements })
        if (Flags.Contains(f))
            tbody->Flags.Include(f);
    for (TTableRow* r : Body)
        tbody->Add(r);
}

void TTableElement::GroupLooseRows()
{
    std::vector<TTableRow*> rows;
    for (TQzNode* n = Count() > 0 ? GetNode(0) : nullptr; n; n = n->NextSibling()) {
        if (auto* r = dynamic_cast<TTableRow*>(n))
            rows.push_back(r);
        else if (n->Tag() == u"thead" || n->Tag() == u"tbody" || n->Tag() == u"tfoot")
            return; // Prepare sorts such a mix out
    }
    if (rows.empty())
        return;
    // Where Prepare would put them: one group after the table's other
    // children.
    auto* tbody = new TElement();
    tbody->SetTag(u"tbody");
    Add(tbody);
    for (TTableRow* r : rows)
        tbody->Add(r);
}

void TTableElement::Prepare()
{
    Caption = ElementCast(NodebyName(u"caption"));
    ClearRowLists();
    TBodies.clear();
    THead = TFoot = nullptr;
    TableFlags = {};
    FRowCount = 0;
    ColDescCount = 0;
    ColDesc.clear();
    for (TQzNode* n = Count() > 0 ? GetNode(0) : nullptr; n; n = n->NextSibling()) {
        TElement* e = ElementCast(n);
        if (!e)
            continue;
        const plat::String& tag = e->Tag();
        if (auto* r = dynamic_cast<TTableRow*>(e)) {
            if (Displayed(*r, dsTableRow))
                TakeRow(r, Body);
        } else if (tag == u"thead") {
            THead = e;
            TakeGroupRows(e, Header);
        } else if (tag == u"tbody") {
            TBodies.push_back(e);
            TakeGroupRows(e, Body);
        } else if (tag == u"tfoot") {
            TFoot = e;
            TakeGroupRows(e, Body);
        } else if (tag == u"col")
            TakeColDesc(e);
        else if (tag == u"colgroup") {
            for (TQzNode* c = e->Count() > 0 ? e->GetNode(0) : nullptr; c; c = c->NextSibling())
                if (TElement* col = ElementCast(c); col && col->Tag() == u"col")
                    TakeColDesc(col);
        }
    }
    if (!Caption && THead)
        Caption = ElementCast(THead->NodebyName(u"caption"));
    if (!Caption && !TBodies.empty())
        Caption = ElementCast(TBodies.front()->NodebyName(u"caption"));
    if (TBodies.empty())
        MakeBodyGroup();
    // Moving rows into the new group let go of their table.
    for (std::vector<TTableRow*>* list : { &Header, &Body })
        for (TTableRow* r : *list)
            r->Table = this;
    FPrepared = true;
    BuildGrid(true);
}

void TTableElement::EnsurePrepared()
{
    if (!FPrepared)
        Prepare();
}

// ---------------------------------------------------------------------------
// The grid

void TTableElement::SetGridColCount(int Value)
{
    if (Value >= kMaxTableColumns)
        throw plat::Exception(u"Too many table columns");
    FColCount = uint16_t(std::max(Value, 0));
}

void TTableElement::BuildGrid(bool Clip)
{
    Clip = Clip || TableFlags.Contains(tfColumnsClipped);
    TableFlags.Exclude(tfColumnsClipped);
    // Per column: how many more rows a cell above still covers.
    std::array<int, kMaxTableColumns> covered {};
    SetGridColCount(0);
    FSpanPastEnd = false;
    TableFlags.Exclude(tfHasColspans);
    TableFlags.Exclude(tfHasRowspans);
    const auto grow = [&](int Count) {
        if (Clip && Count >= kMaxTableColumns) {
            Count = kMaxTableColumns - 1;
            TableFlags.Include(tfColumnsClipped);
        }
        SetGridColCount(Count);
    };
    // Moves the cursor to the next column not covered from above, counting
    // down the covered ones it passes; True when it ran off the grid.
    const auto advance = [&](int& cursor) {
        for (;;) {
            ++cursor;
            if (cursor >= ColCount())
                return true;
            if (covered[size_t(cursor)] == 0)
                return false;
            --covered[size_t(cursor)];
        }
    };
    for (int r = 0; r < FRowCount; ++r) {
        TTableRow* row = Row(r);
        if (!row)
            break;
        row->Row = r;
        int cursor = -1;
        TTableCell* cell = nullptr;
        for (TQzNode* n = row->Count() > 0 ? row->GetNode(0) : nullptr; n; n = n->NextSibling()) {
            if (!GridCell(n, cell))
                continue;
            cell->OutsideGrid = false;
            if (advance(cursor)) {
                if (Clip && cursor + 1 >= kMaxTableColumns) {
                    // Styled before the grid is built, and again by
                    // TTableCell::CalcStyle.
                    cell->OutsideGrid = true;
                    cell->Col = uint16_t(kMaxTableColumns - 1);
                    TableFlags.Include(tfColumnsClipped);
                    if (TElementStyle* s = cell->Style())
                        s->SetDisplay(dsNone);
                    continue;
                }
                SetGridColCount(cursor + 1);
            }
            cell->Col = uint16_t(cursor);
            const int rowSpan = cell->RowSpan();
            const int colSpan = cell->ColSpan();
            if (r + rowSpan >= FRowCount && !FSpanPastEnd && cell->HasAttribute(u"rowspan"))
                FSpanPastEnd = LeadingSpan(cell->GetAttribute(u"rowspan")) > rowSpan;
            for (int c = cursor; c <= std::min(cursor + colSpan - 1, kMaxTableColumns - 1); ++c)
                covered[size_t(c)] = rowSpan - 1;
            if (cursor + 1 >= ColCount())
                SetGridColCount(cursor + 1);
            cursor += colSpan - 1;
            // Columns a span reaches past the last cell start count only
            // where col elements describe them.
            if (cursor >= ColCount() && cursor <= ColDescCount - 1)
                grow(cursor + 1);
            if (colSpan > 1)
                TableFlags.Include(tfHasColspans);
            if (rowSpan > 1)
                TableFlags.Include(tfHasRowspans);
        }
        if (ColCount() < ColDescCount)
            grow(ColDescCount);
        if (cursor < ColCount() - 1)
            advance(cursor);
    }
}

// ---------------------------------------------------------------------------
// Accessors

TTableRow* TTableElement::Row(int Index) const
{
    if (Index < 0)
        return nullptr;
    if (size_t(Index) < Header.size())
        return Header[size_t(Index)];
    const size_t b = size_t(Index) - Header.size();
    return b < Body.size() ? Body[b] : nullptr;
}

void TTableElement::CheckRowIndex(int RowIndex) const
{
    if (RowIndex < 0 || RowIndex >= FRowCount)
        throw plat::ERangeError(u"Table row index out of range");
}

void TTableElement::CheckColIndex(int ColIndex, int Limit) const
{
    if (ColIndex < 0 || ColIndex > Limit)
        throw plat::ERangeError(u"Table column index out of range");
}

TTableCell* TTableElement::GetCells(int Col, int RowIndex) const
{
    CheckRowIndex(RowIndex);
    const TTableRow* r = Row(RowIndex);
    return r ? r->Cells(Col) : nullptr;
}

TTableCell* TTableElement::HeaderCell(int Col) const
{
    if (Header.empty())
        return nullptr;
    if (Header.size() == 1)
        return Header[0]->Cells(Col);
    // The cell that starts in the column, nearest the body.
    for (auto it = Header.rbegin(); it != Header.rend(); ++it)
        for (TQzNode* n = (*it)->Count() > 0 ? (*it)->GetNode(0) : nullptr; n; n = n->NextSibling())
            if (auto* c = dynamic_cast<TTableCell*>(n); c && Displayed(*c, dsTableCell) && c->Col == Col)
                return c;
    return nullptr;
}

TTableCell* TTableElement::BodyCell(int Col) const
{
    if (Body.empty())
        return nullptr;
    if (Body.size() == 1)
        return Body[0]->Cells(Col);
    for (auto it = Body.rbegin(); it != Body.rend(); ++it)
        if (TTableCell* c = (*it)->Cells(Col))
            return c;
    return nullptr;
}

TTableCell* TTableElement::LastCell() const
{
    if (FRowCount == 0 || ColCount() == 0)
        return nullptr;
    const TTableRow* r = Row(FRowCount - 1);
    return r ? r->Cells(ColCount() - 1) : nullptr;
}

float TTableElement::ColWidth(int Col, int Span) const
{
    return Columns ? Columns->SpanPixels(Col, Span) : 0.0f;
}

bool TTableElement::IsOwnChild(const TElement* E) const
{
    // Pointers are compared, never followed: a group deleted behind the
    // table's back is simply not found.
    if (!E)
        return false;
    for (TQzNode* n = Count() > 0 ? GetNode(0) : nullptr; n; n = n->NextSibling())
        if (n == E)
            return true;
    return false;
}

TElement* TTableElement::LastBodyGroup() const
{
    for (auto it = TBodies.rbegin(); it != TBodies.rend(); ++it)
        if (IsOwnChild(*it))
            return *it;
    return nullptr;
}

TTableRow* TTableElement::AddRow()
{
    EnsurePrepared();
    TElement* group = LastBodyGroup();
    if (!group) {
        MakeBodyGroup();
        group = TBodies.back();
    }
    auto* row = new TTableRow();
    row->SetTag(u"tr");
    group->Add(row);
    row->Table = this;
    row->FListedIn = this;
    row->Row = FRowCount;
    Body.push_back(row);
    ++FRowCount;
    StyleChanged(true);
    return row;
}

// ---------------------------------------------------------------------------
// Markup

void TTableElement::SetInnerHTML(const plat::String& s)
{
    ClearRowLists();
    TBodies.clear();
    THead = TFoot = Caption = nullptr;
    TableFlags = {};
    FRowCount = 0;
    ColDescCount = 0;
    ColDesc.clear();
    TElement::SetInnerHTML(s);
    Prepare();
}

void TTableElement::SetOuterHTML(const plat::String& s)
{
    TElement::SetOuterHTML(s);
    Prepare();
}

void TTableElement::DeleteChild(TQzNode* E)
{
    // The derived model must not keep a group, caption or column
    // description freed here: it is built again.
    bool referenced = E == THead || E == TFoot || E == Caption
        || std::find(TBodies.begin(), TBodies.end(), E) != TBodies.end();
    for (TElement* col : ColDesc)
        referenced = referenced || col == E || col->Parent() == E;
    TElement::DeleteChild(E);
    if (referenced) {
        THead = TFoot = Caption = nullptr;
        TBodies.clear();
        ColDesc.clear();
        ColDescCount = 0;
        Prepare();
    }
}

void TTableElement::ParseAttribute(plat::StringView Param, plat::StringView Value)
{
    if (Param == u"width" && !tables::IsLengthText(Value))
        return;
    // HTML maps a table's width attribute to CSS ignoring a zero: such a
    // table has no width (and an earlier attribute width goes), while a
    // declared CSS width of 0 stays the table's minimum width.
    if (Param == u"width" && tables::IsZeroLengthText(Value)) {
        const plat::String& virt = VirtualSelfStyle();
        for (size_t at = virt.find(u"width:"); at != plat::String::npos; at = virt.find(u"width:", at + 1))
            if (at == 0 || virt[at - 1] == u';') {
                AddVirtualCSS2(u"width", u"auto");
                break;
            }
        return;
    }
    TElement::ParseAttribute(Param, Value);
    int32_t n = 0;
    if (Param == u"cellspacing")
        AddVirtualCSS2(u"border-spacing", plat::String(Value) + u"px");
    else if (Param == u"cellpadding") {
        if (plat::TryStrToInt(Value, n))
            CellPadding = n;
    } else if (Param == u"border") {
        if (Value == u"0")
            return;
        // The parser gives an attribute written without a value its name.
        if (Value.empty() || Value == Param)
            n = 1;
        else if (!plat::TryStrToInt(Value, n) || n < 0)
            return;
        CellBorderWidth = n;
        AddVirtualCSS2(u"border-width", plat::IntToStr(n) + u"px");
        AddVirtualCSS2(u"border-style", u"solid");
    } else if (Param == u"bordercolor")
        AddVirtualCSS2(u"border-color", Value);
    else if (Param == u"bgcolor")
        AddVirtualCSS2(u"background-color", Value);
}

// ---------------------------------------------------------------------------
// Style

bool TTableElement::CalcStyle(TCSSStyleSheet& Styles)
{
    // Rows written straight into the table get their body group before
    // they are first styled, and are styled where they stay. Moved there
    // by Prepare, after the pass, each would be marked, and the next pass
    // would restyle every row with all that it holds.
    if (!FPrepared)
        GroupLooseRows();
    // Sorted rows keep their places in the tree, and are styled in the
    // order they are shown.
    struct TSortedOrder {
        TTableElement* Table = nullptr;
        ~TSortedOrder()
        {
            if (Table)
                Table->NoteSortedStyleOrder(false);
        }
    } sortedOrder;
    if (FPrepared && RowsReordered) {
        NoteSortedStyleOrder(true);
        sortedOrder.Table = this;
    }
    const bool result = TElement::CalcStyle(Styles);
    TElementStyle* S = Style();
    if (!S)
        return result;
    // A table parsed into the tree gets its model with its first style.
    if (!FPrepared)
        Prepare();
    else if (FRowCount > 0)
        BuildGrid(true);
    if (S->Display() != dsTable && S->Display() != dsInlineTable)
        Flags.Include(efHasBackground);
    if (S->BorderCollapse() != bcCollapse && CellBorderWidth > 0)
        BorderWidth = CellBorderWidth;
    FirstRow = 0;
    FirstHeaderRow = 0;
    PrevLastRow = -1;
    PrevLastHeaderRow = -1;
    for (TQzNode* n = Count() > 0 ? GetNode(0) : nullptr; n; n = n->NextSibling()) {
        TElement* e = ElementCast(n);
        const bool group = e && (e == THead || e == TFoot || std::find(TBodies.begin(), TBodies.end(), e) != TBodies.end());
        if (group && e->Style())
            e->Style()->SetDisplay(dsTableRowGroup);
    }
    if (TableFlags.Contains(tfNeedPrepare)) {
        Prepare();
        TableFlags.Exclude(tfNeedPrepare);
    }
    return result;
}

} // namespace qz

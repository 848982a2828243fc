// Sorting the body by a column, grouping it by a column's values under
// generated group rows, and undoing a grouping.

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "htmldraw/document/document.h"
#include "htmldraw/element/elementregistry.h"
#include "htmldraw/style/elementstyle.h"
#include "platform/text/collate.h"
#include "platform/core/exceptions.h"
#include "qztables/tableelement.h"
#include "qztables/tableparts_p.h"
#include "qzutils/datetimemask.h"
#include "qzutils/numutils.h"
#include "qzutils/strutils.h"

namespace qz {

namespace {

bool ClassIs(const TElement& E, plat::StringView Class)
{
    return E.GetAttribute(u"class") == Class;
}

bool IsGroupRow(const TElement& R)
{
    return ClassIs(R, u"group");
}

plat::String CellText(const TTableRow& R, int Col)
{
    TTableCell* c = R.Cells(Col);
    return c ? tables::CellValueText(*c) : plat::String();
}

// What a row is compared by, read once before the sort.
struct TSortKey {
    TTableRow* Row = nullptr;
    bool Total = false;
    bool HasCell = false;
    // The cell's class asks for numbers or dates.
    bool Float = false;
    bool Date = false;
    plat::String Text;
    double Number = 0;
    bool DateRead = false;
    double DateValue = 0;
};

TSortKey ReadKey(TTableRow* R, int Col)
{
    TSortKey k;
    k.Row = R;
    k.Total = ClassIs(*R, u"total");
    TTableCell* c = R->Cells(Col);
    if (!c)
        return k;
    k.HasCell = true;
    k.Text = tables::CellValueText(*c);
    const plat::String& cls = c->GetAttribute(u"class");
    k.Float = cls.find(u"float") != plat::String::npos;
    k.Date = !k.Float && cls.find(u"date") != plat::String::npos;
    // The number is read for every cell: the class of the first of two
    // cells compared decides how they compare.
    plat::String digits = k.Text;
    digits.erase(std::remove(digits.begin(), digits.end(), u' '), digits.end());
    k.Number = FastStrToFloat(digits);
    if (k.Date) {
        // The layout is recognised from the text; text that is no date
        // (it raises, or fits no known layout) is compared as text.
        try {
            k.DateValue = StrToDateTimeMask(k.Text, u"");
            k.DateRead = k.DateValue != 0 || k.Text.empty();
        } catch (const plat::Exception&) {
            k.DateRead = false;
        }
    }
    return k;
}

int Sign(double a, double b)
{
    return a > b ? 1 : (a < b ? -1 : 0);
}

// Two rows of one group (rows between group rows): totals last, rows
// without a cell in the column first, then by the cell of A's kind.
int CompareInGroup(const TSortKey& A, const TSortKey& B, bool Ascending)
{
    if (A.Total && B.Total)
        return 0;
    if (A.Total)
        return 1;
    if (B.Total)
        return -1;
    if (!A.HasCell || !B.HasCell)
        return A.HasCell == B.HasCell ? 0 : (A.HasCell ? 1 : -1);
    int result = 0;
    if (A.Float)
        result = Sign(A.Number, B.Number);
    else if (A.Date && A.DateRead && B.Date && B.DateRead)
        result = Sign(A.DateValue, B.DateValue);
    else
        result = plat::AnsiCompareStr(A.Text, B.Text);
    return Ascending ? result : -result;
}

// A stable merge sort: it keeps to its bounds whatever the comparison
// answers (a date column mixing dates and text need not be consistent).
void MergeSort(std::vector<TSortKey>& Keys, bool Ascending)
{
    std::vector<TSortKey> buffer(Keys.size());
    for (size_t width = 1; width < Keys.size(); width *= 2) {
        for (size_t lo = 0; lo < Keys.size(); lo += 2 * width) {
            const size_t mid = std::min(lo + width, Keys.size());
            const size_t hi = std::min(lo + 2 * width, Keys.size());
            size_t i = lo, j = mid, o = lo;
            while (i < mid && j < hi)
                buffer[o++] = std::move(CompareInGroup(Keys[j], Keys[i], Ascending) < 0 ? Keys[j++] : Keys[i++]);
            while (i < mid)
                buffer[o++] = std::move(Keys[i++]);
            while (j < hi)
                buffer[o++] = std::move(Keys[j++]);
        }
        Keys.swap(buffer);
    }
}

TTableRow* NewRow()
{
    TElement* e = tables::NewElement(u"tr");
    if (auto* r = dynamic_cast<TTableRow*>(e))
        return r;
    delete e;
    auto* r = new TTableRow();
    r->SetTag(u"tr");
    return r;
}

} // namespace

// ---------------------------------------------------------------------------
// Sort

void TTableElement::MarkSortHeader(int OldCol, int NewCol)
{
    if (Header.empty())
        return;
    const auto link = [this](int Col) -> TElement* {
        TTableCell* h = Col >= 0 ? HeaderCell(Col) : nullptr;
        return h ? ElementCast(h->NodebyName(u"a")) : nullptr;
    };
    if (TElement* a = link(OldCol)) {
        a->RemoveClass(u"sort-up");
        a->RemoveClass(u"sort-down");
    }
    if (TElement* a = link(NewCol))
        a->AddClass(SortAscending ? u"sort-up" : u"sort-down");
}

void TTableElement::SortBody()
{
    // Group rows stay where they are: the rows between two of them (one
    // group) are sorted among themselves.
    size_t start = 0;
    while (start < Body.size()) {
        if (IsGroupRow(*Body[start])) {
            ++start;
            continue;
        }
        size_t end = start;
        while (end < Body.size() && !IsGroupRow(*Body[end]))
            ++end;
        std::vector<TSortKey> keys;
        keys.reserve(end - start);
        for (size_t i = start; i < end; ++i)
            keys.push_back(ReadKey(Body[i], SortColumn()));
        MergeSort(keys, SortAscending);
        for (size_t i = start; i < end; ++i)
            Body[i] = keys[i - start].Row;
        start = end;
    }
}

void TTableElement::NoteSortedStyleOrder(bool Add)
{
    if (!Document)
        return;
    std::vector<TElement*> groups = TBodies;
    if (TFoot)
        groups.push_back(TFoot);
    for (TElement* group : groups) {
        if (!Add) {
            Document->ChildStyleOrders.erase(group);
            continue;
        }
        // As the sorted HTML is written (WriteGroupInSortedOrder): the k-th
        // body row among the children is styled as the k-th of the group's
        // rows in Body.
        std::vector<TElement*> sorted;
        std::unordered_set<const TQzNode*> listed;
        for (TTableRow* r : Body)
            if (r->Parent() == group) {
                sorted.push_back(r);
                listed.insert(r);
            }
        std::vector<TElement*> order;
        order.reserve(size_t(group->Count()));
        size_t next = 0;
        for (TQzNode* n = group->Count() > 0 ? group->GetNode(0) : nullptr; n; n = n->NextSibling())
            if (TElement* e = ElementCast(n))
                order.push_back(next < sorted.size() && listed.count(n) ? sorted[next++] : e);
        Document->ChildStyleOrders[group] = std::move(order);
    }
}

void TTableElement::Sort(int Col, bool Asc)
{
    (void)Asc;
    EnsurePrepared();
    SortAscending = Col != SortColumn() ? true : !SortAscending;
    MarkSortHeader(SortColumn(), Col);
    FSortColumn = int16_t(std::clamp(Col, -1, int(INT16_MAX)));
    if (Col >= 0)
        SortBody();
    Reindex();
    BuildGrid();
    RowsReordered = true;
    // Counters inside count in the new order at the next style pass.
    if (Document && Document->HoldsCounterSteps)
        Document->CountersMoved = true;
    MarkChanged();
}

// ---------------------------------------------------------------------------
// Group

void TTableElement::InsertGroupRow(int Index, const plat::String& Value)
{
    TTableRow* before = Body[size_t(Index)];
    TTableRow* row = NewRow();
    before->Parent()->InsertBefore(before, row);
    row->Table = this;
    row->FListedIn = this;
    Body.insert(Body.begin() + Index, row);
    // Built as its markup would be read: the value stays text, whatever
    // characters it holds.
    row->SetAttribute(u"class", u"group");
    TTableCell* cell = tables::NewCell(u"td", IsBlankStr(Value) ? plat::String(u"-") : Value);
    cell->SetAttribute(u"colspan", plat::IntToStr(ColCount()));
    row->Add(cell);
}

void TTableElement::HideGroupedCell(TTableRow& R, int Col)
{
    if (TTableCell* c = R.Cells(Col)) {
        c->SetTag(u"desc");
        if (c->Style())
            c->Style()->SetDisplay(dsNone);
    }
}

void TTableElement::Group(int Col)
{
    EnsurePrepared();
    if (Body.empty())
        return;
    CheckColIndex(Col, ColCount() - 1);
    for (TTableRow* r : Header)
        if (TTableCell* c = r->Cells(Col)) {
            c->SetTag(u"desc");
            if (c->Style())
                c->Style()->SetDisplay(dsNone);
            c->SetStyleClass(u"");
        }
    if (Col != SortColumn())
        Sort(Col, true);
    const std::vector<TTableRow*> rows = Body;
    plat::String value = CellText(*rows.front(), Col);
    InsertGroupRow(0, value);
    size_t position = 1;
    for (TTableRow* r : rows) {
        if (!ClassIs(*r, u"total")) {
            const plat::String text = CellText(*r, Col);
            if (text != value) {
                InsertGroupRow(int(position), text);
                ++position;
                value = text;
            }
        }
        HideGroupedCell(*r, Col);
        ++position;
    }
    FRowCount = int(Header.size() + Body.size());
    Restyle();
    RequestLayout();
}

// ---------------------------------------------------------------------------
// Ungroup

void TTableElement::Ungroup(const plat::String& ColName, int NewIndex)
{
    EnsurePrepared();
    TTableCell* target = HeaderCell(NewIndex);
    // The cells of the column carry its name as "field": in a header row the
    // first of them, in a body row all.
    const auto retag = [&ColName](TTableRow& R, plat::StringView Tag, bool All) -> TTableCell* {
        TTableCell* first = nullptr;
        for (TQzNode* n = R.Count() > 0 ? R.GetNode(0) : nullptr; n; n = n->NextSibling())
            if (auto* c = dynamic_cast<TTableCell*>(n); c && c->GetAttribute(u"field") == ColName) {
                c->SetTag(plat::String(Tag));
                c->StyleChanged(true);
                first = first ? first : c;
                if (!All)
                    break;
            }
        return first;
    };
    TTableCell* header = nullptr;
    for (TTableRow* r : Header)
        header = retag(*r, u"th", false);
    // Each group row goes through its own parent, whichever row group
    // holds it.
    std::vector<TTableRow*> groups;
    for (TTableRow* r : Body)
        if (IsGroupRow(*r))
            groups.push_back(r);
    for (TTableRow* r : groups) {
        ForgetRow(r);
        r->Parent()->DeleteChild(r);
    }
    for (TTableRow* r : Body)
        retag(*r, u"td", true);
    FRowCount = int(Header.size() + Body.size());
    Restyle();
    RequestLayout();
    if (target && header)
        MoveColumn(header->Col, target->Col);
}

} // namespace qz

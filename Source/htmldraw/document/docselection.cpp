// What the text painting and the text positions ask of the selection.

#include "htmldraw/document/docselection.h"
#include "htmldraw/document/docselection_p.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "htmldraw/document/document.h"
#include "htmldraw/element/textelement.h"
#include "qzcanvas/canvas/canvas.h"

namespace qz {
using namespace selection_detail;

namespace {

// Table cells are left out on purpose of the text walk: SelectedTextOfRanges parts them with a
// space, not with a line break.
bool IsBlockLike(TDisplayStyle d)
{
    return d == dsBlock || d == dsTable || d == dsTableRow || d == dsListItem || d == dsFlex;
}

// The text elements' selected ranges follow the selection only after a
// layout; a selection set since then is read with ranges made afresh.
// Up to and with Last (nil: to the end of the document).
void RefreshTextRanges(TElement* From, const TQzNode* Last = nullptr)
{
    for (TElement* e = From; e; e = e->NextElement()) {
        // Called for its effect on the element's stored range; the result is not needed here.
        if (e->IsText())
            static_cast<TTextElement*>(e)->GetSelectionRange();
        // Tested after the element was handled, so that Last itself is refreshed too.
        if (e == Last)
            break;
    }
}

} // namespace

void TDocSelection::SetStartElement(TElement* Value)
{
    StartElement = Value;
    // This may move both ends to whole cells and set the positions to 0 and 1, so a caller that
    // wants its own StartPos or EndPos writes it after the setter, as SelectAll does.
    UpdateCellMode();
}

void TDocSelection::SetEndElement(TElement* Value)
{
    EndElement = Value;
    UpdateCellMode();
}

void TDocSelection::Clear()
{
    // Asked before the fields are reset, since Empty reads them. Clearing a selection that was
    // already empty costs no repaint.
    if (!Empty() && Document) {
        Document->NeedRepaint = true;
        Document->fCacheReady = false;
    }
    StartElement = nullptr;
    EndElement = nullptr;
    StartPos = 0;
    EndPos = 0;
    CellMode = false;
    SingleTable = false;
}

bool TDocSelection::Empty() const
{
    if (!StartElement || !EndElement)
        return true;
    // A single selected cell has the same element at both ends, as a caret has, and is told apart
    // here.
    if (CellMode && SingleTable && StartElement == EndElement)
        return false;
    return StartElement == EndElement && StartPos == EndPos;
}

bool TDocSelection::Inverted() const
{
    if (Empty())
        return false;
    if (StartElement == EndElement)
        return EndPos < StartPos;
    // Compares the tree indexes, which are renumbered first when they are stale, so the RealStart
    // and RealEnd accessors may start a renumbering too.
    return Document->CompareDocumentOrder(EndElement, StartElement) < 0;
}

void TDocSelection::Invert()
{
    std::swap(StartElement, EndElement);
    std::swap(StartPos, EndPos);
}

void TDocSelection::UpdateCellMode()
{
    // Without a start there is no cell mode. With only the end missing, CellMode keeps its value,
    // but the two cells can no longer count as being in one table.
    if (!StartElement || !EndElement) {
        if (!StartElement)
            CellMode = false;
        SingleTable = false;
        return;
    }
    TElement* cell1 = NearestCell(StartElement);
    TElement* cell2 = NearestCell(EndElement);
    if (cell1 != cell2 && cell1 && cell2 && cell1->IsTableCellClass() && cell2->IsTableCellClass()) {
        // A drag from a nested table out into the table around it selects
        // the outer cell that holds the nested table.
        TElement* t1 = TableOf(cell1);
        TElement* t2 = TableOf(cell2);
        if (t1 && t2 && t1 != t2) {
            if (t1->HasAsParent(t2))
                cell1 = NearestCell(cell1->Parent());
            else if (t2->HasAsParent(t1))
                cell2 = NearestCell(cell2->Parent());
        }
        // The ends are written as plain fields, because the setters would call this method again.
        // Positions 0 and 1 stand for before and after the cell, so the selection is never taken
        // for a caret.
        CellMode = true;
        StartElement = cell1;
        EndElement = cell2;
        SingleTable = TableOf(cell1) && TableOf(cell1) == TableOf(cell2);
        StartPos = 0;
        EndPos = 1;
    } else if (cell1 == cell2 && cell1 && CellMode) {
        // Both ends are back in one cell while cell mode is on: the whole cell stays selected.
        // Outside cell mode the same case goes to the last branch, which leaves a text selection
        // inside the cell alone.
        StartElement = EndElement = cell1;
        SingleTable = true;
        StartPos = 0;
        EndPos = 1;
    } else {
        // One end inside a cell and one outside keeps the current CellMode; only when neither end
        // is in a cell does it go off.
        if (!cell1 && !cell2)
            CellMode = false;
        SingleTable = false;
    }
    // The selection starts outside the cells and ends in one. Cell mode comes on only if a
    // neighbouring cell is already selected in full.
    if (cell2 && !cell1) {
        TElement* next = cell2->Next();
        TElement* prev = cell2->Previous();
        if ((next && IsCellTag(next) && FullSelected(next)) || (prev && IsCellTag(prev) && FullSelected(prev)))
            CellMode = true;
    }
}

bool TDocSelection::InSelection(const TElement* E) const
{
    if (!E || Empty())
        return false;
    // A rectangle of cells is not a run in document order: cells of a middle row can lie between
    // the ends and still be outside the selected columns.
    if (CellMode && SingleTable)
        return InCellRectangle(E);
    TElement* first = RealStartElement();
    TElement* last = RealEndElement();
    bool in = Document->CompareDocumentOrder(first, E) <= 0 && Document->CompareDocumentOrder(E, last) <= 0;
    // A replaced element at the start with the position after it is not
    // selected.
    if (in && E == first && RealStartPos() == 1 && const_cast<TElement*>(E)->IsReplacedElement())
        in = false;
    // The last text counts only if the end position reaches its first character; an end placed
    // before that character selects nothing of it.
    if (in && E == last && IsTextElement(E)) {
        auto* t = const_cast<TTextElement*>(static_cast<const TTextElement*>(E));
        in = RealEndPos() >= t->FirstChar();
    }
    // Descendants of the last cell follow it in document order and fail the range test above,
    // though the whole cell is selected.
    if (!in && CellMode && Document->CompareDocumentOrder(last, E) < 0)
        in = E->HasAsParent(last);
    return in;
}

bool TDocSelection::InCellRectangle(const TElement* E) const
{
    TElement* s = RealStartElement();
    TElement* t = RealEndElement();
    TQzCellPlace sp, tp;
    if (!PlaceOf(s, sp) || !PlaceOf(t, tp))
        return false;
    TElement* table = tp.Table;
    // The last column the end cell covers: a cell at column 2 with a span of 3 covers 2, 3 and 4.
    const int32_t lastCol = tp.Col + tp.ColSpan - 1;
    if (E->Tag() == u"col" && E->HasAsParent(table)) {
        const int32_t i = E->TagIndex();
        return i >= sp.Col && i <= tp.Col;
    }
    const bool before = Document->CompareDocumentOrder(E, s) < 0;
    const bool after = Document->CompareDocumentOrder(t, E) < 0 && !E->HasAsParent(t);
    // Of the elements outside the run from the start cell to the end cell, only the table itself
    // can count, and only when the rectangle covers its whole grid. In a table of 3 rows and 2
    // columns, the start is at 0, 0 and an unspanned end cell at row 2, column 1, as 2 + 1 = 3 and
    // 1 + 1 = 2.
    if (before || after)
        return E == table && sp.Row == 0 && sp.Col == 0 && tp.Row + tp.RowSpan == tp.RowCount
            && tp.Col + tp.ColSpan == tp.ColCount;
    const int32_t lastRow = std::max(sp.Row, tp.Row);
    const int32_t firstRow = std::min(sp.Row, tp.Row);
    if (DisplayOf(E) == dsTableRow) {
        // A row knows its place through its cells.
        for (int i = 0; i < E->Count(); ++i) {
            TQzCellPlace cp;
            if (PlaceOf(ElementCast(E->GetNode(i)), cp) && cp.Table == table)
                return cp.Row >= firstRow && cp.Row <= lastRow;
        }
    }
    // Climbs to the cell of this table that holds E, passing cells of nested tables, whose Table
    // differs. The end may lie left of the start, hence the minimum and maximum: from row 0,
    // column 2 to row 1, column 0 the columns 0 to 2 are selected.
    for (const TElement* c = E; c; c = c->Parent()) {
        TQzCellPlace cp;
        if (PlaceOf(c, cp) && cp.Table == table)
            return cp.Row >= firstRow && cp.Row <= lastRow && cp.Col >= std::min(sp.Col, tp.Col)
                && cp.Col <= std::max(lastCol, sp.Col + sp.ColSpan - 1);
    }
    return false;
}

bool TDocSelection::PartiallyInSelection(const TElement* E) const
{
    if (!E || Empty())
        return false;
    if (InSelection(E))
        return true;
    // A text element has no descendants that could hold an end, so the tests below do not concern
    // it.
    if (IsTextElement(E))
        return false;
    // In cell mode the table of either end counts as partly selected, and a "col" is judged by the
    // nearest table around it.
    if (CellMode) {
        const TElement* table = E->Tag() == u"col" ? nullptr : E;
        if (E->Tag() == u"col")
            for (TElement* p = E->Parent(); p && !table; p = p->Parent())
                if (p->Tag() == u"table")
                    table = p;
        if (table && table->Tag() == u"table" && (table == TableOf(StartElement) || table == TableOf(EndElement)))
            return true;
    }
    TElement* s = RealStartElement();
    TElement* t = RealEndElement();
    return s == E || s->HasAsParent(E) || t->HasAsParent(E);
}

int32_t TDocSelection::SelectedRows() const
{
    TQzCellPlace s, t;
    if (!CellMode || !SingleTable || !PlaceOf(RealStartElement(), s) || !PlaceOf(RealEndElement(), t))
        return 0;
    return t.Row - s.Row + 1;
}

int32_t TDocSelection::SelectedCols() const
{
    TQzCellPlace s, t;
    if (!CellMode || !SingleTable || !PlaceOf(RealStartElement(), s) || !PlaceOf(RealEndElement(), t))
        return 0;
    // One selected cell counts as one column, whatever its span.
    if (StartElement == EndElement)
        return 1;
    return t.Col + t.ColSpan - s.Col;
}

TElement* TDocSelection::SelectedTable() const
{
    return CellMode && SingleTable ? TableOf(StartElement) : nullptr;
}


void TDocSelection::SelectAll()
{
    TElement* body = Document ? Document->Body() : nullptr;
    TElement* first = body ? body->NextVisibleElement() : nullptr;
    TElement* last = LastNodeOf(body);
    // The search for a visible element can run past a body that shows nothing, so the first
    // element must lie inside the body. Otherwise the selection stays as it was.
    if (!first || !last || (first != last && !first->HasAsParent(body)))
        return;
    // Each position is written after its setter, which may have reset both. The end position is
    // one past the last character: if LastChar is 11, EndPos becomes 12.
    SetStartElement(first);
    StartPos = first->IsText() ? static_cast<TTextElement*>(first)->FirstChar() : 0;
    SetEndElement(last);
    EndPos = last->IsText() ? LastCharOf(last) + 1 : 1;
}

bool TDocSelection::AllSelected() const
{
    TElement* body = Document ? Document->Body() : nullptr;
    if (Empty() || !body)
        return false;
    TElement* last = LastNodeOf(body);
    // A start position of 0 or 1 both count as the beginning of the first element.
    return RealStartElement() == body->NextVisibleElement() && RealStartPos() <= 1 && RealEndElement() == last
        && RealEndPos() >= LastCharOf(last);
}

TElement* TDocSelection::TopElement() const
{
    TElement* start = RealStartElement();
    if (!start)
        return Document;
    TElement* end = RealEndElement();
    TElement* e = start->IsText() ? start->Parent() : start;
    // Climbs from the start until the element is, or contains, the one that holds the end.
    while (e && end && e != end && !end->HasAsParent(e))
        e = e->Parent();
    auto display = [](TElement* x) { return DisplayOf(x); };
    // An inline element that is its parent's whole way down to a single child gives way to that
    // parent, so the answer is the enclosing block where there is one.
    while (e && e->Parent() && e->Count() == 1 && (display(e) == dsInline || display(e) == dsInlineBlock))
        e = e->Parent();
    // Rows and row groups give way to what contains them.
    while (e && (display(e) == dsTableRow || display(e) == dsTableRowGroup))
        e = e->Parent();
    return e ? e : Document;
}

TElement* TDocSelection::TopCell() const
{
    if (Empty())
        return nullptr;
    TElement* c = NearestCell(StartElement);
    // When neither end lies in a cell both sides are nil, and so is the result.
    return c == NearestCell(EndElement) ? c : nullptr;
}

bool TDocSelection::AtPoint(int32_t x, int32_t y, bool& Left) const
{
    if (Empty())
        return false;
    const float scale = Document && Document->Surface ? Document->Surface->ScaleFactor() : 1.0f;
    // The reach around a marker in document units shrinks with the square root of the scale: 30 at
    // scale 1, 15 at scale 4. A scale of zero or less is read as 1.
    const int32_t t = int32_t(std::lround(30.0 / std::sqrt(double(scale > 0 ? scale : 1))));
    const long lx = std::lround(LeftPoint.X), rx = std::lround(RightPoint.X);
    const long ly = std::lround(LeftPoint.Y), ry = std::lround(RightPoint.Y);
    // Both markers are on one line and x lies between them: only the vertical distance decides
    // about a hit, and the nearer marker is chosen.
    if (x >= std::min(lx, rx) && x <= std::max(lx, rx) && ly == ry) {
        if (std::abs(y - ly) > t)
            return false;
        Left = std::abs(x - lx) < std::abs(x - rx);
        return true;
    }
    auto near = [&](long px, long py) { return std::abs(x - px) <= t && std::abs(y - py) <= t; };
    // The right marker is asked first, so it wins where the reaches of both overlap.
    if (near(rx, ry)) {
        Left = false;
        return true;
    }
    if (near(lx, ly)) {
        Left = true;
        return true;
    }
    return false;
}

} // namespace qz

namespace qz {
using namespace selection_detail;

namespace {

// The texts' ranges stay as RefreshTextRanges made them while one walk
// (or a copy's two) reads them.
struct TFreshRanges {
    bool& Fresh;
    explicit TFreshRanges(bool& F)
        : Fresh(F)
    {
        Fresh = true;
    }
    // As a destructor this also runs when a walk throws, so the ranges are not taken for fresh
    // afterwards.
    ~TFreshRanges() { Fresh = false; }
};

// Nothing after the end element's subtree is selected: the text walk stops
// there, so its cost follows the selection, not the document.
const TQzNode* TextWalkEnd(TDocSelection& Sel)
{
    TElement* end = Sel.RealEndElement();
    return end ? end->Last() : nullptr;
}

} // namespace

plat::String TQzDocument::GetSelectedText()
{
    TDocSelection& sel = *Selection;
    if (sel.Empty())
        return {};
    RefreshTextRanges(sel.RealStartElement(), TextWalkEnd(sel));
    const TFreshRanges fresh { TextRangesFresh };
    return SelectedTextOfRanges();
}

plat::String TQzDocument::SelectedTextOfRanges()
{
    plat::String out;
    TDocSelection& sel = *Selection;
    // A block that the selection enters ends the text before it with a
    // line break once text follows.
    bool pending = false;
    const TQzNode* last = TextWalkEnd(sel);
    for (TElement* e = sel.RealStartElement(); e; e = e->NextElement()) {
        const bool in = sel.InSelection(e);
        if (e->IsText() && e->Flags.Contains(efLineBreak)) {
            if (in) {
                out += u"\r\n";
                // The explicit break already ends the line, so a block break still waiting would
                // double it.
                pending = false;
            }
        } else if (e->IsText()) {
            plat::String t = static_cast<TTextElement*>(e)->SelectedText();
            // Two selected paragraphs "a" and "b" give "a", then the second paragraph sets
            // pending, and "b" brings the break with it. Blocks without text between them add no
            // further breaks.
            if (pending && !t.empty())
                out += u"\r\n";
            out += t;
            if (!t.empty())
                pending = false;
        } else if (in) {
            const TDisplayStyle d = DisplayOf(e);
            if (IsBlockLike(d))
                pending = !out.empty();
            // Cells are separated, not led, by a space.
            if ((d == dsTableCell || IsCellTag(e)) && !out.empty())
                out += u' ';
        }
        if (e == last)
            break;
    }
    return out;
}

plat::String TQzDocument::GetSelectedHTML()
{
    if (Selection->Empty() || !BodyElement)
        return {};
    RefreshTextRanges(BodyElement);
    return SelectedHTMLOfRanges();
}

void TQzDocument::GetSelectedHTMLAndText(plat::String& Html, plat::String& Text)
{
    TDocSelection& sel = *Selection;
    Html.clear();
    Text.clear();
    if (sel.Empty())
        return;
    // With no body there is nothing to serialize: Html stays empty and only the text is collected.
    if (!BodyElement) {
        Text = GetSelectedText();
        return;
    }
    // The body's texts hold all the text walk reads but for a selection
    // that starts before the body.
    RefreshTextRanges(BodyElement);
    TElement* start = sel.RealStartElement();
    if (start != BodyElement && !start->HasAsParent(BodyElement))
        RefreshTextRanges(start, TextWalkEnd(sel));
    const TFreshRanges fresh { TextRangesFresh };
    Html = SelectedHTMLOfRanges();
    Text = SelectedTextOfRanges();
}

plat::String TQzDocument::SelectedHTMLOfRanges()
{
    TFastString fs(65535);
    // Both callers make sure of a body and refresh the ranges first. The flag is on only while the
    // body is serialized and must go off on the throwing path too, or later serializations would
    // still see it.
    SerializingSelection = true;
    try {
        BodyElement->FastInnerHTML(fs);
    } catch (...) {
        SerializingSelection = false;
        throw;
    }
    SerializingSelection = false;
    return fs.AsString();
}

} // namespace qz

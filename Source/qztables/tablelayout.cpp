// The table's part in the box layout: the box pass measures the columns,
// the layout pass distributes the width over them, lays out each row (its
// cells side by side at their column offsets), stretches rows for cells
// that span rows and for a table of definite height, and stacks the rows.
//
// Cell rectangles are relative to their row, rows relative to the table's
// content origin (row groups keep an empty box so that they add no offset).

#include <algorithm>
#include <cmath>

#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/lineblocks.h"
#include "htmldraw/style/elementstyle.h"
#include "platform/core/exceptions.h"
#include "qztables/tableelement.h"
#include "qztables/tableparts_p.h"
#include "qzutils/numtext.h"

namespace qz {

using enum TQzTextRunFlag;

namespace {

float Round(float v)
{
    return float(numtext::RoundHalfEven(v));
}

bool HasBorders(TStyledHTMLNode& E)
{
    TBaseElementStyle* s = E.BaseStyle();
    return s && s->GeneralProps.Contains(cgBorder);
}

bool Hidden(TStyledHTMLNode& E)
{
    TBaseElementStyle* s = E.BaseStyle();
    return !s || s->Display() == dsNone;
}

template <class F> void ForEachVisibleCell(TTableRow& R, F&& Do)
{
    for (TQzNode* n = R.Count() > 0 ? R.GetNode(0) : nullptr; n; n = n->NextSibling())
        if (auto* c = dynamic_cast<TTableCell*>(n); c && !Hidden(*c))
            Do(*c);
}

} // namespace

// ---------------------------------------------------------------------------
// Box pass

void TTableElement::CalcMinMaxWidth(float MinW, float MaxW)
{
    CalcCellSpacing();
    MeasureColumns();
    const float c = float(ColCount() + 1) * float(HCellSpacing);
    float d;
    if (InFixedBox() || !SelfFlow)
        d = MinContentWidth();
    else {
        SelfFlow->MinWidth = Columns->TotalMinWidth();
        d = std::max(SelfFlow->MinWidth, MinContentWidth());
    }
    TElementStyle* s = Style();
    if (!SelfFlow || !s)
        return;
    TMeasure w = s->Width();
    const bool fixedLayout = s->TableLayout() == tlFixed;
    if (fixedLayout && (FSizeFlags & sfWidthKnown) && !w.GetAuto())
        SelfFlow->MinWidth = w.AsPixels();
    else
        SelfFlow->MinWidth = Columns->TotalMinWidth() + c;
    if (FSizeFlags & sfMinWidthFixed)
        SelfFlow->MinWidth = std::max(d, MinW);
    // A fixed table of set width does not grow for its content.
    if (!(fixedLayout && !w.GetAuto() && !w.Relative()))
        SelfFlow->MaxContentWidth = Columns->TotalMaxWidth();
    SelfFlow->MaxContentWidth += c;
    if ((FSizeFlags & sfWidthFixed) && !w.GetAuto()) {
        if (!w.Relative()) {
            const float px = w.AsPixels();
            SelfFlow->MinWidth = fixedLayout ? px : std::max(px, d);
            SelfFlow->MaxContentWidth = std::max(std::max(px, d), SelfFlow->MaxContentWidth);
        }
        InnerWidth = d;
    }
    if (FSizeFlags & sfMaxWidthFixed)
        SelfFlow->MaxContentWidth = std::min(SelfFlow->MaxContentWidth, MaxW);
    const bool oneColumn = Columns->Count() == 1;
    const auto fixCells = [&](std::vector<TTableRow*>& Rows) {
        for (TTableRow* r : Rows)
            ForEachVisibleCell(*r, [&](TTableCell& cell) {
                if (oneColumn)
                    cell.InnerWidth = std::max(cell.InnerWidth, d);
                if (cell.Col < Columns->Count() && !Columns->Cols[cell.Col].Auto)
                    cell.FSizeFlags |= sfWidthKnown;
            });
    };
    fixCells(Header);
    fixCells(Body);
}

void TTableElement::CalcBoxes(TFlow* Flow)
{
    if (!FContainer)
        plat::AssertFailure(u"qztables", __LINE__);
    TElement::CalcBoxes(Flow);
    if (SelfFlow && Columns)
        SelfFlow->MinWidth = Columns->TotalMinWidth();
}

// ---------------------------------------------------------------------------
// Layout pass

void TTableElement::ResetLayout()
{
    TElement::ResetLayout();
    FirstRow = 0;
    PrevLastRow = -1;
    FirstHeaderRow = 0;
    PrevLastHeaderRow = -1;
    LastHeaderRow = 0;
    HeaderRepeat = true;
}

bool TTableElement::CalcLayout()
{
    const bool paged = Document && Document->Paged;
    const bool fixed = InFixedContainer();
    const bool pageHadContent = paged && Document->PageHasContent;
    FirstRow = std::max(0, FirstRow);
    if (paged) {
        FirstRow = PrevLastRow + 1;
        FirstHeaderRow = PrevLastHeaderRow + 1;
    }
    TElementStyle* s = Style();
    if (!s || s->Display() == dsNone)
        return true;
    EnsurePrepared();
    if (!Columns)
        MeasureColumns();
    MeasureCollapsedEdges();
    CalcSizeFlags(false);
    CalcInnerWidth(InnerDeltaX() + OuterDeltaX(), MinWidth(), MaxWidth());
    CalcTableColumns();
    FOuterRect.Right = FOuterRect.Left + InnerWidth + InnerDeltaX() + OuterDeltaX();
    FOuterRect.Bottom = FOuterRect.Top + InnerHeight + InnerDeltaY() + OuterDeltaY();

    // The rows' layout may widen the document; the table's own box does.
    const float docWidth = Document ? Document->ContentWidth : 0;
    const float docHeight = Document ? Document->ContentHeight : 0;
    float captionHeight = 0;
    if (Caption) {
        Caption->CalcLayout();
        captionHeight = Caption->CalcHeight();
    }
    const bool placed = paged ? FitRowsToPage(RowsTop(captionHeight), fixed, pageHadContent) : (LayOutRows(), true);
    if (Document) {
        Document->ContentWidth = docWidth;
        Document->ContentHeight = docHeight;
    }
    if (!placed)
        return false;
    if ((FSizeFlags & sfHeightKnown) && s->OverflowY() == eoVisible)
        FitDefiniteHeight();

    PlaceRows(RowsTop(captionHeight));

    if (s->OverflowY() != eoVisible && s->Present(cspHeight) && !s->Height().GetAuto()
        && s->Display() == dsBlock) {
        const float laidOut = InnerHeight;
        CalcInnerHeight();
        InnerHeight = std::min(InnerHeight, laidOut);
    }
    FOuterRect.Bottom = FOuterRect.Top + InnerHeight + InnerDeltaY() + OuterDeltaY();
    // Collapsed, the box holds half of the outer seams instead of the
    // table's own border and padding (the rows lie that far in).
    if (FCollapsedBorders)
        FOuterRect.Right -= BorderLeft + FPaddingLeft - FEdgeLeft + BorderRight + FPaddingRight - FEdgeRight;
    if (LineBlocks.Count() > 0) {
        // The table's baseline is its bottom.
        TQzLineBlock& b = *LineBlocks[0];
        b.SetXSize(CalcWidth());
        b.SetYSize(CalcHeight());
        b.SetAscent(CalcHeight());
    }
    CalcRects();
    if (LastRow < FRowCount - 1)
        SetFlag(efCompletelyDrawn, false, true, false, nullptr);
    LastRow -= int(Header.size());
    UpdateRowGroupBox(THead);
    for (TElement* g : TBodies)
        UpdateRowGroupBox(g);
    UpdateRowGroupBox(TFoot);
    if (SelfFlow) {
        SelfFlow->FirstBlocktoPrint = SelfFlow->FirstBlock;
        SelfFlow->LastBlocktoPrint = SelfFlow->LastBlock ? SelfFlow->LastBlock->NextBlock() : nullptr;
        SelfFlow->ContentRect = { 0, 0, CalcWidth(), CalcHeight() };
        // The designer marks for adding rows and columns are painted
        // outside the table's box.
        if (Document
            && (Document->Options.Contains(qoAddColMarks) || Document->Options.Contains(qoAddRowMarks)))
            SelfFlow->ContentRect = { -10, -10, CalcWidth() + 10, CalcHeight() + 10 };
    }
    return true;
}

// Outside paged mode every row is laid out; the page fitting of paged
// output chooses the rows of a page itself.
void TTableElement::LayOutRows()
{
    LastRow = FRowCount - 1;
    for (TTableRow* r : Header)
        r->CalcLayout();
    for (size_t i = size_t(std::max(0, FirstRow)); i < Body.size(); ++i)
        Body[i]->CalcLayout();
    for (int k = 0; k < FRowCount; ++k)
        SpreadSpanHeights(k);
}

void TTableElement::FitDefiniteHeight()
{
    float total = RowsHeight(0, LastRow + 1);
    if (!FCollapsedBorders)
        total += 2 * float(VCellSpacing);
    CalcInnerHeight();
    if (InnerHeight > total)
        GrowRows(0, LastRow, InnerHeight - total);
    else
        ShrinkRelativeRows(0, LastRow, total - InnerHeight);
}

float TTableElement::RowsTop(float CaptionHeight) const
{
    if (!FCollapsedBorders)
        return CaptionHeight + float(VCellSpacing);
    return CaptionHeight + FEdgeTop - BorderTop - PaddingTop;
}

float TTableElement::RowsLeft() const
{
    return FCollapsedBorders ? FEdgeLeft - BorderLeft - FPaddingLeft : tables::SideSpacing(*this);
}

void TTableElement::MeasureCollapsedEdges()
{
    // Without cells the edges are the table's own, so that nothing moves.
    FEdgeLeft = BorderLeft + FPaddingLeft;
    FEdgeRight = BorderRight + FPaddingRight;
    FEdgeTop = BorderTop + PaddingTop;
    FEdgeBottom = BorderBottom + PaddingBottom;
    if (!FCollapsedBorders || FRowCount == 0 || ColCount() == 0)
        return;
    using tables::TSide;
    const int n = ColCount();
    const bool spans = TableFlags.Contains(tfHasRowspans);
    const bool rtl = Style() && Style()->Direction() == cdRTL;
    float l = -1, r = -1, t = -1, b = -1;
    for (int k = 0; k < FRowCount; ++k) {
        TTableRow* row = Row(k);
        if (!row || Hidden(*row))
            continue;
        ForEachVisibleCell(*row, [&](TTableCell& c) {
            const bool borders = HasBorders(c);
            const bool first = c.Col == 0, last = c.Col + c.ColSpan() >= n;
            const bool left = rtl ? last : first, right = rtl ? first : last;
            if (!left && !right && k != 0 && k < FRowCount - 1 && !spans)
                return;
            const int span = spans ? c.RowSpan() : 1;
            if (left)
                l = std::max(l, tables::SeamWidth(*this, c, TSide::Left, borders ? c.OwnBorderLeft : 0, span));
            if (right)
                r = std::max(r, tables::SeamWidth(*this, c, TSide::Right, borders ? c.OwnBorderRight : 0, span));
            if (k == 0)
                t = std::max(t, tables::SeamWidth(*this, c, TSide::Top, c.OwnBorderTop, span));
            if (k + span >= FRowCount)
                b = std::max(b, tables::SeamWidth(*this, c, TSide::Bottom, c.OwnBorderBottom, span));
        });
    }
    // A collapsed table has no padding; an edge without cells keeps the
    // table's border.
    FEdgeLeft = (l < 0 ? BorderLeft : l) / 2;
    FEdgeRight = (r < 0 ? BorderRight : r) / 2;
    FEdgeTop = (t < 0 ? BorderTop : t) / 2;
    FEdgeBottom = (b < 0 ? BorderBottom : b) / 2;
}

void TTableElement::PlaceRows(float Y)
{
    const int hc = int(Header.size());
    const bool paged = Document && Document->Paged;
    for (int k = 0; k <= LastRow && k < FRowCount; ++k) {
        if (k >= hc && k < FirstRow + hc)
            continue;
        // On a page only the header rows its fitting placed take room.
        if (k < hc && paged && (!HeaderRepeat || k < FirstHeaderRow || k > LastHeaderRow))
            continue;
        TTableRow* r = Row(k);
        r->MoveOuterTo(RowsLeft(), Y);
        r->CalcRects();
        const float h = r->CalcHeight();
        r->UpdateHeight(h);
        Y += h + float(VCellSpacing);
    }
    // Collapsed, the box ends half the widest bottom seam below the rows.
    InnerHeight = FCollapsedBorders ? std::max(0.0f, Y + FEdgeBottom - BorderBottom - PaddingBottom) : Y;
    ContentWidth = InnerWidth;
    ContentHeight = InnerHeight;
}

int TTableElement::HeaderHeight() const
{
    if (Header.empty())
        return 0;
    const float h = Header.back()->FOuterRect.Bottom - Header.front()->FOuterRect.Top;
    return int(Round(h)) - (FCollapsedBorders ? 1 : 0);
}

float TTableElement::RowsHeight(int Index, int Count) const
{
    const float v = float(VCellSpacing);
    const int e = std::min(FRowCount, Index + Count);
    float h = 0;
    for (int i = std::max(0, Index); i < e; ++i)
        h += Row(i)->CalcHeight() + v;
    return h - v;
}

void TTableElement::GrowRows(int First, int Last, float Extra)
{
    if (Last < First)
        return;
    int q = 0;
    for (int i = First; i <= Last; ++i)
        q += Row(i)->HeightSet ? 0 : 1;
    // With every row's height set, all of them take the extra.
    const bool all = q == 0;
    const float share = Extra / float(all ? Last - First + 1 : q);
    float left = Extra;
    for (int i = First; i <= Last; ++i) {
        TTableRow* r = Row(i);
        if (!all && r->HeightSet)
            continue;
        r->FOuterRect.Bottom += std::min(left, share);
        left -= share;
        if (left < 0)
            break;
    }
}

// The rows whose height comes from cells of percentage height give up the
// excess in proportion to their heights, but none below its cells'
// content: what they cannot give up, the table grows by. A row that
// reaches its content leaves the rest to the others.
void TTableElement::ShrinkRelativeRows(int First, int Last, float Excess)
{
    const auto shrinkable = [](TTableRow* r) {
        return r->HeightSet && r->HeightRelative && r->CalcHeight() > r->CellContentHeight;
    };
    while (Excess > 0.01f) {
        float sum = 0;
        for (int i = First; i <= Last; ++i)
            if (shrinkable(Row(i)))
                sum += Row(i)->CalcHeight();
        if (sum <= 0)
            return;
        const float f = (sum - std::min(Excess, sum)) / std::max(sum, 1.0f);
        float freed = 0;
        for (int i = First; i <= Last; ++i)
            if (TTableRow* r = Row(i); shrinkable(r)) {
                const float h = r->CalcHeight(), shrunk = std::max(r->CellContentHeight, h * f);
                freed += h - shrunk;
                r->FOuterRect.Bottom = r->FOuterRect.Top + shrunk;
            }
        if (freed <= 0.01f)
            return;
        Excess -= freed;
    }
}

void TTableElement::SpreadSpanHeights(int Index)
{
    TTableRow* row = Row(Index);
    if (!row || row->MaxRowSpan() < 2 || row->MaxSpanHeight() <= row->CalcHeight())
        return;
    for (size_t i = 0; i < row->SpanHeights.size(); ++i) {
        const float need = row->SpanHeights[i];
        if (need == 0)
            continue;
        int last = std::min(FRowCount - 1, Index + int(i) + 1);
        // On a page the cell ends with the page's last row: rows after it
        // (laid out for another page, if at all) hold none of it.
        if (SpreadPageEnd >= Index)
            last = std::min(last, SpreadPageEnd);
        // The cell reaches over the spacing between its rows, not over the
        // one below the last: counting that one too would leave the cell
        // short of its content by a spacing.
        float extra = need - RowsHeight(Index, last - Index + 1);
        if (extra <= 0)
            continue;
        float share = Round(extra / float(last - Index + 1));
        for (int k = Index; k <= last; ++k) {
            TTableRow* r = Row(k);
            if (k == SpreadPageEnd) {
                // The page ends here: its last row holds the rest.
                share = Round(extra);
                r->FOuterRect.Bottom += share;
            } else if (k == last) {
                // Rounded shares can fall short of the extra (41 as 20 and
                // 20): the last row takes what is left.
                share = std::ceil(extra);
                r->FOuterRect.Bottom += share;
            } else
                r->FOuterRect.Bottom += Round(std::min(extra, share));
            extra -= share;
            if (extra <= 0)
                break;
        }
    }
}

void TTableElement::UpdateRowGroupBox(TElement* Group)
{
    if (!Group)
        return;
    TTableRow* first = nullptr;
    TTableRow* last = nullptr;
    tables::FirstAndLastRow(*Group, first, last);
    if (!first)
        return;
    plat::TRectF box = first->FOuterRect;
    box.Bottom = last->FOuterRect.Bottom;
    Group->FOuterRect = box;
    if (Group->SelfFlow)
        Group->SelfFlow->ContentRect = box;
}

// ---------------------------------------------------------------------------
// Rows

bool TTableRow::CalcLayout()
{
    SpanHeights.clear();
    TElementStyle* s = Style();
    if (!s || s->Display() == dsNone) {
        InnerHeight = 0;
        return true;
    }
    if (!Table)
        return TElement::CalcLayout();
    TMeasure h = s->Height();
    const bool heightGiven = s->Present(cspHeight) && !h.GetAuto();
    // A percentage height is laid out as auto.
    const float heightPx = heightGiven && !h.Relative() ? h.AsPixels() : 0;
    ContentHeight = heightPx;
    MaxTopBorder = MaxBottomBorder = 0;
    CellContentHeight = 0;
    HeightRelative = heightGiven && h.Relative();
    HeightSet = heightGiven && !RelativeHeight();
    TTableElement& T = *Table;
    // Collapsed, the cells of the rows above and below, for the seams.
    std::vector<TTableCell*> above, below;
    if (T.FCollapsedBorders) {
        tables::CoveringCells(T, Row - 1, above);
        tables::CoveringCells(T, Row + 1, below);
    }
    bool result = true, first = true;
    ForEachVisibleCell(*this, [&](TTableCell& cell) {
        if (first)
            result = false;
        if (LayOutCell(cell, above, below))
            result = true;
        first = false;
    });
    InnerHeight = heightPx > 0 ? std::max(heightPx, ContentHeight) : ContentHeight;
    // A max-height never cuts below the content.
    InnerHeight = std::min(std::max(ContentHeight, MaxHeight()), InnerHeight);
    InnerHeight = std::max({ InnerHeight, MinHeight(), float(UserHeight()) });
    // A row lies inside the spacing at the table's sides.
    InnerWidth = std::max(0.0f, T.InnerWidth - 2 * tables::SideSpacing(T));
    FOuterRect.Right = FOuterRect.Left + InnerWidth;
    FOuterRect.Bottom = FOuterRect.Top + InnerHeight;
    CalcRects();
    return result;
}

bool TTableRow::LayOutCell(
    TTableCell& Cell, const std::vector<TTableCell*>& Above, const std::vector<TTableCell*>& Below)
{
    using tables::TSide;
    TTableElement& T = *Table;
    const bool collapsed = T.FCollapsedBorders;
    const bool borders = HasBorders(Cell);
    const int span = Cell.RowSpan();
    float left = T.Columns->ColumnOffset(Cell.Col, Cell.ColSpan()) - tables::SideSpacing(T);
    const float right = left + T.Columns->SpanPixels(Cell.Col, Cell.ColSpan());
    if (collapsed) {
        // The box ends on the grid lines and holds half of each seam
        // around it, as its border; a seam is as wide as the widest border
        // meeting there, across the row and down the column.
        Cell.BorderLeft = tables::SeamWidth(T, Cell, TSide::Left, borders ? Cell.OwnBorderLeft : 0, span) / 2;
        Cell.BorderRight = tables::SeamWidth(T, Cell, TSide::Right, borders ? Cell.OwnBorderRight : 0, span) / 2;
        Cell.SeamTop = tables::SeamWidth(T, Cell, TSide::Top, Cell.OwnBorderTop, span, &Above);
        Cell.SeamBottom
            = tables::SeamWidth(T, Cell, TSide::Bottom, Cell.OwnBorderBottom, span, span == 1 ? &Below : nullptr);
        Cell.BorderTop = Cell.SeamTop / 2;
        Cell.BorderBottom = Cell.SeamBottom / 2;
    }
    const float BL = borders || collapsed ? Cell.BorderLeft : 0, BR = borders || collapsed ? Cell.BorderRight : 0;
    const float top = 0;
    MaxTopBorder = std::max(MaxTopBorder, Cell.OwnBorderTop);
    Cell.FOuterRect = { left, top, right, top };
    Cell.InnerWidth = right - left - Cell.InnerDeltaX() - BL - BR;
    Cell.FSizeFlags |= sfWidthKnown;
    Cell.InnerHeight = 0;
    const bool placed = Cell.CalcLayout();
    const float h = Cell.InnerHeight + Cell.InnerDeltaY() + Cell.BorderTop + Cell.BorderBottom;
    if (span >= 2)
        SetSpanHeight(span, std::max(GetSpanHeight(span), h));
    else {
        ContentHeight = std::max(ContentHeight, h);
        CellContentHeight = std::max(CellContentHeight, h - Cell.InnerHeight + Cell.ContentHeight);
        MaxBottomBorder = std::max(MaxBottomBorder, Cell.OwnBorderBottom);
        if (Cell.FSizeFlags & sfHeightKnown) {
            HeightSet = true;
            HeightRelative = !(Cell.FSizeFlags & sfHeightFixed);
        }
    }
    // White space between cells takes no room.
    if (Cell.LineBlocks.Count() > 0)
        for (TQzLineBlock* b = Cell.LineBlocks[0]->NextBlock(); b && b->Has(trfSpace); b = b->NextBlock())
            b->Flags.Include(trfHidden);
    return placed;
}

void TTableRow::UpdateHeight(float NewHeight)
{
    FOuterRect.Bottom = FOuterRect.Top + NewHeight;
    CalcRects();
    if (!SelfFlow || !Table)
        return;
    TTableElement& T = *Table;
    const bool collapsed = T.FCollapsedBorders;
    const bool paged = Document && Document->Paged;
    const float TB = collapsed && HasBorders(T) ? T.BorderBottom : 0;
    float tallest = 0;
    for (TQzLineBlock* b = SelfFlow->FirstBlock; b; b = b->NextBlock()) {
        TElement* e = b->E;
        if (!e || e == this)
            continue;
        auto* cell = dynamic_cast<TTableCell*>(e);
        const int span = cell ? cell->RowSpan() : 1;
        // On a page a cell spanning past the page's last row ends there.
        const int spanOnPage = paged ? std::max(1, std::min(span, T.LastRow - Row + 1)) : span;
        e->FOuterRect.Bottom = T.RowsHeight(Row, spanOnPage);
        e->FOuterRect.Top = 0;
        if (collapsed && cell) {
            // As the cell was laid out: half of the seams above and below.
            // On a page a cell cut off by the page's end keeps its own
            // border, of which half of the narrower of it and the table's
            // reaches below the rows, painted where it was.
            cell->BorderTop = cell->SeamTop / 2;
            cell->BorderBottom = cell->SeamBottom / 2;
            if (paged && Row + span < T.RowCount() && Row + spanOnPage - 1 == T.LastRow)
                cell->BorderBottom = cell->OwnBorderBottom - std::min(TB, cell->OwnBorderBottom) / 2;
        }
        e->CalcRects();
        e->UpdateVAlign();
        if (e->SelfFlow)
            e->SelfFlow->UpdateContentRect({ 0, 0, e->CalcWidth(), e->CalcHeight() });
        if (span > 1)
            tallest = std::max(tallest, e->CalcHeight());
    }
    SelfFlow->ContentRect = { 0, 0, CalcWidth(), std::max(CalcHeight(), tallest) };
}

} // namespace qz

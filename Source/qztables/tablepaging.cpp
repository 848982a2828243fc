// The table in paged output: each page's layout places the header rows and
// the body rows that fit the rest of the page, keeps short rows whole,
// splits taller ones at the page's bottom and records how far it got; the
// paged drawing paints those rows (the header on every page, the caption
// on the first, the boxes of cells spanning down from the page before) and
// moves that state on, so the next page's layout continues where this one
// stopped.
//
// Y below is the document position at which the rows start, y the running
// position inside the table, as the table's layout counts them.

#include <algorithm>

#include "htmldraw/document/document.h"
#include "htmldraw/style/elementstyle.h"
#include "qztables/tableelement.h"
#include "qztables/tablepaint_p.h"
#include "qztables/tableparts_p.h"

namespace qz {

namespace {

bool AvoidsBreakInside(TElement& E)
{
    TElementStyle* s = E.Style();
    return s && s->PageBreakInside() == pbAvoid;
}

} // namespace

bool TTableElement::KeepRowTogether(int Index)
{
    TTableRow* r = Row(Index);
    const float h = r->CalcHeight();
    // A row taller than the page is split wherever it stands.
    if (h > Document->PageBottom())
        return false;
    return AvoidsBreakInside(*r) || h < Document->PageHeightPixels / 10;
}

// The header rows due on the page, from the one the last page stopped in,
// from y on; y ends under them.
void TTableElement::FitHeaderRows(float Top, float& Y, bool Fixed, bool PageHadContent)
{
    const float Start = Y;
    TQzDocument& d = *Document;
    const int hc = int(Header.size());
    const float bottom = d.PageBottom(), border = BorderBottom;
    const auto cut = [&] { return !Flags.Contains(efCompletelyDrawn); };
    for (int i = LastHeaderRow; i < hc; ++i) {
        TTableRow* r = Header[size_t(i)];
        if (FirstHeaderRow == 0)
            r->BeforeCalcLayout();
        r->MoveOuterTo(RowsLeft(), Y);
        const bool placed = r->CalcLayout();
        if (placed && cut() && !Fixed) {
            if (KeepRowTogether(i) && PageHadContent
                && (Top + Y >= bottom - d.PageHeightPixels / 6 || AvoidsBreakInside(*r)))
                --LastHeaderRow;
            else {
                if (LastHeaderRow < hc - 1)
                    ++LastHeaderRow;
                HeaderComplete = false;
            }
            break;
        }
        if (!placed) {
            if (cut() && !Fixed) {
                HeaderComplete = false;
                break;
            }
            if (LastHeaderRow == FirstHeaderRow)
                ++FirstHeaderRow;
        }
        const bool fits = Top + Y + r->CalcHeight() + border <= bottom;
        if (!Fixed && !fits && KeepRowTogether(i))
            break;
        if (!Fixed && !fits) {
            r->FOuterRect.Bottom = std::min(r->FOuterRect.Bottom, bottom - Top - border);
            if (LastHeaderRow < hc - 1)
                ++LastHeaderRow;
            break;
        }
        LastHeaderRow = i;
        Y += r->CalcHeight() + float(VCellSpacing);
    }
    const int last = std::min(hc - 1, LastHeaderRow);
    SpreadPageEnd = -1;
    for (int k = FirstHeaderRow; k <= last; ++k)
        SpreadSpanHeights(k);
    // The body rows start under the header rows as spreading left them,
    // where the placement of the rows will put them: the line layout of
    // their cells sees the page's bottom where the table does.
    Y = Start;
    for (int k = FirstHeaderRow; k <= last; ++k)
        Y += Header[size_t(k)]->CalcHeight() + float(VCellSpacing);
}

// The body rows from the page's first one while they fit; LastRow ends one
// past the last row placed.
void TTableElement::FitBodyRows(float Top, float Y, bool Fixed, bool PageHadContent)
{
    TQzDocument& d = *Document;
    const int hc = int(Header.size());
    const float bottom = d.PageBottom();
    const auto cut = [&] { return !Flags.Contains(efCompletelyDrawn); };
    while (LastRow < int(Body.size())) {
        TTableRow* r = Body[size_t(LastRow)];
        r->MoveOuterTo(RowsLeft(), Y);
        const bool placed = r->CalcLayout();
        if (placed && cut() && !Fixed) {
            // A short row moves whole to the next page unless it is the
            // first thing on an empty page; any other row is split.
            if (KeepRowTogether(LastRow + hc) && (PageHadContent || LastRow > FirstRow)) {
                Top += Y;
                if (Top >= bottom - d.PageHeightPixels / 6 || AvoidsBreakInside(*r))
                    return;
            }
            ++LastRow;
            LastRowComplete = false;
            return;
        }
        if (!placed) {
            if (cut() && !Fixed)
                return;
            if (LastRow == FirstRow)
                ++FirstRow;
        }
        const bool fits = Top + Y + r->CalcHeight() + BorderBottom <= bottom;
        if (!Fixed && !fits && KeepRowTogether(LastRow + hc))
            return;
        if (!Fixed && !fits) {
            float limit = bottom - Top;
            if (!FCollapsedBorders)
                limit -= BorderBottom;
            r->FOuterRect.Bottom = std::min(r->FOuterRect.Bottom, limit);
            ++LastRow;
            return;
        }
        ++LastRow;
        Y += r->CalcHeight() + float(VCellSpacing);
    }
}

bool TTableElement::FitRowsToPage(float Y, bool Fixed, bool PageHadContent)
{
    const float top = SurfaceTop() + InnerRect().Top;
    HeaderFit = LastRowComplete = HeaderComplete = true;
    LastRow = std::max(0, FirstRow);
    LastHeaderRow = std::max(0, LastHeaderRow);
    const int hc = int(Header.size()), n = int(Body.size());
    if (HeaderRepeat)
        FitHeaderRows(top, Y, Fixed, PageHadContent);
    HeaderFit = LastHeaderRow >= hc - 1 && HeaderComplete;
    if (HeaderFit)
        FitBodyRows(top, Y, Fixed, PageHadContent);
    --LastRow;
    if (AvoidsBreakInside(*this) && LastRow < n - 1 && !Fixed) {
        // Nothing is placed: the whole table moves to the next page.
        LastRow = -1;
        SetFlag(efCompletelyDrawn, false, true, true, nullptr);
        Document->PageOverflow = true;
        FirstRow = 0;
        return false;
    }
    // A row group that avoids breaks and would be cut moves to the next
    // page when only a small part of it is on this one.
    if (FirstRow < LastRow && LastRow < n - 1) {
        TTableRow* last = Body[size_t(LastRow)];
        auto* group = dynamic_cast<TElement*>(last->Parent());
        if (group && group != this && AvoidsBreakInside(*group)) {
            int k = LastRow;
            while (k > 0 && Body[size_t(k) - 1]->Parent() == last->Parent())
                --k;
            if (k > FirstRow
                && last->FOuterRect.Bottom - Body[size_t(k)]->FOuterRect.Top < 0.8f * Document->PageHeightPixels)
                LastRow = k - 1;
        }
    }
    // An empty page always takes at least one row.
    if (LastRow < FirstRow && !PageHadContent && hc == 0)
        LastRow = std::min(n - 1, FirstRow);
    // Rows left for later pages are content that continues there, as the
    // line layout reports it for text: without it the page loop would end
    // here when no cell was cut.
    if (LastRow < n - 1) {
        SetFlag(efCompletelyDrawn, false, true, false, nullptr);
        Document->PageOverflow = true;
    }
    if (LastRow < 0) {
        if (!NotOnEarlierPage())
            HeaderRepeat = false;
        else if (Caption)
            Caption->BeforeCalcLayout();
    }
    SpreadPageEnd = LastRow + hc;
    for (int k = FirstRow; k <= LastRow; ++k)
        SpreadSpanHeights(k + hc);
    SpreadPageEnd = -1;
    LastRow += hc;
    return true;
}

bool TTableElement::HeaderRowsOnPage() const
{
    return HeaderRepeat && !Header.empty() && LastHeaderRow >= FirstHeaderRow;
}

void TTableElement::AdvancePagingState()
{
    const int hc = int(Header.size());
    if (!HeaderFit || (!BodyRowsOnPage() && !HeaderRowsOnPage()))
        return;
    if (HeaderRepeat && hc > 0) {
        // A header that itself spanned pages is not repeated.
        if (!NotOnEarlierPage() && FirstHeaderRow > 0 && LastHeaderRow == hc - 1 && HeaderComplete)
            HeaderRepeat = false;
        if (HeaderComplete) {
            FirstHeaderRow = LastHeaderRow + 1;
            if (HeaderRepeat && LastHeaderRow == hc - 1)
                FirstHeaderRow = 0;
        } else
            FirstHeaderRow = LastHeaderRow;
        PrevLastHeaderRow = FirstHeaderRow - 1;
    }
    FirstRow = LastRowComplete ? LastRow + 1 : LastRow;
    PrevLastRow = FirstRow - 1;
}

// ---------------------------------------------------------------------------
// Paged drawing

namespace {

// The visible cell of the row whose columns take in Col; nil when none.
TTableCell* CellCovering(TTableRow& R, int Col)
{
    for (TQzNode* n = R.Count() > 0 ? R.GetNode(0) : nullptr; n; n = n->NextSibling()) {
        auto* c = dynamic_cast<TTableCell*>(n);
        if (c && c->Style() && c->Style()->Display() != dsNone && int(c->Col) <= Col
            && Col < int(c->Col) + int(c->ColSpan()))
            return c;
    }
    return nullptr;
}

} // namespace

void TTableElement::DrawPagedRows(TFlow* Flow, const TQzDrawInfo& C, const TQzDrawInfo& DI)
{
    (void)Flow;
    PagePainted = true;
    const bool header = HeaderRowsOnPage(), body = BodyRowsOnPage();
    if (!HeaderFit || (!header && !body))
        return;
    // A page is painted in one pass.
    DrawOwnBox(DI, false);
    if (Count() == 0)
        return;
    EnsureSelfFlow();
    TFlow* flow = SelfFlow.get();
    FirstRow = std::max(0, FirstRow);
    if (Caption && FirstRow == 0)
        Caption->Draw(flow, C);
    const int hc = int(Header.size());
    if (header) {
        // Rows after the last one placed lie where an earlier page put
        // them: backgrounds too stop with it.
        const int last = std::min(LastHeaderRow, hc - 1);
        if (DI.ZIndex == Style()->ZIndex)
            FillRowBackgrounds(FirstHeaderRow, last, C);
        for (int k = FirstHeaderRow; k <= last; ++k)
            Header[size_t(k)]->Draw(flow, C);
    }
    if (body) {
        if (FirstRow > 0) {
            // The grid columns that the page's first row leaves to cells
            // spanning down from the page before.
            int col = 0;
            for (TQzNode* n = Body[size_t(FirstRow)]->Count() > 0 ? Body[size_t(FirstRow)]->GetNode(0) : nullptr; n;
                 n = n->NextSibling()) {
                auto* c = dynamic_cast<TTableCell*>(n);
                if (!c || !c->Style() || c->Style()->Display() == dsNone)
                    continue;
                while (col < int(c->Col))
                    col = DrawCarriedSpanCell(col, C);
                col = std::max(col, int(c->Col) + int(c->ColSpan()));
            }
            while (col < int(FColCount))
                col = DrawCarriedSpanCell(col, C);
        }
        FillRowBackgrounds(FirstRow + hc, LastRow + hc, C);
        for (int k = FirstRow; k <= LastRow; ++k)
            Body[size_t(k)]->Draw(flow, C);
        DrawRowGroupBorders(C, FirstRow + hc, LastRow + hc);
    }
    // The border over the cells, as on screen: collapsed cell borders and
    // backgrounds reach into it.
    if (Flags.Contains(efHasBorder))
        DrawOwnBox(DI, true);
    AdvancePagingState();
}

int TTableElement::DrawCarriedSpanCell(int Col, const TQzDrawInfo& C)
{
    for (int k = FirstRow - 1; k >= 0; --k) {
        TTableRow& row = *Body[size_t(k)];
        TTableCell* cell = CellCovering(row, Col);
        if (!cell)
            continue;
        const int end = k + cell->RowSpan() - 1;
        // A span ended above the page carries nothing over.
        if (cell->RowSpan() < 2 || end < FirstRow)
            return Col + 1;
        // The rows of this page the cell covers; those after the page's last
        // row are not laid out for it.
        const int last = std::min({ end, LastRow, int(Body.size()) - 1 });
        tables::TOuterRectGuard keepRow(row), keepCell(*cell);
        const float top = Body[size_t(FirstRow)]->FOuterRect.Top;
        row.FOuterRect.Bottom += top - row.FOuterRect.Top;
        row.FOuterRect.Top = top;
        row.CalcRects();
        cell->FOuterRect.Bottom = Body[size_t(last)]->FOuterRect.Bottom - top;
        // Collapsed, its border is painted across the page's last grid line.
        const float keptBottom = cell->BorderBottom;
        struct TRestoreBottom {
            TTableCell& Cell;
            float Bottom;
            ~TRestoreBottom() { Cell.BorderBottom = Bottom; }
        } restoreBottom { *cell, keptBottom };
        if (FCollapsedBorders)
            cell->BorderBottom = cell->OwnBorderBottom / 2;
        cell->CalcRects();
        tables::SetPaintOpacity(row);
        tables::SetPaintOpacity(*cell);
        TQzDrawInfo R = C;
        row.CalcDrawOrigin(R);
        row.AddContentOffset(R.CX, R.CY);
        TQzDrawInfo D = R;
        cell->CalcDrawOrigin(D);
        cell->FillBackground(D);
        cell->DrawBorder(D);
        return std::max(Col + 1, int(cell->Col) + int(cell->ColSpan()));
    }
    return Col + 1;
}

} // namespace qz

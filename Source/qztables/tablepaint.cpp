// How a laid-out table paints: the table decides the order and the
// rectangles, the element painting paints each box. Backgrounds of rows and
// cells come before any row content (so that no cell's background covers
// its neighbour's content), the table's own box leaves out its caption, and
// the designer marks for adding rows and columns lie over everything.
// Hit testing of rows follows their row-spanning cells down.

#include <algorithm>
#include <cmath>

#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "qzcanvas/canvas/canvas.h"
#include "qztables/tableelement.h"
#include "qztables/tablepaint_p.h"
#include "qztables/tableparts_p.h"
#include "qzutils/colorutils.h"

namespace qz {

using tables::SetPaintOpacity;
using tables::TOuterRectGuard;

namespace {

bool Clips(TElementOverflow O)
{
    return O == eoHidden || O == eoScroll || O == eoAuto;
}

// Left and top inclusive, right and bottom exclusive.
bool Contains(const plat::TRectF& R, float X, float Y)
{
    return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
}

TDisplayStyle DisplayOf(TElement* E)
{
    return E && E->Style() ? E->Style()->Display() : dsNone;
}

} // namespace

// ---------------------------------------------------------------------------
// The table

bool TTableElement::DisplayedAsTable() const
{
    const TDisplayStyle d = Style() ? Style()->Display() : dsNone;
    return d == dsTable || d == dsInlineTable;
}

void TTableElement::Draw(TFlow* Flow, const TQzDrawInfo& DI)
{
    // The row groups paint through their rows, never as blocks of a flow.
    if (THead)
        THead->Flags.Include(efDrawn);
    for (TElement* g : TBodies)
        g->Flags.Include(efDrawn);
    if (TFoot)
        TFoot->Flags.Include(efDrawn);
    PagePainted = false;
    TElement::Draw(Flow, DI);
    // A page that did not paint the table (hidden, or out of view) still
    // moves its paging state on, or every page would lay out these rows
    // again.
    if (Document && Document->Paged && !PagePainted)
        AdvancePagingState();
}

void TTableElement::DrawBlock(TFlow* Flow, const TQzDrawInfo& DI)
{
    DrawTable(Flow, DI);
}

void TTableElement::DrawInline(TFlow* Flow, const TQzDrawInfo& DI)
{
    DrawTable(Flow, DI);
}

void TTableElement::DrawOwnBox(const TQzDrawInfo& DI, bool Border)
{
    TElementStyle* s = Style();
    TOuterRectGuard restore(*this);
    if (Caption) {
        FOuterRect.Top += Caption->CalcHeight();
        CalcRects();
    }
    if (Border) {
        DrawBorder(DI);
        return;
    }
    if (s->Present(cspBoxShadow)) {
        TElementShadow shadow = s->BoxShadow();
        if (!shadow.IsEmpty())
            DrawBoxShadow(DI, shadow);
    }
    FillBackground(DI);
}

void TTableElement::DrawTable(TFlow* Flow, const TQzDrawInfo& DI)
{
    TElementStyle* s = Style();
    TQzDocument* doc = Document;
    if (!s || !doc || !doc->Surface)
        return;
    const bool clips = Clips(s->OverflowY()) || Clips(s->OverflowX());
    const plat::TRectF box = BorderRect();
    if (!DisplayedAsTable() && clips && box.Bottom - box.Top == 0)
        return;
    // The row groups paint with the table's opacity; the backgrounds of
    // their rows and cells may come before the rows.
    for (TElement* g : { THead, TFoot })
        if (g && g->Style())
            g->Style()->CalculatedOpacity = s->CalculatedOpacity;
    for (TElement* g : TBodies)
        if (g->Style())
            g->Style()->CalculatedOpacity = s->CalculatedOpacity;
    TQzDrawInfo C = DI;
    AddContentOffset(C.CX, C.CY);
    if (doc->Paged) {
        // A page shows the rows its layout fitted, and moves the paging
        // state on (also for a table that paints nothing visible).
        DrawPagedRows(Flow, C, DI);
        return;
    }
    const bool inPass = DI.ZIndex == s->ZIndex;
    // A stacking context paints all its passes in the pass of its own.
    if ((Flags.Contains(efStackingContext) && !inPass) || s->CalculatedOpacity == 0)
        return;
    if (inPass)
        DrawOwnBox(DI, false);
    if (Count() > 0) {
        if (Flags.Contains(efStackingContext)) {
            const std::vector<int32_t> passes = ZIndexes();
            for (int32_t z : passes) {
                TQzDrawInfo P = C;
                P.ZIndex = z;
                DrawRowsForZIndex(P, DI);
            }
        } else
            DrawRowsForZIndex(C, DI);
    }
    if (!inPass)
        return;
    if (Flags.Contains(efHasBorder))
        DrawOwnBox(DI, true);
    if (Flags.Contains(efDesignerSelected))
        DrawDesignerSelection(DI);
    DrawAddMarks(C);
}

void TTableElement::DrawRowsForZIndex(const TQzDrawInfo& C, const TQzDrawInfo& DI)
{
    (void)DI;
    TElementStyle* s = Style();
    TFlow* flow = SelfFlow.get();
    if (Caption)
        Caption->Draw(flow, C);
    // Backgrounds in the table's own pass only: a stacking context runs
    // this once per pass.
    const bool backgrounds = C.ZIndex == s->ZIndex && DisplayedAsTable();
    const int hc = int(Header.size());
    if (backgrounds)
        FillRowBackgrounds(0, hc - 1, C);
    for (TTableRow* r : Header)
        if (r->BoxInView(C.CX, C.CY))
            r->Draw(flow, C);
    if (backgrounds)
        FillRowBackgrounds(hc, FRowCount - 1, C);
    DrawRowGroupBorders(C, 0, FRowCount - 1);
    for (TTableRow* r : Body)
        if (r->BoxInView(C.CX, C.CY))
            r->Draw(flow, C);
}

void TTableElement::DrawRowGroupBorders(const TQzDrawInfo& C, int First, int Last)
{
    for (TElement* g : TBodies) {
        TElementStyle* gs = g->Style();
        if (!gs || gs->ZIndex != C.ZIndex || !gs->BorderPresent())
            continue;
        TTableRow* first = nullptr;
        TTableRow* last = nullptr;
        tables::FirstAndLastRow(*g, first, last);
        if (!first || first->Row > Last || last->Row < First)
            continue;
        // Only the group's rows in the range have their place: on a page,
        // rows of other pages lie where those pages put them.
        if (first->Row < First)
            first = Row(First);
        if (last->Row > Last)
            last = Row(Last);
        // The group's box is where its rows are, for this border only.
        TOuterRectGuard restore(*g);
        g->FOuterRect = first->FOuterRect;
        g->FOuterRect.Bottom = last->FOuterRect.Bottom;
        g->CalcRects();
        g->DrawBorder(C);
    }
}

void TTableElement::FillRowBackgrounds(int First, int Last, const TQzDrawInfo& C)
{
    const bool paged = Document && Document->Paged;
    Last = std::min(Last, FRowCount - 1);
    if (HCellSpacing == 0)
        for (int i = First; i <= Last; ++i) {
            TTableRow* r = Row(i);
            if (!r->Flags.Contains(efHasBackground))
                continue;
            SetPaintOpacity(*r);
            TQzDrawInfo D = C;
            r->CalcDrawOrigin(D);
            r->FillBackground(D);
        }
    for (int i = First; i <= Last; ++i) {
        TTableRow* r = Row(i);
        TQzDrawInfo R = C;
        r->CalcDrawOrigin(R);
        if (!paged && !r->BoxInView(R.CX, R.CY))
            continue;
        SetPaintOpacity(*r);
        r->AddContentOffset(R.CX, R.CY);
        for (TQzNode* n = r->Count() > 0 ? r->GetNode(0) : nullptr; n; n = n->NextSibling()) {
            TElement* cell = ElementCast(n);
            if (!cell || DisplayOf(cell) != dsTableCell)
                continue;
            SetPaintOpacity(*cell);
            TQzDrawInfo D = R;
            cell->CalcDrawOrigin(D);
            cell->FillBackground(D);
        }
    }
}

void TTableElement::FillBackground(const TQzDrawInfo& DI)
{
    TElement::FillBackground(DI);
    if (DisplayedAsTable() || FRowCount == 0)
        return;
    TQzDrawInfo C = DI;
    AddContentOffset(C.CX, C.CY);
    FillRowBackgrounds(0, FRowCount - 1, C);
}

void TTableElement::DrawAddMarks(const TQzDrawInfo& C)
{
    TQzDocument& doc = *Document;
    TQzCanvas& canvas = *doc.Surface;
    float x = 0, y = 0;
    if (AddColMark >= 0) {
        if (!Columns || AddColMark > int(Columns->Count()))
            return;
        x = C.CX + Columns->ColumnOffset(AddColMark, 1) + InnerDeltaX();
        y = C.CY - 8;
    } else if (AddRowMark >= 0 && FRowCount > 0) {
        const bool after = AddRowMark >= FRowCount;
        TTableRow* r = Row(after ? FRowCount - 1 : AddRowMark);
        const plat::TRectF o = r->OuterRect();
        x = r->SurfaceLeft() + o.Left;
        y = r->SurfaceTop() + (after ? o.Bottom : o.Top);
    } else
        return;
    const uint32_t color = doc.DesignerSelectionColor;
    canvas.FillEllipse(canvas.GetBrush(color), x - 8, y - 8, 16, 16);
    if (AddColMark >= 0)
        canvas.DrawRectangle(canvas.GetPen(color, 1), x - 1, y + 8, 3, CalcHeight());
    else
        canvas.DrawRectangle(canvas.GetPen(color, 1), x, y - 1, CalcWidth(), 3);
    TQzPen* plus = canvas.GetPen(0xFFFFFFFF, 3);
    canvas.DrawLine(plus, x - 5, y, x + 5, y);
    canvas.DrawLine(plus, x, y - 5, x, y + 5);
}

bool TTableElement::IsPointInside(float X, float Y, float OriginX, float OriginY, bool SelfOnly, bool Outside)
{
    (void)SelfOnly;
    TElementStyle* s = Style();
    if (!s || s->Display() == dsNone)
        return false;
    if (Outside) {
        const TElementPosition p = s->Position();
        if (p != epAbsolute && p != epFixed && p != epRunning)
            return false;
    }
    return Contains(BorderRect(), X - OriginX, Y - OriginY);
}

// ---------------------------------------------------------------------------
// Rows

void TTableRow::DrawInnerElements(TFlow* Flow, const TQzDrawInfo& DI)
{
    if (SelfFlow)
        SelfFlow->FirstBlocktoPrint = SelfFlow->FirstBlock;
    TElement::DrawInnerElements(Flow, DI);
}

float TTableRow::SpanBottom() const
{
    if (!Table || MaxRowSpan() < 2 || Table->RowCount() == 0)
        return FOuterRect.Bottom;
    const int last = std::min(Row + MaxRowSpan() - 1, Table->RowCount() - 1);
    return std::max(FOuterRect.Bottom, Table->Row(last)->FOuterRect.Bottom);
}

bool TTableRow::IsPointInside(float X, float Y, float OriginX, float OriginY, bool SelfOnly, bool Outside)
{
    if (Flags.Contains(efHSizeTracking) || Flags.Contains(efVSizeTracking))
        return true;
    if (DisplayOf(this) == dsNone)
        return false;
    plat::TRectF R = FOuterRect;
    R.Bottom = SpanBottom();
    if (!Contains(R, X - OriginX, Y - OriginY) || Outside)
        return false;
    for (TQzNode* n = Count() > 0 ? GetNode(0) : nullptr; n; n = n->NextSibling()) {
        TElement* c = ElementCast(n);
        if (c && !c->IsText() && c->HitTest(X, Y, SelfOnly, false))
            return true;
    }
    return false;
}

bool TTableRow::BoxInView(float X, float Y)
{
    plat::TRectF R = BorderRect();
    R.Bottom = std::max(R.Bottom, SpanBottom());
    R.Left += X, R.Right += X, R.Top += Y, R.Bottom += Y;
    return RectInView(R);
}

bool TTableRow::CanSizeAt(float X, float Y, float OX, float OY)
{
    if (std::abs(Y - (OY + FOuterRect.Bottom)) >= 5)
        return true;
    const plat::TRectF box = BorderRect();
    const float dx = X - OX;
    if (dx < box.Left || dx >= box.Right)
        return true;
    // Cells lie in the row's content coordinates.
    const float cx = dx - FOuterRect.Left - LeftDelta();
    for (TQzNode* n = Count() > 0 ? GetNode(0) : nullptr; n; n = n->NextSibling()) {
        auto* c = dynamic_cast<TTableCell*>(n);
        if (!c || DisplayOf(c) == dsNone)
            continue;
        const plat::TRectF cb = c->BorderRect();
        if (cx >= cb.Left && cx < cb.Right)
            return c->RowSpan() < 2;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Cells

namespace {

enum TCellSide { csTop, csRight, csBottom, csLeft };

// Painting widths as the element border has them: thin borders stay
// visible, others lose their fraction.
float SidePixels(float W)
{
    if (W <= 0)
        return 0;
    return W <= 0.5f ? 1 : std::trunc(W);
}

float Snap(float V)
{
    return std::floor(V + 0.5f);
}

float FacingWidth(const TTableCell* C, TCellSide S)
{
    if (!C)
        return -1;
    switch (S) {
    case csTop: return SidePixels(C->OwnBorderTop);
    case csRight: return SidePixels(C->OwnBorderRight);
    case csBottom: return SidePixels(C->OwnBorderBottom);
    default: return SidePixels(C->OwnBorderLeft);
    }
}

} // namespace

// Laid out collapsed, neighbouring cells share the seam between them
// (each box holds half of it): each painting its whole border would lay
// the seam twice (twice as
// dark when translucent, two pixels where the two halves round apart). The
// wider of the two facing sides paints the seam (the first cell on a tie,
// as in Chromium); a corner belongs to the vertical side that reaches it
// from above, so no pixel is painted twice.
void TTableCell::DrawBorder(const TQzDrawInfo& DI)
{
    TTableElement* t = Table();
    TElementStyle* s = Style();
    if (!t || !t->CollapsedBorders() || !s || !Document || !Document->Surface) {
        TElement::DrawBorder(DI);
        return;
    }
    if (!s->BorderPresent() || s->Opacity() == 0)
        return;
    const int row = Row(), col = Col;
    // The neighbours as the layout finds them, cells spanning down from
    // rows above among them, so that a seam beside such a cell is painted
    // once too; right to left, the next column lies on the left.
    const bool rtl = t->Style() && t->Style()->Direction() == cdRTL;
    TTableCell* const next = tables::CoveringCell(*t, row, col + ColSpan());
    TTableCell* const previous = tables::CoveringCell(*t, row, col - 1);
    TTableCell* const near[4] = { tables::CoveringCell(*t, row - 1, col), rtl ? previous : next,
        tables::CoveringCell(*t, row + RowSpan(), col), rtl ? next : previous };
    static const TCellSide facing[4] = { csBottom, csLeft, csTop, csRight };
    const float w[4] = { SidePixels(OwnBorderTop), SidePixels(OwnBorderRight), SidePixels(OwnBorderBottom),
        SidePixels(OwnBorderLeft) };
    bool paints[4];
    for (int i = 0; i < 4; ++i) {
        const float other = FacingWidth(near[i], facing[i]);
        // Of two as wide the cell that comes first, by row and then by
        // column, wins. Beside a cell spanning rows the spanning one does:
        // its side is painted whole, and the cells beside it in the rows
        // below would never see the cells beside it in its first row.
        bool first = !near[i] || near[i]->Row() > row || (near[i]->Row() == row && near[i]->Col > col);
        if (near[i] && (i == csLeft || i == csRight) && (RowSpan() > 1) != (near[i]->RowSpan() > 1))
            first = RowSpan() > 1;
        paints[i] = w[i] > 0 && (first ? w[i] >= other : w[i] > other);
    }
    // The box holds half of each seam; the painted border lies against the
    // seam's far edge from the content, as wide as the cell's own.
    const plat::TRectF box = Rects(0);
    const float L = Snap(box.Left + BorderLeft - OwnBorderLeft + DI.CX),
                T = Snap(box.Top + BorderTop - OwnBorderTop + DI.CY),
                R = Snap(box.Right - BorderRight + OwnBorderRight + DI.CX),
                B = Snap(box.Bottom - BorderBottom + OwnBorderBottom + DI.CY);
    // Vertical sides stop above the seam below when a cell there owns the
    // corner; horizontal sides run between the vertical ones.
    const float vBottom = near[csBottom] ? B - w[csBottom] : B;
    const plat::TRectF strips[4] = {
        { L + w[csLeft], T, R - w[csRight], T + w[csTop] },
        { R - w[csRight], T, R, vBottom },
        { L + w[csLeft], B - w[csBottom], R - w[csRight], B },
        { L, T, L + w[csLeft], vBottom },
    };
    const uint32_t colors[4]
        = { s->BorderTopColor(), s->BorderRightColor(), s->BorderBottomColor(), s->BorderLeftColor() };
    const TLineStyle styles[4]
        = { s->BorderTopStyle(), s->BorderRightStyle(), s->BorderBottomStyle(), s->BorderLeftStyle() };
    TQzCanvas& c = *Document->Surface;
    c.SetSmoothingMode(false);
    for (int i = 0; i < 4; ++i) {
        const plat::TRectF& r = strips[i];
        if (!paints[i] || (colors[i] >> 24) == 0 || colors[i] == 0x1FFFFFFF || styles[i] == lsNone
            || styles[i] == lsHidden || r.Right <= r.Left || r.Bottom <= r.Top)
            continue;
        const uint32_t color = ScaleAlpha(colors[i], s->CalculatedOpacity);
        if (styles[i] == lsDotted || styles[i] == lsDashed) {
            TQzPen* pen = c.GetPen(color, w[i]);
            pen->SetStyle(styles[i] == lsDotted ? TQzPenStyle::qpsDot : TQzPenStyle::qpsDash);
            if (i == csTop || i == csBottom)
                c.DrawLine(pen, r.Left, (r.Top + r.Bottom) / 2, r.Right, (r.Top + r.Bottom) / 2);
            else
                c.DrawLine(pen, (r.Left + r.Right) / 2, r.Top, (r.Left + r.Right) / 2, r.Bottom);
            pen->SetStyle(TQzPenStyle::qpsSolid);
        } else
            c.FillRectangle(c.GetBrush(color), r);
    }
    c.SetSmoothingMode(true);
}

void TTableCell::FillBackground(const TQzDrawInfo& DI)
{
    TTableRow* row = ParentRow();
    TElementStyle* rs = row ? row->Style() : nullptr;
    if (DisplayOf(this) != dsTableCell || !rs || Flags.Contains(efHasBackground)
        || !row->Flags.Contains(efHasBackground)) {
        TElement::FillBackground(DI);
        return;
    }
    // The row's background fills the cell's box: the cell paints with the
    // row's style for the moment (not owning it).
    const std::shared_ptr<TBaseElementStyle> own = SharedStyle();
    struct TRestore {
        TTableCell& Cell;
        const std::shared_ptr<TBaseElementStyle>& Own;
        ~TRestore() { Cell.ShareStyle(Own); }
    } restore { *this, own };
    ShareStyle(std::shared_ptr<TBaseElementStyle>(std::shared_ptr<void>(), rs));
    TElement::FillBackground(DI);
}

void TTableCell::DrawCellDesignerMarks(const TQzDrawInfo& DI)
{
    TTableElement* T = Table();
    TElementStyle* s = Style();
    if (!T || !s || !Document)
        return;
    if (T->SelectedColumn == int(Col)) {
        DrawDesignerSelection(DI);
        return;
    }
    const bool openSide = s->BorderTopStyle() == lsNone || s->BorderRightStyle() == lsNone
        || s->BorderBottomStyle() == lsNone || s->BorderLeftStyle() == lsNone;
    const TElementStyle* ts = T->Style();
    if (Document->DesignerGrid && openSide && ts && (ts->CurrentPC & (1u << pcHover)) != 0)
        DrawDesignerGrid(DI);
}

} // namespace qz

// The table's columns measured from its cells and the width distributed
// over them: what the table's layout runs before it lays out the rows.
//
// The layout drives it in this order: CalcCellSpacing and MeasureColumns
// from the box pass (with the cells' min- and max-content widths known),
// then, after the table's size flags and InnerWidth are computed,
// CalcTableColumns (or DistributeColumnWidths with the width offered).

#include <algorithm>
#include <cmath>

#include "htmldraw/style/elementstyle.h"
#include "qztables/tableelement.h"
#include "qztables/tableparts_p.h"
#include "qzutils/numtext.h"

namespace qz {

namespace {

// The cells' own answers (box sizing fills them in).
class TCellOwnWidths final : public ITableCellMeasure {
public:
    float MinContentWidth(TTableCell& Cell) const override { return Cell.MinContentWidth(); }
    float MaxContentWidth(TTableCell& Cell) const override { return Cell.MaxContentWidth(); }
};

float Ceil(float v)
{
    return std::ceil(v);
}

// A col's "width" attribute that is no number gives the column no width
// (its style attribute still may).
bool ColWidthIsNoNumber(const TElement& Col)
{
    if (!Col.HasAttribute(u"width") || tables::IsLengthText(Col.GetAttribute(u"width")))
        return false;
    return Col.SelfStyle().find(u"width") == plat::String::npos;
}

} // namespace

void TTableElement::CalcCellSpacing()
{
    TElementStyle* s = Style();
    FCollapsedBorders = s && s->BorderCollapse() == bcCollapse;
    if (FCollapsedBorders) {
        HCellSpacing = VCellSpacing = 0;
        return;
    }
    HCellSpacing = VCellSpacing = 2;
    if (!s || !s->Present(cspBorderSpacing))
        return;
    if (TMeasure x = s->BorderSpacingX(); !x.GetAuto())
        HCellSpacing = x.AsIntPixels();
    TMeasure y = s->BorderSpacingY();
    VCellSpacing = y.GetAuto() ? HCellSpacing : y.AsIntPixels();
}

// ---------------------------------------------------------------------------
// Measuring

void TTableElement::MeasureColumns(const ITableCellMeasure* Measure)
{
    static const TCellOwnWidths ownWidths;
    const ITableCellMeasure& m = Measure ? *Measure : ownWidths;
    EnsurePrepared();
    const int n = ColCount();
    if (!Columns || Columns->Count() != n)
        Columns = std::make_unique<TTableColumns>(this, n);
    for (int i = 0; i < n; ++i) {
        TTableColumn& c = Columns->Cols[size_t(i)];
        c.Auto = true;
        c.fSpanContentWidths.clear();
        c.fSpanMinWidths.clear();
        c.fSpanWidths.clear();
        c.ColDesc = i < ColDescCount ? ColDesc[size_t(i)] : nullptr;
        if (!c.ColDesc || !c.ColDesc->Style() || c.ColDesc->GetAttribute(u"width") == u"*"
            || ColWidthIsNoNumber(*c.ColDesc))
            continue;
        if (TMeasure w = c.ColDesc->Style()->Width(); !w.GetAuto()) {
            c.Width = w;
            c.Auto = false;
        }
    }
    TElementStyle* s = Style();
    const bool fixed = s && s->TableLayout() == tlFixed;
    if (n > 0) {
        for (TTableRow* r : Header)
            if (r->Visible())
                MeasureRow(*r, m);
        // A fixed table takes its widths from its header rows, or from the
        // first body rows until every column has one.
        if (!fixed || Header.empty())
            for (TTableRow* r : Body) {
                if (!r->Visible())
                    continue;
                MeasureRow(*r, m);
                if (fixed && Columns->AllWidthsSet())
                    break;
            }
    }
    Columns->fPercentCount = 0;
    Columns->fPercentSum = 0;
    Columns->fAutoCount = 0;
    for (TTableColumn& c : Columns->Cols) {
        c.MinWidth = c.SpanMinWidths(1);
        c.MaxContentWidth = std::max(c.MinWidth, c.SpanContentWidths(1));
        if (c.MaxWidth != 0)
            c.MaxContentWidth = std::min(c.MaxContentWidth, c.MaxWidth);
        c.Width.Style = BaseStyle();
        c.Width.Parent = &ColumnAreaWidth;
        if (c.Auto) {
            c.Width.SetPixels(c.MaxContentWidth);
            ++Columns->fAutoCount;
        } else if (c.Width.FMUnit != muPercent) {
            if (c.MinWidth > float(c.Width.AsIntPixels()))
                c.Width.SetPixels(c.MinWidth);
        } else {
            ++Columns->fPercentCount;
            Columns->fPercentSum += c.Width.FValue;
        }
    }
    Columns->UpdateFlags();
}

void TTableElement::MeasureRow(TTableRow& R, const ITableCellMeasure& Measure)
{
    const int n = ColCount();
    TElementStyle* s = Style();
    const bool fixedWidth = s && s->TableLayout() == tlFixed && !s->Width().GetAuto();
    const float half = FCollapsedBorders ? 0.5f : 1.0f;
    for (TQzNode* node = R.Count() > 0 ? R.GetNode(0) : nullptr; node; node = node->NextSibling()) {
        auto* cell = dynamic_cast<TTableCell*>(node);
        if (!cell || !cell->Style() || cell->Style()->Display() == dsNone)
            continue;
        const int span = std::min<int>(cell->ColSpan(), n - cell->Col);
        if (span < 1)
            continue;
        TTableColumn& col = Columns->Cols[cell->Col];
        // Collapsed, a column holds half of each seam beside it, and a
        // seam is as wide as the wider of the two borders that meet there.
        const int rowSpan = cell->RowSpan();
        const float b = FCollapsedBorders
            ? (tables::SeamWidth(*this, *cell, tables::TSide::Left, cell->OwnBorderLeft, rowSpan)
                  + tables::SeamWidth(*this, *cell, tables::TSide::Right, cell->OwnBorderRight, rowSpan))
                * half
            : (cell->OwnBorderLeft + cell->OwnBorderRight) * half;
        // A span's widths are what its columns share: the spacing between
        // them is not theirs to hold.
        const float p = cell->InnerDeltaX() - float(span - 1) * float(HCellSpacing);
        // A fixed table of set width needs no minimum widths. The content's
        // widths round up to whole pixels; the halves of odd seams stay.
        if (!fixedWidth)
            col.SetSpanMinWidths(span, std::max(0.0f, Ceil(Measure.MinContentWidth(*cell)) + p + b));
        col.SetSpanContentWidths(span, std::max(0.0f, Ceil(Measure.MaxContentWidth(*cell)) + p + b));
        TMeasure w = cell->Style()->Width();
        if (!w.GetAuto()) {
            if (cell->ColSpan() == 1 && col.Auto) {
                col.Auto = false;
                if (w.Relative())
                    col.Width = w;
                else
                    col.Width.SetPixels(w.AsPixels() + p + b);
            } else if (cell->ColSpan() > 1 && col.SpanWidths(span) == 0)
                col.SetSpanWidths(span, std::max(0.0f, w.AsPixels() + p + b));
        }
        if (rowSpan < 2) {
            R.ContentHeight = std::max(R.ContentHeight, cell->MinHeight());
            if (cell->FSizeFlags & sfHeightFixed)
                R.ContentHeight = float(
                    numtext::RoundHalfEven(std::max(R.ContentHeight, cell->InnerHeight + cell->InnerDeltaY())));
        }
    }
}

// ---------------------------------------------------------------------------
// Distribution

float TTableElement::StyleInnerWidth()
{
    TElementStyle* s = Style();
    if (!s)
        return 0;
    TMeasure w = s->Width();
    if (w.GetAuto())
        return 0;
    float v = w.AsPixels();
    if (s->BoxSizing() == bsBorderbox)
        v -= BorderLeft + BorderRight + FPaddingLeft + FPaddingRight;
    return v;
}

void TTableElement::CalcTableColumns()
{
    float x = InnerWidth;
    if (!(FSizeFlags & sfWidthKnown) && UserWidth() == 0 && FContainer && FContainer != this)
        x = FContainer->InnerWidth - OuterDeltaX() - InnerDeltaX();
    // Collapsed, the box around the columns is half the outer seams, not
    // the table's border and padding.
    if (FCollapsedBorders)
        x += BorderLeft + FPaddingLeft + BorderRight + FPaddingRight - FEdgeLeft - FEdgeRight;
    DistributeColumnWidths(x);
}

void TTableElement::DistributeColumnWidths(float X)
{
    if (!Columns)
        MeasureColumns();
    TTableColumns& cols = *Columns;
    if (FRowCount == 1 && (FSizeFlags & sfHeightKnown))
        if (TTableRow* r = Row(0))
            r->FSizeFlags |= sfHeightKnown;
    for (TTableColumn& c : cols.Cols) {
        if (c.Auto)
            continue;
        c.DefaultPixels = c.WidthPixels();
        if (c.ColDesc)
            c.DefaultUnit = c.ColDesc->GetAttribute(u"width").find(u'%') != plat::String::npos ? muPercent : muPX;
        else
            c.DefaultUnit = c.Width.FMUnit;
    }
    cols.SetToMaxWidths({ cfAuto });
    TElementStyle* s = Style();
    if ((FSizeFlags & sfGrowToContainer) && s && s->Width().GetAuto() && FContainer
        && (FContainer->FSizeFlags & sfWidthFixed))
        FSizeFlags |= sfWidthKnown;
    const bool fixed = s && s->TableLayout() == tlFixed;
    if (!(FSizeFlags & sfWidthKnown) && !fixed)
        DistributeAuto(X);
    else
        DistributeDefinite(X);
}

void TTableElement::DistributeAuto(float X)
{
    TTableColumns& cols = *Columns;
    const float n = float(ColCount()), sp = float(HCellSpacing);
    const float c = (n + 1) * sp;
    const auto setInner = [&](float v) {
        InnerWidth = v;
        ColumnAreaWidth = InnerWidth - sp * n;
    };
    const float m = cols.TotalMinWidth();
    if (FSizeFlags & sfMaxWidthFixed)
        X = std::min(X, MaxWidth());
    const float P = cols.MaxPixelsInPercent();
    cols.Set100Percent();
    setInner(X - c);
    const float g = m > P * 100 ? m : P * 100;
    if (g >= X - c) {
        // Narrow: the table never goes below its minimum.
        setInner(std::min(g, std::max(m, X - c)));
        if (X - c >= cols.TotalMaxWidth())
            cols.SetToMaxWidths({ cfAuto });
        else
            cols.SetToMinWidths({ cfAuto });
        if (cols.TotalPixels() > X - c) {
            cols.ShrinkColumns(cols.TotalPixels() - (X - c), { cfAuto });
            if (cols.TotalPixels() > X - c)
                cols.ShrinkColumns(cols.TotalPixels() - (X - c), { cfAuto, cfPercent, cfFixed });
        } else
            cols.GrowColumns(InnerWidth - cols.TotalPixels(), { cfAuto }, false);
    } else {
        const float maxWidth = cols.TotalMaxWidth();
        const float M = maxWidth > P * 100 ? maxWidth : P * 100;
        if (X - c >= M) {
            // Wide: the table keeps its preferred width.
            setInner(M);
            cols.SetToMaxWidths({ cfAuto });
            cols.GrowColumns(M - cols.TotalPixels(), { cfAuto }, false);
        } else {
            setInner(X - c);
            cols.SetToMaxWidths({ cfAuto });
            cols.ShrinkAutoColumns(M - (X - c));
            if (cols.TotalPixels() > InnerWidth)
                cols.ShrinkColumns(cols.TotalPixels() - (X - c), { cfAuto, cfPercent, cfFixed });
        }
    }
    InnerWidth = cols.TotalPixels() + c;
    // The caption is as wide as the table, and the table never narrower
    // than the caption's minimum: the columns grow to it, as in browsers.
    if (Caption && Caption->SelfFlow && cols.Count() > 0) {
        const float least = Caption->MinContentWidth() + Caption->InnerDeltaX() + Caption->OuterDeltaX();
        if (least > InnerWidth) {
            cols.GrowColumns(least - InnerWidth, cols.AutoCount() > 0 ? TColumnFlags { cfAuto } : TColumnFlags { cfAuto, cfPercent, cfFixed }, false);
            InnerWidth = cols.TotalPixels() + c;
        }
    }
    ColumnAreaWidth = InnerWidth - c;
}

void TTableElement::DistributeDefinite(float X)
{
    TTableColumns& cols = *Columns;
    const float n = float(ColCount()), sp = float(HCellSpacing);
    const float c = (n + 1) * sp;
    const float offered = X;
    TElementStyle* s = Style();
    const bool fixed = s && s->TableLayout() == tlFixed;
    const bool autoColumns = cols.AutoCount() > 0, percentColumns = cols.PercentCount() > 0;
    const float m = cols.TotalMinWidth();
    if (!fixed && m + c > X)
        X = m + c;
    else if (fixed) {
        // The spacing is not added to the fixed widths.
        float f = 0;
        for (const TTableColumn& col : cols.Cols)
            if (!col.Auto && !col.fFlag.Contains(cfPercent))
                f += col.WidthPixels();
        X = autoColumns || percentColumns ? std::max(X, f) : f;
    }
    if (FSizeFlags & sfWidthFixed)
        X = std::max(X, offered);
    if (FSizeFlags & sfMaxWidthFixed)
        X = std::min(X, MaxWidth());
    InnerWidth = X - c;
    ColumnAreaWidth = InnerWidth - sp * n;
    const auto room = [&] { return InnerWidth - cols.TotalPixels(); };
    float d = room();
    if (d > 0.5f) {
        if (autoColumns && fixed) {
            // The auto columns share the rest; nothing more is distributed.
            const float each = (d + cols.AutoPixels()) / float(cols.AutoCount());
            for (TTableColumn& col : cols.Cols)
                if (col.Auto)
                    col.SetWidthPixels(each);
            return;
        }
        if (autoColumns) {
            cols.GrowColumns(d, { cfAuto }, true);
            d = room();
        }
        if (d > 0.5f && percentColumns) {
            cols.GrowColumns(d, { cfPercent }, true);
            d = room();
        }
        if (d > 0.5f)
            cols.GrowColumns(d, { cfAuto, cfPercent, cfFixed }, true);
        d = room();
        if (d > 0.5f)
            cols.GrowColumns(d,
                autoColumns ? TColumnFlags { cfAuto }
                            : percentColumns ? TColumnFlags { cfPercent } : TColumnFlags { cfAuto, cfPercent, cfFixed },
                false);
    } else if (d < -0.5f) {
        if (autoColumns) {
            cols.ShrinkColumns(-d, { cfAuto });
            d = room();
        }
        if (d < -0.5f && percentColumns) {
            cols.ShrinkColumns(-d, { cfPercent });
            d = room();
        }
        if (d < -0.5f)
            cols.ShrinkColumns(-d, { cfEmpty });
        d = room();
        if (d < -0.5f)
            cols.ShrinkColumns(-d, { cfAuto, cfPercent, cfFixed });
    }
    for (TTableColumn& col : cols.Cols)
        if (col.Width.FMUnit == muPercent)
            col.SetWidthPixels(col.WidthPixels());
    InnerWidth = cols.TotalPixels() + c;
    ColumnAreaWidth = InnerWidth - sp * n;
}

} // namespace qz

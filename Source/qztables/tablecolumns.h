#pragma once
// The column-width calculator of one table. It keeps, per grid column, what
// the measuring pass read from the cells (minimum, content and explicit
// widths, per span length) and the column's working width, and offers the
// steps the width distribution is composed of: set a class of columns to
// its minimum or maximum, grow or shrink a class by an amount, bring the
// percentages to 100, read totals. Painting, hit testing and the rows'
// layout read the offsets and widths of runs of columns from it.
//
// All widths are CSS pixels as float. A column's Width is a measure: pixels
// in general, a percentage of the table's column area for percentage
// columns until the distribution turns it into pixels.

#include <cstdint>
#include <vector>

#include "htmlcss/value/measure.h"
#include "platform/core/enumset.h"
#include "platform/core/object.h"
#include "platform/text/ustring.h"

namespace qz {

class TElement;
class TTableElement;

enum TColumnFlag : uint8_t { cfAuto, cfPercent, cfFixed, cfEmpty };
using TColumnFlags = plat::TEnumSet<TColumnFlag, uint8_t>;

// One grid column. The span arrays are indexed by span length n (from 1):
// entry n-1 describes the cells that start in this column and span n
// columns.
struct TTableColumn {
    // Largest max-content width (padding and borders included, rounded up).
    std::vector<float> fSpanContentWidths;
    // Largest min-content width, the same way.
    std::vector<float> fSpanMinWidths;
    // Largest explicit CSS width (padding and borders included); 0: none.
    std::vector<float> fSpanWidths;
    // The column's class for the operations that take flags: one of cfAuto,
    // cfPercent, cfFixed, plus cfEmpty without content (UpdateFlags).
    TColumnFlags fFlag;
    float MinWidth = 0;
    // Upper bound; 0: none. The table layout never sets it.
    float MaxWidth = 0;
    float MaxContentWidth = 0;
    // The author's width in pixels, recorded before the distribution.
    float DefaultPixels = 0;
    // muPercent when the author's width is a percentage, else muPX.
    TMeasureUnit DefaultUnit = muPX;
    // No width is given for the column.
    bool Auto = true;
    TMeasure Width;
    // The col element describing the column, or nil; not owned.
    TElement* ColDesc = nullptr;

    // Out of range (n < 1 or past the array): 0.
    float SpanMinWidths(int n) const;
    // Grows the array to n entries; keeps the larger of old and new.
    void SetSpanMinWidths(int n, float Value);
    float SpanWidths(int n) const;
    // As SetSpanMinWidths. (Spans are never marked fixed: nothing in the
    // system marks one, so fixed spans and their fitting are left out.)
    void SetSpanWidths(int n, float Value);
    // The explicit width (at least the minimum) when one is set, else the
    // content width.
    float SpanContentWidths(int n) const;
    void SetSpanContentWidths(int n, float Value);

    // The larger of MinWidth and Width in pixels (auto counts 0).
    float Pixels() const;
    // MaxWidth when set, else the single-column content width.
    float EffectiveMaxWidth() const;
    // Width in pixels as the measure gives it (auto: 0).
    float WidthPixels() const;
    // Width becomes Value pixels.
    void SetWidthPixels(float Value);
};

class TTableColumns : public plat::TObject {
public:
    // Count columns of a fresh record each, for ATable (not owned).
    TTableColumns(TTableElement* ATable, int ACount);

    std::vector<TTableColumn> Cols;
    TTableElement* Table;
    // Set by the measuring pass; Set100Percent changes fPercentSum.
    uint16_t fPercentCount = 0;
    uint16_t fAutoCount = 0;
    float fPercentSum = 0;

    // ---- Totals ----

    int Count() const { return int(Cols.size()); }
    int AutoCount() const { return fAutoCount; }
    // Count - AutoCount (percentage columns included).
    int FixedCount() const { return Count() - AutoCount(); }
    int PercentCount() const { return fPercentCount; }
    float PercentSum() const { return fPercentSum; }
    float AutoPixels() const;
    float FixedPixels() const;
    float PercentPixels() const;
    float TotalPixels() const;
    // The narrowest table width that honours every column and span minimum.
    float TotalMinWidth() const;
    // The preferred width from fixed widths and content widths.
    float TotalMaxWidth() const;
    float TotalAutoMaxWidth() const { return FlagTotalMaxWidth({ cfAuto }); }
    // The width from content widths alone.
    float TotalMaxContentWidth() const;
    // The largest content width per percent over the percentage columns:
    // times 100, the table width at which each holds its content.
    float MaxPixelsInPercent() const;

    // ---- Flags ----

    void UpdateFlags();
    int FlagCount(TColumnFlags Flags) const;
    float FlagTotalPixels(TColumnFlags Flags) const;
    float FlagTotalMaxWidth(TColumnFlags Flags) const;

    // ---- Distribution steps ----

    // Sum of the pixel widths of StartCol..EndCol; 0 when EndCol < StartCol.
    float ColRangeWidth(int StartCol, int EndCol) const;
    void SetToMinWidths(TColumnFlags Flags);
    void SetToMaxWidths(TColumnFlags Flags);
    // Widens the flagged columns by up to Delta in total; ToMaxWidthOnly
    // stops once the columns and spans reach their content widths.
    void GrowColumns(float Delta, TColumnFlags Flags, bool ToMaxWidthOnly);
    // Narrow columns by up to Delta, never below their minimum.
    void ShrinkColumns(float Delta, TColumnFlags Flags);
    void ShrinkAutoColumns(float Delta);
    void ShrinkPercentColumns(float Delta);
    // Scales the percentages to 100 when they cannot be honoured as given.
    void Set100Percent();
    // The user's resize of one column: the table's columns are distributed
    // again.
    void SetColumnWidth(int Col, float NewWidth);
    // One col element per column, carrying its width, replaces the table's
    // col and colgroup children.
    void PrepareColTags();

    // ---- Used by the table's layout, painting and cells ----

    bool AllWidthsSet() const;
    // Widens columns so that the spans ending at Col reach their minimum.
    void EnsureSpanMinWidths(int Col, TColumnFlags Flags);
    void ApplySpanMinWidths();
    // Adds Amount in equal parts to the auto columns of the range; Amount,
    // or 0 when the range has none.
    float GrowAutoColumns(int StartCol, int EndCol, float Amount);
    // Offset of a cell starting in Col and spanning Span columns inside the
    // table's content box (from its right edge in a right-to-left table).
    float ColumnOffset(int Col, int Span) const;
    // Width of such a cell: the columns and the spacing between them.
    float SpanPixels(int Col, int Span) const;
    // Rewrites the widths of the columns' existing col elements.
    void UpdateColTags();

private:
    float Spacing() const;
    float FlagSum(TColumnFlags Flags, float (TTableColumn::*Value)() const) const;
    bool Flagged(const TTableColumn& C, TColumnFlags Flags) const { return !(C.fFlag * Flags).Empty(); }
    // TotalMaxContentWidth and TotalMaxWidth: the running total with each
    // span compared as a whole; Single gives a column's own amount.
    template <class F> float RunningSpanTotal(F&& Single) const;
    // Widens the flagged columns From..To by Need in all for a cell
    // spanning them: up to the authors' widths first, then the auto
    // columns, else the flagged ones, in proportion to their widths as
    // they stand (ByWidth) or to their content widths, in equal parts
    // where none has any.
    void SpreadOverSpan(int From, int To, float Need, TColumnFlags Flags, bool ByWidth);
    void WriteColTag(int Col);
};

// A width as text with at most one decimal ("33.3", "13", "7").
plat::String FormatOneDecimal(float Value);

} // namespace qz

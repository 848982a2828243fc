// The column-width calculator: the column records, the totals and the
// distribution steps.

#include "qztables/tablecolumns.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "htmlcss/style/elementstyle.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "qztables/tableelement.h"
#include "qzutils/numtext.h"

namespace qz {

namespace {

bool NearlyZero(float v)
{
    // Guards the divisions by totals further down, where a sum of floats may miss 0 by a tiny
    // amount.
    return SameSingle(v, 0);
}

float RoundF(float v)
{
    // Halves go to the even neighbor: 2.5 gives 2 and 3.5 gives 4.
    return float(numtext::RoundHalfEven(v));
}

// The span lists keep the value for n columns at index n - 1. A span that was never recorded reads
// as 0, which callers take to mean that no cell asks for anything.
float SpanEntry(const std::vector<float>& A, int n)
{
    return n >= 1 && size_t(n) <= A.size() ? A[size_t(n - 1)] : 0.0f;
}

void RaiseSpanEntry(std::vector<float>& A, int n, float Value)
{
    if (n < 1)
        return;
    if (A.size() < size_t(n))
        A.resize(size_t(n), 0.0f);
    // Values are only ever raised, so several cells with the same start and span leave the widest:
    // 40 and then 30 keeps 40. Starting over needs the list cleared, as MeasureColumns does.
    A[size_t(n - 1)] = std::max(A[size_t(n - 1)], Value);
}

// Adds Amount to P[From..] (the prefix sums behind the span totals).
void RaiseFrom(std::vector<float>& P, size_t From, float Amount)
{
    for (size_t i = From; i < P.size(); ++i)
        P[i] += Amount;
}

} // namespace

// ---------------------------------------------------------------------------
// TTableColumn

float TTableColumn::SpanMinWidths(int n) const
{
    return SpanEntry(fSpanMinWidths, n);
}

void TTableColumn::SetSpanMinWidths(int n, float Value)
{
    RaiseSpanEntry(fSpanMinWidths, n, Value);
}

float TTableColumn::SpanWidths(int n) const
{
    return SpanEntry(fSpanWidths, n);
}

void TTableColumn::SetSpanWidths(int n, float Value)
{
    RaiseSpanEntry(fSpanWidths, n, Value);
}

float TTableColumn::SpanContentWidths(int n) const
{
    // A width set on the cells takes the place of their content width but cannot go below their
    // minimum: a set 50 with a minimum of 60 and content of 120 gives 60.
    if (const float w = SpanWidths(n); w != 0)
        return std::max(w, SpanMinWidths(n));
    return SpanEntry(fSpanContentWidths, n);
}

void TTableColumn::SetSpanContentWidths(int n, float Value)
{
    RaiseSpanEntry(fSpanContentWidths, n, Value);
}

float TTableColumn::WidthPixels() const
{
    // The conversion runs on a copy, which leaves the column's own measure alone. A percentage is
    // resolved against the table's ColumnAreaWidth, so its result moves when that field is
    // changed.
    TMeasure w = Width;
    return w.AsPixels();
}

void TTableColumn::SetWidthPixels(float Value)
{
    Width.SetPixels(Value);
}

float TTableColumn::Pixels() const
{
    // The width a column really occupies. WidthPixels may lie below the minimum: 10 with a minimum
    // of 30 still occupies 30, so raising it to 20 gains nothing. The growing and shrinking steps
    // have to allow for this.
    return std::max(MinWidth, WidthPixels());
}

float TTableColumn::EffectiveMaxWidth() const
{
    // A MaxWidth of 0 means that there is no limit, and the content width serves instead.
    return MaxWidth > 0 ? MaxWidth : SpanContentWidths(1);
}

// ---------------------------------------------------------------------------
// Totals

TTableColumns::TTableColumns(TTableElement* ATable, int ACount)
    : Cols(size_t(std::max(ACount, 0)))
    , Table(ATable)
{
    for (TTableColumn& c : Cols) {
        c.Width.Init(ATable ? ATable->BaseStyle() : nullptr);
        // This is a pointer into the table, not a value: percent widths follow each later change
        // of ColumnAreaWidth, and the table must outlive its columns.
        c.Width.Parent = ATable ? &ATable->ColumnAreaWidth : nullptr;
    }
}

float TTableColumns::Spacing() const
{
    return Table && !Table->CollapsedBorders() ? float(Table->HCellSpacing) : 0.0f;
}

float TTableColumns::AutoPixels() const
{
    float s = 0;
    for (const TTableColumn& c : Cols)
        if (c.Auto)
            s += c.WidthPixels();
    return s;
}

float TTableColumns::FixedPixels() const
{
    float s = 0;
    for (const TTableColumn& c : Cols)
        if (!c.Auto && c.Width.FMUnit != muPercent)
            s += c.WidthPixels();
    return s;
}

float TTableColumns::PercentPixels() const
{
    float s = 0;
    for (const TTableColumn& c : Cols)
        if (!c.Auto && c.fFlag.Contains(cfPercent))
            s += c.Pixels();
    return s;
}

float TTableColumns::TotalPixels() const
{
    float s = 0;
    for (const TTableColumn& c : Cols)
        s += c.Pixels();
    return s;
}

float TTableColumns::TotalMinWidth() const
{
    const size_t n = Cols.size();
    // P[i] is the least distance from the first column's start to the start of column i. Two
    // columns with minimums of 10 give 0, 10, 20; a span of both that needs 50 raises the last
    // entry to 50, which is the result.
    std::vector<float> P(n + 1, 0.0f);
    for (size_t i = 0; i < n; ++i)
        P[i + 1] = P[i] + Cols[i].MinWidth;
    // Spans of k + 1 columns, shortest first, each raising the sums from its
    // end column on.
    for (size_t k = 1;; ++k) {
        bool any = false;
        for (size_t i = 0; i < n; ++i) {
            const std::vector<float>& mins = Cols[i].fSpanMinWidths;
            // Index k holds spans of k + 1 columns. Since a list is filled without gaps, a round
            // in which no list reaches k means that no longer span exists either, and the loop can
            // end.
            if (mins.size() <= k)
                continue;
            any = true;
            const size_t e = std::min(i + k + 1, n);
            const float v = P[i] + mins[k];
            // Raising the whole tail, and not just P[e], keeps the widths of the columns after the
            // span intact and lets the longer spans build on the result.
            if (v > P[e])
                RaiseFrom(P, e, v - P[e]);
        }
        if (!any)
            break;
    }
    return P[n];
}

template <class F> float TTableColumns::RunningSpanTotal(F&& Single) const
{
    float total = 0;
    for (int c = 0; c < Count(); ++c) {
        // After each column the total is raised to the widest span that ends there: single widths
        // of 20 and 30 with a two-column span of 80 give 80, not 50.
        total += Single(Cols[size_t(c)]);
        for (int b = 0; b < c; ++b)
            total = std::max(total, Cols[size_t(b)].SpanContentWidths(c - b + 1));
    }
    return total;
}

float TTableColumns::TotalMaxContentWidth() const
{
    return RunningSpanTotal([](const TTableColumn& c) { return c.SpanContentWidths(1); });
}

float TTableColumns::TotalMaxWidth() const
{
    return RunningSpanTotal([](const TTableColumn& c) {
        // A fixed column counts with its set width, whatever its content would like. Auto and
        // percent columns count with their maximum or content width.
        if (!c.Auto && c.Width.FMUnit != muPercent)
            return std::max(c.WidthPixels(), c.SpanWidths(1));
        return c.EffectiveMaxWidth();
    });
}

float TTableColumns::MaxPixelsInPercent() const
{
    // The result is in pixels per percentage point. Content of 50 pixels in a 10% column gives 5,
    // so the table would have to be 500 wide for that column to hold its content; DistributeAuto
    // multiplies by 100 for this.
    float best = 0;
    for (const TTableColumn& c : Cols)
        if (c.fFlag.Contains(cfPercent) && c.Width.FValue > 0)
            best = std::max(best, c.MaxContentWidth / c.Width.FValue);
    return best;
}

// ---------------------------------------------------------------------------
// Flags

void TTableColumns::UpdateFlags()
{
    // Each column gets exactly one of the three kinds, judged by its present state, and possibly
    // cfEmpty on top. The flags are a snapshot: after changes to Auto or to a width's unit they
    // stay as they were until this runs again.
    for (TTableColumn& c : Cols) {
        if (c.Auto)
            c.fFlag = { cfAuto };
        else if (c.Width.FMUnit == muPercent)
            c.fFlag = { cfPercent };
        else
            c.fFlag = { cfFixed };
        if (c.MinWidth == 0 && c.MaxContentWidth == 0)
            c.fFlag.Include(cfEmpty);
    }
}

int TTableColumns::FlagCount(TColumnFlags Flags) const
{
    return int(std::count_if(Cols.begin(), Cols.end(), [&](const TTableColumn& c) { return Flagged(c, Flags); }));
}

float TTableColumns::FlagSum(TColumnFlags Flags, float (TTableColumn::*Value)() const) const
{
    float s = 0;
    for (const TTableColumn& c : Cols)
        if (Flagged(c, Flags))
            s += (c.*Value)();
    return s;
}

float TTableColumns::FlagTotalPixels(TColumnFlags Flags) const
{
    return FlagSum(Flags, &TTableColumn::Pixels);
}

float TTableColumns::FlagTotalMaxWidth(TColumnFlags Flags) const
{
    return FlagSum(Flags, &TTableColumn::EffectiveMaxWidth);
}

bool TTableColumns::AllWidthsSet() const
{
    // Looks at the width itself and not at the Auto field. MeasureColumns asks this after each
    // body row of a fixed table to see whether it can stop. With no columns the answer is true.
    return std::none_of(Cols.begin(), Cols.end(), [](const TTableColumn& c) { return c.Width.GetAuto(); });
}

// ---------------------------------------------------------------------------
// Minimum and maximum widths

float TTableColumns::ColRangeWidth(int StartCol, int EndCol) const
{
    // EndCol is included and both ends must be valid columns. The sum is of the widths as set,
    // without raising them to the minimums and without cell spacing.
    float s = 0;
    for (int i = StartCol; i <= EndCol; ++i)
        s += Cols[size_t(i)].WidthPixels();
    return s;
}

void TTableColumns::SetToMinWidths(TColumnFlags Flags)
{
    for (int i = 0; i < Count(); ++i) {
        if (Flagged(Cols[size_t(i)], Flags))
            Cols[size_t(i)].SetWidthPixels(Cols[size_t(i)].MinWidth);
        // The spans ending at column i are served as soon as that column is reset, so the columns
        // under them already have their new widths. This also happens when column i itself is not
        // flagged.
        EnsureSpanMinWidths(i, Flags);
    }
}

void TTableColumns::EnsureSpanMinWidths(int Col, TColumnFlags Flags)
{
    for (int s = 0; s < Col; ++s) {
        float need = Cols[size_t(s)].SpanMinWidths(Col - s + 1);
        if (need <= 0)
            continue;
        // Spacing needs no correction here, since MeasureRow has already taken the gaps inside a
        // span off its width. A span minimum of 100 over columns of 30 and 40 leaves 30 to spread.
        need -= ColRangeWidth(s, Col);
        if (need <= 0)
            continue;
        SpreadOverSpan(s, Col, need, Flags, false);
    }
}

void TTableColumns::ApplySpanMinWidths()
{
    for (int i = 0; i < Count(); ++i)
        EnsureSpanMinWidths(i, { cfAuto, cfPercent, cfFixed });
}

void TTableColumns::SetToMaxWidths(TColumnFlags Flags)
{
    const int n = Count();
    // The spans the cells give, as (columns, first column).
    std::vector<std::pair<int, int>> spans;
    for (int c = 0; c < n; ++c) {
        TTableColumn& col = Cols[size_t(c)];
        if (Flagged(col, Flags))
            col.SetWidthPixels(
                col.MaxWidth > 0 ? std::max(col.MinWidth, col.MaxWidth) : std::max(col.MinWidth, col.SpanContentWidths(1)));
        // Both lists are asked, because a span may be recorded in one and be longer than in the
        // other. The limit n - c keeps the range inside the table.
        const int longest = std::min(int(std::max(col.fSpanContentWidths.size(), col.fSpanWidths.size())), n - c);
        for (int k = 2; k <= longest; ++k)
            if (col.SpanContentWidths(k) > 0)
                spans.emplace_back(k, c);
    }
    // Spans from the narrowest out, as browsers take them: each widens the
    // columns under it to its content width, sharing what they lack by
    // their widths so far (a narrower span's share included).
    std::stable_sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [k, c] : spans) {
        // Computed afresh for each span, since the spans handled before it may already have
        // widened some of these columns.
        const float need = Cols[size_t(c)].SpanContentWidths(k) - ColRangeWidth(c, c + k - 1);
        if (need > 0)
            SpreadOverSpan(c, c + k - 1, need, Flags, true);
    }
}

void TTableColumns::SpreadOverSpan(int From, int To, float Need, TColumnFlags Flags, bool ByWidth)
{
    const auto weightOf
        = [ByWidth](const TTableColumn& c) { return std::max(0.0f, ByWidth ? c.Pixels() : c.EffectiveMaxWidth()); };
    // Flagged columns below their DefaultPixels are brought back to it first, from left to right.
    // A column with a default of 50 that now has 30 takes 20 of a need of 40, and the other 20
    // goes on to the passes below.
    for (int j = From; j <= To && Need > 0; ++j) {
        TTableColumn& c = Cols[size_t(j)];
        if (!Flagged(c, Flags))
            continue;
        const float take = std::min(Need, c.DefaultPixels - c.Pixels());
        if (take > 0) {
            c.SetWidthPixels(c.WidthPixels() + take);
            Need -= take;
        }
    }
    // The first pass gives only to flagged auto columns. The second, open to every flagged column,
    // does something only if the first found none, because serving any column sets Need to 0. With
    // no flagged column in the range the need stays unmet.
    for (int pass = 0; pass < 2 && Need > 0; ++pass) {
        const auto takes = [&](const TTableColumn& c) { return Flagged(c, Flags) && (pass == 1 || c.Auto); };
        int count = 0;
        float weight = 0;
        for (int j = From; j <= To; ++j)
            if (takes(Cols[size_t(j)])) {
                ++count;
                weight += weightOf(Cols[size_t(j)]);
            }
        if (count == 0)
            continue;
        // A need of 80 over weights 20 and 60 gives the first column 80 * 20 / 80 = 20 and the
        // last the remaining 60. If all weights are 0 the shares are equal, which avoids a
        // division by 0.
        float left = Need;
        for (int j = From, k = 0; j <= To; ++j) {
            TTableColumn& c = Cols[size_t(j)];
            if (!takes(c))
                continue;
            // The last share is what is left, so that the span gets its
            // width exactly.
            const float share = ++k == count ? left
                : weight > 0                 ? Need * weightOf(c) / weight
                                             : Need / float(count);
            c.SetWidthPixels(c.WidthPixels() + share);
            left -= share;
        }
        Need = 0;
    }
}

// ---------------------------------------------------------------------------
// Growing and shrinking

void TTableColumns::GrowColumns(float Delta, TColumnFlags Flags, bool ToMaxWidthOnly)
{
    if (Delta <= 0)
        return;
    // What the flagged columns can still take before each reaches its maximum. This decides
    // between partial shares and filling them all up.
    float room = 0;
    for (const TTableColumn& c : Cols)
        if (Flagged(c, Flags))
            room += std::max(0.0f, c.EffectiveMaxWidth() - c.Pixels());
    if (Delta < room) {
        // Not every column can reach its maximum: shares by content width,
        // rounded, in column order.
        const float total = FlagTotalMaxWidth(Flags);
        const int n = FlagCount(Flags);
        float left = Delta;
        for (TTableColumn& c : Cols) {
            if (!Flagged(c, Flags) || total <= 0)
                continue;
            // The n cancels out: a Delta of 30 over content widths of 100 and 200, with a total of
            // 300, gives 10 and 20. The limit to what is left makes later columns absorb the
            // rounding up of earlier ones.
            const float share = std::min(Delta / float(n) * (c.MaxContentWidth * float(n) / total), left);
            const float r = RoundF(share);
            c.SetWidthPixels(c.WidthPixels() + r);
            left -= r;
        }
        return;
    }
    if (room > 0) {
        for (TTableColumn& c : Cols)
            if (Flagged(c, Flags))
                c.SetWidthPixels(c.WidthPixels() + std::max(0.0f, c.EffectiveMaxWidth() - c.Pixels()));
        Delta -= room;
        if (Delta <= 0) {
            UpdateFlags();
            return;
        }
    }
    // Spans below their content width take from what is left.
    for (int c = 0; c < Count(); ++c) {
        // This step ignores Flags: any auto column under a span may grow, even if the caller named
        // only percent or fixed columns. A width set on the span goes before its content width.
        const TTableColumn& col = Cols[size_t(c)];
        const int last = std::min(Count() - c, int(col.fSpanContentWidths.size()));
        for (int m = 2; m <= last; ++m) {
            const float target = col.SpanWidths(m) != 0 ? col.SpanWidths(m) : col.fSpanContentWidths[size_t(m - 1)];
            const float current = ColRangeWidth(c, c + m - 1);
            if (target <= current)
                continue;
            // Only what was really placed is taken off. A span without auto columns returns 0 and
            // leaves Delta for the next one.
            Delta -= GrowAutoColumns(c, c + m - 1, std::min(target - current, Delta));
            if (Delta <= 0)
                return;
        }
    }
    // What is left of Delta is dropped here. DistributeDefinite therefore measures the free room
    // again after each such call and offers it to the next kind of column.
    if (ToMaxWidthOnly)
        return;
    const int n = FlagCount(Flags);
    if (n == 0)
        return;
    const float total = FlagTotalPixels(Flags);
    if (NearlyZero(total)) {
        for (TTableColumn& c : Cols)
            if (Flagged(c, Flags))
                c.SetWidthPixels(c.WidthPixels() + Delta / float(n));
    } else {
        // Columns keep their proportions: 100 and 200 with a Delta of 60 give a factor of 1.2, so
        // 120 and 240.
        const double factor = (double(total) + Delta) / total;
        for (TTableColumn& c : Cols)
            if (Flagged(c, Flags))
                c.SetWidthPixels(float(c.WidthPixels() * factor));
        // What the minimums swallowed goes to the first flagged column.
        const float rest = Delta - (FlagTotalPixels(Flags) - total);
        if (rest > 0)
            for (TTableColumn& c : Cols)
                if (Flagged(c, Flags)) {
                    c.SetWidthPixels(c.WidthPixels() + rest);
                    break;
                }
    }
    UpdateFlags();
}

float TTableColumns::GrowAutoColumns(int StartCol, int EndCol, float Amount)
{
    int n = 0;
    for (int i = StartCol; i <= EndCol; ++i)
        n += Cols[size_t(i)].Auto ? 1 : 0;
    if (n == 0)
        return 0;
    for (int i = StartCol; i <= EndCol; ++i) {
        // The amount is added to the raw value, which works because MeasureColumns gives auto
        // columns widths in pixels.
        TTableColumn& c = Cols[size_t(i)];
        if (c.Auto)
            c.Width.SetValue(c.Width.FValue + Amount / float(n));
    }
    return Amount;
}

void TTableColumns::ShrinkColumns(float Delta, TColumnFlags Flags)
{
    const float total = FlagTotalPixels(Flags);
    if (NearlyZero(total))
        return;
    // The share that columns at their minimum cannot give goes to the
    // others.
    float extra = 0, blocked = 0;
    for (const TTableColumn& c : Cols) {
        if (!Flagged(c, Flags))
            continue;
        const float px = c.Pixels();
        // How far the column's proportional share exceeds what it can give. For a Delta of 60 over
        // 100 (minimum 90) and 200 (minimum 50) the shares are 20 and 40; the first can give only
        // 10, so d is 10 and its 100 pixels count as blocked.
        const float d = Delta * px / total - (px - c.MinWidth);
        if (d > 0) {
            extra += d;
            blocked += px;
        }
    }
    // Scaled up because the shares below are still taken of the full total. In that example 10 *
    // 300 / 200 = 15 makes Delta 75: the second column gives 50, the first its 10, together 60. If
    // all are blocked there is nobody to pass it to, and the division is skipped.
    if (!NearlyZero(total - blocked))
        extra = extra * total / (total - blocked);
    Delta += extra;
    for (TTableColumn& c : Cols) {
        if (!Flagged(c, Flags))
            continue;
        const float px = c.Pixels();
        const float take = std::min(Delta * px / total, px - c.MinWidth);
        if (take > 0)
            c.SetWidthPixels(c.WidthPixels() - take);
    }
    // Single columns stop at their own minimums, but a span over them may need more. Restoring
    // that can widen columns again, so the total may fall by less than Delta and callers have to
    // measure again. Fixed layout does without span minimums.
    if (!Table || !Table->Style() || Table->Style()->TableLayout() != tlFixed)
        ApplySpanMinWidths();
    UpdateFlags();
}

void TTableColumns::ShrinkAutoColumns(float Delta)
{
    // Each pass takes what the auto columns above their minimum can give;
    // a pass that frees nothing ends it (every column is at its minimum).
    while (Delta > 0) {
        bool freed = false;
        for (TTableColumn& c : Cols) {
            if (!c.Auto || Delta <= 0)
                continue;
            const float room = c.WidthPixels() - c.MinWidth;
            if (room <= 0)
                continue;
            // Columns give in order and not in proportion: for a Delta of 50 over two columns of
            // 80 with minimums of 40, the first gives 40 and the second 10.
            const float take = std::min(room, Delta);
            c.SetWidthPixels(c.WidthPixels() - take);
            Delta -= take;
            freed = true;
        }
        if (!freed)
            break;
    }
}

void TTableColumns::ShrinkPercentColumns(float Delta)
{
    const float total = PercentPixels();
    if (PercentCount() == 0 || NearlyZero(total))
        return;
    const auto percentColumn = [](const TTableColumn& c) { return !c.Auto && c.Width.FMUnit == muPercent; };
    float extra = 0;
    for (const TTableColumn& c : Cols) {
        if (!percentColumn(c))
            continue;
        const float px = c.Pixels();
        // Each column's shortfall is scaled by the total without that column alone, where
        // ShrinkColumns first adds up all blocked columns. A column that makes up the whole total
        // is left out, as there is no other to take its part.
        const float d = Delta * px / total - (px - c.MinWidth);
        if (d > 0 && !NearlyZero(total - px))
            extra += d * total / (total - px);
    }
    for (TTableColumn& c : Cols) {
        if (!percentColumn(c))
            continue;
        const float px = c.Pixels();
        const float take = std::min((Delta + extra) * px / total, px - c.MinWidth);
        if (take > 0)
            c.SetWidthPixels(c.WidthPixels() - take);
    }
}

void TTableColumns::Set100Percent()
{
    // Percentages below 100 are left alone while other columns exist, since the rest of the width
    // is theirs. With percent columns only, 30 and 20 become 60 and 40; a sum above 100 is always
    // scaled down, so 90 and 60 also become 60 and 40.
    if (PercentCount() == 0 || NearlyZero(fPercentSum) || SameSingle(fPercentSum, 100)
        || (PercentCount() < Count() && fPercentSum < 100))
        return;
    const float factor = 100 / fPercentSum;
    for (TTableColumn& c : Cols)
        if (!c.Auto && c.Width.FMUnit == muPercent)
            c.Width.SetValue(c.Width.FValue * factor);
    fPercentSum = 100;
}

// ---------------------------------------------------------------------------
// Offsets

float TTableColumns::SpanPixels(int Col, int Span) const
{
    if (Col >= Count() || Col < 0)
        return 0;
    const float s = Spacing();
    const int end = std::min(Count(), Col + Span);
    float w = 0;
    for (int i = Col; i < end; ++i)
        w += Cols[size_t(i)].Pixels() + s;
    // The loop adds a gap after every column, and the last one lies outside the span: three
    // columns hold two gaps. Span has to be at least 1 for this to hold.
    return w - s;
}

float TTableColumns::ColumnOffset(int Col, int Span) const
{
    const float s = Spacing();
    const bool rtl = Table && Table->Style() && Table->Style()->Direction() == cdRTL;
    if (!rtl) {
        // Gaps count from the table's outer edge, one before each column. With a spacing of 2 and
        // widths of 50 and 60, column 2 starts at 3 * 2 + 110 = 116.
        float x = float(Col + 1) * s;
        for (int i = 0; i < Col; ++i)
            x += Cols[size_t(i)].Pixels();
        return x;
    }
    // The offset is still measured from the left, but the columns now run from the right, so those
    // after the span lie before it. With three columns, column 0 with span 2 starts after two gaps
    // and the width of column 2.
    const int last = std::min(Col + Span - 1, Count() - 1);
    float x = float(Count() - last) * s;
    for (int i = last + 1; i < Count(); ++i)
        x += Cols[size_t(i)].Pixels();
    return x;
}

// ---------------------------------------------------------------------------
// The user's widths and col elements

void TTableColumns::SetColumnWidth(int Col, float NewWidth)
{
    if (Col < 0 || Col >= Count() || !Table)
        return;
    TTableColumn& c = Cols[size_t(Col)];
    // Taken before the width changes, as Pixels would then give the new one. A wider column
    // enlarges the width offered to the table; a narrower one does not reduce it.
    const float available = Table->InnerWidth + std::max(0.0f, NewWidth - c.Pixels());
    const float old = c.WidthPixels();
    NewWidth = std::max(NewWidth, c.MinWidth);
    const float diff = old - NewWidth;
    // A change of less than one pixel, after the limit to the minimum, triggers no new
    // distribution and writes no tags.
    if (std::fabs(diff) < 1)
        return;
    c.SetWidthPixels(NewWidth);
    // In a table of set width the next column gives or takes the change.
    const bool tableWidthSet = Table->Style() && !Table->Style()->Width().GetAuto();
    if (tableWidthSet && Col + 1 < Count()) {
        TTableColumn& next = Cols[size_t(Col) + 1];
        // Widening from 100 to 130 makes diff -30, so a neighbor of 80 goes to 50, or stops at its
        // minimum.
        next.SetWidthPixels(std::max(next.MinWidth, next.WidthPixels() + diff));
    }
    // The order matters: the distribution chooses columns by their flags, and the tags are written
    // from the widths it leaves.
    UpdateFlags();
    Table->DistributeColumnWidths(available);
    UpdateColTags();
}

void TTableColumns::WriteColTag(int Col)
{
    TTableColumn& c = Cols[size_t(Col)];
    TElement* e = c.ColDesc;
    if (!e)
        return;
    // A column first given in percent stays so, as its share of all columns: 150 of 400 pixels is
    // written as "37.5%". A total of 0 gives "0%" and no division.
    if (!c.Auto && c.DefaultUnit == muPercent) {
        const float total = TotalPixels();
        const plat::String text = FormatOneDecimal(total > 0 ? c.Pixels() * 100 / total : 0) + u"%";
        e->SetAttr(u"width", text);
        e->AddVirtualCSS2(u"width", text);
    } else {
        const plat::String text = plat::IntToStr(int(numtext::RoundHalfEven(c.Pixels())));
        e->SetAttr(u"width", text);
        e->AddVirtualCSS2(u"width", text + u"px");
    }
}

void TTableColumns::UpdateColTags()
{
    for (int i = 0; i < Count(); ++i)
        if (Cols[size_t(i)].ColDesc) {
            WriteColTag(i);
            // From here on the col element gives the column a width, so it no longer counts as
            // auto. Columns without a col element are left as they are.
            Cols[size_t(i)].Auto = false;
        }
}

void TTableColumns::PrepareColTags()
{
    if (!Table)
        return;
    TTableElement& t = *Table;
    // The list is emptied before its elements are deleted, so that it never points at deleted
    // ones.
    t.ColDesc.clear();
    t.ColDescCount = 0;
    // Runs backward because each deletion shifts the nodes behind it.
    for (int i = t.Count() - 1; i >= 0; --i) {
        const plat::String& tag = t.GetNode(i)->Tag();
        if (tag == u"col" || tag == u"colgroup")
            t.DeleteChild(t.GetNode(i));
    }
    t.ClearCellWidths();
    if (t.SelfFlow)
        t.SelfFlow->Reset();
    t.ColDesc.resize(Cols.size());
    for (int i = 0; i < Count(); ++i) {
        auto* col = new TElement();
        col->SetTag(u"col");
        t.Add(col);
        // WriteColTag finds the element through the column, so the link must be set first. This
        // also replaces the pointer to the col element deleted above.
        Cols[size_t(i)].ColDesc = col;
        t.ColDesc[size_t(i)] = col;
        // Written while Auto still has its old value: only a column that was not auto can get a
        // percentage, the others get pixels.
        WriteColTag(i);
        Cols[size_t(i)].Auto = false;
    }
    UpdateFlags();
    t.ColDescCount = Count();
    if (t.Document)
        t.Document->SetNeedRecalc(true);
}

// ---------------------------------------------------------------------------

plat::String FormatOneDecimal(float Value)
{
    const double v = std::fabs(double(Value));
    double t = std::trunc(v);
    int64_t d = numtext::RoundHalfEven((v - t) * 10);
    // Rounding the fraction can yield ten tenths, which carry over: 9.96 gives 9 and 10, written
    // as "10".
    if (d == 10) {
        t += 1;
        d = 0;
    }
    plat::String s;
    // No sign is written for a value that rounds to zero: -0.04 gives "0". Whole numbers get no
    // decimal, so 50 stays "50".
    if (Value < 0 && (t != 0 || d != 0))
        s += u'-';
    s += plat::IntToStr(int64_t(t));
    if (d != 0) {
        s += u'.';
        s += char16_t(u'0' + d);
    }
    return s;
}

} // namespace qz

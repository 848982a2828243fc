// Column widths: the calculator's totals and steps on columns the test
// sets up, the measuring of cells whose content widths the test gives, and
// the width distribution of auto, definite and fixed tables.

#include "tables.h"

#include <cmath>

#include "qzutils/numutils.h"

namespace qz::test {
namespace {

// Content widths from the cells' "data-min" and "data-max" attributes;
// counts the cells it is asked about.
class TAttributeWidths final : public ITableCellMeasure {
public:
    mutable int Asked = 0;
    float MinContentWidth(TTableCell& Cell) const override
    {
        ++Asked;
        return float(FastStrToFloat(Cell.GetAttribute(u"data-min")));
    }
    float MaxContentWidth(TTableCell& Cell) const override
    {
        return float(FastStrToFloat(Cell.GetAttribute(u"data-max")));
    }
};

// Columns of a bare table: each with a minimum, a content width and a
// pixel width, auto unless Fixed.
struct TColumnsFixture {
    TTableElement Table;
    TTableColumns Cols;
    explicit TColumnsFixture(std::initializer_list<std::tuple<float, float, float>> Columns, bool Fixed = false)
        : Cols(&Table, int(Columns.size()))
    {
        int i = 0;
        for (auto [min, content, width] : Columns) {
            TTableColumn& c = Cols.Cols[size_t(i++)];
            c.SetSpanMinWidths(1, min);
            c.SetSpanContentWidths(1, content);
            c.MinWidth = min;
            c.MaxContentWidth = std::max(min, content);
            c.Auto = !Fixed;
            c.Width.SetPixels(width);
        }
        Cols.fAutoCount = uint16_t(Fixed ? 0 : Columns.size());
        Cols.UpdateFlags();
    }
    std::vector<float> Widths() const
    {
        std::vector<float> w;
        for (const TTableColumn& c : Cols.Cols)
            w.push_back(c.WidthPixels());
        return w;
    }
};

using W = std::vector<float>;

void ExpectWidths(const std::vector<float>& Actual, const std::vector<float>& Expected)
{
    ASSERT_EQ(Actual.size(), Expected.size());
    for (size_t i = 0; i < Actual.size(); ++i)
        EXPECT_NEAR(Actual[i], Expected[i], 0.01) << "column " << i;
}

TEST(TableColumns, MinimumWidthsHonourSpans)
{
    TColumnsFixture f({ { 50, 50, 50 }, { 30, 30, 30 } });
    EXPECT_EQ(f.Cols.TotalMinWidth(), 80);
    // A cell over both columns needs 160: the auto columns of the span
    // share the missing 60 by their content widths (no author width gives
    // room first), in equal parts when they have no content.
    TColumnsFixture s({ { 50, 100, 0 }, { 50, 50, 0 } });
    s.Cols.Cols[0].SetSpanMinWidths(2, 160);
    EXPECT_EQ(s.Cols.TotalMinWidth(), 160);
    s.Cols.SetToMinWidths({ cfAuto });
    ExpectWidths(s.Widths(), W { 90, 70 });
    TColumnsFixture e({ { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 } });
    e.Cols.Cols[1].SetSpanMinWidths(2, 61);
    e.Cols.SetToMinWidths({ cfAuto });
    ExpectWidths(e.Widths(), W { 0, 30.5, 30.5 });
}

TEST(TableColumns, MaximumWidthsAndTotals)
{
    TColumnsFixture f({ { 10, 100, 0 }, { 10, 50, 0 } });
    f.Cols.Cols[0].SetSpanContentWidths(2, 400);
    f.Cols.SetToMaxWidths({ cfAuto });
    // What the columns lack of the span's 400 is shared by their content
    // widths, 100 to 50.
    ExpectWidths(f.Widths(), W { 266.67f, 133.33f });
    EXPECT_EQ(f.Cols.TotalMaxContentWidth(), 400);
    EXPECT_EQ(f.Cols.TotalMaxWidth(), 400);
    EXPECT_EQ(f.Cols.TotalPixels(), 400);
    EXPECT_EQ(f.Cols.AutoPixels(), 400);
    EXPECT_EQ(f.Cols.FixedPixels(), 0);
}

TEST(TableColumns, GrowColumns)
{
    // Less than the room to the content widths: shares by content width.
    TColumnsFixture f({ { 0, 100, 50 }, { 0, 300, 50 } });
    f.Cols.GrowColumns(100, { cfAuto }, false);
    ExpectWidths(f.Widths(), W { 75, 125 });
    // Nothing to grow: widths and (stale) flags stay.
    for (float delta : { 0.0f, -10.0f }) {
        TColumnsFixture g({ { 0, 100, 50 } });
        g.Cols.Cols[0].fFlag = { cfFixed };
        g.Cols.GrowColumns(delta, { cfAuto, cfFixed }, false);
        ExpectWidths(g.Widths(), W { 50 });
        EXPECT_TRUE(g.Cols.Cols[0].fFlag.Contains(cfFixed));
    }
    // Past the content widths, in proportion to the widths.
    TColumnsFixture p({ { 0, 100, 100 }, { 0, 50, 50 } });
    p.Cols.GrowColumns(150, { cfAuto }, false);
    ExpectWidths(p.Widths(), W { 200, 100 });
    // Only to the content widths.
    TColumnsFixture m({ { 0, 100, 40 }, { 0, 50, 50 } });
    m.Cols.GrowColumns(500, { cfAuto }, true);
    ExpectWidths(m.Widths(), W { 100, 50 });
}

TEST(TableColumns, ShrinkColumns)
{
    // In proportion, never below the minimum; what a column at its minimum
    // cannot give comes from the others.
    TColumnsFixture f({ { 90, 100, 100 }, { 0, 100, 100 } });
    f.Cols.ShrinkColumns(60, { cfAuto });
    ExpectWidths(f.Widths(), W { 90, 50 });
    // All at the minimum: widths stay, the flags are recomputed.
    TColumnsFixture m({ { 50, 50, 50 }, { 20, 20, 20 } });
    m.Cols.Cols[0].fFlag = { cfFixed };
    m.Cols.ShrinkColumns(30, { cfAuto, cfFixed });
    ExpectWidths(m.Widths(), W { 50, 20 });
    EXPECT_TRUE(m.Cols.Cols[0].fFlag.Contains(cfAuto));
}

TEST(TableColumns, ShrinkAutoColumnsEndsWhenNothingIsLeftToGive)
{
    // Every auto column at its minimum: a pass frees nothing, and the
    // shrinking ends with the rest of Delta unspent.
    TColumnsFixture f({ { 40, 40, 40 }, { 30, 30, 30 } });
    f.Cols.ShrinkAutoColumns(100);
    ExpectWidths(f.Widths(), W { 40, 30 });
    TColumnsFixture g({ { 40, 100, 100 }, { 30, 30, 60 } });
    g.Cols.ShrinkAutoColumns(500);
    ExpectWidths(g.Widths(), W { 40, 30 });
    g.Cols.Cols[0].SetWidthPixels(100);
    g.Cols.ShrinkAutoColumns(20);
    ExpectWidths(g.Widths(), W { 80, 30 });
}

TEST(TableColumns, Set100Percent)
{
    const struct {
        std::vector<float> Percents;
        int AutoColumns;
        std::vector<float> Expected;
    } cases[] = {
        { { 30, 30 }, 0, { 50, 50 } },
        { { 30, 30 }, 1, { 30, 30 } }, // below 100 beside other columns: kept
        { { 80, 40 }, 0, { 66.67f, 33.33f } },
        { { 80, 40 }, 1, { 66.67f, 33.33f } }, // over 100: always scaled
        { { 60, 40 }, 0, { 60, 40 } },
    };
    for (const auto& c : cases) {
        TTableElement table;
        TTableColumns cols(&table, int(c.Percents.size()) + c.AutoColumns);
        for (size_t i = 0; i < c.Percents.size(); ++i) {
            TTableColumn& col = cols.Cols[i];
            col.Auto = false;
            col.Width.SetValue(c.Percents[i]);
            col.Width.FMUnit = muPercent;
            cols.fPercentSum += c.Percents[i];
        }
        cols.fPercentCount = uint16_t(c.Percents.size());
        cols.Set100Percent();
        for (size_t i = 0; i < c.Expected.size(); ++i)
            EXPECT_NEAR(cols.Cols[i].Width.FValue, c.Expected[i], 0.01) << c.Percents[0] << "/" << c.AutoColumns;
        EXPECT_EQ(cols.Cols[0].Width.FMUnit, muPercent);
    }
}

TEST(TableColumns, OffsetsAndSpanWidths)
{
    TColumnsFixture f({ { 0, 0, 100 }, { 0, 0, 50 }, { 0, 0, 30 } });
    f.Table.HCellSpacing = 2;
    EXPECT_EQ(f.Cols.SpanPixels(0, 2), 152);
    EXPECT_EQ(f.Cols.SpanPixels(1, 5), 82); // cut at the last column
    EXPECT_EQ(f.Cols.SpanPixels(3, 1), 0);
    EXPECT_EQ(f.Cols.ColumnOffset(0, 1), 2);
    EXPECT_EQ(f.Cols.ColumnOffset(2, 1), 156);
    EXPECT_EQ(f.Cols.ColRangeWidth(1, 2), 80);
    EXPECT_EQ(f.Cols.ColRangeWidth(2, 1), 0);
    // Right to left: from the table's right edge to the cell's.
    auto rtl = MakeTable(u"<table dir=rtl><tr><td></td><td></td><td></td></tr></table>");
    TTableColumns cols(rtl.Table, 3);
    for (int i = 0; i < 3; ++i)
        cols.Cols[size_t(i)].Width.SetPixels(float(10 * (i + 1)));
    EXPECT_EQ(cols.ColumnOffset(0, 1), 3 * 2 + 20 + 30);
    EXPECT_EQ(cols.ColumnOffset(1, 2), 2);
    // Collapsed borders: no spacing.
    auto collapsed = MakeTable(u"<table style='border-collapse:collapse'><tr><td></td></tr></table>");
    collapsed->CalcCellSpacing();
    TTableColumns one(collapsed.Table, 1);
    EXPECT_EQ(one.ColumnOffset(0, 1), 0);
}

TEST(TableColumns, FormatOneDecimal)
{
    const struct {
        float Value;
        const char* Text;
    } cases[] = { { 33.333f, "33.3" }, { 12.25f, "12.2" }, { 12.96f, "13" }, { 7.0f, "7" }, { 0.04f, "0" },
        { -2.5f, "-2.5" } };
    for (const auto& c : cases)
        EXPECT_EQ(U8(FormatOneDecimal(c.Value)), c.Text) << c.Value;
}

// ---------------------------------------------------------------------------
// Measuring

TEST(TableMeasure, CellsGiveSpansWidthsAndMinimums)
{
    auto d = MakeTable(u"<table cellpadding=2><tr><td data-min=10 data-max=40.2>A</td>"
                       u"<td width=50 data-min=5 data-max=20>B</td><td width=abc data-max=7>C</td>"
                       u"<td width='25%'>D</td></tr>"
                       u"<tr><td colspan=2 data-min=100 data-max=300 width=200>E</td></tr></table>");
    TAttributeWidths widths;
    d->MeasureColumns(&widths);
    TTableColumns& cols = *d->Columns;
    ASSERT_EQ(cols.Count(), 4);
    // Padding 2 + 2 in every measured width, rounded up; a span's widths
    // leave out the spacing between its columns (2).
    EXPECT_EQ(cols.Cols[0].SpanMinWidths(1), 14);
    EXPECT_EQ(cols.Cols[0].MaxContentWidth, 45);
    EXPECT_EQ(cols.Cols[0].SpanMinWidths(2), 102);
    EXPECT_EQ(cols.Cols[0].SpanWidths(2), 202);
    EXPECT_EQ(cols.Cols[0].SpanContentWidths(2), 202);
    EXPECT_TRUE(cols.Cols[0].Auto);
    EXPECT_EQ(cols.Cols[0].WidthPixels(), 45);
    EXPECT_FALSE(cols.Cols[1].Auto);
    EXPECT_EQ(cols.Cols[1].WidthPixels(), 54);
    // A width that is no number is no width.
    EXPECT_TRUE(cols.Cols[2].Auto);
    EXPECT_EQ(cols.Cols[3].Width.FMUnit, muPercent);
    EXPECT_EQ(cols.PercentCount(), 1);
    EXPECT_EQ(cols.PercentSum(), 25);
    EXPECT_EQ(cols.AutoCount(), 2);
    EXPECT_TRUE(cols.Cols[3].fFlag.Contains(cfPercent));
    EXPECT_TRUE(cols.Cols[2].fFlag.Contains(cfAuto));
}

TEST(TableMeasure, ColElementsGiveWidths)
{
    auto d = MakeTable(u"<table><col width=80><col width='*'><col style='width:30%'><col width=wide>"
                       u"<tr><td>A</td><td>B</td><td>C</td><td>D</td></tr></table>");
    TAttributeWidths widths;
    d->MeasureColumns(&widths);
    TTableColumns& cols = *d->Columns;
    EXPECT_FALSE(cols.Cols[0].Auto);
    EXPECT_EQ(cols.Cols[0].WidthPixels(), 80);
    EXPECT_TRUE(cols.Cols[1].Auto);
    EXPECT_EQ(cols.Cols[2].Width.FMUnit, muPercent);
    EXPECT_TRUE(cols.Cols[3].Auto);
    EXPECT_EQ(cols.Cols[0].ColDesc, d->ColDesc[0]);
}

TEST(TableMeasure, FixedLayoutReadsOnlyWhatItNeeds)
{
    const std::u16string rows = u"<tr><td width=50>a</td><td>b</td></tr><tr><td>c</td><td width=60>d</td></tr>"
                                u"<tr><td>e</td><td>f</td></tr><tr><td>g</td><td>h</td></tr>";
    const struct {
        const char16_t* Table;
        const char16_t* Head;
        int Asked;
    } cases[] = {
        { u"<table>", u"", 8 }, // auto layout: every cell
        { u"<table style='table-layout:fixed'>", u"", 4 }, // rows until every column has a width
        { u"<table style='table-layout:fixed'>", u"<thead><tr><th>x</th><th>y</th></tr></thead>", 2 },
        // A fixed table of set width asks for no minimum at all.
        { u"<table style='table-layout:fixed;width:300px'>", u"", 0 },
    };
    for (const auto& c : cases) {
        auto d = MakeTable(plat::String(c.Table) + c.Head + rows + u"</table>");
        TAttributeWidths widths;
        d->MeasureColumns(&widths);
        EXPECT_EQ(widths.Asked, c.Asked) << U8(c.Table) << U8(c.Head);
    }
}

// ---------------------------------------------------------------------------
// Distribution

// A measured table with its size flags as the layout computes them.
TTableDoc Measured(plat::StringView Html, float ContainerWidth = 1000)
{
    auto d = MakeTable(Html);
    TAttributeWidths widths;
    d->CalcCellSpacing();
    d->MeasureColumns(&widths);
    d.Doc->FSizeFlags = sfWidthFixed | sfWidthKnown;
    d.Doc->Body()->FSizeFlags = sfWidthFixed | sfWidthKnown;
    d.Doc->Body()->InnerWidth = ContainerWidth;
    d->CalcSizeFlags(true);
    d->InnerWidth = d->StyleInnerWidth();
    return d;
}

std::vector<float> ColumnWidths(TTableElement& T)
{
    std::vector<float> w;
    for (const TTableColumn& c : T.Columns->Cols)
        w.push_back(c.Pixels());
    return w;
}

TEST(TableDistribution, CellSpacing)
{
    const struct {
        const char16_t* Style;
        int H, V;
    } cases[] = {
        { u"", 2, 2 },
        { u"border-spacing:5px 1px", 5, 1 },
        { u"border-spacing:4px", 4, 4 },
        { u"border-collapse:collapse;border-spacing:5px", 0, 0 },
    };
    for (const auto& c : cases) {
        auto d = MakeTable(plat::String(u"<table style='") + c.Style + u"'><tr><td></td></tr></table>");
        d->CalcCellSpacing();
        EXPECT_EQ(d->HCellSpacing, c.H) << U8(c.Style);
        EXPECT_EQ(d->VCellSpacing, c.V) << U8(c.Style);
        EXPECT_EQ(d->CollapsedBorders(), c.H == 0);
    }
}

TEST(TableDistribution, AutoTablesKeepTheirPreferredOrMinimumWidth)
{
    const std::u16string cells = u"<tr><td data-min=20 data-max=100></td><td data-min=30 data-max=50></td></tr>";
    const struct {
        float Container;
        std::vector<float> Widths;
        float Table;
    } cases[] = {
        { 1000, { 100, 50 }, 156 }, // wide: the content widths plus spacing
        { 6 + 20 + 30 - 10, { 20, 30 }, 56 }, // narrow: never below the minimum
        // Between: the auto columns give up width in column order.
        { 6 + 100, { 50, 50 }, 106 },
    };
    for (const auto& c : cases) {
        auto d = Measured(u"<table cellpadding=0>" + cells + u"</table>", c.Container);
        d->CalcTableColumns();
        SCOPED_TRACE(c.Container);
        ExpectWidths(ColumnWidths(*d.Table), c.Widths);
        EXPECT_NEAR(d->InnerWidth, c.Table, 0.01);
        EXPECT_NEAR(d->ColumnAreaWidth, c.Table - 6, 0.01);
    }
}

TEST(TableDistribution, DefiniteWidthScalesAutoColumns)
{
    auto d = Measured(u"<table cellpadding=0 style='width:400px'><tr><td data-max=100></td><td data-max=50></td></tr></table>");
    d->CalcTableColumns();
    ExpectWidths(ColumnWidths(*d.Table), W { 262.67f, 131.33f });
    EXPECT_NEAR(d->InnerWidth, 400, 0.01);
}

TEST(TableDistribution, FixedLayout)
{
    // Without a width: the fixed widths alone, the spacing taken from them.
    auto f = Measured(u"<table cellpadding=0 style='table-layout:fixed'><col width=100><col width=100>"
                      u"<tr><td></td><td></td></tr></table>");
    f->CalcTableColumns();
    ExpectWidths(ColumnWidths(*f.Table), W { 97, 97 });
    EXPECT_NEAR(f->InnerWidth, 200, 0.01);
    // Offered 300: the auto columns share what the fixed one leaves.
    auto g = Measured(u"<table cellpadding=0 style='table-layout:fixed;width:300px'><col width=100>"
                      u"<tr><td></td><td></td><td></td></tr></table>");
    g->CalcTableColumns();
    ExpectWidths(ColumnWidths(*g.Table), W { 100, 96, 96 });
}

TEST(TableDistribution, ShrinkingPastWhatAutoColumnsCanGiveEnds)
{
    // The fixed column makes the preferred width 320 in a space of 100: the
    // auto column gives its 10 and the rest comes from all columns.
    auto d = Measured(u"<table cellpadding=0><col width=300><col><tr><td data-min=10 data-max=10></td>"
                      u"<td data-min=10 data-max=20></td></tr></table>",
        106);
    d->CalcTableColumns();
    const std::vector<float> w = ColumnWidths(*d.Table);
    EXPECT_EQ(w[1], 10);
    EXPECT_NEAR(w[0] + w[1], 100, 0.01);
}

TEST(TableDistribution, UserResizesAColumn)
{
    auto d = Measured(u"<table cellpadding=0 style='width:206px'><col width=100><col width=100>"
                      u"<tr><td></td><td></td></tr></table>");
    d->CalcTableColumns();
    TTableColumns& cols = *d->Columns;
    ExpectWidths(ColumnWidths(*d.Table), W { 100, 100 });
    cols.SetColumnWidth(0, 100.5f);
    ExpectWidths(ColumnWidths(*d.Table), W { 100, 100 });
    // The next column gives 20 first, then the table is offered 20 more.
    cols.SetColumnWidth(0, 120);
    ExpectWidths(ColumnWidths(*d.Table), W { 132, 88 });
    EXPECT_NEAR(d->InnerWidth, 226, 0.01);
    EXPECT_EQ(d->ColDesc[0]->GetAttribute(u"width"), u"132");
}

TEST(TableDistribution, PrepareColTagsWritesOneColPerColumn)
{
    auto d = Measured(u"<table cellpadding=0 style='width:136px'><colgroup><col width='50%'><col></colgroup>"
                      u"<tr><td width=70>A</td><td style='width:30px;color:red'>B</td></tr></table>");
    d->CalcTableColumns();
    d->Columns->PrepareColTags();
    TTableElement& t = *d.Table;
    EXPECT_EQ(t.NodebyName(u"colgroup"), nullptr);
    ASSERT_EQ(t.ColDescCount, 2);
    EXPECT_EQ(t.Countof(u"col"), 2);
    // The percentage column keeps a percentage of the columns' total.
    ExpectWidths(ColumnWidths(t), W { 100, 30 });
    EXPECT_EQ(U8(t.ColDesc[0]->GetAttribute(u"width")), "76.9%");
    EXPECT_EQ(U8(t.ColDesc[1]->GetAttribute(u"width")), "30");
    EXPECT_FALSE(t.Columns->Cols[1].Auto);
    // The cells lose their widths; other declarations stay.
    TTableCell& a = CellOf(t, "A");
    TTableCell& b = CellOf(t, "B");
    EXPECT_FALSE(a.HasAttribute(u"width"));
    EXPECT_EQ(U8(b.SelfStyle()).find("width"), std::string::npos);
    EXPECT_NE(U8(b.SelfStyle()).find("color"), std::string::npos);
    d.Doc->RecalcStyles();
    EXPECT_TRUE(a.Style()->Width().GetAuto());
    EXPECT_TRUE(b.Style()->Width().GetAuto());
    EXPECT_EQ(t.ColDesc[1]->Style()->Width().AsPixels(), 30);
}

} // namespace
} // namespace qz::test

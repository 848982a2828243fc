// The table's layout passes on small documents: spacing, row stacking,
// heights spread over rows by row-spanning cells and by a table height.

#include <cmath>

#include "tables.h"

namespace qz::test {
namespace {

// The passes of one layout as the layout driver runs them, at Width.
TTableDoc TableLaidOut(plat::StringView Html, plat::StringView Css = u"", float Width = 800)
{
    TTableDoc d = MakeTable(Html, u"body { margin: 0 } " + plat::String(Css));
    RunLayout(*d.Doc, Width);
    return d;
}

// A cell whose content is H pixels high (the cell padding adds 1 above and
// below).
std::string Box(int H, std::string_view Attrs = "")
{
    return "<td " + std::string(Attrs) + "><div style='height:" + std::to_string(H) + "px;width:20px'></div></td>";
}

// A cell's box in its table's content coordinates: rows lie inside the
// spacing at the table's sides.
plat::TRectF InTable(TTableCell& C)
{
    const float x = C.FContainer ? C.FContainer->FOuterRect.Left : 0;
    return { C.FOuterRect.Left + x, C.FOuterRect.Top, C.FOuterRect.Right + x, C.FOuterRect.Bottom };
}

plat::String Html(const std::string& s)
{
    return plat::UTF8ToString(s);
}

TEST(TableLayout, CellSpacing)
{
    struct Case {
        const char16_t* Css;
        int H, V;
    };
    for (const Case& c : { Case { u"", 2, 2 }, Case { u"table { border-spacing: 5px 1px }", 5, 1 },
             Case { u"table { border-spacing: 3px }", 3, 3 }, Case { u"table { border-collapse: collapse }", 0, 0 } }) {
        TTableDoc d = TableLaidOut(Html("<table><tr>" + Box(10) + Box(10) + "</tr><tr>" + Box(10) + Box(10) + "</tr></table>"),
            c.Css);
        ASSERT_NE(d.Table, nullptr);
        SCOPED_TRACE(U8(c.Css));
        EXPECT_EQ(d->HCellSpacing, c.H);
        EXPECT_EQ(d->VCellSpacing, c.V);
        // Two columns of 20 + 2 padding: c = 3 spacings, at the edges too.
        EXPECT_FLOAT_EQ(d->InnerWidth, 2 * 22 + 3 * c.H);
        // Rows of 12 stacked with the vertical spacing above, between and
        // below them.
        EXPECT_FLOAT_EQ(d->Row(0)->FOuterRect.Top, float(c.V));
        EXPECT_FLOAT_EQ(d->Row(1)->FOuterRect.Top, float(12 + 2 * c.V));
        EXPECT_FLOAT_EQ(d->InnerHeight, float(24 + 3 * c.V));
        // The second cell of a row starts after the first column and two
        // spacings.
        TTableCell* second = d->GetCells(1, 0);
        ASSERT_NE(second, nullptr);
        EXPECT_FLOAT_EQ(InTable(*second).Left, float(22 + 2 * c.H));
    }
}

TEST(TableLayout, DesignerMarksWidenTheTableFlowByTenPixels)
{
    const struct {
        TQzDocumentOptions Options;
        float Margin;
    } cases[] = { { {}, 0 }, { { qoAddColMarks }, 10 }, { { qoAddRowMarks }, 10 }, { { qoAddColMarks, qoAddRowMarks }, 10 } };
    for (const auto& c : cases) {
        TTableDoc d = MakeTable(Html("<table><tr>" + Box(10) + "</tr></table>"), u"body { margin: 0 }");
        ASSERT_NE(d.Table, nullptr);
        d.Doc->Options = c.Options;
        RunLayout(*d.Doc, 800);
        SCOPED_TRACE(c.Margin);
        const plat::TRectF r = d->SelfFlow->ContentRect;
        EXPECT_FLOAT_EQ(r.Left, -c.Margin);
        EXPECT_FLOAT_EQ(r.Top, -c.Margin);
        EXPECT_FLOAT_EQ(r.Right, d->CalcWidth() + c.Margin);
        EXPECT_FLOAT_EQ(r.Bottom, d->CalcHeight() + c.Margin);
    }
}

TEST(TableLayout, RowSpanningCellStretchesTheRowsItCovers)
{
    // Rows of 12 and 12 with the spacing of 2 between them: a spanning
    // cell of 66 (content 64 and padding) needs 40 more, 20 for each row;
    // one of 67 needs 41: a share of 20 (41 / 2 rounded to even), and the
    // last row takes the 21 left. The cell reaches over both rows and the
    // spacing between and holds its content.
    const struct {
        int Content;
        float Row0, Row1;
    } cases[] = { { 64, 32, 32 }, { 65, 32, 33 }, { 10, 12, 12 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Content);
        TTableDoc d = TableLaidOut(Html("<table><tr>" + Box(c.Content, "rowspan=2") + Box(10) + "</tr><tr>" + Box(10)
            + "</tr></table>"));
        ASSERT_NE(d.Table, nullptr);
        EXPECT_FLOAT_EQ(d->Row(0)->CalcHeight(), c.Row0);
        EXPECT_FLOAT_EQ(d->Row(1)->CalcHeight(), c.Row1);
        EXPECT_FLOAT_EQ(d->Row(1)->FOuterRect.Top, 2 + c.Row0 + 2);
        TTableCell* spanning = d->GetCells(0, 0);
        ASSERT_NE(spanning, nullptr);
        EXPECT_FLOAT_EQ(spanning->CalcHeight(), c.Row0 + 2 + c.Row1);
        EXPECT_GE(spanning->CalcHeight(), float(c.Content + 2));
    }
}

TEST(TableLayout, DefiniteTableHeightIsSpreadOverTheRows)
{
    // Rows of 12: 300 less the rows and three spacings go to the rows
    // without a height of their own.
    TTableDoc d = TableLaidOut(Html("<table style='height:300px'><tr>" + Box(10) + "</tr><tr style='height:50px'>" + Box(10)
        + "</tr><tr>" + Box(10) + "</tr></table>"));
    ASSERT_NE(d.Table, nullptr);
    const float extra = 300 - (12 + 50 + 12 + 4 * 2);
    EXPECT_FLOAT_EQ(d->Row(0)->CalcHeight(), 12 + extra / 2);
    EXPECT_FLOAT_EQ(d->Row(1)->CalcHeight(), 50);
    EXPECT_FLOAT_EQ(d->Row(2)->CalcHeight(), 12 + extra / 2);
    EXPECT_FLOAT_EQ(d->InnerHeight, 300);

    // With every row's height set, all rows share the extra.
    TTableDoc e = TableLaidOut(Html("<table style='height:300px'><tr style='height:50px'>" + Box(10)
        + "</tr><tr style='height:50px'>" + Box(10) + "</tr></table>"));
    ASSERT_NE(e.Table, nullptr);
    EXPECT_FLOAT_EQ(e->Row(0)->CalcHeight(), 50 + 97);
    EXPECT_FLOAT_EQ(e->Row(1)->CalcHeight(), 50 + 97);
    // Rows taller than the table's height keep theirs: the table grows.
    TTableDoc f = TableLaidOut(Html("<table style='height:20px'><tr>" + Box(30) + "</tr></table>"));
    ASSERT_NE(f.Table, nullptr);
    EXPECT_FLOAT_EQ(f->Row(0)->CalcHeight(), 32);
    EXPECT_FLOAT_EQ(f->InnerHeight, 2 + 32 + 2);
}

TEST(TableLayout, CollapsedBordersCentreOnTheCellBoundaries)
{
    TTableDoc d = TableLaidOut(Html("<table><tr>" + Box(10) + Box(10) + "</tr></table>"),
        u"table { border-collapse: collapse } td { border: 2px solid black }");
    ASSERT_NE(d.Table, nullptr);
    // Columns of 20 + 2 padding + half of each side border; the row is as
    // wide as they are.
    EXPECT_FLOAT_EQ(d->Row(0)->CalcWidth(), 2 * 24);
    TTableCell* a = d->GetCells(0, 0);
    TTableCell* b = d->GetCells(1, 0);
    ASSERT_TRUE(a && b);
    // Each cell's box ends on the column boundaries and holds half of each
    // seam as its border; the table's box holds the outer halves.
    EXPECT_FLOAT_EQ(a->FOuterRect.Left, 0);
    EXPECT_FLOAT_EQ(a->FOuterRect.Right, 24);
    EXPECT_FLOAT_EQ(b->FOuterRect.Left, 24);
    EXPECT_FLOAT_EQ(b->FOuterRect.Right, 48);
    EXPECT_FLOAT_EQ(a->BorderLeft, 1);
    EXPECT_FLOAT_EQ(a->BorderRight, 1);
    EXPECT_FLOAT_EQ(d->CalcWidth(), 1 + 48 + 1);
    // The row starts half the top seam in and down; the cell fills it.
    EXPECT_FLOAT_EQ(d->Row(0)->FOuterRect.Left, 1);
    EXPECT_FLOAT_EQ(d->Row(0)->FOuterRect.Top, 1);
    EXPECT_FLOAT_EQ(a->FOuterRect.Top, 0);
    EXPECT_FLOAT_EQ(a->CalcHeight(), 10 + 2 + 2);
    EXPECT_FLOAT_EQ(d->CalcHeight(), 1 + 14 + 1);
}

TEST(TableLayout, ContentAfterTheTableStartsBelowIt)
{
    TTableDoc d = TableLaidOut(Html("<table><tr>" + Box(10) + "</tr><tr>" + Box(30) + "</tr></table><p id=after>x</p>"),
        u"p { margin: 0 }");
    ASSERT_NE(d.Table, nullptr);
    auto* after = dynamic_cast<TElement*>(d.Doc->FindNode(u"p"));
    ASSERT_NE(after, nullptr);
    EXPECT_FLOAT_EQ(d->CalcHeight(), 2 + 12 + 2 + 32 + 2);
    EXPECT_FLOAT_EQ(after->FOuterRect.Top, d->FOuterRect.Bottom);
}

TEST(TableLayout, AutoTableInANarrowContainerKeepsItsMinimumWidth)
{
    TTableDoc d = TableLaidOut(Html("<table><tr>" + Box(10) + Box(10) + "</tr></table>"), u"", 30);
    ASSERT_NE(d.Table, nullptr);
    EXPECT_FLOAT_EQ(d->InnerWidth, 2 * 22 + 3 * 2);
    EXPECT_FLOAT_EQ(d->CalcWidth(), 2 * 22 + 3 * 2);
}

TEST(TableLayout, HeaderRowsComeFirstWhereverTheTheadStands)
{
    TTableDoc d = TableLaidOut(Html("<table><tbody><tr>" + Box(10) + "</tr></tbody><thead><tr>" + Box(30)
        + "</tr></thead></table>"));
    ASSERT_NE(d.Table, nullptr);
    ASSERT_EQ(d->Header.size(), 1u);
    EXPECT_FLOAT_EQ(d->Header[0]->FOuterRect.Top, 2);
    EXPECT_FLOAT_EQ(d->Body[0]->FOuterRect.Top, 2 + 32 + 2);
    EXPECT_EQ(d->HeaderHeight(), 32);
}

// A CSS width of 0 is a width: the table takes its minimum, its first cell
// breaking between its two boxes. The width attribute's 0 is no width, so
// the table keeps the preferred width of a table without one, and it takes
// away an earlier attribute width.
TEST(TableLayout, ZeroWidthIsTheMinimumInCssAndNoWidthAsAnAttribute)
{
    const std::string pair = "<td><span style='display:inline-block;width:20px;height:10px'></span> "
                             "<span style='display:inline-block;width:20px;height:10px'></span></td>";
    const auto width = [&](const std::string& Table, const std::string& Attr = "") {
        TTableDoc d = TableLaidOut(Html(Table + "<tr>" + pair + Box(10) + "</tr></table>"));
        if (!d.Table)
            return -1.0f;
        if (!Attr.empty()) {
            d->SetAttribute(u"width", Html(Attr));
            d.Doc->RecalcStyles();
            RunLayout(*d.Doc, 800);
        }
        return d->CalcWidth();
    };
    const float preferred = width("<table>");
    ASSERT_GT(preferred, 2 * 22 + 3 * 2 + 1);
    const struct {
        const char* Table;
        const char* Attr;
        float Want;
    } cases[] = {
        { "<table style='width:0'>", "", 2 * 22 + 3 * 2 },
        { "<table style='width:0px'>", "", 2 * 22 + 3 * 2 },
        { "<table width='0'>", "", preferred },
        { "<table width='0%'>", "", preferred },
        { "<table width='300'>", "0", preferred },
        { "<table width='0'>", "300", 300 },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(width(c.Table, c.Attr), c.Want) << c.Table << " then " << c.Attr;
}

TEST(TableLayout, FixedLayoutPlacesCellsAtTheDistributedColumns)
{
    TTableDoc d = TableLaidOut(Html("<table style='table-layout:fixed;width:300px'><col width=100><tr>" + Box(10) + Box(10)
        + Box(10) + "</tr></table>"));
    ASSERT_NE(d.Table, nullptr);
    // The auto columns share 300 - 8 - 100.
    const float left[] = { 2, 104, 202 }, width[] = { 100, 96, 96 };
    for (int i = 0; i < 3; ++i) {
        TTableCell* c = d->GetCells(i, 0);
        ASSERT_NE(c, nullptr);
        EXPECT_FLOAT_EQ(InTable(*c).Left, left[i]) << i;
        EXPECT_FLOAT_EQ(c->CalcWidth(), width[i]) << i;
    }
}

TEST(TableLayout, PercentageRowHeightCountsAsAuto)
{
    TTableDoc d = TableLaidOut(Html("<table><tr style='height:50%'>" + Box(10) + "</tr><tr style='height:40px'>" + Box(10)
        + "</tr></table>"));
    ASSERT_NE(d.Table, nullptr);
    EXPECT_FLOAT_EQ(d->Row(0)->CalcHeight(), 12);
    EXPECT_FLOAT_EQ(d->Row(1)->CalcHeight(), 40);
}

TEST(TableLayout, RowsStartBelowTheCaption)
{
    TTableDoc d = TableLaidOut(Html("<table><caption><div style='height:20px'></div></caption><tr>" + Box(10)
        + "</tr></table>"));
    ASSERT_NE(d.Table, nullptr);
    ASSERT_NE(d->Caption, nullptr);
    EXPECT_FLOAT_EQ(d->Caption->CalcHeight(), 20);
    EXPECT_FLOAT_EQ(d->Row(0)->FOuterRect.Top, 20 + 2);
    EXPECT_FLOAT_EQ(d->InnerHeight, 20 + 2 + 12 + 2);
}

TEST(TableLayout, RowGroupsAddNoOffset)
{
    TTableDoc d = TableLaidOut(Html("<div style='height:50px'></div><table><tbody><tr>" + Box(10) + "</tr><tr>" + Box(10)
        + "</tr></tbody></table>"));
    ASSERT_NE(d.Table, nullptr);
    TTableCell* c = d->GetCells(0, 1);
    ASSERT_NE(c, nullptr);
    // The cell's origin is its row's, inside the table's content box.
    EXPECT_FLOAT_EQ(c->RealTop(), 50 + 2 + 12 + 2);
    // The group's extent is kept by its own flow.
    ASSERT_FALSE(d->TBodies.empty());
    TElement* g = d->TBodies[0];
    ASSERT_NE(g->SelfFlow, nullptr);
    EXPECT_FLOAT_EQ(g->SelfFlow->ContentRect.Top, 2);
    EXPECT_FLOAT_EQ(g->SelfFlow->ContentRect.Bottom, 2 + 12 + 2 + 12);
}

TEST(TableLayout, SpanAndWidthAttributesThatAreNoNumbersAreIgnored)
{
    TTableDoc d = TableLaidOut(Html("<table><col width=wide><tr>" + Box(10, "colspan=two rowspan=x width=auto") + Box(10)
        + "</tr></table>"));
    ASSERT_NE(d.Table, nullptr);
    EXPECT_EQ(d->ColCount(), 2);
    EXPECT_FLOAT_EQ(d->InnerWidth, 2 * 22 + 3 * 2);
    EXPECT_FLOAT_EQ(d->CalcHeight(), 2 + 12 + 2);
}

TEST(TableLayout, TooTallRowsGiveUpOnlyPercentageHeightsAndNeverTheirContent)
{
    // Rows of cells with 50% heights (20 of the table's 40) give up the
    // excess in proportion, but none below its content; what they cannot
    // give up, the table grows by. Rows of content height keep theirs.
    const struct {
        int A, B; // content heights of the cells of rows 0 and 1
        const char* StyleB; // the second cell's style
        float RowA, RowB, Table;
    } cases[] = {
        // 18 too many from row 0 alone would leave it 2 of its 12.
        { 10, 30, "", 12, 32, 2 + 12 + 2 + 32 + 2 },
        // 6 too many shared as 3 and 3 would cut row 0 below its 18: it
        // keeps 18 and row 1 gives up the rest.
        { 16, 0, "style='height:50%'", 18, 16, 40 },
    };
    for (const auto& c : cases) {
        TTableDoc d = TableLaidOut(Html("<table style='height:40px'><tr>" + Box(c.A, "style='height:50%'") + "</tr><tr>"
            + Box(c.B, c.StyleB) + "</tr></table>"));
        ASSERT_NE(d.Table, nullptr);
        SCOPED_TRACE(c.A);
        EXPECT_FLOAT_EQ(d->Row(0)->CalcHeight(), c.RowA);
        EXPECT_FLOAT_EQ(d->Row(1)->CalcHeight(), c.RowB);
        EXPECT_FLOAT_EQ(d->InnerHeight, c.Table);
        // The cells' content stays inside their rows.
        for (int r = 0; r < 2; ++r) {
            TTableCell* cell = d->GetCells(0, r);
            ASSERT_NE(cell, nullptr);
            EXPECT_LE(cell->ContentHeight + cell->InnerDeltaY(), d->Row(r)->CalcHeight());
        }
    }
}

TEST(TableLayout, CellContentFollowsItsVerticalAlignment)
{
    // A cell 100 high with content 60, on its own and spanning two rows
    // of 49 (with the spacing between them, 100).
    const struct {
        const char* Align;
        float Delta;
    } cases[] = { { "", 20 }, { "middle", 20 }, { "top", 0 }, { "bottom", 40 }, { "baseline", 20 } };
    // The first cell's height and content offset.
    const auto first = [](const std::string& Rows) {
        TTableDoc d = TableLaidOut(Html("<table cellpadding=0>" + Rows + "</table>"));
        TTableCell* cell = d.Table ? d->GetCells(0, 0) : nullptr;
        return cell ? std::pair { cell->InnerHeight, cell->VDelta } : std::pair { -1.0f, -1.0f };
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Align);
        const std::string style = std::string("style='vertical-align:") + c.Align + "'";
        const std::string content = "<div style='height:60px'></div>";
        EXPECT_EQ(first("<tr><td " + style + " height=100>" + content + "</td></tr>"), std::pair(100.0f, c.Delta));
        EXPECT_EQ(first("<tr><td rowspan=2 " + style + ">" + content
                      + "</td><td height=49></td></tr><tr><td height=49></td></tr>"),
            std::pair(100.0f, c.Delta));
    }
}

TEST(TableLayout, RightToLeftTablesPlaceTheFirstColumnOnTheRight)
{
    TTableDoc d = TableLaidOut(Html("<table dir=rtl><tr>" + Box(10) + Box(30, "colspan=2") + "</tr><tr>" + Box(10)
        + Box(10) + Box(10) + "</tr></table>"));
    ASSERT_NE(d.Table, nullptr);
    // Columns of 22 each: the span over columns 1 and 2 stands left of
    // column 0.
    TTableCell* first = d->GetCells(0, 0);
    TTableCell* span = d->GetCells(1, 0);
    ASSERT_TRUE(first && span);
    EXPECT_FLOAT_EQ(InTable(*first).Right, d->InnerWidth - 2);
    EXPECT_FLOAT_EQ(InTable(*span).Left, 2);
    EXPECT_FLOAT_EQ(InTable(*span).Right, InTable(*first).Left - 2);
    // Row 1 in the same mirrored order.
    float right = d->InnerWidth;
    for (int col = 0; col < 3; ++col) {
        TTableCell* c = d->GetCells(col, 1);
        ASSERT_NE(c, nullptr);
        EXPECT_FLOAT_EQ(InTable(*c).Right, right - 2) << col;
        right = InTable(*c).Left;
    }
}

TEST(TableLayout, DegenerateTablesLayOutToFiniteBoxes)
{
    const char* cases[] = {
        "<table></table>",
        "<table><tr></tr></table>",
        "<table><caption>x</caption></table>",
        "<table><tr><td style='display:none'>x</td></tr></table>",
        "<table style='display:none'><tr><td>x</td></tr></table>",
        "<table><tr><td rowspan=3>x</td></tr></table>",
        "<table><tr><td><table><tr><td>inner</td></tr></table></td></tr></table>",
        "<table style='height:10px;border-collapse:collapse'><tr><td style='height:100%'>x</td></tr></table>",
        "<table style='width:50%;max-width:10px'><tr><td>x</td><td>y</td></tr></table>",
    };
    for (const char* html : cases) {
        SCOPED_TRACE(html);
        TTableDoc d = TableLaidOut(Html(html));
        ASSERT_NE(d.Table, nullptr);
        const plat::TRectF r = d->FOuterRect;
        EXPECT_TRUE(std::isfinite(r.Left) && std::isfinite(r.Top) && std::isfinite(r.Right) && std::isfinite(r.Bottom));
        EXPECT_GE(r.Right, r.Left);
        EXPECT_GE(r.Bottom, r.Top);
    }
}

TEST(TableLayout, BoxPassOfATableWithoutContainerFailsItsAssertion)
{
    QzTablesEnsureStarted();
    TTableElement t;
    EXPECT_THROW(t.CalcBoxes(nullptr), plat::EAssertionFailed);
}

// A table laid out again at another width, in a details or not, gives the
// boxes of a fresh document at that width, while media queries change the
// margins in and around it and its cells hold kept lines.
TEST(TableLayout, ARelayoutAtAnotherWidthGivesTheBoxesOfAFreshDocument)
{
    const auto boxes = [](TQzDocument& D) {
        std::string out;
        for (TQzNode* n = D.NextNode(); n; n = n->NextNode()) {
            auto* e = dynamic_cast<TElement*>(n);
            if (!e)
                continue;
            char line[160];
            const plat::TRectF r = e->IsText() && e->LineBlocks.Count() > 0
                ? plat::TRectF { e->LineBlocks.GetBlock(0)->X(), e->LineBlocks.GetBlock(0)->Y(), 0, 0 }
                : e->FOuterRect;
            std::snprintf(line, sizeof line, "%s %g,%g,%g,%g\n", plat::StringToUTF8(e->Tag()).c_str(), r.Left, r.Top,
                r.Right, r.Bottom);
            out += line;
        }
        return out + std::to_string(D.DocumentWidth) + "x" + std::to_string(D.DocumentHeight);
    };
    const std::string words = "one two three four five six seven eight nine ten eleven twelve";
    const std::string table = "<table><tr><td><p class=m>" + words + "</p></td><td>" + words + " <b>x</b>"
        "</td></tr><tr><td colspan=2><div class=m>" + words + "</div></td></tr></table>";
    const std::string cases[] = {
        table + "<p class=m>" + words + "</p>",
        "<details open><summary class=m>s</summary>" + table + "</details><p>" + words + "</p>",
        "<details><summary>s</summary>" + table + "</details><div class=m>" + table + "</div>",
        "<table><tr><td style='vertical-align: middle'><p class=m>a</p>b</td><td style='vertical-align: bottom'>"
            "c<div class=m>d</div></td><td>" + words + "</td></tr></table>",
    };
    const plat::String css = BoxFontCss() + u"p { margin: 3px 0 } @media (min-width: 1000px) { .m { margin: 9px 12px"
                                            u" 5px 7px } }";
    for (const std::string& html : cases) {
        SCOPED_TRACE(html);
        TTableDoc d = MakeTable(Html(html), css);
        d.Doc->CalcSize(800, 600);
        for (int width : { 1600, 400, 800 }) {
            SCOPED_TRACE(width);
            d.Doc->CalcSize(width, 600);
            TTableDoc fresh = MakeTable(Html(html), css);
            fresh.Doc->CalcSize(width, 600);
            EXPECT_EQ(boxes(*d.Doc), boxes(*fresh.Doc));
        }
    }
}

} // namespace
} // namespace qz::test

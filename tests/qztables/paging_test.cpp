// The table in paged output: which rows each page's layout places, rows
// split at the page's bottom or moved whole to the next page, and the
// heights of rows under a cell spanning past the page's end. Cells are one
// line of 20 per word (the box font, no padding, no spacing).

#include "../htmldraw/paged.h"
#include "tables.h"

namespace qz::test {
namespace {

const char16_t* const kCss = u"table { border-spacing: 0; font-size: 20px } td { padding: 0; width: 40px }";

// One row per entry, one cell each.
std::string Rows(const std::vector<std::string>& Cells)
{
    std::string s;
    for (const std::string& c : Cells)
        s += "<tr><td>" + c + "</td></tr>";
    return s;
}

// Row texts r1 … rN.
std::vector<std::string> Numbered(int From, int To)
{
    std::vector<std::string> v;
    for (int i = From; i <= To; ++i)
        v.push_back("r" + std::to_string(i));
    return v;
}

std::string Joined(const std::vector<std::string>& Words)
{
    std::string s;
    for (const std::string& w : Words)
        s += (s.empty() ? "" : " ") + w;
    return s;
}

// The document paged by the page loop's stand-in; a table prints the body
// rows its layout placed on the page, then moves its paging state on as
// its paged drawing does.
struct TPagedTables : TPagedDocument {
    TPagedTables(const std::string& Html, float PageHeight, plat::StringView Css = kCss)
        : TPagedDocument((QzTablesEnsureStarted(), plat::UTF8ToString(Html)), Css, PageHeight)
    {
        PrintBox = [this](TElement& E, std::string& Words) {
            auto* t = dynamic_cast<TTableElement*>(&E);
            if (!t)
                return false;
            for (int k = std::max(0, t->PageFirstRow()); k <= t->PageLastRow(); ++k)
                for (TQzNode* n = t->Body[size_t(k)]->GetNode(0); n; n = n->NextSibling())
                    if (auto* c = dynamic_cast<TTableCell*>(n))
                        Print(*c, Words);
            t->AdvancePagingState();
            return true;
        };
    }
};

TEST(TablePaging, WherePagesEnd)
{
    const std::vector<std::string> keptBefore = Numbered(1, 24), splitBefore = Numbered(1, 8);
    const struct {
        const char* What;
        std::string Html;
        float PageHeight;
        Pages Expected;
    } cases[] = {
        { "the rows that fit, the next on the next page", "<table>" + Rows(Numbered(1, 8)) + "</table>", 100,
            { "r1 r2 r3 r4 r5", "r6 r7 r8" } },
        { "a row taller than a tenth of the page is split and continues",
            "<table>" + Rows({ "r1", "r2", "r3", "aa bb cc", "r5" }) + "</table>", 100, { "r1 r2 r3 aa bb", "cc r5" } },
        // 24 rows of 20 fill 480 of a page of 500; of the next row only a
        // line of 20 would be on the page, under a tenth of it: the row
        // goes whole to the next page.
        { "a row whose part on the page is short moves whole",
            "<table>" + Rows(keptBefore) + Rows({ "aa bb", "r26" }) + "</table>", 500,
            { Joined(keptBefore), "aa bb r26" } },
        // On a page of 180 that line is more than a tenth: split.
        { "the same row on a smaller page is split",
            "<table>" + Rows(splitBefore) + Rows({ "aa bb", "r10" }) + "</table>", 180,
            { Joined(splitBefore) + " aa", "bb r10" } },
        // The stand-in prints body rows only: the header row repeated
        // above them takes its 20 on each page.
        { "body rows below the header row on every page",
            "<table><thead><tr><td>hh</td></tr></thead>" + Rows(Numbered(1, 8)) + "</table>", 100,
            { "r1 r2 r3 r4", "r5 r6 r7 r8" } },
        { "a table without rows", "<table></table><p>aa</p>", 100, { "aa" } },
        // A row taller than the page is cut at its bottom, on a page of
        // its own.
        { "a row taller than the page",
            "<p>aa</p><table><tr><td><div style='height:150px'></div></td></tr>" + Rows({ "r2" }) + "</table>", 100,
            { "aa", "", "r2" } },
        { "a table that avoids breaks inside moves whole",
            "<p>aa</p><table style='page-break-inside:avoid'>" + Rows(Numbered(1, 5)) + "</table>", 100,
            { "aa", "r1 r2 r3 r4 r5" } },
        { "a row that avoids breaks inside moves whole",
            "<table>" + Rows({ "r1", "r2", "r3" }) + "<tr style='page-break-inside:avoid'><td>aa bb cc</td></tr>"
                + Rows({ "r5" }) + "</table>",
            100, { "r1 r2 r3", "aa bb cc r5" } },
        // The group's part on the first page (r3, r4: 40) is under 80 % of
        // the page: the group goes whole to the next.
        { "a row group that avoids breaks inside moves whole",
            "<table><tbody>" + Rows({ "r1", "r2" }) + "</tbody><tbody style='page-break-inside:avoid'>"
                + Rows(Numbered(3, 6)) + "</tbody></table>",
            100, { "r1 r2", "r3 r4 r5 r6" } },
        // Under the table's top margin a row that avoids breaks does not
        // fit, and nothing else is on the page: it is placed all the same,
        // whole when its content fits, else split.
        { "an empty page takes a row that does not fit",
            "<table style='margin-top:50px'><tr style='height:60px; page-break-inside:avoid'><td>aa</td></tr>"
                + Rows({ "r2" }) + "</table>",
            100, { "aa", "r2" } },
        { "an empty page splits a row that avoids breaks",
            "<table style='margin-top:50px'><tr style='page-break-inside:avoid'><td>aa bb cc</td></tr>"
                + Rows({ "r2" }) + "</table>",
            100, { "aa bb", "cc r2" } },
        // The rows lie where the table places them, whatever their group's
        // border and padding: the page holds as many as without them.
        { "rows in a group with a top border and padding",
            "<table><tbody style='border-top:10px solid; padding-top:6px'>" + Rows(Numbered(1, 8))
                + "</tbody></table>",
            100, { "r1 r2 r3 r4 r5", "r6 r7 r8" } },
        { "a table in a fixed box lays out all its rows on the page",
            "<div style='position:fixed; top:0'><table>" + Rows(Numbered(1, 7)) + "</table></div>", 100,
            { "r1 r2 r3 r4 r5 r6 r7" } },
    };
    for (const auto& c : cases) {
        TPagedTables d(c.Html, c.PageHeight);
        EXPECT_EQ(d.AllPages(), c.Expected) << c.What;
    }
}

TEST(TablePaging, ARowSplitByThePageStartsTheNextPage)
{
    TPagedTables d("<table>" + Rows({ "r1", "r2", "r3", "aa bb cc", "r5" }) + "</table>", 100);
    TTableElement& t = *dynamic_cast<TTableElement*>(d.Doc->FindNode(u"table"));
    d.NextPage();
    EXPECT_EQ(t.PageLastRow(), 3);
    EXPECT_FALSE(t.PageLastRowComplete());
    EXPECT_FALSE(t.Flags.Contains(efCompletelyDrawn));
    // The split row ends at the page's bottom.
    EXPECT_FLOAT_EQ(t.Body[3]->FOuterRect.Bottom, 100);
    // The page's paint moved the state on: the next page starts with it.
    EXPECT_EQ(t.PageFirstRow(), 3);
    d.NextPage();
    EXPECT_EQ(t.PageLastRow(), 4);
    EXPECT_TRUE(t.PageLastRowComplete());
    EXPECT_TRUE(d.Doc->Flags.Contains(efCompletelyDrawn));
    // The rest of the split row, then the next row, from the top.
    EXPECT_FLOAT_EQ(t.Body[3]->FOuterRect.Top, 0);
    EXPECT_FLOAT_EQ(t.Body[3]->CalcHeight(), 20);
    EXPECT_FLOAT_EQ(t.Body[4]->FOuterRect.Top, 20);
}

// A cell spanning rows 3 and 4 whose content crosses the page's bottom in
// row 3: the page ends with row 3, which takes the whole height the cell
// needs on this page, and the cell ends with it (not one spacing lower,
// where row 4 would start).
TEST(TablePaging, ACellSpanningPastThePageEndsWithItsLastRow)
{
    TPagedTables d("<table><tr><td>r1</td><td>s1</td></tr><tr><td>r2</td><td>s2</td></tr>"
                   "<tr><td id=c rowspan=2>aa bb cc dd ee</td><td>r3</td></tr><tr><td>r4</td></tr></table>",
        100, u"table { border-spacing: 0 2px; font-size: 20px } td { padding: 0; width: 40px }");
    TTableElement& t = *dynamic_cast<TTableElement*>(d.Doc->FindNode(u"table"));
    TTableCell& c = CellOf(t, "aa bb cc dd ee");
    EXPECT_EQ(d.NextPage(), "r1 s1 r2 s2 aa bb r3");
    EXPECT_EQ(t.PageLastRow(), 2);
    const float placed = c.InnerHeight + c.InnerDeltaY();
    EXPECT_FLOAT_EQ(placed, 40);
    EXPECT_FLOAT_EQ(t.Body[2]->CalcHeight(), placed);
    EXPECT_FLOAT_EQ(c.CalcHeight(), placed);
    EXPECT_EQ(d.NextPage(), "cc dd ee r4");
}

// With collapsed borders a cell's box ends on its row's bottom and its
// painted border reaches half of it below; at the page's last row only half
// the table's own thinner border.
TEST(TablePaging, CollapsedBordersAtThePagesLastRow)
{
    TPagedTables d("<table>" + Rows(Numbered(1, 8)) + "</table>", 100,
        u"table { border-collapse: collapse; border: 2px solid; font-size: 20px } td { padding: 0; border: 6px solid }");
    TTableElement& t = *dynamic_cast<TTableElement*>(d.Doc->FindNode(u"table"));
    d.NextPage();
    const int last = t.PageLastRow();
    ASSERT_GT(last, 0);
    ASSERT_LT(last, 7);
    const auto below = [&](int k) {
        TTableRow& r = *t.Body[size_t(k)];
        const TTableCell& c = CellOf(r, "r" + std::to_string(k + 1));
        EXPECT_FLOAT_EQ(c.FOuterRect.Bottom, r.CalcHeight());
        return c.OwnBorderBottom - c.BorderBottom;
    };
    EXPECT_FLOAT_EQ(below(last - 1), 3);
    EXPECT_FLOAT_EQ(below(last), 1);
}

} // namespace
} // namespace qz::test

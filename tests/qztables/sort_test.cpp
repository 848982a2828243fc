// Sorting, grouping and ungrouping the body, moving and styling columns,
// the CSV text and the HTML of a sorted table.

#include "tables.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "../common/programs.h"

namespace qz::test {
namespace {

// The first cell's text of every body row, blank-separated.
std::string Column(const TTableElement& T, int Col = 0)
{
    std::string s;
    for (TTableRow* r : T.Body) {
        if (!s.empty())
            s += ' ';
        TTableCell* c = r->Cells(Col);
        s += c ? CellText(*c) : "?";
    }
    return s;
}

std::u16string Rows(std::initializer_list<const char16_t*> Values, const char16_t* CellClass = u"")
{
    std::u16string s = u"<table><thead><tr><th><a>k</a></th><th><a>v</a></th></tr></thead><tbody>";
    int i = 0;
    for (const char16_t* v : Values)
        s += u"<tr><td>" + std::u16string(1, char16_t(u'a' + i++)) + u"</td><td class='" + CellClass + u"'>" + v
            + u"</td></tr>";
    return s + u"</tbody></table>";
}

TEST(TableSort, DirectionAlternatesAndMarksTheHeader)
{
    auto d = MakeTable(Rows({ u"b", u"B", u"a", u"A" }));
    TTableElement& t = *d.Table;
    TElement* link = ElementCast(t.HeaderCell(1)->NodebyName(u"a"));
    // The locale's order: letters first, then case (ordinal order would
    // put both capitals first).
    t.Sort(1, false);
    EXPECT_EQ(Column(t, 1), "a A b B");
    EXPECT_TRUE(link->HasClass(u"sort-up"));
    t.Sort(1, false);
    EXPECT_EQ(Column(t, 1), "B b A a");
    EXPECT_TRUE(link->HasClass(u"sort-down"));
    EXPECT_FALSE(link->HasClass(u"sort-up"));
    // Another column: ascending again, the old link unmarked.
    t.Sort(0, false);
    EXPECT_EQ(Column(t), "a b c d");
    EXPECT_FALSE(link->HasClass(u"sort-down"));
    EXPECT_EQ(t.SortColumn(), 0);
    // The tree keeps its order; the grid follows the sorted rows.
    t.Sort(1, true);
    EXPECT_EQ(U8(plat::Trim(t.TBodies[0]->GetNode(0)->TextContent())), "ab");
    EXPECT_EQ(t.Body[0]->Row, 1);
}

TEST(TableSort, NumbersAndDates)
{
    auto f = MakeTable(Rows({ u"1 000", u"25", u"word", u"-3,5" }, u"float"));
    f->Sort(1, true);
    EXPECT_EQ(Column(*f.Table, 1), "-3,5 word 25 1 000");
    // Dates compare as dates; text that is no date compares as text.
    auto d = MakeTable(Rows({ u"2021-03-01", u"15.01.2021", u"later", u"2020-12-31" }, u"date"));
    d->Sort(1, true);
    EXPECT_EQ(Column(*d.Table, 1), "2020-12-31 15.01.2021 2021-03-01 later");
}

TEST(TableSort, GroupRowsAndTotalsStayInPlace)
{
    auto d = MakeTable(u"<table><tr class=group><td>G1</td></tr><tr><td>c</td></tr><tr class=total><td>t1</td></tr>"
                       u"<tr><td>a</td></tr><tr class=group><td>G2</td></tr><tr><td>b</td></tr><tr><td>a</td></tr>"
                       u"<tr></tr></table>");
    // Totals last and rows without the column's cell first, whichever the
    // direction.
    d->Sort(0, true);
    EXPECT_EQ(Column(*d.Table), "G1 a c t1 G2 ? a b");
    d->Sort(0, true);
    EXPECT_EQ(Column(*d.Table), "G1 c a t1 G2 ? b a");
}

// Sorted rows keep their places in the tree, but counters inside count
// them in the order they are shown, each row group's in its own place: as
// in the document of the sorted table's HTML.
TEST(TableSort, CountersCountTheRowsInTheSortedOrder)
{
    const plat::String css = u"table { counter-reset: row } tr { counter-increment: row }"
                             u" td:first-child::after { content: '#' counter(row) }";
    // Each body row's first cell with the counter it shows, by the cells'
    // texts.
    const auto shown = [](TTableElement& T) {
        std::vector<std::string> rows;
        for (TTableRow* r : T.Body) {
            TTableCell* c = r->Cells(0);
            const TElement* after = c ? ElementCast(c->After()) : nullptr;
            rows.push_back(CellText(*c) + (after ? U8(after->Content()) : std::string("-")));
        }
        std::sort(rows.begin(), rows.end());
        std::string s;
        for (const std::string& r : rows)
            s += (s.empty() ? "" : " ") + r;
        return s;
    };
    auto d = MakeTable(u"<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>c</td></tr><tr><td>a</td></tr>"
                       u"<tr><td>b</td></tr></tbody><tbody><tr><td>e</td></tr><tr><td>d</td></tr></tbody></table>",
        css);
    d.Doc->CalcSize(800, 600);
    ASSERT_EQ(shown(*d.Table), "a#3 b#4 c#2 d#6 e#5");
    // Ascending, then descending.
    for (const char* order : { "a#2 b#3 c#4 d#5 e#6", "a#4 b#3 c#2 d#6 e#5" }) {
        d->Sort(0, true);
        d.Doc->CalcSize(800, 600);
        EXPECT_EQ(shown(*d.Table), order);
        auto fresh = MakeTable(d->OuterHTML(), css);
        fresh.Doc->CalcSize(800, 600);
        EXPECT_EQ(shown(*fresh.Table), order);
    }
}

TEST(TableGroup, GroupsTheBodyUnderGroupRows)
{
    auto d = MakeTable(u"<table><thead><tr><th>n</th><th field=k>k</th></tr></thead>"
                       u"<tr><td>1</td><td field=k>B</td></tr><tr><td>2</td><td field=k>A</td></tr>"
                       u"<tr><td>3</td><td field=k>A</td></tr><tr><td>4</td><td field=k></td></tr></table>");
    TTableElement& t = *d.Table;
    t.Group(1);
    ASSERT_EQ(t.Body.size(), 7u);
    EXPECT_EQ(t.RowCount(), 8);
    // Sorted by the column first; the empty value heads a "-" group.
    EXPECT_EQ(Column(t), "- 4 A 2 3 B 1");
    TTableRow* group = t.Body[2];
    EXPECT_EQ(U8(group->OuterHTML()), "<tr class=\"group\"><td colspan=\"2\">A</td></tr>");
    EXPECT_EQ(group->Parent(), t.TBodies[0]);
    // The grouped column is hidden in every row, and stays hidden.
    d.Doc->RecalcStyles();
    EXPECT_EQ(t.Body[1]->GetNode(1)->Tag(), u"desc");
    EXPECT_EQ(t.Body[1]->Cells(0)->Style()->Display(), dsTableCell);
    EXPECT_EQ(dynamic_cast<TTableCell*>(t.Body[1]->GetNode(1))->Style()->Display(), dsNone);
    EXPECT_EQ(t.Header[0]->GetNode(1)->Tag(), u"desc");
}

TEST(TableGroup, ThreeRowsTwoValues)
{
    auto d = MakeTable(u"<table><tr><td>1</td><td>A</td></tr><tr><td>2</td><td>A</td></tr>"
                       u"<tr><td>3</td><td>B</td></tr></table>");
    d->Group(1);
    EXPECT_EQ(Column(*d.Table), "A 1 2 B 3");
    EXPECT_EQ(d->RowCount(), 5);
}

TEST(TableGroup, GroupValuesStayText)
{
    auto d = MakeTable(u"<table><tr><td>&lt;img src=x onerror=alert(1)&gt;</td></tr></table>");
    d->Group(0);
    TTableRow* group = d->Body[0];
    TTableCell* cell = group->Cells(0);
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->Count(), 1);
    EXPECT_TRUE(cell->GetNode(0)->Tag().empty());
    EXPECT_EQ(U8(cell->GetNode(0)->Content()), "<img src=x onerror=alert(1)>");
    EXPECT_EQ(U8(group->OuterHTML()), "<tr class=\"group\"><td colspan=\"1\">&lt;img src=x onerror=alert(1)&gt;</td></tr>");
    EXPECT_EQ(d.Doc->FindNode(u"img"), nullptr);
}

TEST(TableGroup, UngroupAcrossRowGroups)
{
    auto d = MakeTable(u"<table><thead><tr><th field=n>n</th><th field=k>k</th></tr></thead>"
                       u"<tbody><tr><td field=n>1</td><td field=k>A</td></tr></tbody>"
                       u"<tbody><tr><td field=n>2</td><td field=k>B</td></tr></tbody></table>");
    TTableElement& t = *d.Table;
    t.Group(1);
    // The groups stand in both bodies; each goes through its own.
    ASSERT_EQ(t.Body.size(), 4u);
    EXPECT_EQ(t.Body[2]->Parent(), t.TBodies[1]);
    t.Ungroup(u"k", 0);
    EXPECT_EQ(t.Body.size(), 2u);
    EXPECT_EQ(t.RowCount(), 3);
    EXPECT_EQ(t.Header[0]->GetNode(0)->Tag(), u"th");
    EXPECT_EQ(t.Body[0]->GetNode(0)->Tag(), u"td");
    // The column went back where it was dropped: first.
    EXPECT_EQ(Grid(t), "k:0 n:1 | A:0 1:1 | B:0 2:1");
    EXPECT_EQ(t.Body[0]->GetNode(0)->GetAttribute(u"field"), u"k");
}

TEST(TableColumnsEdit, MoveColumnKeepsTheSortColumn)
{
    const char16_t* html = u"<table><col id=c0><col id=c1><col id=c2><col id=c3>"
                           u"<thead><tr><th>0</th><th>1</th><th>2</th><th>3</th></tr></thead>"
                           u"<tr><td>a</td><td>b</td><td>c</td><td>d</td></tr></table>";
    auto d = MakeTable(html);
    TTableElement& t = *d.Table;
    std::vector<std::string> moved;
    d.Doc->AfterTableColumnMoved = [&](TElement*, int From, int To) {
        moved.push_back(std::to_string(From) + ">" + std::to_string(To));
    };
    t.Sort(3, true);
    t.MoveColumn(3, 1);
    EXPECT_EQ(t.SortColumn(), 1);
    EXPECT_EQ(Grid(t), "0:0 3:1 1:2 2:3 | a:0 d:1 b:2 c:3");
    EXPECT_EQ(U8(t.ColDesc[1]->GetAttribute(u"id")), "c3");
    EXPECT_EQ(U8(t.GetNode(1)->GetAttribute(u"id")), "c3");
    t.Sort(1, true);
    t.MoveColumn(3, 1);
    EXPECT_EQ(t.SortColumn(), 2);
    EXPECT_EQ(moved, (std::vector<std::string> { "3>1", "3>1" }));
    ASSERT_TRUE(t.Columns);
    EXPECT_EQ(t.Columns->Count(), 4);
}

TEST(TableColumnsEdit, SetColumnStyleSkipsGroupsAndTotals)
{
    auto d = MakeTable(u"<table><tr><td>a</td></tr><tr class=total><td>t</td></tr><tr class=group><td>g</td></tr></table>");
    d->SetColumnStyle(0, u"color:red");
    d.Doc->RecalcStyles();
    EXPECT_EQ(CellOf(*d.Table, "a").SelfStyle(), u"color:red");
    EXPECT_EQ(CellOf(*d.Table, "a").Style()->TextColor(), 0xFFFF0000u);
    EXPECT_FALSE(CellOf(*d.Table, "t").HasAttribute(u"style"));
    EXPECT_FALSE(CellOf(*d.Table, "g").HasAttribute(u"style"));
}

TEST(TableText, AsCSV)
{
    auto d = MakeTable(u"<table><tr><td>a</td><td>b \n</td></tr><tr><td>c</td><td></td></tr></table>");
    EXPECT_EQ(U8(d->AsCSV()), "\"a\"\t\"b\"\r\n\"c\"\t\"\"");
    // Quotes doubled; a spanning cell in each column; a covered slot empty.
    auto s = MakeTable(u"<table><tr><td colspan=2>say \"hi\"</td><td rowspan=2>r</td></tr><tr><td>x</td><td>y</td></tr></table>");
    EXPECT_EQ(U8(s->AsCSV()), "\"say \"\"hi\"\"\"\t\"say \"\"hi\"\"\"\t\"r\"\r\n\"x\"\t\"y\"\t");
}

TEST(TableText, CSVReadsBackWithPython)
{
    const std::string python = qztest::FindProgram("python3");
    if (python.empty())
        GTEST_SKIP() << "python3 not installed";
    auto d = MakeTable(u"<table><tr><td>a, \"b\"</td><td>tab\tin</td></tr><tr><td>c</td><td></td></tr></table>");
    // A file of this process: the tests run in parallel processes.
    const std::filesystem::path file
        = std::filesystem::temp_directory_path() / ("qztables-csv-" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(file, std::ios::binary);
        out << U8(d->AsCSV());
    }
    const std::string command = python
        + " -c \"import csv,sys; rows=list(csv.reader(open(sys.argv[1], newline=''), delimiter='\\t'));"
          " print(repr(rows))\" "
        + file.string();
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, p))
        output += buffer;
    pclose(p);
    std::filesystem::remove(file);
    EXPECT_EQ(output, "[['a, \"b\"', 'tab\\tin'], ['c', '']]\n");
}

TEST(TableText, SerialisingASortedTableChangesNoTree)
{
    auto d = MakeTable(u"<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>c</td></tr><tr><td>a</td></tr></tbody>"
                       u"<tfoot><tr><td>b</td></tr></tfoot><tbody><tr><td>e</td></tr><tr><td>d</td></tr></tbody></table>");
    TTableElement& t = *d.Table;
    t.Sort(0, true);
    EXPECT_EQ(Column(t), "a b c d e");
    const std::string tree = U8(t.TBodies[0]->OuterHTML()) + U8(t.TFoot->OuterHTML());
    // Each row group shows its own rows in the sorted order.
    EXPECT_EQ(U8(t.OuterHTML()),
        "<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>a</td></tr><tr><td>c</td></tr></tbody>"
        "<tfoot><tr><td>b</td></tr></tfoot><tbody><tr><td>d</td></tr><tr><td>e</td></tr></tbody></table>");
    EXPECT_EQ(U8(t.TBodies[0]->OuterHTML()) + U8(t.TFoot->OuterHTML()), tree);
    EXPECT_EQ(tree, "<tbody><tr><td>c</td></tr><tr><td>a</td></tr></tbody><tfoot><tr><td>b</td></tr></tfoot>");
    EXPECT_EQ(Column(t), "a b c d e");
}

} // namespace
} // namespace qz::test

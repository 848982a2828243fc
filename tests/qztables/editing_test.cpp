// Editing the structure: rows and columns inserted and deleted with their
// spans, cells merged and split, the counts, and failed edits that leave
// the table as it was.

#include "tables.h"

#include "platform/core/exceptions.h"

namespace qz::test {
namespace {

const char16_t* const kSpan2 = u"<table><tr><td rowspan=2>A</td><td>B</td></tr><tr><td>C</td></tr></table>";

// The table's HTML, to show that a failed edit changed nothing.
std::string Html(TTableElement& T)
{
    return U8(T.OuterHTML());
}

TEST(TableEditing, InsertRowContinuesSpans)
{
    auto d = MakeTable(kSpan2);
    d->InsertRow(1, u"x");
    EXPECT_EQ(Grid(*d.Table), "A:0^3 B:1 | x:1 | C:1");
    EXPECT_EQ(d->RowCount(), 3);
    // A 2 x 2 span grows by one row, not by one per column.
    auto s = MakeTable(u"<table><tr><td colspan=2 rowspan=2>A</td><td>B</td></tr><tr><td>C</td></tr></table>");
    s->InsertRow(1, u"x");
    EXPECT_EQ(Grid(*s.Table), "A:0+2^3 B:2 | x:2 | C:2");
    // Under the last row of a span: a cell for every column.
    auto e = MakeTable(kSpan2);
    e->InsertRow(2, u"y");
    EXPECT_EQ(Grid(*e.Table), "A:0^2 B:1 | C:1 | y:0 y:1");
}

TEST(TableEditing, InsertRowIntoTheHeader)
{
    auto d = MakeTable(u"<table><thead><tr><th>H</th></tr></thead><tr><td>A</td></tr></table>");
    TTableElement& t = *d.Table;
    t.InsertRow(0, u"x");
    ASSERT_EQ(t.Header.size(), 2u);
    EXPECT_EQ(t.Header[0]->Parent(), t.THead);
    // At the header's end: into the thead of the tree, but first in the
    // body until the model is built again.
    t.InsertRow(int(t.Header.size()), u"y");
    EXPECT_EQ(t.Body[0]->Parent(), t.THead);
    EXPECT_EQ(t.Body.size(), 2u);
    t.Prepare();
    EXPECT_EQ(t.Header.size(), 3u);
    EXPECT_EQ(Grid(t), "x:0 | H:0 | y:0 | A:0");
}

TEST(TableEditing, BadIndexesChangeNothing)
{
    auto d = MakeTable(kSpan2);
    const std::string before = Html(*d.Table);
    EXPECT_THROW(d->InsertRow(4, u"x"), plat::ERangeError);
    EXPECT_THROW(d->DeleteRow(2), plat::ERangeError);
    EXPECT_THROW(d->InsertCol(3, u"x", u""), plat::ERangeError);
    EXPECT_THROW(d->DeleteCol(2), plat::ERangeError);
    EXPECT_THROW(d->MoveColumn(0, 5), plat::ERangeError);
    EXPECT_EQ(Html(*d.Table), before);
    EXPECT_EQ(d->ColCount(), 2);
}

TEST(TableEditing, InsertColumns)
{
    // Next to a cell spanning columns 0 and 1, that cell widens.
    auto d = MakeTable(u"<table><tr><td colspan=2>A</td></tr><tr><td>B</td><td>C</td></tr></table>");
    TElement* col = d->InsertCol(1, u"", u"");
    EXPECT_EQ(Grid(*d.Table), "A:0+3 | B:0 :1 C:2");
    EXPECT_EQ(d->ColCount(), 3);
    ASSERT_NE(col, nullptr);
    EXPECT_EQ(col->Tag(), u"col");
    EXPECT_EQ(d->ColDescCount, 2);
    // First column: the new cells take the tag and style of the first cell.
    auto h = MakeTable(u"<table><tr><th style='color:red'>H</th></tr><tr><td>A</td></tr></table>");
    h->InsertCol(0, u"n", u"50");
    EXPECT_EQ(Grid(*h.Table), "n:0 H:1 | n:0 A:1");
    EXPECT_EQ(h->Row(0)->GetNode(0)->Tag(), u"th");
    EXPECT_EQ(U8(dynamic_cast<TTableCell*>(h->Row(0)->GetNode(0))->SelfStyle()), "color:red");
    EXPECT_EQ(h->ColDesc[0]->GetAttribute(u"width"), u"50");
    EXPECT_EQ(h->ColDesc[0]->Parent(), h.Table);
    // Beside a cell spanning rows the new cell spans them too.
    auto r = MakeTable(kSpan2);
    r->InsertCol(1, u"n", u"");
    EXPECT_EQ(Grid(*r.Table), "A:0^2 n:1^2 B:2 | C:2");
}

TEST(TableEditing, ColumnCountLimitIsCheckedFirst)
{
    std::u16string html = u"<table><tr>";
    for (int i = 0; i < kMaxTableColumns - 1; ++i)
        html += u"<td></td>";
    auto d = MakeTable(html + u"</tr></table>");
    const int cells = d->Row(0)->Count();
    EXPECT_THROW(d->InsertCol(0, u"", u""), plat::Exception);
    EXPECT_EQ(d->Row(0)->Count(), cells);
    EXPECT_EQ(d->ColCount(), kMaxTableColumns - 1);
}

TEST(TableEditing, DeleteRows)
{
    // A row starting a span of three: the two rows below get cells of their
    // own.
    auto d = MakeTable(u"<table><tr><td rowspan=3>A</td><td>B</td></tr><tr><td>C</td></tr><tr><td>D</td></tr></table>");
    d->DeleteRow(0);
    EXPECT_EQ(d->RowCount(), 2);
    EXPECT_EQ(Grid(*d.Table), ":0 C:1 | :0 D:1");
    // Spans from above that reach the deleted row get shorter; a span that
    // is no number reaches no row below and raises nothing.
    auto s = MakeTable(u"<table><tr><td rowspan=3>A</td><td rowspan=abc>B</td></tr><tr><td>C</td></tr>"
                       u"<tr><td>D</td></tr></table>");
    s->DeleteRow(1);
    EXPECT_EQ(Grid(*s.Table), "A:0^2 B:1 | D:1");
    EXPECT_EQ(CellOf(*s.Table, "B").GetAttribute(u"rowspan"), u"abc");
    // The only row: the table goes.
    auto o = MakeTable(u"<div id=x><table><tr><td>A</td></tr></table></div>");
    o->DeleteRow(0);
    EXPECT_EQ(o.Doc->FindNode(u"table"), nullptr);
}

TEST(TableEditing, DeleteColumns)
{
    auto d = MakeTable(u"<table><col span=2><col span=3><tr><td colspan=3>A</td><td>B</td></tr>"
                       u"<tr><td>C</td><td>D</td><td>E</td><td>F</td></tr></table>");
    TElement* twoCols = d->ColDesc[0];
    TElement* threeCols = d->ColDesc[2];
    d->DeleteCol(1);
    EXPECT_EQ(Grid(*d.Table), "A:0+2 B:2 | C:0 E:1 F:2");
    EXPECT_FALSE(twoCols->HasAttribute(u"span"));
    d->DeleteCol(1);
    EXPECT_EQ(threeCols->GetAttribute(u"span"), u"2");
    EXPECT_EQ(d->ColDescCount, 3);
    EXPECT_EQ(d->ColCount(), 3); // the col elements still describe three
    // A cell starting at the column and spanning on leaves its other
    // columns cells of their own; a col span that is no number counts 1.
    auto s = MakeTable(u"<table><col span=x><tr><td colspan=2>A</td></tr><tr><td>B</td><td>C</td></tr></table>");
    s->DeleteCol(0);
    EXPECT_EQ(Grid(*s.Table), ":0 | C:0");
    EXPECT_EQ(s->ColDescCount, 0);
    EXPECT_EQ(s->Countof(u"col"), 0);
}

TEST(TableEditing, ColSpanMergesAndSplits)
{
    auto d = MakeTable(u"<table><tr><td>a</td><td style='border-right:2px solid red;color:blue'>b</td><td>c</td></tr>"
                       u"<tr><td>d</td><td>e</td><td>f</td></tr></table>");
    TTableCell& a = CellOf(*d.Table, "a");
    a.SetColSpan(3);
    EXPECT_EQ(Grid(*d.Table), "a b c:0+3 | d:0 e:1 f:2");
    EXPECT_EQ(U8(a.InnerHTML()), "a <br/>b <br/>c");
    EXPECT_EQ(a.GetAttribute(u"colspan"), u"3");
    // The right border of the first cell taken in comes along, nothing else.
    EXPECT_NE(U8(a.SelfStyle()).find("border-right"), std::string::npos);
    EXPECT_EQ(U8(a.SelfStyle()).find("color"), std::string::npos);
    a.SetColSpan(1);
    EXPECT_EQ(Grid(*d.Table), "a b c:0 :1 :2 | d:0 e:1 f:2");
    EXPECT_FALSE(a.HasAttribute(u"colspan"));
    // Clamped to the columns left.
    TTableCell& e = CellOf(*d.Table, "e");
    e.SetColSpan(5);
    EXPECT_EQ(e.ColSpan(), 2);
}

TEST(TableEditing, RowSpanMergesAndSplits)
{
    auto d = MakeTable(u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr><tr><td>e</td><td>f</td></tr></table>");
    TTableCell& a = CellOf(*d.Table, "a");
    a.SetRowSpan(2);
    EXPECT_EQ(Grid(*d.Table), "a c:0^2 b:1 | d:1 | e:0 f:1");
    EXPECT_EQ(U8(a.InnerHTML()), "a<br/>c");
    a.SetRowSpan(1);
    EXPECT_EQ(Grid(*d.Table), "a c:0 b:1 | :0 d:1 | e:0 f:1");
    // Cells below that span other columns do not line up: nothing changes.
    auto w = MakeTable(u"<table><tr><td>a</td><td>b</td></tr><tr><td colspan=2>c</td></tr></table>");
    CellOf(*w.Table, "a").SetRowSpan(2);
    EXPECT_EQ(Grid(*w.Table), "a:0 b:1 | c:0+2");
    // A cell over all columns takes in the cells below and deletes their
    // rows instead of spanning them.
    auto f = MakeTable(u"<table><tr><td colspan=2>a</td></tr><tr><td colspan=2>b</td></tr>"
                       u"<tr><td colspan=2>d</td></tr><tr><td>g</td><td>h</td></tr></table>");
    TTableCell& full = CellOf(*f.Table, "a");
    full.SetRowSpan(3);
    EXPECT_EQ(full.RowSpan(), 1);
    EXPECT_FALSE(full.HasAttribute(u"rowspan"));
    EXPECT_EQ(f->RowCount(), 2);
    EXPECT_EQ(Grid(*f.Table), "a b d:0+2 | g:0 h:1");
}

TEST(TableEditing, CountSetters)
{
    auto d = MakeTable(u"<table><tr><td>a</td></tr></table>");
    d->SetColCount(3);
    d->SetRowCount(2);
    EXPECT_EQ(Grid(*d.Table), "a:0 :1 :2 | :0 :1 :2");
    EXPECT_EQ(d->ColDescCount, 3);
    EXPECT_EQ(d->ColDesc[2]->GetAttribute(u"width"), u"100");
    d->SetColCount(1);
    d->SetRowCount(1);
    EXPECT_EQ(Grid(*d.Table), "a:0");
    EXPECT_THROW(d->SetColCount(kMaxTableColumns), plat::Exception);
    // Down to no row: the table is gone.
    auto g = MakeTable(u"<table><tr><td>a</td></tr><tr><td>b</td></tr></table>");
    g->SetRowCount(0);
    EXPECT_EQ(g.Doc->FindNode(u"table"), nullptr);
}

// Growing a table by its count places each new row's cells without
// building the grid again, so a later row must see the spans and columns
// that one row after another, each in a grid built afresh, sees.
TEST(TableEditing, RowCountGrowsAsRowByRowInserts)
{
    const char16_t* const tables[] = {
        u"<table><tr><td>a</td><td>b</td><td>c</td></tr></table>",
        // Spans reaching below the last row grow with each row.
        u"<table><tr><td rowspan=4>A</td><td>b</td><td>c</td></tr></table>",
        u"<table><tr><td>a</td><td colspan=2 rowspan=3>B</td><td>d</td></tr><tr><td>e</td><td>f</td></tr></table>",
        u"<table><thead><tr><th>h</th><th>i</th></tr></thead><tr><td rowspan=2>A</td><td>b</td></tr></table>",
    };
    for (const char16_t* html : tables) {
        SCOPED_TRACE(U8(html));
        auto counted = MakeTable(html);
        auto stepped = MakeTable(html);
        counted->SetRowCount(6);
        while (stepped->RowCount() < 6)
            stepped->InsertRow(stepped->RowCount(), u" ");
        EXPECT_EQ(Grid(*counted.Table), Grid(*stepped.Table));
        EXPECT_EQ(Html(*counted.Table), Html(*stepped.Table));
        EXPECT_EQ(counted->ColCount(), stepped->ColCount());
    }
}

// Shrinking a table by its count shortens the spans above the rows that
// go in one pass: it must leave what deleting the last row again and
// again leaves, and what the same table written that way is. Spans end
// inside the rows that go, at their last row and past the table's end.
TEST(TableEditing, RowCountShrinksAsATableBuiltShorter)
{
    const struct {
        const char16_t* Html;
        int Rows;
        const char16_t* Built;
    } cases[] = {
        { u"<table><tr><td rowspan=5>A</td><td>b</td></tr><tr><td rowspan=2>C</td></tr><tr><td rowspan=2>D</td></tr>"
          u"<tr></tr><tr><td>e</td></tr></table>",
            2, u"<table><tr><td rowspan=2>A</td><td>b</td></tr><tr><td>C</td></tr></table>" },
        { u"<table><tr><td rowspan=9>A</td><td rowspan=3>B</td><td>c</td></tr><tr><td>d</td></tr>"
          u"<tr><td>e</td></tr><tr><td>f</td><td>g</td></tr></table>",
            3, u"<table><tr><td rowspan=8>A</td><td rowspan=3>B</td><td>c</td></tr><tr><td>d</td></tr>"
               u"<tr><td>e</td></tr></table>" },
        { u"<table><thead><tr><th rowspan=4>H</th><th>i</th></tr></thead><tr><td>a</td></tr>"
          u"<tr><td colspan=2 rowspan=2>B</td></tr><tr></tr></table>",
            2, u"<table><thead><tr><th rowspan=2>H</th><th>i</th></tr></thead><tr><td>a</td></tr></table>" },
        { u"<table><tr><td rowspan=x3>A</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>",
            1, u"<table><tr><td rowspan=x3>A</td><td>b</td></tr></table>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.Html));
        auto counted = MakeTable(c.Html);
        auto stepped = MakeTable(c.Html);
        auto built = MakeTable(c.Built);
        counted->SetRowCount(c.Rows);
        while (stepped->RowCount() > c.Rows)
            stepped->DeleteRow(stepped->RowCount() - 1);
        EXPECT_EQ(Grid(*counted.Table), Grid(*stepped.Table));
        EXPECT_EQ(Html(*counted.Table), Html(*stepped.Table));
        EXPECT_EQ(Grid(*counted.Table), Grid(*built.Table));
        EXPECT_EQ(counted->ColCount(), built->ColCount());
    }
}

TEST(TableEditing, RemoveUnecessaryColspans)
{
    auto d = MakeTable(u"<table><tr><td colspan=2>a</td><td>b</td></tr><tr><td colspan=2>c</td><td>d</td></tr></table>");
    d->RemoveUnecessaryColspans();
    EXPECT_EQ(Grid(*d.Table), "a:0 b:1 | c:0 d:1");
    EXPECT_EQ(d->ColCount(), 2);
    auto m = MakeTable(u"<table><tr><td colspan=2>a</td></tr><tr><td>c</td><td>d</td></tr></table>");
    m->RemoveUnecessaryColspans();
    EXPECT_EQ(Grid(*m.Table), "a:0+2 | c:0 d:1");
}

TEST(TableEditing, ChangesAreReportedUpwards)
{
    struct TProbe : TElement {
        std::vector<std::pair<int, int>> Notices;
        void NotifyChange(TElement* E, int Kind, int Index) override
        {
            if (dynamic_cast<TTableElement*>(E))
                Notices.emplace_back(Kind, Index);
        }
    };
    auto d = MakeTable(u"<div id=p></div>");
    auto* probe = new TProbe();
    probe->SetTag(u"div");
    d.Doc->Body()->Add(probe);
    auto* t = dynamic_cast<TTableElement*>(d.Doc->CreateElement(u"table"));
    probe->Add(t);
    t->SetInnerHTML(u"<tr><td>a</td></tr>");
    t->InsertRow(1, u"b");
    t->InsertCol(1, u"c", u"");
    t->DeleteCol(0);
    t->DeleteRow(0);
    const std::vector<std::pair<int, int>> expected = { { 5, 1 }, { 3, 1 }, { 4, 0 }, { 6, 0 } };
    EXPECT_EQ(probe->Notices, expected);
}

} // namespace
} // namespace qz::test
namespace qz::test {

// The new cells are made with their texts before they have a place in the
// document; laid out again, they show as the cells around them do.
TEST(TableEditing, InsertedRowsAndColumnsOfALaidOutTableAreLaidOut)
{
    auto d = MakeTable(u"<table><tr><td>a</td></tr><tr><td>b</td></tr></table>");
    RunLayout(*d.Doc, 800);
    d->InsertRow(1, u"x");
    d->InsertCol(1, u"y", u"");
    d.Doc->RecalcIndexes();
    d.Doc->RecalcStyles();
    RunLayout(*d.Doc, 800);
    EXPECT_EQ(Grid(*d.Table), "a:0 y:1 | x:0 y:1 | b:0 y:1");
    EXPECT_FLOAT_EQ(d->Row(1)->BorderRect().Height(), d->Row(0)->BorderRect().Height());
    TTableCell& y = CellOf(*d.Doc, "y");
    EXPECT_GT(y.BorderRect().Width(), 2);
    EXPECT_EQ(ElementCast(y.GetNode(0))->Document, d.Doc.get());
}

} // namespace qz::test

// Header cells dropped by the designer: onto another header cell of the
// table the column moves; into a group box the table is grouped and the box
// keeps a "group-tag" copy of the cell, read as HTML.

#include "../htmldraw/paintlog.h"
#include "tables.h"

namespace qz::test {
namespace {

constexpr const char16_t* kHeaderTable
    = u"<div class=table-group-box></div>"
      u"<table><thead><tr><th>h1</th><th>h2</th><th field=kind><a href='#' onclick='sort(3)'>h3</a>&nbsp;&amp;</th></tr></thead>"
      u"<tr><td>a1</td><td>a2</td><td>x</td></tr>"
      u"<tr><td>b1</td><td>b2</td><td>y</td></tr>"
      u"<tr><td>c1</td><td>c2</td><td>x</td></tr></table>";

TElement& GroupBox(TQzDocument& Doc)
{
    return *dynamic_cast<TElement*>(Doc.FindNode(u"div"));
}

TEST(TableDrop, AHeaderDroppedOnTheFirstHeaderMovesItsColumnThere)
{
    TTableDoc d = MakeTable(kHeaderTable);
    TTableCell& h3 = *d->HeaderCell(2);
    ASSERT_TRUE(h3.DropHeader(d->HeaderCell(0), &GroupBox(*d.Doc)));
    EXPECT_EQ(Grid(*d.Table), "h3\xC2\xA0&:0 h1:1 h2:2 | x:0 a1:1 a2:2 | y:0 b1:1 b2:2 | x:0 c1:1 c2:2");
    EXPECT_EQ(GroupBox(*d.Doc).Count(), 0);
}

TEST(TableDrop, AHeaderDroppedIntoAGroupBoxGroupsAndLeavesAGroupTag)
{
    TTableDoc d = MakeTable(kHeaderTable);
    TElement& box = GroupBox(*d.Doc);
    TTableCell& h3 = *d->HeaderCell(2);
    // A cell holding "&nbsp;" and "&amp;" is read back as HTML.
    ASSERT_NO_THROW(ASSERT_TRUE(h3.DropHeader(nullptr, &box)));
    ASSERT_EQ(box.Count(), 1);
    auto& tag = *ElementCast(box.GetNode(0));
    EXPECT_EQ(U8(tag.Tag()), "div");
    EXPECT_TRUE(tag.HasClass(u"group-tag"));
    EXPECT_EQ(U8(tag.GetAttribute(u"field")), "kind");
    auto* link = ElementCast(tag.GetNode(0));
    ASSERT_TRUE(link && link->Tag() == u"a");
    EXPECT_TRUE(link->HasAttribute(u"onclick"));
    EXPECT_EQ(U8(link->GetAttribute(u"onclick")), "");
    EXPECT_EQ(U8(tag.InnerText()), "h3\xC2\xA0&");
    // Grouped by the third column: a group row before each value's rows.
    EXPECT_EQ(d->RowCount(), 1 + 3 + 2);
    EXPECT_TRUE(d.Doc->Changed());
}

TEST(TableDrop, ADragEndedOverTheFirstHeaderCellMovesTheColumn)
{
    QzTablesEnsureStarted();
    auto doc = PaintDoc(kHeaderTable);
    // Hit tests find what was painted.
    Paint(*doc);
    auto& t = *dynamic_cast<TTableElement*>(doc->FindNode(u"table"));
    const plat::TRectF h1 = DocRect(*t.HeaderCell(0));
    t.HeaderCell(2)->EndDrag(int((h1.Left + h1.Right) / 2), int((h1.Top + h1.Bottom) / 2));
    EXPECT_EQ(Grid(t), "h3\xC2\xA0&:0 h1:1 h2:2 | x:0 a1:1 a2:2 | y:0 b1:1 b2:2 | x:0 c1:1 c2:2");
}

TEST(TableDrop, DropsThatChangeNothing)
{
    TTableDoc d = MakeTable(kHeaderTable + plat::String(u"<table><tr><th>other</th></tr></table>"));
    TElement& box = GroupBox(*d.Doc);
    const std::string before = Grid(*d.Table);
    TTableCell& h3 = *d->HeaderCell(2);
    TTableCell& foreign = CellOf(*d.Doc, "other");
    // A header of another table, nothing under the point, a body cell, a
    // box that is full.
    EXPECT_FALSE(h3.DropHeader(&foreign, nullptr));
    EXPECT_FALSE(h3.DropHeader(nullptr, nullptr));
    EXPECT_FALSE(CellOf(*d.Table, "a1").DropHeader(d->HeaderCell(0), &box));
    box.SetInnerHTML(u"<div class=group-tag>g1</div><div class=group-tag>g2</div>");
    EXPECT_FALSE(h3.DropHeader(nullptr, &box));
    EXPECT_EQ(box.Count(), 2);
    EXPECT_EQ(Grid(*d.Table), before);
}

} // namespace
} // namespace qz::test

// The document selection between table cells: cell mode, the selected
// rectangle of rows and columns, and nested tables.

#include "tables.h"

namespace qz::test {
namespace {

// Gives the cell's first child as an element, so the tests can set selection ends inside the text,
// not on the cell itself. The cell must have its text as its first child.
TElement* TextIn(TTableCell& C)
{
    return ElementCast(C.GetNode(0));
}

// Six rows of five cells "rRcC"; in the last row "r5c3" spans columns 3
// and 4.
plat::String GridHtml()
{
    plat::String html = u"<table>";
    for (int r = 0; r < 6; ++r) {
        html += u"<tr>";
        for (int c = 0; c < 5; ++c) {
            const plat::String name = u"r" + plat::IntToStr(r) + u"c" + plat::IntToStr(c);
            if (r == 5 && c == 3) {
                html += u"<td colspan=2>" + name + u"</td>";
                // The spanning cell takes columns 3 and 4, so the row is full here. Going on to c
                // == 4 would add a sixth column to the grid.
                break;
            }
            html += u"<td>" + name + u"</td>";
        }
        html += u"</tr>";
    }
    return html + u"</table>";
}

TEST(CellSelection, TextEndsInTwoCellsSelectARectangle)
{
    TTableDoc t = MakeTable(GridHtml());
    Grid(*t.Table);
    TElement& root = *t.Doc;
    TDocSelection& sel = *t.Doc->Selection;
    sel.SetStartElement(TextIn(CellOf(root, "r2c1")));
    // A position inside the text, set before the end moves to another cell. Cell mode must drop
    // it, so StartPos is expected to be 0 below.
    sel.StartPos = 2;
    sel.SetEndElement(TextIn(CellOf(root, "r5c3")));
    EXPECT_TRUE(sel.CellMode);
    EXPECT_TRUE(sel.SingleTable);
    EXPECT_EQ(sel.StartElement, &CellOf(root, "r2c1"));
    EXPECT_EQ(sel.StartPos, 0);
    EXPECT_EQ(sel.EndPos, 1);
    // Rows 2 to 5 make four. The columns run from 1 to 4, not to 3, because the end cell r5c3 also
    // covers column 4.
    EXPECT_EQ(sel.SelectedRows(), 4);
    EXPECT_EQ(sel.SelectedCols(), 4);
    EXPECT_EQ(sel.SelectedTable(), t.Table);

    // r4c4 is inside only through the span of r5c3. r3c0 lies left of column 1 and r1c2 above row
    // 2, though both come close to the rectangle.
    struct {
        const char* Cell;
        bool In;
    } cases[] = { { "r3c2", true }, { "r4c4", true }, { "r2c1", true }, { "r3c0", false }, { "r1c2", false } };
    for (const auto& c : cases) {
        EXPECT_EQ(sel.InSelection(&CellOf(root, c.Cell)), c.In) << c.Cell;
        EXPECT_EQ(sel.InSelection(TextIn(CellOf(root, c.Cell))), c.In) << c.Cell;
    }

    // Back to the start cell: one selected cell is not empty.
    sel.SetEndElement(TextIn(CellOf(root, "r2c1")));
    EXPECT_TRUE(sel.CellMode);
    EXPECT_FALSE(sel.Empty());
    EXPECT_EQ(sel.SelectedRows(), 1);
    EXPECT_EQ(sel.SelectedCols(), 1);
}

TEST(CellSelection, FromANestedTableTheOuterCellIsSelected)
{
    TTableDoc t = MakeTable(
        u"<table id=outer><tr><td id=o1><table><tr><td>i1</td><td>i2</td></tr></table></td><td>o2</td></tr></table>");
    TElement& root = *t.Doc;
    Grid(*t.Table);
    TDocSelection& sel = *t.Doc->Selection;
    sel.SetStartElement(TextIn(CellOf(root, "i1")));
    sel.SetEndElement(TextIn(CellOf(root, "o2")));
    EXPECT_TRUE(sel.CellMode);
    EXPECT_TRUE(sel.SingleTable);
    // The ends lie in different tables, so the start moves from i1 up to o1, the cell that shares
    // a row with o2. The two selected columns are those of the outer table.
    EXPECT_EQ(sel.StartElement, &ById(root, "o1"));
    EXPECT_EQ(sel.EndElement, &CellOf(root, "o2"));
    EXPECT_EQ(sel.SelectedCols(), 2);
}

TEST(CellSelection, SelectedTextOfCellsOfOneRowIsSeparatedBySpaces)
{
    TTableDoc t = MakeTable(u"<table><tr><td>one</td><td>two</td><td>three</td></tr></table>");
    TElement& root = *t.Doc;
    BoxPass(*t.Doc, 800); // prepares the texts
    TDocSelection& sel = *t.Doc->Selection;
    sel.SetStartElement(TextIn(CellOf(root, "one")));
    sel.SetEndElement(TextIn(CellOf(root, "two")));
    EXPECT_EQ(U8(t.Doc->SelectedText()), "one two");
}

TEST(CellSelection, FirstAndLastCellsAndACellSelectionSavedAcrossARebuild)
{
    TTableDoc t = MakeTable(u"<p id=p>before</p>" + GridHtml());
    TElement& root = *t.Doc;
    Grid(*t.Table);
    BoxPass(*t.Doc, 800);
    TDocSelection& sel = *t.Doc->Selection;
    sel.SetStartElement(TextIn(CellOf(root, "r1c1")));
    sel.SetEndElement(TextIn(CellOf(root, "r2c3")));
    EXPECT_EQ(sel.FirstCell(), &CellOf(root, "r1c1"));
    EXPECT_EQ(sel.LastCell(), &CellOf(root, "r2c3"));
    // r0c0 lies outside the selected rectangle r1c1 to r2c3 and still counts, while the paragraph
    // outside the table does not.
    EXPECT_TRUE(sel.IsTopSelectedCell(&CellOf(root, "r0c0")));
    EXPECT_FALSE(sel.IsTopSelectedCell(&ById(root, "p")));

    sel.SaveSelection();
    // Without this the checks below would pass even if RestoreSelection did nothing.
    sel.Clear();
    sel.RestoreSelection();
    EXPECT_TRUE(sel.CellMode);
    EXPECT_TRUE(sel.SingleTable);
    EXPECT_EQ(sel.StartElement, &CellOf(root, "r1c1"));
    EXPECT_EQ(sel.EndElement, &CellOf(root, "r2c3"));
    // Rows 1 and 2, columns 1 to 3: the restored rectangle has the same corners as the saved one.
    EXPECT_EQ(sel.SelectedRows(), 2);
    EXPECT_EQ(sel.SelectedCols(), 3);

    // A text selection from before the table into a cell: the whole cells
    // before the end turn cell mode on; the cells it reaches.
    sel.Clear();
    sel.SetStartElement(ElementCast(ById(root, "p").GetNode(0)));
    sel.StartPos = 1;
    sel.SetEndElement(TextIn(CellOf(root, "r0c2")));
    sel.EndPos = 2;
    EXPECT_TRUE(sel.CellMode);
    // The start stays in the paragraph, so no single table holds both ends. The first cell is then
    // the first one after the start, r0c0, and the last is the one holding the end, r0c2.
    EXPECT_FALSE(sel.SingleTable);
    EXPECT_EQ(sel.FirstCell(), &CellOf(root, "r0c0"));
    EXPECT_EQ(sel.LastCell(), &CellOf(root, "r0c2"));
}

} // namespace
} // namespace qz::test

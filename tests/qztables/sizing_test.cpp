// The designer's sizing of tables: a column takes a cell's new width, the
// last column frees the table's width and turns every column into pixels,
// tables with one id keep their columns in step, a resized table's last
// column absorbs the change; the resize hint of a percentage cell.

#include "../htmldraw/paintlog.h"
#include "tables.h"

namespace qz::test {
namespace {

// The tests read column widths from the returned document without a CalcSize of their own, so it
// has to come back already laid out.
std::unique_ptr<TQzDocument> SizedDoc(plat::StringView Html)
{
    QzTablesEnsureStarted();
    return PaintDoc(Html);
}

// Collects the tables below the document, nested ones too, as the walk descends into each node.
// The tests pick tables by their index in this list.
std::vector<TTableElement*> Tables(TQzDocument& Doc)
{
    std::vector<TTableElement*> out;
    WalkBelow(&Doc, [&](TQzNode* n) {
        if (auto* t = dynamic_cast<TTableElement*>(n))
            out.push_back(t);
        return TQzWalkStep::Descend;
    });
    return out;
}

TEST(TableSizing, ResizingTheLastColumnFreesTheTableWidthAndMakesEveryColumnPixels)
{
    auto doc = SizedDoc(u"<table width=300 style='width:300px'><tr><td style='width:20%'>a</td>"
                        u"<td>b</td><td>c</td></tr></table>");
    TTableElement& t = *Tables(*doc)[0];
    TTableCell& c = CellOf(t, "c");
    {
        // Lives only for this block, so the new width is set under this locale and the later
        // layout is not. The column widths written meanwhile must consist of digits alone, with no
        // decimal separator.
        TCommaLocale comma;
        c.SetUserWidth(100);
    }
    EXPECT_FALSE(t.HasAttribute(u"width"));
    EXPECT_EQ(t.SelfStyle().find(u"width"), plat::String::npos) << U8(t.SelfStyle());
    ASSERT_EQ(t.ColDesc.size(), 3u);
    for (TElement* col : t.ColDesc) {
        ASSERT_NE(col, nullptr);
        // Whole pixels, as the style sheet reads them back.
        const std::string w = U8(col->GetAttribute(u"width"));
        EXPECT_TRUE(!w.empty() && w.find_first_not_of("0123456789") == std::string::npos) << w;
    }
    for (const TTableColumn& col : t.Columns->Cols)
        EXPECT_EQ(col.DefaultUnit, muPX);
    doc->CalcSize(800, 600);
    EXPECT_TRUE(t.Style()->Width().GetAuto());
    // The user's width is that of the cell's content. The column also holds the cell's
    // InnerDeltaX, so it is wider than 100 by that amount.
    EXPECT_NEAR(t.Columns->Cols[2].Pixels(), 100 + c.InnerDeltaX(), 1);
    EXPECT_NEAR(c.CalcWidth() - c.InnerDeltaX(), 100, 1);
}

TEST(TableSizing, TablesWithOneIdResizeTogether)
{
    auto doc = SizedDoc(u"<table id=rep><tr><th>h1</th><th>h2</th></tr><tr><td>a</td><td>b</td></tr></table>"
                        u"<table id=rep><tr><td>x</td><td>y</td></tr></table>"
                        u"<table id=other><tr><td>p</td><td>q</td></tr></table>");
    const std::vector<TTableElement*> t = Tables(*doc);
    ASSERT_EQ(t.size(), 3u);
    // Taken before the resize: the table with another id must keep exactly this width.
    const float otherBefore = t[2]->Columns->Cols[0].Pixels();
    CellOf(*t[0], "a").SetUserWidth(150);
    doc->CalcSize(800, 600);
    EXPECT_NEAR(CellOf(*t[0], "a").CalcWidth() - CellOf(*t[0], "a").InnerDeltaX(), 150, 1);
    // The second table has no header rows: its body cell of the column.
    EXPECT_NEAR(CellOf(*t[1], "x").CalcWidth() - CellOf(*t[1], "x").InnerDeltaX(), 150, 1);
    EXPECT_FLOAT_EQ(t[2]->Columns->Cols[0].Pixels(), otherBefore);
}

TEST(TableSizing, AResizedTableOfFixedColumnsWidensItsLastColumn)
{
    auto doc = SizedDoc(u"<table style='width:210px; resize:horizontal'><tr><td width=100>a</td>"
                        u"<td width=100>b</td></tr></table>");
    TTableElement& t = *Tables(*doc)[0];
    ASSERT_EQ(t.Columns->AutoCount(), 0);
    const float first = t.Columns->Cols[0].Pixels(), total = t.Columns->TotalPixels();
    const float last = t.Columns->Cols[1].Pixels();
    // Sets by hand the state that a drag to a width of 300 would leave for ApplyUserSize.
    doc->SizingElement = &t;
    doc->SizingWidth = 300;
    t.ApplyUserSize();
    // The last column takes the whole difference between the new width and the old total. With a
    // total of 210 and a last column of 105, for example, it would become 300 - 210 + 105 = 195,
    // and the first column would keep its width.
    EXPECT_NEAR(t.Columns->Cols[1].Pixels(), 300 - total + last, 1);
    EXPECT_NEAR(t.Columns->Cols[0].Pixels(), first, 1);
    EXPECT_EQ(t.SelfStyle().find(u"width"), plat::String::npos) << U8(t.SelfStyle());
    EXPECT_EQ(t.SelfStyle().find(u"resize"), plat::String::npos) << U8(t.SelfStyle());
}

TEST(TableSizing, ThePercentageCellsResizeHintIsItsShareOfTheTable)
{
    auto doc = SizedDoc(u"<table style='width:400px; border-spacing:0'><tr><td style='width:50%; padding:0'>a</td>"
                        u"<td style='padding:0'>b</td></tr></table>");
    TTableElement& t = *Tables(*doc)[0];
    TTableCell& a = CellOf(t, "a");
    // With no spacing or padding the cell gets exactly 200 of the table's 400 pixels, so the hint
    // comes to a round 50%.
    ASSERT_FLOAT_EQ(t.CalcWidth(), 400);
    ASSERT_FLOAT_EQ(a.BorderRect().Right - a.BorderRect().Left, 200);
    EXPECT_EQ(U8(doc->ResizeHintText(a)), "50%");
    doc->SizingElement = &a;
    // Marks the cell as being sized in width, so that the next paint draws the hint. The drawn
    // text is looked for only if the document has a font collection.
    a.Flags.Include(efHSizeTracking);
    Paint(*doc);
    if (doc->FontCollection) {
        EXPECT_TRUE(TPaintLogCanvas::Has("DrawString 50%"));
    }
    // Ends the sizing state set by hand, so the document is not destroyed while still pointing at
    // the cell.
    a.Flags.Exclude(efHSizeTracking);
    doc->SizingElement = nullptr;
}

} // namespace
} // namespace qz::test

// The table's part of pointer moves: the designer's add-row and add-column
// marks under the pointer, and no row sizing cursor over a row-spanning
// cell.

#include "../htmldraw/paintlog.h"
#include "tables.h"

namespace qz::test {
namespace {

// Fixture that lays out a document and drives one table's mark logic directly. T points into Doc,
// so it is only usable while the fixture lives.
struct TMarkDoc {
    std::unique_ptr<TQzDocument> Doc;
    TTableElement* T = nullptr;
    // The table's content origin in document coordinates.
    float CX = 0, CY = 0;
    TQzDrawInfo DI {};

    explicit TMarkDoc(plat::StringView Html, plat::StringView Css = u"")
    {
        // Must come before the document is built: the cast below needs the table tag to yield a
        // TTableElement, and T is used unchecked, so Html has to contain a table.
        QzTablesEnsureStarted();
        Doc = PaintDoc(Html, Css);
        T = dynamic_cast<TTableElement*>(Doc->FindNode(u"table"));
        // RealLeft and RealTop give the origin that OuterRect is relative to. Adding OuterRect and
        // the deltas gives the content origin in CX and CY. Both are computed once, so a later
        // layout change would leave them stale.
        DI.CX = T->RealLeft();
        DI.CY = T->RealTop();
        CX = DI.CX + T->OuterRect().Left + T->LeftDelta();
        CY = DI.CY + T->OuterRect().Top + T->TopDelta();
    }
    bool Move(float X, float Y, plat::TShiftState State = {})
    {
        // Goes straight to the table, bypassing the document's hit testing, so points outside the
        // table's box can be tried too. The coordinates are rounded because the call takes whole
        // pixels.
        return T->UpdateAddMarks(int(std::lround(X)), int(std::lround(Y)), State, false, DI);
    }
};

// The leading paragraph pushes the table down, so a mix-up of document and table coordinates shows
// up as a wrong mark.
constexpr const char16_t* kThreeByThree = u"<p>before</p><table><tr><td>a</td><td>b</td><td>c</td></tr>"
                                          u"<tr><td>d</td><td>e</td><td>f</td></tr>"
                                          u"<tr><td>g</td><td>h</td><td>i</td></tr></table>";

TEST(TableMarks, ThePointerLeftOfARowsBottomOrAboveAColumnBoundaryShowsItsMark)
{
    TMarkDoc m(kThreeByThree);
    m.Doc->DesignerGrid = true;
    m.Doc->Options = { qoAddRowMarks, qoAddColMarks };
    TTableRow& r2 = *m.T->Row(2);
    const float bottom2 = r2.RealTop() + r2.OuterRect().Bottom;
    const float boundary1 = m.CX + m.T->Columns->ColumnOffset(1, 1);
    // Row and Col are the expected marks, -1 meaning none. A row mark is an insertion index: the
    // bottom of row 2 gives 3, the content top gives 0.
    struct Case {
        const char* Name;
        float X, Y;
        int Row, Col;
    } cases[] = {
        { "4 px left of the content edge at row 2's bottom", m.CX - 4, bottom2 - 3, 3, -1 },
        { "at the content top", m.CX - 4, m.CY + 3, 0, -1 },
        { "5 px above the content top at boundary 1", boundary1, m.CY - 5, -1, 1 },
        { "inside a cell", boundary1 + 10, m.CY + 12, -1, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        m.Doc->NeedRepaint = false;
        m.Doc->ActiveTable = nullptr;
        // Read before the move overwrites the marks. The cases share one table, so each starts
        // from the previous one's marks: going from row mark 3 to 0 is a change and must ask for a
        // repaint.
        const bool changes = m.T->AddRowMark != c.Row || m.T->AddColMark != c.Col;
        EXPECT_EQ(m.Move(c.X, c.Y), c.Row >= 0 || c.Col >= 0);
        EXPECT_EQ(m.T->AddRowMark, c.Row);
        EXPECT_EQ(m.T->AddColMark, c.Col);
        EXPECT_EQ(m.Doc->ActiveTable, c.Row >= 0 || c.Col >= 0 ? m.T : nullptr);
        EXPECT_EQ(bool(m.Doc->NeedRepaint), changes);
    }
}

TEST(TableMarks, TheDocumentsPointerMoveReachesTheTable)
{
    TMarkDoc m(kThreeByThree);
    m.Doc->DesignerGrid = true;
    m.Doc->Options = { qoAddRowMarks, qoAddColMarks };
    // Hit tests find what was painted.
    Paint(*m.Doc);
    TTableRow& r2 = *m.T->Row(2);
    // Unlike the direct calls, this point lies 2 px inside the table, so that the hit test can
    // find it. OnMouseMove takes viewport coordinates, hence the conversion.
    const plat::TPointF p = m.Doc->DocumenttoViewport({ m.CX + 2, r2.RealTop() + r2.OuterRect().Bottom - 2 });
    m.Doc->OnMouseMove(int(std::lround(p.X)), int(std::lround(p.Y)), {});
    EXPECT_EQ(m.T->AddRowMark, 3);
    EXPECT_EQ(m.Doc->ActiveTable, m.T);
}

TEST(TableMarks, MarksStayWhileAButtonIsHeldOrTheGridIsOffAndFollowTheOptions)
{
    TMarkDoc m(kThreeByThree);
    m.Doc->DesignerGrid = true;
    m.Doc->Options = { qoAddRowMarks };
    TTableRow& r2 = *m.T->Row(2);
    ASSERT_TRUE(m.Move(m.CX - 4, r2.RealTop() + r2.OuterRect().Bottom));
    EXPECT_EQ(m.T->AddRowMark, 3);
    const float boundary1 = m.CX + m.T->Columns->ColumnOffset(1, 1);
    // A move to a column boundary would normally replace the row mark; with the left button down
    // it must leave 3 in place.
    m.Move(boundary1, m.CY - 5, { plat::ssLeft });
    EXPECT_EQ(m.T->AddRowMark, 3);
    m.Doc->DesignerGrid = false;
    m.Move(boundary1, m.CY - 5);
    EXPECT_EQ(m.T->AddRowMark, 3);
    // Without qoAddColMarks no column mark.
    m.Doc->DesignerGrid = true;
    // The same point as the two ignored moves. Now the move is processed, and with no column mark
    // allowed it clears the old row mark as well.
    EXPECT_FALSE(m.Move(boundary1, m.CY - 5));
    EXPECT_EQ(m.T->AddRowMark, -1);
    EXPECT_EQ(m.T->AddColMark, -1);
}

TEST(TableMarks, NoRowSizingCursorWhereARowSpanCrossesTheEdge)
{
    TMarkDoc m(u"<table><tr><td rowspan=2>span</td><td>a</td></tr><tr><td>b</td></tr></table>",
        u"tr { resize: vertical }");
    Paint(*m.Doc);
    TTableRow& r0 = *m.T->Row(0);
    ASSERT_EQ(r0.Style()->Resize(), erVertical);
    TQzDrawInfo D {};
    D.CX = r0.RealLeft();
    D.CY = r0.RealTop();
    const float edge = r0.RealTop() + r0.OuterRect().Bottom;
    const plat::TRectF span = DocRect(CellOf(*m.T, "span")), a = DocRect(CellOf(*m.T, "a"));
    // Set by hand so the effect is visible: a false result must leave this cursor alone, a true
    // one must reset it to the default.
    m.Doc->Cursor = plat::crSizeNS;
    EXPECT_FALSE(r0.KeepSizingCursorOffSpans(int((a.Left + a.Right) / 2), int(edge), D));
    EXPECT_EQ(m.Doc->Cursor, plat::crSizeNS);
    // Same y as before, only the x differs: "a" ends at row 0's bottom edge, while "span"
    // continues into row 1.
    EXPECT_TRUE(r0.KeepSizingCursorOffSpans(int((span.Left + span.Right) / 2), int(edge), D));
    EXPECT_EQ(m.Doc->Cursor, plat::crDefault);
}

// A row group's margins, borders and padding move nothing: its rows lie
// at the table's content origin plus their own offsets, where the table
// paints them, and the cells' document positions and hit tests agree.
TEST(TableHitTest, CellsOfARowGroupWithEdgesAreFoundWhereTheTablePlacesThem)
{
    // If the group's edges did count, cells would shift by 20+6+4 = 30 px right and 30+6+4 = 40 px
    // down, enough to miss the points probed below.
    TMarkDoc m(u"<table><tbody style='border-top:30px solid; border-left:20px solid; padding:6px; margin:4px'>"
               u"<tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></tbody></table>",
        u"table { border-spacing: 0 } td { padding: 0; width: 40px }");
    Paint(*m.Doc);
    for (const char* text : { "a", "b", "c", "d" }) {
        SCOPED_TRACE(text);
        TTableCell& c = CellOf(*m.T, text);
        TElement& row = *c.Parent();
        // Built from the table's origin plus row and cell offsets, leaving the group out, to be
        // compared with the position the cell reports itself.
        const float left = m.CX + row.OuterRect().Left + c.OuterRect().Left;
        const float top = m.CY + row.OuterRect().Top + c.OuterRect().Top;
        EXPECT_FLOAT_EQ(c.RealLeft() + c.OuterRect().Left, left);
        EXPECT_FLOAT_EQ(c.RealTop() + c.OuterRect().Top, top);
        const plat::TPointF p = m.Doc->DocumenttoViewport({ left + 10, top + c.CalcHeight() / 2 });
        EXPECT_EQ(m.Doc->GetElementAt(int(std::lround(p.X)), int(std::lround(p.Y)), u"td", {}), &c);
    }
}

} // namespace
} // namespace qz::test

// The table's steps of dragging and sizing driven by the pointer: a header
// cell dragged onto the first header moves its column, a group tag
// released over a header cell ungroups the table and goes (dragged there
// or pressed where it lies over the header), and a row's bottom edge is
// not sized where a cell spanning rows covers it.

#include "../htmldraw/paintlog.h"
#include "tables.h"

namespace qz::test {
namespace {

const plat::TShiftState kNone {};
const plat::TShiftState kLeft { plat::ssLeft };

plat::TPoint Middle(TElement& E)
{
    const plat::TRectF r = DocRect(E);
    return { int((r.Left + r.Right) / 2), int((r.Top + r.Bottom) / 2) };
}

void Drag(TQzDocument& Doc, plat::TPoint From, plat::TPoint To)
{
    Doc.OnMouseMove(From.X, From.Y, kNone);
    Doc.OnMouseDown(From.X, From.Y, true, kLeft);
    if (From.X != To.X || From.Y != To.Y) {
        Doc.OnMouseMove(To.X, To.Y + 30, kLeft);
        Doc.OnMouseMove(To.X, To.Y, kLeft);
    }
    Doc.OnMouseDown(To.X, To.Y, false, kLeft);
}

std::unique_ptr<TQzDocument> Painted(plat::StringView Html, plat::StringView Css = u"")
{
    QzTablesEnsureStarted();
    auto doc = PaintDoc(Html, Css);
    Paint(*doc);
    return doc;
}

TTableElement& TableOf(TQzDocument& Doc)
{
    return *dynamic_cast<TTableElement*>(Doc.FindNode(u"table"));
}

constexpr const char16_t* kHeaders
    = u"<div class=table-group-box></div>"
      u"<table><thead><tr><th draggable=true field=a>h1</th><th draggable=true field=b>h2</th>"
      u"<th draggable=true field=c>h3</th></tr></thead>"
      u"<tr><td field=a>a1</td><td field=b>a2</td><td field=c>x</td></tr>"
      u"<tr><td field=a>b1</td><td field=b>b2</td><td field=c>y</td></tr></table>";

TEST(TablePointerDrag, AHeaderDraggedOntoTheFirstHeaderMovesItsColumn)
{
    auto doc = Painted(kHeaders);
    TTableElement& t = TableOf(*doc);
    Drag(*doc, Middle(*t.HeaderCell(2)), Middle(*t.HeaderCell(0)));
    EXPECT_EQ(Grid(t), "h3:0 h1:1 h2:2 | x:0 a1:1 a2:2 | y:0 b1:1 b2:2");
}

TEST(TablePointerDrag, AGroupTagReleasedOverAHeaderUngroupsTheTableAndGoes)
{
    // Dragged from the box onto the header, and pressed and released
    // where the box lies over the header (a release without movement).
    for (const bool overHeader : { false, true }) {
        auto doc = Painted(kHeaders,
            overHeader ? u".table-group-box { position: absolute; top: 0; left: 0; width: 60px }" : u"");
        TTableElement& t = TableOf(*doc);
        auto& box = *dynamic_cast<TElement*>(doc->FindNode(u"div"));
        ASSERT_TRUE(t.HeaderCell(2)->DropHeader(nullptr, &box));
        doc->RecalcStyles();
        doc->CalcSize(800, 600);
        Paint(*doc);
        ASSERT_EQ(box.Count(), 1);
        TElement& tag = *ElementCast(box.GetNode(0));
        ASSERT_EQ(U8(tag.GetAttribute(u"class")), "group-tag");
        const plat::TPoint from = Middle(tag);
        const plat::TPoint to = overHeader ? from : Middle(*t.HeaderCell(0));
        SCOPED_TRACE(overHeader ? "over the header" : "dragged");
        Drag(*doc, from, to);
        EXPECT_EQ(box.Count(), 0);
        EXPECT_EQ(t.RowCount(), 3);
        EXPECT_EQ(Grid(t), "h3:0 h1:1 h2:2 | x:0 a1:1 a2:2 | y:0 b1:1 b2:2");
        EXPECT_EQ(doc->PressedElement, nullptr);
    }
}

TEST(TablePointerDrag, ARowIsNotSizedWhereASpanningCellCoversItsBottomEdge)
{
    auto doc = Painted(u"<table style='border-spacing:0'><tr id=r0 style='resize:vertical'>"
                       u"<td rowspan=2 style='width:50px'>s</td><td style='width:50px'>a</td></tr>"
                       u"<tr><td>b</td></tr></table>");
    auto& row = dynamic_cast<TTableRow&>(ById(*doc, "r0"));
    const float bottom = DocRect(row).Bottom;
    const plat::TRectF s = DocRect(CellOf(*doc, "s")), a = DocRect(CellOf(*doc, "a"));
    const struct {
        float X;
        bool Sized;
    } cases[] = { { (s.Left + s.Right) / 2, false }, { (a.Left + a.Right) / 2, true } };
    for (const auto& c : cases) {
        doc->SizingElement = nullptr;
        row.Flags.Exclude(efVSizeTracking);
        row.BeginSizing(false, true, c.X, bottom - 1);
        EXPECT_EQ(row.Flags.Contains(efVSizeTracking), c.Sized) << c.X;
        EXPECT_EQ(doc->SizingElement == &row, c.Sized) << c.X;
    }
    row.Flags.Exclude(efVSizeTracking);
    doc->SizingElement = nullptr;
}

} // namespace
} // namespace qz::test

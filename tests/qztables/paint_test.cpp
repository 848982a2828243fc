// Table painting: the order of the row and cell backgrounds against the
// rows' content, the table's box without its caption, a table displayed as
// a block, the designer marks of tables and cells; hit testing of rows
// with row-spanning cells and where a row's edge can be sized.

#include <cstdio>

#include "../htmldraw/paintlog.h"
#include "tables.h"

namespace qz::test {
namespace {

using Log = TPaintLogCanvas;

std::unique_ptr<TQzDocument> TableDoc(plat::StringView Html, plat::StringView Css = u"")
{
    QzTablesEnsureStarted();
    return PaintDoc(Html, Css);
}

TTableElement& TableOf(TQzDocument& Doc)
{
    return *dynamic_cast<TTableElement*>(Doc.FindNode(u"table"));
}

// The index of the first log entry containing Text; npos when none.
size_t First(const std::string& Text)
{
    for (size_t i = 0; i < Log::Log.size(); ++i)
        if (Log::Log[i].find(Text) != std::string::npos)
            return i;
    return std::string::npos;
}
size_t Last(const std::string& Text)
{
    size_t found = std::string::npos;
    for (size_t i = 0; i < Log::Log.size(); ++i)
        if (Log::Log[i].find(Text) != std::string::npos)
            found = i;
    return found;
}
size_t CountOf(const std::string& Text)
{
    return size_t(std::count_if(Log::Log.begin(), Log::Log.end(),
        [&](const std::string& l) { return l.find(Text) != std::string::npos; }));
}

// The surface rectangle of the element's border box.
std::string SurfaceBox(TElement& E)
{
    const plat::TRectF b = E.BorderRect();
    return Box(b.Left + E.SurfaceLeft(), b.Top + E.SurfaceTop(), b.Right - b.Left, b.Bottom - b.Top);
}

constexpr const char16_t* kTwoByTwo = u"<table id=t style='background:#000009'>"
                                      u"<tr><td style='background:#000001'>a</td><td style='background:#000002'>b</td></tr>"
                                      u"<tr><td style='background:#000003'>c</td><td style='background:#000004'>d</td></tr>"
                                      u"</table>";

TEST(TablePaint, SeparatedBordersPaintEveryCellBackgroundBeforeAnyContent)
{
    auto doc = TableDoc(kTwoByTwo);
    Paint(*doc);
    const size_t text = First("DrawString");
    ASSERT_NE(text, std::string::npos);
    EXPECT_LT(First("FF000009"), First("FF000001"));
    for (const char* c : { "FF000001", "FF000002", "FF000003", "FF000004" }) {
        SCOPED_TRACE(c);
        EXPECT_EQ(CountOf(c), 1u);
        EXPECT_LT(First(c), text);
    }
    // Each cell's background fills its own border box.
    TTableCell& d = CellOf(TableOf(*doc), "d");
    EXPECT_TRUE(Log::Has("FillRect " + SurfaceBox(d) + " FF000004")) << SurfaceBox(d);
}

TEST(TablePaint, CollapsedRowsPaintTheirBackgroundFirstAndCellsWithoutOneShowTheRows)
{
    auto doc = TableDoc(u"<table style='border-collapse:collapse'>"
                        u"<tr style='background:#00000A'><td>a</td><td style='background:#000001'>b</td></tr>"
                        u"<tr><td>c</td><td>d</td></tr></table>");
    Paint(*doc);
    TTableElement& t = TableOf(*doc);
    TTableRow& row = *t.Row(0);
    TTableCell& a = CellOf(t, "a");
    const size_t rowFill = First("FillRect " + SurfaceBox(row) + " FF00000A");
    ASSERT_NE(rowFill, std::string::npos) << SurfaceBox(row);
    // The cell without a background of its own shows the row's in its box.
    const size_t cellFill = First("FillRect " + SurfaceBox(a) + " FF00000A");
    ASSERT_NE(cellFill, std::string::npos) << SurfaceBox(a);
    EXPECT_LT(rowFill, cellFill);
    EXPECT_LT(cellFill, First("FF000001"));
    EXPECT_LT(First("FF000001"), First("DrawString"));
    // Row c has no background: its cells paint none.
    EXPECT_EQ(CountOf("FF00000A"), 2u);
}

// A seam beside a cell spanning down from the row above is painted once:
// by the spanning cell, the wider or (on a tie) the right one, not also by
// the cell of the lower row that meets it.
TEST(TablePaint, ACollapsedSeamBesideACellSpanningDownIsPaintedOnce)
{
    auto doc = TableDoc(u"<table style='border-collapse:collapse'>"
                        u"<tr><td>a</td><td rowspan=2 style='border-left-color:#0000AA'>b</td></tr>"
                        u"<tr><td style='border-right-color:#0000CC'>c</td></tr></table>",
        u"td { border: 2px solid #000000 }");
    Paint(*doc);
    EXPECT_GT(CountOf("FF0000AA"), 0u);
    EXPECT_EQ(CountOf("FF0000CC"), 0u);
}

// A collapsed seam is painted once, by the cell with the wider border, in
// its colour, centred on the grid line between the two cells' boxes (each
// box holds half of it); right to left the next cell lies on the left.
TEST(TablePaint, ACollapsedSeamIsPaintedOnceCentredOnTheGridLine)
{
    for (const char16_t* dir : { u"ltr", u"rtl" }) {
        SCOPED_TRACE(U8(dir));
        const bool rtl = plat::String(dir) == u"rtl";
        const plat::String wide = rtl ? u"border-left" : u"border-right";
        const plat::String thin = rtl ? u"border-right" : u"border-left";
        auto doc = TableDoc(u"<table style='border-collapse:collapse; direction:" + plat::String(dir) + u"'><tr><td style='"
                + wide + u": 4px solid #0000AA'>a</td><td style='" + thin + u": 2px solid #0000CC'>b</td></tr></table>",
            u"td { border: 2px solid #000000 }");
        Paint(*doc);
        TTableElement& t = TableOf(*doc);
        TTableCell& a = CellOf(t, "a");
        TTableCell& b = CellOf(t, "b");
        const plat::TRectF ab = a.BorderRect(), bb = b.BorderRect();
        // The boxes meet on the grid line and each holds 2 of the 4 pixels.
        const float line = rtl ? ab.Left : ab.Right;
        EXPECT_FLOAT_EQ(line, rtl ? bb.Right : bb.Left);
        EXPECT_FLOAT_EQ(rtl ? a.BorderLeft : a.BorderRight, 2);
        EXPECT_FLOAT_EQ(rtl ? b.BorderRight : b.BorderLeft, 2);
        EXPECT_EQ(CountOf("FF0000AA"), 1u);
        EXPECT_EQ(CountOf("FF0000CC"), 0u);
        // From the top seam's outer edge (half of 2 above the box) to the
        // bottom seam's.
        const std::string strip = "FillRect "
            + Box(line - 2 + a.SurfaceLeft(), ab.Top - 1 + a.SurfaceTop(), 4, ab.Bottom - ab.Top + 2) + " FF0000AA";
        EXPECT_TRUE(Log::Has(strip)) << strip;
    }
}

// The colour of the last rectangle filled over the surface point (X, Y);
// empty when none.
std::string FilledAt(float X, float Y)
{
    std::string colour;
    for (const std::string& e : Log::With("FillRect")) {
        float l, t, r, b;
        char c[16] = {};
        if (std::sscanf(e.c_str(), "FillRect %f,%f,%f,%f %15s", &l, &t, &r, &b, c) == 5 && X >= l && X < r && Y >= t
            && Y < b)
            colour = c;
    }
    return colour;
}

// Of two seams as wide the cell that comes first paints (the left or upper
// one; right to left the one on the right), as Chromium's screenshot of
// tests/data/oracle/paintfixes/collapsed-ties shows.
TEST(TablePaint, OfTwoCollapsedBordersAsWideTheFirstCellsIsPainted)
{
    for (const char16_t* dir : { u"ltr", u"rtl" }) {
        SCOPED_TRACE(U8(dir));
        auto doc = TableDoc(u"<table style='border-collapse:collapse; direction:" + plat::String(dir)
                + u"'><tr><td>a</td><td class=next>b</td></tr><tr><td class=next>c</td><td>d</td></tr></table>",
            u"td { border: 4px solid #FF0000 } td.next { border-color: #0000FF }");
        Paint(*doc);
        TTableElement& t = TableOf(*doc);
        const bool rtl = plat::String(dir) == u"rtl";
        // The middle of the cell's side facing the next cell across, and of
        // its bottom, on the surface.
        const auto across = [&](const char* Text) {
            TTableCell& c = CellOf(t, Text);
            const plat::TRectF r = c.BorderRect();
            return FilledAt(c.SurfaceLeft() + (rtl ? r.Left : r.Right), c.SurfaceTop() + (r.Top + r.Bottom) / 2);
        };
        const auto below = [&](const char* Text) {
            TTableCell& c = CellOf(t, Text);
            const plat::TRectF r = c.BorderRect();
            return FilledAt(c.SurfaceLeft() + (r.Left + r.Right) / 2, c.SurfaceTop() + r.Bottom);
        };
        EXPECT_EQ(across("a"), "FFFF0000");
        EXPECT_EQ(across("c"), "FF0000FF");
        EXPECT_EQ(below("a"), "FFFF0000");
        EXPECT_EQ(below("b"), "FF0000FF");
    }
    // A cell spanning rows paints its side whole, beside the lower rows'
    // cells too (the first row's cell left of it loses its tie there).
    auto doc = TableDoc(u"<table style='border-collapse:collapse'><tr><td>a</td><td rowspan=2 class=next>b</td></tr>"
                        u"<tr><td>c</td></tr></table>",
        u"td { border: 4px solid #FF0000 } td.next { border-color: #0000FF }");
    Paint(*doc);
    for (const char* text : { "a", "c" }) {
        TTableCell& c = CellOf(TableOf(*doc), text);
        const plat::TRectF r = c.BorderRect();
        EXPECT_EQ(FilledAt(c.SurfaceLeft() + r.Right, c.SurfaceTop() + (r.Top + r.Bottom) / 2), "FF0000FF") << text;
    }
}

TEST(TablePaint, ATableDisplayedAsABlockStillShowsItsCellBackgrounds)
{
    auto doc = TableDoc(kTwoByTwo, u"table { display: block }");
    ASSERT_EQ(TableOf(*doc).Style()->Display(), dsBlock);
    Paint(*doc);
    for (const char* c : { "FF000009", "FF000001", "FF000002", "FF000003", "FF000004" })
        EXPECT_EQ(CountOf(c), 1u) << c;
    EXPECT_LT(Last("FF000004"), First("DrawString"));

    // Backgrounds painted ahead of their rows take the table's opacity,
    // from the first paint on.
    for (const char16_t* display : { u"table", u"block" }) {
        SCOPED_TRACE(U8(display));
        auto faded = TableDoc(u"<table style='background:#000009'><tbody>"
                              u"<tr><td style='background:#000001'>a</td><td>b</td></tr>"
                              u"<tr><td>c</td><td style='background:#000004'>d</td></tr></tbody></table>",
            u"table { opacity: 0.5; display: " + plat::String(display) + u" }");
        Paint(*faded);
        for (const char* c : { "80000009", "80000001", "80000004" })
            EXPECT_EQ(CountOf(c), 1u) << c;
    }
}

TEST(TablePaint, TheTablesBoxLeavesOutItsCaption)
{
    auto doc = TableDoc(u"<table style='background:#000009; border:2px solid #00000B'><caption>cap</caption>"
                        u"<tr><td>a</td></tr></table>");
    Paint(*doc);
    TTableElement& t = TableOf(*doc);
    ASSERT_NE(t.Caption, nullptr);
    const float top = t.BorderRect().Top + t.SurfaceTop() + t.Caption->CalcHeight();
    const std::vector<std::string> fills = Log::With("FillRect");
    auto fill = std::find_if(fills.begin(), fills.end(), [](const std::string& l) { return l.find("FF000009") != std::string::npos; });
    ASSERT_NE(fill, fills.end());
    EXPECT_NE(fill->find("," + Num(top) + ","), std::string::npos) << *fill << " top " << top;
    const std::vector<std::string> borders = Log::With("Rect");
    ASSERT_FALSE(borders.empty());
    EXPECT_EQ(CountOf("FF00000B"), 1u);
    EXPECT_NE(Log::Log[First("FF00000B")].find("," + Num(top) + ","), std::string::npos)
        << Log::Log[First("FF00000B")];
    // The table's box is restored after painting.
    EXPECT_FLOAT_EQ(t.BorderRect().Top + t.SurfaceTop(), top - t.Caption->CalcHeight());
}

TEST(TablePaint, AddMarksPaintACirclePlusAndLine)
{
    auto doc = TableDoc(u"<table><tr><td>a</td></tr><tr><td>b</td></tr><tr><td>c</td></tr></table>");
    doc->DesignerSelectionColor = 0xFF0000EE;
    TTableElement& t = TableOf(*doc);
    struct Case {
        int Row, Col;
    } cases[] = { { 1, -1 }, { 3, -1 }, { -1, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Row) + " " + std::to_string(c.Col));
        t.AddRowMark = c.Row;
        t.AddColMark = c.Col;
        Paint(*doc);
        float x, y;
        if (c.Col >= 0) {
            x = t.SurfaceLeft() + t.OuterRect().Left + t.LeftDelta() + t.Columns->ColumnOffset(1, 1) + t.InnerDeltaX();
            y = t.SurfaceTop() + t.OuterRect().Top + t.TopDelta() - 8;
        } else {
            TTableRow& r = *t.Row(std::min(c.Row, 2));
            x = r.SurfaceLeft() + r.OuterRect().Left;
            y = r.SurfaceTop() + (c.Row == 3 ? r.OuterRect().Bottom : r.OuterRect().Top);
        }
        EXPECT_TRUE(Log::Has("FillEllipse " + Box(x - 8, y - 8, 16, 16) + " FF0000EE")) << x << "," << y;
        const std::string line = c.Col >= 0 ? Box(x - 1, y + 8, 3, t.CalcHeight()) : Box(x, y - 1, t.CalcWidth(), 3);
        EXPECT_TRUE(Log::Has("Rect " + line + " FF0000EE 1 solid")) << line;
        EXPECT_TRUE(Log::Has("Line " + Num(x - 5) + "," + Num(y) + " " + Num(x + 5) + "," + Num(y) + " FFFFFFFF 3 solid"));
        EXPECT_TRUE(Log::Has("Line " + Num(x) + "," + Num(y - 5) + " " + Num(x) + "," + Num(y + 5) + " FFFFFFFF 3 solid"));
    }
    t.AddRowMark = t.AddColMark = -1;
    Paint(*doc);
    EXPECT_TRUE(Log::With("FillEllipse").empty());
}

TEST(TablePaint, CellsOfTheSelectedColumnAndOfAHoveredGridShowTheirMarks)
{
    auto doc = TableDoc(u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>");
    doc->DesignerSelectionColor = 0xFF0000EE;
    doc->HighlightCurrentBlock = true;
    TTableElement& t = TableOf(*doc);
    t.SelectedColumn = 1;
    Paint(*doc);
    // The designer frame's light fill, in each cell of column 1 only.
    EXPECT_EQ(CountOf("100000EE"), 2u);
    const plat::TRectF b = CellOf(t, "d").BorderRect();
    TTableCell& d = CellOf(t, "d");
    EXPECT_TRUE(Log::Has("FillRect " + Box(b.Left + d.SurfaceLeft() + 1, b.Top + d.SurfaceTop() + 1,
                             b.Right - b.Left - 2, b.Bottom - b.Top - 2)
        + " 100000EE"));

    t.SelectedColumn = -1;
    doc->DesignerGrid = true;
    Paint(*doc);
    EXPECT_EQ(CountOf("A0E0E0FF"), 0u) << "only while the table is hovered";
    t.SetPseudoClass(pcHover, true, false);
    Paint(*doc);
    EXPECT_EQ(CountOf("A0E0E0FF"), 4u);
}

constexpr const char16_t* kSpanning = u"<table><tr><td rowspan=2>span</td><td>a</td></tr>"
                                      u"<tr><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>";

TEST(TableHitTest, ARowReachesDownOverItsRowSpan)
{
    auto doc = TableDoc(kSpanning);
    // Hit tests find what was painted.
    Paint(*doc);
    TTableElement& t = TableOf(*doc);
    TTableRow& r0 = *t.Row(0);
    TTableCell& span = CellOf(t, "span");
    const plat::TRectF s = DocRect(span);
    // A point in the spanning cell's part in row 1 is inside row 0.
    const float x = (s.Left + s.Right) / 2, y = s.Bottom - 2;
    ASSERT_GT(y, r0.RealTop() + r0.OuterRect().Bottom);
    EXPECT_FLOAT_EQ(r0.SpanBottom(), t.Row(1)->OuterRect().Bottom);
    EXPECT_TRUE(r0.IsPointInside(x, y, r0.RealLeft(), r0.RealTop(), false, false));
    EXPECT_FALSE(r0.IsPointInside(x, y, r0.RealLeft(), r0.RealTop(), false, true)) << "outside test";
    TTableRow& r2 = *t.Row(2);
    EXPECT_FALSE(r2.IsPointInside(x, y, r2.RealLeft(), r2.RealTop(), false, false));
    // The table's own test: its border box, the positioned test only for
    // positioned tables.
    const plat::TRectF tb = DocRect(t);
    EXPECT_TRUE(t.IsPointInside(tb.Left, tb.Top, t.RealLeft(), t.RealTop(), false, false));
    EXPECT_FALSE(t.IsPointInside(tb.Right, tb.Top, t.RealLeft(), t.RealTop(), false, false));
    EXPECT_FALSE(t.IsPointInside(tb.Left, tb.Top, t.RealLeft(), t.RealTop(), false, true));
}

TEST(TableHitTest, NoRowEdgeSizingWhereARowSpanCrossesIt)
{
    auto doc = TableDoc(kSpanning);
    TTableElement& t = TableOf(*doc);
    TTableRow& r0 = *t.Row(0);
    const float edge = r0.RealTop() + r0.OuterRect().Bottom;
    const plat::TRectF span = DocRect(CellOf(t, "span"));
    const plat::TRectF a = DocRect(CellOf(t, "a"));
    struct Case {
        float X, Y;
        bool Can;
    } cases[] = {
        { (span.Left + span.Right) / 2, edge - 1, false }, // the spanning cell covers the edge
        { (span.Left + span.Right) / 2, edge - 5, true },  // 5 px away
        { (a.Left + a.Right) / 2, edge + 2, true },        // a cell of one row
        { DocRect(t).Right + 20, edge, true },             // beside the row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.X) + "," + std::to_string(c.Y));
        EXPECT_EQ(r0.CanSizeAt(c.X, c.Y, r0.RealLeft(), r0.RealTop()), c.Can);
    }
}

// One table past the column limit costs its far columns, not the page.
TEST(TablePaint, ATableTooWideShowsItsFirstColumnsAndThePageGoesOn)
{
    std::u16string html = u"<p>before</p><table><tr>";
    for (int i = 0; i < kMaxTableColumns + 50; ++i)
        html += u"<td>" + plat::IntToStr(i) + u"</td>";
    html += u"</tr></table><p>after</p>";
    std::unique_ptr<TQzDocument> doc;
    ASSERT_NO_THROW(doc = TableDoc(html));
    TTableElement& t = TableOf(*doc);
    EXPECT_EQ(t.ColCount(), kMaxTableColumns - 1);
    Paint(*doc);
    EXPECT_NE(First("DrawString before"), std::string::npos);
    EXPECT_NE(First("DrawString after"), std::string::npos);
    EXPECT_NE(std::find(Log::Log.begin(), Log::Log.end(), "DrawString 0"), Log::Log.end()) << "the first column";
    // The cells left out have no box.
    auto* past = dynamic_cast<TTableCell*>(t.Row(0)->GetNode(kMaxTableColumns + 10));
    ASSERT_TRUE(past);
    EXPECT_TRUE(past->OutsideGrid);
    EXPECT_EQ(past->OuterRect().Right - past->OuterRect().Left, 0);
}

} // namespace
} // namespace qz::test

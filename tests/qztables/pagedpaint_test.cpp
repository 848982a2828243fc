// Printed tables: what each page of the page loop records of a table
// taller than the page. Text is in the box font at 20 px: every character
// is 20 wide and every line 20 high.

#include "../htmldraw/docs.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/record/metapage.h"
#include "qzcanvas/record/metarecords.h"
#include "tables.h"
#include "qz_test_data.h"

namespace qz::test {
namespace {

// What a page recorded: its words, and the rectangles and shapes filled or
// stroked, by colour (without alpha) with their top and bottom on the page.
struct TRecordedPage {
    struct TShape {
        uint32_t Color;
        float Top, Bottom;
    };
    std::string Words;
    std::vector<TShape> Shapes;

    // From the top of the highest shape of that colour to the bottom of the
    // lowest, as "20..40"; empty when there is none.
    std::string Extent(uint32_t Color) const
    {
        float top = 1e9f, bottom = -1e9f;
        for (const TShape& s : Shapes)
            if (s.Color == Color) {
                top = std::min(top, s.Top);
                bottom = std::max(bottom, s.Bottom);
            }
        if (top > bottom)
            return "";
        return std::to_string(int(std::lround(top))) + ".." + std::to_string(int(std::lround(bottom)));
    }
};

// Documents printed by the page loop on the recording canvas, on pages of
// 200 x 100 without margins.
class PrintedTables : public ::testing::Test {
protected:
    void SetUp() override { QzMeasureCanvasClass = MeasureClass(); }
    void TearDown() override { QzMeasureCanvasClass = nullptr; }

    std::vector<TRecordedPage> Print(const std::string& Html, plat::StringView Css = u"")
    {
        QzTablesEnsureStarted();
        Doc = std::make_unique<TQzDocument>(TQzMetaCanvas::Class(), true);
        Doc->FontCollection->AddFontFile(u"QzBox", plat::U(QZ_TEST_DATA "/fonts/QzBox.ttf"));
        Doc->ParseStyles(BoxFontCss() + u"@page { size: 200px 100px; margin: 0 } "
            + u"table { border-spacing: 0; font-size: 20px } td, th { padding: 0 } " + plat::String(Css));
        Doc->Parse(plat::UTF8ToString(Html));
        int pages = 0;
        Doc->OnNewPage = [&](TQzDocument*, int) { return ++pages <= 20; };
        Doc->GeneratePagesForPrint(0, 0, false);
        std::vector<TRecordedPage> out;
        for (int i = 0; i < Doc->Surface->PageCount(); ++i) {
            TRecordedPage page;
            TQzMetaList& meta = *static_cast<TQzPageMeta*>(Doc->Surface->GetPage(i))->Meta();
            for (int r = 0; r < meta.Count(); ++r) {
                if (auto* t = dynamic_cast<TQzMetaTextRec*>(meta.GetRec(r))) {
                    if (!plat::Trim(t->Text).empty())
                        page.Words += (page.Words.empty() ? "" : " ") + U8(plat::Trim(t->Text));
                } else if (auto* b = dynamic_cast<TQzMetaRectRec*>(meta.GetRec(r))) {
                    page.Shapes.push_back({ (b->Fill ? b->BrushColor : b->PenColor) & 0xFFFFFF, b->Y, b->Y + b->h });
                } else if (auto* p = dynamic_cast<TQzMetaPathRec*>(meta.GetRec(r))) {
                    const uint32_t color = p->Fill ? p->Brush->Color() : p->Pen->Color();
                    page.Shapes.push_back({ color & 0xFFFFFF, p->Bounds.Top, p->Bounds.Bottom });
                }
            }
            out.push_back(page);
        }
        return out;
    }

    static std::vector<std::string> WordsOf(const std::vector<TRecordedPage>& Pages)
    {
        std::vector<std::string> out;
        for (const TRecordedPage& p : Pages)
            out.push_back(p.Words);
        return out;
    }

    std::unique_ptr<TQzDocument> Doc;
};

std::string Rows(int From, int To)
{
    std::string s;
    for (int i = From; i <= To; ++i)
        s += "<tr><td>r" + std::to_string(i) + "</td></tr>";
    return s;
}

// Three pages: the header row at the top of each, the caption on the first
// only. A row that would cross the page's bottom by less than the caption's
// height moves to the next page like any other (the rows are fitted where
// they are placed, under the caption).
TEST_F(PrintedTables, TheHeaderOnEveryPageTheCaptionOnce)
{
    const auto pages = Print("<table><caption>cap</caption><thead><tr><th>hh</th></tr></thead>" + Rows(1, 9) + "</table>");
    EXPECT_EQ(WordsOf(pages), (std::vector<std::string> { "cap hh r1 r2 r3", "hh r4 r5 r6 r7", "hh r8 r9" }));
}

// A cell spanning all eight rows shows its background and border on every
// page, over the rows of that page it covers, and its text on the first.
// It lies in the table's last grid column.
TEST_F(PrintedTables, ACarriedRowSpanShowsItsBoxWithoutItsText)
{
    const auto pages = Print("<table><thead><tr><th>hh</th><th>h2</th></tr></thead>"
                             "<tr><td>r1</td><td rowspan=8 style='background:#000005; border:2px solid #000007'>ss</td></tr>"
        + Rows(2, 8) + "</table>");
    EXPECT_EQ(WordsOf(pages), (std::vector<std::string> { "hh h2 r1 ss r2 r3 r4", "hh h2 r5 r6 r7 r8" }));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].Extent(0x000005), "20..100");
    EXPECT_EQ(pages[1].Extent(0x000005), "20..100");
    EXPECT_EQ(pages[1].Extent(0x000007), "20..100");

    // Spanning r3 to r5: on the next page it covers r5 only.
    const auto short_ = Print("<table><thead><tr><th>hh</th><th>h2</th></tr></thead>" + Rows(1, 2)
        + "<tr><td>r3</td><td rowspan=3 style='background:#000005'>ss</td></tr>" + Rows(4, 8) + "</table>");
    ASSERT_EQ(short_.size(), 2u);
    EXPECT_EQ(short_[0].Words, "hh h2 r1 r2 r3 ss r4");
    EXPECT_EQ(short_[1].Words, "hh h2 r5 r6 r7 r8");
    EXPECT_EQ(short_[1].Extent(0x000005), "20..40");
}

// The row cut by the page's bottom ends the first page and starts the
// next, with its cell's background on both.
TEST_F(PrintedTables, ASplitRowIsPaintedOnBothPages)
{
    const auto pages = Print("<table>" + Rows(1, 3) + "<tr><td style='background:#000006'>aa bb cc</td></tr>" + Rows(5, 5)
            + "</table>",
        u"td { width: 40px }");
    EXPECT_EQ(WordsOf(pages), (std::vector<std::string> { "r1 r2 r3 aa bb", "cc r5" }));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].Extent(0x000006), "60..100");
    EXPECT_EQ(pages[1].Extent(0x000006), "0..20");
}

// A row group's border frames the group's rows of each page only. (The
// group has no top border: its rows' positions in the document would take
// it in, where the table places them without it.)
TEST_F(PrintedTables, ARowGroupsBorderOnEachPage)
{
    const auto pages = Print("<table><tbody>" + Rows(1, 2) + "</tbody><tbody style='border:2px solid #00000C; border-top:0'>"
        + Rows(3, 8) + "</tbody></table>");
    EXPECT_EQ(WordsOf(pages), (std::vector<std::string> { "r1 r2 r3 r4 r5", "r6 r7 r8" }));
    ASSERT_EQ(pages.size(), 2u);
    // The sides are lines 2 wide, whose ends reach 1 past the box.
    EXPECT_EQ(pages[0].Extent(0x00000C), "40..101");
    EXPECT_EQ(pages[1].Extent(0x00000C), "-1..61");
}

// A header cell spanning both header rows stretches them on every page.
TEST_F(PrintedTables, AHeaderCellSpanningRowsKeepsTheHeaderStretched)
{
    const auto pages = Print("<table><thead><tr><th rowspan=2>aa bb cc</th><th>h1</th></tr><tr><th>h2</th></tr></thead>"
            + Rows(1, 6) + "</table>",
        u"th, td { width: 40px }");
    EXPECT_EQ(WordsOf(pages),
        (std::vector<std::string> { "aa bb cc h1 h2 r1 r2", "aa bb cc h1 h2 r3 r4", "aa bb cc h1 h2 r5 r6" }));
}

// A hidden table paints nothing, but its pages move on all the same: the
// page loop ends.
TEST_F(PrintedTables, AHiddenTableStillMovesOn)
{
    const auto pages = Print("<table style='visibility:hidden'>" + Rows(1, 8) + "</table><p>zz</p>");
    EXPECT_EQ(WordsOf(pages), (std::vector<std::string> { "", "zz" }));
}

} // namespace
} // namespace qz::test

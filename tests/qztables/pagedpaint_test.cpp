// Printed tables: what each page of the page loop records of a table
// taller than the page. Text is in the box font at 20 px: every character
// is 20 wide and every line 20 high.

#include "../htmldraw/docs.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/record/metapage.h"
#include "qzcanvas/record/metarecords.h"
#include "tables.h"

namespace qz::test {
namespace {

// What a page recorded: its words, and the rectangles filled or stroked in
// the colours a test looks for, as "fill 000005 20..40" (colour without
// alpha, top and bottom on the page).
struct TRecordedPage {
    std::string Words;
    std::vector<std::string> Boxes;

    // The boxes of that colour.
    std::vector<std::string> In(const std::string& Color) const
    {
        std::vector<std::string> out;
        for (const std::string& b : Boxes)
            if (b.find(" " + Color + " ") != std::string::npos)
                out.push_back(b);
        return out;
    }
};

std::string Span(float Top, float Height)
{
    return std::to_string(int(std::lround(Top))) + ".." + std::to_string(int(std::lround(Top + Height)));
}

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
                    const uint32_t color = (b->Fill ? b->BrushColor : b->PenColor) & 0xFFFFFF;
                    page.Boxes.push_back(std::string(b->Fill ? "fill " : "stroke ") + U8(plat::IntToHex(color, 6)) + " "
                        + Span(b->Y, b->h));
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

using TBoxes = std::vector<std::string>;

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
    EXPECT_EQ(pages[0].In("000005"), TBoxes { "fill 000005 20..100" });
    EXPECT_EQ(pages[1].In("000005"), TBoxes { "fill 000005 20..100" });
    EXPECT_EQ(pages[0].In("000007"), TBoxes { "stroke 000007 20..100" });
    EXPECT_EQ(pages[1].In("000007"), TBoxes { "stroke 000007 20..100" });

    // Spanning r3 to r5: on the next page it covers r5 only.
    const auto short_ = Print("<table><thead><tr><th>hh</th><th>h2</th></tr></thead>" + Rows(1, 2)
        + "<tr><td>r3</td><td rowspan=3 style='background:#000005'>ss</td></tr>" + Rows(4, 8) + "</table>");
    ASSERT_EQ(short_.size(), 2u);
    EXPECT_EQ(short_[0].Words, "hh h2 r1 r2 r3 ss r4");
    EXPECT_EQ(short_[1].Words, "hh h2 r5 r6 r7 r8");
    EXPECT_EQ(short_[1].In("000005"), TBoxes { "fill 000005 20..40" });
}

} // namespace
} // namespace qz::test

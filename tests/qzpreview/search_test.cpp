/*
 * Checks the page search in three places: the links and headings of the search panel, the sheets
 * blended in the preview, and the rectangles shaded when a page replays. Each test loads recorded
 * pages, sets the search text, lets the host process its messages and then reads the panels. The
 * last test compares the hits with the text that poppler extracts from a saved PDF, and is skipped
 * without poppler.
 */
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "htmlpars/text/colors.h"
#include "previewtest.h"
#include "printpaper.h"
#include "programs.h"
#include "qzsynpdf/qzsynpdf.h"

namespace qz::test {
namespace {

// A recording canvas that keeps the colour of every rectangle filled on
// it: what the search hook shades while a page replays.
class TFillLog : public TQzMetaCanvas {
public:
    std::vector<uint32_t> Fills;
    using TQzMetaCanvas::FillRectangle;
    // Logs the colour and draws nothing. The using line above keeps the other overloads visible,
    // which this one would otherwise hide.
    void FillRectangle(TQzBrush* Brush, float, float, float, float) override { Fills.push_back(Brush->Color()); }
};

// Replays one page, counted from 0, on a fresh log. The colours come in the order of the fills, so
// with one fill per hit the index tells which hit has which colour.
std::vector<uint32_t> Shading(TPreviewFixture& F, int Page)
{
    TFillLog log;
    auto& page = dynamic_cast<TQzPageMeta&>(*F.Pages().GetPage(Page));
    page.Meta()->Play(log, 1);
    return log.Fills;
}

// Gives the links in document order. The elements belong to the panel's document, so fetch them
// again after a new search.
std::vector<TElement*> Links(TQzPanel& Search)
{
    std::vector<TElement*> out;
    for (TElement* e = Search.Document(); e; e = e->NextElement())
        if (e->Tag() == u"a")
            out.push_back(e);
    return out;
}

std::vector<std::string> Headings(TQzPanel& Search)
{
    std::vector<std::string> out;
    for (TElement* e = Search.Document(); e; e = e->NextElement())
        if (e->Tag() == u"h3")
            out.push_back(plat::StringToUTF8(plat::Trim(e->InnerText())));
    return out;
}

// ARGB with an alpha of 0x80, which lets the text under the shading show through.
constexpr uint32_t kOrange = 0x80FFC030;

TEST(PageSearch, HitsAreListedByPageAndPagesWithoutOneAreBlended)
{
    TPreviewFixture f;
    f.Load(Recorded({ u"<p>Apple tree</p><p>an apple</p>", u"<p>pear</p>", u"<p>apple &lt;pie&gt;</p>" }));
    // The blanks and capitals are there to be removed: the text kept is trimmed and in lower case.
    f.C->SetSearchText(u"  APPLE ");
    f.Host.ProcessMessages();
    EXPECT_EQ(f.C->SearchText(), u"apple");
    EXPECT_EQ(Headings(f.Search), (std::vector<std::string> { "1", "3" }));
    const std::vector<TElement*> links = Links(f.Search);
    ASSERT_EQ(links.size(), 3u);
    // The page attribute counts from 0, the heading from 1: page 2 is listed under "3".
    EXPECT_EQ(links[0]->GetAttribute(u"page"), u"0");
    EXPECT_EQ(links[2]->GetAttribute(u"page"), u"2");
    EXPECT_EQ(links[2]->GetAttribute(u"href"), u"2");
    // The occurrence is marked; the markup in the text stays text.
    EXPECT_EQ(links[0]->InnerHTML(), u"<span>Apple</span> tree");
    EXPECT_EQ(plat::StringToUTF8(links[2]->InnerText()), "apple <pie>");
    EXPECT_EQ(f.SheetsWith(u"blended"), std::vector<int> { 2 });
    EXPECT_EQ(f.C->SearchPagesBlend(), (std::vector<bool> { false, true, false }));

    // No hit: a dash, and every sheet blended.
    f.C->SetSearchText(u"plum");
    f.Host.ProcessMessages();
    EXPECT_EQ(Headings(f.Search), std::vector<std::string> { "-" });
    EXPECT_EQ(f.SheetsWith(u"blended"), (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(Shading(f, 0), std::vector<uint32_t> {});

    // Spaces only: no search, no shading, no blended sheet.
    f.C->SetSearchText(u"apple");
    EXPECT_FALSE(Shading(f, 0).empty());
    f.C->SetSearchText(u"   ");
    EXPECT_EQ(f.C->SearchText(), u"");
    EXPECT_TRUE(f.SheetsWith(u"blended").empty());
    EXPECT_TRUE(Shading(f, 0).empty());
}

TEST(PageSearch, EqualTextsInARowGiveOneLinkButAreAllShaded)
{
    TPreviewFixture f;
    f.Load(Recorded({ u"<p>same cat</p><p>same cat</p><p>a dog</p><p>same cat</p>" }));
    f.C->SetSearchText(u"same");
    f.Host.ProcessMessages();
    EXPECT_EQ(Links(f.Search).size(), 1u) << "the same text once, whatever lies between when nothing else hit";
    // One link, yet three fills: shading does not skip repeated texts.
    EXPECT_EQ(Shading(f, 0), (std::vector<uint32_t>(3, kOrange)));
}

TEST(PageSearch, ALinkMarksItsHitInTheHighlightColourAndGoesToItsPage)
{
    TPreviewFixture f;
    // The first page has no hit, so following a link really has to change the page from 0 to 1.
    f.Load(Recorded({ u"<p>x</p>", u"<p>first dog</p><p>second dog</p>" }));
    f.C->SetSearchText(u"dog");
    f.Host.ProcessMessages();
    const std::vector<TElement*> links = Links(f.Search);
    ASSERT_EQ(links.size(), 2u);
    f.C->SearchPanelUrlClick(links[1]);
    EXPECT_EQ(f.C->HighlightPage, 1);
    EXPECT_EQ(f.C->Page(), 1);
    // The mask keeps the colour bytes and cuts the alpha: 0xFF becomes 0x50.
    const uint32_t highlight = SystemColorToARGB(u"highlight") & 0x50FFFFFFu;
    EXPECT_EQ(Shading(f, 1), (std::vector<uint32_t> { kOrange, highlight }));
    // The highlight moves to the other hit, and the one marked before turns orange again.
    f.C->SearchPanelUrlClick(links[0]);
    EXPECT_EQ(Shading(f, 1), (std::vector<uint32_t> { highlight, kOrange }));

    // Under a transform the link's rectangle is where the text lies on
    // the page, not the record's own: the record stays orange.
    f.Load(Recorded({ u"<p style='transform: translate(50px, 40px)'>moved dog</p>" }));
    f.C->SetSearchText(u"dog");
    f.Host.ProcessMessages();
    ASSERT_EQ(Links(f.Search).size(), 1u);
    f.C->NavigateSearch(Links(f.Search)[0]);
    EXPECT_EQ(Shading(f, 0), std::vector<uint32_t> { kOrange });
}

// What the search finds is what a reader of the saved PDF finds: per page
// as many hits as lines of poppler's text that hold the word.
TEST(PageSearch, HitsAgreeWithTheTextOfTheSavedPdf)
{
    if (!qztest::HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    std::vector<plat::String> pages;
    for (int p = 0; p < 4; ++p) {
        plat::String html;
        for (int line = 0; line < 6; ++line)
            html += (line + p) % 3 ? u"<p>plain " + plat::IntToStr(line) + u"</p>"
                                   : u"<p>Needle" + plat::IntToStr(p * 10 + line) + u" here</p>";
        pages.push_back(html);
    }
    TPreviewFixture f;
    f.Load(Recorded(pages, 300, 400));
    f.C->SetSearchText(u"needle");
    f.Host.ProcessMessages();
    std::vector<int> hits(4, 0);
    for (TElement* a : Links(f.Search))
        ++hits[size_t(plat::StrToIntDef(a->GetAttribute(u"page"), -1))];

    QzSynPdfEnsureStarted();
    // The process id keeps test runs at the same time from sharing a file.
    const std::filesystem::path file
        = std::filesystem::temp_directory_path() / ("qzpreview-search-" + std::to_string(::getpid()) + ".pdf");
    f.C->SaveToFile(u"PDF", plat::UTF8ToString(file.string()), u"");
    const std::string text = qztest::Output("pdftotext -layout '" + file.string() + "' -");
    std::filesystem::remove(file);
    std::vector<int> found(1, 0);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // pdftotext ends each page with a form feed, so the rest of a line behind one belongs to
        // the next page and is counted there.
        for (size_t ff; (ff = line.find('\f')) != std::string::npos; line.erase(0, ff + 1))
            found.push_back(0);
        // The cast to unsigned char is needed because tolower is undefined for negative values.
        std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        found.back() += line.find("needle") != std::string::npos;
    }
    // The form feed after the fourth page has opened a fifth count, which is dropped here.
    found.resize(4);
    EXPECT_EQ(hits, found);
    // Without fixed numbers, two empty results would agree as well.
    EXPECT_EQ(hits, (std::vector<int> { 2, 2, 2, 2 }));
}

} // namespace
} // namespace qz::test

// Recorded documents of the fallback back end printed through a print
// service that keeps each job's PDF document: its print canvas class, the
// pages replayed on the fallback canvas (disabled ones left out), the
// dialog's range, and a cancelled dialog.

#include <gtest/gtest.h>

#include "gptest.h"
#include "htmldraw/htmldraw.h"
#include "platform/print/printdialog.h"
#include "platform/print/printer.h"
#include "printpaper.h"

namespace qz::test {
namespace {

struct PrintingGP : ::testing::Test {
    qztest::TInstalledPrintService Service;
};

// The words of a job's pages, one space between them.
std::string Words(const qztest::TKeepingPrintService::TJob& Job)
{
    std::string words;
    for (const std::string& w : qztest::ReadPaper(Job.Pdf).Words)
        words += (words.empty() ? "" : " ") + w;
    return words;
}

TEST_F(PrintingGP, RecordedPagesReplayOnTheFallbackCanvas)
{
    EXPECT_EQ(GPClass()->PrintCanvasClass(), TQzRefCanvasClassType::Of<TQzMetaCanvasGP>());
    auto doc = qztest::WordPages(GPClass()->PrintCanvasClass(), 4, 200, 300, u"p");
    ASSERT_EQ(doc->Surface->PageCount(), 4);
    doc->Surface->GetPage(1)->Disabled = true;
    EXPECT_TRUE(doc->Surface->Print(nullptr, u"t"));
    ASSERT_EQ(Service.Jobs.size(), 1u);
    const bool poppler = qztest::HavePoppler();
    if (poppler) {
        EXPECT_EQ(Words(Service.Jobs[0]), "p1 p3 p4");
    }

    Service.Jobs.clear();
    plat::TPrintDialog dialog;
    dialog.AnswerFromPage = 3;
    dialog.AnswerToPage = 4;
    EXPECT_TRUE(doc->Surface->Print(&dialog, u"t"));
    EXPECT_EQ(dialog.MaxPage, 4);
    ASSERT_EQ(Service.Jobs.size(), 1u);
    if (poppler) {
        EXPECT_EQ(Words(Service.Jobs[0]), "p3 p4");
    }

    Service.Jobs.clear();
    dialog.Cancelled = true;
    EXPECT_FALSE(doc->Surface->Print(&dialog, u"t"));
    EXPECT_TRUE(Service.Jobs.empty());
}

// The placeholder is overwritten once, by the count padded to its five
// characters; a count too long for it is written whole.
TEST(PageCountGP, FirstPlaceholderTakesThePaddedCount)
{
    const struct {
        const char16_t* Text;
        int32_t Count;
        const char16_t* Written;
    } cases[] = {
        { u"Page 3 of $$|$#", 12, u"Page 3 of 12   " },
        { u"$$|$# / $$|$#", 7, u"7     / $$|$#" },
        { u"$$|$#", 12345, u"12345" },
        { u"[$$|$#]", 123456, u"[123456]" },
    };
    for (const auto& c : cases) {
        plat::String t = c.Text;
        EXPECT_TRUE(QzWritePageCount(t, c.Count)) << plat::StringToUTF8(c.Text);
        EXPECT_EQ(plat::StringToUTF8(t), plat::StringToUTF8(c.Written));
    }
    plat::String none = u"$$|$ #";
    EXPECT_FALSE(QzWritePageCount(none, 3));
    EXPECT_EQ(plat::StringToUTF8(none), "$$|$ #");
}

// Pages the fallback canvas makes itself: the document drawn on the
// canvas's own pages, the count written into each page's recording when
// paging ends.
struct OwnPagesGP : PrintingGP {
    std::unique_ptr<TQzDocument> Doc = std::make_unique<TQzDocument>(GPClass());
    void Page(int Count)
    {
        Doc->ParseStyles(u"@page { size: 200px 300px; margin: 10px } body { font: 16px 'DejaVu Sans' }"
                         u" p:after { content: ' of ' counter(pagecount) ']' }");
        plat::String html;
        for (int i = 1; i <= Count; ++i)
            html += plat::String(u"<p style='margin:0") + (i > 1 ? u";page-break-before:always" : u"") + u"'>p"
                + plat::IntToStr(i) + u"</p>";
        Doc->Parse(html);
        Doc->GeneratePagesForPrint(0, 0, false);
    }
    std::string PageWords(int Index)
    {
        const TQzBytes b = Doc->Surface->GetPage(Index)->AsMetaFileBytes();
        const qztest::TPaper paper = qztest::ReadPaper(std::string(b.begin(), b.end()));
        EXPECT_EQ(paper.Pages, 1);
        std::string words;
        for (const std::string& w : paper.Words)
            words += (words.empty() ? "" : " ") + w;
        return words;
    }
};

TEST_F(OwnPagesGP, EveryPageShowsTheCountOfAllPages)
{
    Page(12);
    ASSERT_EQ(Doc->Surface->PageCount(), 12);
    auto* page = dynamic_cast<TQzPageGP*>(Doc->Surface->GetPage(11));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->MetaCanvas(), nullptr) << "closed by the end of paging";
    EXPECT_TRUE(page->Texts.empty());
    // The page's picture at its own size, the words dark on it.
    std::unique_ptr<TQzImage> image = page->AsImage(0, 0);
    ASSERT_TRUE(image->Loaded());
    EXPECT_EQ(image->Width, 200);
    EXPECT_EQ(image->Height, 300);
    if (!qztest::HavePoppler())
        GTEST_SKIP() << "poppler's pdftotext is not installed";
    // The count is padded to the placeholder's five characters: the
    // bracket after it keeps its place, three spaces on.
    EXPECT_EQ(PageWords(0), "p1 of 12 ]");
    EXPECT_EQ(PageWords(11), "p12 of 12 ]");
}

TEST_F(OwnPagesGP, PrintsItsPagesInTheDialogsRangeOneJobPerCopy)
{
    Page(4);
    plat::TPrintDialog dialog;
    dialog.AnswerFromPage = 2;
    dialog.AnswerToPage = 3;
    dialog.AnswerCopies = 2;
    EXPECT_TRUE(Doc->Surface->Print(&dialog, u""));
    EXPECT_EQ(dialog.MaxPage, 4);
    ASSERT_EQ(Service.Jobs.size(), 2u);
    EXPECT_EQ(plat::StringToUTF8(Service.Jobs[0].Title), "Unnamed");
    if (qztest::HavePoppler()) {
        EXPECT_EQ(qztest::ReadPaper(Service.Jobs[0].Pdf).Pages, 2);
        EXPECT_EQ(Words(Service.Jobs[1]), "p2 of 4 ] p3 of 4 ]");
    }
    Service.Jobs.clear();
    dialog.Cancelled = true;
    EXPECT_FALSE(Doc->Surface->Print(&dialog, u"t"));
    EXPECT_TRUE(Service.Jobs.empty());
}

// A landscape page among portrait ones ends the job and starts the next on
// a fresh sheet, without an empty page.
TEST_F(OwnPagesGP, EachOrientationIsAJobOfItsOwn)
{
    std::unique_ptr<TQzCanvas> canvas = GPClass()->Create();
    canvas->BeginPaging(100, 150, 96);
    canvas->NewPage(coLandscape);
    canvas->NewPage(coPortrait);
    canvas->EndPaging();
    EXPECT_EQ(canvas->GetPage(1)->Orientation, coLandscape);
    EXPECT_TRUE(canvas->Print(nullptr, u"turns"));
    ASSERT_EQ(Service.Jobs.size(), 3u);
    EXPECT_FALSE(GPClass()->Create()->Print(nullptr, u"")) << "no pages, no sheet";
    EXPECT_EQ(Service.Jobs.size(), 3u);
    if (qztest::HavePoppler()) {
        for (const auto& job : Service.Jobs)
            EXPECT_EQ(qztest::ReadPaper(job.Pdf).Pages, 1);
    }
}

} // namespace
} // namespace qz::test

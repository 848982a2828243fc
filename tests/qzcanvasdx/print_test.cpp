// Recorded documents printed through a print service that keeps each job's
// PDF document: the range and copies of the dialog, one job per copy and per
// change of orientation, the job title, and what reaches the paper (read
// back with poppler's pdfinfo and pdftotext).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dxtest.h"
#include "htmldraw/htmldraw.h"
#include "platform/print/printdialog.h"
#include "platform/print/printer.h"
#include "printpaper.h"
#include "qzcanvas/record/metacanvas.h"

namespace qz::test {
namespace {

// The fake service installed for one test.
struct Printing : ::testing::Test {
    qztest::TInstalledPrintService Service;
};

using qztest::HavePoppler;
using qztest::Output;
using qztest::TPaper;

TPaper Read(const std::string& Pdf)
{
    return qztest::ReadPaper(Pdf);
}

// Pages of 200 x 300 CSS pixels with one word each: "p1" … "pN".
std::unique_ptr<TQzDocument> Pages(int Count)
{
    QzCanvasDXEnsureStarted();
    return qztest::WordPages(DXClass()->PrintCanvasClass(), Count, 200, 300, u"p");
}

TEST_F(Printing, RangeAndCopiesOfTheDialog)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    auto doc = Pages(5);
    ASSERT_EQ(doc->Surface->PageCount(), 5);
    plat::TPrintDialog dialog;
    dialog.AnswerFromPage = 2;
    dialog.AnswerToPage = 3;
    dialog.AnswerCopies = 2;
    EXPECT_TRUE(doc->Surface->Print(&dialog, u"Report"));
    EXPECT_EQ(dialog.MinPage, 1);
    EXPECT_EQ(dialog.MaxPage, 5);
    // Each copy is a job of its own, of the two pages, none blank.
    ASSERT_EQ(Service.Jobs.size(), 2u);
    for (const qztest::TKeepingPrintService::TJob& job : Service.Jobs) {
        EXPECT_EQ(job.Title, u"Report");
        EXPECT_EQ(job.Printer, u"fake");
        const TPaper paper = Read(job.Pdf);
        EXPECT_EQ(paper.Pages, 2);
        EXPECT_EQ(paper.Words, (std::vector<std::string> { "p2", "p3" }));
    }

    // Without a dialog: every page once, the default queue, "Unnamed".
    Service.Jobs.clear();
    doc->Print(nullptr);
    ASSERT_EQ(Service.Jobs.size(), 1u);
    EXPECT_EQ(Service.Jobs[0].Title, u"Unnamed");
    const TPaper all = Read(Service.Jobs[0].Pdf);
    EXPECT_EQ(all.Pages, 5);
    EXPECT_EQ(all.Words, (std::vector<std::string> { "p1", "p2", "p3", "p4", "p5" }));
    EXPECT_EQ(all.Size, "595.28 x 841.89 pts (A4)");
}

// A landscape page among portrait ones ends the job and prints on a
// landscape sheet in a job of its own, without a blank sheet before it.
TEST_F(Printing, EachChangeOfOrientationIsANewJob)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    auto doc = Pages(4);
    doc->Surface->GetPage(2)->Orientation = coLandscape;
    EXPECT_TRUE(doc->Surface->Print(nullptr, u"t"));
    ASSERT_EQ(Service.Jobs.size(), 3u);
    const TPaper a = Read(Service.Jobs[0].Pdf), b = Read(Service.Jobs[1].Pdf), c = Read(Service.Jobs[2].Pdf);
    EXPECT_EQ(a.Words, (std::vector<std::string> { "p1", "p2" }));
    EXPECT_EQ(b.Words, (std::vector<std::string> { "p3" }));
    EXPECT_EQ(b.Pages, 1);
    EXPECT_EQ(b.Size, "841.89 x 595.28 pts (A4)");
    EXPECT_EQ(c.Words, (std::vector<std::string> { "p4" }));
    EXPECT_EQ(c.Size, "595.28 x 841.89 pts (A4)");
}

TEST_F(Printing, NothingPrintedWhenCancelledOrWithoutAQueue)
{
    auto doc = Pages(2);
    plat::TPrintDialog dialog;
    dialog.Cancelled = true;
    EXPECT_FALSE(doc->Surface->Print(&dialog, u""));
    plat::TObject notADialog;
    EXPECT_THROW(doc->Surface->Print(&notADialog, u""), plat::EInvalidCast);
    Service.Default.clear();
    EXPECT_FALSE(doc->Surface->Print(nullptr, u""));
    // A queue the dialog names that the service does not know.
    Service.Default = u"fake";
    dialog.Cancelled = false;
    dialog.PrinterName = u"nowhere";
    EXPECT_FALSE(doc->Surface->Print(&dialog, u""));
    EXPECT_NE(plat::Printer().LastError().find(u"nowhere"), plat::String::npos);
    EXPECT_TRUE(Service.Jobs.empty());
}

// The page is placed inside the margins, at the printer's dots per CSS
// pixel times the printable share of the sheet's width: its first word
// starts past the left margin, not at the sheet's edge.
TEST_F(Printing, PagesFitThePrintableArea)
{
    if (qztest::FindProgram("pdftotext").empty())
        GTEST_SKIP() << "poppler-utils is not installed";
    Service.Paper.LeftPt = Service.Paper.RightPt = 72;
    Service.Paper.TopPt = Service.Paper.BottomPt = 36;
    auto doc = Pages(1);
    EXPECT_TRUE(doc->Surface->Print(nullptr, u""));
    ASSERT_EQ(Service.Jobs.size(), 1u);
    const std::string file = (std::filesystem::temp_directory_path() / "qz-print-bbox.pdf").string();
    std::ofstream(file, std::ios::binary) << Service.Jobs[0].Pdf;
    const std::string box = Output("pdftotext -bbox '" + file + "' -");
    std::filesystem::remove(file);
    // The printable width is 451 of the sheet's 595.28 points.
    const size_t at = box.find("<word xMin=\"");
    ASSERT_NE(at, std::string::npos) << box;
    const double x = std::stod(box.substr(at + 12)), scale = 451 / 595.28 * 0.75;
    EXPECT_NEAR(x, 72 + 10 * scale, 1);
    const size_t y = box.find("yMin=\"", at);
    EXPECT_NEAR(std::stod(box.substr(y + 6)), 36 + 10 * scale, 4);
}

} // namespace
} // namespace qz::test

// Recorded pages of the plain canvas: a page's picture as a one-page PDF
// document (read back with poppler's pdfinfo and pdftotext), made once;
// printing through a print service that keeps each job's document, one job
// per change of orientation; and the scale a page is printed at, for a
// table of printer metrics.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "gditest.h"
#include "htmldraw/htmldraw.h"
#include "platform/print/printdialog.h"
#include "platform/print/printer.h"
#include "printpaper.h"
#include "qzcanvasgdi/metacanvasgdi.h"

namespace qz::test {
namespace {

using qztest::HavePoppler;
using qztest::TInstalledPrintService;
using qztest::TPaper;

TPaper Read(const std::string& Pdf)
{
    return qztest::ReadPaper(Pdf);
}

// Pages of 240 x 360 CSS pixels with one word each: "w1" … "wN".
std::unique_ptr<TQzDocument> Pages(int Count)
{
    return qztest::WordPages(GDIClass()->PrintCanvasClass(), Count, 240, 360, u"w");
}

TEST(PagesGDI, TheRecordingCanvasOfThePlainCanvas)
{
    EXPECT_EQ(GDIClass()->PrintCanvasClass(), TQzRefCanvasClassType::Of<TQzMetaCanvasGDI>());
    auto doc = Pages(2);
    ASSERT_EQ(doc->Surface->PageCount(), 2);
    EXPECT_NE(dynamic_cast<TQzPageGDI*>(doc->Surface->GetPage(0)), nullptr);
}

TEST(PagesGDI, APagePictureIsAOnePagePDFMadeOnce)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    auto doc = Pages(3);
    auto* page = dynamic_cast<TQzPageGDI*>(doc->Surface->GetPage(1));
    ASSERT_NE(page, nullptr);
    const TQzBytes a = page->AsMetaFileBytes();
    const TQzBytes b = page->AsMetaFileBytes();
    EXPECT_EQ(a, b);
    EXPECT_EQ(page->Renders, 1);
    const TPaper paper = Read(std::string(a.begin(), a.end()));
    EXPECT_EQ(paper.Pages, 1);
    // 240 x 360 CSS pixels are 180 x 270 points.
    EXPECT_EQ(paper.Size, "180 x 270 pts");
    EXPECT_EQ(paper.Words, (std::vector<std::string> { "w2" }));
    page->ClearCache();
    EXPECT_EQ(page->AsMetaFileBytes().size(), a.size());
    EXPECT_EQ(page->Renders, 2);
}

TEST(PagesGDI, PrintedOneJobPerOrientation)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    TInstalledPrintService service;
    auto doc = Pages(3);
    doc->Surface->GetPage(1)->Orientation = coLandscape;
    const bool printed = doc->Surface->Print(nullptr, u"");
    EXPECT_TRUE(printed);
    ASSERT_EQ(service.Jobs.size(), 3u);
    const char* words[] = { "w1", "w2", "w3" };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(service.Jobs[i].Title, u"Unnamed");
        const TPaper p = Read(service.Jobs[i].Pdf);
        EXPECT_EQ(p.Pages, 1);
        EXPECT_EQ(p.Words, (std::vector<std::string> { words[i] }));
        EXPECT_EQ(p.Size, i == 1 ? "841.89 x 595.28 pts (A4)" : "595.28 x 841.89 pts (A4)");
    }
}

// The print order picks the pages; a disabled page takes no sheet; the
// dialog's range counts positions in the order.
TEST(PagesGDI, PrintOrderAndDisabledPages)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    TInstalledPrintService service;
    auto doc = Pages(4);
    auto* recording = dynamic_cast<TQzMetaCanvas*>(doc->Surface.get());
    ASSERT_NE(recording, nullptr);
    recording->PrintOrder = { 3, 1, 0 };
    doc->Surface->GetPage(1)->Disabled = true;
    EXPECT_TRUE(doc->Surface->Print(nullptr, u"Order"));
    plat::TPrintDialog dialog;
    dialog.AnswerFromPage = 2;
    dialog.AnswerToPage = 3;
    EXPECT_TRUE(doc->Surface->Print(&dialog, u"Range"));
    EXPECT_EQ(dialog.MaxPage, 3);
    ASSERT_EQ(service.Jobs.size(), 2u);
    const TPaper all = Read(service.Jobs[0].Pdf), range = Read(service.Jobs[1].Pdf);
    EXPECT_EQ(all.Pages, 2);
    EXPECT_EQ(all.Words, (std::vector<std::string> { "w4", "w1" }));
    EXPECT_EQ(range.Pages, 1);
    EXPECT_EQ(range.Words, (std::vector<std::string> { "w1" }));
}

TEST(PagesGDI, PrintScaleFromPrinterMetrics)
{
    struct TCase {
        double HorzSizeMM, PhysicalWidth;
        int LogPixelsX;
        double Scale;
    };
    // The printer's dots per CSS pixel times the printable share of the
    // sheet's width.
    const TCase cases[] = {
        { 215.9, 612, 72, 0.75 }, // Letter in points, no margin
        { 203.2, 612, 72, 0.75 * 203.2 / 215.9 },
        { 190, 4960, 600, 6.25 * 190 / (4960.0 / 600 * 25.4) },
        { 200, 4800, 600, 6.25 * 200 / 203.2 },
    };
    for (const TCase& c : cases)
        EXPECT_NEAR(plat::PrinterPageScale(c.HorzSizeMM, c.PhysicalWidth, c.LogPixelsX), c.Scale, 1e-9);
}

} // namespace
} // namespace qz::test

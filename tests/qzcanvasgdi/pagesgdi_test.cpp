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
#include "programs.h"
#include "qzcanvasgdi/metacanvasgdi.h"

namespace qz::test {
namespace {

class TKeepingPrintService : public plat::IPrintService {
public:
    std::vector<std::pair<plat::String, std::string>> Jobs; // title, document
    plat::String DefaultPrinter() override { return u"fake"; }
    plat::TPrinterMedia Media(const plat::String&) override { return {}; }
    int SubmitPDF(const plat::String&, const plat::String& Title, const std::string& Pdf) override
    {
        Jobs.emplace_back(Title, Pdf);
        return int(Jobs.size());
    }
};

std::string Output(const std::string& Command)
{
    std::string out;
    if (std::FILE* p = popen(Command.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        if (pclose(p) != 0)
            out.clear();
    }
    return out;
}

struct TPaper {
    int Pages = 0;
    std::string Size;
    std::vector<std::string> Words;
};

TPaper Read(const std::string& Pdf)
{
    const std::string file
        = (std::filesystem::temp_directory_path() / ("qz-gdi-" + std::to_string(getpid()) + ".pdf")).string();
    std::ofstream(file, std::ios::binary) << Pdf;
    TPaper p;
    std::istringstream lines(Output("pdfinfo '" + file + "'"));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Pages:", 0) == 0)
            p.Pages = std::stoi(line.substr(6));
        if (line.rfind("Page size:", 0) == 0)
            p.Size = line.substr(line.find_first_not_of(' ', 10));
    }
    std::istringstream text(Output("pdftotext '" + file + "' -"));
    for (std::string w; text >> w;)
        p.Words.push_back(w);
    std::filesystem::remove(file);
    return p;
}

bool HavePoppler()
{
    return !qztest::FindProgram("pdfinfo").empty() && !qztest::FindProgram("pdftotext").empty();
}

// Pages of 240 x 360 CSS pixels with one word each: "w1" … "wN".
std::unique_ptr<TQzDocument> Pages(int Count)
{
    auto doc = std::make_unique<TQzDocument>(GDIClass()->PrintCanvasClass());
    doc->ParseStyles(u"@page { size: 240px 360px; margin: 10px } body { font: 16px 'DejaVu Sans' }");
    plat::String html;
    for (int i = 1; i <= Count; ++i)
        html += plat::String(u"<p style='margin:0") + (i > 1 ? u";page-break-before:always" : u"") + u"'>w"
            + plat::IntToStr(i) + u"</p>";
    doc->Parse(html);
    doc->GeneratePagesForPrint(0, 0, false);
    return doc;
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
    TKeepingPrintService service;
    plat::SetPrintService(&service);
    auto doc = Pages(3);
    doc->Surface->GetPage(1)->Orientation = coLandscape;
    const bool printed = doc->Surface->Print(nullptr, u"");
    plat::SetPrintService(nullptr);
    EXPECT_TRUE(printed);
    ASSERT_EQ(service.Jobs.size(), 3u);
    const char* words[] = { "w1", "w2", "w3" };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(service.Jobs[i].first, u"Unnamed");
        const TPaper p = Read(service.Jobs[i].second);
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
    TKeepingPrintService service;
    plat::SetPrintService(&service);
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
    plat::SetPrintService(nullptr);
    ASSERT_EQ(service.Jobs.size(), 2u);
    const TPaper all = Read(service.Jobs[0].second), range = Read(service.Jobs[1].second);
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

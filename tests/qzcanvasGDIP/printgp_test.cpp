// Recorded documents of the fallback back end printed through a print
// service that keeps each job's PDF document: its print canvas class, the
// pages replayed on the fallback canvas (disabled ones left out), the
// dialog's range, and a cancelled dialog.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "gptest.h"
#include "htmldraw/htmldraw.h"
#include "platform/print/printdialog.h"
#include "platform/print/printer.h"
#include "programs.h"

namespace qz::test {
namespace {

class TFakePrintService : public plat::IPrintService {
public:
    std::vector<std::string> Jobs;
    plat::String DefaultPrinter() override { return u"fake"; }
    plat::TPrinterMedia Media(const plat::String&) override { return {}; }
    int SubmitPDF(const plat::String&, const plat::String&, const std::string& Pdf) override
    {
        Jobs.push_back(Pdf);
        return int(Jobs.size());
    }
};

struct PrintingGP : ::testing::Test {
    TFakePrintService Service;
    void SetUp() override { plat::SetPrintService(&Service); }
    void TearDown() override { plat::SetPrintService(nullptr); }
};

// The words of a job's pages, as pdftotext reads them.
std::string Words(const std::string& Pdf)
{
    const std::string file
        = (std::filesystem::temp_directory_path() / ("qz-gp-print-" + std::to_string(getpid()) + ".pdf")).string();
    std::ofstream(file, std::ios::binary) << Pdf;
    std::string out;
    if (std::FILE* p = popen(("pdftotext -q '" + file + "' - 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        pclose(p);
    }
    std::filesystem::remove(file);
    std::string words;
    for (char c : out)
        if (c > ' ')
            words += c;
        else if (!words.empty() && words.back() != ' ')
            words += ' ';
    while (!words.empty() && words.back() == ' ')
        words.pop_back();
    return words;
}

std::unique_ptr<TQzDocument> Pages(int Count)
{
    auto doc = std::make_unique<TQzDocument>(GPClass()->PrintCanvasClass());
    doc->ParseStyles(u"@page { size: 200px 300px; margin: 10px } body { font: 16px 'DejaVu Sans' }");
    plat::String html;
    for (int i = 1; i <= Count; ++i)
        html += plat::String(u"<p style='margin:0") + (i > 1 ? u";page-break-before:always" : u"") + u"'>p"
            + plat::IntToStr(i) + u"</p>";
    doc->Parse(html);
    doc->GeneratePagesForPrint(0, 0, false);
    return doc;
}

TEST_F(PrintingGP, RecordedPagesReplayOnTheFallbackCanvas)
{
    EXPECT_EQ(GPClass()->PrintCanvasClass(), TQzRefCanvasClassType::Of<TQzMetaCanvasGP>());
    auto doc = Pages(4);
    ASSERT_EQ(doc->Surface->PageCount(), 4);
    doc->Surface->GetPage(1)->Disabled = true;
    EXPECT_TRUE(doc->Surface->Print(nullptr, u"t"));
    ASSERT_EQ(Service.Jobs.size(), 1u);
    const bool poppler = !qztest::FindProgram("pdftotext").empty();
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

} // namespace
} // namespace qz::test

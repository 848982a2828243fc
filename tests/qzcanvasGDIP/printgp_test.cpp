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
    qztest::TKeepingPrintService Service;
    void SetUp() override { plat::SetPrintService(&Service); }
    void TearDown() override { plat::SetPrintService(nullptr); }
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

} // namespace
} // namespace qz::test

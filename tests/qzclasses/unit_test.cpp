#include <gtest/gtest.h>

#include "htmldraw/document/documentunit.h"
#include "qzclasses/classesunit.h"

namespace qz {
namespace {

TEST(ClassesUnit, StartupIsCountedAndStartsTheDocumentUnit)
{
    const int before = QzClassesStartCount();
    const int docBefore = HtmlDrawStartCount();
    QzClassesStartup();
    EXPECT_EQ(QzClassesStartCount(), before + 1);
    EXPECT_EQ(HtmlDrawStartCount(), docBefore + 1);
    QzClassesShutdown();
    EXPECT_EQ(QzClassesStartCount(), before);
    EXPECT_EQ(HtmlDrawStartCount(), docBefore);
}

} // namespace
} // namespace qz

// The one start-up call of the library: every unit a page needs is started,
// and shutdown gives back what it took.

#include <gtest/gtest.h>

#include "htmldraw/document/documentunit.h"
#include "htmldraw/htmldraw.h"
#include "htmldraw/element/elementregistry.h"
#include "qzclasses/classesunit.h"
#include "qzlibrary/qzlibrary.h"
#include "qztables/tablesunit.h"
#include "htmldraw/document/global.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/export/docconverter.h"

namespace qz::test {
namespace {

TEST(LibraryStartup, StartsTheUnitsAPageNeedsAndGivesThemBack)
{
    const TQzNodeClass plain = GetElementClass(u"*");
    QzLibraryStartup();
    EXPECT_EQ(QzLibraryStartCount(), 1);
    EXPECT_EQ(QzTablesStartCount(), 1);
    EXPECT_EQ(QzClassesStartCount(), 1);
    EXPECT_GT(HtmlDrawStartCount(), 0);
    for (plat::StringView tag : { u"table", u"td", u"input", u"select", u"textarea" })
        EXPECT_NE(GetElementClass(tag), plain) << plat::StringToUTF8(tag);
    // What a panel-based program needs besides, from the same call.
    EXPECT_TRUE(TQzDocumentConverter::ImageConverter());
    EXPECT_NE(QzControlCanvasClass, nullptr);
    for (plat::StringView source : { u"_shellsmallicons/a.pdf", u"_shelllargeicons/a.pdf", u"_dialogicons/warning" })
        EXPECT_TRUE(QzGlobal().IsVirtualImage(plat::String(source))) << plat::StringToUTF8(source);
    // Counted: a second start needs a second shutdown.
    QzLibraryStartup();
    QzLibraryShutdown();
    EXPECT_EQ(QzTablesStartCount(), 1);
    QzLibraryShutdown();
    EXPECT_EQ(QzLibraryStartCount(), 0);
    EXPECT_EQ(QzTablesStartCount(), 0);
    EXPECT_EQ(QzClassesStartCount(), 0);
    EXPECT_EQ(GetElementClass(u"table"), GetElementClass(u"*"));
    EXPECT_FALSE(TQzDocumentConverter::ImageConverter());
    EXPECT_EQ(QzControlCanvasClass, nullptr);
}

} // namespace
} // namespace qz::test

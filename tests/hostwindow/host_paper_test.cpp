#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cmath>
#include <string>

#include "platform/host/gtk/gtkhost.h"

namespace plat {
namespace {

// Every paper the page setup names is the GTK paper of the same size (GTK
// takes a name it does not know for A4, so the size is what tells), and
// the paper GTK hands back is named as it was offered.
TEST(GtkPaperNames, EachPaperIsGtksPaperOfTheSameSize)
{
    struct TCase {
        const char16_t* Name;
        double WidthMM, HeightMM;
    };
    const TCase cases[] = { { u"A2", 420, 594 }, { u"A3", 297, 420 }, { u"A4", 210, 297 }, { u"A5", 148, 210 },
        { u"B4", 250, 353 }, { u"B5", 176, 250 }, { u"letter", 215.9, 279.4 }, { u"legal", 215.9, 355.6 },
        { u"ledger", 279.4, 431.8 }, { u"folio", 215.9, 330.2 }, { u"9x11", 228.6, 279.4 },
        { u"10x11", 254, 279.4 }, { u"executive", 184.2, 266.7 } };
    for (const TCase& c : cases) {
        SCOPED_TRACE(StringToUTF8(c.Name));
        const char* gtk = GtkPaperName(c.Name);
        ASSERT_NE(gtk, nullptr);
        GtkPaperSize* paper = gtk_paper_size_new(gtk);
        EXPECT_FALSE(gtk_paper_size_is_custom(paper));
        EXPECT_NEAR(gtk_paper_size_get_width(paper, GTK_UNIT_MM), c.WidthMM, 0.6);
        EXPECT_NEAR(gtk_paper_size_get_height(paper, GTK_UNIT_MM), c.HeightMM, 0.6);
        EXPECT_EQ(PaperNameOfGtk(gtk_paper_size_get_name(paper)), c.Name);
        gtk_paper_size_free(paper);
    }
}

TEST(GtkPaperNames, CaseLongNamesAndPapersWithoutAName)
{
    EXPECT_STREQ(GtkPaperName(u"LEDGER"), GtkPaperName(u"ledger"));
    EXPECT_STREQ(GtkPaperName(u"a4"), GTK_PAPER_NAME_A4);
    EXPECT_EQ(GtkPaperName(u"tabloid"), nullptr);
    EXPECT_EQ(GtkPaperName(u""), nullptr);
    // PWG's long names carry the size after the short one.
    EXPECT_EQ(PaperNameOfGtk("na_ledger_11x17in"), u"ledger");
    EXPECT_EQ(PaperNameOfGtk("iso_a4_210x297mm"), u"A4");
    // Another paper that only begins with a name of ours.
    EXPECT_EQ(PaperNameOfGtk("iso_a3-extra"), u"");
    EXPECT_EQ(PaperNameOfGtk("om_folio"), u"") << "210 x 330 mm, not the folio of 8.5 x 13 in";
    EXPECT_EQ(PaperNameOfGtk(nullptr), u"");
}

} // namespace
} // namespace plat

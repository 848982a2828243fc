// Line breaking in paged mode: where a page ends (its bottom, forced
// breaks, page-break-inside: avoid, floats that wait for the next page,
// columns), and where the next page resumes. Text is in the box font at
// 20 px: every character is 20 wide and every line 20 high.

#include "lines.h"
#include "paged.h"

namespace qz::test {
namespace {

using enum TQzTextRunFlag;

// Five lines of 20 to a page of 100.
const char16_t* const kCss = u"p { margin: 0; width: 60px } ";

TEST(PagedLines, WherePagesEnd)
{
    const struct {
        const char* What;
        const char16_t* Html;
        Pages Expected;
    } cases[] = {
        { "the last line that fits", u"<p>aa bb cc dd ee ff gg</p>", { "aa bb cc dd ee", "ff gg" } },
        { "a nested flow breaks itself", u"<p>aa bb cc</p><p>dd ee ff gg</p>", { "aa bb cc dd ee", "ff gg" } },
        { "page-break-before", u"<p>aa bb</p><p style='page-break-before:always'>cc dd</p>", { "aa bb", "cc dd" } },
        { "page-break-before at the top of a page makes no empty page",
            u"<p style='page-break-before:always'>aa bb</p><p>cc</p>", { "aa bb cc" } },
        { "page-break-after", u"<p style='page-break-after:always'>aa bb</p><p>cc dd</p>", { "aa bb", "cc dd" } },
        { "page-break-after of the last box", u"<p>aa</p><p style='page-break-after:always'>bb</p>", { "aa bb" } },
        { "page-break-inside: avoid moves the whole flow",
            u"<p>aa bb cc</p><p style='page-break-inside:avoid'>dd ee ff</p>", { "aa bb cc", "dd ee ff" } },
        { "avoid on a flow taller than the page still breaks on an empty page",
            u"<p style='page-break-inside:avoid'>aa bb cc dd ee ff gg</p>", { "aa bb cc dd ee", "ff gg" } },
        { "an empty page takes a line taller than the page",
            u"<p><span style='display:inline-block; height:150px'>xx</span> bb</p><p>cc</p>", { "xx", "bb cc" } },
        // A box without a flow of its own cannot break: it goes whole to
        // the next page rather than being cut by the page's bottom.
        { "a box of a set height that would cross the bottom",
            u"<p>aa bb cc</p><div id=e style='height:60px'></div><p>dd</p>", { "aa bb cc", "dd" } },
        { "an inline-block that avoids breaks inside goes on alone",
            u"<p>aa bb cc dd</p><p style='width:200px'>ee <span style='display:inline-block; height:40px;"
            u" page-break-inside:avoid'>xx</span></p>",
            { "aa bb cc dd ee", "xx" } },
        { "a small float that would cross the bottom waits",
            u"<p>aa bb cc dd <span style='float:left; width:60px; height:40px'>ff</span>ee</p>",
            { "aa bb cc dd", "ff ee" } },
        // An empty box takes room: the line below it that does not fit
        // goes to the next page instead of past this one's bottom.
        { "a line below an empty box that fills the page",
            u"<div style='height:90px'></div><p>aa bb</p>", { "", "aa bb" } },
        { "a float on an empty page does not wait",
            u"<p><span style='float:left; width:60px; height:40px'>ff</span>aa</p>", { "ff aa" } },
    };
    for (const auto& c : cases) {
        TPagedDocument d(c.Html, kCss, 100);
        EXPECT_EQ(d.AllPages(), c.Expected) << c.What;
    }
}

TEST(PagedLines, TheNextPageResumesAtItsTop)
{
    TPagedDocument d(u"<p id=p>aa bb cc dd ee ff gg</p>", kCss, 100);
    d.NextPage();
    TFlow& f = *ById(*d.Doc, "p").SelfFlow;
    EXPECT_TRUE(d.Doc->PageOverflow);
    EXPECT_FALSE(ById(*d.Doc, "p").Flags.Contains(efCompletelyDrawn));
    EXPECT_FLOAT_EQ(f.Bottom, 100);
    EXPECT_EQ(U8(f.FirstNonPrintedBlock->Text()), "ff");
    d.NextPage();
    EXPECT_TRUE(d.Doc->Flags.Contains(efCompletelyDrawn));
    EXPECT_FLOAT_EQ(f.Lines[0].Y, 0);
    EXPECT_FLOAT_EQ(f.Bottom, 40);
}

TEST(PagedLines, ForcedBreaksAreCountedOnceAndSetTheOrientation)
{
    TPagedDocument d(u"<p>aa</p><p orientation=landscape style='page-break-before:always'>bb</p>"
                     u"<p orientation=portrait style='page-break-after:always'>cc</p><p>dd</p>",
        kCss, 100);
    EXPECT_EQ(d.AllPages(), (Pages { "aa", "bb cc", "dd" }));
    EXPECT_EQ(d.Doc->ForcedBreaks, 2);
    EXPECT_EQ(d.Doc->PageOrientation, coPortrait);
    TPagedDocument first(u"<p>aa</p><p orientation=landscape style='page-break-before:always'>bb</p>", kCss, 100);
    first.NextPage();
    EXPECT_EQ(first.Doc->PageOrientation, coLandscape);
}

TEST(PagedLines, ColumnsFillThePageBeforeItEnds)
{
    TPagedDocument d(u"<div id=d style='column-count:2; column-gap:0; width:80px'>a b c d e f g h i j k l</div>", kCss, 100);
    EXPECT_EQ(d.NextPage(), "a b c d e f g h i j");
    // The second column starts at the top of the page.
    TTextElement& t = TextOf(*d.Doc, "d");
    EXPECT_FLOAT_EQ(t.LineBlocks[10]->Left, 40);
    EXPECT_FLOAT_EQ(t.LineBlocks[10]->Top, 0);
    EXPECT_EQ(d.NextPage(), "k l");
    EXPECT_TRUE(d.Doc->Flags.Contains(efCompletelyDrawn));
}

TEST(PagedLines, AFootnoteTakesRoomAtTheBottomOfItsPage)
{
    TPagedDocument d(u"<p>aa<span id=n style='float:footnote'>nn</span> bb cc dd ee ff</p>", kCss, 100);
    EXPECT_EQ(d.NextPage(), "aa bb cc dd");
    ASSERT_EQ(d.Doc->FootNotes.size(), 1u);
    EXPECT_EQ(d.Doc->FootNotes[0], &ById(*d.Doc, "n"));
    const int room = int(std::lround(ById(*d.Doc, "n").CalcHeight()));
    EXPECT_GT(room, 0);
    EXPECT_EQ(d.Doc->PageMargins[2], room);
    // Met again in a second layout of the page, it is not counted twice.
    d.Doc->AddFootNote(&ById(*d.Doc, "n"));
    EXPECT_EQ(d.Doc->PageMargins[2], room);
}

TEST(PagedLines, PageBottomLeavesOutTheMarginsAndTheDocumentsOwnBottom)
{
    auto doc = LaidOut(u"<p>aa</p>");
    doc->FOuterRect = { 0, 0, 400, 300 };
    doc->PaddingBottom = 7;
    doc->FDocOffsetY = -50;
    EXPECT_FLOAT_EQ(doc->PageBottom(), 300 - 7 + 50);
    doc->Paged = true;
    doc->PageHeightPixels = 500;
    doc->PageMargins[0] = 30;
    doc->PageMargins[2] = 40;
    EXPECT_FLOAT_EQ(doc->PageBottom(), 500 + 50 - 40 - 30 - 7);
}

} // namespace
} // namespace qz::test

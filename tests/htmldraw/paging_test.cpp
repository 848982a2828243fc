// The page loop on the recording canvas: page size and margins from the
// @page rules and sections, and the pages it records. Text is in the box
// font at 20 px: every character is 20 wide and every line 20 high.

#include "docs.h"
#include "platform/core/streams.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/record/metalist.h"
#include "qzcanvas/record/metapage.h"
#include "qzcanvas/record/metarecords.h"
#include "qz_test_data.h"

namespace qz::test {
namespace {

using Pages = std::vector<std::string>;


// The recording canvas measures through the measuring canvas.
struct TMeasuredRecording {
    TMeasuredRecording() { QzMeasureCanvasClass = MeasureClass(); }
    ~TMeasuredRecording() { QzMeasureCanvasClass = nullptr; }
};

std::unique_ptr<TQzDocument> RecordingDoc(plat::StringView Html, plat::StringView Css)
{
    // A recording document has a font collection of its own.
    auto doc = std::make_unique<TQzDocument>(TQzMetaCanvas::Class(), true);
    doc->FontCollection->AddFontFile(u"QzBox", plat::U(QZ_TEST_DATA "/fonts/QzBox.ttf"));
    doc->ParseStyles(BoxFontCss() + plat::String(Css));
    doc->Parse(plat::String(Html));
    return doc;
}

// The words recorded on each page.
Pages RecordedWords(TQzCanvas& Surface)
{
    Pages pages;
    for (int i = 0; i < Surface.PageCount(); ++i) {
        std::string words;
        TQzMetaList& meta = *static_cast<TQzPageMeta*>(Surface.GetPage(i))->Meta();
        for (int r = 0; r < meta.Count(); ++r)
            if (auto* t = dynamic_cast<TQzMetaTextRec*>(meta.GetRec(r)))
                if (!plat::Trim(t->Text).empty())
                    words += (words.empty() ? "" : " ") + U8(plat::Trim(t->Text));
        pages.push_back(words);
    }
    return pages;
}

struct Paging : ::testing::Test {
    TMeasuredRecording Measured;
};

// BeginPaging, NextPage until it says no more (at most 20), EndPaging.
int PageAll(TQzDocument& Doc, float WidthMM = 0, float HeightMM = 0)
{
    Doc.BeginPaging(WidthMM, HeightMM, false);
    int pages = 1;
    while (Doc.NextPage() && pages < 20)
        ++pages;
    Doc.EndPaging();
    return pages;
}

// Pages of 200 x 100 px without margins: five lines of 20, one word to a
// line.
const char16_t* const kSmallPages = u"@page { size: 200px 100px; margin: 0 } p { margin: 0; width: 60px } ";

TEST_F(Paging, PageSizeFromPageRulesAndArguments)
{
    const struct {
        const char* What;
        const char16_t* Css;
        float ArgW, ArgH;
        float W, H;
        TCSSOrientation Orientation;
    } cases[] = {
        { "A4 when nothing sets a size", u"", 0, 0, 210, 297, coDefault },
        { "a named size turned by landscape", u"@page { size: A4 landscape }", 0, 0, 297, 210, coLandscape },
        { "two lengths", u"@page { size: 100mm 50mm }", 0, 0, 100, 50, coPortrait },
        { "the arguments win over the rule", u"@page { size: A5 }", 216, 279, 216, 279, coPortrait },
        { "arguments turned by a landscape rule", u"@page { size: A5 landscape }", 210, 297, 297, 210,
            coLandscape },
        { "an unknown word keeps the size", u"@page { size: huge }", 0, 0, 210, 297, coPortrait },
    };
    for (const auto& c : cases) {
        auto doc = RecordingDoc(u"<p>aa</p>", c.Css);
        PageAll(*doc, c.ArgW, c.ArgH);
        EXPECT_NEAR(doc->PageWidthMM, c.W, 0.01) << c.What;
        EXPECT_NEAR(doc->PageHeightMM, c.H, 0.01) << c.What;
        EXPECT_EQ(doc->Orientation(), c.Orientation) << c.What;
        EXPECT_TRUE(doc->Paged) << c.What;
        EXPECT_EQ(doc->Media(), cmPrint) << c.What;
    }
}

TEST_F(Paging, FitSetsFitInOnePage)
{
    auto doc = RecordingDoc(u"<p>aa bb cc dd ee ff gg hh</p>", u"@page { size: fit } p { margin: 0; width: 60px }");
    EXPECT_EQ(PageAll(*doc, 200 * 25.4f / 96, 100 * 25.4f / 96), 1);
    EXPECT_TRUE(doc->FitInOnePage);
    EXPECT_LT(doc->ContentZoom, 1);
}

TEST_F(Paging, Margins)
{
    const struct {
        const char* What;
        const char16_t* Css;
        const char16_t* Html;
        std::array<int, 4> Margins;
    } cases[] = {
        { "15 px by default", u"", u"<p>aa</p>", { 15, 15, 15, 15 } },
        { "20mm replaces every default", u"@page { margin: 20mm }", u"<p>aa</p>", { 76, 76, 76, 76 } },
        { "only the sides the rule sets", u"@page { margin-left: 30px }", u"<p>aa</p>", { 15, 15, 15, 30 } },
        { "a section's margins: top, right, bottom, left", u"@page { margin: 20mm }",
            u"<doc-section margins='10px 20px 30px 40px'><p>aa</p></doc-section>", { 10, 20, 30, 40 } },
    };
    for (const auto& c : cases) {
        auto doc = RecordingDoc(c.Html, c.Css);
        PageAll(*doc);
        EXPECT_EQ((std::array<int, 4> { doc->PageMargins[0], doc->PageMargins[1], doc->PageMargins[2],
                      doc->PageMargins[3] }),
            c.Margins)
            << c.What;
    }
}

TEST_F(Paging, PagesRecordWhatTheyPrint)
{
    const struct {
        const char* What;
        const char16_t* Html;
        Pages Expected;
    } cases[] = {
        { "a document that fits gives one page", u"<p>aa bb</p>", { "aa bb" } },
        { "the lines that fit, then the rest", u"<p>aa bb cc dd ee ff gg</p>", { "aa bb cc dd ee", "ff gg" } },
        { "three pages", u"<p>aa bb cc dd ee ff gg hh ii jj kk</p>",
            { "aa bb cc dd ee", "ff gg hh ii jj", "kk" } },
        { "a forced break", u"<p>aa</p><p style='page-break-before:always'>bb cc</p>", { "aa", "bb cc" } },
    };
    for (const auto& c : cases) {
        auto doc = RecordingDoc(c.Html, kSmallPages);
        const int pages = PageAll(*doc);
        EXPECT_EQ(RecordedWords(*doc->Surface), c.Expected) << c.What;
        EXPECT_EQ(pages, int(c.Expected.size())) << c.What;
        EXPECT_EQ(doc->Page, int(c.Expected.size()) - 1) << c.What;
    }
}

TEST_F(Paging, OnNewPageFalseStopsPaging)
{
    auto doc = RecordingDoc(u"<p>aa bb cc dd ee ff gg hh ii jj kk</p>", kSmallPages);
    std::vector<int> asked;
    doc->OnNewPage = [&](TQzDocument*, int Page) {
        asked.push_back(Page);
        return Page < 1;
    };
    doc->BeginPaging(0, 0, false);
    EXPECT_TRUE(doc->NextPage());
    EXPECT_FALSE(doc->NextPage());
    EXPECT_EQ(asked, (std::vector<int> { 0, 1 }));
    EXPECT_EQ(RecordedWords(*doc->Surface).front(), "aa bb cc dd ee");
}

TEST_F(Paging, FootnoteRaisesTheBottom)
{
    auto doc = RecordingDoc(u"<p>aa bb <span class=note style='float:footnote; display:block; height:40px'>nn</span>"
                            u"cc dd ee ff gg</p>",
        kSmallPages);
    doc->BeginPaging(0, 0, false);
    doc->NextPage();
    EXPECT_EQ(doc->PageMargins[2], 40);
}

// An inline note becomes a block as wide as the page and takes the height
// it has there: "nn oo pp qq" is two lines of 20 on a page 200 wide (four
// in the 60 px paragraph that calls it).
TEST_F(Paging, InlineFootnoteTakesItsHeightAtThePageWidth)
{
    auto doc = RecordingDoc(u"<p>aa<span style='float:footnote; font-size:20px; margin:0'>nn oo pp qq</span>"
                            u" bb cc dd ee ff</p>",
        plat::String(kSmallPages) + u".footnote::before, .footnote::after { content: none; display: none }");
    doc->BeginPaging(0, 0, false);
    doc->NextPage();
    EXPECT_EQ(doc->PageMargins[2], 40);
    while (doc->NextPage()) {
    }
    // Three lines of 20 above the note's 40.
    EXPECT_EQ(RecordedWords(*doc->Surface), (Pages { "nn oo pp qq aa bb cc", "dd ee ff" }));
}

TEST_F(Paging, FootnoteCallMarkIsPaintedOnItsLinesPage)
{
    // With the built-in numbering the note opens with its number and the
    // call mark follows "aa" (on a line of its own at this width). Laying
    // the note out at the page bottom must leave the mark where it stands:
    // a second copy at the paragraph's end ran onto a page of its own.
    auto doc = RecordingDoc(u"<p>aa<span style='float:footnote; font-size:20px; margin:0'>nn oo pp qq</span>"
                            u" bb cc dd ee ff</p>",
        kSmallPages);
    EXPECT_EQ(PageAll(*doc), 2);
    EXPECT_EQ(RecordedWords(*doc->Surface), (Pages { "1 nn oo pp qq aa 1", "bb cc dd ee ff" }));
}

TEST_F(Paging, TheLaterFooterRunnerWins)
{
    auto doc = RecordingDoc(u"<div id=f1 class=foot>one</div><div id=f2 class=foot>two</div>"
                            u"<div id=h class=head>top</div><p>aa</p>",
        u".foot { position: running(footer) } .head { position: running(heading) }");
    doc->BeginPaging(0, 0, false);
    doc->NextPage();
    TElement *header = nullptr, *footer = nullptr;
    doc->ChooseRunningElements(header, footer);
    EXPECT_EQ(footer, &ById(*doc, "f2"));
    EXPECT_EQ(header, &ById(*doc, "h"));
}

// Running elements and footnotes on pages of 200 x 100 px without
// margins; the paragraph holds one word to a line.
const char16_t* const kRunning = u"@page { size: 200px 100px; margin: 0 } p { margin: 0; width: 60px } "
                                 u".head { position: running(heading); height: 20px } "
                                 u".foot { position: running(footer); height: 20px } ";

TEST_F(Paging, RunningHeaderAndFooterTakeTheirRoomAndArePainted)
{
    // A 20 px header and footer leave three lines of 20 on a page of 100.
    auto doc = RecordingDoc(u"<div class=head>hh</div><div class=foot>ff</div>"
                            u"<p>aa bb cc dd ee ff gg</p>",
        kRunning);
    EXPECT_EQ(PageAll(*doc), 3);
    EXPECT_EQ(RecordedWords(*doc->Surface), (Pages { "ff hh aa bb cc", "ff hh dd ee ff", "ff hh gg" }));
    EXPECT_EQ(doc->PageMargins[0], 20);
    EXPECT_EQ(doc->PageMargins[2], 20);
}

TEST_F(Paging, TheLaterFooterIsPainted)
{
    auto doc = RecordingDoc(u"<div class=foot>one</div><div class=foot>two</div><p>aa</p>", kRunning);
    PageAll(*doc);
    EXPECT_EQ(RecordedWords(*doc->Surface), (Pages { "two aa" }));
}

TEST_F(Paging, RunningElementsFollowTheirPageSelectors)
{
    // Margins of 20 above and below hold the runners (the room of a "last"
    // footer is measured before the page knows it is the last); three
    // lines to a page.
    auto doc = RecordingDoc(u"<div class=head style='page: first'>F</div>"
                            u"<div class=head style='page: even'>E</div>"
                            u"<div class=foot style='page: odd'>O</div>"
                            u"<div class=foot style='page: last'>L</div>"
                            u"<p>a1 a2 a3 a4 b1 b2 b3 b4 c1 c2 c3 c4 d1</p>",
        plat::String(kRunning) + u"@page { margin: 20px 0 }");
    PageAll(*doc);
    // The last page is odd too: the later registered footer wins there.
    EXPECT_EQ(RecordedWords(*doc->Surface),
        (Pages { "O F a1 a2 a3", "E a4 b1 b2", "O b3 b4 c1", "E c2 c3 c4", "L d1" }));
}

// Each page restyles its running elements alone: they show the counters
// of their place in the document, as a document styled once shows them,
// on every page, and the document's totals stay those of the style pass.
TEST_F(Paging, RunningElementsShowTheCountersOfTheirPlaceOnEveryPage)
{
    const plat::String css = plat::String(kRunning)
        + u"body { counter-reset: s } b, .inc { counter-increment: s } "
          u"b::after, .inc::after { content: counter(s) } ";
    const struct {
        const char* Name;
        const char16_t* Html;
        Pages Words;
    } cases[] = {
        { "a header with an increment of its own", u"<p><b>aa</b></p><div class='head inc'>hh</div><p>bb <b>cc</b> dd ee ff</p>",
            { "hh 2 aa 1 bb cc 3 dd", "hh 2 ee ff" } },
        { "a footer holding an increment", u"<p><b>aa</b></p><div class=foot>ff<b>g</b></div><p>bb <b>cc</b> dd ee</p>",
            { "ff g 2 aa 1 bb cc 3 dd", "ff g 2 ee" } },
    };
    // The ::after texts and the totals of the body's counters.
    const auto counted = [](TQzDocument& D) {
        std::string t;
        WalkBelow(&D, [&](TQzNode* n) {
            if (auto* e = dynamic_cast<TElement*>(n); e && e->AfterElement() && e->AfterElement()->Count() > 0)
                t += U8(e->AfterElement()->GetNode(0)->Content()) + " ";
            return TQzWalkStep::Descend;
        });
        for (const TElementCounter& c : D.Body()->Counters())
            t += U8(c.Name) + "=" + std::to_string(c.Value) + " ";
        return t;
    };
    for (const auto& c : cases) {
        auto doc = RecordingDoc(c.Html, css);
        EXPECT_EQ(PageAll(*doc), int(c.Words.size())) << c.Name;
        EXPECT_EQ(RecordedWords(*doc->Surface), c.Words) << c.Name;
        EXPECT_EQ(counted(*doc), counted(*RecordingDoc(c.Html, css))) << c.Name;
    }
}

TEST_F(Paging, FootnoteIsPaintedInTheRoomItTakes)
{
    auto doc = RecordingDoc(u"<p>aa bb <span style='float:footnote; display:block; height:40px'>nn</span>"
                            u"cc dd ee ff gg</p>",
        kSmallPages);
    PageAll(*doc);
    const Pages pages = RecordedWords(*doc->Surface);
    ASSERT_GE(pages.size(), 2u);
    // Three lines above the 40 px note; the note's text is on its page.
    EXPECT_NE(pages[0].find("nn"), std::string::npos) << pages[0];
    EXPECT_EQ(pages[1].substr(0, 2), "dd") << pages[1];
}

TEST_F(Paging, SectionsNameTheirHeaderAndFooter)
{
    auto doc = RecordingDoc(u"<div id=h1 class=head>one</div><div id=h2 class=head>two</div>"
                            u"<div id=f1 class=foot>foot</div>"
                            u"<doc-section><header ref=h1 style='page: first'></header>"
                            u"<header ref=h2></header><footer ref=f1></footer></doc-section>"
                            u"<p>a1 a2 a3 b1 b2 b3 c1</p>",
        kRunning);
    PageAll(*doc);
    EXPECT_EQ(RecordedWords(*doc->Surface), (Pages { "one foot a1 a2 a3", "two foot b1 b2 b3", "two foot c1" }));
}

TEST_F(Paging, LastPageHeight)
{
    auto doc = RecordingDoc(u"<p id=p>aa bb cc dd ee ff gg</p>", u"@page { size: 200px 100px; margin: 10px } p { margin: 0; width: 60px }");
    PageAll(*doc);
    // Four lines fit in the 80 px between the margins; the second page
    // holds three lines of 20 under the 10 px margin.
    EXPECT_FLOAT_EQ(doc->LastPageHeight(), 70);
}

// Each page takes up only what the earlier pages left; marking the whole
// tree before each page, as the reference, must give the same pages.
TEST_F(Paging, PagesOnlyWhatIsLeftAsTheWholeTreeWould)
{
    plat::String html;
    for (int i = 0; i < 12; ++i)
        html += u"<div><p>a" + plat::IntToStr(i) + u" bb <span>cc dd ee</span> ff</p>"
            + u"<div style='float:left; width:40px'>f" + plat::IntToStr(i) + u"</div>"
            + u"<ul><li>l1 l2</li><li>l3</li></ul>"
            + (i % 5 == 4 ? u"<p style='page-break-after:always'>br</p>" : u"") + u"</div>";
    const char16_t* const css = u"@page { size: 200px 130px; margin: 0 } p, ul { margin: 0; width: 60px } "
                                u"li { margin: 0 }";
    Pages reference;
    for (bool all : { true, false }) {
        auto doc = RecordingDoc(html, css);
        doc->PagingMarksAll = all;
        doc->BeginPaging(0, 0, false);
        int pages = 1;
        while (doc->NextPage() && pages < 200)
            ++pages;
        doc->EndPaging();
        const Pages got = RecordedWords(*doc->Surface);
        if (all)
            reference = got;
        else
            EXPECT_EQ(got, reference);
        EXPECT_GT(got.size(), 10u);
    }
}

// Each page places again only the positioned boxes its layout reached (a
// box, or one of the boxes between it and the box it is placed against);
// placing every box of the document on every page, as the reference, must
// record the same pages, and a late page must not visit the boxes of the
// whole document.
TEST_F(Paging, PlacesWhatThePageReachedAsPlacingEveryBoxWould)
{
    plat::String html = u"<div style='position: running(heading)'>hd<span style='position: absolute; right: 0'>"
                        u"r</span></div><div style='position: fixed; bottom: 0; right: 0'>fx</div>";
    for (int i = 0; i < 12; ++i) {
        const plat::String n = plat::IntToStr(i);
        // A box spanning pages, with boxes against its bottom, a share of
        // its size and its place in the flow, and one nested two deep.
        html += u"<div class=rel><span class=tag>t" + n + u"</span><span class=pct>p" + n + u"</span>";
        for (int k = 0; k < 4; ++k)
            html += u"<p>aa bb <span class=stat>s</span>cc <q>q</q> dd</p>";
        // Boxes laid out whole: a float and an absolute box, each holding
        // a box placed against it.
        html += u"<div class=fl>f" + n + u"<span class=pct>i</span></div><div class=rel><div class=rel>"
                u"<span class=tag>n" + n + u"<b class=tag>m</b></span>ee ff</div></div></div>"
              u"<p style='position: relative; left: 5px'>gg<span style='position: absolute; top: 100%'>u"
            + n + u"</span></p>";
    }
    const char16_t* const css = u"@page { size: 300px 100px; margin: 20px 0 0 } p { margin: 0 } "
                                u".rel { position: relative } .tag { position: absolute; right: 0; bottom: 0 } "
                                u".pct { position: absolute; left: 50%; top: 10% } .stat { position: absolute } "
                                u"q::before { content: 'g'; position: absolute; left: 200px } "
                                u".fl { float: right; width: 40px } .fl::after { content: 'a'; position: absolute }";
    std::vector<std::string> reference;
    for (bool all : { true, false }) {
        SCOPED_TRACE(all ? "every box" : "the page's boxes");
        auto doc = RecordingDoc(html, css);
        doc->PagingPlacesAll = all;
        doc->BeginPaging(0, 0, false);
        size_t mostPlaced = 0;
        int pages = 1;
        for (bool more = true; more && pages < 200; ++pages) {
            more = doc->NextPage();
            if (pages > 2)
                mostPlaced = std::max(mostPlaced, doc->PagedBoxes.PageStops.size());
        }
        const size_t stops = doc->PagedBoxes.Stops.size();
        doc->EndPaging();
        std::vector<std::string> got;
        for (int i = 0; i < doc->Surface->PageCount(); ++i) {
            plat::TMemoryStream page;
            static_cast<TQzPageMeta*>(doc->Surface->GetPage(i))->Meta()->SavetoStream(page);
            got.emplace_back(page.Bytes().begin(), page.Bytes().end());
        }
        EXPECT_GT(got.size(), 10u);
        if (all) {
            reference = got;
            continue;
        }
        ASSERT_EQ(got.size(), reference.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i] == reference[i]) << "page " << i;
        EXPECT_GT(stops, 80u);
        EXPECT_LT(mostPlaced, stops / 4);
    }
}

// Freeing elements takes them out of the document's running and footnote
// lists, registered or not, inside a freed subtree or alone; an element
// registered afterwards (perhaps where a freed one was) is a new entry.
TEST_F(Paging, FreedElementsLeaveTheRunningAndFootnoteLists)
{
    auto doc = RecordingDoc(u"<div id=h1 style='position: running(heading)'>h1</div>"
                            u"<div id=box><div id=f1 style='position: running(footer)'>f1</div></div>"
                            u"<div id=h2 style='position: running(heading)'>h2</div>"
                            u"<p>aa<span id=n1>n1</span><span id=n2>n2</span><span id=x>x</span></p>",
        kSmallPages);
    doc->BeginPaging(0, 0, false);
    TElement *h1 = &ById(*doc, "h1"), *f1 = &ById(*doc, "f1"), *h2 = &ById(*doc, "h2");
    TElement *n1 = &ById(*doc, "n1"), *n2 = &ById(*doc, "n2");
    doc->FootNotes.clear();
    doc->AddFootNote(n1);
    doc->AddFootNote(n2);
    const auto list = [](TQzElementRegister& R) { return std::vector<TElement*>(R.begin(), R.end()); };
    ASSERT_EQ(list(doc->RunningElements), (std::vector<TElement*> { h1, f1, h2 }));

    const auto drop = [](TElement& E) { E.Parent()->DeleteChild(&E); };
    drop(ById(*doc, "x"));
    EXPECT_EQ(list(doc->RunningElements), (std::vector<TElement*> { h1, f1, h2 }));
    EXPECT_EQ(list(doc->FootNotes), (std::vector<TElement*> { n1, n2 }));
    drop(*h1);
    drop(*n1);
    EXPECT_EQ(list(doc->RunningElements), (std::vector<TElement*> { f1, h2 }));
    EXPECT_EQ(list(doc->FootNotes), (std::vector<TElement*> { n2 }));
    drop(ById(*doc, "box"));
    EXPECT_EQ(list(doc->RunningElements), (std::vector<TElement*> { h2 }));

    TElement* fresh = doc->CreateElement(u"span");
    n2->Parent()->Add(fresh);
    doc->AddFootNote(fresh);
    doc->AddFootNote(n2);
    EXPECT_EQ(list(doc->FootNotes), (std::vector<TElement*> { n2, fresh }));
    doc->EndPaging();
}

TEST(PagingSelectors, MatchesPage)
{
    // Page index, forced pages passed, whether the document is complete.
    const struct {
        const char16_t* Page;
        int PageIndex;
        bool Last;
        bool Matches;
    } cases[] = {
        { u"first", 0, false, true },
        { u"first", 1, false, false },
        { u"odd", 0, false, true },
        { u"odd", 1, false, false },
        { u"odd", 2, false, true },
        { u"even", 1, false, true },
        { u"even", 2, false, false },
        { u"last", 1, true, true },
        { u"last", 1, false, false },
        { u"last-", 1, false, true },
        { u"last-", 1, true, false },
        { u"2", 0, false, false },
        { u"1", 0, false, true },
        { u"none", 3, false, true },
    };
    for (const auto& c : cases) {
        auto doc = MakeDoc(u"<p id=e style='page: " + plat::String(c.Page) + u"'>aa</p>");
        doc->CalcSize(400, 400);
        doc->Page = c.PageIndex;
        doc->Flags.Exclude(efCompletelyDrawn);
        if (c.Last)
            doc->Flags.Include(efCompletelyDrawn);
        EXPECT_EQ(ById(*doc, "e").MatchesPage(0), c.Matches) << U8(c.Page) << " on page " << c.PageIndex;
    }
}
} // namespace
} // namespace qz::test

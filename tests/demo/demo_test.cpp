// The demo's pages on the headless host: the registry and the side bar,
// the selection's check mark, the pages' handlers (painting on a canvas,
// the dock's zoom, the page script's rows and PDF export), the hint style
// sheet and the icon font, whose glyphs land where Chromium inks them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/UnitMain.h"
#include "app/frames/pages.h"
#include "app/startup.h"
#include "qzhints/qzhints.h"
#include "htmldraw/element/element.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/imagecodecs.h"
#include "platform/host/headless.h"
#include "programs.h"
#include "qz_test_data.h"

using namespace qz;

namespace {

// Google Test runs SetUp once before the first test and TearDown once after the last, so the
// demo's start-up state, the page registry included, is shared by the tests of this program.
class DemoEnvironment : public ::testing::Environment {
public:
    void SetUp() override { QzDemoStartup(); }
    void TearDown() override { QzDemoShutdown(); }
};
// Registering from a static initialiser puts the environment in place before the tests are run.
// Google Test takes ownership of the object and deletes it, so the pointer kept here must not be
// deleted.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DemoEnvironment);

// Google Test builds a new fixture for each test, so queued answers, shown messages and opened
// links never carry over. Host stands before Saved because members are initialised in that order,
// and SetWindowHost needs a finished host.
struct THeadless : ::testing::Test {
    plat::THeadlessHost Host;
    plat::IWindowHost* Saved = plat::SetWindowHost(&Host);
    // Members are destroyed after this body has run, so the earlier host is back in force before
    // Host goes away.
    ~THeadless() override { plat::SetWindowHost(Saved); }
};

// Walks the nodes in NextNode order and gives the first match. A null document and an id that
// isn't found both give nullptr, so a caller must check the result before using it.
TElement* ById(TQzDocument* Doc, plat::StringView Id)
{
    for (TQzNode* n = Doc ? Doc->NextNode() : nullptr; n; n = n->NextNode())
        if (auto* e = dynamic_cast<TElement*>(n); e && e->GetAttribute(u"id") == Id)
            return e;
    return nullptr;
}

// A click in the middle of an element of a panel's page.
void Click(TQzPanel& Panel, TElement* E)
{
    // A failed ASSERT returns from this helper alone; the calling test is marked as failed but
    // carries on after the call.
    ASSERT_NE(E, nullptr);
    const plat::TRectF r = E->Rects(0);
    // Rects gives a box relative to the element's own origin, so RealLeft and RealTop are added to
    // reach the panel's coordinates. A box from 10 to 31 with RealLeft 100 is pressed at x = 120.
    const int x = int((r.Left + r.Right) / 2 + E->RealLeft()), y = int((r.Top + r.Bottom) / 2 + E->RealTop());
    Panel.MouseDown(plat::mbLeft, {}, x, y);
    Panel.MouseUp(plat::mbLeft, {}, x, y);
}

// The box of the pixels darker than mid-grey inside [X0, X1) of a bitmap.
plat::TRect Ink(const plat::TBitmap32& B, int X0, int X1)
{
    // The box starts inside out, with Left at X1 and Right at X0, so the first dark pixel sets all
    // four sides through min and max. Right and Bottom are exclusive. Without a dark pixel the box
    // stays inverted: for columns 0 to 80, Left is 80 and Right 0.
    plat::TRect r(X1, B.Height(), X0, 0);
    for (int y = 0; y < B.Height(); ++y)
        for (int x = X0; x < X1 && x < B.Width(); ++x) {
            const uint32_t p = B.Pixel(x, y);
            // Compares the sum of the three channels with 384, so it is their mean that counts.
            // 0x383838 sums to 168 and is ink, 0x808080 sums to exactly 384 and is not, and pure
            // green, at 255, is ink too.
            if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128) {
                r.Left = std::min(r.Left, x), r.Right = std::max(r.Right, x + 1);
                r.Top = std::min(r.Top, y), r.Bottom = std::max(r.Bottom, y + 1);
            }
        }
    return r;
}

// The mask drops the top byte, so alpha has no say. The match is exact: pixels blended at the edge
// of a shape are not counted, which is why tests on text or bubbles use lower bounds.
size_t CountColour(const plat::TBitmap32& B, uint32_t RGB)
{
    size_t n = 0;
    for (int y = 0; y < B.Height(); ++y)
        for (int x = 0; x < B.Width(); ++x)
            n += (B.Pixel(x, y) & 0xFFFFFF) == RGB;
    return n;
}

// A page rendered offscreen, W x H.
struct TRendered {
    // Host comes first because Panel is built with its address, and because members are destroyed
    // in reverse order: the panel goes first, then the form, then the host. This host is handed
    // over directly and not set as the global one, so tests using TRendered need no fixture.
    plat::THeadlessHost Host;
    std::unique_ptr<plat::IHostWindow> Form;
    TQzPanel Panel { &Host };
    TRendered(const plat::String& Html, int W, int H)
    {
        Form = Host.CreateWindow(nullptr, W, H);
        Panel.SetBounds(W, H);
        Panel.SetParent(Form.get());
        Panel.SetHTML(Html);
        Host.ProcessMessages();
    }
    // A reference into the panel's own window, so it must not outlive this object.
    const plat::TBitmap32& Pixels() { return Panel.Window()->BackBuffer(); }
};

} // namespace

// A page's id is its position in the registry, and the tests below pick pages by that number: 3 is
// Combo, 5 is Tree, 9 is Scripts. Moving an entry in this table means changing those numbers too.
// Image numbers are separate and may repeat: Scripts and Mac Dock share 10.
TEST(DemoRegistry, TheSideBarListsThePagesInRegistrationOrder)
{
    const struct {
        const char16_t* Caption;
        int Image;
    } pages[] = { { u"Canvas", 0 }, { u"Label", 1 }, { u"Listbox", 8 }, { u"Combo", 3 }, { u"Panel", 7 },
        { u"Tree", 5 }, { u"Char Map", 4 }, { u"SVG Map", 6 }, { u"Metro", 9 }, { u"Scripts", 10 },
        { u"Mac Dock", 10 }, { u"Font", 4 }, { u"Hints", 11 } };
    plat::String expected;
    // Builds the whole side bar as one string, so a change of markup, order, caption or image
    // fails the comparison. Entry 2, for instance, must carry id 2, image 8 and the caption
    // Listbox.
    for (size_t id = 0; id < std::size(pages); ++id)
        expected += u"<a class=\"item\" id=\"" + plat::IntToStr(int64_t(id)) + u"\"><img src=\""
            + plat::IntToStr(pages[id].Image) + u"\"/><br>" + pages[id].Caption + u"</a>";
    EXPECT_EQ(plat::StringToUTF8(SideBarHTML()), plat::StringToUTF8(expected));
    ASSERT_EQ(FrameRegistry().size(), std::size(pages));
    for (const TFrameEntry& e : FrameRegistry())
        EXPECT_NE(e.FrameClass, nullptr);
    // Every image index has an icon (24 x 24 PNG).
    for (const auto& p : pages) {
        const TQzBytes png = SideBarIcon(p.Image);
        ASSERT_GT(png.size(), 8u);
        EXPECT_EQ(plat::DecodePNG(std::string(png.begin(), png.end())).Width(), 24);
    }
    // An index without an icon must give empty bytes, not an exception.
    EXPECT_TRUE(SideBarIcon(99).empty());
}

TEST_F(THeadless, SelectingPagesMovesTheCheckMarkAndMakesEachFrameOnce)
{
    TForm1 form(Host);
    form.Show();
    Host.ProcessMessages();
    // Samples the pixel four to the right of and below the link's top left corner. Messages are
    // processed first so that a change of selection has been painted, and the link is looked up
    // anew on each call. 0x444444 marks the selected page, 0x555555 the others.
    auto background = [&](int Id) {
        Host.ProcessMessages();
        TElement* e = form.SideBarLink(Id);
        const plat::TRectF r = e->Rects(0);
        return form.SideBarPanel->Window()->BackBuffer().Pixel(
                   int(r.Left + e->RealLeft()) + 4, int(r.Top + e->RealTop()) + 4)
            & 0xFFFFFF;
    };
    EXPECT_EQ(background(2), 0x555555u);
    form.SideBarPanelUrlClick(form.SideBarLink(2));
    // The raw pointer is kept to compare with the registry after page 2 has been left and chosen
    // again. Leaving a page must hide its frame and not destroy it, since the pointer is used
    // while page 6 is showing.
    TFrame* listPage = FrameRegistry()[2].Instance.get();
    ASSERT_NE(listPage, nullptr);
    EXPECT_EQ(form.CurrentFrame, listPage);
    EXPECT_FALSE(form.StartPanel->Visible());
    EXPECT_EQ(background(2), 0x444444u);

    form.SideBarPanelUrlClick(form.SideBarLink(6));
    EXPECT_FALSE(listPage->Visible());
    EXPECT_TRUE(FrameRegistry()[6].Instance->Visible());
    EXPECT_EQ(background(2), 0x555555u);
    EXPECT_EQ(background(6), 0x444444u);

    form.SideBarPanelUrlClick(form.SideBarLink(2));
    EXPECT_EQ(FrameRegistry()[2].Instance.get(), listPage) << "a second frame was made";
    EXPECT_TRUE(listPage->Visible());
}

// Two ways to fail: "twelve" is not a number, so the conversion throws, while "13" converts but
// lies one past the last page, the ids running from 0 to 12.
TEST_F(THeadless, ALinkThatNamesNoPageIsAnErrorOfTheClick)
{
    TForm1 form(Host);
    TElement* link = form.SideBarLink(0);
    ASSERT_NE(link, nullptr);
    link->SetAttr(u"id", u"twelve");
    EXPECT_THROW(form.SideBarPanelUrlClick(link), plat::EConvertError);
    link->SetAttr(u"id", u"13");
    EXPECT_THROW(form.SideBarPanelUrlClick(link), plat::ERangeError);
}

TEST_F(THeadless, ThePaintButtonDrawsADocumentOnThePaintBoxAndItsPaintErasesIt)
{
    // Calls the entry's factory directly, so this frame belongs to the test and is not the
    // registry's shared Instance.
    auto frame = FrameRegistry()[0].FrameClass(Host);
    auto form = Host.CreateWindow(nullptr, 800, 600);
    frame->SetParent(form.get(), 800, 600);
    Host.ProcessMessages();
    auto& paint = dynamic_cast<TPaintFrame&>(*frame);
    // A reference, not a copy: the later counts read what the window holds at that moment.
    const plat::TBitmap32& box = paint.PaintBox1->BackBuffer();
    EXPECT_EQ(CountColour(box, 0xFFFFFF), size_t(box.Width() * box.Height()));
    paint.Button1Click();
    // Black and green text: "This is HTML text".
    const plat::TRect ink = Ink(box, 0, box.Width());
    EXPECT_LT(ink.Left, 40);
    EXPECT_GT(ink.Width(), 60);
    EXPECT_LT(ink.Height(), 30);
    // The repaint fills the box with white again, so what the button drew lasts only until the
    // next paint.
    paint.PaintBox1->Invalidate();
    Host.ProcessMessages();
    EXPECT_EQ(CountColour(box, 0xFFFFFF), size_t(box.Width() * box.Height()));
}

TEST(DemoDock, ZoomFallsFromTwoAtTheCentreToOneAt200Pixels)
{
    const struct {
        double D, Zoom;
        const char* Text;
    } cases[] = { { 0, 2, "2" }, { 50, 1.75, "1.75" }, { 100, 1.5, "1.5" }, { 1, 1.995, "2" }, { 133.4, 1.333, "1.33" },
        { 199, 1.005, "1" }, { 200, 1, "1" }, { 350, 1, "1" } };
    for (const auto& c : cases) {
        EXPECT_NEAR(DockZoom(c.D), c.Zoom, 1e-9) << c.D;
        EXPECT_EQ(plat::StringToUTF8(DockZoomText(DockZoom(c.D))), c.Text) << c.D;
    }
}

TEST_F(THeadless, TheDockIconUnderThePointerDoublesAndFarOnesKeepTheirSize)
{
    auto frame = FrameRegistry()[10].FrameClass(Host);
    auto form = Host.CreateWindow(nullptr, 1100, 600);
    frame->SetParent(form.get(), 1100, 600);
    Host.ProcessMessages();
    auto& dock = dynamic_cast<TDockFrame&>(*frame);
    TElement* bar = ById(dock.DockPanel.Document(), u"dock");
    ASSERT_NE(bar, nullptr);
    std::vector<TElement*> icons;
    // Looks at direct children of the bar alone, and skips text nodes and other tags between the
    // icons.
    for (int i = 0; i < bar->Count(); ++i)
        if (auto* e = dynamic_cast<TElement*>(bar->GetNode(i)); e && e->Tag() == u"a")
            icons.push_back(e);
    ASSERT_EQ(icons.size(), 12u);
    const plat::TRectF r = icons[1]->Rects(0);
    const int x = int((r.Left + r.Right) / 2 + icons[1]->RealLeft()), y = int((r.Top + r.Bottom) / 2 + icons[1]->RealTop());
    // Taken before the pointer moves, as the size at zoom 1. Icon 11 is the last of the twelve and
    // far enough from icon 1 to keep it.
    const float before = icons[11]->Rects(0).Width();
    dock.DockPanel.MouseMove({}, x, y);
    Host.ProcessMessages();
    const float near = icons[1]->Rects(0).Width(), far = icons[11]->Rects(0).Width();
    EXPECT_NEAR(far, before, 0.5f) << "an icon 200 px away or more keeps zoom 1";
    // The far icon serves as the unit, so no pixel size is fixed here. The tolerance leaves room
    // for a pointer that is a little off the centre: 10 pixels away the zoom is still 1.95.
    EXPECT_NEAR(near / far, 2.0f, 0.1f) << "the icon under the pointer is drawn at zoom 2";
    // Its neighbours lie in between.
    const float next = icons[2]->Rects(0).Width();
    EXPECT_GT(next, far + 1);
    EXPECT_LT(next, near - 1);
}

TEST_F(THeadless, ThePageScriptCountsTheRowsItSelects)
{
    auto frame = FrameRegistry()[9].FrameClass(Host);
    auto form = Host.CreateWindow(nullptr, 800, 700);
    frame->SetParent(form.get(), 800, 700);
    Host.ProcessMessages();
    auto& page = dynamic_cast<TScriptsFrame&>(*frame);
    TQzDocument* doc = page.QzPanel1.Document();
    std::vector<TElement*> rows;
    // The rows are gathered once and used after each click, so the test relies on the page script
    // changing their classes without rebuilding them.
    for (TQzNode* n = doc->NextNode(); n; n = n->NextNode())
        if (auto* e = dynamic_cast<TElement*>(n); e && e->Tag() == u"tr")
            rows.push_back(e);
    ASSERT_EQ(rows.size(), 6u);
    auto counter = [&] {
        std::string t = plat::StringToUTF8(ById(page.QzPanel1.Document(), u"counter")->InnerText());
        // The inner text may begin with line breaks, which are cut off before comparing. If it
        // holds nothing else, the search gives npos and the whole string is erased.
        t.erase(0, t.find_first_not_of("\r\n"));
        return t;
    };
    Click(page.QzPanel1, rows[1]);
    Host.ProcessMessages();
    EXPECT_EQ(counter(), "1 row selected");
    EXPECT_EQ(rows[1]->StyleClass(), u"selected");
    // Row 1 is already selected, so these clicks add row 3 and then take row 1 away. If a click
    // could only select, the counter would read 2 here.
    Click(page.QzPanel1, rows[3]);
    Click(page.QzPanel1, rows[1]);
    Host.ProcessMessages();
    EXPECT_EQ(counter(), "1 row selected");
    EXPECT_EQ(rows[1]->StyleClass(), u"");
    // The buttons select every row and none.
    for (const auto& [call, expected] : { std::pair { u"SelectAll(true)", "6 rows selected" },
             std::pair { u"SelectAll(false)", "0 rows selected" } }) {
        TElement* button = nullptr;
        for (TQzNode* n = doc->NextNode(); n && !button; n = n->NextNode())
            if (auto* e = dynamic_cast<TElement*>(n); e && e->GetAttribute(u"onclick").find(call) != plat::String::npos)
                button = e;
        Click(page.QzPanel1, button);
        Host.ProcessMessages();
        EXPECT_EQ(counter(), expected);
    }
    EXPECT_EQ(rows[3]->StyleClass(), u"");
}

TEST_F(THeadless, SaveToPDFFromThePageScriptWritesEveryPrintedPage)
{
    if (qztest::FindProgram("pdfinfo").empty())
        GTEST_SKIP() << "poppler-utils is not installed";
    auto frame = FrameRegistry()[4].FrameClass(Host);
    auto form = Host.CreateWindow(nullptr, 900, 700);
    frame->SetParent(form.get(), 900, 700);
    Host.ProcessMessages();
    auto& page = dynamic_cast<TPanelFrame&>(*frame);
    // The process id keeps test processes that run at the same time from writing to one file.
    const std::filesystem::path file
        = std::filesystem::temp_directory_path() / ("qzdemo_" + std::to_string(::getpid()) + ".pdf");
    // The answer must be queued before the click, since the dialog is asked for while the page
    // script runs. An empty queue afterwards shows that the dialog took it.
    Host.FileDialogAnswers.push_back(plat::UTF8ToString(file.string()));
    TElement* link = nullptr;
    for (TQzNode* n = page.QzPanel1.Document()->NextNode(); n && !link; n = n->NextNode())
        if (auto* e = dynamic_cast<TElement*>(n); e && e->GetAttribute(u"onclick") == u"Form.SaveToPDF()")
            link = e;
    Click(page.QzPanel1, link);
    Host.ProcessMessages();
    EXPECT_TRUE(Host.FileDialogAnswers.empty()) << "the save dialog was not asked";
    ASSERT_TRUE(std::filesystem::exists(file)) << "the page script did not save";
    // Lays the document out a second time to learn the page count, which is then compared with
    // what pdfinfo reads from the saved file.
    const std::unique_ptr<TQzDocument> printed = page.PrintDocument();
    const int pages = printed->Surface->PageCount();
    EXPECT_GE(pages, 3);
    // The quotes keep a temporary path with spaces in one shell argument. If popen fails, info
    // stays empty and the page count check below reports it.
    FILE* p = popen(("pdfinfo '" + file.string() + "'").c_str(), "r");
    std::string info;
    char buf[256];
    while (p && std::fgets(buf, sizeof buf, p))
        info += buf;
    if (p)
        pclose(p);
    // Removed before the check, so a wrong page count leaves no file behind.
    std::filesystem::remove(file);
    // The line break ends the number: with 3 pages expected, a file of 31 would otherwise match as
    // well.
    EXPECT_NE(info.find("Pages:           " + std::to_string(pages) + "\n"), std::string::npos) << info;

    // The preview is the library's own modal window: it shows the paged
    // document (white sheets with the page's dark text on the grey desk)
    // and closing it leaves the demo running.
    plat::String title;
    plat::TRect bounds;
    plat::TRect ink;
    size_t white = 0;
    // Kept as a number and looked up again after the preview closes, so no pointer to a window
    // that might be gone is used.
    const uintptr_t main = page.QzPanel1.Window()->Handle();
    // Runs inside PrintPreview while the modal window is open. What it sees is copied to the
    // variables outside, and they are checked once the window has closed. An ASSERT in here leaves
    // this function, not the test.
    Host.ModalUsers.push_back([&](plat::THeadlessWindow& W) {
        title = W.Title;
        bounds = W.BoundsRect();
        Host.ProcessMessages();
        // The preview panel is the largest window made with the preview
        // that lies on it.
        plat::THeadlessWindow* panel = nullptr;
        const plat::TRect on = W.BoundsRect();
        auto area = [](plat::THeadlessWindow* C) { return C->ClientRect().Width() * C->ClientRect().Height(); };
        // Tries the 63 handles after the dialog's own, which relies on the host numbering windows
        // in the order they are made. Handles without a window are passed over.
        for (uintptr_t h = W.Handle() + 1; h < W.Handle() + 64; ++h) {
            plat::THeadlessWindow* c = Host.FindWindow(h);
            if (!c || !c->Visible())
                continue;
            const plat::TPoint o = c->ClientToScreen(plat::TPoint(0, 0));
            // A window qualifies when its client origin, in screen coordinates, falls inside the
            // dialog; among those the largest client area wins.
            if (o.X >= on.Left && o.Y >= on.Top && o.X < on.Right && o.Y < on.Bottom && (!panel || area(c) > area(panel)))
                panel = c;
        }
        ASSERT_NE(panel, nullptr);
        panel->Update();
        const plat::TBitmap32& shown = panel->BackBuffer();
        ink = Ink(shown, 0, shown.Width());
        white = CountColour(shown, 0xFFFFFF);
        // Escape ends the modal loop, so it must come after the pixels have been read.
        panel->KeyDown(plat::vk::Escape);
    });
    page.PrintPreview();
    EXPECT_TRUE(Host.ModalUsers.empty()) << "no modal preview ran";
    EXPECT_EQ(title, u"Print Preview");
    EXPECT_EQ(bounds.Width(), 1200);
    EXPECT_EQ(bounds.Height(), 800);
    EXPECT_GT(ink.Width(), 100) << "no text on the sheets";
    EXPECT_GT(white, 100000u) << "no white sheet shown";
    EXPECT_EQ(Host.ModalWindow(), nullptr);
    ASSERT_NE(Host.FindWindow(main), nullptr) << "closing the preview took the demo with it";
    EXPECT_NE(page.QzPanel1.Document(), nullptr);
}

TEST(DemoHints, TheHintSheetReachesOnlyDocumentsThatUseADirectionClass)
{
    // hint--always shows the bubble without the pointer; it is no key class
    // of its own.
    TRendered with(u"<body style='margin:60px'><span class='hint--top hint--always' data-hint='Hello'>x</span>", 300,
        120);
    // Both pages carry hint--always, so the direction class is the one difference between them,
    // and a bubble missing here is down to the sheet.
    TRendered without(u"<body style='margin:60px'><span class='hint--always' data-hint='Hello'>x</span>", 300, 120);
    EXPECT_GT(CountColour(with.Pixels(), 0x383838), 200u) << "no bubble above the element";
    // The bubble sits above the element's line.
    const plat::TRect ink = Ink(with.Pixels(), 0, 300);
    // The body's margin puts the element's line at 60 or below, so ink above 50 has to come from
    // the bubble, whose 0x383838 is dark enough for Ink.
    EXPECT_LT(ink.Top, 50);
    EXPECT_EQ(CountColour(without.Pixels(), 0x383838), 0u);
}

TEST(DemoIconFont, GlyphsAreInkedWhereChromiumInksThem)
{
    // With a doctype the style engine counts an inline element's unitless
    // line-height below 1.2 as 1.2 (Chromium keeps the sheet's 1): the
    // icon's line grows and its glyph sits lower. That case is a deliberate
    // difference, expected to stay apart vertically; it fails once it
    // matches.
    const struct {
        const char* Case;
        bool Deliberate;
    } cases[] = { { "icons", false }, { "icons-standards", true } };
    for (const auto& c : cases) {
        auto read = [](const std::string& Name) {
            std::ifstream in(std::string(QZ_TEST_DATA "/demo/") + Name, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        const plat::TBitmap32 chromium = plat::DecodePNG(read(std::string(c.Case) + "-chromium.png"));
        ASSERT_EQ(chromium.Width(), 240) << c.Case;
        TRendered ours(plat::UTF8ToString(read(std::string(c.Case) + ".html")), 240, 80);
        // The picture is 240 wide and holds three icons, each compared within its own column of 80
        // pixels.
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE(std::string(c.Case) + ", icon " + std::to_string(column));
            const plat::TRect a = Ink(ours.Pixels(), column * 80, column * 80 + 80);
            const plat::TRect b = Ink(chromium, column * 80, column * 80 + 80);
            // Guards against an empty reference: two blank columns would give the same inverted
            // box and pass the comparisons that follow.
            ASSERT_GT(b.Width(), 20);
            EXPECT_NEAR(a.Left, b.Left, 1);
            EXPECT_NEAR(a.Right, b.Right, 1);
            EXPECT_NEAR(a.Height(), b.Height(), 1);
            // Left, right and height must agree in both cases; the top alone is expected to
            // differ, by more than one pixel, in the deliberate one.
            if (c.Deliberate)
                EXPECT_GT(std::abs(a.Top - b.Top), 1) << "matches Chromium now: no longer a deliberate difference";
            else
                EXPECT_NEAR(a.Top, b.Top, 1);
        }
    }
}

TEST(DemoIconFont, OnlyTheKeyClassesBringTheIconSheet)
{
    // "far" alone is no key class: the icon rule never reaches the page.
    TRendered keyed(u"<body style='margin:10px'><i class='fa far fa-heart' style='font-size:40px'></i>", 80, 80);
    // Differs from the page above by the missing "fa" alone. No ink at all leaves the box
    // inverted, hence a width of zero or less.
    TRendered unkeyed(u"<body style='margin:10px'><i class='far fa-heart' style='font-size:40px'></i>", 80, 80);
    EXPECT_GT(Ink(keyed.Pixels(), 0, 80).Width(), 20);
    EXPECT_LE(Ink(unkeyed.Pixels(), 0, 80).Width(), 0);
}

TEST_F(THeadless, TheWelcomePageOpensOnlyWebAndMailLinks)
{
    TForm1 form(Host);
    TElement* link = nullptr;
    for (TQzNode* n = form.StartPanel->Document()->NextNode(); n && !link; n = n->NextNode())
        if (auto* e = dynamic_cast<TElement*>(n); e && e->Tag() == u"a")
            link = e;
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetAttribute(u"class"), u"hint--top");
    const struct {
        const char16_t* Href;
        bool Opens;
    } cases[] = { { u"https://www.example.org/", true }, { u"http://example.org/a", true },
        { u"mailto:someone@example.org", true }, { u"file:///etc/passwd", false }, { u"javascript:alert(1)", false },
        { u"sh -c true", false } };
    // One link is given each address in turn and passed straight to the handler. An answer is
    // queued in case the handler shows a message box, and cleared afterwards because a case that
    // shows none would leave it for the next.
    for (const auto& c : cases) {
        Host.OpenedURIs.clear();
        Host.MessageBoxAnswers.push_back(1);
        link->SetAttr(u"href", c.Href);
        form.StartPanelUrlClick(link);
        EXPECT_EQ(Host.OpenedURIs.size(), c.Opens ? 1u : 0u) << plat::StringToUTF8(c.Href);
        Host.MessageBoxAnswers.clear();
    }
}

namespace {

// A page of the registry made in a form of its own.
template <class T> struct TPage {
    // Form precedes Frame so that the frame is destroyed first, while its parent window still
    // exists. Page is a view of Frame and owns nothing; it is null when the page at Id is not a T,
    // so tests check it before use.
    std::unique_ptr<plat::IHostWindow> Form;
    std::unique_ptr<TFrame> Frame;
    T* Page = nullptr;
    TPage(plat::THeadlessHost& Host, int Id)
    {
        Form = Host.CreateWindow(nullptr, 1000, 700);
        Frame = FrameRegistry()[size_t(Id)].FrameClass(Host);
        Frame->SetParent(Form.get(), 1000, 700);
        Host.ProcessMessages();
        Page = dynamic_cast<T*>(Frame.get());
    }
};

// A press in the middle of the Nth element with Id of a combo's drop-down
// page.
void PickInList(TQzComboBox& C, const plat::String& Id, int Nth = 0)
{
    C.DropDown();
    // The cast holds because the fixture's headless host makes the windows; with another host it
    // would be wrong.
    auto& list = static_cast<plat::THeadlessWindow&>(*C.ListWindow());
    list.Update();
    for (TQzNode* n = C.Doc()->NextNode(); n; n = n->NextNode())
        if (auto* e = dynamic_cast<TElement*>(n); e && e->GetAttribute(u"id") == Id && Nth-- == 0) {
            const plat::TRectF r = e->GetBoundingClientRect();
            const int x = int(r.Left + r.Width() / 2), y = int(r.Top + r.Height() / 2);
            list.MouseMove({}, x, y);
            list.Click(x, y);
            return;
        }
    ADD_FAILURE() << "no element " << plat::StringToUTF8(Id);
}

} // namespace

TEST_F(THeadless, TheComboPagesPicksColourTheSampleAndNameTheFruit)
{
    TPage<TComboFrame> p(Host, 3);
    ASSERT_NE(p.Page, nullptr);
    TComboFrame& f = *p.Page;
    // Fourth cell of the palette's first row is 1F497D; the sample's text
    // takes it, its background stays white until the second combo picks.
    PickInList(*f.TextColorCombo, u"c", 3);
    EXPECT_EQ(f.TextColorCombo->SelectedColor(), 0xFF1F497Du);
    TElement* sample = ById(f.Sample->Document(), u"sample");
    ASSERT_NE(sample, nullptr);
    EXPECT_NE(sample->GetAttribute(u"style").find(u"color: #1f497d; background-color: #ffffff"), plat::String::npos)
        << plat::StringToUTF8(sample->GetAttribute(u"style"));
    PickInList(*f.BackColorCombo, u"c", 3);
    // Looked up again because a pick may rebuild the sample's page, which would leave the old
    // pointer dangling.
    sample = ById(f.Sample->Document(), u"sample");
    EXPECT_NE(sample->GetAttribute(u"style").find(u"background-color: #1f497d"), plat::String::npos);

    // The HTML page combo: the group caption has no id and picks nothing.
    PickInList(*f.QzComboBox1, u"pear");
    EXPECT_FALSE(f.QzComboBox1->DroppedDown());
    EXPECT_NE(f.QzComboBox1->ComboHTML().Text().find(u">pear</b>"), plat::String::npos);
    EXPECT_EQ(f.LastAction, u"picked pear");

    // Speed buttons of one group: pressing the second lifts the first.
    ASSERT_EQ(f.SpeedButtons.size(), 3u);
    EXPECT_TRUE(f.SpeedButtons[0]->Down());
    auto& second = static_cast<plat::THeadlessWindow&>(*f.SpeedButtons[1]->Window());
    second.Click(10, 10);
    EXPECT_TRUE(f.SpeedButtons[1]->Down());
    EXPECT_FALSE(f.SpeedButtons[0]->Down());
    EXPECT_EQ(f.LastAction, u"button 2");

    // A right click on the page opens its HTML popup menu.
    auto& page = static_cast<plat::THeadlessWindow&>(*f.Window());
    // The press alone must open the menu; no release is sent.
    page.MouseDown(plat::mbRight, {}, 600, 400);
    EXPECT_TRUE(f.PopupMenu1.Showing());
    f.PopupMenu1.CloseMenu();
}

TEST_F(THeadless, TheTreePageHasARootNodePerXMLRowAndReadsItsColumns)
{
    TPage<TTreeFrame> p(Host, 5);
    ASSERT_NE(p.Page, nullptr);
    TTreeFrame& f = *p.Page;
    ASSERT_NE(f.TreeData, nullptr);
    // One row per line between the root's two.
    const size_t rows = f.TreeXML.size() - 2;
    EXPECT_EQ(f.TreeData->Count(), int(rows));
    ASSERT_EQ(f.Tree->RootNodeCount(), rows);
    // A raw pointer into the tree's own nodes. It is not used after Loaded below, which replaces
    // them.
    plat::PVirtualNode third = f.Tree->RootNode()->Children[2].get();
    EXPECT_NE(f.Tree->Text(third, 0).find(u"<b>Tree</b>"), plat::String::npos) << plat::StringToUTF8(f.Tree->Text(third, 0));
    EXPECT_EQ(f.Tree->Text(third, 1), u"cells in <b>HTML</b>");
    EXPECT_EQ(f.Tree->Text(third, 2), u"<span style=\"color: #c60\">in work</span>");
    // Each cell is a document of its own: the markup is laid out, not shown.
    TQzDocument* doc = f.Tree->GetNodeDocument(third, 1);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->InnerText(), u"cells in HTML");
    // Loading again replaces the rows rather than adding to them.
    f.Loaded();
    EXPECT_EQ(f.Tree->RootNodeCount(), rows);
}

TEST_F(THeadless, TheMetroPageShowsSixTilesAndAClickNamesTheTile)
{
    TPage<TMetroFrame> p(Host, 8);
    ASSERT_NE(p.Page, nullptr);
    TMetroFrame& f = *p.Page;
    ASSERT_EQ(f.QzMetroPanel->Items.Count(), 6);
    // The blank at the end of "Mail " is part of the caption and is compared too.
    const char16_t* const captions[] = { u"Accounts", u"Mail ", u"Bills", u"Docs", u"Payments", u"Settings" };
    for (int i = 0; i < 6; ++i) {
        const TQzMetroItem* it = f.QzMetroPanel->Items.GetItem(i);
        EXPECT_EQ(it->Id, plat::IntToStr(i));
        EXPECT_EQ(it->Caption, captions[i]);
        // Tiles count from 0 but their images from 1, so tile 4 shows image 5.
        EXPECT_EQ(it->ImageIndex, i + 1);
        // No colour given: each takes its image's default one.
        EXPECT_EQ(it->Color, MetroDefaultColor(i + 1));
        EXPECT_NE(ById(f.QzMetroPanel->Document(), it->Id), nullptr) << i;
    }
    Click(*f.QzMetroPanel, ById(f.QzMetroPanel->Document(), u"4"));
    // The click goes through the page to the handler, which shows one message holding the tile's
    // id, "4", and not its caption, Payments.
    ASSERT_EQ(Host.MessagesShown.size(), 1u);
    EXPECT_EQ(Host.MessagesShown[0], u"4");
}

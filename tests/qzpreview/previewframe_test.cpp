/*
 * Drives the print preview's frame and its modal window on a headless host: reports are paginated
 * for real, while keys, tab choices, typing and dialog answers come from the test. A fixture
 * builds host, window and frame in a fixed order, and tests then act through the frame or its
 * controller and read back pages, labels, scale and visibility. Where a delay matters, a fake
 * clock is advanced by hand and the host's messages are processed, since a due timer runs only
 * then. Settings go to a temporary folder through XDG_CONFIG_HOME, which has to be set before a
 * frame or window is built.
 */
#include <cstdlib>
#include <filesystem>

#include "platform/threads/clock.h"
#include "previewtest.h"
#include "platform/settings/usersettings.h"
#include "qzeditcore/editservices.h"
#include "qzeditcontext/contextpanel.h"

namespace qz::test {
namespace {

// The user's settings go to a folder of the test's own.
struct TConfigHome {
    // Process id and object address together keep apart test processes running at the same time
    // and two such objects alive in one process.
    std::filesystem::path Path = std::filesystem::temp_directory_path()
        / ("qzpreview-config-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    TConfigHome()
    {
        std::filesystem::create_directories(Path);
        ::setenv("XDG_CONFIG_HOME", Path.c_str(), 1);
    }
    // Whatever a test saved in this folder goes with it, so one test's window placement cannot
    // reach the next.
    ~TConfigHome()
    {
        ::unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(Path);
    }
};

// The order of the members matters. The settings folder and the animation override must stand
// before the frame is made, and the frame takes references to Host and Form. Destruction runs
// backwards, so the frame goes first, while all it refers to is still there.
struct TFrameFixture {
    TConfigHome Config;
    plat::THeadlessHost Host;
    TStillAnimationThread Thread;
    TAnimationThreadOverride UseThread { &Thread };
    std::unique_ptr<plat::IHostWindow> Form = Host.CreateWindow(nullptr, 1000, 700);
    // Held by pointer so that a test can destroy the frame early and look at what it leaves
    // behind; the reference Frame must not be used after that.
    std::unique_ptr<TQzPrintPreview> Owned = std::make_unique<TQzPrintPreview>(Host, *Form);
    TQzPrintPreview& Frame = *Owned;
    int Closed = 0;
    TFrameFixture()
    {
        // Closing is only counted; the form stays, so a test can go on after Escape.
        Frame.OnClose = [this] { ++Closed; };
    }
    // Paginates the reports with a small fixed sheet and font, so that page counts and positions
    // are predictable. Css comes last and therefore wins over the base rules at equal specificity.
    void Page(const std::vector<plat::String>& Reports, const plat::String& Css = {})
    {
        QzHtmlPanelEnsureStarted();
        Frame.Prepare(Reports, nullptr,
            u"@page { size: 200px 300px; margin: 10px } body { font: 16px 'DejaVu Sans' } " + Css);
        // Lets work queued by the loading run before the test looks at the panels.
        Host.ProcessMessages();
    }
    TQzVCLPreviewController& C() { return *Frame.Controller; }
    // The handler gets the key by reference and sets it to 0 when it has used it. This helper
    // therefore suits only keys the preview takes; a key that should be left alone has to be
    // passed by hand.
    void Key(uint16_t K)
    {
        uint16_t k = K;
        Frame.PreviewPanelKeyDown(k, {});
        EXPECT_EQ(k, 0) << "every key is taken";
    }
    plat::THeadlessControl& Edit() { return dynamic_cast<plat::THeadlessControl&>(*Frame.SearchEdit); }
};

TEST(PreviewFrame, ReportsArePaginatedIntoOneDocumentInOrder)
{
    TFrameFixture f;
    // The forced break makes two pages of the first report, and the second report starts a page of
    // its own: 2 + 1 = 3.
    f.Page({ u"<p>first</p><p style='page-break-before:always'>second</p>", u"<p>third</p>" });
    ASSERT_EQ(f.C().PageCount(), 3);
    std::vector<plat::String> words;
    for (int i = 0; i < 3; ++i) {
        auto& page = dynamic_cast<TQzPageMeta&>(*f.C().PrintDoc()->Surface->GetPage(i));
        // A page's recording holds other kinds of records too; the cast picks out the texts, in
        // page order and then in recording order.
        for (int r = 0; r < page.Meta()->Count(); ++r)
            if (auto* t = dynamic_cast<TQzMetaTextRec*>(page.Meta()->GetRec(r)))
                words.push_back(t->Text);
    }
    EXPECT_EQ(words, (std::vector<plat::String> { u"first", u"second", u"third" }));
    EXPECT_EQ(f.C().Zoom(), 100);
}

TEST(PreviewFrame, TheKeysPageZoomAndOpenTheSearch)
{
    TFrameFixture f;
    f.Page(Numbered(12));
    // Pages count from 0, so End on 12 pages gives 11.
    f.Key(plat::vk::End);
    EXPECT_EQ(f.C().Page(), 11);
    f.Key(plat::vk::Up);
    EXPECT_EQ(f.C().Page(), 10);
    f.Key(plat::vk::Home);
    EXPECT_EQ(f.C().Page(), 0);
    f.Key(plat::vk::Right);
    EXPECT_EQ(f.C().Page(), 1);
    // A digit n sets the zoom to -n, which means a fit of n pages across. Subtract then goes from
    // -3 to -4, so the sheets get smaller, as they do with a percentage.
    f.Key('3');
    EXPECT_EQ(f.C().Zoom(), -3);
    f.Key(plat::vk::Subtract);
    EXPECT_EQ(f.C().Zoom(), -4) << "one page more across";
    f.Key(plat::vk::Add);
    EXPECT_EQ(f.C().Zoom(), -3) << "one page fewer across";
    f.Key('F');
    EXPECT_TRUE(f.Frame.SearchShown());
    EXPECT_EQ(f.Closed, 0);
    f.Key(plat::vk::Escape);
    EXPECT_EQ(f.Closed, 1);
}

// Typing one character clears the search at once; a second one searches
// 800 ms after the last change. Keys typed there stay the box's, but
// Escape.
TEST(PreviewFrame, TheSearchBoxSearchesAfterAPause)
{
    // The fake clock is in place before the frame exists and outlives it, so the frame's timers
    // never measure real time.
    auto clock = std::make_shared<plat::TFakeClock>();
    plat::TClockOverride use(clock);
    TFrameFixture f;
    f.Page({ u"<p>apple</p>", u"<p>pear</p>" });
    f.C().ShowSearch();
    f.Edit().UserType(u"ap");
    // 799 ms and then 1 ms more test both sides of the 800 ms limit.
    clock->Advance(799);
    f.Host.ProcessMessages();
    EXPECT_EQ(f.C().SearchText(), u"") << "not yet";
    clock->Advance(1);
    f.Host.ProcessMessages();
    EXPECT_EQ(f.C().SearchText(), u"ap");
    // One entry for each page, true where the page has no hit: "ap" is in apple but not in pear.
    EXPECT_EQ(f.C().SearchPagesBlend(), (std::vector<bool> { false, true }));
    // Cleared through the controller, so the box still holds its text. A timer that kept running
    // would search for it again within the next 800 ms.
    f.C().SetSearchText({});
    clock->Advance(800);
    f.Host.ProcessMessages();
    EXPECT_EQ(f.C().SearchText(), u"") << "the timer searched once and stopped";
    f.Edit().UserType(u"a");
    EXPECT_EQ(f.C().SearchText(), u"") << "one character clears at once";

    ASSERT_TRUE(f.Frame.SearchEdit->Focused());
    // Passed without Key(), because here the value must come back unchanged: the focused box needs
    // End for its own cursor.
    uint16_t k = plat::vk::End;
    f.Frame.PreviewPanelKeyDown(k, {});
    EXPECT_EQ(k, plat::vk::End) << "the box keeps its keys";
    f.Key(plat::vk::Escape);
    EXPECT_EQ(f.Closed, 1);
}

// The side panel's tabs switch between the thumbnails and the search, each
// shading its own pages on the sheets; its close button gives the sheets
// the whole width back, and the toolbar's commands open it again.
TEST(PreviewFrame, TheSidePanelsTabsSwitchItAndItsButtonClosesIt)
{
    TFrameFixture f;
    f.Page({ u"<p>apple</p>", u"<p>pear</p>" });
    auto& tabs = dynamic_cast<plat::THeadlessControl&>(*f.Frame.SideTabs);
    auto& close = dynamic_cast<plat::THeadlessControl&>(*f.Frame.LeftCloseBtn);
    // The ids of the shaded sheets in document order; ids count from 1, so page2 is the second
    // sheet.
    auto blended = [&f] {
        std::vector<plat::String> out;
        for (TElement* e = f.Frame.PreviewPanel.Document(); e; e = e->NextElement())
            if (e->HasClass(u"page") && e->HasClass(u"blended"))
                out.push_back(e->GetAttribute(u"id"));
        return out;
    };
    // The visibilities that must change together: tabs and close button follow the side panel, and
    // of thumbnails and search exactly one shows while it is open.
    auto shown = [&f](bool Side, bool Search) {
        EXPECT_EQ(f.Frame.SidePanelShown(), Side);
        EXPECT_EQ(f.Frame.SideTabs->Visible(), Side);
        EXPECT_EQ(f.Frame.LeftCloseBtn->Visible(), Side);
        EXPECT_EQ(f.Frame.ThumbPanel.Visible(), Side && !Search);
        EXPECT_EQ(f.Frame.SearchPanel.Visible(), Side && Search);
        EXPECT_EQ(f.Frame.SearchEdit->Visible(), Side && Search);
    };
    EXPECT_EQ(tabs.Items, (std::vector<plat::String> { u"Thumbnails", u"Search" }));
    shown(false, false);

    f.C().ShowThumbnails();
    shown(true, false);
    EXPECT_EQ(tabs.ItemIndex(), 0);
    // The preview's left edge is the room the side panel takes; 0 means the sheets have the full
    // width.
    const int side = f.Frame.PreviewPanel.Window()->BoundsRect().Left;
    EXPECT_GT(side, 0);
    EXPECT_EQ(close.Bounds().Right, side) << "the close button ends the tabs' row";
    EXPECT_LE(tabs.Bounds().Right, close.Bounds().Left);
    EXPECT_GE(f.Frame.ThumbPanel.Window()->BoundsRect().Top, tabs.Bounds().Bottom) << "below the tabs";

    // Set while the thumbnails are in front, so that the shading seen after the switch comes from
    // changing the tab.
    f.C().SetSearchText(u"ap");
    tabs.UserSelect(1);
    shown(true, true);
    EXPECT_TRUE(f.Frame.SearchEdit->Focused());
    EXPECT_EQ(blended(), (std::vector<plat::String> { u"page2" })) << "the page without a hit";
    EXPECT_GE(f.Frame.SearchEdit->Bounds().Top, tabs.Bounds().Bottom);
    tabs.UserSelect(0);
    shown(true, false);
    // With no sheet selected for printing, the thumbnails tab shades nothing, so the search's
    // shading has to be gone.
    EXPECT_EQ(blended(), (std::vector<plat::String> {})) << "no page left out of the print";

    // The box gets the focus first, because a hidden box that kept it would go on holding back
    // keys from the preview.
    f.Frame.SearchEdit->SetFocus();
    close.UserClick();
    shown(false, false);
    EXPECT_FALSE(f.Frame.SearchEdit->Focused());
    EXPECT_EQ(f.Frame.PreviewPanel.Window()->BoundsRect().Left, 0);
    EXPECT_EQ(f.Frame.PreviewPanel.Window()->BoundsRect().Width(), f.Form->ClientWidth());

    // Opened again on the tab asked for, without the tab's own change
    // running twice.
    f.Key('F');
    shown(true, true);
    EXPECT_EQ(tabs.ItemIndex(), 1);
    f.C().ShowThumbnails();
    shown(true, false);
    EXPECT_EQ(tabs.ItemIndex(), 0);
}

// A fit to the pages follows the window's size once it rests for 500 ms.
TEST(PreviewFrame, AFitIsRefittedAfterAResize)
{
    auto clock = std::make_shared<plat::TFakeClock>();
    plat::TClockOverride use(clock);
    TFrameFixture f;
    f.Page(Numbered(4));
    f.C().SetZoom(-2);
    const int before = f.Frame.PreviewPanel.Scale();
    f.Form->SetSize(600, 700);
    // Called by hand, as the test stands in for the window that reports its new size. The panel's
    // bounds follow at once; only the scale waits.
    f.Frame.FrameResized();
    EXPECT_EQ(f.Frame.PreviewPanel.Width(), 600);
    EXPECT_EQ(f.Frame.PreviewPanel.Scale(), before) << "not yet";
    clock->Advance(499);
    f.Host.ProcessMessages();
    EXPECT_EQ(f.Frame.PreviewPanel.Scale(), before) << "not yet";
    clock->Advance(1);
    f.Host.ProcessMessages();
    const int fitted = f.Frame.PreviewPanel.Scale();
    EXPECT_LT(fitted, before) << "two pages across the narrower window";
    EXPECT_EQ(f.C().Zoom(), -2);

    // A panel that narrows without a resize of the frame keeps its scale:
    // the timer refitted once and stopped.
    f.Frame.PreviewPanel.SetBounds(400, 700);
    // A timer still running would now fit two pages into 400 px and lower the scale.
    clock->Advance(500);
    f.Host.ProcessMessages();
    EXPECT_EQ(f.Frame.PreviewPanel.Scale(), fitted);
}

// The page number follows the user's own scrolling once it rests for
// 500 ms, but not within a second of a page change of the preview's.
TEST(PreviewFrame, ThePageFollowsScrollingOnceItRests)
{
    auto clock = std::make_shared<plat::TFakeClock>();
    plat::TClockOverride use(clock);
    TFrameFixture f;
    f.Page(Numbered(24));
    // The page label is part of the toolbar's document, so label() needs the toolbar to exist.
    f.Frame.CreateToolbar(); // as the window does when it shows
    TQzPanel& panel = f.Frame.PreviewPanel;
    auto label = [&f] { return plat::Trim(ById(f.Frame.Toolbar->Document(), u"page")->InnerText()); };
    // The clock moves first and messages follow, so timers are checked against the new time.
    auto rest = [&f, &clock](int Ms) {
        clock->Advance(Ms);
        f.Host.ProcessMessages();
    };
    // Starts the second in which scrolling does not change the page number, even though the first
    // page is already the current one.
    f.C().ChangePage(0, false);
    ASSERT_EQ(label(), u"1");
    // The first sheet of a later row that will stand under the view's point (100, 100).
    int target = 0;
    for (TElement* e = panel.Document(); e; e = e->NextElement())
        if (e->HasClass(u"page")) {
            const plat::TRectF r = e->GetBoundingClientRect();
            // Looks for a sheet that spans x = 100 and starts more than 200 px down, and keeps the
            // first one. The id "page5" gives 5; target stays 0 if none fits, which the assertion
            // below catches.
            if (!target && r.Left <= 100 && r.Right > 100 && r.Top > 200)
                target = plat::StrToIntDef(e->GetAttribute(u"id").substr(4), 0);
        }
    ASSERT_GT(target, 1);
    const plat::String id = u"page" + plat::IntToStr(target);
    // ScrollY moves by a distance. A sheet whose top is at 350 is scrolled by 300 and ends at 50,
    // so the point (100, 100) lies 50 px inside it.
    auto scrollTo = [&] { panel.ScrollY(int(ById(panel.Document(), id)->GetBoundingClientRect().Top) - 50); };

    // The scroll comes 999 ms after the page change. The 500 ms of rest end at 1499 ms, past the
    // second, yet the label must stay: the time of the scroll counts.
    clock->Advance(999);
    scrollTo();
    rest(0); // painted where it scrolled to, before any timer is due
    rest(500);
    EXPECT_EQ(label(), u"1") << "within a second of the page change";
    EXPECT_EQ(f.C().Page(), 0);

    // One pixel is enough to start a new wait, now outside the second.
    panel.ScrollY(1);
    rest(499);
    EXPECT_EQ(label(), u"1") << "not yet";
    auto top = [&] { return ById(panel.Document(), id)->GetBoundingClientRect().Top; };
    // Remembered because taking over the page number must not scroll to that sheet, as an ordinary
    // page change does.
    const float still = top();
    rest(1);
    EXPECT_EQ(label(), plat::IntToStr(target));
    EXPECT_EQ(f.C().Page(), target - 1);
    EXPECT_EQ(top(), still) << "the view stays where it was";

    // Puts page and label back without scrolling. The view still shows the target sheet, so a
    // timer that had not stopped would set its number again.
    f.C().SetPageSilently(0);
    f.C().SetPageLabel(u"1");
    rest(500);
    EXPECT_EQ(label(), u"1") << "the timer took the page once and stopped";
    EXPECT_EQ(f.C().Page(), 0);
}

TEST(PreviewFrame, PageSetupChangesOrientationPaperAndMargins)
{
    TFrameFixture f;
    f.Page(Numbered(2));
    ASSERT_EQ(f.Host.PageSetupShown.size(), 0u);
    // An empty answer stands for a cancelled dialog; the host still records the values it was
    // offered.
    f.Host.PageSetupAnswers.push_back(std::nullopt);
    f.C().PageSetup();
    ASSERT_EQ(f.Host.PageSetupShown.size(), 1u);
    const plat::TPageSetup offered = f.Host.PageSetupShown[0];
    // 10 px at 96 px to the inch are 10 * 25.4 / 96 = 2.65 mm.
    EXPECT_NEAR(offered.MarginTop, 10 * 25.4 / 96, 0.01) << "the document's margins in millimetres";
    EXPECT_EQ(f.Frame.MarginStyle, u"");

    // Starts from the offered values, so the margins come back exactly as given and only
    // orientation and paper differ.
    plat::TPageSetup same = offered;
    same.Landscape = true;
    same.PaperName = u"A5";
    f.Host.PageSetupAnswers.push_back(same);
    f.C().PageSetup();
    EXPECT_EQ(f.Frame.MarginStyle, u"") << "margins as offered keep the rule";
    EXPECT_EQ(f.C().Orientation, coLandscape);
    EXPECT_EQ(f.C().PageSize, u"A5");
    const TQzPage& page = *f.C().PrintDoc()->Surface->GetPage(0);
    EXPECT_GT(page.WidthPx, page.HeightPx) << "paginated again, landscape";
    // A5 is 148 x 210 mm, so on its side the width is 210.
    EXPECT_NEAR(page.WidthMM, 210, 1);

    plat::TPageSetup bottom = f.Host.PageSetupShown.back();
    // 20 mm are 20 * 96 / 25.4 = 75.6 px, rounded to 76. Index 2 of the page margins is the bottom
    // one.
    bottom.MarginBottom = 20;
    bottom.PaperName = u"executive";
    f.Host.PageSetupAnswers.push_back(bottom);
    f.C().PageSetup();
    EXPECT_EQ(f.C().PageSize, u"A5") << "a paper outside the list keeps the size";
    EXPECT_NE(f.Frame.MarginStyle.find(u" 76px "), plat::String::npos) << plat::StringToUTF8(f.Frame.MarginStyle);
    EXPECT_EQ(f.C().PrintDoc()->PageMargins[2], 76);
}

TEST(PreviewFrame, SavingAsksForAFileWithTheFormatsFilterAndTheBrowserFileIsPrivate)
{
    TFrameFixture f;
    f.Page({ u"<table><tr><td>a</td><td>b</td></tr></table>" });
    // Named without an extension, which saving adds. The file lies in the settings folder and is
    // removed with it.
    const std::filesystem::path out = f.Config.Path / "cells";
    f.Host.FileDialogAnswers.push_back(plat::UTF8ToString(out.string()));
    f.C().SaveAs(u"CSV");
    EXPECT_EQ(f.Host.FilterIndexShown, std::vector<int> { 4 });
    EXPECT_TRUE(std::filesystem::exists(out.string() + ".csv"));
    // No answer is queued this time, which the host treats as a cancelled dialog; the filter index
    // is recorded all the same.
    f.C().SaveAs(u"PDF");
    EXPECT_EQ(f.Host.FilterIndexShown.back(), 3) << "cancelled: nothing written";

    f.C().SaveAs(u"E-Mail");
    EXPECT_EQ(f.Host.ModalRuns, std::vector<plat::String> { u"Send Mail" }) << "the mail dialog, cancelled";
    EXPECT_TRUE(f.Host.MessagesShown.empty());

    f.C().OpenBrowser();
    ASSERT_EQ(f.Host.OpenedURIs.size(), 1u);
    const std::string uri = plat::StringToUTF8(f.Host.OpenedURIs[0]);
    const std::filesystem::path file = uri.substr(7);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(file.filename(), "temp.htm");
    // The page holds the user's document, so its folder must give other accounts no rights at all.
    EXPECT_EQ(std::filesystem::status(file.parent_path()).permissions() & std::filesystem::perms::others_all,
        std::filesystem::perms::none);
    // Destroys only the frame; f.Frame is dangling from here on, while host and settings folder
    // remain.
    f.Owned.reset();
    EXPECT_FALSE(std::filesystem::exists(file.parent_path())) << "removed with the preview";
}

// The modal window: the keys of its panels go through the window to the
// preview; its size and state are kept for the next one.
TEST(PreviewFrame, TheWindowTakesTheKeysAndKeepsItsPlacement)
{
    TConfigHome config;
    plat::THeadlessHost host;
    TStillAnimationThread thread;
    TAnimationThreadOverride useThread { &thread };
    QzHtmlPanelEnsureStarted();
    TQzPreviewWindow w(host, 0, 0, u"Preview");
    EXPECT_EQ(w.Window().BoundsRect().Width(), 1200) << "no size asked for gives the default";
    w.Frame().Prepare(Numbered(5), nullptr, u"@page { size: 200px 300px }");
    int page = -1;
    bool toolbar = false;
    // Runs inside ShowModal in place of a user, so whatever holds only while the window is open is
    // noted here and checked afterwards.
    host.ModalUsers.push_back([&](plat::THeadlessWindow& W) {
        toolbar = w.Frame().Toolbar && w.Frame().Toolbar->Showing();
        auto& panel = static_cast<plat::THeadlessWindow&>(*w.Frame().PreviewPanel.Window());
        // Sent to the inner panel's window, not to the frame, to show that the key finds its way
        // to the preview.
        panel.KeyDown(plat::vk::End);
        page = w.Frame().Controller->Page();
        // Maximised before Escape ends the modal run, so that the saved state and the saved width
        // can be told apart.
        W.SetMaximized(true);
        panel.KeyDown(plat::vk::Escape);
    });
    w.ShowModal();
    EXPECT_TRUE(toolbar);
    EXPECT_EQ(page, 4);
    EXPECT_EQ(host.ModalRuns, std::vector<plat::String> { u"Preview" });
    // Read through a fresh settings object after the window has closed, when its placement has
    // been written.
    plat::TUserSettings s(u"Quillon\\QZPREVIEWFORM");
    EXPECT_EQ(s.ReadString(u"STATE", {}), u"2");
    EXPECT_EQ(s.ReadString(u"WIDTH", {}), u"1200") << "the restored size, not the maximised one";
    EXPECT_EQ(s.ReadString(u"COLUMNMODE", {}), u"0");
}

// The editor core's slot reaches the preview once the unit started.
TEST(PreviewFrame, TheServiceShowsADocumentModally)
{
    TConfigHome config;
    plat::THeadlessHost host;
    // The service's calls take no host, so the global one must be set. It is put back at the end
    // because this host lives only as long as the test.
    plat::IWindowHost* previous = plat::SetWindowHost(&host);
    TStillAnimationThread thread;
    TAnimationThreadOverride useThread { &thread };
    QzPreviewStartup();
    ASSERT_NE(QzPreview, nullptr);
    QzHtmlPanelEnsureStarted();
    TQzDocument source(QzDefaultCanvasClass, false);
    source.Parse(u"<p>one</p>");
    plat::String title;
    // Queued once for two previews: the first uses it up, so title stays "Tree" while ModalRuns
    // lists both.
    host.ModalUsers.push_back([&](plat::THeadlessWindow& W) { title = W.Title; });
    ShowDocumentPreview(&source, u"", u"Tree", 1200, 800);
    QzPreview->ShowHTML(u"<p>report</p>", u"p { color: red }", u"Report", 0, 0);
    EXPECT_EQ(title, u"Tree");
    EXPECT_EQ(host.ModalRuns, (std::vector<plat::String> { u"Tree", u"Report" }));
    plat::SetWindowHost(previous);
}

} // namespace
} // namespace qz::test

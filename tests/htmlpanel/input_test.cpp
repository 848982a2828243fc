// Input: clicks and links, "#id" jumps, word and paragraph selection, the
// wheel and its zoom, keys, hints, the popup menu and find.

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "htmldraw/document/docselection.h"
#include "paneltest.h"
#include "platform/threads/clock.h"

using namespace qz;
using namespace qz::test;

namespace {

// Sends mouse, wheel, key and gesture events to the panel's headless window and reads the result
// back from the panel's offset, scale, selection and menus, or from what the host recorded, such
// as opened addresses. Handlers and settings are mostly in place before the page is shown, and the
// table tests build a new fixture for each row so that no scroll or scale carries over. The float
// hint here draws nothing: it keeps the template, the point and whether it is showing, for the
// hint test to inspect.
class TFakeFloatHint : public IQzFloatHint {
public:
    void Show(int X, int Y, int, int, const plat::String& Template, TQzDocument*, int) override
    {
        Shown = Template;
        At = plat::TPoint(X, Y);
        FShowing = true;
    }
    void Hide(bool) override { FShowing = false; }
    bool Showing() const override { return FShowing; }
    plat::String Shown;
    plat::TPoint At;

private:
    bool FShowing = false;
};

// The heights are part of the tests: the link takes 40 pixels and the filler 600, so the heading
// starts at 640. The second filler leaves enough page below it for the heading to be scrolled near
// the top.
const char16_t* LinkPage = u"<body style='margin:0;font:16px sans-serif'>"
                           u"<a id=l href='#target' style='display:block;height:40px'>jump</a>"
                           u"<div style='height:600px'></div><h2 id=target style='margin:0'>Target</h2>"
                           u"<div style='height:600px'></div></body>";

} // namespace

TEST(PanelInput, ClickHandlerChain)
{
    TPanelFixture f;
    f.Show(LinkPage);
    std::vector<std::string> log;
    // All three handlers write to one list, so their order can be checked as well as their calls.
    f.Panel->OnUrlClick = [&](TElement* e) { log.push_back("url " + plat::StringToUTF8(e->Tag())); };
    f.Panel->OnElementClick = [&](TElement* e) { log.push_back("click " + plat::StringToUTF8(e->Tag())); };
    f.Panel->OnElementClickEx = [&](TElement* e, plat::TMouseButton b, plat::TShiftState) {
        log.push_back("ex " + plat::StringToUTF8(e->Tag()) + (b == plat::mbRight ? " right" : " left"));
    };
    f.Win().Click(10, 10);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "url a");
    EXPECT_EQ(log[1], "click a");
    EXPECT_EQ(log[2], "ex a left");
    log.clear();
    f.Win().MouseDown(plat::mbRight, { plat::ssRight }, 10, 10);
    f.Win().MouseUp(plat::mbRight, {}, 10, 10);
    // A right click may reach only the extended handler; an entry starting with "url" or "click"
    // would mean it was taken for a left click.
    for (const std::string& l : log)
        EXPECT_EQ(l.rfind("ex ", 0), 0u) << l;
    EXPECT_FALSE(log.empty());
    // With these handlers set, the left click on "#target" did not jump. The same click without
    // them, in the next test, scrolls to 630.
    EXPECT_EQ(f.Panel->OffsetY, 0);
}

TEST(PanelInput, AnIdJumpLandsTenPixelsBelowTheTop)
{
    for (bool editor : { false, true }) {
        TPanelFixture f;
        f.Panel->EditorMode = editor;
        f.Show(LinkPage);
        f.Win().Click(10, 10);
        // The heading is at 640 and the jump stops 10 pixels short of it, so the offset is 630. In
        // editor mode a plain click leaves it at 0.
        EXPECT_EQ(f.Panel->OffsetY, editor ? 0 : 640 - 10) << editor;
        if (editor) {
            // In the editor the jump needs Ctrl.
            f.Win().Click(10, 10, { plat::ssCtrl });
            EXPECT_EQ(f.Panel->OffsetY, 630);
        }
    }
}

TEST(PanelInput, LinksOpenThroughTheHostOnlyForSafeSchemes)
{
    struct TCase {
        const char16_t* Href;
        bool Opened;
    } cases[] = {
        { u"https://example.org/", true },
        { u"mailto:a@example.org", true },
        { u"javascript:alert(1)", false },
        { u"file:///etc/passwd", false },
    };
    for (const TCase& c : cases) {
        TPanelFixture f;
        f.Show(u"<body style='margin:0'><a href='" + plat::String(c.Href) + u"' style='display:block;height:40px'>x</a>");
        f.Win().Click(10, 10);
        EXPECT_EQ(f.Host.OpenedURIs.size(), c.Opened ? 1u : 0u) << plat::StringToUTF8(c.Href);
        // A refused link is not silent: exactly one message is shown in place of the opening.
        EXPECT_EQ(f.Host.MessagesShown.size(), c.Opened ? 0u : 1u) << plat::StringToUTF8(c.Href);
    }
}

// A link of a local page opens the file the policy judged, decoded: an
// escaped way out of the folder opens nothing, an escaped name inside it
// opens as the desktop will read it.
TEST(PanelInput, LocalLinksOpenTheFileThePolicyJudged)
{
    // The process id in the name keeps test runs at the same time from sharing a folder.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qzlinks-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "page");
    const std::string page = (dir / "page" / "index.html").string();
    // The first two rows decode to "../secret.txt". The third decodes once to "%2E%2E/secret.txt"
    // and is refused as well. The last file is never created, so being absent is not what gets a
    // link refused; its spaces are escaped again in the opened address and "#part" is kept.
    struct TCase {
        const char16_t* Href;
        std::string Opened; // empty: refused
    } cases[] = {
        { u"%2E%2E/secret.txt", "" },
        { u"..%2Fsecret.txt", "" },
        { u"%252E%252E/secret.txt", "" },
        { u"notes%20and%20more.txt#part", "file://" + (dir / "page").string() + "/notes%20and%20more.txt#part" },
    };
    for (const TCase& c : cases) {
        {
            // The temporary stream is closed at the end of this statement, so the whole page is on
            // disk before the panel reads it.
            std::ofstream(page) << "<body style='margin:0'><a href='" << plat::StringToUTF8(c.Href)
                                << "' style='display:block;height:40px'>x</a>";
        }
        TPanelFixture f;
        // Loading from a file gives the page a folder, against which the relative links are
        // resolved and judged.
        f.Panel->LoadFromFile(plat::UTF8ToString(page));
        f.Panel->SetParent(f.Form.get());
        f.Host.ProcessMessages();
        f.Win().Click(10, 10);
        if (c.Opened.empty())
            EXPECT_TRUE(f.Host.OpenedURIs.empty()) << plat::StringToUTF8(c.Href);
        else {
            ASSERT_EQ(f.Host.OpenedURIs.size(), 1u) << plat::StringToUTF8(c.Href);
            EXPECT_EQ(plat::StringToUTF8(f.Host.OpenedURIs[0]), c.Opened);
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(PanelInput, DragScrollClicksNothingAndClearsActive)
{
    TPanelFixture f;
    f.Show(LinkPage);
    int urls = 0;
    f.Panel->OnUrlClick = [&](TElement*) { ++urls; };
    f.Win().MouseDown(plat::mbLeft, { plat::ssLeft }, 10, 100);
    // Moving from 100 up to 70 with the button held scrolls the page down by the same 30 pixels.
    f.Win().MouseMove({ plat::ssLeft }, 10, 70);
    EXPECT_EQ(f.Panel->OffsetY, 30);
    f.Win().MouseUp(plat::mbLeft, {}, 10, 10);
    EXPECT_EQ(urls, 0);
}

TEST(PanelInput, DoubleAndTripleClicksSelectWordAndParagraph)
{
    // Whether a click counts as the third depends on the time since the last one. A fake clock
    // fixes that interval, so a slow machine cannot change the result.
    auto clock = std::make_shared<plat::TFakeClock>();
    plat::TClockOverride use(clock);
    TPanelFixture f;
    f.Panel->SetEnableSelection(true);
    f.Show(u"<body style='margin:0;font:20px sans-serif'><p style='margin:0'>alpha beta gamma</p><p>next</p></body>");
    f.Win().DoubleClick(5, 8);
    EXPECT_EQ(plat::Trim(f.Panel->Doc()->GetSelectedText()), u"alpha");
    clock->Advance(100);
    // This single click follows the double click soon enough and at the same point to count as the
    // third, and widens the selection from the word to its paragraph but not into "next".
    f.Win().Click(5, 8);
    EXPECT_EQ(plat::Trim(f.Panel->Doc()->GetSelectedText()), u"alpha beta gamma");
}

TEST(PanelInput, WheelScrollsSmoothlyAndCtrlWheelZooms)
{
    TPanelFixture f;
    f.Show(LinkPage);
    f.Win().Wheel({}, -120, 10, 10);
    EXPECT_TRUE(f.Panel->InSmoothScroll());
    // The target is checked and not OffsetY, since the scroll is still under way: one notch of
    // -120 aims 120 pixels further down.
    EXPECT_EQ(f.Panel->TargetYOffset(), 120);
    // A second notch before the first ended adds to the target.
    f.Win().Wheel({}, -120, 10, 10);
    EXPECT_EQ(f.Panel->TargetYOffset(), 240);

    // One notch from 100 changes the scale by 13 either way, but two notches from 200 add 49, so
    // the step is not fixed. The target stops at 20: ten notches down from 21 end there, and from
    // 20 nothing moves.
    struct TCase {
        int From, Delta, Target;
    } cases[] = { { 100, 120, 113 }, { 100, -120, 87 }, { 20, -120, 20 }, { 21, -1200, 20 }, { 200, 240, 249 } };
    for (const TCase& c : cases) {
        TPanelFixture g;
        g.Show(LinkPage);
        g.Panel->SetScale(c.From);
        // Ctrl is marked as held in the host's key state as well as in the event's shift state.
        g.Host.Keys.insert(plat::vk::Control);
        EXPECT_TRUE(g.Win().Wheel({ plat::ssCtrl }, c.Delta, 10, 10));
        EXPECT_EQ(g.Panel->TargetScale(), c.Target) << c.From << " " << c.Delta;
    }
}

TEST(PanelInput, KeyTable)
{
    // An Offset of -1 stands for the bottom of the page, which is worked out from the document and
    // client heights once the page is laid out. End goes there only with Ctrl; alone it leaves the
    // vertical offset at 0.
    struct TCase {
        uint16_t Key;
        plat::TShiftState Shift;
        int Offset, Scale;
    } cases[] = {
        { plat::vk::Next, {}, 200, 100 },
        { plat::vk::Down, {}, 16, 100 },
        { plat::vk::End, { plat::ssCtrl }, -1, 100 },
        { plat::vk::End, {}, 0, 100 },
        { u'0', { plat::ssCtrl }, 0, 100 },
        { plat::vk::Add, { plat::ssCtrl }, 0, 110 },
        { plat::vk::Subtract, { plat::ssCtrl }, 0, 90 },
    };
    for (const TCase& c : cases) {
        TPanelFixture f;
        f.Show(LinkPage);
        f.Win().KeyDown(c.Key, c.Shift);
        EXPECT_EQ(f.Panel->OffsetY, c.Offset < 0 ? f.Panel->GetDocumentHeight() - f.Panel->ClientHeight() : c.Offset) << c.Key;
        EXPECT_EQ(f.Panel->Scale(), c.Scale) << c.Key;
    }
    TPanelFixture f;
    f.Show(LinkPage);
    // A key step takes off 10, which from 15 would give 5; the scale stops at 10 and stays there
    // on the next press. This floor is lower than the 20 of the wheel.
    f.Panel->SetScale(15);
    f.Win().KeyDown(plat::vk::Subtract, { plat::ssCtrl });
    EXPECT_EQ(f.Panel->Scale(), 10);
    f.Win().KeyDown(plat::vk::Subtract, { plat::ssCtrl });
    EXPECT_EQ(f.Panel->Scale(), 10);
    f.Panel->DisableKeyboard = true;
    f.Win().KeyDown(plat::vk::Down);
    EXPECT_EQ(f.Panel->OffsetY, 0);
}

TEST(PanelInput, TitleAndFloatHints)
{
    TPanelFixture f;
    auto* fh = new TFakeFloatHint;
    // The panel owns the hint from here on; the plain pointer is kept for the checks and is good
    // while the panel lives.
    f.Panel->QzFloatHint.reset(fh);
    // The rich hint is escaped in the attribute, and the parser turns it back into markup before
    // the hint receives it. Each block is 50 pixels high, so y 10 hits the first and y 70 the
    // second.
    f.Show(u"<body style='margin:0'><div title='plain hint' style='height:50px'>a</div>"
           u"<div floathint='&lt;b&gt;rich&lt;/b&gt;' style='height:50px'>b</div></body>");
    f.Win().MouseMove({}, 10, 10);
    EXPECT_EQ(f.Win().HintText(), u"plain hint");
    f.Win().MouseMove({}, 10, 70);
    EXPECT_EQ(f.Win().HintText(), u"");
    EXPECT_TRUE(fh->Showing());
    EXPECT_EQ(fh->Shown, u"<b>rich</b>");
    f.Win().MouseLeave();
    EXPECT_FALSE(fh->Showing());
    EXPECT_EQ(f.Panel->HintElement, nullptr);
}

TEST(PanelInput, PopupMenuMarkupAddsItemsOnce)
{
    TPanelFixture f;
    TQzPopupMenu menu;
    menu.Items.push_back({ u"Own item", u"own", u"", 0, -1, nullptr, {} });
    f.Panel->PopupMenu = &menu;
    f.Show(u"<body style='margin:0'><div style='height:80px'>area<popup-menu>"
           u"<item caption='First' name='first' onclick='x' imageindex='3'></item>"
           u"<item caption='Second' name='second'></item></popup-menu></div></body>");
    // The second opening must replace what the first one added. The program's item, a separator
    // and the page's two items make 4; adding them again would give 7.
    for (int i = 0; i < 2; ++i)
        f.Panel->PopupAt(f.Panel->Window()->ClientToScreen(plat::TPoint(10, 10)));
    ASSERT_EQ(menu.Items.size(), 4u);
    EXPECT_EQ(menu.Items[1].Caption, u"-");
    EXPECT_EQ(menu.Items[2].Caption, u"First");
    EXPECT_EQ(menu.Items[2].Name, u"first");
    // The text of the onclick attribute travels in the item's Hint.
    EXPECT_EQ(menu.Items[2].Hint, u"x");
    EXPECT_EQ(menu.Items[2].ImageIndex, 3);
    EXPECT_EQ(menu.Items[3].Tag, QzPanelPopupItemTag);
    // Outside the element nothing of the page is added.
    f.Panel->PopupAt(f.Panel->Window()->ClientToScreen(plat::TPoint(10, 150)));
    EXPECT_EQ(menu.Items.size(), 1u);
}

// A right click opens the program's menu with the page's items, and where
// the program set none, a menu of the page's items alone; an element
// without items opens nothing then.
TEST(PanelInput, RightClickOpensTheMenuWithThePagesItems)
{
    const plat::String page = u"<body style='margin:0'><div style='height:80px'>area<popup-menu>"
                              u"<item caption='First' name='first'></item></popup-menu></div></body>";
    {
        TPanelFixture f;
        TQzPopupMenu menu;
        menu.Items.push_back({ u"Own item", u"own", u"", 0, -1, nullptr, {} });
        f.Panel->PopupMenu = &menu;
        f.Show(page);
        f.Win().MouseDown(plat::mbRight, { plat::ssRight }, 10, 10);
        f.Win().MouseUp(plat::mbRight, {}, 10, 10);
        EXPECT_EQ(f.Panel->ShownPopupMenu(), &menu);
        // The program's item, the separator and the page's one item.
        EXPECT_EQ(menu.Items.size(), 3u);
    }
    TPanelFixture f;
    f.Show(page);
    f.Win().MouseDown(plat::mbRight, { plat::ssRight }, 10, 150);
    f.Win().MouseUp(plat::mbRight, {}, 10, 150);
    EXPECT_EQ(f.Panel->ShownPopupMenu(), nullptr);
    f.Win().MouseDown(plat::mbRight, { plat::ssRight }, 10, 10);
    f.Win().MouseUp(plat::mbRight, {}, 10, 10);
    TQzPopupMenu* shown = f.Panel->ShownPopupMenu();
    ASSERT_NE(shown, nullptr);
    // With no program items there is nothing to divide, so no separator is added.
    ASSERT_EQ(shown->Items.size(), 1u);
    EXPECT_EQ(shown->Items[0].Caption, u"First");
    // A left click leaves the menu alone.
    shown->CloseMenu();
    // The menu was closed first, so a null result here means that the left click opened none.
    f.Win().Click(10, 10);
    EXPECT_EQ(f.Panel->ShownPopupMenu(), nullptr);
}

TEST(PanelInput, FindAndReplaceThroughTheDialog)
{
    TPanelFixture f;
    f.Show(u"<body style='margin:0'><p>one cat, a category, the cat</p></body>");
    f.Panel->FindDialog();
    plat::THeadlessFindDialog* d = f.Host.LastFindDialog;
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->Showing());
    d->UserFind(u"cat", { plat::frDown });
    EXPECT_EQ(f.Panel->Doc()->GetSelectedText(), u"cat");
    const int first = f.Panel->Doc()->Selection->RealStartPos();
    d->UserFind(u"cat", { plat::frDown, plat::frWholeWord });
    // "category" starts 7 characters after the first "cat" and the last "cat" starts 21 after it,
    // so a distance above 10 can only be the last one.
    EXPECT_GT(f.Panel->Doc()->Selection->RealStartPos(), first + 10); // "category" skipped
    d->UserFind(u"dog", { plat::frDown });
    // A search that finds nothing also drops the earlier match from the selection.
    EXPECT_TRUE(f.Panel->Doc()->Selection->Empty());

    f.Panel->ReplaceDialog();
    // The dialog is fetched from the host again, as the replace dialog need not be the one held in
    // d. Without the whole word flag "category" becomes "catsegory", and the inserted "cats" is
    // not searched again, or it would grow a second "s".
    f.Host.LastFindDialog->UserReplace(u"cat", u"cats", { plat::frDown, plat::frReplaceAll });
    EXPECT_EQ(f.Panel->Doc()->Body()->InnerText().find(u"one cats, a catsegory, the cats") != plat::String::npos, true)
        << plat::StringToUTF8(f.Panel->Doc()->Body()->InnerText());
}

// Two fingers zoom from the scale they began at, by the ratio of their
// distances; a step near 100 % snaps to it and none goes below 20 %.
// The steps keep the layout; the end lays the page out again.
TEST(PanelInput, PinchZoomsByTheFingersDistance)
{
    TPanelFixture f;
    f.Show(TallPage(30));
    // Returns what the window answers, which is true when the panel took the gesture.
    const auto zoom = [&f](plat::TGestureFlags Flags, int Distance) {
        plat::TGestureEvent g;
        g.Id = plat::giZoom;
        g.Flags = Flags;
        g.Location = plat::TPoint(100, 100);
        g.Distance = Distance;
        return f.Win().Gesture(g);
    };
    EXPECT_TRUE(zoom({ plat::gfBegin }, 200));
    EXPECT_TRUE(f.Panel->InTouchZoom());
    EXPECT_EQ(f.Panel->Scale(), 100);
    // Each distance is measured against the 200 at the start, not against the step before: 300
    // gives 150, and 500 gives 250 even right after 20. 207 and 193 would be 103.5 and 96.5 and
    // snap to 100, while 190 stays at 95. 20 would be 10 and is raised to 20.
    const struct {
        int Distance, Scale;
    } steps[] = { { 300, 150 }, { 207, 100 }, { 193, 100 }, { 190, 95 }, { 20, 20 }, { 500, 250 } };
    for (const auto& s : steps) {
        EXPECT_TRUE(zoom({}, s.Distance));
        EXPECT_EQ(f.Panel->Scale(), s.Scale) << s.Distance;
        EXPECT_TRUE(f.Panel->InTouchZoom());
    }
    EXPECT_TRUE(zoom({ plat::gfEnd }, 260));
    EXPECT_FALSE(f.Panel->InTouchZoom());
    // The closing event's own distance counts too: 260 over 200 gives 130.
    EXPECT_EQ(f.Panel->Scale(), 130);
    EXPECT_FALSE(f.Panel->Doc()->NeedRecalc());
    // A new pinch starts from where the last one ended.
    zoom({ plat::gfBegin }, 100);
    zoom({}, 50);
    // Half the distance halves the 130 left by the last pinch; starting again from 100 would give
    // 50.
    EXPECT_EQ(f.Panel->Scale(), 65);
}

// On a touch screen the left button's drag does not scroll; a pan that
// begins on a selection handle drags that end of the selection, any other
// pan goes back to the host (which scrolls).
TEST(PanelInput, PanFromASelectionHandleDragsTheSelection)
{
    TPanelFixture f;
    // The fixture already has a panel, made before the host had a touch screen, so a new one is
    // built after the flag is set. TouchScroll is checked before selection is enabled, because
    // enabling it turns drag scrolling off by itself.
    f.Host.Touch = true;
    f.Panel = std::make_unique<TQzPanel>(&f.Host);
    f.Panel->SetBounds(300, 200);
    EXPECT_FALSE(f.Panel->TouchScroll);
    f.Panel->SetEnableSelection(true);
    f.Show(u"<body style='margin:0;font:20px sans-serif'><p style='margin:0'>alpha beta gamma delta</p>" + TallPage(20)
        + u"</body>");
    // A false result means that the panel left the gesture to the host.
    const auto pan = [&f](plat::TGestureFlags Flags, int X, int Y) {
        plat::TGestureEvent g;
        g.Id = plat::giPan;
        g.Flags = Flags;
        g.Location = plat::TPoint(X, Y);
        return f.Win().Gesture(g);
    };
    // Nothing selected: every pan is the host's.
    EXPECT_FALSE(pan({ plat::gfBegin }, 20, 100));
    EXPECT_FALSE(pan({}, 20, 60));
    // The panel did not scroll by itself for a pan it declined.
    EXPECT_EQ(f.Panel->OffsetY, 0);

    // A double tap selects a word and shows the handles.
    f.Win().Click(5, 8, { plat::ssTouch });
    f.Win().MouseDown(plat::mbLeft, { plat::ssLeft, plat::ssDouble, plat::ssTouch }, 5, 8);
    f.Win().MouseUp(plat::mbLeft, { plat::ssTouch }, 5, 8);
    f.Host.ProcessMessages();
    TDocSelection& sel = *f.Panel->Doc()->Selection;
    ASSERT_EQ(plat::Trim(f.Panel->Doc()->GetSelectedText()), u"alpha");
    // The handle's place is read only after the messages have run. The pan starts 3 pixels below
    // the selection's right point, which still counts as on the handle.
    const int hx = int(sel.RightPoint.X), hy = int(sel.RightPoint.Y) + 3;
    // A pan away from the handles is still the host's.
    EXPECT_FALSE(pan({ plat::gfBegin }, 250, 150));
    EXPECT_FALSE(f.Panel->InTouchSelection());
    // From the right handle to the end of "gamma".
    EXPECT_TRUE(pan({ plat::gfBegin }, hx, hy));
    EXPECT_TRUE(f.Panel->InTouchSelection());
    // An estimate from the 20 pixel font, 5 + 172 = 177. Letter widths differ between fonts, so
    // the check below asks only that the selection begins with "alpha beta".
    const float gammaEnd = 5 + 20 * 8.6f;
    EXPECT_TRUE(pan({}, int(gammaEnd), hy));
    EXPECT_TRUE(pan({ plat::gfEnd }, int(gammaEnd), hy));
    EXPECT_FALSE(f.Panel->InTouchSelection());
    const plat::String text = plat::Trim(f.Panel->Doc()->GetSelectedText());
    EXPECT_EQ(text.rfind(u"alpha beta", 0), 0u) << plat::StringToUTF8(text);
    EXPECT_EQ(f.Panel->OffsetY, 0);
}

// The headless window host: what the panel and the canvases rely on when
// no display exists.

#include <gtest/gtest.h>

#include <thread>

#include "platform/host/headless.h"
#include "platform/threads/clock.h"

using namespace plat;

namespace {

// Fills each row with its own colour, so moves show in every pixel.
void PaintRows(TBitmap32& B)
{
    // Down a column the value grows by 7 a row, so after a scroll up by 10 pixel (0, 0) must hold
    // 70, that is 0xFF000046.
    for (int y = 0; y < B.Height(); ++y)
        for (int x = 0; x < B.Width(); ++x)
            B.SetPixel(x, y, 0xFF000000u | uint32_t(y * 7 + x));
}

} // namespace

TEST(HeadlessHost, ScrollMovesPixelsAndInvalidatesOnlyTheStrip)
{
    THeadlessHost host;
    auto w = host.CreateWindow(nullptr, 50, 40);
    auto& hw = static_cast<THeadlessWindow&>(*w);
    hw.Update(); // the first paint (no handler) empties the invalid list
    PaintRows(w->BackBuffer());
    // A copy is needed because ScrollWindow moves the pixels inside the back buffer itself.
    TBitmap32 before;
    before.SetSize(50, 40);
    before.CopyRect(w->BackBuffer(), 0, 0, 50, 40, 0, 0);

    w->ScrollWindow(0, -10, nullptr, true, false); // content up by 10
    // Only rows 0 to 29 have a source 10 rows below; rows 30 to 39 are the uncovered strip, which
    // must be the one invalid rectangle.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 50; x += 7)
            ASSERT_EQ(w->BackBuffer().Pixel(x, y), before.Pixel(x, y + 10)) << x << "," << y;
    ASSERT_EQ(w->InvalidRects().size(), 1u);
    EXPECT_EQ(w->InvalidRects()[0], TRect(0, 30, 50, 40));

    // The strip from the first scroll is still unpainted, so the list may hold more than one
    // rectangle; the loop looks for the new 5-pixel strip, x 45 to 50, among them.
    w->ScrollWindow(-5, 0, nullptr, true, false);
    bool right = false;
    for (const TRect& r : w->InvalidRects())
        right |= r == TRect(45, 0, 50, 40);
    EXPECT_TRUE(right);
}

TEST(HeadlessHost, InvalidRectanglesAndChildrenMoveWithTheContent)
{
    THeadlessHost host;
    auto w = host.CreateWindow(nullptr, 100, 100);
    static_cast<THeadlessWindow&>(*w).Update();
    auto edit = w->CreateControl(hckEdit);
    edit->SetBounds(TRect(10, 50, 60, 70));
    TRect hover(10, 50, 20, 60);
    w->Invalidate(&hover);
    // With the fourth argument false no uncovered strip is added, and with the fifth true the
    // child control moves along: its top goes from 50 to 30.
    w->ScrollWindow(0, -20, nullptr, false, true);
    EXPECT_EQ(edit->Bounds(), TRect(10, 30, 60, 50));
    ASSERT_EQ(w->InvalidRects().size(), 1u);
    // Both where the dirty pixels were and where they are now.
    EXPECT_EQ(w->InvalidRects()[0], TRect(10, 30, 20, 60));
    EXPECT_EQ(w->ControlCount(), 1);
    // Destroying the control takes it off the window's count, so the window keeps no entry for a
    // control that is gone.
    edit.reset();
    EXPECT_EQ(w->ControlCount(), 0);
}

// With a minimum of 0 the bar shows when Max >= Page: 0..99 is 100 positions and fits a page of
// 100, 0..100 is 101 and does not. A shown bar takes 16 pixels, 200 - 16 = 184, and the back
// buffer follows the client width.
TEST(HeadlessHost, ScrollBarsShowByTheRangeRuleAndShrinkTheClientArea)
{
    THeadlessHost host;
    auto w = host.CreateWindow(nullptr, 200, 100);
    w->SetHasScrollBar(true, true);
    int resized = 0;
    w->Events.OnResize = [&](IHostWindow&) { ++resized; };
    struct TCase {
        int Max, Page;
        bool Shows;
    } cases[] = { { 99, 100, false }, { 100, 100, true }, { 500, 100, true }, { 0, 0, true }, { 0, 1, false } };
    for (const TCase& c : cases) {
        w->SetScrollInfo(true, TScrollInfo { 0, c.Max, c.Page, 0, 0 });
        EXPECT_EQ(w->ClientWidth(), c.Shows ? 184 : 200) << c.Max << "/" << c.Page;
        EXPECT_EQ(w->BackBuffer().Width(), w->ClientWidth());
    }
    // The bar already shows when the handler is attached, so the changes are hide at 99/100, show
    // at 100/100 and hide at 0/1. The two cases between leave the width at 184 and raise no
    // resize.
    EXPECT_EQ(resized, 3);
}

TEST(HeadlessHost, PostedMessagesReachLiveWindowsOnly)
{
    THeadlessHost host;
    auto a = host.CreateWindow(nullptr, 10, 10);
    auto b = host.CreateWindow(nullptr, 10, 10);
    std::vector<uint32_t> got;
    // Packs message and parameter into one number, 1027 and 10 giving 1027010. Both windows write
    // to the same list, so a message delivered for the destroyed window would show as 1027030.
    a->Events.OnMessage = [&](IHostWindow&, uint32_t m, uintptr_t, intptr_t l) { got.push_back(m * 1000 + uint32_t(l)); };
    b->Events.OnMessage = a->Events.OnMessage;
    std::thread t([&] {
        a->PostMessage(1027, 0, 10);
        a->PostMessage(1028, 0, 20);
        b->PostMessage(1027, 0, 30);
    });
    // Joining first ensures that all three messages are queued before one is removed and one
    // window destroyed. The handlers run later, inside ProcessMessages on this thread, so the list
    // needs no lock.
    t.join();
    EXPECT_EQ(a->RemovePending(1028), 1);
    b.reset();
    host.ProcessMessages();
    EXPECT_EQ(got, (std::vector<uint32_t> { 1027010 }));
}

TEST(HeadlessHost, TimersFollowTheProcessClock)
{
    auto clock = std::make_shared<TFakeClock>();
    // Installed before the host is made and, being declared earlier, removed only after the host
    // is destroyed, so the host's timers see the fake time throughout.
    TClockOverride use(clock);
    THeadlessHost host;
    int fired = 0;
    const uintptr_t id = host.SetTimer(100, [&] { ++fired; });
    host.ProcessMessages();
    EXPECT_EQ(fired, 0);
    clock->Advance(100);
    host.ProcessMessages();
    // At 199 ms in all the second period is still 1 ms short, so the count stays 1; the next step
    // reaches 200 and fires it.
    clock->Advance(99);
    host.ProcessMessages();
    EXPECT_EQ(fired, 1);
    clock->Advance(1);
    host.ProcessMessages();
    EXPECT_EQ(fired, 2);
    host.KillTimer(id);
    clock->Advance(500);
    host.ProcessMessages();
    EXPECT_EQ(fired, 2);
}

TEST(HeadlessHost, PaintsOnlyWhatIsInvalid)
{
    THeadlessHost host;
    auto w = host.CreateWindow(nullptr, 40, 30);
    std::vector<std::vector<TRect>> painted;
    w->Events.OnPaint = [&](IHostWindow&, const std::vector<TRect>& d) { painted.push_back(d); };
    // A new window starts wholly invalid, so the first pass paints all of 40 x 30.
    host.ProcessMessages();
    TRect r(1, 2, 3, 4);
    w->Invalidate(&r);
    // Invalidating the same rectangle twice must leave one entry, and the second ProcessMessages
    // below finds nothing left to paint: two paints in total.
    w->Invalidate(&r);
    host.ProcessMessages();
    host.ProcessMessages();
    ASSERT_EQ(painted.size(), 2u);
    EXPECT_EQ(painted[0], (std::vector<TRect> { TRect(0, 0, 40, 30) }));
    EXPECT_EQ(painted[1], (std::vector<TRect> { r }));
    w->SetVisible(false);
    w->Invalidate();
    host.ProcessMessages();
    EXPECT_EQ(painted.size(), 2u);
}

TEST(HeadlessHost, ControlsRaiseChangeAndFocusEvents)
{
    THeadlessHost host;
    auto w = host.CreateWindow(nullptr, 100, 100);
    auto a = w->CreateControl(hckEdit);
    auto b = w->CreateControl(hckCombo);
    std::vector<std::string> log;
    a->OnChange = [&] { log.push_back("a change"); };
    a->OnExit = [&] { log.push_back("a exit"); };
    b->OnEnter = [&] { log.push_back("b enter"); };
    b->OnChange = [&] { log.push_back("b change"); };
    a->SetMaxLength(3);
    // The limit of 3 cuts the typed text to "hel". Typing also gives this control the focus, which
    // is why selecting in the other one logs "a exit" before "b enter".
    static_cast<THeadlessControl&>(*a).UserType(u"hello");
    EXPECT_EQ(a->Text(), u"hel");
    b->SetItems({ u"x", u"y" });
    static_cast<THeadlessControl&>(*b).UserSelect(1);
    EXPECT_EQ(b->Text(), u"y");
    // Setting the text picks the item that equals it, here "x" at index 0.
    b->SetText(u"x");
    EXPECT_EQ(b->ItemIndex(), 0);
    EXPECT_EQ(log, (std::vector<std::string> { "a change", "a exit", "b enter", "b change", "b change" }));
    a->SetReadOnly(true);
    static_cast<THeadlessControl&>(*a).UserType(u"zz");
    EXPECT_EQ(a->Text(), u"hel");
}

TEST(HeadlessHost, OpenURISchemes)
{
    // Gets the path without scheme and host, and accepts what lies under /srv/pages/. It is asked
    // for file URIs only: the bare path in the table would pass it, yet is refused for having no
    // scheme.
    auto onlyTmp = [](const String& f) { return f.rfind(u"/srv/pages/", 0) == 0; };
    struct TCase {
        const char16_t* Uri;
        bool Allowed;
    } cases[] = {
        { u"http://example.org/", true },
        { u"HTTPS://example.org/", true },
        { u"mailto:a@example.org", true },
        { u"file:///srv/pages/a.html", true },
        { u"file:///etc/passwd", false },
        { u"file://server/share/a.html", false },
        { u"javascript:alert(1)", false },
        { u"ftp://example.org/", false },
        { u"/srv/pages/a.html", false },
        { u"", false },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(URISchemeAllowed(c.Uri, onlyTmp), c.Allowed) << StringToUTF8(c.Uri);
    // Without a predicate every file URI here is refused, even the one allowed above.
    EXPECT_FALSE(URISchemeAllowed(u"file:///srv/pages/a.html", nullptr));
}

TEST(HeadlessHost, ScriptedDialogsAndServices)
{
    THeadlessHost host;
    host.MessageBoxAnswers = { 6 };
    EXPECT_EQ(host.MessageBox(u"Save?", u"", mbYesNo), 6);
    // The single scripted answer is used up, so the call falls back to 2; both calls are still
    // recorded in MessagesShown.
    EXPECT_EQ(host.MessageBox(u"Again?", u"", mbYesNo), 2);
    EXPECT_EQ(host.MessagesShown.size(), 2u);
    String f;
    host.FileDialogAnswers = { u"a.html" };
    EXPECT_TRUE(host.OpenFileDialog(f, u""));
    EXPECT_EQ(f, u"a.html");
    // The one file answer went to the open dialog, so this one counts as cancelled.
    EXPECT_FALSE(host.SaveFileDialog(f, u""));

    auto d = host.CreateFindDialog(true);
    String seen;
    d->OnReplace = [&](IFindDialog& s) { seen = s.FindText + u">" + s.ReplaceText; };
    d->Execute();
    EXPECT_TRUE(d->Showing());
    // Plays the user's part: it stores both texts and the options in the dialog before raising
    // OnReplace, so the handler can read them from its sender.
    host.LastFindDialog->UserReplace(u"a", u"b", { frReplaceAll });
    EXPECT_EQ(seen, u"a>b");
    EXPECT_TRUE(d->Options.Contains(frReplaceAll));

    host.Clipboard().SetFormats({ { "text/plain", { 'h', 'i' } } });
    EXPECT_TRUE(host.Clipboard().HasFormat("text/plain"));
    EXPECT_FALSE(host.Clipboard().HasFormat("text/html"));
    EXPECT_EQ(host.Clipboard().GetFormat("text/plain").size(), 2u);
}

// The headless host's window placement (moves, the maximised state and the
// bounds it restores), the key preview of a top-level window, and the
// scripted save and page setup dialogs.

#include <gtest/gtest.h>

#include "platform/host/headless.h"

namespace plat {
namespace {

TEST(HeadlessWindowState, MovesAreToldAndMaximisingKeepsTheRestoredBounds)
{
    THeadlessHost host;
    auto top = host.CreateWindow(nullptr, 300, 200);
    auto child = host.CreateWindow(top.get(), 100, 50);
    int moves = 0, childMoves = 0;
    top->Events.OnMove = [&](IHostWindow&) { ++moves; };
    child->Events.OnMove = [&](IHostWindow&) { ++childMoves; };
    // The second, identical call must not raise OnMove again, so callers may set a position
    // repeatedly without causing events.
    top->SetPosition(40, 30);
    top->SetPosition(40, 30);
    child->SetPosition(5, 5);
    EXPECT_EQ(moves, 1) << "a move to where it is already is none";
    EXPECT_EQ(childMoves, 0) << "only top-level windows tell";

    // The bounds become the work area at the window's position, while the old ones are kept aside:
    // 40 + 300 = 340 and 30 + 200 = 230. Leaving the state puts exactly these back.
    top->SetMaximized(true);
    EXPECT_TRUE(top->Maximized());
    EXPECT_EQ(top->BoundsRect(), host.WorkArea(TPoint(40, 30)));
    EXPECT_EQ(top->RestoredBounds(), TRect(40, 30, 340, 230));
    top->SetMaximized(false);
    EXPECT_FALSE(top->Maximized());
    EXPECT_EQ(top->BoundsRect(), TRect(40, 30, 340, 230));
    // A child window ignores the request and stays unmaximised.
    child->SetMaximized(true);
    EXPECT_FALSE(child->Maximized());
}

TEST(HeadlessWindowState, TheTopLevelWindowSeesKeysBeforeItsFocusedChild)
{
    THeadlessHost host;
    auto top = host.CreateWindow(nullptr, 300, 200);
    auto child = host.CreateWindow(top.get(), 100, 50);
    std::vector<std::string> log;
    // The preview handler sits on the parent though the key goes to the child, and its sender is
    // the parent. Setting the key to 0 stops it there, so F1 (112) has no "child 112" entry.
    top->Events.OnKeyPreview = [&](IHostWindow& S, uint16_t& K, TShiftState) {
        log.push_back(&S == top.get() ? "preview " + std::to_string(K) : "wrong window");
        if (K == vk::F1)
            K = 0;
    };
    child->Events.OnKeyDown = [&](IHostWindow&, uint16_t& K, TShiftState) { log.push_back("child " + std::to_string(K)); };
    child->SetFocus();
    auto& c = static_cast<THeadlessWindow&>(*child);
    c.KeyDown('A');
    c.KeyDown(vk::F1);
    EXPECT_EQ(log, (std::vector<std::string> { "preview 65", "child 65", "preview 112" }));
}

TEST(HeadlessWindowState, TheScriptedDialogsAnswerFilterIndexAndPageSetup)
{
    THeadlessHost host;
    String name = u"report";
    int index = 2;
    host.FileDialogAnswers.push_back(u"out.csv");
    host.FilterIndexAnswers.push_back(4);
    // The index goes both ways: 2 is recorded as shown, and the scripted 4 comes back. Filters
    // count from 1 in name and pattern pairs, so 4 is CSV.
    EXPECT_TRUE(host.SaveFileDialog(name, u"*.*|*.*|HTML|*.htm|PDF|*.pdf|CSV|*.csv", index));
    EXPECT_EQ(name, u"out.csv");
    EXPECT_EQ(index, 4);
    EXPECT_EQ(host.FilterIndexShown, std::vector<int> { 2 });
    EXPECT_FALSE(host.SaveFileDialog(name, u"", index)) << "no answer: cancelled";

    TPageSetup setup;
    setup.MarginTop = 10;
    TPageSetup chosen { u"letter", true, 5, 6, 7, 8 };
    // An empty optional scripts a Cancel, which returns false and leaves the caller's setup as it
    // was.
    host.PageSetupAnswers = { chosen, std::nullopt };
    EXPECT_TRUE(host.PageSetupDialog(setup));
    EXPECT_EQ(setup, chosen);
    EXPECT_FALSE(host.PageSetupDialog(setup));
    EXPECT_EQ(setup, chosen) << "Cancel leaves the setup";
    ASSERT_EQ(host.PageSetupShown.size(), 2u);
    // The record holds the setup as passed in: it still says 10 after the first answer overwrote
    // the caller's margins.
    EXPECT_EQ(host.PageSetupShown[0].MarginTop, 10);
}

} // namespace
} // namespace plat

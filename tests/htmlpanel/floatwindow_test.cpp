// The floating HTML window: placement as a table over monitor rectangles,
// the edge hit test, and the state table with its timers on the fake clock.

#include "htmlpanel/htmlpanel.h"
#include "paneltest.h"
#include "platform/threads/clock.h"

using namespace qz;

TEST(FloatPlacement, Table)
{
    struct TCase {
        const char* Name;
        TQzFloatPlacementInput In;
        TQzFloatPlacement Want;
    };
    const plat::TRect mon(0, 0, 1920, 1040);
    auto in = [&](int X, int Y, int CW, float DH) {
        TQzFloatPlacementInput i;
        i.Monitor = mon, i.UserX = X, i.UserY = Y, i.UserWidth = 500, i.UserHeight = 0, i.CW = CW, i.DH = DH;
        i.Animation = fwaSlideDown;
        return i;
    };
    std::vector<TCase> cases;
    cases.push_back({ "fits where asked", in(100, 100, 200, 80), { 100, 100, 202, 82, fwaSlideDown } });
    // Lower half and reaching the bottom: up by min(520, H + 26); the
    // slide turns upwards.
    cases.push_back({ "flips up", in(100, 1000, 200, 80), { 100, 1000 - 108, 202, 82, fwaSlideUp } });
    cases.push_back({ "lower half, fits", in(100, 600, 200, 80), { 100, 600, 202, 82, fwaSlideDown } });
    // Taller than half the monitor less 26: capped and 20 px wider.
    cases.push_back({ "capped", in(100, 10, 200, 900), { 100, 10, 222, 520 - 26, fwaSlideDown } });
    cases.push_back({ "right edge", in(1800, 100, 200, 80), { 1920 - 202, 100, 202, 82, fwaSlideDown } });
    {
        TQzFloatPlacementInput i = in(100, 100, 800, 80);
        i.AutoSize = false; // the width is capped at the request
        cases.push_back({ "fixed width", i, { 100, 100, 502, 82, fwaSlideDown } });
        i.UserHeight = 50; // a fixed height does not reach the client height
        cases.push_back({ "fixed height", i, { 100, 100, 502, 82, fwaSlideDown } });
    }
    {
        TQzFloatPlacementInput i = in(100, 100, 200, 80);
        i.DPI = 192; // Scaled doubles the measures
        cases.push_back({ "192 dpi", i, { 100, 100, 402, 162, fwaSlideDown } });
    }
    {
        TQzFloatPlacementInput i = in(100, 100, 200, 80);
        i.FollowCursor = true, i.Cursor = { 50, 300 }; // left of and below the window
        cases.push_back({ "follows the cursor", i, { 40, 300 - 82 + 10, 202, 82, fwaSlideDown } });
    }
    {
        TQzFloatPlacementInput i = in(2000, 1350, 200, 80); // a second monitor
        i.Monitor = plat::TRect(1920, 0, 3840, 1400);
        cases.push_back({ "second monitor", i, { 2000, 1350 - 108, 202, 82, fwaSlideUp } });
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TQzFloatPlacement r = PlaceFloatWindow(c.In);
        EXPECT_EQ(r.X, c.Want.X);
        EXPECT_EQ(r.Y, c.Want.Y);
        EXPECT_EQ(r.Width, c.Want.Width);
        EXPECT_EQ(r.Height, c.Want.Height);
        EXPECT_EQ(r.Animation, c.Want.Animation);
    }
}

TEST(FloatPlacement, EdgeHitTest)
{
    const plat::TRect b(100, 100, 300, 200);
    const std::pair<plat::TPoint, int> cases[] = { { { 103, 103 }, 13 }, { { 297, 103 }, 14 }, { { 103, 197 }, 16 },
        { { 297, 197 }, 17 }, { { 200, 107 }, 12 }, { { 107, 150 }, 10 }, { { 200, 193 }, 15 }, { { 293, 150 }, 11 },
        { { 200, 108 }, 1 }, { { 150, 150 }, 1 } };
    for (const auto& [p, code] : cases)
        EXPECT_EQ(FloatHitTest(b, p), code) << p.X << "," << p.Y;
}

namespace {

struct TFloatFixture {
    std::shared_ptr<plat::TFakeClock> Clock = std::make_shared<plat::TFakeClock>();
    plat::TClockOverride UseClock { Clock };
    plat::THeadlessHost Host;
    test::TStillAnimationThread Thread;
    TAnimationThreadOverride UseThread { &Thread };
    TQzFloatWindow W { &Host };
    TFloatFixture()
    {
        QzHtmlPanelEnsureStarted();
        Host.Cursor = { 110, 110 }; // over the window
    }
    void Advance(int Ms)
    {
        // Timers fire on the loop in 10-ms steps, as a real loop sees them.
        for (int t = 0; t < Ms; t += 10) {
            Clock->Advance(10);
            Host.ProcessMessages();
        }
    }
    void ShowIt(TQzFloatWindowAnimation A) { W.Show(100, 100, 300, 300, u"<p>float</p>", nullptr, A); }
};

} // namespace

TEST(FloatWindow, BlendFadesInAfterTheDelay)
{
    TFloatFixture f;
    f.ShowIt(fwaBlend);
    EXPECT_EQ(f.W.State(), fwsShowing);
    EXPECT_FALSE(f.W.Form()->Visible());
    plat::IHostWindow* form = f.W.Form();
    f.ShowIt(fwaBlend); // ignored while showing
    EXPECT_EQ(f.W.Form(), form);
    f.Advance(50);
    EXPECT_EQ(f.W.State(), fwsVisible);
    EXPECT_TRUE(f.W.Form()->Visible());
    EXPECT_EQ(f.W.AlphaBlend(), 80);
    EXPECT_TRUE(f.W.FadeRunning());
    f.Advance(110); // 11 steps of 15
    EXPECT_EQ(f.W.AlphaBlend(), 245);
    f.Advance(10);
    EXPECT_EQ(f.W.AlphaBlend(), 255);
    EXPECT_FALSE(f.W.FadeRunning());
    // A show while visible replaces the popup.
    f.ShowIt(fwaNone);
    EXPECT_NE(f.W.Form(), form);
}

TEST(FloatWindow, NoneShowsAt80UntilThePointerEnters)
{
    TFloatFixture f;
    f.ShowIt(fwaNone);
    EXPECT_EQ(f.W.State(), fwsVisible);
    EXPECT_TRUE(f.W.Form()->Visible());
    EXPECT_EQ(f.W.AlphaBlend(), 80);
    static_cast<plat::THeadlessWindow*>(f.W.Panel()->Window())->MouseMove({}, 10, 10);
    EXPECT_EQ(f.W.AlphaBlend(), 255);
    // Slides have no equivalent: shown at once, opaque.
    f.ShowIt(fwaSlideDown);
    EXPECT_EQ(f.W.AlphaBlend(), 255);
    EXPECT_EQ(f.W.State(), fwsVisible);
    EXPECT_FALSE(f.W.Acrylic());
}

TEST(FloatWindow, PointerMonitorHidesAfterTwoTicksAway)
{
    TFloatFixture f;
    f.ShowIt(fwaNone);
    f.Advance(300); // near
    EXPECT_EQ(f.W.State(), fwsVisible);
    f.Host.Cursor = { 1500, 900 };
    f.Advance(300); // away once
    EXPECT_EQ(f.W.State(), fwsVisible);
    f.Advance(300); // away twice: hiding starts
    EXPECT_EQ(f.W.State(), fwsHiding);
    // Coming back within the delay keeps it.
    f.W.PanelMouseEnter();
    EXPECT_EQ(f.W.State(), fwsVisible);
    f.W.Hide(false);
    EXPECT_EQ(f.W.State(), fwsHiding);
    f.Advance(50);
    EXPECT_EQ(f.W.State(), fwsHidden);
    EXPECT_FALSE(f.W.Form()->Visible());
    EXPECT_FALSE(f.W.MonitorRunning());
}

TEST(FloatWindow, HideNearThePointerWaitsForTheLeave)
{
    TFloatFixture f;
    f.ShowIt(fwaNone);
    f.W.Hide(false); // the pointer is over it: only marked
    EXPECT_EQ(f.W.State(), fwsVisible);
    EXPECT_TRUE(f.W.HideOnLeave);
    f.Host.Cursor = { 1500, 900 };
    f.W.PanelMouseLeave();
    EXPECT_EQ(f.W.State(), fwsHiding);
    f.Advance(50);
    EXPECT_EQ(f.W.State(), fwsHidden);
    f.ShowIt(fwaNone);
    f.W.Hide(true);
    EXPECT_EQ(f.W.State(), fwsHidden);
    EXPECT_EQ(f.W.Panel(), nullptr);
}

TEST(FloatWindow, PlacedOnTheHostAsTheFunctionSays)
{
    TFloatFixture f;
    f.Host.WorkAreas = { plat::TRect(0, 0, 1000, 800) };
    f.W.Show(900, 760, 300, 300, u"<div style='width:150px;height:60px'></div>", nullptr, fwaNone);
    const plat::TRect b = f.W.Form()->BoundsRect();
    EXPECT_EQ(b.Right, 1000); // kept inside the right edge
    EXPECT_LT(b.Bottom, 760); // opened above the point
    EXPECT_EQ(f.W.Panel()->Width(), b.Width());
}

TEST(FloatWindow, ServesThePanelsFloatHints)
{
    TFloatFixture f;
    test::TPanelFixture p;
    auto hint = std::make_unique<TQzFloatHintWindow>(&f.Host);
    TQzFloatHintWindow* h = hint.get();
    p.Panel->QzFloatHint = std::move(hint);
    p.Show(u"<span floathint='<b>more</b>' style='display:inline-block;width:80px;height:30px'>x</span>");
    p.Win().MouseMove({}, 10, 10);
    ASSERT_TRUE(h->Showing());
    EXPECT_NE(h->Window.HTML().find(u"<b>more</b>"), plat::String::npos);
}

// A program that installs nothing still gets its float hints: the panel
// makes the floating window the first time one shows.
TEST(FloatWindow, APanelMakesItsOwnFloatHintWindow)
{
    test::TPanelFixture p;
    ASSERT_EQ(p.Panel->QzFloatHint, nullptr);
    p.Show(u"<span floathint='<b>more</b>' style='display:inline-block;width:80px;height:30px'>x</span>");
    p.Win().MouseMove({}, 10, 10);
    auto* h = dynamic_cast<TQzFloatHintWindow*>(p.Panel->QzFloatHint.get());
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->Showing());
    EXPECT_NE(h->Window.HTML().find(u"<b>more</b>"), plat::String::npos);
}

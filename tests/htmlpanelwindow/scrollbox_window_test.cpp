// A box with overflow: auto in a real window: the panel draws its bar, and
// the wheel, the keys, the bar's buttons and its thumb scroll the box (not
// the page); what the screen shows (the root window's capture) equals the
// offscreen picture at the same offset, and clicks land on what shows.

#include <gtest/gtest.h>

#include <string>

#include "htmlpanel/boxscrollbar.h"
#include "panelfixture.h"

using namespace qz;

namespace {

// Twelve rows of 50px in a box 150px high (and a page taller than the
// window, so that a turn meant for the box would show on the page too).
std::string Page()
{
    static const char* colours[] = { "#c00", "#0a0", "#00c", "#cc0", "#0cc", "#c0c", "#800", "#080", "#008", "#880", "#088", "#808" };
    std::string rows;
    for (int i = 0; i < 12; ++i)
        rows += "<a id=r" + std::to_string(i) + " href='#' style='display:block;height:50px;background:" + colours[i] + "'></a>";
    return "<html><body style='margin:0'><div style='height:20px'></div>"
           "<div id=box style='margin-left:20px;width:200px;height:150px;overflow:auto'>"
        + rows + "</div><div style='height:1000px;background:#eee'></div></body></html>";
}

TElement* ById(TQzDocument* Doc, const plat::String& Id)
{
    for (TQzNode* n = Doc ? Doc->NextNode() : nullptr; n; n = n->NextNode())
        if (auto* e = dynamic_cast<TElement*>(n); e && e->GetAttribute(u"id") == Id)
            return e;
    return nullptr;
}

uint32_t Pixel(const plat::TBitmap32& B, int X, int Y) { return B.Pixel(X, Y) | 0xFF000000u; }

class ScrollBoxWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        F = std::make_unique<TWindowFixture>(400, 300, PageText.c_str());
        Box = ById(F->Panel->Doc(), u"box");
        ASSERT_NE(Box, nullptr);
        Bar = F->Panel->BoxBars().BarOf(Box, true);
        ASSERT_NE(Bar, nullptr);
    }
    void TearDown() override { F.reset(); }
    plat::TBitmap32 Screen() { return CaptureScreen(ScreenRectOf(*F->Panel->Window())); }
    // The offscreen picture with the box scrolled to Top.
    plat::TBitmap32 OffscreenAt(int Top)
    {
        return F->Offscreen(0, [&](TQzPanel& p) { ById(p.Doc(), u"box")->SetScrollTop(Top); });
    }
    bool Key(const std::string& Name) { return Xdo("key --delay 40 " + Name); }
    bool Click(int X, int Y) { return Xdo(F->Move(X, Y) + " click 1"); }

    std::string PageText = Page();
    std::unique_ptr<TWindowFixture> F;
    TElement* Box = nullptr;
    TQzBoxScrollBar* Bar = nullptr;
};

} // namespace

TEST_F(ScrollBoxWindow, TheBarShowsOnScreenAsTheOffscreenPictureHasIt)
{
    const plat::TRect b = Bar->BoundsRect(), box = Box->OverflowData()->WindowRect(), t = Bar->ThumbRect();
    ASSERT_TRUE(Bar->Visible());
    // Along the box's right edge, as high as the box; no horizontal bar.
    EXPECT_EQ(b.Right, box.Right);
    EXPECT_EQ(b.Top, box.Top);
    EXPECT_EQ(b.Height(), 150);
    EXPECT_EQ(F->Panel->BoxBars().BarOf(Box, false), nullptr);
    ASSERT_FALSE(t.IsEmpty());
    // The thumb is a quarter of the track: 150 of 600 pixels show.
    EXPECT_NEAR(t.Height(), (150 - 2 * 17) / 4, 1);
    const plat::TBitmap32 shown = Screen();
    ASSERT_FALSE(shown.Empty());
    EXPECT_EQ(Pixel(shown, (b.Left + b.Right) / 2, (t.Top + t.Bottom) / 2), QzBarThumbColor);
    EXPECT_EQ(Pixel(shown, (b.Left + b.Right) / 2, t.Bottom + 20), QzBarTrackColor);
    EXPECT_EQ(Differences(shown, F->Offscreen()), 0);
}

TEST_F(ScrollBoxWindow, TheWheelOverTheBoxScrollsItAndNotThePage)
{
    const plat::TRect box = Box->OverflowData()->WindowRect();
    ASSERT_TRUE(Xdo(F->Move(box.Left + 50, box.Top + 70) + " click 5 click 5"));
    ASSERT_TRUE(PumpUntil([&] { return Box->ScrollTop() > 0; })) << Box->ScrollTop();
    Pump(200);
    EXPECT_EQ(F->Panel->OffsetY, 0);
    EXPECT_EQ(Differences(Screen(), OffscreenAt(Box->ScrollTop())), 0) << Box->ScrollTop();
    // Outside the box the page scrolls.
    ASSERT_TRUE(Xdo(F->Move(300, 100) + " click 5"));
    EXPECT_TRUE(PumpUntil([&] { return F->Panel->OffsetY > 0; }));
}

TEST_F(ScrollBoxWindow, TheBoxTakesTheKeysAfterAClickInItAndThePageAfterOneOutside)
{
    const plat::TRect box = Box->OverflowData()->WindowRect();
    ASSERT_TRUE(Click(box.Left + 50, box.Top + 20));
    const int page = Bar->LargeChange(), end = Bar->Max() - Bar->PageSize();
    ASSERT_GT(end, page);
    struct TStep {
        const char* Key;
        int Top;
    };
    for (const TStep& s : { TStep { "Next", page }, TStep { "Down", page + 16 }, TStep { "End", end }, TStep { "Prior", end - page },
             TStep { "Home", 0 } }) {
        ASSERT_TRUE(Key(s.Key));
        EXPECT_TRUE(PumpUntil([&] { return Box->ScrollTop() == s.Top; }, 1500)) << s.Key << ": " << Box->ScrollTop();
    }
    EXPECT_EQ(F->Panel->OffsetY, 0);
    ASSERT_TRUE(Click(300, 250));
    ASSERT_TRUE(Key("Next"));
    EXPECT_TRUE(PumpUntil([&] { return F->Panel->OffsetY > 0; }));
    EXPECT_EQ(Box->ScrollTop(), 0);
}

TEST_F(ScrollBoxWindow, TheThumbDragsTheButtonsStepAndClicksHitWhatShows)
{
    const plat::TRect b = Bar->BoundsRect(), t0 = Bar->ThumbRect();
    const int x = (b.Left + b.Right) / 2;
    // The thumb dragged 40 pixels down moves the box by as many of its own.
    ASSERT_TRUE(Xdo(F->Move(x, (t0.Top + t0.Bottom) / 2) + " mousedown 1"));
    ASSERT_TRUE(Xdo(F->Move(x, (t0.Top + t0.Bottom) / 2 + 20)));
    ASSERT_TRUE(Xdo(F->Move(x, (t0.Top + t0.Bottom) / 2 + 40) + " mouseup 1"));
    const int room = (b.Height() - 2 * 17) - t0.Height(), free = Bar->Max() - Bar->PageSize();
    EXPECT_TRUE(PumpUntil([&] { return std::abs(Box->ScrollTop() - 40 * free / room) <= 1; })) << Box->ScrollTop();
    EXPECT_NEAR(Bar->ThumbRect().Top - t0.Top, 40, 1);
    EXPECT_FALSE(Bar->Dragging());
    EXPECT_EQ(F->Panel->OffsetY, 0);
    const int top = Box->ScrollTop();
    ASSERT_TRUE(Click(x, b.Bottom - 5));
    EXPECT_TRUE(PumpUntil([&] { return Box->ScrollTop() == top + TQzBoxScrollBar::LineStep; })) << Box->ScrollTop();
    // Off the bar, whose button under the pointer would show lit.
    ASSERT_TRUE(Xdo(F->Move(300, 250)));
    ASSERT_TRUE(PumpUntil([&] { return Bar->HotPart() == spNone; }));
    Pump(100);
    EXPECT_EQ(Differences(Screen(), OffscreenAt(Box->ScrollTop())), 0);
    // The click falls on the row the screen shows there.
    std::vector<plat::String> got;
    F->Panel->OnUrlClick = [&](TElement* e) { got.push_back(e->GetAttribute(u"id")); };
    const plat::TRect box = Box->OverflowData()->WindowRect();
    const int y = box.Top + 75;
    const int row = (y - box.Top + Box->ScrollTop()) / 50;
    ASSERT_TRUE(Click(box.Left + 30, y));
    ASSERT_TRUE(PumpUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got[0], u"r" + plat::UTF8ToString(std::to_string(row)));
}

// Zooming: a scaled page wider than the window gets a horizontal bar; with
// adaptive zoom the text wraps again at the zoomed width instead.
TEST(ZoomWindow, AWiderPageGetsAHorizontalBarAndAdaptiveZoomWrapsAgain)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    const std::string page = "<html><body style='margin:0;font:16px sans-serif'><p id=p style='margin:0'>"
                             "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho sigma"
                             "</p></body></html>";
    for (const bool adaptive : { false, true }) {
        TWindowFixture f(400, 300, page.c_str());
        f.Panel->SetVerticalScrollBar(qsbAuto);
        f.Panel->SetHorizontalScrollBar(qsbAuto);
        f.Panel->SetAdaptiveZoom(adaptive);
        Pump(200);
        TElement* p = ById(f.Panel->Doc(), u"p");
        ASSERT_NE(p, nullptr);
        const float before = p->ContentHeight;
        f.Panel->SetScale(200);
        Pump(400);
        plat::IHostWindow& w = *f.Panel->Window();
        if (adaptive) {
            EXPECT_GT(p->ContentHeight, before * 1.5f) << "the lines wrap at half the width";
            EXPECT_FALSE(plat::ScrollBarShows(w.GetScrollInfo(false)));
        } else {
            EXPECT_TRUE(plat::ScrollBarShows(w.GetScrollInfo(false))) << "the page is twice the window's width";
            ASSERT_TRUE(Xdo(f.Move(200, 150) + " click 7"));
            EXPECT_TRUE(PumpUntil([&] { return f.Panel->OffsetX > 0; }));
        }
    }
}

TEST_F(ScrollBoxWindow, ThePartUnderThePointerLightsUpAsThePanelsOwnBarDoes)
{
    const plat::TRect b = Bar->BoundsRect(), t = Bar->ThumbRect(), more = Bar->MoreButtonRect();
    const int x = (b.Left + b.Right) / 2;
    // The thumb, then the lower button (its corner: the arrow is in the
    // middle), then off the bar: each on the screen as the bar draws it.
    ASSERT_TRUE(Xdo(F->Move(x, (t.Top + t.Bottom) / 2)));
    ASSERT_TRUE(PumpUntil([&] { return Pixel(Screen(), x, (t.Top + t.Bottom) / 2) == QzBarThumbHotColor; }))
        << std::hex << Pixel(Screen(), x, (t.Top + t.Bottom) / 2);
    EXPECT_EQ(Bar->HotPart(), spThumb);
    ASSERT_TRUE(Xdo(F->Move(x, more.Top + 4)));
    ASSERT_TRUE(PumpUntil([&] { return Pixel(Screen(), more.Left + 2, more.Top + 2) == QzBarButtonHotColor; }))
        << std::hex << Pixel(Screen(), more.Left + 2, more.Top + 2);
    EXPECT_EQ(Pixel(Screen(), x, (t.Top + t.Bottom) / 2), QzBarThumbColor);
    ASSERT_TRUE(Xdo(F->Move(b.Left - 60, (t.Top + t.Bottom) / 2)));
    ASSERT_TRUE(PumpUntil([&] { return Pixel(Screen(), more.Left + 2, more.Top + 2) == QzBarTrackColor; }))
        << std::hex << Pixel(Screen(), more.Left + 2, more.Top + 2);
    EXPECT_EQ(Bar->HotPart(), spNone);
    EXPECT_EQ(Differences(Screen(), F->Offscreen()), 0);
    // Nothing scrolled on the way.
    EXPECT_EQ(Box->ScrollTop(), 0);
}

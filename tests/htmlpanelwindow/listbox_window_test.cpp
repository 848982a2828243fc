// A `<select size=…>` in a real window: the panel draws the list box with
// its options where the page leaves room for it, and clicks, keys and the
// wheel pick and scroll as in a list box; what the screen shows (the root
// window's capture) equals the offscreen picture.

#include <gtest/gtest.h>

#include "listprobe.h"
#include "panelfixture.h"
#include "platform/graphics/syscolors.h"
#include "qzutils/colorutils.h"

using namespace qz;

namespace {

// The sizes are what the tests count on: no body margin, a 30px spacer and a 20px left margin put
// the list at (20, 30). Eight options in four rows make it scroll, and the 1000px block makes the
// page taller than the 300px window, so a key or wheel turn that reached the page could move it.
const char* kListPage = "<html><body style='margin:0;font:16px sans-serif'><div style='height:30px'></div>"
                        "<select name=pick size=4 style='margin-left:20px;width:160px'>"
                        "<option value=v1>One</option><option value=v2>Two</option><option value=v3>Three</option>"
                        "<option value=v4>Four</option><option value=v5>Five</option><option value=v6>Six</option>"
                        "<option value=v7>Seven</option><option value=v8>Eight</option></select>"
                        "<div style='height:1000px'></div></body></html>";

// Pixels of R in B that have colour C.
int CountOf(const plat::TBitmap32& B, const plat::TRect& R, uint32_t C)
{
    // Both sides get a full alpha byte before they are compared, so only the RGB part decides.
    int n = 0;
    // The rectangle is clipped to the bitmap: a part outside it, or an empty capture, adds nothing
    // to the count.
    for (int y = std::max(0, R.Top); y < std::min(B.Height(), R.Bottom); ++y)
        for (int x = std::max(0, R.Left); x < std::min(B.Width(), R.Right); ++x)
            n += (B.Pixel(x, y) | 0xFF000000u) == (C | 0xFF000000u);
    return n;
}

// Gives each test a fresh window with the page. Item and List ask the panel anew on every call, so
// their results follow scrolling, while a rectangle kept in a local stays as it was.
class ListBoxWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here leaves out the test body, but TearDown still runs; resetting the empty
        // pointer does nothing.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        F = std::make_unique<TWindowFixture>(400, 300, kListPage);
        ASSERT_EQ(ListCount(*F->Panel), 1u);
        ASSERT_TRUE(PumpUntil([&] { return ProbeList(*F->Panel).Visible; }));
        Pump(200);
    }
    void TearDown() override { F.reset(); }
    plat::TBitmap32 Screen() { return CaptureScreen(ScreenRectOf(*F->Panel->Window())); }
    plat::String Form() { return F->Panel->Doc()->FormValues().Text(); }
    plat::TRect Item(int I) { return ListItemRect(*F->Panel, I); }
    TListProbe List() { return ProbeList(*F->Panel); }
    std::unique_ptr<TWindowFixture> F;
};

} // namespace

TEST_F(ListBoxWindow, ShowsItsOptionsAndABarWhereThePageLeavesRoom)
{
    const TListProbe l = List();
    EXPECT_EQ(l.Bounds.Left, 20);
    EXPECT_EQ(l.Bounds.Top, 30);
    EXPECT_EQ(l.Count, 8);
    EXPECT_TRUE(l.Scrolls);
    const plat::TBitmap32 shown = Screen();
    ASSERT_FALSE(shown.Empty());
    // Each row that shows has dark text on the window colour.
    for (int i = 0; i < 4; ++i) {
        const plat::TRect r = Item(i);
        ASSERT_GT(r.Height(), 10) << i;
        EXPECT_GT(CountOf(shown, r, 0xFF000000u) + CountOf(shown, r, 0xFF101010u), 0) << "row " << i;
    }
    EXPECT_GT(CountOf(shown, l.Thumb, QzBarThumbColor), 0);
    EXPECT_EQ(Differences(shown, F->Offscreen()), 0);
}

TEST_F(ListBoxWindow, AClickPicksAndTheKeysMoveThePickIntoView)
{
    // Taken while the list is unscrolled, so index 1 is the second visible row, the option with
    // value v2.
    const plat::TRect r = Item(1);
    ASSERT_TRUE(Xdo(F->Move(r.Left + 20, (r.Top + r.Bottom) / 2) + " click 1"));
    ASSERT_TRUE(PumpUntil([&] { return Form().find(u"pick=v2") != plat::String::npos; })) << plat::StringToUTF8(Form());
    const uint32_t highlight = ColorToOpaqueARGB(plat::clSystemColor | plat::COLOR_HIGHLIGHT);
    // More than half is enough, since the item's text covers part of the highlight.
    EXPECT_GT(CountOf(Screen(), Item(1), highlight), r.Width() * r.Height() / 2);
    struct TStep {
        const char* Key;
        const char16_t* Value;
    };
    // Each key starts from the pick before it: v2 goes down to v3, End to v8 (index 7), Prior back
    // four rows to index 3, v4, and Home to v1. The order therefore matters.
    for (const TStep& s : { TStep { "Down", u"pick=v3" }, TStep { "End", u"pick=v8" }, TStep { "Prior", u"pick=v4" },
             TStep { "Home", u"pick=v1" } }) {
        ASSERT_TRUE(Xdo(std::string("key ") + s.Key));
        EXPECT_TRUE(PumpUntil([&] { return Form().find(s.Value) != plat::String::npos; }, 1500))
            << s.Key << ": " << plat::StringToUTF8(Form());
        if (std::string(s.Key) == "End") {
            EXPECT_EQ(List().TopOffset, List().MaxTop);
        }
    }
    EXPECT_EQ(List().TopOffset, 0);
    EXPECT_EQ(F->Panel->OffsetY, 0);
    // The offscreen panel has not had these clicks and keys, so the first item is selected there
    // before the pictures are compared.
    EXPECT_EQ(Differences(Screen(), F->Offscreen(0, [](TQzPanel& p) { SelectListItem(p, 0); })), 0);
}

TEST_F(ListBoxWindow, TheWheelScrollsTheListAndNotThePage)
{
    const plat::TRect b = List().Bounds;
    // Button 5 is one wheel notch down.
    ASSERT_TRUE(Xdo(F->Move(b.Left + 30, b.Top + 20) + " click 5"));
    EXPECT_TRUE(PumpUntil([&] { return List().TopOffset > 0; }));
    EXPECT_EQ(F->Panel->OffsetY, 0);
    // The rows moved up: the one now at the top is no longer the first.
    const TListProbe l = List();
    EXPECT_GT(ListItemAt(*F->Panel, b.Left + 30, b.Top + 3), 0);
    // Three pixels below the list's top counts as two pixels into the rows. With an offset of 40
    // and rows 20 high, (40 + 2) / 20 gives item 2.
    EXPECT_EQ(ListItemAt(*F->Panel, b.Left + 30, b.Top + 3), (l.TopOffset + 2) / ListItemRect(*F->Panel, 0).Height());
}

TEST_F(ListBoxWindow, TheBarsPartUnderThePointerLightsUp)
{
    const plat::TRect t = List().Thumb;
    ASSERT_FALSE(t.IsEmpty());
    const int x = (t.Left + t.Right) / 2, y = (t.Top + t.Bottom) / 2;
    // Without this starting count of zero, the later match would not show that the pointer's move
    // lit the thumb.
    EXPECT_EQ(CountOf(Screen(), t, QzBarThumbHotColor), 0);
    ASSERT_TRUE(Xdo(F->Move(x, y)));
    EXPECT_TRUE(PumpUntil([&] { return CountOf(Screen(), t, QzBarThumbHotColor) > t.Width() * t.Height() / 2; }));
    // Over the items the thumb is plain again.
    const plat::TRect r = Item(1);
    ASSERT_TRUE(Xdo(F->Move(r.Left + 20, (r.Top + r.Bottom) / 2)));
    EXPECT_TRUE(PumpUntil([&] { return CountOf(Screen(), t, QzBarThumbHotColor) == 0; }));
    EXPECT_GT(CountOf(Screen(), t, QzBarThumbColor), 0);
    // Hovering alone must not scroll, which also keeps the thumb rectangle taken at the start
    // valid.
    EXPECT_EQ(List().TopOffset, 0);
}

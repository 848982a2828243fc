#include <gtest/gtest.h>

#include <atomic>

#include "htmlani/htmlani.h"
#include "htmlcss/style/elementstyle.h"

namespace qz {
namespace {

TEST(AnimatedColor, ATimeShorterThanOneTickEndsAtTheFirst)
{
    std::atomic<uint32_t> cell { 0 };
    TAnimatedColor a;
    // Without a delay the first 10 ms are shown at the start: already the
    // end.
    a.Start(0xFF000000, 0xFFFF0000, 5, 0, &cell);
    EXPECT_EQ(cell.load(), 0xFFFF0000u);
    EXPECT_FALSE(a.Active());
    // With one, the first tick ends it, the delay notwithstanding.
    a.Start(0xFF000000, 0xFF00FF00, 5, 30, &cell);
    EXPECT_EQ(cell.load(), 0xFF000000u);
    EXPECT_TRUE(a.NextStep(10));
    EXPECT_EQ(cell.load(), 0xFF00FF00u);
    EXPECT_FALSE(a.Active());
    EXPECT_FALSE(a.NextStep(10));
}

TEST(AnimatedColor, MovesOnPremultipliedChannels)
{
    std::atomic<uint32_t> cell { 0 };
    TAnimatedColor a;
    // Without a delay the first 10 ms show at once.
    a.Start(0xFF000000, 0xFFFF0000, 100, 0, &cell);
    EXPECT_EQ(cell.load(), 0xFF1A0000u); // 255 * 10 / 100, rounded
    a.NextStep(40);
    EXPECT_EQ(cell.load(), 0xFF660000u); // 40 ms
    EXPECT_FLOAT_EQ(a.Position, 0.4f);
    // Fading to transparent: once the alpha reaches 1 or 0 the colour bytes
    // are 0, not the red of the start.
    TAnimatedColor fade;
    fade.Start(0xFFFF0000, 0x00FF0000, 100, 0, &cell);
    fade.NextStep(89);
    EXPECT_EQ(cell.load(), 0x1CFF0000u);
    fade.NextStep(11); // 100 ms: the end value itself
    EXPECT_EQ(cell.load(), 0x00FF0000u);
    fade.Start(0xFFFF0000, 0x00FF0000, 1000, 0, &cell);
    fade.NextStep(996); // alpha 255 - 255 * 996 / 1000 = 1
    EXPECT_EQ(cell.load(), 0x01000000u);
}

TEST(AnimatedFloat, DelaySnapAndTinyChanges)
{
    std::atomic<float> cell { -1 };
    TAnimatedFloat a;
    a.Timing = tmLinear;
    a.Start(0, 100, 100, 25, &cell);
    EXPECT_FLOAT_EQ(cell.load(), 0);
    // 25 ms of delay at 10 ms a tick: two ticks wait, the third starts with
    // the 5 ms it overshoots.
    EXPECT_FALSE(a.NextStep(10));
    EXPECT_FALSE(a.NextStep(10));
    EXPECT_TRUE(a.NextStep(10));
    EXPECT_FLOAT_EQ(cell.load(), 5);
    a.NextStep(45);
    EXPECT_FLOAT_EQ(cell.load(), 50);

    // Within 1/200 of the whole change from the end: the end.
    TAnimatedFloat out;
    out.Timing = tmEaseOut;
    out.Start(0, 100, 100, 0, &cell);
    out.NextStep(90);
    EXPECT_FLOAT_EQ(cell.load(), 99);
    out.NextStep(5); // 99.75
    EXPECT_FLOAT_EQ(cell.load(), 100);
    EXPECT_TRUE(out.Active()); // the clock runs to its end all the same
    out.NextStep(10);
    EXPECT_FALSE(out.Active());

    TAnimatedFloat tiny;
    tiny.Start(1, 1.000001f, 500, 0, &cell);
    EXPECT_FALSE(tiny.Active());
    EXPECT_FLOAT_EQ(cell.load(), 1.000001f);
    EXPECT_EQ(plat::StringToUTF8(a.AsString()), "from 0.00 to 100.00, time 100");
}

TEST(Easing, MidpointsAndEnds)
{
    for (TCSSTiming t : { tmEase, tmEaseIn, tmEaseOut, tmEaseInOut, tmLinear }) {
        EXPECT_FLOAT_EQ(CalcEasing(100, 10, 50, 100, t), 60) << int(t);
        EXPECT_FLOAT_EQ(CalcEasing(0, 10, 50, 100, t), 10) << int(t);
    }
    EXPECT_FLOAT_EQ(CalcEasing(50, 10, 50, 100, tmEase), 35);
    EXPECT_FLOAT_EQ(CalcEasing(50, 10, 50, 100, tmEaseInOut), 35);
    EXPECT_FLOAT_EQ(CalcEasing(50, 0, 100, 100, tmEaseIn), 25);
    EXPECT_FLOAT_EQ(CalcEasing(50, 0, 100, 100, tmEaseOut), 75);
    EXPECT_FLOAT_EQ(CalcEasing(25, 0, 100, 100, tmEaseInOut), 6.25f);
}

// A style element that holds a style and nothing else.
class TStyleOnly final : public TStyleElement {
public:
    TBaseElementStyle Style;
    TBaseElementStyle* BaseStyle() override { return &Style; }
    TStyleElement* ParentElement() override { return nullptr; }
    TStyleElement* Container() override { return this; }
    TStyleElement* RootElement() override { return this; }
    float* InnerWidthRef() override { return &W; }
    float* InnerHeightRef() override { return &W; }
    float BoxBorder(TBoxSide) override { return 0; }
    float BoxPadding(TBoxSide) override { return 0; }
    float BoxMargin(TBoxSide) override { return 0; }
    plat::TRectF OuterRect() override { return {}; }
    uint32_t SizeFlags() override { return 0; }
    plat::String StyleTagName() override { return u"div"; }
    bool IgnoreTagCase() override { return true; }
    float W = 0;
};

TEST(AnimatedElement, StepsTheStyleAnimationWhileItHasIterations)
{
    TStyleOnly e;
    TAnimatedElement a;
    a.Element = &e;
    EXPECT_FALSE(a.Active());
    EXPECT_FALSE(a.NextStep(10));
    TCSSAnimation& anim = e.Style.EnsureAnimation();
    anim.Duration = 100;
    anim.IterationCount = 1;
    anim.Steps = { 0, 50, 100 };
    EXPECT_TRUE(a.Active());
    anim.StartStep();
    bool moved = false;
    for (int i = 0; i < 20 && a.Active(); ++i)
        moved = a.NextStep(10) || moved;
    EXPECT_TRUE(moved);
    EXPECT_FALSE(a.Active()); // the one iteration has run
}

} // namespace
} // namespace qz

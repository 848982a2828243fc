// Key-frame lists read from "@keyframes" rules, the step clock of an
// element's animation as the element layer and the animation tick drive it,
// and the timing curves.

#include <gtest/gtest.h>

#include <vector>

#include "../common/comma_locale.h"
#include "htmlcss/style/cssanimation.h"
#include "htmlcss/sheet/csssection.h"
#include "htmlcss/sheet/cssstylesheet.h"

using namespace qz;

TEST(KeyFrames, PercentagesFromTheSelectors)
{
    qztest::CommaLocale comma;
    TCSSStyleSheet sheet;
    sheet.Parse(u"@keyframes k { to {z-index:9} 50% {z-index:1} abc {z-index:2} 150% {z-index:3} 33.3% {z-index:4} "
                u"50% {z-index:5} 12.5%, from {z-index:6} -5% {z-index:7} % {z-index:8} } "
                u"@keyframes other { from {top:0} }");
    ASSERT_TRUE(sheet.KeyFrames);
    const TCSSKeyFrameList* k = sheet.KeyFrames->FindList(u"k");
    ASSERT_TRUE(k);
    EXPECT_EQ(k->Name, u"k");
    // "." is the decimal mark whatever the locale; halves go to even.
    EXPECT_EQ(k->Steps(), (TCSSAnimationSteps { 0, 12, 33, 50, 50, 100 }));
    // A rule with two selectors gives two frames; a percentage given twice
    // keeps the order of the rules.
    EXPECT_EQ(k->Section(0), k->Section(1));
    EXPECT_NE(k->Section(3), k->Section(4));
    TCSSWeightList wl;
    sheet.GetAnimationSelectors(u"k", 3, wl);
    sheet.GetAnimationSelectors(u"k", 4, wl);
    ASSERT_EQ(wl.Count(), 2);
    EXPECT_EQ(wl.Value(0)->Tokens[0].AsFloat(), 1);
    EXPECT_EQ(wl.Value(1)->Tokens[0].AsFloat(), 5);

    EXPECT_EQ(sheet.KeyFrames->FindList(u"other")->Steps(), (TCSSAnimationSteps { 0 }));
    EXPECT_EQ(sheet.KeyFrames->FindList(u"K"), nullptr);
    // Key-frame rules are no rules of the sheet.
    EXPECT_EQ(sheet.Sections().Count(), 0);
}

namespace {

// The element layer's side: after every tick that asks for it the style is
// computed again, which starts the current step and loads its frame.
struct TFrame {
    int Tick; // the tick after which the frame was loaded; 0 before the first
    int Index;
    int StepDuration;
    bool operator==(const TFrame&) const = default;
};

std::vector<TFrame> Drive(TCSSAnimation& A, int Ticks, int StepTime = 100)
{
    std::vector<TFrame> frames;
    const int first = A.StartStep();
    frames.push_back({ 0, first, A.StepDuration });
    for (int tick = 1; tick <= Ticks; ++tick)
        if (A.NextStep(StepTime)) {
            const int index = A.StartStep();
            EXPECT_GE(index, 0);
            EXPECT_LT(index, int(A.Steps.size()));
            frames.push_back({ tick, index, A.StepDuration });
        }
    return frames;
}

TCSSAnimation Animation(TCSSAnimationSteps Steps, int Duration, int IterationCount, int Delay = 0)
{
    TCSSAnimation a;
    a.Steps = std::move(Steps);
    a.Duration = Duration;
    a.IterationCount = IterationCount;
    a.Delay = Delay;
    return a;
}

} // namespace

TEST(AnimationClock, StepsThroughTheFramesOfOneIteration)
{
    TCSSAnimation a = Animation({ 0, 50, 100 }, 1000, 1);
    // Frame 1 is loaded (over half the duration) once the clock moved; frame
    // 2 once more than 50% elapsed; the iteration ends after 1000 ms and the
    // clock then stands still.
    EXPECT_EQ(Drive(a, 40), (std::vector<TFrame> { { 0, 0, 500 }, { 2, 0, 0 }, { 3, 1, 500 }, { 7, 2, 500 } }));
    EXPECT_EQ(a.IterationCount, 0);
    EXPECT_EQ(a.Elapsed, -1);
    EXPECT_FLOAT_EQ(a.ElapsedPercent(), -1);
    EXPECT_FALSE(a.NextStep(100));
}

TEST(AnimationClock, RestartsWhileIterationsAreLeft)
{
    for (int count : { 2, -1 }) {
        SCOPED_TRACE(count);
        TCSSAnimation a = Animation({ 0, 50, 100 }, 1000, count);
        const std::vector<TFrame> frames = Drive(a, 22);
        // The iteration ends at tick 11: frame 0 again, then the same steps
        // from an elapsed time of -1. The last end asks for no computation.
        std::vector<TFrame> expected { { 0, 0, 500 }, { 2, 0, 0 }, { 3, 1, 500 }, { 7, 2, 500 }, { 11, 0, 0 },
            { 12, 0, 0 }, { 13, 1, 500 }, { 18, 2, 500 } };
        if (count < 0)
            expected.push_back({ 22, 0, 0 });
        EXPECT_EQ(frames, expected);
        EXPECT_EQ(a.IterationCount, count == 2 ? 0 : -1);
    }
}

TEST(AnimationClock, DelaysShortStepsAndDegenerateLists)
{
    // The delay runs first; the tick that ends it already counts.
    TCSSAnimation delayed = Animation({ 0, 100 }, 400, 1, 250);
    EXPECT_FALSE(delayed.NextStep(100));
    EXPECT_FALSE(delayed.NextStep(100));
    EXPECT_EQ(delayed.Elapsed, 0);
    EXPECT_FALSE(delayed.NextStep(100));
    EXPECT_EQ(delayed.Elapsed, 100);
    EXPECT_FLOAT_EQ(delayed.ElapsedPercent(), 25);

    // Frames that stop short of 100%: the elapsed time runs past the last
    // frame without leaving the list.
    TCSSAnimation shortList = Animation({ 0, 25, 50 }, 1000, 1);
    const std::vector<TFrame> frames = Drive(shortList, 15);
    EXPECT_EQ(frames.back().Index, 2);
    EXPECT_EQ(frames.back().StepDuration, 250);

    // Step durations of long animations do not overflow.
    TCSSAnimation longOne = Animation({ 0, 100 }, 2000000000, 1);
    EXPECT_EQ(longOne.StartStep(), 0);
    EXPECT_EQ(longOne.StepDuration, 2000000000);

    // Without a duration or a second frame nothing moves.
    struct {
        TCSSAnimationSteps Steps;
        int Duration;
        int StepDuration;
    } cases[] = { { { 0, 100 }, 0, 0 }, { { 50 }, 1000, 1000 }, { {}, 1000, 1000 } };
    for (auto& c : cases) {
        TCSSAnimation a = Animation(c.Steps, c.Duration, 1);
        EXPECT_EQ(a.StartStep(), 0);
        EXPECT_EQ(a.StepDuration, c.StepDuration);
        EXPECT_FALSE(a.NextStep(100));
        EXPECT_EQ(a.Elapsed, 0);
        EXPECT_FLOAT_EQ(a.ElapsedPercent(), 0);
    }
}


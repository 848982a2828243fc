/*
 * Checks when rectangles count as empty, and how a unit's start and stop routines are tied to a
 * count of its users. The unit tests pass in two routines that record their runs in file-level
 * counters, which each of these tests resets first.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/graphics/geometry.h"
#include "platform/core/unitstart.h"

using namespace plat;

TEST(Geometry, EmptyAndInvertedRectangles)
{
    EXPECT_FALSE(TRect(0, 0, 1, 1).IsEmpty());
    EXPECT_TRUE(TRect(5, 0, 5, 10).IsEmpty()); // zero width
    EXPECT_TRUE(TRect(0, 10, 10, 0).IsEmpty()); // inverted
    // Width is right minus left without clamping: 4 - 10 = -6.
    EXPECT_EQ(TRect(10, 0, 4, 3).Width(), -6);
    EXPECT_TRUE(TRectF(0, 0, 0.5f, 0).IsEmpty());
    EXPECT_FALSE(TRectF(0, 0, 0.5f, 0.25f).IsEmpty());
    EXPECT_EQ(TRect(1, 2, 3, 4), TRect(1, 2, 3, 4));
    EXPECT_FALSE(TRect(1, 2, 3, 4) == TRect(1, 2, 3, 5));
}

namespace {
int gStarts = 0, gStops = 0;
bool gFailStart = false;
void CountStart()
{
    // Throws before the increment, so gStarts counts successful starts only.
    if (gFailStart)
        throw std::runtime_error("start failed");
    ++gStarts;
}
void CountStop()
{
    ++gStops;
}
} // namespace

TEST(UnitLifetime, StartsOnFirstAndStopsOnLastCall)
{
    gStarts = gStops = 0;
    TUnitLifetime unit(CountStart, CountStop);
    unit.Startup();
    {
        // The guard raises the count to 2 and drops it back to 1 at the end of the block, so the
        // stop routine does not run yet.
        TUnitStartGuard guard(unit);
        EXPECT_EQ(unit.StartCount(), 2);
    }
    EXPECT_EQ(gStarts, 1);
    EXPECT_EQ(gStops, 0);
    unit.Shutdown();
    unit.Shutdown(); // more shutdowns than starts are ignored
    EXPECT_EQ(gStops, 1);
    EXPECT_EQ(unit.StartCount(), 0);
    unit.Startup(); // a unit can start again after it stopped
    EXPECT_EQ(gStarts, 2);
    unit.Shutdown();
}

TEST(UnitLifetime, FailedStartLeavesTheUnitStopped)
{
    gStarts = gStops = 0;
    TUnitLifetime unit(CountStart, CountStop);
    gFailStart = true;
    EXPECT_THROW(unit.Startup(), std::runtime_error);
    gFailStart = false;
    EXPECT_EQ(unit.StartCount(), 0);
    unit.Startup();
    EXPECT_EQ(gStarts, 1);
    // A single shutdown reaches the stop routine, which shows that the failed start left nothing
    // in the count.
    unit.Shutdown();
    EXPECT_EQ(gStops, 1);
}

// Calls nested deeper than the thread's stack allows, going on on fresh
// stacks as theirs runs out.

#include <gtest/gtest.h>

#include <stdexcept>

#include "qzutils/stackroom.h"

using namespace qz;

namespace {

constexpr size_t kMargin = 64 << 10;
constexpr size_t kStack = 1 << 20;

// Each level keeps a buffer on the stack, as a layout level keeps its
// state: a million levels need far more than a thread's 8 MB.
int64_t Sum(int Level, int Depth)
{
    if (!StackRoomLeft(kMargin)) {
        int64_t sum = 0;
        CallOnFreshStack(kStack, [&] { sum = Sum(Level, Depth); });
        return sum;
    }
    volatile char frame[256];
    frame[0] = char(Level);
    const int64_t below = Level == Depth ? 0 : Sum(Level + 1, Depth);
    // Read after the call, so that the frame lives through it.
    return frame[0] == char(Level) ? Level + below : -1;
}

void ThrowAt(int Level, int Depth)
{
    if (!StackRoomLeft(kMargin))
        return CallOnFreshStack(kStack, [&] { ThrowAt(Level, Depth); });
    volatile char frame[256];
    frame[0] = char(Level);
    if (Level == Depth)
        throw std::runtime_error("deep");
    ThrowAt(Level + 1, Depth);
    frame[1] = frame[0];
}

} // namespace

TEST(StackRoom, NestingGoesOnOnFreshStacks)
{
    constexpr int kDepth = 1000000;
    EXPECT_EQ(Sum(1, kDepth), int64_t(kDepth) * (kDepth + 1) / 2);
    // Back on the thread's own stack, with its room as before.
    EXPECT_TRUE(StackRoomLeft(kMargin));
}

TEST(StackRoom, AnExceptionComesOutThroughTheStacks)
{
    // Deeper than a thread's stack holds.
    EXPECT_THROW(ThrowAt(0, 50000), std::runtime_error);
    bool ran = false;
    CallOnFreshStack(kStack, [&] { ran = true; });
    EXPECT_TRUE(ran);
}

// Every test of the program starts with the animation thread that never
// ticks installed: documents are stepped by hand (Animate) unless a test
// installs a running thread of its own.

#include "docs.h"

namespace qz::test {

TManualAnimationThread& ManualAnimationThread()
{
    static TManualAnimationThread thread;
    return thread;
}

namespace {

class TManualAnimationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { SetAnimationThread(&ManualAnimationThread()); }
    void TearDown() override { SetAnimationThread(nullptr); }
};

const ::testing::Environment* const gEnvironment
    = ::testing::AddGlobalTestEnvironment(new TManualAnimationEnvironment);

} // namespace

} // namespace qz::test

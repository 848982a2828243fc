#include "htmlani/animationthread.h"

#include <atomic>

namespace qz {

namespace {

std::atomic<IQzAnimationThread*>& Installed()
{
    static std::atomic<IQzAnimationThread*> thread { nullptr };
    return thread;
}

} // namespace

IQzAnimationThread* AnimationThread()
{
    return Installed().load();
}

void SetAnimationThread(IQzAnimationThread* Thread)
{
    Installed().store(Thread);
}

} // namespace qz

/*
 * Implements an event as a flag under a mutex with a condition variable, waited on through the
 * process's clock so that time-outs follow it.
 */
#include "platform/threads/syncobjs.h"

#include "platform/threads/clock.h"

namespace plat {

TEvent::TEvent(bool manualReset, bool initialState)
    : FManualReset(manualReset)
    , FSignaled(initialState)
{
}

void TEvent::SetEvent()
{
    std::lock_guard<std::mutex> g(FLock);
    // Signals do not add up: two calls before any wait release one waiter of an auto-reset event.
    FSignaled = true;
    if (FManualReset)
        FCv.notify_all();
    else
        FCv.notify_one();
}

void TEvent::ResetEvent()
{
    std::lock_guard<std::mutex> g(FLock);
    FSignaled = false;
}

TWaitResult TEvent::WaitFor(int64_t timeoutMs)
{
    std::shared_ptr<TClock> clock = CurrentClock();
    std::unique_lock<std::mutex> lock(FLock);
    const bool signaled = clock->WaitUntil(lock, FCv, DeadlineAfter(*clock, timeoutMs), [this] { return FSignaled; });
    if (!signaled)
        return TWaitResult::wrTimeout;
    if (!FManualReset)
        FSignaled = false;
    return TWaitResult::wrSignaled;
}

} // namespace plat

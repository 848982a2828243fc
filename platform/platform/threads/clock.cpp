#include "platform/threads/clock.h"

#include <algorithm>
#include <thread>

namespace plat {

TClockTime TSteadyClock::Now() const
{
    return std::chrono::duration_cast<TClockTime>(std::chrono::steady_clock::now().time_since_epoch());
}

bool TSteadyClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TClockTime deadline,
                             const std::function<bool()>& done)
{
    if (deadline == ClockNever) {
        cv.wait(lock, done);
        return true;
    }
    const std::chrono::steady_clock::time_point at(std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline));
    return cv.wait_until(lock, at, done);
}

TFakeClock::TFakeClock(TClockTime start)
    : FNow(start.count())
{
}

// Callers hold the clock (a shared pointer) for as long as they wait on it,
// so no wait is left when it goes.
TFakeClock::~TFakeClock() = default;

bool TFakeClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TClockTime deadline,
                           const std::function<bool()>& done)
{
    TWaiter self { deadline, lock.mutex(), &cv };
    // The waiter joins and leaves the list without its own mutex, which
    // Advance takes inside FLock. Advance moves the time before it takes that
    // mutex, so a waiter that checks the time under its mutex either sees the
    // new time or is already waiting when the notification comes. The answer
    // is only given under the caller's lock: what `done` saw before the lock
    // was let go to leave the list may have changed since.
    for (;;) {
        if (done())
            return true;
        if (Due(self))
            return false;
        lock.unlock();
        {
            std::lock_guard<std::mutex> g(FLock);
            FWaiters.push_back(&self);
            FChanged.notify_all();
        }
        lock.lock();
        while (!done() && !Due(self))
            cv.wait(lock);
        lock.unlock();
        {
            std::lock_guard<std::mutex> g(FLock);
            FWaiters.erase(std::find(FWaiters.begin(), FWaiters.end(), &self));
            FChanged.notify_all();
        }
        lock.lock();
    }
}

void TFakeClock::Wake(bool (TFakeClock::*which)(const TWaiter&) const)
{
    for (TWaiter* w : FWaiters)
        if ((this->*which)(*w)) {
            std::lock_guard<std::mutex> m(*w->Mutex);
            w->Cv->notify_all();
        }
}

bool TFakeClock::AnyDue() const
{
    return std::any_of(FWaiters.begin(), FWaiters.end(), [this](const TWaiter* w) { return Due(*w); });
}

void TFakeClock::Advance(std::chrono::milliseconds ms)
{
    std::unique_lock<std::mutex> g(FLock);
    FNow += std::chrono::duration_cast<TClockTime>(ms).count();
    Wake(&TFakeClock::Due);
    FChanged.wait(g, [this] { return !AnyDue(); });
}

void TFakeClock::Replaced()
{
    std::unique_lock<std::mutex> g(FLock);
    FReleased = true;
    Wake(&TFakeClock::Due);
    FChanged.wait(g, [this] { return FWaiters.empty(); });
}

bool TFakeClock::WaitForWaiters(size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> g(FLock);
    return FChanged.wait_for(g, timeout, [&] { return FWaiters.size() >= count; });
}

size_t TFakeClock::Waiters() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FWaiters.size();
}

namespace {

struct TClockHolder {
    std::mutex Lock;
    std::shared_ptr<TClock> Steady = std::make_shared<TSteadyClock>();
    std::shared_ptr<TClock> Current = Steady;
};

// Never freed: threads may still read the clock while the process ends.
TClockHolder& Holder()
{
    static TClockHolder* holder = new TClockHolder;
    return *holder;
}

} // namespace

std::shared_ptr<TClock> CurrentClock()
{
    TClockHolder& h = Holder();
    std::lock_guard<std::mutex> g(h.Lock);
    return h.Current;
}

std::shared_ptr<TClock> SetClock(std::shared_ptr<TClock> clock)
{
    TClockHolder& h = Holder();
    std::lock_guard<std::mutex> g(h.Lock);
    std::shared_ptr<TClock> previous = std::move(h.Current);
    h.Current = clock ? std::move(clock) : h.Steady;
    return previous;
}

TClockOverride::TClockOverride(std::shared_ptr<TClock> clock)
    : FPrevious(SetClock(std::move(clock)))
{
}

TClockOverride::~TClockOverride()
{
    std::shared_ptr<TClock> replaced = SetClock(std::move(FPrevious));
    replaced->Replaced();
}

int64_t GetTickCountMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(CurrentClock()->Now()).count();
}

TClockTime DeadlineAfter(const TClock& clock, int64_t ms)
{
    if (ms < 0)
        return ClockNever;
    const TClockTime now = clock.Now();
    if (ms >= std::chrono::duration_cast<std::chrono::milliseconds>(ClockNever - now).count())
        return ClockNever;
    return now + std::chrono::milliseconds(ms);
}

void Sleep(int64_t ms)
{
    if (ms <= 0) {
        std::this_thread::yield();
        return;
    }
    std::shared_ptr<TClock> clock = CurrentClock();
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(m);
    clock->WaitUntil(lock, cv, DeadlineAfter(*clock, ms), [] { return false; });
}

} // namespace plat

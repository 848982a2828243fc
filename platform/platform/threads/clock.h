#pragma once
// The steady clock that every timed wait of the library reads: sleeps,
// timed event waits, tick counts of animation and console timers. The
// process uses the system's monotonic clock until a test installs a fake
// one, which only moves when told to:
//
//     auto clock = std::make_shared<plat::TFakeClock>();
//     plat::TClockOverride use(clock);
//     ... start a thread that sleeps 10 ms per tick ...
//     clock->WaitForWaiters(1); // the thread has gone to sleep
//     clock->Advance(10);       // it wakes, sees 10 ms gone by ...
//     clock->WaitForWaiters(1); // ... and has finished its tick
//
// Timed waits go through TClock::WaitUntil with the waiter's own mutex and
// condition variable, so that a fake clock can wake them when its time
// passes their deadline and a signal still wakes them at once.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {

// Time since the clock's own start.
using TClockTime = std::chrono::nanoseconds;
// The deadline of a wait without a time-out.
inline constexpr TClockTime ClockNever = TClockTime::max();

class TClock {
public:
    virtual ~TClock() = default;
    virtual TClockTime Now() const = 0;
    // Waits (with `lock` held on entry and on return) until `done` holds or
    // the clock reaches `deadline`; gives back `done()`.
    virtual bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TClockTime deadline,
                           const std::function<bool()>& done)
        = 0;
    // The clock stops being the process's clock (see TFakeClock).
    virtual void Replaced() {}
};

// The system's monotonic clock.
class TSteadyClock final : public TClock {
public:
    TClockTime Now() const override;
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TClockTime deadline,
                   const std::function<bool()>& done) override;
};

// A clock for tests: its time moves only through Advance. A wait whose
// deadline the time reaches is woken, and Advance returns only after every
// such wait has seen the new time and left, so a test knows that the woken
// threads are running again when it goes on.
class TFakeClock final : public TClock {
public:
    explicit TFakeClock(TClockTime start = TClockTime::zero());
    ~TFakeClock() override;
    TFakeClock(const TFakeClock&) = delete;
    TFakeClock& operator=(const TFakeClock&) = delete;

    TClockTime Now() const override { return TClockTime(FNow.load()); }
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TClockTime deadline,
                   const std::function<bool()>& done) override;
    // Ends every wait as if its deadline had come; later waits end at once
    // (a clock taken out of use must not hold threads back).
    void Replaced() override;

    void Advance(std::chrono::milliseconds ms);
    void Advance(int64_t ms) { Advance(std::chrono::milliseconds(ms)); }
    // Waits, in real time up to `timeout`, until at least `count` waits
    // are pending on this clock; false on time-out.
    bool WaitForWaiters(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    size_t Waiters() const;

private:
    struct TWaiter {
        TClockTime Deadline;
        std::mutex* Mutex;
        std::condition_variable* Cv;
    };
    bool Due(const TWaiter& w) const { return FReleased || w.Deadline <= Now(); }
    void Wake(bool (TFakeClock::*which)(const TWaiter&) const);
    bool AnyDue() const;

    std::atomic<int64_t> FNow;
    // Guards the waiter list. Lock order: FLock, then a waiter's mutex;
    // waiters join and leave the list with their own mutex released.
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<TWaiter*> FWaiters;
    std::atomic<bool> FReleased { false };
};

// The process's clock (TSteadyClock unless replaced).
std::shared_ptr<TClock> CurrentClock();
// Replaces the process's clock (nullptr: the system clock again) and gives
// back the clock it replaced. Install a clock before the threads that should
// follow it start waiting: a wait keeps the clock it began with.
std::shared_ptr<TClock> SetClock(std::shared_ptr<TClock> clock);

// Installs a clock for as long as it lives; then puts the previous one back
// and tells the replaced clock (which releases a fake clock's waits).
class TClockOverride {
public:
    explicit TClockOverride(std::shared_ptr<TClock> clock);
    ~TClockOverride();
    TClockOverride(const TClockOverride&) = delete;
    TClockOverride& operator=(const TClockOverride&) = delete;

private:
    std::shared_ptr<TClock> FPrevious;
};

// Milliseconds of the process's clock (the system tick count, the
// performance counter read in milliseconds).
int64_t GetTickCountMs();
// Sleeps on the process's clock; 0 yields the processor.
void Sleep(int64_t ms);
// The deadline `ms` milliseconds from now on `clock`; a negative `ms` is
// no deadline (ClockNever).
TClockTime DeadlineAfter(const TClock& clock, int64_t ms);

} // namespace plat

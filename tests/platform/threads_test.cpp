// Threads, the main thread's queue, the clocks and the synchronisation
// objects. Time only moves through the fake clock here, so no test sleeps.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/platform.h"

using namespace plat;

namespace {

// A thread whose body the test gives.
class TBodyThread : public TThread {
public:
    TBodyThread(String name, std::function<void(TBodyThread&)> body)
        : TThread(std::move(name))
        , FBody(std::move(body))
    {
    }
    // Ends the thread while FBody still lives: Execute uses it, and the base class's destructor
    // runs only after it is destroyed.
    ~TBodyThread() override { TerminateAndWait(); }
    using TThread::Queue;
    using TThread::Sleep;
    using TThread::Synchronize;

protected:
    void Execute() override { FBody(*this); }

private:
    std::function<void(TBodyThread&)> FBody;
};

// Pumps the main thread's queue until `done` holds.
template <class F> void PumpUntil(F done)
{
    // There is no time limit, so the condition must come to hold. An empty queue only yields, to
    // let the other threads go on.
    while (!done())
        if (!PumpMainThread())
            std::this_thread::yield();
}

class FakeClockTest : public ::testing::Test {
protected:
    // Declared before FUse, which is built from it. FUse is destroyed first in turn and so ends
    // the override before the fixture lets go of the clock.
    std::shared_ptr<TFakeClock> FClock = std::make_shared<TFakeClock>();
    TClockOverride FUse { FClock };
};

} // namespace

TEST(MainThreadQueue, RunsOnlyWhenPumpedInOrderOnThePumpingThread)
{
    std::vector<std::string> ran;
    std::vector<bool> onMain;
    auto post = [&](std::string tag) {
        // The tag is captured by value, as the parameter is gone when the call runs. The vectors
        // need no lock, since the posting threads only queue and the pump alone touches them.
        QueueOnMainThread([&, tag] {
            ran.push_back(tag);
            onMain.push_back(IsMainThread());
            if (tag == "m1")
                QueueOnMainThread([&] { ran.push_back("late"); });
        });
    };
    std::thread a([&] {
        post("a1");
        post("a2");
    });
    // Joined before b starts, which fixes the expected order.
    a.join();
    std::thread b([&] { post("b1"); });
    b.join();
    post("m1");
    EXPECT_TRUE(ran.empty());

    EXPECT_TRUE(PumpMainThread());
    EXPECT_EQ(ran, (std::vector<std::string> { "a1", "a2", "b1", "m1" }));
    EXPECT_EQ(onMain, std::vector<bool>(4, true));
    // Queued while pumping: waits for the next pump.
    EXPECT_TRUE(PumpMainThread());
    EXPECT_EQ(ran.back(), "late");
    EXPECT_FALSE(PumpMainThread());
}

TEST(MainThreadQueue, RunOnMainThreadRunsAtOnceOnItAndWaitsElsewhere)
{
    bool direct = false;
    RunOnMainThread([&] { direct = true; });
    EXPECT_TRUE(direct);

    std::atomic<bool> done { false };
    bool ranOnMain = false;
    String error;
    std::thread worker([&] {
        // Waits until the main thread has run the call. An error raised there comes back to this
        // thread, where the catch below takes it.
        RunOnMainThread([&] { ranOnMain = IsMainThread(); });
        try {
            RunOnMainThread([] { throw EConvertError(u"bad value"); });
        } catch (const EConvertError& e) {
            error = e.Message();
        }
        done = true;
    });
    PumpUntil([&] { return done.load(); });
    worker.join();
    EXPECT_TRUE(ranOnMain);
    EXPECT_EQ(error, u"bad value");
}

TEST(MainThreadQueue, ErrorsAndWithdrawnCalls)
{
    std::vector<int> ran;
    int owner = 0;
    QueueOnMainThread([&] { ran.push_back(1); });
    QueueOnMainThread([] { throw EConvertError(u"queued"); });
    QueueOnMainThread([&] { ran.push_back(2); }, &owner);
    QueueOnMainThread([&] { ran.push_back(3); });
    // The error leaves the pump in the second call. The two after it stay queued, and the owner's
    // address then serves as the key to withdraw one of them.
    EXPECT_THROW(PumpMainThread(), EConvertError);
    EXPECT_EQ(ran, std::vector<int> { 1 });
    // The calls after the one that raised are still queued, less the withdrawn.
    EXPECT_EQ(RemoveQueuedCalls(&owner), 1u);
    EXPECT_EQ(RemoveQueuedCalls(&owner), 0u);
    EXPECT_TRUE(PumpMainThread());
    EXPECT_EQ(ran, (std::vector<int> { 1, 3 }));

    bool raised = false;
    std::thread other([&] {
        try {
            PumpMainThread();
        } catch (const EThread&) {
            raised = true;
        }
    });
    other.join();
    EXPECT_TRUE(raised);
}

TEST(MainThreadQueue, WakeupIsCalledForEveryQueuedCall)
{
    std::atomic<int> wakeups { 0 };
    SetMainThreadWakeup([&] { ++wakeups; });
    std::thread t([] { QueueOnMainThread([] {}); });
    t.join();
    QueueOnMainThread([] {});
    // The wakeup holds a reference to the counter and must be cleared before that goes. The pump
    // at the end empties the queue for the tests that follow.
    SetMainThreadWakeup(nullptr);
    EXPECT_EQ(wakeups, 2);
    PumpMainThread();
}

TEST(Thread, NameStartTerminateAndFatalException)
{
    String seen;
    TBodyThread named(u"QzImageLoader", [&](TBodyThread&) { seen = CurrentThreadName(); });
    EXPECT_FALSE(named.Started());
    named.WaitFor(); // never started: returns at once
    named.Start();
    EXPECT_THROW(named.Start(), EThread);
    named.WaitFor();
    EXPECT_EQ(seen, u"QzImageLoader");
    EXPECT_TRUE(named.Finished());
    EXPECT_FALSE(named.FatalException());

    // The system keeps 15 bytes of a name.
    TBodyThread longName(u"AVeryLongThreadName", [&](TBodyThread&) { seen = CurrentThreadName(); });
    longName.Start();
    longName.WaitFor();
    EXPECT_EQ(seen, u"AVeryLongThread");

    bool selfWait = false;
    TBodyThread failing(u"failing", [&](TBodyThread& self) {
        try {
            // A thread that waits for itself could never end, so WaitFor raises instead.
            self.WaitFor();
        } catch (const EThread&) {
            selfWait = true;
        }
        // Leaves the body and is kept in FatalException; WaitFor does not raise it.
        throw EConvertError(u"worker failed");
    });
    failing.Start();
    failing.WaitFor();
    EXPECT_TRUE(selfWait);
    ASSERT_TRUE(failing.FatalException());
    EXPECT_THROW(std::rethrow_exception(failing.FatalException()), EConvertError);
}

TEST_F(FakeClockTest, TerminateEndsTheThreadsSleepAtOnce)
{
    std::atomic<int> passes { 0 };
    TBodyThread t(u"sleeper", [&](TBodyThread& self) {
        while (!self.Terminated()) {
            ++passes;
            self.Sleep(60'000);
        }
    });
    t.Start();
    // Without this the thread might be terminated before its first pass, and passes would be 0.
    ASSERT_TRUE(FClock->WaitForWaiters(1));
    t.TerminateAndWait(); // the fake time never moved
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(FClock->Waiters(), 0u);
}

TEST(Thread, WaitForOnTheMainThreadRunsTheThreadsSynchronize)
{
    // The main thread waits without pumping; WaitFor pumps for it.
    bool ranOnMain = false;
    // Synchronize holds the thread until the main thread runs the call, so a WaitFor that did not
    // pump would wait forever.
    TBodyThread t(u"sync", [&](TBodyThread& self) { self.Synchronize([&] { ranOnMain = IsMainThread(); }); });
    t.Start();
    t.WaitFor();
    EXPECT_TRUE(ranOnMain);
}

TEST(Thread, QueuedCallsGoWithTheThreadObject)
{
    bool ran = false;
    {
        TBodyThread t(u"queue", [&](TBodyThread& self) { self.Queue([&] { ran = true; }); });
        t.Start();
        while (!t.Finished()) // not WaitFor, which would pump
            std::this_thread::yield();
    }
    EXPECT_FALSE(PumpMainThread());
    EXPECT_FALSE(ran);
}

TEST_F(FakeClockTest, DrivesATickingThreadDeterministically)
{
    std::mutex m;
    std::vector<int64_t> ticks;
    // Declared after m and ticks, so t is destroyed first and its thread has ended before they go.
    TBodyThread t(u"QZAnimation", [&](TBodyThread& self) {
        while (!self.Terminated()) {
            {
                // Held for the push alone: were it kept through Sleep, seen would block until the
                // time moved.
                std::lock_guard<std::mutex> g(m);
                ticks.push_back(GetTickCountMs());
            }
            self.Sleep(10);
        }
    });
    auto seen = [&] {
        std::lock_guard<std::mutex> g(m);
        return ticks;
    };
    t.Start();
    // A sleeping thread has already stored its tick, so this wait makes the reads below certain.
    ASSERT_TRUE(FClock->WaitForWaiters(1));
    EXPECT_EQ(seen(), std::vector<int64_t> { 0 });

    FClock->Advance(9); // short of the deadline: nobody wakes
    EXPECT_EQ(FClock->Waiters(), 1u);
    EXPECT_EQ(seen(), std::vector<int64_t> { 0 });

    FClock->Advance(1);
    ASSERT_TRUE(FClock->WaitForWaiters(1));
    EXPECT_EQ(seen(), (std::vector<int64_t> { 0, 10 }));

    // A long pause is one late tick, not several.
    FClock->Advance(25);
    ASSERT_TRUE(FClock->WaitForWaiters(1));
    // The sleep begun at 10 was due at 20, but the time went from 10 to 35 in one step, so the
    // thread wakes once and reads 35.
    EXPECT_EQ(seen(), (std::vector<int64_t> { 0, 10, 35 }));
}

TEST_F(FakeClockTest, TimedEventWait)
{
    TEvent event;
    std::atomic<int> result { -1 };
    std::atomic<int64_t> at { -1 };
    auto waitOnce = [&] {
        std::thread w([&] {
            result = int(event.WaitFor(50));
            at = GetTickCountMs();
        });
        return w;
    };

    std::thread w = waitOnce();
    ASSERT_TRUE(FClock->WaitForWaiters(1));
    FClock->Advance(49);
    EXPECT_EQ(result, -1);
    FClock->Advance(1);
    w.join();
    EXPECT_EQ(result, int(TWaitResult::wrTimeout));
    EXPECT_EQ(at, 50);

    // A signal ends the wait before its time.
    w = waitOnce();
    // This wait began at 50 and would time out at 100. The time still reads 50 afterwards, so it
    // was the signal that ended it.
    ASSERT_TRUE(FClock->WaitForWaiters(1));
    event.SetEvent();
    w.join();
    EXPECT_EQ(result, int(TWaitResult::wrSignaled));
    EXPECT_EQ(at, 50);
}

TEST_F(FakeClockTest, AutoResetEventReleasesOneWaiterPerSignal)
{
    TEvent event(false);
    std::atomic<int> signaled { 0 }, timedOut { 0 };
    auto wait = [&] { ++(event.WaitFor(100) == TWaitResult::wrSignaled ? signaled : timedOut); };
    std::thread a(wait), b(wait);
    ASSERT_TRUE(FClock->WaitForWaiters(2));
    event.SetEvent();
    // One waiter must be released before the time moves, or both could time out.
    while (signaled + timedOut == 0)
        std::this_thread::yield();
    FClock->Advance(100);
    a.join();
    b.join();
    EXPECT_EQ(signaled, 1);
    EXPECT_EQ(timedOut, 1);
    // With 0 the wait only asks for the state: the released waiter used up the signal.
    EXPECT_EQ(event.WaitFor(0), TWaitResult::wrTimeout);
}

TEST(Event, ManualAndAutoReset)
{
    struct Case {
        bool Manual;
        TWaitResult Second;
    };
    for (Case c : { Case { true, TWaitResult::wrSignaled }, Case { false, TWaitResult::wrTimeout } }) {
        SCOPED_TRACE(c.Manual ? "manual" : "auto");
        // Starts signalled. The first wait clears an auto-reset event, while a manual one stays
        // set until ResetEvent.
        TEvent event(c.Manual, true);
        EXPECT_EQ(event.WaitFor(0), TWaitResult::wrSignaled);
        EXPECT_EQ(event.WaitFor(0), c.Second);
        event.ResetEvent();
        EXPECT_EQ(event.WaitFor(0), TWaitResult::wrTimeout);
    }
}

TEST(FakeClock, ReplacingItReleasesItsWaits)
{
    auto clock = std::make_shared<TFakeClock>();
    std::thread sleeper;
    {
        TClockOverride use(clock);
        sleeper = std::thread([] { plat::Sleep(60'000); });
        // The sleep must have begun on the fake clock before the override ends.
        ASSERT_TRUE(clock->WaitForWaiters(1));
    }
    sleeper.join(); // would hang if the sleep kept waiting for the fake time
    EXPECT_NE(dynamic_cast<TSteadyClock*>(CurrentClock().get()), nullptr);
    // A wait that begins on a released clock ends at once.
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(m);
    // Nothing will notify cv and the deadline is never reached, so only the clock's release can
    // end this wait. The condition did not hold, hence false.
    EXPECT_FALSE(clock->WaitUntil(lock, cv, ClockNever, [] { return false; }));
}

TEST(CriticalSection, ReentersOnItsThreadAndExcludesOthers)
{
    TCriticalSection cs;
    auto tryFromOther = [&] {
        bool got = false;
        std::thread t([&] {
            // Asked from another thread, because the owner's own attempt would succeed by
            // re-entry. A lock that is got is given back at once, so later checks find it free.
            got = cs.TryEnter();
            if (got)
                cs.Leave();
        });
        t.join();
        return got;
    };
    {
        TLockGuard outer(cs);
        TLockGuard inner(cs); // a handler under the lock takes it again
        EXPECT_FALSE(tryFromOther());
    }
    // Both guards have gone: two entries need two leaves before another thread gets in.
    EXPECT_TRUE(tryFromOther());
    TCriticalSection second;
    {
        // Takes both with the library's deadlock avoidance, which needs lock, try_lock and unlock
        // from TCriticalSection.
        std::scoped_lock both(cs, second);
        EXPECT_FALSE(tryFromOther());
    }
}

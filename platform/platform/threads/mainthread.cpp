#include "platform/threads/mainthread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include <unistd.h>

#include "platform/core/exceptions.h"

namespace plat {

namespace {

// A call that a thread waits for.
struct TSyncCall {
    std::exception_ptr Error;
    bool Done = false;
};

struct TQueuedCall {
    std::function<void()> Proc;
    const void* Owner = nullptr;
    TSyncCall* Sync = nullptr;
};

struct TMainQueue {
    std::mutex Lock;
    // Signalled when a call is queued or a waited-for state may have changed.
    std::condition_variable Posted;
    // Signalled when a call that a thread waits for has run.
    std::condition_variable Ran;
    std::deque<TQueuedCall> Calls;
    std::function<void()> Wakeup;
};

// Never freed: threads may queue work while the process ends.
TMainQueue& Queue()
{
    static TMainQueue* queue = new TMainQueue;
    return *queue;
}

std::atomic<bool> GModuleIsLib { false };

void Post(TQueuedCall call)
{
    TMainQueue& q = Queue();
    std::function<void()> wakeup;
    {
        std::lock_guard<std::mutex> g(q.Lock);
        q.Calls.push_back(std::move(call));
        wakeup = q.Wakeup;
    }
    q.Posted.notify_all();
    if (wakeup)
        wakeup();
}

// Runs one call taken from the queue. The exception of a call that a thread
// waits for goes to that thread; any other goes out of the pump.
void RunCall(TMainQueue& q, TQueuedCall& call)
{
    if (!call.Sync) {
        call.Proc();
        return;
    }
    try {
        call.Proc();
    } catch (...) {
        call.Sync->Error = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> g(q.Lock);
        call.Sync->Done = true;
    }
    q.Ran.notify_all();
}

} // namespace

bool IsMainThread()
{
    return gettid() == getpid();
}

void QueueOnMainThread(std::function<void()> proc, const void* owner)
{
    Post({ std::move(proc), owner, nullptr });
}

void RunOnMainThread(const std::function<void()>& proc)
{
    if (IsMainThread()) {
        proc();
        return;
    }
    TSyncCall sync;
    Post({ proc, nullptr, &sync });
    TMainQueue& q = Queue();
    std::unique_lock<std::mutex> lock(q.Lock);
    q.Ran.wait(lock, [&] { return sync.Done; });
    lock.unlock();
    if (sync.Error)
        std::rethrow_exception(sync.Error);
}

bool PumpMainThread()
{
    if (!IsMainThread())
        throw EThread(u"The main thread's queue was pumped from another thread");
    TMainQueue& q = Queue();
    size_t count;
    {
        std::lock_guard<std::mutex> g(q.Lock);
        count = q.Calls.size();
    }
    // One call at a time, so that a call that pumps again (a modal loop)
    // still runs the rest in their order.
    bool ran = false;
    for (; count > 0; --count) {
        TQueuedCall call;
        {
            std::lock_guard<std::mutex> g(q.Lock);
            if (q.Calls.empty())
                break;
            call = std::move(q.Calls.front());
            q.Calls.pop_front();
        }
        ran = true;
        RunCall(q, call);
    }
    return ran;
}

size_t RemoveQueuedCalls(const void* owner)
{
    TMainQueue& q = Queue();
    std::deque<TQueuedCall> removed; // freed outside the lock
    {
        std::lock_guard<std::mutex> g(q.Lock);
        std::deque<TQueuedCall> kept;
        for (TQueuedCall& c : q.Calls)
            (c.Owner == owner && owner && !c.Sync ? removed : kept).push_back(std::move(c));
        q.Calls.swap(kept);
    }
    return removed.size();
}

void SetMainThreadWakeup(std::function<void()> wakeup)
{
    TMainQueue& q = Queue();
    std::lock_guard<std::mutex> g(q.Lock);
    q.Wakeup = std::move(wakeup);
}

bool ModuleIsLib()
{
    return GModuleIsLib.load();
}

void SetModuleIsLib(bool value)
{
    GModuleIsLib.store(value);
}

namespace detail {

void PumpMainThreadUntil(const std::function<bool()>& done)
{
    TMainQueue& q = Queue();
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(q.Lock);
            q.Posted.wait(lock, [&] { return !q.Calls.empty() || done(); });
            if (done())
                return;
        }
        PumpMainThread();
    }
}

void NotifyMainThread()
{
    TMainQueue& q = Queue();
    {
        // Taken so that the notification cannot fall between a waiter's
        // test of its state and its wait.
        std::lock_guard<std::mutex> g(q.Lock);
    }
    q.Posted.notify_all();
}

} // namespace detail

} // namespace plat

/*
 * Gives a TThread its system thread and a cooperative stop. Start launches Run, which calls
 * Execute, keeps an escaping exception in FFatal and then sets FFinished; WaitFor joins. FLock
 * covers the changes of state that sleepers wait for, FJoinLock the thread handle. Queue and
 * Synchronize hand work to the main thread, which goes on pumping it while it waits here for a
 * thread.
 */
#include "platform/threads/threads.h"

#include <system_error>

#include <pthread.h>

#include "platform/threads/clock.h"
#include "platform/core/exceptions.h"
#include "platform/threads/mainthread.h"

namespace plat {

namespace {

// The system keeps 15 bytes of a thread's name; the cut does not split a
// UTF-8 sequence.
std::string SystemThreadName(StringView name)
{
    std::string s = StringToUTF8(name);
    if (s.size() > 15) {
        size_t n = 15;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
            --n;
        s.resize(n);
    }
    return s;
}

// The thread object whose Execute runs on the calling thread.
thread_local const TThread* GCurrentThread = nullptr;

} // namespace

TThread::TThread(String name)
    : FName(std::move(name))
{
}

TThread::~TThread()
{
    TerminateAndWait();
    RemoveQueuedCalls(this);
}

void TThread::Start()
{
    std::lock_guard<std::mutex> g(FJoinLock);
    if (FStarted.exchange(true))
        throw EThread(u"Cannot call Start on a running or finished thread");
    try {
        FThread = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        FStarted = false;
        throw EThread(u"Thread creation error: %s", { UTF8ToString(e.what()) });
    }
}

void TThread::Run()
{
    GCurrentThread = this;
    pthread_setname_np(pthread_self(), SystemThreadName(FName).c_str());
    try {
        Execute();
    } catch (...) {
        FFatal = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> g(FLock);
        FFinished = true;
    }
    // A main thread inside WaitFor sleeps until something is posted, so without this call it could
    // miss that the thread has finished.
    detail::NotifyMainThread();
}

void TThread::Terminate()
{
    {
        // Setting the flag under Sleep's lock keeps it from falling between Sleep's test and its
        // wait, where the wake-up would be lost.
        std::lock_guard<std::mutex> g(FLock);
        FTerminated = true;
    }
    FWake.notify_all();
}

void TThread::WaitFor()
{
    if (!FStarted)
        return;
    if (GCurrentThread == this)
        throw EThread(u"A thread cannot wait for itself");
    if (IsMainThread())
        detail::PumpMainThreadUntil([this] { return FFinished.load(); });
    std::lock_guard<std::mutex> g(FJoinLock);
    // Of several waiters the first joins; the others then find the thread no longer joinable.
    if (FThread.joinable())
        FThread.join();
}

void TThread::TerminateAndWait()
{
    Terminate();
    WaitFor();
}

std::exception_ptr TThread::FatalException() const
{
    return FFinished ? FFatal : nullptr;
}

bool TThread::Sleep(int64_t ms)
{
    if (ms <= 0) {
        std::this_thread::yield();
        return !Terminated();
    }
    std::shared_ptr<TClock> clock = CurrentClock();
    std::unique_lock<std::mutex> lock(FLock);
    // WaitUntil gives true once termination is requested, so Sleep returns false then and true
    // after the full time.
    return !clock->WaitUntil(lock, FWake, DeadlineAfter(*clock, ms), [this] { return FTerminated.load(); });
}

void TThread::Queue(std::function<void()> proc)
{
    // The tag lets the destructor withdraw calls that are still queued.
    QueueOnMainThread(std::move(proc), this);
}

void TThread::Synchronize(const std::function<void()>& proc)
{
    RunOnMainThread(proc);
}

String CurrentThreadName()
{
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return UTF8ToString(name);
}

} // namespace plat

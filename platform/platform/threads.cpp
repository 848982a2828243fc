/*
 * Runs a TThread's Execute on its own system thread and carries its end back to whoever waits.
 * Start creates the thread, Run catches what Execute throws and marks the thread finished, and
 * WaitFor joins it, pumping the main thread's queue first when called there. Terminate sets a flag
 * and wakes Sleep, so Execute has to notice the request and return. RunOnFreshStack and
 * StackRemaining stand apart: one runs work on a thread with a chosen stack size and waits for it,
 * the other measures how much stack the caller has left.
 */
#include "platform/threads.h"

#include <system_error>

#include <pthread.h>

#include "platform/clock.h"
#include "platform/exceptions.h"
#include "platform/mainthread.h"

namespace plat {

namespace {

// The system keeps 15 bytes of a thread's name; the cut does not split a
// UTF-8 sequence.
std::string SystemThreadName(StringView name)
{
    std::string s = StringToUTF8(name);
    if (s.size() > 15) {
        size_t n = 15;
        // s[n] is the first byte cut off; while it is a continuation byte, the cut moves back to
        // the character's lead byte. With 14 ASCII letters and a two-byte character, s[15] is a
        // continuation byte, so n becomes 14 and the whole character goes.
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
    // Held until FThread is assigned, so a WaitFor that already sees FStarted cannot test the
    // thread too early.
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
        // Set after FFatal is stored, since FatalException reads FFatal only once this flag is up.
        FFinished = true;
    }
    detail::NotifyMainThread();
}

void TThread::Terminate()
{
    {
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
    return !clock->WaitUntil(lock, FWake, DeadlineAfter(*clock, ms), [this] { return FTerminated.load(); });
}

void TThread::Queue(std::function<void()> proc)
{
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

void RunOnFreshStack(size_t StackBytes, const std::function<void()>& Work)
{
    // The job sits on the caller's stack; the join below keeps it alive until the thread is done
    // with it and makes Error readable.
    struct TJob {
        const std::function<void()>* Work;
        std::exception_ptr Error;
    } job { &Work, nullptr };
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, StackBytes);
    pthread_t thread;
    const int rc = pthread_create(
        &thread, &attr,
        [](void* p) -> void* {
            auto* j = static_cast<TJob*>(p);
            try {
                (*j->Work)();
            } catch (...) {
                j->Error = std::current_exception();
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attr);
    if (rc != 0)
        throw std::system_error(rc, std::generic_category(), "RunOnFreshStack");
    pthread_join(thread, nullptr);
    if (job.Error)
        std::rethrow_exception(job.Error);
}

size_t StackRemaining()
{
    // The lowest address of the thread's stack, asked once per thread.
    thread_local const char* low = [] {
        pthread_attr_t attr;
        void* addr = nullptr;
        size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstack(&attr, &addr, &size);
            pthread_attr_destroy(&attr);
        }
        return static_cast<const char*>(addr);
    }();
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    // Counts on a stack that grows down: what is left is the distance from this frame to the
    // lowest address. 0 also stands for an unknown limit.
    return low && here > low ? size_t(here - low) : 0;
}

} // namespace plat

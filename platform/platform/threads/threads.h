#pragma once
// The platform's thread object: a named thread of its own that runs
// Execute once, can be told to stop (Terminate sets a flag that Execute
// polls and ends the thread's Sleep early) and waited for.
//
//     class TLoader : public plat::TThread {
//     public:
//         TLoader() : TThread(u"QzImageLoader") { Start(); }
//         ~TLoader() override { TerminateAndWait(); } // before the members go
//     protected:
//         void Execute() override
//         {
//             while (!Terminated()) { ...; Sleep(5); }
//         }
//     };
//
// A derived class whose Execute uses its own members stops the thread in
// its own destructor: the base destructor runs after those members are gone.
// An exception that leaves Execute ends the thread and is kept as its
// FatalException. The name (cut to the 15 bytes the system keeps) is what
// debuggers and `ps -L` show.

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/text/ustring.h"

namespace plat {

class TThread {
public:
    // Made suspended: the thread runs from Start on.
    explicit TThread(String name);
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Raises EThread when the thread was started before.
    void Start();
    // Asks the thread to stop; Execute sees it through Terminated.
    void Terminate();
    bool Terminated() const { return FTerminated.load(); }
    // Waits until Execute has returned (at once when never started). On the
    // main thread it pumps the main thread's queue meanwhile, so a thread
    // waiting in Synchronize can finish. Raises EThread on the thread itself.
    void WaitFor();
    void TerminateAndWait();

    const String& Name() const { return FName; }
    bool Started() const { return FStarted.load(); }
    bool Finished() const { return FFinished.load(); }
    // The exception that ended Execute, once the thread has finished.
    std::exception_ptr FatalException() const;

protected:
    virtual void Execute() = 0;
    // Sleeps on the process's clock, ending early when the thread is told to
    // stop; gives back !Terminated().
    bool Sleep(int64_t ms);
    // Main-thread work of this thread: queued calls are withdrawn when the
    // thread object goes.
    void Queue(std::function<void()> proc);
    void Synchronize(const std::function<void()>& proc);

private:
    void Run();

    String FName;
    std::thread FThread;
    std::atomic<bool> FStarted { false };
    std::atomic<bool> FTerminated { false };
    std::atomic<bool> FFinished { false };
    std::exception_ptr FFatal; // written before FFinished is set
    std::mutex FLock;          // with FWake: the thread's Sleep
    std::condition_variable FWake;
    std::mutex FJoinLock;
};

// The name the system keeps for the calling thread.
String CurrentThreadName();


} // namespace plat

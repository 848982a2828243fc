#pragma once
// The main thread's queue: work that other threads hand to the main (GUI)
// thread. Nothing queued runs until the main thread pumps the queue; the
// host pumps it from its message loop (SetMainThreadWakeup tells it that
// something is waiting), a test pumps it where it wants the work done.
//
// Calls run on the pumping thread in the order they were queued, whatever
// thread queued them. The main thread is the process's first thread.

#include <cstddef>
#include <functional>

namespace plat {

bool IsMainThread();

// Queues `proc` and returns at once. `owner` tags the call, so that
// RemoveQueuedCalls(owner) can withdraw it when the owner goes away.
void QueueOnMainThread(std::function<void()> proc, const void* owner = nullptr);

// Runs `proc` on the main thread and waits for it. On the main thread it
// runs at once (queueing it there would wait for itself); from another thread
// it is queued and the caller waits until a pump has run it. An exception
// of `proc` is raised again in the caller. While the main thread waits for a
// thread (TThread::WaitFor) it pumps the queue, so a thread that is stopped
// while it waits here does not hang the main thread.
void RunOnMainThread(const std::function<void()>& proc);

// Runs the calls that were queued when it began (calls queued meanwhile wait
// for the next pump); gives back whether any ran. Raises EThread when not
// called on the main thread. An exception of a queued call goes out to the
// pumping code; the calls after it stay queued.
bool PumpMainThread();

// Withdraws the queued calls of `owner` that no thread waits for; gives back
// how many.
size_t RemoveQueuedCalls(const void* owner);

// Called on the queueing thread after each call is queued (nullptr: none).
void SetMainThreadWakeup(std::function<void()> wakeup);

// The library runs inside a program that does not pump the main thread's
// queue (a library module loaded by a foreign program), so threads must do
// their main-thread work themselves. False unless the host says otherwise.
bool ModuleIsLib();
void SetModuleIsLib(bool value);

namespace detail {
// On the main thread: pumps while `done` does not hold, sleeping while
// nothing is queued; NotifyMainThread wakes it to look at `done` again.
void PumpMainThreadUntil(const std::function<bool()>& done);
void NotifyMainThread();
} // namespace detail

} // namespace plat

#pragma once
// The platform's synchronisation objects: the critical section (a lock the
// thread that holds it may take again) with its scoped guard, and the event
// with a timed wait.
//
// Locks that several threads take are always taken in one fixed order (the
// owner of each lock documents where it stands); a thread that holds a
// critical section may enter it again, so a handler called under a lock
// may call code that takes the same lock. ThreadSanitizer builds report
// an order that is broken anywhere.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace plat {

class TCriticalSection {
public:
    TCriticalSection() = default;
    TCriticalSection(const TCriticalSection&) = delete;
    TCriticalSection& operator=(const TCriticalSection&) = delete;

    void Enter() { FMutex.lock(); }
    void Leave() { FMutex.unlock(); }
    bool TryEnter() { return FMutex.try_lock(); }

    // The standard lockable names, for std::unique_lock and std::scoped_lock.
    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

private:
    std::recursive_mutex FMutex;
};

// Holds a critical section for the guard's lifetime.
class TLockGuard {
public:
    explicit TLockGuard(TCriticalSection& cs)
        : FCs(cs)
    {
        FCs.Enter();
    }
    ~TLockGuard() { FCs.Leave(); }
    TLockGuard(const TLockGuard&) = delete;
    TLockGuard& operator=(const TLockGuard&) = delete;

private:
    TCriticalSection& FCs;
};

// A time-out meaning "no limit".
inline constexpr int64_t Infinite = -1;

enum class TWaitResult { wrSignaled, wrTimeout };

// A manual-reset event stays signalled until ResetEvent and releases every
// waiter; an auto-reset event releases one waiter and is reset by it.
// Waits follow the process's clock (platform/threads/clock.h).
class TEvent {
public:
    explicit TEvent(bool manualReset = true, bool initialState = false);
    TEvent(const TEvent&) = delete;
    TEvent& operator=(const TEvent&) = delete;

    void SetEvent();
    void ResetEvent();
    // Waits at most `timeoutMs` milliseconds (Infinite: until signalled).
    TWaitResult WaitFor(int64_t timeoutMs = Infinite);

private:
    std::mutex FLock;
    std::condition_variable FCv;
    bool FManualReset;
    bool FSignaled;
};

} // namespace plat

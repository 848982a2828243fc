#pragma once
// How units start up and shut down.
//
// A unit that keeps process-wide state (registries, default implementations,
// tables filled at run time) owns one TUnitLifetime and offers three
// functions, named after the unit:
//
//     void QzUtilsStartup();       // counted; the first call starts the unit
//     void QzUtilsShutdown();      // the call that brings the count to 0 stops it
//     void QzUtilsEnsureStarted(); // Startup once per process, Shutdown at exit
//
// Start-up first starts the units it builds on, then runs its own steps in
// a fixed order; shutdown undoes them in reverse order, then shuts down
// those units. Every entry point that uses the unit's process-wide state
// calls EnsureStarted first, so that programs need not call anything; a host
// that wants a fixed order, or a test, calls Startup and Shutdown itself.
// Start-up steps must not call the unit's own EnsureStarted (they run while
// it is in progress), so they register through internal functions.
//
//     namespace {
//     void DoStartup();  // the unit's steps
//     void DoShutdown();
//     plat::TUnitLifetime& Lifetime()
//     {
//         static plat::TUnitLifetime lifetime(DoStartup, DoShutdown);
//         return lifetime;
//     }
//     }
//     void QzUtilsStartup() { Lifetime().Startup(); }
//     void QzUtilsShutdown() { Lifetime().Shutdown(); }
//     void QzUtilsEnsureStarted() { static const plat::TUnitStartGuard guard(Lifetime()); }
//
// The guard is made after the lifetime and after whatever state start-up
// creates in function-local statics, so it is destroyed first and its
// Shutdown still finds that state alive.

#include <mutex>

namespace plat {

class TUnitLifetime {
public:
    using TProc = void (*)();
    TUnitLifetime(TProc startup, TProc shutdown) noexcept
        : FStartup(startup)
        , FShutdown(shutdown)
    {
    }
    TUnitLifetime(const TUnitLifetime&) = delete;
    TUnitLifetime& operator=(const TUnitLifetime&) = delete;

    // Runs the start-up when the count goes from 0 to 1; a start-up that
    // raises leaves the count at 0.
    void Startup();
    // Runs the shutdown when the count goes back to 0; more Shutdown than
    // Startup calls are ignored.
    void Shutdown();
    int StartCount() const;

private:
    TProc FStartup;
    TProc FShutdown;
    mutable std::mutex FLock;
    int FCount = 0;
};

// Holds one start of a unit for as long as it lives.
class TUnitStartGuard {
public:
    explicit TUnitStartGuard(TUnitLifetime& lifetime)
        : FLifetime(lifetime)
    {
        FLifetime.Startup();
    }
    ~TUnitStartGuard() { FLifetime.Shutdown(); }
    TUnitStartGuard(const TUnitStartGuard&) = delete;
    TUnitStartGuard& operator=(const TUnitStartGuard&) = delete;

private:
    TUnitLifetime& FLifetime;
};

} // namespace plat

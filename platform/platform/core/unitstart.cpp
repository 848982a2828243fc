/*
 * One mutex guards the count and stays held while the start-up or shutdown procedure runs, so a
 * second caller waits until that finishes.
 */
#include "platform/core/unitstart.h"

namespace plat {

void TUnitLifetime::Startup()
{
    std::lock_guard<std::mutex> lock(FLock);
    if (FCount == 0)
        FStartup();
    ++FCount;
}

void TUnitLifetime::Shutdown()
{
    std::lock_guard<std::mutex> lock(FLock);
    if (FCount == 0)
        return;
    if (--FCount == 0)
        FShutdown();
}

int TUnitLifetime::StartCount() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FCount;
}

} // namespace plat

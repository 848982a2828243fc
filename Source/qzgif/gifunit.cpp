/*
 * Ties filling and emptying the extension registries to one lifetime object, which every public
 * function here reaches through Lifetime().
 */
#include "qzgif/gifunit.h"

#include "platform/core/unitstart.h"
#include "qzgif/gifextensions.h"

namespace qz {

void RegisterDefaultGIFExtensions();
void ClearGIFExtensionRegistries();

namespace {

void DoStartup()
{
    RegisterDefaultGIFExtensions();
}

void DoShutdown()
{
    ClearGIFExtensionRegistries();
}

plat::TUnitLifetime& Lifetime()
{
    static plat::TUnitLifetime lifetime(DoStartup, DoShutdown);
    return lifetime;
}

} // namespace

void QzGifStartup()
{
    Lifetime().Startup();
}

void QzGifShutdown()
{
    Lifetime().Shutdown();
}

void QzGifEnsureStarted()
{
    // The argument completes the lifetime object before the guard, so at exit the guard is
    // destroyed first.
    static const plat::TUnitStartGuard guard(Lifetime());
}

int QzGifStartCount()
{
    return Lifetime().StartCount();
}

} // namespace qz

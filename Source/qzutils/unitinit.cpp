/*
 * Runs the unit's start and stop actions through one counted lifetime object, which the explicit
 * calls and the once-only start guard share.
 */
#include "qzutils/unitinit.h"

#include "platform/core/cpu.h"
#include "platform/core/unitstart.h"
#include "qzutils/zip.h"

namespace qz {

namespace {

void DoStartup()
{
    plat::CPUFeatures();
    detail::SetZipImplementation(plat::IPtr<IQzZipImplementation>(new TDefZipImplementation));
}

void DoShutdown()
{
    detail::SetZipImplementation(nullptr);
}

plat::TUnitLifetime& Lifetime()
{
    // Built on first use, so a call during another unit's static initialisation finds it ready.
    static plat::TUnitLifetime lifetime(DoStartup, DoShutdown);
    return lifetime;
}

} // namespace

void QzUtilsStartup()
{
    Lifetime().Startup();
}

void QzUtilsShutdown()
{
    Lifetime().Shutdown();
}

void QzUtilsEnsureStarted()
{
    static const plat::TUnitStartGuard guard(Lifetime());
}

int QzUtilsStartCount()
{
    return Lifetime().StartCount();
}

} // namespace qz

#include "qzimage/imageunit.h"

#include "platform/core/unitstart.h"
#include "qzcanvasdx/dxunit.h"

namespace qz {

namespace {

void DoStartup()
{
    QzCanvasDXStartup();
}

void DoShutdown()
{
    QzCanvasDXShutdown();
}

plat::TUnitLifetime& Lifetime()
{
    static plat::TUnitLifetime lifetime(DoStartup, DoShutdown);
    return lifetime;
}

} // namespace

void QzImageStartup()
{
    Lifetime().Startup();
}

void QzImageShutdown()
{
    Lifetime().Shutdown();
}

void QzImageEnsureStarted()
{
    static const plat::TUnitStartGuard guard(Lifetime());
}

} // namespace qz

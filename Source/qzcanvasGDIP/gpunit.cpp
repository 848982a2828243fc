/*
 * Starts and stops the fallback canvas through one shared lifetime object, which runs DoStartup
 * and DoShutdown.
 */
#include "qzcanvasGDIP/gpunit.h"

#include "platform/core/unitstart.h"
#include "qzcanvasGDIP/canvasgp.h"
#include "qzcanvasdx/dxunit.h"

namespace qz {

namespace {

void DoStartup()
{
    QzCanvasDXStartup();
    QzSetDefaultCanvasWhenUnset(TQzCanvasClassType::Of<TQzCanvasGP>());
}

void DoShutdown()
{
    // A default that is some other class by now is left alone.
    if (QzDefaultCanvasClass == TQzCanvasClassType::Of<TQzCanvasGP>())
        QzDefaultCanvasClass = nullptr;
    QzCanvasDXShutdown();
}

plat::TUnitLifetime& Lifetime()
{
    // Built on first use, so it is ready whichever entry point comes first.
    static plat::TUnitLifetime lifetime(DoStartup, DoShutdown);
    return lifetime;
}

} // namespace

void QzCanvasGPStartup()
{
    Lifetime().Startup();
}

void QzCanvasGPShutdown()
{
    Lifetime().Shutdown();
}

void QzCanvasGPEnsureStarted()
{
    static const plat::TUnitStartGuard guard(Lifetime());
}

} // namespace qz

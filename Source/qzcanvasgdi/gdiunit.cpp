/*
 * Ties the start and stop of the plain canvas to one shared TUnitLifetime, with shutdown undoing
 * the start-up steps in reverse.
 */
#include "qzcanvasgdi/gdiunit.h"

#include "platform/core/unitstart.h"
#include "qzcanvasdx/dxunit.h"
#include "qzcanvasgdi/canvasgdi.h"

namespace qz {

namespace {

void DoStartup()
{
    QzCanvasDXStartup();
    QzControlCanvasClass = TQzCanvasClassType::Of<TQzCanvasGDI>();
}

void DoShutdown()
{
    // A class that other code set after start-up is left in place.
    if (QzControlCanvasClass == TQzCanvasClassType::Of<TQzCanvasGDI>())
        QzControlCanvasClass = nullptr;
    QzCanvasDXShutdown();
}

plat::TUnitLifetime& Lifetime()
{
    static plat::TUnitLifetime lifetime(DoStartup, DoShutdown);
    return lifetime;
}

} // namespace

void QzCanvasGDIStartup()
{
    Lifetime().Startup();
}

void QzCanvasGDIShutdown()
{
    Lifetime().Shutdown();
}

void QzCanvasGDIEnsureStarted()
{
    static const plat::TUnitStartGuard guard(Lifetime());
}

} // namespace qz

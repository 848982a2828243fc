/*
 * Binds the default canvas's start and stop steps to one shared lifetime object, which the public
 * functions drive, and adds two small helpers for fonts and the default canvas class.
 */
#include "qzcanvasdx/dxunit.h"

#include "platform/core/module.h"
#include "platform/core/unitstart.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/canvasunit.h"
#include "qzcanvasdx/canvasdx.h"
#include "qzdirect2d/d2dhelper.h"

namespace qz {

namespace {

void DoStartup()
{
    QzCanvasStartup();
    InitDirectXCanvas(plat::IsLibrary);
    TQzCanvasDX::InstalledFonts(nullptr);
}

void DoShutdown()
{
    FreeD2DHelper();
    ResetDirectXProbe();
    QzCanvasShutdown();
}

plat::TUnitLifetime& Lifetime()
{
    // Made on the first call, so it exists even when another unit's static initialiser asks first.
    static plat::TUnitLifetime lifetime(DoStartup, DoShutdown);
    return lifetime;
}

} // namespace

void QzCanvasDXStartup()
{
    Lifetime().Startup();
}

void QzCanvasDXShutdown()
{
    Lifetime().Shutdown();
}

void QzCanvasDXEnsureStarted()
{
    static const plat::TUnitStartGuard guard(Lifetime());
}

void QzCanvasDXCheckFonts()
{
    if (TQzCanvasDX::IsDirectXSupported())
        D2DHelper().FontService();
}

void QzSetDefaultCanvasWhenUnset(TQzCanvasClass Class)
{
    if (!QzDefaultCanvasClass)
        QzDefaultCanvasClass = Class;
}

} // namespace qz

/*
 * Ties the drawing unit's process-wide state to one lifetime object, which runs DoStartup and
 * DoShutdown. The utilities start first and stop last, because the unit's own state is built and
 * freed between them. The lock exists only in that span, and CanvasLock raises outside it.
 */
#include "qzcanvas/canvasunit.h"

#include <memory>

#include "platform/core/exceptions.h"
#include "platform/core/unitstart.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/export/docconverter.h"
#include "qzcanvas/export/exporter.h"
#include "qzcanvas/text/hyphenation.h"
#include "qzutils/unitinit.h"

namespace qz {

namespace {

std::unique_ptr<std::recursive_mutex>& Lock()
{
    // Held by pointer so that shutdown can free the mutex and a later start can make a new one.
    static std::unique_ptr<std::recursive_mutex> lock;
    return lock;
}

void DoStartup()
{
    QzUtilsStartup();
    Lock() = std::make_unique<std::recursive_mutex>();
    // The state shutdown frees is made now, so that it outlives the
    // process-wide start (see platform/core/unitstart.h).
    detail::FreeLanguages();
    detail::FreeExporters();
    detail::FreeConverters();
    TQzCanvas::FontService();
}

void DoShutdown()
{
    detail::FreeExporters();
    detail::FreeLanguages();
    detail::FreeConverters();
    TQzCanvas::RegisterFontService(nullptr);
    Lock().reset();
    QzUtilsShutdown();
}

plat::TUnitLifetime& Lifetime()
{
    static plat::TUnitLifetime lifetime(DoStartup, DoShutdown);
    return lifetime;
}

} // namespace

void QzCanvasStartup()
{
    Lifetime().Startup();
}

void QzCanvasShutdown()
{
    Lifetime().Shutdown();
}

void QzCanvasEnsureStarted()
{
    // A function-local static is initialised once even when threads race, so repeated calls add no
    // further starts.
    static const plat::TUnitStartGuard guard(Lifetime());
}

int QzCanvasStartCount()
{
    return Lifetime().StartCount();
}

std::recursive_mutex& detail::CanvasLock()
{
    std::unique_ptr<std::recursive_mutex>& lock = Lock();
    if (!lock)
        throw plat::EInvalidOperation(u"The drawing unit is not started");
    return *lock;
}

} // namespace qz

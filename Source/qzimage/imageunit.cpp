/*
 * Ties the unit's start and stop to one counted TUnitLifetime, created on first use; the exported
 * calls and the guard all go through it, so their counts meet in the same object.
 */
#include "qzimage/imageunit.h"

#include "platform/core/unitstart.h"
#include "qzcanvas/export/docconverter.h"
#include "qzcanvasdx/dxunit.h"
#include "qzimage/imageconverter.h"

namespace qz {

namespace {

void DoStartup()
{
    QzCanvasDXStartup();
    TQzDocumentConverter::RegisterImageConverter(IQzImageConverterPtr(new TQzImageConverter));
}

void DoShutdown()
{
    TQzDocumentConverter::RegisterImageConverter(nullptr);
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
    // Static, so repeated calls add only one start.
    static const plat::TUnitStartGuard guard(Lifetime());
}

} // namespace qz

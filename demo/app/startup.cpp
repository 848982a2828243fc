/*
 * Ties the start and stop of the library, the demo pages and the icon font to one TUnitLifetime,
 * which the three public functions share.
 */
#include "app/startup.h"

#include "app/frames/frames.h"
#include "htmlpanel/panel.h"
#include "platform/core/unitstart.h"
#include "qzcanvasgdi/gdiunit.h"
#include "qzfontawesome/qzfontawesome.h"
#include "qzhints/qzhints.h"
#include "qzlibrary/librarystartup.h"
#include "qzpreview/previewframe.h"
#include "qzsvg/svgunit.h"
#include "qzsynpdf/qzsynpdf.h"

namespace qz {

namespace {

void DoStartup()
{
    // The library's units first, in their order; then the hint sheet, the
    // pages up to the dock, the icon font, and the last pages.
    QzLibraryStartup();
    QzHtmlPanelEnsureStarted();
    QzCanvasGDIStartup();
    QzSVGStartup();
    QzSynPdfEnsureStarted();
    QzPreviewStartup();
    QzHintsStartup();
    fPaintOnCanvasStartup();
    fLabelFrameStartup();
    fListBoxStartup();
    fComboFrameStartup();
    fPanelFrameStartup();
    fTreeViewStartup();
    fCharmapStartup();
    fSVGFrameStartup();
    fMetroFrameStartup();
    fScriptsFrameStartup();
    fDockFrameStartup();
    QzFontAwesomeStartup();
    fFontAwesomeStartup();
    fHintsStartup();
}

void DoShutdown()
{
    // The page registrations are dropped while the units are still up. The units then stop in the
    // reverse of their starting order, so none outlives one started before it.
    ClearFrameRegistry();
    QzFontAwesomeShutdown();
    QzHintsShutdown();
    QzSVGShutdown();
    QzCanvasGDIShutdown();
    QzLibraryShutdown();
}

plat::TUnitLifetime& Lifetime()
{
    static plat::TUnitLifetime lifetime(DoStartup, DoShutdown);
    return lifetime;
}

} // namespace

void QzDemoStartup() { Lifetime().Startup(); }
void QzDemoShutdown() { Lifetime().Shutdown(); }
// The guard is a function-local static, made on the first call only, so later calls from here do
// not start anything again.
void QzDemoEnsureStarted() { static const plat::TUnitStartGuard guard(Lifetime()); }

} // namespace qz

#include "qzlibrary/librarystartup.h"

#include "htmlcss/styleengineunit.h"
#include "htmldraw/document/documentunit.h"
#include "platform/core/unitstart.h"
#include "qzcanvas/canvasunit.h"
#include "qzclasses/classesunit.h"
#include "qzdefscriptadapter/defscriptadapter.h"
#include "qzgif/gifunit.h"
#include "htmlpanel/imagesources.h"
#include "qzcanvasgdi/gdiunit.h"
#include "qzimage/imageunit.h"
#include "qzscriptparse/parser.h"
#include "qztables/tablesunit.h"
#include "qzutils/unitinit.h"
#include "qzxml/xmlunit.h"

namespace qz {

namespace {

void DoStartup()
{
    QzUtilsStartup();
    StartStyleEngine();
    HtmlDrawStartup();
    QzClassesStartup();
    QzTablesStartup();
    QzCanvasStartup();
    QzGifStartup();
    QzXMLStartup();
    QzScriptParseStartup();
    QzDefScriptAdapterStartup();
    // What a program with panels needs besides: the controls' own canvas,
    // the built-in image sources ("_shellsmallicons", "_shelllargeicons",
    // "_dialogicons", "_forms"), and the image converter that picture
    // exports and a panel's Shift-crop use.
    QzCanvasGDIStartup();
    QzImageSourcesEnsureRegistered();
    QzImageStartup();
}

void DoShutdown()
{
    QzImageShutdown();
    QzCanvasGDIShutdown();
    QzDefScriptAdapterShutdown();
    QzScriptParseShutdown();
    QzXMLShutdown();
    QzGifShutdown();
    QzCanvasShutdown();
    QzTablesShutdown();
    QzClassesShutdown();
    HtmlDrawShutdown();
    QzUtilsShutdown();
}

plat::TUnitLifetime& Lifetime()
{
    static plat::TUnitLifetime lifetime(DoStartup, DoShutdown);
    return lifetime;
}

} // namespace

void QzLibraryStartup()
{
    Lifetime().Startup();
}

void QzLibraryShutdown()
{
    Lifetime().Shutdown();
}

int QzLibraryStartCount()
{
    return Lifetime().StartCount();
}

} // namespace qz

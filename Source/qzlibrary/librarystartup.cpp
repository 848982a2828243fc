#include "qzlibrary/librarystartup.h"

#include "htmlcss/styleengineunit.h"
#include "htmldraw/document/documentunit.h"
#include "platform/core/unitstart.h"
#include "qzcanvas/canvasunit.h"
#include "qzclasses/classesunit.h"
#include "qzdefscriptadapter/defscriptadapter.h"
#include "qzgif/gifunit.h"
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
}

void DoShutdown()
{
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

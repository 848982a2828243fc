/*
 * Routes each start and shutdown call to one shared lifetime object, built around the two
 * functions that register and unregister the table classes. Shutdown undoes the start-up steps in
 * reverse, so the document unit outlasts the registrations.
 */
#include "qztables/tablesunit.h"

#include "htmldraw/document/documentunit.h"
#include "htmldraw/element/elementregistry.h"
#include "platform/core/unitstart.h"
#include "qztables/tableelement.h"

namespace qz {

namespace {

constexpr plat::StringView kCellTags[] = { u"td", u"th" };

void DoStartup()
{
    HtmlDrawStartup();
    RegisterElementClass(u"table", ElementClassOf<TTableElement>());
    RegisterElementClass(u"tr", ElementClassOf<TTableRow>());
    for (plat::StringView tag : kCellTags)
        RegisterElementClass(tag, ElementClassOf<TTableCell>());
}

void DoShutdown()
{
    for (plat::StringView tag : kCellTags)
        UnregisterElementClass(tag);
    UnregisterElementClass(u"tr");
    UnregisterElementClass(u"table");
    HtmlDrawShutdown();
}

plat::TUnitLifetime& Lifetime()
{
    static plat::TUnitLifetime lifetime(DoStartup, DoShutdown);
    return lifetime;
}

} // namespace

void QzTablesStartup()
{
    Lifetime().Startup();
}

void QzTablesShutdown()
{
    Lifetime().Shutdown();
}

void QzTablesEnsureStarted()
{
    // Built on the first call only; later calls do nothing. Its argument constructs the lifetime
    // first, so at exit the guard is destroyed before it.
    static const plat::TUnitStartGuard guard(Lifetime());
}

int QzTablesStartCount()
{
    return Lifetime().StartCount();
}

} // namespace qz

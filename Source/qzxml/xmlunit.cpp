/*
 * Puts the starting of the markup unit and the filling and clearing of the escape table under one
 * shared, counted lifetime.
 */
#include "qzxml/xmlunit.h"

#include "htmlpars/markupunit.h"
#include "platform/core/unitstart.h"
#include "qzxml/xmlescaping_p.h"

namespace qz {

namespace {

void DoStartup()
{
    StartMarkupUnit();
    detail::FillXMLEscapeTable();
}

void DoShutdown()
{
    detail::ClearXMLEscapeTable();
}

plat::TUnitLifetime& Lifetime()
{
    static plat::TUnitLifetime lifetime(DoStartup, DoShutdown);
    return lifetime;
}

} // namespace

void QzXMLStartup()
{
    Lifetime().Startup();
}

void QzXMLShutdown()
{
    Lifetime().Shutdown();
}

void QzXMLEnsureStarted()
{
    // A local static is constructed once, even when several threads arrive together.
    static const plat::TUnitStartGuard guard(Lifetime());
}

int QzXMLStartCount()
{
    return Lifetime().StartCount();
}

} // namespace qz

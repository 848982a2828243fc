#include "qzclasses/classesunit.h"

#include "htmldraw/document/documentunit.h"
#include "platform/unitstart.h"

namespace qz {

namespace {

// The tags in the order they are registered: "frameset", "frame",
// "label", "!", "fieldset", "input", "select", "textarea". Shutdown
// takes them back in reverse.
void DoStartup()
{
    HtmlDrawStartup();
}

void DoShutdown()
{
    HtmlDrawShutdown();
}

plat::TUnitLifetime& Lifetime()
{
    static plat::TUnitLifetime lifetime(DoStartup, DoShutdown);
    return lifetime;
}

} // namespace

void QzClassesStartup()
{
    Lifetime().Startup();
}

void QzClassesShutdown()
{
    Lifetime().Shutdown();
}

void QzClassesEnsureStarted()
{
    static const plat::TUnitStartGuard guard(Lifetime());
}

int QzClassesStartCount()
{
    return Lifetime().StartCount();
}

} // namespace qz

#include "qzclasses/classesunit.h"

#include "htmldraw/document/documentunit.h"
#include "htmldraw/element/elementregistry.h"
#include "platform/unitstart.h"
#include "qzclasses/inputelement.h"
#include "qzclasses/labelelement.h"

namespace qz {

namespace {

// The tags in the order they are registered: "frameset", "frame",
// "label", "!", "fieldset", "input", "select", "textarea". Shutdown
// takes them back in reverse.
void DoStartup()
{
    HtmlDrawStartup();
    RegisterElementClass(u"label", ElementClassOf<TQzLabelElement>());
    RegisterElementClass(u"input", ElementClassOf<TInputElement>());
}

void DoShutdown()
{
    UnregisterElementClass(u"input");
    UnregisterElementClass(u"label");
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

/*
 * Ties the math unit's start-up and shutdown steps to one shared TUnitLifetime, through which the
 * public functions start, stop and count the unit.
 */
#include "qzmathml/mathunit.h"

#include "htmldraw/document/documentunit.h"
#include "htmldraw/element/elementregistry.h"
#include "platform/core/unitstart.h"
#include "qzmathml/htmlmath.h"

namespace qz {

namespace {

void DoStartup()
{
    // The document unit has to be up before the "math" class is registered with it.
    HtmlDrawEnsureStarted();
    InitMathElementClasses();
    RegisterElementClass(u"math", ElementClassOf<TQzMathElement>());
}

void DoShutdown() { FreeMathElementClasses(); }

plat::TUnitLifetime& Lifetime()
{
    static plat::TUnitLifetime lifetime(DoStartup, DoShutdown);
    return lifetime;
}

} // namespace

void QzMathMLStartup() { Lifetime().Startup(); }

void QzMathMLShutdown() { Lifetime().Shutdown(); }

void QzMathMLEnsureStarted() { static const plat::TUnitStartGuard guard(Lifetime()); }

int QzMathMLStartCount() { return Lifetime().StartCount(); }

} // namespace qz

/*
 * Ties the form and frame element classes to one counted lifetime, which holds DoStartup and
 * DoShutdown as its pair of actions and which the public functions all go through. Start-up brings
 * the document unit up before it registers a tag, and shutdown takes the tags back before it lets
 * that unit go.
 */
#include "qzclasses/classesunit.h"

#include "htmldraw/document/documentunit.h"
#include "htmldraw/element/elementregistry.h"
#include "htmldraw/forms/listwidgets.h"
#include "platform/core/unitstart.h"
#include "qzclasses/comment.h"
#include "qzclasses/fieldset.h"
#include "qzclasses/frames.h"
#include "qzclasses/inputelement.h"
#include "qzclasses/labelelement.h"
#include "qzclasses/selectelement.h"
#include "qzclasses/textareaelement.h"

namespace qz {

namespace {

// The tags in the order they are registered: "frameset", "frame",
// "label", "!", "fieldset", "input", "select", "textarea". Shutdown
// takes them back in reverse.
void DoStartup()
{
    HtmlDrawStartup();
    RegisterElementClass(u"frameset", ElementClassOf<TFrameSetElement>());
    RegisterElementClass(u"frame", ElementClassOf<TFrameElement>());
    RegisterElementClass(u"label", ElementClassOf<TQzLabelElement>());
    RegisterElementClass(u"!", ElementClassOf<TQzCommentElement>());
    RegisterElementClass(u"fieldset", ElementClassOf<TFieldSetElement>());
    RegisterElementClass(u"input", ElementClassOf<TInputElement>());
    // Switched on before "select" is registered and off only after it is taken back, so the list
    // controls are there for as long as the tag is.
    RegisterHeadlessListControls(true);
    RegisterElementClass(u"select", ElementClassOf<TSelectElement>());
    RegisterElementClass(u"textarea", ElementClassOf<TTextAreaElement>());
}

void DoShutdown()
{
    UnregisterElementClass(u"textarea");
    UnregisterElementClass(u"select");
    RegisterHeadlessListControls(false);
    UnregisterElementClass(u"input");
    UnregisterElementClass(u"fieldset");
    UnregisterElementClass(u"!");
    UnregisterElementClass(u"label");
    UnregisterElementClass(u"frame");
    UnregisterElementClass(u"frameset");
    HtmlDrawShutdown();
}

plat::TUnitLifetime& Lifetime()
{
    // Constructed at the first call, so it is ready even for a caller that runs during static
    // initialisation.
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
    // Only the first call constructs the guard; later calls find it in place.
    static const plat::TUnitStartGuard guard(Lifetime());
}

int QzClassesStartCount()
{
    return Lifetime().StartCount();
}

} // namespace qz

/*
 * Starts and stops the SVG unit through one counted lifetime. The public functions go through
 * Lifetime, which is given DoStartup and DoShutdown. Start-up goes from the document unit over the
 * properties and tag classes to the containing-block hook; shutdown takes back the hook, the tags
 * and the document unit in the opposite order.
 */
#include "qzsvg/svgunit.h"

#include "htmldraw/document/documentunit.h"
#include "htmldraw/element/elementregistry.h"
#include "htmldraw/layout/containingblock.h"
#include "platform/core/unitstart.h"
#include "qzsvg/svgforeign.h"
#include "qzsvg/svgimage.h"
#include "qzsvg/svgroot.h"
#include "qzsvg/svgshapes.h"
#include "qzsvg/svgtext.h"

namespace qz {

namespace {

struct TTagClass {
    const char16_t* Tag;
    TQzNodeClass (*Class)();
};

// Classes are kept as functions and fetched in DoStartup, so the table itself is a compile-time
// constant.
constexpr TTagClass kTags[] = {
    { u"svg", &ElementClassOf<TSVGElement> },
    { u"g", &ElementClassOf<TSVGGElement> },
    { u"rect", &ElementClassOf<TSVGRectElement> },
    { u"line", &ElementClassOf<TSVGLineElement> },
    { u"path", &ElementClassOf<TSVGPathElement> },
    { u"polygon", &ElementClassOf<TSVGPolyLineElement> },
    { u"polyline", &ElementClassOf<TSVGPolyLineElement> },
    { u"ellipse", &ElementClassOf<TSVGEllipseElement> },
    { u"circle", &ElementClassOf<TSVGCircleElement> },
    { u"text", &ElementClassOf<TSVGTextElement> },
    { u"tspan", &ElementClassOf<TSVGTextElement> },
    { u"image", &ElementClassOf<TSVGImageElement> },
    { u"radialelement", &ElementClassOf<TSVGBaseElement> },
    { u"stop", &ElementClassOf<TSVGBaseElement> },
    { u"use", &ElementClassOf<TSVGUseElement> },
    { u"foreignobject", &ElementClassOf<TSVGForeignObject> },
    { u"radialgradient", &ElementClassOf<TSVGDefsElement> },
    { u"lineargradient", &ElementClassOf<TSVGDefsElement> },
    { u"pattern", &ElementClassOf<TSVGDefsElement> },
    { u"defs", &ElementClassOf<TSVGDefsElement> },
    { u"clippath", &ElementClassOf<TSVGClipPathElement> },
    { u"symbol", &ElementClassOf<TSVGDefsElement> },
};

void DoStartup()
{
    HtmlDrawStartup();
    RegisterSVGProperties();
    for (const TTagClass& t : kTags)
        RegisterElementClass(t.Tag, t.Class());
    SetOwnContainingBlock(&TSVGForeignObject::ContainingBlockOf);
}

void DoShutdown()
{
    SetOwnContainingBlock(nullptr);
    for (auto it = std::rbegin(kTags); it != std::rend(kTags); ++it)
        UnregisterElementClass(it->Tag);
    HtmlDrawShutdown();
}

plat::TUnitLifetime& Lifetime()
{
    // Built on first use, so a call from another static initialiser finds it ready.
    static plat::TUnitLifetime lifetime(DoStartup, DoShutdown);
    return lifetime;
}

} // namespace

void QzSVGStartup()
{
    Lifetime().Startup();
}

void QzSVGShutdown()
{
    Lifetime().Shutdown();
}

void QzSVGEnsureStarted()
{
    // The guard is made on the first call, and later calls do nothing. Its argument completes the
    // static in Lifetime first, so at program exit the guard is destroyed before the lifetime it
    // was given.
    static const plat::TUnitStartGuard guard(Lifetime());
}

int QzSVGStartCount()
{
    return Lifetime().StartCount();
}

} // namespace qz

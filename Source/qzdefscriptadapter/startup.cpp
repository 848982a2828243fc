// The unit's start-up: the default adapter becomes the class documents
// create, and page scripts may create elements, documents and mouse events.

#include "htmldraw/document/document.h"
#include "htmldraw/document/documentunit.h"
#include "htmldraw/document/global.h"
#include "htmldraw/element/element.h"
#include "htmldraw/events/mouseevent.h"
#include "platform/core/unitstart.h"
#include "qzdefscriptadapter/defscriptadapter.h"
#include "qzscriptparse/library/library.h"

namespace qz {

namespace {

using plat::TMemberVisibility;

// The element classes sit below the library's node classes; the classes
// in between are described without members of their own.
const plat::TClassInfo* DescribeElement()
{
    DescribeClass<TCSSMatchNode, THtmlNode>(u"TCSSMatchNode", [](auto&) {});
    DescribeClass<TStyledHTMLNode, TCSSMatchNode>(u"TStyledHTMLNode", [](auto&) {});
    return DescribeClass<TElement, TStyledHTMLNode>(
        u"TElement", [](auto& r) { r.Constructor(u"Create", [] { return new TElement; }); });
}

// Documents made by scripts draw on the canvas class a script was given,
// else on the default one.
const plat::TClassInfo* DescribeDocument()
{
    DescribeClass<TQzScriptCanvasClass>(u"TQzCanvasClass", [](auto&) {});
    return DescribeClass<TQzDocument, TElement>(u"TQzDocument", [](auto& r) {
        r.Constructor(
            u"Create",
            [](TQzScriptCanvasClass* ACanvasClass) {
                return new TQzDocument(ACanvasClass ? ACanvasClass->CanvasClass : nullptr);
            },
            { u"ACanvasClass" });
    });
}

const plat::TClassInfo* DescribeMouseEvent()
{
    return DescribeClass<TQzMouseEvent>(u"TQzMouseEvent", [](auto& r) {
        r.Constructor(u"Create", [] { return new TQzMouseEvent; })
            .Field(u"Button", &TQzMouseEvent::Button, nullptr, TMemberVisibility::mvPublic)
            .Field(u"PageX", &TQzMouseEvent::PageX, nullptr, TMemberVisibility::mvPublic)
            .Field(u"PageY", &TQzMouseEvent::PageY, nullptr, TMemberVisibility::mvPublic)
            .Field(u"ClientX", &TQzMouseEvent::ClientX, nullptr, TMemberVisibility::mvPublic)
            .Field(u"ClientY", &TQzMouseEvent::ClientY, nullptr, TMemberVisibility::mvPublic)
            .Field(u"Target", &TQzMouseEvent::Target, nullptr, TMemberVisibility::mvPublic)
            .Method(u"StopPropagation", &TQzMouseEvent::StopPropagation);
    });
}

void RegisterPageClasses()
{
    TQzScriptGlobal& g = GetScriptGlobal();
    g.RegisterClass(u"Create()", DescribeElement());
    g.RegisterClass(u"Create(ACanvasClass: TQzCanvasClass = nil)", DescribeDocument());
    g.RegisterClass(u"Create()", DescribeMouseEvent());
}

void DoStartup()
{
    HtmlDrawStartup();
    QzScriptParseStartup();
    QzGlobal().SetScriptAdapterClass([] { return std::make_unique<TQzDefScriptAdapter>(); });
    // A library that cannot take the classes leaves pages without them,
    // not without scripts.
    try {
        RegisterPageClasses();
    } catch (const plat::Exception&) {
    }
}

// Documents made after the unit stopped get the base adapter again; the
// classes stay with the library parser, which outlives page scripts.
void DoShutdown()
{
    if (TQzGlobal* g = QzGlobalIfExists())
        g->SetScriptAdapterClass([] { return std::make_unique<TQzScriptAdapter>(); });
    QzScriptParseShutdown();
    HtmlDrawShutdown();
}

plat::TUnitLifetime& Lifetime()
{
    static plat::TUnitLifetime lifetime(DoStartup, DoShutdown);
    return lifetime;
}

} // namespace

void QzDefScriptAdapterStartup()
{
    Lifetime().Startup();
}

void QzDefScriptAdapterShutdown()
{
    Lifetime().Shutdown();
}

void QzDefScriptAdapterEnsureStarted()
{
    static const plat::TUnitStartGuard guard(Lifetime());
}

} // namespace qz

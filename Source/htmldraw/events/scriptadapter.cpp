/*
 * Gives every script hook a do-nothing default except Run, which looks up a host control's handler
 * by name and calls it; no state is kept between calls, so the hooks need no order.
 */
#include "htmldraw/events/scriptadapter.h"

#include "htmldraw/document/document.h"
#include "htmldraw/element/element.h"

namespace qz {

void TQzScriptAdapter::AddScript(const plat::String&, const plat::String&) { }

void TQzScriptAdapter::Compile() { }

void TQzScriptAdapter::Clear() { }

void TQzScriptAdapter::OnLoad(TQzDocument*) { }

void TQzScriptAdapter::Run(TElement* Element, const plat::String& Event, const plat::String& Script)
{
    (void)Event;
    constexpr plat::StringView prefix = u"form.";
    if (!Element || !Element->Document || !Element->Document->Control || Script.size() < prefix.size())
        return;
    if (!plat::SameTextASCII(plat::StringView(Script).substr(0, prefix.size()), prefix))
        return;
    // The rest of the text is the name exactly as written: "FORM.save" looks up "save",
    // "form.save()" looks up "save()" with its brackets. When the lookup yields no handler, the
    // event passes silently.
    if (const auto method = Element->Document->Control->FindMethod(plat::StringView(Script).substr(prefix.size())))
        method(Element);
}

void TQzScriptAdapter::RegisterObject(const plat::String&, plat::TObject*) { }

plat::TValue TQzScriptAdapter::RunFunction(TElement*, plat::TObject*, const std::vector<plat::TValue>&)
{
    return {};
}

} // namespace qz

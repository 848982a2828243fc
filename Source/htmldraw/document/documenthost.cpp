/*
 * Stores handlers under lowercased names and looks them up the same way, and gives the default
 * answers for a host that overrides neither factory: no scroll bar, and headless controls.
 */
#include "htmldraw/document/documenthost.h"

#include "htmldraw/element/overflowdata.h"
#include "htmldraw/forms/widgets.h"

namespace qz {

void TQzDocumentHost::RegisterMethod(plat::StringView Name, THostMethod Method)
{
    plat::String key = plat::LowerCaseASCII(Name);
    // Erased, not stored empty, so a name in the map has a callable handler.
    if (Method)
        FMethods[std::move(key)] = std::move(Method);
    else
        FMethods.erase(key);
}

TQzDocumentHost::THostMethod TQzDocumentHost::FindMethod(plat::StringView Name) const
{
    auto it = FMethods.find(plat::LowerCaseASCII(Name));
    // Returned as a copy: a handler that removes its own name while running stays alive.
    return it == FMethods.end() ? THostMethod() : it->second;
}

} // namespace qz

namespace qz {

std::unique_ptr<IQzScrollBar> TQzDocumentHost::CreateScrollBar(TElement* Element, bool Vertical)
{
    (void)Element;
    (void)Vertical;
    return nullptr;
}

} // namespace qz

namespace qz {

std::unique_ptr<IQzControl> TQzDocumentHost::CreateControl(plat::StringView ClassName, TElement* Element)
{
    (void)Element;
    return CreateHeadlessControl(ClassName);
}

} // namespace qz

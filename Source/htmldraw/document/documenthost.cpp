#include "htmldraw/document/documenthost.h"

namespace qz {

void TQzDocumentHost::RegisterMethod(plat::StringView Name, THostMethod Method)
{
    plat::String key = plat::LowerCaseASCII(Name);
    if (Method)
        FMethods[std::move(key)] = std::move(Method);
    else
        FMethods.erase(key);
}

TQzDocumentHost::THostMethod TQzDocumentHost::FindMethod(plat::StringView Name) const
{
    auto it = FMethods.find(plat::LowerCaseASCII(Name));
    return it == FMethods.end() ? THostMethod() : it->second;
}

} // namespace qz

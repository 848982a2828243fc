#include "htmlcss/selector/csspseudo.h"

#include "qzutils/strutils.h"

namespace qz {

const plat::TEnumTypeInfo& CSSPseudoClassType()
{
#define QZ_CSS_PSEUDO_NAME(name) u"" #name,
    static const plat::TEnumTypeInfo& info
        = plat::RegisterEnumType<TCSSPseudoClass>(u"TCSSPseudoClass", { QZ_CSS_PSEUDO_CLASSES(QZ_CSS_PSEUDO_NAME) });
#undef QZ_CSS_PSEUDO_NAME
    return info;
}

TCSSPseudoClass CSSPseudoClassByName(plat::StringView Name)
{
    TCSSPseudoClass pc = pcUnknown;
    // "none" names no pseudo-class; it must not find the empty slot 0.
    if (!TryNameToEnum(u"pc", Name, CSSPseudoClassType(), pc) || pc == pcNone)
        return pcUnknown;
    return pc;
}

plat::String CSSPseudoClassText(TCSSPseudoClass PC)
{
    const plat::String& name = CSSPseudoClassType().ValueName(PC);
    return name.size() > 2 ? name.substr(2) : plat::String();
}

} // namespace qz

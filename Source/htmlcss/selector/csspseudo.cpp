#include "htmlcss/selector/csspseudo.h"

#include <array>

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

namespace {

TCSSPseudoClass LookUpPseudoClass(plat::StringView Name)
{
    TCSSPseudoClass pc = pcUnknown;
    // "none" names no pseudo-class; it must not find the empty slot 0.
    if (!TryNameToEnum(u"pc", Name, CSSPseudoClassType(), pc) || pc == pcNone)
        return pcUnknown;
    return pc;
}

} // namespace

TCSSPseudoClass CSSPseudoClassByName(plat::StringView Name)
{
    // A sheet names a handful of pseudo-classes over and over: the names
    // last looked up are kept, per thread, with their answers, in slots
    // chosen by length and ends.
    struct TEntry {
        plat::String Name;
        TCSSPseudoClass PC = pcUnknown;
        bool Used = false;
    };
    constexpr size_t kSlots = 16, kLongest = 32;
    if (Name.empty() || Name.size() > kLongest)
        return LookUpPseudoClass(Name);
    thread_local std::array<TEntry, kSlots> cache;
    TEntry& e = cache[(Name.size() * 5 + Name.front() + Name.back() * 3) % kSlots];
    if (e.Used && e.Name == Name)
        return e.PC;
    e.PC = LookUpPseudoClass(Name);
    e.Name.assign(Name);
    e.Used = true;
    return e.PC;
}

plat::String CSSPseudoClassText(TCSSPseudoClass PC)
{
    const plat::String& name = CSSPseudoClassType().ValueName(PC);
    return name.size() > 2 ? name.substr(2) : plat::String();
}

} // namespace qz

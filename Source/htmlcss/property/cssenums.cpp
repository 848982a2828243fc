#include "htmlcss/property/cssenums.h"

#include <cstring>
#include <mutex>

#include "qzutils/strutils.h"

namespace qz {

void RegisterCSSEnumTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
#define QZ_CSS_ENUM_NAME(name) u"" #name,
#define QZ_CSS_REGISTER_ENUM(Type, List) plat::RegisterEnumType<Type>(u"" #Type, { List(QZ_CSS_ENUM_NAME) });
        QZ_CSS_KEYWORD_ENUMS(QZ_CSS_REGISTER_ENUM)
        plat::RegisterEnumType<TCSSProperty>(u"TCSSProperty", { QZ_CSS_PROPERTIES(QZ_CSS_ENUM_NAME) });
#undef QZ_CSS_REGISTER_ENUM
#undef QZ_CSS_ENUM_NAME
    });
}

namespace {

// One keyword looked up: the enumeration, the prefix and the text, and what
// TryNameToEnum gave (-1: none).
struct TKeywordEntry {
    const plat::TEnumTypeInfo* Type = nullptr;
    uint8_t PrefixSize = 0;
    uint8_t NameSize = 0;
    char16_t Prefix[4] = {};
    char16_t Name[12] = {};
    int32_t Value = -1;
};

constexpr size_t kKeywordEntries = 256;

} // namespace

bool CSSKeywordToEnum(plat::StringView Prefix, plat::StringView Name, const plat::TEnumTypeInfo& Type, int& Value)
{
    constexpr size_t kPrefix = std::size(TKeywordEntry {}.Prefix), kName = std::size(TKeywordEntry {}.Name);
    if (Prefix.size() > kPrefix || Name.size() > kName)
        return TryNameToEnum(Prefix, Name, Type, Value);
    static thread_local TKeywordEntry cache[kKeywordEntries];
    uint32_t h = uint32_t(reinterpret_cast<uintptr_t>(&Type) >> 4) * 0x9E3779B1u;
    for (char16_t c : Prefix)
        h = (h ^ c) * 0x01000193u;
    for (char16_t c : Name)
        h = (h ^ c) * 0x01000193u;
    TKeywordEntry& e = cache[(h ^ (h >> 16)) % kKeywordEntries];
    if (e.Type == &Type && e.PrefixSize == Prefix.size() && e.NameSize == Name.size()
        && std::memcmp(e.Prefix, Prefix.data(), Prefix.size() * sizeof(char16_t)) == 0
        && std::memcmp(e.Name, Name.data(), Name.size() * sizeof(char16_t)) == 0) {
        if (e.Value < 0)
            return false;
        Value = e.Value;
        return true;
    }
    int v = -1;
    const bool found = TryNameToEnum(Prefix, Name, Type, v);
    e.Type = &Type;
    e.PrefixSize = uint8_t(Prefix.size());
    e.NameSize = uint8_t(Name.size());
    std::copy(Prefix.begin(), Prefix.end(), e.Prefix);
    std::copy(Name.begin(), Name.end(), e.Name);
    e.Value = found ? v : -1;
    if (found)
        Value = v;
    return found;
}

} // namespace qz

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

// One keyword looked up: the enumeration, the prefix and the text (padded
// with zeros, in words compared whole), and what TryNameToEnum gave (-1:
// none).
struct TKeywordEntry {
    const plat::TEnumTypeInfo* Type = nullptr;
    // The prefix's 4 code units, then the text's 12.
    uint64_t Key[4] = {};
    uint8_t PrefixSize = 0;
    uint8_t NameSize = 0;
    int32_t Value = -1;
};

constexpr size_t kKeywordEntries = 256;
constexpr size_t kPrefixUnits = 4, kNameUnits = 12;

// Looks the keyword up and notes the answer in E; out of line, so that
// the lookups the cache answers do not pay for its frame.
[[gnu::noinline]] bool LookUpKeyword(TKeywordEntry& E, const uint64_t (&Key)[4], plat::StringView Prefix,
    plat::StringView Name, const plat::TEnumTypeInfo& Type, int& Value)
{
    int v = -1;
    const bool found = TryNameToEnum(Prefix, Name, Type, v);
    E.Type = &Type;
    E.PrefixSize = uint8_t(Prefix.size());
    E.NameSize = uint8_t(Name.size());
    std::memcpy(E.Key, Key, sizeof Key);
    E.Value = found ? v : -1;
    if (found)
        Value = v;
    return found;
}

} // namespace

bool CSSKeywordToEnum(plat::StringView Prefix, plat::StringView Name, const plat::TEnumTypeInfo& Type, int& Value)
{
    if (Prefix.size() > kPrefixUnits || Name.size() > kNameUnits)
        return TryNameToEnum(Prefix, Name, Type, Value);
    static thread_local TKeywordEntry cache[kKeywordEntries];
    char16_t units[kPrefixUnits + kNameUnits] = {};
    for (size_t i = 0; i < Prefix.size(); ++i)
        units[i] = Prefix[i];
    for (size_t i = 0; i < Name.size(); ++i)
        units[kPrefixUnits + i] = Name[i];
    uint64_t key[4];
    std::memcpy(key, units, sizeof key);
    uint64_t h = (uint64_t(reinterpret_cast<uintptr_t>(&Type) >> 4) ^ (Name.size() << 8)) * 0x9E3779B97F4A7C15u;
    for (uint64_t w : key)
        h = (h ^ w) * 0xFF51AFD7ED558CCDu;
    TKeywordEntry& e = cache[(h >> 40) % kKeywordEntries];
    if (e.Type == &Type && e.PrefixSize == Prefix.size() && e.NameSize == Name.size() && e.Key[0] == key[0]
        && e.Key[1] == key[1] && e.Key[2] == key[2] && e.Key[3] == key[3]) {
        if (e.Value < 0)
            return false;
        Value = e.Value;
        return true;
    }
    return LookUpKeyword(e, key, Prefix, Name, Type, Value);
}

} // namespace qz

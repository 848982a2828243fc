#include "htmlcss/property/cssenums.h"

#include <mutex>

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

} // namespace qz

#pragma once
// Run-time type information: descriptions of types that code looks up by
// name at run time (enumeration value names for CSS keywords). A C++ type
// gets its description by an explicit registration, usually at start-up:
//
//     const plat::TEnumTypeInfo& info = plat::RegisterEnumType<TBgRepeat>(
//         u"TBgRepeat", { u"brRepeat", u"brRepeatX", u"brRepeatY", u"brNoRepeat" });
//
// Descriptions live until the process ends; the references handed out stay
// valid.

#include <initializer_list>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/ustring.h"

namespace plat {

// An enumeration with the ordinals 0 .. Count()-1, named in that order.
class TEnumTypeInfo {
public:
    // EArgumentException when two value names differ only in ASCII case.
    TEnumTypeInfo(String typeName, std::vector<String> valueNames);

    const String& Name() const { return FName; }
    int Count() const { return int(FValueNames.size()); }
    const std::vector<String>& ValueNames() const { return FValueNames; }
    // The name of an ordinal; empty outside 0 .. Count()-1.
    const String& ValueName(int value) const;
    // The ordinal of a value name, ASCII letter case ignored; -1 when none.
    int ValueOf(StringView name) const;

private:
    String FName;
    std::vector<String> FValueNames;
    std::unordered_map<String, int> FByFoldedName;
};

// Registers the description of `type`. EArgumentException when the type or
// a type of the same name is registered already.
const TEnumTypeInfo& RegisterEnumType(std::type_index type, String typeName, std::vector<String> valueNames);
// nullptr when the type (or name) was never registered.
const TEnumTypeInfo* FindEnumType(std::type_index type);
const TEnumTypeInfo* FindEnumTypeByName(StringView typeName);

template <class E> const TEnumTypeInfo& RegisterEnumType(String typeName, std::vector<String> valueNames)
{
    static_assert(std::is_enum_v<E>, "RegisterEnumType needs an enumeration type");
    return RegisterEnumType(std::type_index(typeid(E)), std::move(typeName), std::move(valueNames));
}

template <class E> const TEnumTypeInfo* EnumTypeInfo()
{
    static_assert(std::is_enum_v<E>, "EnumTypeInfo needs an enumeration type");
    return FindEnumType(std::type_index(typeid(E)));
}

} // namespace plat

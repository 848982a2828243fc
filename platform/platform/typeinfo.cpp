/*
 * Keeps a process-wide table of enumeration descriptions, reachable by C++ type and by type name.
 * Registration builds a description, then enters it in two maps under one lock; the finders take
 * the same lock. The pointers they return are used after it is released, which works because
 * entries are never removed or altered.
 */
#include "platform/typeinfo.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/exceptions.h"

namespace plat {

TEnumTypeInfo::TEnumTypeInfo(String typeName, std::vector<String> valueNames)
    : FName(std::move(typeName))
    , FValueNames(std::move(valueNames))
{
    FByFoldedName.reserve(FValueNames.size());
    // Keys are folded, so u"brRepeat" and u"BRREPEAT" collide and the second emplace reports
    // false.
    for (size_t i = 0; i < FValueNames.size(); ++i)
        if (!FByFoldedName.emplace(LowerCaseASCII(FValueNames[i]), int(i)).second)
            throw EArgumentException(u"Duplicate value name %s in %s", { FValueNames[i], FName });
}

const String& TEnumTypeInfo::ValueName(int value) const
{
    // Static because the result is a reference, which must outlive the call.
    static const String empty;
    return value >= 0 && value < Count() ? FValueNames[size_t(value)] : empty;
}

int TEnumTypeInfo::ValueOf(StringView name) const
{
    auto it = FByFoldedName.find(LowerCaseASCII(name));
    return it == FByFoldedName.end() ? -1 : it->second;
}

namespace {

struct TTypeRegistry {
    std::mutex FLock;
    std::map<std::type_index, std::unique_ptr<TEnumTypeInfo>> FEnums;
    // Borrows the objects FEnums owns; moving a unique_ptr leaves their addresses unchanged.
    std::map<String, const TEnumTypeInfo*, std::less<>> FEnumsByName;
};

TTypeRegistry& Registry()
{
    // Never destroyed: descriptions must outlive every static that holds one.
    static TTypeRegistry* registry = new TTypeRegistry;
    return *registry;
}

} // namespace

const TEnumTypeInfo& RegisterEnumType(std::type_index type, String typeName, std::vector<String> valueNames)
{
    auto info = std::make_unique<TEnumTypeInfo>(std::move(typeName), std::move(valueNames));
    TTypeRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.FLock);
    // Both keys are checked before either insertion, so a refused registration changes neither
    // map.
    if (r.FEnums.count(type) || r.FEnumsByName.count(info->Name()))
        throw EArgumentException(u"Type %s is already registered", { info->Name() });
    // Taken before the move below, which leaves info null.
    const TEnumTypeInfo* p = info.get();
    r.FEnumsByName.emplace(p->Name(), p);
    r.FEnums.emplace(type, std::move(info));
    return *p;
}

const TEnumTypeInfo* FindEnumType(std::type_index type)
{
    TTypeRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.FLock);
    auto it = r.FEnums.find(type);
    return it == r.FEnums.end() ? nullptr : it->second.get();
}

const TEnumTypeInfo* FindEnumTypeByName(StringView typeName)
{
    TTypeRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.FLock);
    // Unlike ValueOf, this looks the name up without folding its case.
    auto it = r.FEnumsByName.find(typeName);
    return it == r.FEnumsByName.end() ? nullptr : it->second;
}

} // namespace plat

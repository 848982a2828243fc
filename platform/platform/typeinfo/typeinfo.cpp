/*
 * Describes types at run time and keeps the descriptions in one process-wide registry, searched by
 * C++ type or by name. Registering hands a description over to the registry under its lock;
 * nothing is removed later, so the plain pointers returned by lookups stay valid. A class
 * description holds its own members and methods and reaches inherited ones through its parent,
 * which must therefore be registered first. Types of members, parameters and results may come from
 * a resolver that runs on first use and whose answer is then cached. Adding members takes no lock,
 * so a class has to be filled before other threads search it.
 */
#include "platform/typeinfo/typeinfo.h"

#include "platform/core/events.h"
#include "platform/typeinfo/rttiregister.h"

#include <iterator>
#include <map>
#include <mutex>

namespace plat {

TTypeInfo::TTypeInfo(TTypeKind Kind, String Name, const TTypeInfo* ElementType, int ArrayLength)
    : FKind(Kind)
    , FName(std::move(Name))
    , FElementType(ElementType)
    , FArrayLength(ArrayLength)
{
}

namespace {

// The names of one enumeration mostly share a prefix ("ls", "cfs"): the
// hash takes the length, the last two characters and the middle one.
inline uint32_t FoldedHash(StringView s)
{
    const size_t n = s.size();
    uint32_t h = uint32_t(n) * 0x9E3779B1u;
    // An empty string has no characters to index and keeps the hash 0.
    if (n != 0) {
        h ^= uint32_t(s[n - 1]) * 0x85EBCA77u;
        // A one-character string has no second-last character, so its only one is mixed in again.
        h ^= uint32_t(s[n >= 2 ? n - 2 : 0]) * 0xC2B2AE3Du;
        h += uint32_t(s[n / 2]) * 0x27D4EB2Fu;
    }
    // Callers keep only the low bits as the slot number, so higher bits are folded into them.
    return h ^ (h >> 13);
}

} // namespace

TEnumTypeInfo::TEnumTypeInfo(String typeName, std::vector<String> valueNames)
    : TTypeInfo(TTypeKind::tkEnumeration, std::move(typeName))
    , FValueNames(std::move(valueNames))
{
    // At most half full, so that a name that is none meets an empty slot
    // soon.
    size_t slots = 8;
    // Five names need 10 slots, so 8 doubles to 16 and the mask becomes 15. A power of two is
    // required, since the mask stands in for a modulo.
    while (slots < FValueNames.size() * 2)
        slots *= 2;
    // Zero marks a free slot, which is why entries are stored as index + 1.
    FSlots.assign(slots, 0);
    FSlotMask = slots - 1;
    FFolded.reserve(FValueNames.size());
    for (size_t i = 0; i < FValueNames.size(); ++i) {
        String folded = LowerCaseASCII(FValueNames[i]);
        // The search works on the half-built table because the slots so far refer only to names
        // already in FFolded. Names that differ just in ASCII case count as duplicates.
        if (FindFolded(folded) >= 0)
            throw EArgumentException(u"Duplicate value name %s in %s", { FValueNames[i], Name() });
        size_t slot = FoldedHash(folded) & FSlotMask;
        // Collisions move on to the next slot, wrapping at the end; FindFolded must probe in the
        // same order.
        while (FSlots[slot] != 0)
            slot = (slot + 1) & FSlotMask;
        // Entry i + 1 refers to FFolded[i], so the slot and the push below have to stay in step.
        FSlots[slot] = uint32_t(i + 1);
        FFolded.push_back(std::move(folded));
    }
}

const String& TEnumTypeInfo::ValueName(int value) const
{
    static const String empty;
    // The shared static string lets an out-of-range value still return a valid reference.
    return value >= 0 && value < Count() ? FValueNames[size_t(value)] : empty;
}

// Expects text already in lower case. The loop has no other bound than a free slot, which the
// half-full rule of the constructor guarantees.
int TEnumTypeInfo::FindFolded(StringView folded) const
{
    for (size_t slot = FoldedHash(folded) & FSlotMask;; slot = (slot + 1) & FSlotMask) {
        const uint32_t entry = FSlots[slot];
        if (entry == 0)
            return -1;
        if (FFolded[entry - 1] == folded)
            return int(entry - 1);
    }
}

int TEnumTypeInfo::ValueOf(StringView name) const
{
    // Keywords are short: they are folded on the stack.
    char16_t folded[64];
    // Names of more than 64 characters take the allocating path. Both paths must fold exactly as
    // the constructor does, or the hashes would not meet.
    if (name.size() > std::size(folded))
        return FindFolded(LowerCaseASCII(name));
    for (size_t i = 0; i < name.size(); ++i)
        folded[i] = LowerCharASCII(name[i]);
    return FindFolded(StringView(folded, name.size()));
}

// --- Members and classes ------------------------------------------------------

TMemberInfo::TMemberInfo(const TClassInfo& Owner, TMemberKind Kind, String Name, const TTypeInfo* Type,
    TTypeResolver Resolver, TGetter Getter, TSetter Setter, TMemberVisibility Visibility)
    : FOwner(Owner)
    , FKind(Kind)
    , FName(std::move(Name))
    , FType(Type)
    , FResolver(Resolver)
    , FGetter(std::move(Getter))
    , FSetter(std::move(Setter))
    , FVisibility(Visibility)
{
}

// A resolver lets a member name a type that is registered later. A null answer is not stored, so
// the next call asks again. Several threads may run the resolver at once, so it must give the same
// answer each time.
const TTypeInfo* TMemberInfo::Type() const
{
    const TTypeInfo* t = FType.load(std::memory_order_acquire);
    if (!t && FResolver) {
        t = FResolver();
        // The release store pairs with the acquire load above: a thread that sees the pointer also
        // sees the finished description behind it.
        if (t)
            FType.store(t, std::memory_order_release);
    }
    return t;
}

TValue TMemberInfo::Read(const void* Instance, bool ForClass) const
{
    // Instance is an untyped pointer and only the class or record distinction is tested here. The
    // caller must make sure that it points to an object of the owner's type.
    CheckOwnerKind(ForClass);
    if (!FGetter)
        throw EPropertyError(String(u"Property is write-only"));
    return FGetter(Instance);
}

void TMemberInfo::Write(void* Instance, bool ForClass, const TValue& Value) const
{
    CheckOwnerKind(ForClass);
    if (!FSetter)
        throw EPropertyError(String(u"Property is read-only"));
    FSetter(Instance, Value);
}

void TMemberInfo::CheckOwnerKind(bool ForClass) const
{
    // An owner of any kind but tkClass counts as a record, which includes helper types.
    if ((FOwner.Kind() == TTypeKind::tkClass) != ForClass)
        throw EInvalidOperation(u"%s is not a member of a %s", { FName, ForClass ? u"class" : u"record" });
}

// --- Methods ----------------------------------------------------------------------

namespace {

// Does for parameter and return types what TMemberInfo::Type does for members: a found type is
// cached, a null one is asked for again.
const TTypeInfo* Resolve(std::atomic<const TTypeInfo*>& Cache, TMemberInfo::TTypeResolver Resolver)
{
    const TTypeInfo* t = Cache.load(std::memory_order_acquire);
    if (!t && Resolver) {
        t = Resolver();
        if (t)
            Cache.store(t, std::memory_order_release);
    }
    return t;
}

// "array of T" for an open array, else the type's name.
String ParamTypeText(const TParamInfo& P)
{
    const TTypeInfo* t = P.ParamType();
    if (!t)
        return String();
    // Both an array of Integer and plain Integer print as "array of Integer": without an element
    // type, the type itself is taken as the element.
    if (P.IsOpenArray())
        return u"array of " + (t->ElementType() ? t->ElementType()->Name() : t->Name());
    return t->Name();
}

} // namespace

TParamInfo::TParamInfo(String AName, const TTypeInfo* AType, TMemberInfo::TTypeResolver AResolver, uint8_t AFlags)
    : FName(std::move(AName))
    , FType(AType)
    , FResolver(AResolver)
    , FFlags(AFlags)
{
}

// Written out because std::atomic cannot be copied, while a vector of parameters needs copies. The
// copy takes over a type already resolved, and otherwise resolves it on its own.
TParamInfo::TParamInfo(const TParamInfo& O)
    : FName(O.FName)
    , FType(O.FType.load())
    , FResolver(O.FResolver)
    , FFlags(O.FFlags)
{
}

const TTypeInfo* TParamInfo::ParamType() const
{
    return Resolve(FType, FResolver);
}

TMethodInfo::TMethodInfo(const TClassInfo* Owner, String Name, TMethodKind Kind, std::vector<TParamInfo> Params,
    const TTypeInfo* ReturnType, TMemberInfo::TTypeResolver ReturnResolver, TInvoker Invoker,
    TMemberVisibility Visibility)
    : FOwner(Owner)
    , FName(std::move(Name))
    , FKind(Kind)
    , FParams(std::move(Params))
    , FReturnType(ReturnType)
    , FReturnResolver(ReturnResolver)
    , FInvoker(std::move(Invoker))
    , FVisibility(Visibility)
{
}

const TTypeInfo* TMethodInfo::ReturnType() const
{
    return Resolve(FReturnType, FReturnResolver);
}

TValue TMethodInfo::Invoke(void* Instance, std::vector<TValue>& Args) const
{
    // The count must match exactly, as no default values are filled in. The check comes first so
    // that the invoker can rely on one argument for each parameter.
    if (Args.size() != FParams.size())
        throw EArgumentException(u"Parameter count mismatch for %s", { FName });
    if (!FInvoker)
        throw EInvalidOperation(u"%s cannot be invoked", { FName });
    return FInvoker(Instance, Args);
}

// Builds a declaration such as "function Find(const Name: string; out Index: Integer): Boolean".
String TMethodInfo::ToString() const
{
    String r;
    if (IsClassMethod())
        r = u"class ";
    switch (FKind) {
    case TMethodKind::mkConstructor: r += u"constructor "; break;
    case TMethodKind::mkDestructor: r += u"destructor "; break;
    case TMethodKind::mkOperatorOverload: r += u"operator "; break;
    default: r += HasReturn() ? u"function " : u"procedure ";
    }
    r += FName;
    if (!FParams.empty()) {
        r += u'(';
        for (size_t i = 0; i < FParams.size(); ++i) {
            const TParamInfo& p = FParams[i];
            if (i)
                r += u"; ";
            // Only one modifier is printed: with several flags set, out wins over const, and const
            // over var.
            if (p.Flags() & pfOut)
                r += u"out ";
            else if (p.Flags() & pfConst)
                r += u"const ";
            else if (p.Flags() & pfVar)
                r += u"var ";
            r += p.Name();
            const String t = ParamTypeText(p);
            // A parameter whose type cannot be resolved yet appears with its name alone.
            if (!t.empty())
                r += u": " + t;
        }
        r += u')';
    }
    // A constructor prints no result type, even if it has a return value.
    if (FKind != TMethodKind::mkConstructor && HasReturn())
        if (const TTypeInfo* t = ReturnType())
            r += u": " + t->Name();
    return r;
}

TIndexedPropertyInfo::TIndexedPropertyInfo(const TClassInfo& Owner, String Name, const TMethodInfo* ReadMethod,
    const TMethodInfo* WriteMethod, bool IsDefault, TMemberVisibility Visibility)
    : FOwner(Owner)
    , FName(std::move(Name))
    , FRead(ReadMethod)
    , FWrite(WriteMethod)
    , FDefault(IsDefault)
    , FVisibility(Visibility)
{
}

const TTypeInfo* TIndexedPropertyInfo::PropertyType() const
{
    if (FRead)
        return FRead->ReturnType();
    // A write method takes the indexes first and the new value last, so its last parameter has the
    // property's type.
    if (FWrite && FWrite->ParamCount() > 0)
        return FWrite->Params().back().ParamType();
    return nullptr;
}

// The pointers refer to the parameters inside the read or write method and are valid only as long
// as that method exists.
std::vector<const TParamInfo*> TIndexedPropertyInfo::IndexParams() const
{
    std::vector<const TParamInfo*> r;
    if (FRead) {
        for (const TParamInfo& p : FRead->Params())
            r.push_back(&p);
    } else if (FWrite) {
        // The last parameter is the value and is left out: (Row, Col, Value) gives Row and Col.
        // Writing i + 1 on the left also keeps an empty list from giving a negative bound.
        for (int i = 0; i + 1 < FWrite->ParamCount(); ++i)
            r.push_back(&FWrite->Params()[size_t(i)]);
    }
    return r;
}

// Gives text such as "property Items[Index: Integer]: string; default".
String TIndexedPropertyInfo::ToString() const
{
    String r = u"property " + FName + u"[";
    const std::vector<const TParamInfo*> idx = IndexParams();
    for (size_t i = 0; i < idx.size(); ++i) {
        if (i)
            r += u"; ";
        r += idx[i]->Name();
        const String t = ParamTypeText(*idx[i]);
        if (!t.empty())
            r += u": " + t;
    }
    r += u"]";
    if (const TTypeInfo* t = PropertyType())
        r += u": " + t->Name();
    if (FDefault)
        r += u"; default";
    return r;
}

TClassInfo::TClassInfo(TTypeKind Kind, String Name, const TClassInfo* Parent)
    : TTypeInfo(Kind, std::move(Name))
    , FParent(Parent)
{
}

// A class counts as its own ancestor. A null Ancestor gives false, because the loop ends before it
// would compare null.
bool TClassInfo::InheritsFrom(const TClassInfo* Ancestor) const
{
    for (const TClassInfo* c = this; c; c = c->FParent)
        if (c == Ancestor)
            return true;
    return false;
}

bool TClassInfo::InheritsFrom(StringView AncestorName) const
{
    // Names are compared with ==, not with SameTextASCII as in the member searches, so the
    // spelling must match in case too.
    for (const TClassInfo* c = this; c; c = c->FParent)
        if (c->Name() == AncestorName)
            return true;
    return false;
}

std::vector<const TMemberInfo*> TClassInfo::Properties() const
{
    std::vector<const TClassInfo*> chain;
    for (const TClassInfo* c = this; c; c = c->FParent)
        chain.push_back(c);
    std::vector<const TMemberInfo*> out;
    // The chain was collected from this class upwards and is walked backwards, so inherited
    // properties come first. A property redeclared in a descendant is listed once for each class
    // that has it.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const auto& m : (*it)->FMembers)
            if (m->Kind() == TMemberKind::mkProperty)
                out.push_back(m.get());
    return out;
}

// Searches from this class towards the root, so a redeclared member hides the inherited one.
const TMemberInfo* TClassInfo::FindMember(StringView Name) const
{
    for (const TClassInfo* c = this; c; c = c->FParent)
        for (const auto& m : c->FMembers)
            if (SameTextASCII(m->Name(), Name))
                return m.get();
    return nullptr;
}

// Lists this class's methods before inherited ones, the reverse of the order in Properties.
std::vector<const TMethodInfo*> TClassInfo::Methods() const
{
    std::vector<const TMethodInfo*> out;
    for (const TClassInfo* c = this; c; c = c->FParent)
        for (const auto& m : c->FMethods)
            out.push_back(m.get());
    return out;
}

// Among methods of the same name in one class, the one added first is returned; callers that need
// another overload have to go through Methods.
const TMethodInfo* TClassInfo::FindMethod(StringView Name) const
{
    for (const TClassInfo* c = this; c; c = c->FParent)
        for (const auto& m : c->FMethods)
            if (SameTextASCII(m->Name(), Name))
                return m.get();
    return nullptr;
}

TMethodInfo& TClassInfo::AddMethod(std::unique_ptr<TMethodInfo> Method)
{
    // A method keeps a pointer to its owner, which must agree with the class that stores it.
    // Repeated names are accepted here, unlike for members.
    if (Method->Owner() != this)
        throw EArgumentException(u"%s is not a method of %s", { Method->Name(), Name() });
    FMethods.push_back(std::move(Method));
    // The vector holds pointers to separate objects, so this reference survives later additions.
    return *FMethods.back();
}

TIndexedPropertyInfo& TClassInfo::AddIndexedProperty(std::unique_ptr<TIndexedPropertyInfo> Property)
{
    // Only this class's own indexed properties are compared, not its plain members or its
    // ancestors.
    for (const auto& p : FIndexedProperties)
        if (SameTextASCII(p->Name(), Property->Name()))
            throw EArgumentException(u"Duplicate member %s in %s", { Property->Name(), Name() });
    FIndexedProperties.push_back(std::move(Property));
    return *FIndexedProperties.back();
}

TMemberInfo& TClassInfo::AddMember(TMemberKind Kind, String Name, const TTypeInfo* Type,
    TMemberInfo::TTypeResolver Resolver, TMemberInfo::TGetter Getter, TMemberInfo::TSetter Setter,
    TMemberVisibility Visibility)
{
    // Ancestors are not searched, so a descendant may redeclare an inherited member. The test must
    // come before Name is moved away below.
    for (const auto& m : FMembers)
        if (SameTextASCII(m->Name(), Name))
            throw EArgumentException(u"Duplicate member %s in %s", { Name, this->Name() });
    FMembers.push_back(std::make_unique<TMemberInfo>(
        *this, Kind, std::move(Name), Type, Resolver, std::move(Getter), std::move(Setter), Visibility));
    return *FMembers.back();
}

// --- The registry -------------------------------------------------------------

namespace {

// FOwned owns the descriptions and both maps merely point to them. Several C++ types may lead to
// one description, but a name leads to just one.
struct TTypeRegistry {
    std::mutex FLock;
    std::vector<std::unique_ptr<TTypeInfo>> FOwned;
    std::map<std::type_index, const TTypeInfo*> FByType;
    // The transparent std::less<> allows a search by StringView without building a String.
    std::map<String, const TTypeInfo*, std::less<>> FByName;
    const TTypeInfo* FDateTime = nullptr;
    const TTypeInfo* FDate = nullptr;
    const TTypeInfo* FTime = nullptr;
    const TTypeInfo* FColor = nullptr;

    // The caller holds the lock. type == nullptr: reachable by name only.
    const TTypeInfo& Add(const std::type_index* type, std::unique_ptr<TTypeInfo> info)
    {
        // Both keys are tested before anything is changed, so a refused registration leaves the
        // registry as it was.
        if ((type && FByType.count(*type)) || FByName.count(info->Name()))
            throw EArgumentException(u"Type %s is already registered", { info->Name() });
        // Taken before the move, which leaves info null.
        const TTypeInfo* p = info.get();
        FOwned.push_back(std::move(info));
        FByName.emplace(p->Name(), p);
        if (type)
            FByType.emplace(*type, p);
        return *p;
    }

    template <class T> void AddBuiltin(TTypeKind kind, const char16_t* name)
    {
        const std::type_index t(typeid(T));
        Add(&t, std::make_unique<TTypeInfo>(kind, name));
    }

    // Runs inside the initialization of the static in Registry, which C++ performs once while
    // other threads wait, so no lock is needed. It has to call Add directly, since RegisterType
    // would enter that same initialization again.
    TTypeRegistry()
    {
        AddBuiltin<int32_t>(TTypeKind::tkInteger, u"Integer");
        AddBuiltin<int64_t>(TTypeKind::tkInt64, u"Int64");
        AddBuiltin<uint64_t>(TTypeKind::tkInt64, u"UInt64");
        AddBuiltin<uint32_t>(TTypeKind::tkInteger, u"Cardinal");
        AddBuiltin<uint16_t>(TTypeKind::tkInteger, u"Word");
        AddBuiltin<uint8_t>(TTypeKind::tkInteger, u"Byte");
        AddBuiltin<int16_t>(TTypeKind::tkInteger, u"SmallInt");
        AddBuiltin<int8_t>(TTypeKind::tkInteger, u"ShortInt");
        AddBuiltin<Variant>(TTypeKind::tkVariant, u"Variant");
        AddBuiltin<double>(TTypeKind::tkFloat, u"Double");
        AddBuiltin<float>(TTypeKind::tkFloat, u"Single");
        AddBuiltin<bool>(TTypeKind::tkBoolean, u"Boolean");
        AddBuiltin<char16_t>(TTypeKind::tkChar, u"Char");
        AddBuiltin<String>(TTypeKind::tkString, u"string");
        const std::type_index object(typeid(TObject));
        Add(&object, std::make_unique<TClassInfo>(TTypeKind::tkClass, u"TObject", nullptr));
        // The C++ key for double already leads to Double, so the date types are added by name
        // only. The kept pointers let other code recognise them by address.
        FDateTime = &Add(nullptr, std::make_unique<TTypeInfo>(TTypeKind::tkFloat, u"TDateTime"));
        FDate = &Add(nullptr, std::make_unique<TTypeInfo>(TTypeKind::tkFloat, u"TDate"));
        FTime = &Add(nullptr, std::make_unique<TTypeInfo>(TTypeKind::tkFloat, u"TTime"));
        FColor = &Add(nullptr, std::make_unique<TTypeInfo>(TTypeKind::tkInteger, u"TColor"));
        AddBuiltin<TNotifyEvent>(TTypeKind::tkMethod, u"TNotifyEvent");
        AddBuiltin<TCloseQueryEvent>(TTypeKind::tkMethod, u"TCloseQueryEvent");
        AddBuiltin<TMouseEvent>(TTypeKind::tkMethod, u"TMouseEvent");
        AddBuiltin<TMouseMoveEvent>(TTypeKind::tkMethod, u"TMouseMoveEvent");
        AddBuiltin<TMouseWheelEvent>(TTypeKind::tkMethod, u"TMouseWheelEvent");
        const std::type_index button(typeid(TMouseButton));
        Add(&button,
            std::make_unique<TEnumTypeInfo>(
                u"TMouseButton", std::vector<String> { u"mbLeft", u"mbRight", u"mbMiddle" }));
        const std::type_index item(typeid(TShiftStateItem));
        // The element type must be registered before the set that refers to it.
        const TTypeInfo& items = Add(&item,
            std::make_unique<TEnumTypeInfo>(u"TShiftStateItem",
                std::vector<String> { u"ssShift", u"ssAlt", u"ssCtrl", u"ssLeft", u"ssRight", u"ssMiddle", u"ssDouble",
                    u"ssTouch", u"ssPen", u"ssCommand", u"ssHorizontal" }));
        const std::type_index shift(typeid(TShiftState));
        // For this set the array length argument carries the size of the set in bytes.
        Add(&shift, std::make_unique<TTypeInfo>(TTypeKind::tkSet, u"TShiftState", &items, int(sizeof(TShiftState))));
    }
};

TTypeRegistry& Registry()
{
    // Never destroyed: descriptions must outlive every static that holds one.
    static TTypeRegistry* registry = new TTypeRegistry;
    return *registry;
}

} // namespace

const TTypeInfo& RegisterType(std::type_index type, std::unique_ptr<TTypeInfo> info)
{
    TTypeRegistry& r = Registry();
    // The description is built before the lock is taken, so a constructor that throws never
    // reaches the registry.
    std::lock_guard<std::mutex> guard(r.FLock);
    return r.Add(&type, std::move(info));
}

const TTypeInfo& RegisterNamedType(std::unique_ptr<TTypeInfo> info)
{
    TTypeRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.FLock);
    return r.Add(nullptr, std::move(info));
}

const TTypeInfo* FindType(std::type_index type)
{
    TTypeRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.FLock);
    auto it = r.FByType.find(type);
    return it == r.FByType.end() ? nullptr : it->second;
}

const TTypeInfo* FindTypeByName(StringView typeName)
{
    TTypeRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.FLock);
    auto it = r.FByName.find(typeName);
    return it == r.FByName.end() ? nullptr : it->second;
}

const TTypeInfo& DateTimeTypeInfo()
{
    // No lock is needed: the pointer is set while the registry is constructed and not changed
    // afterwards. The same holds for the three functions below.
    return *Registry().FDateTime;
}

const TTypeInfo& DateTypeInfo()
{
    return *Registry().FDate;
}

const TTypeInfo& TimeTypeInfo()
{
    return *Registry().FTime;
}

const TTypeInfo& ColorTypeInfo()
{
    return *Registry().FColor;
}

const TEnumTypeInfo& RegisterEnumType(std::type_index type, String typeName, std::vector<String> valueNames)
{
    return *RegisterType(type, std::make_unique<TEnumTypeInfo>(std::move(typeName), std::move(valueNames))).AsEnum();
}

const TEnumTypeInfo* FindEnumType(std::type_index type)
{
    const TTypeInfo* t = FindType(type);
    // An unknown type and a known type that is no enumeration both give null.
    return t ? t->AsEnum() : nullptr;
}

const TEnumTypeInfo* FindEnumTypeByName(StringView typeName)
{
    const TTypeInfo* t = FindTypeByName(typeName);
    return t ? t->AsEnum() : nullptr;
}

TClassInfo& RegisterClassType(std::type_index type, String name, const TClassInfo* parent)
{
    // The registry starts out with TObject, so a chain of parents has a root to begin from. A
    // record is refused as a parent.
    if (!parent || parent->Kind() != TTypeKind::tkClass)
        throw EArgumentException(u"The parent class of %s is not registered", { name });
    auto info = std::make_unique<TClassInfo>(TTypeKind::tkClass, std::move(name), parent);
    // The reference is taken before ownership moves. It stays valid because the move hands over
    // the pointer, not the object.
    TClassInfo& c = *info;
    RegisterType(type, std::move(info));
    return c;
}

TClassInfo& RegisterRecordType(std::type_index type, String name)
{
    // Records have no parent, so searches in them end with their own members.
    auto info = std::make_unique<TClassInfo>(TTypeKind::tkRecord, std::move(name), nullptr);
    TClassInfo& c = *info;
    RegisterType(type, std::move(info));
    return c;
}

TClassInfo& RegisterHelperType(String name)
{
    auto info = std::make_unique<TClassInfo>(TTypeKind::tkRecord, std::move(name), nullptr);
    TClassInfo& c = *info;
    // A helper has no C++ type as its key and can be found only by name.
    RegisterNamedType(std::move(info));
    return c;
}

const TClassInfo* FindClass(StringView name)
{
    const TTypeInfo* t = FindTypeByName(name);
    // Records are described by TClassInfo as well, so the kind is checked to keep them out.
    return t && t->Kind() == TTypeKind::tkClass ? t->AsClass() : nullptr;
}

const TClassInfo* ClassInfoOf(const TObject& object)
{
    // Scripts ask this on every member call: a small cache per thread, by
    // the type's identity, spares the locked search by name. A description
    // once registered stays, so only found ones are kept.
    struct TEntry {
        const std::type_info* Type = nullptr;
        const TClassInfo* Info = nullptr;
    };
    thread_local TEntry cache[16];
    const std::type_info& type = typeid(object);
    // The low address bits tend to be equal because of alignment, so they are dropped: address
    // 0x1230 gives 0x123, which is slot 3. Types that share a slot simply replace each other.
    TEntry& e = cache[(reinterpret_cast<uintptr_t>(&type) >> 4) % 16];
    // A fresh entry has a null Type and cannot match.
    if (e.Type == &type)
        return e.Info;
    // Only the exact dynamic type is looked up: an object of an unregistered descendant gives
    // null, not the description of its parent.
    const TTypeInfo* t = FindType(std::type_index(type));
    const TClassInfo* ci = t ? t->AsClass() : nullptr;
    if (ci)
        e = { &type, ci };
    return ci;
}

namespace rtti_detail {

const TTypeInfo* ArrayType(std::type_index type, TTypeKind kind, const TTypeInfo* element, int length)
{
    // The element type may not be registered yet. With null a resolver does not cache the answer
    // and can try again later.
    if (!element)
        return nullptr;
    TTypeRegistry& r = Registry();
    // One lock covers both searches and the insertion, so two threads cannot add the same array
    // type. Add is called directly because RegisterType would lock this non-recursive mutex a
    // second time.
    std::lock_guard<std::mutex> guard(r.FLock);
    if (auto it = r.FByType.find(type); it != r.FByType.end())
        return it->second;
    // With Integer elements the name is "TArray<Integer>" for a dynamic array and "array[0..3] of
    // Integer" for a fixed one of length 4.
    String name = kind == TTypeKind::tkDynArray ? u"TArray<" + element->Name() + u">"
                                                : u"array[0.." + IntToStr(length - 1) + u"] of " + element->Name();
    // Two C++ types with one element description (vectors with other
    // allocators) share the description.
    if (auto it = r.FByName.find(name); it != r.FByName.end()) {
        // Storing the second key lets the next request end at the search by type.
        r.FByType.emplace(type, it->second);
        return it->second;
    }
    return &r.Add(&type, std::make_unique<TTypeInfo>(kind, std::move(name), element, length));
}

} // namespace rtti_detail

} // namespace plat

#pragma once
// Run-time type information: descriptions of types that code looks up at
// run time, by C++ type or by name. One registry holds them all:
// enumerations (value names, for CSS keywords), classes and records (parent
// class, fields and properties with type-erased accessors, methods with
// their parameters and a type-erased invoker, indexed properties, for
// serialisers and scripts), sets, event (method) types, arrays and the
// built-in scalar types. A type gets its
// description by an explicit registration, usually at start-up:
//
//     const plat::TEnumTypeInfo& info = plat::RegisterEnumType<TBgRepeat>(
//         u"TBgRepeat", { u"brRepeat", u"brRepeatX", u"brRepeatY", u"brNoRepeat" });
//
// Classes and records are registered through platform/typeinfo/rttiregister.h.
// Descriptions live until the process ends; the references handed out stay
// valid. A description is complete once its registration statements have
// run: register before other threads look types up.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/object.h"
#include "platform/typeinfo/rttivalue.h"
#include "platform/text/ustring.h"

namespace plat {

enum class TTypeKind : uint8_t {
    tkUnknown,
    tkInteger, // 32-bit
    tkInt64,
    tkChar,
    tkEnumeration,
    tkBoolean,
    tkFloat, // also the date-time types, told apart by their descriptions
    tkString,
    tkSet,
    tkClass,
    tkRecord,
    tkArray, // static
    tkDynArray,
    tkInterface,
    tkVariant,
    tkMethod,
    tkClassRef,
    tkPointer,
    tkProcedure,
};

PLAT_DECLARE_EXCEPTION(EPropertyError, Exception)

class TEnumTypeInfo;
class TClassInfo;

class TTypeInfo {
public:
    // ElementType: of an array, or the enumeration whose values a set holds.
    TTypeInfo(TTypeKind Kind, String Name, const TTypeInfo* ElementType = nullptr, int ArrayLength = 0);
    TTypeInfo(const TTypeInfo&) = delete;
    TTypeInfo& operator=(const TTypeInfo&) = delete;
    virtual ~TTypeInfo() = default;

    TTypeKind Kind() const { return FKind; }
    const String& Name() const { return FName; }
    const TTypeInfo* ElementType() const { return FElementType; }
    // Element count of a static array; the byte size of a set.
    int ArrayLength() const { return FArrayLength; }
    int SetSize() const { return FArrayLength; }

    // The description as an enumeration, or as a class, record or interface
    // (a type with members); nullptr for other kinds.
    virtual const TEnumTypeInfo* AsEnum() const { return nullptr; }
    virtual const TClassInfo* AsClass() const { return nullptr; }

private:
    TTypeKind FKind;
    String FName;
    const TTypeInfo* FElementType;
    int FArrayLength;
};

// An enumeration with the ordinals 0 .. Count()-1, named in that order.
class TEnumTypeInfo : public TTypeInfo {
public:
    // EArgumentException when two value names differ only in ASCII case.
    TEnumTypeInfo(String typeName, std::vector<String> valueNames);

    int Count() const { return int(FValueNames.size()); }
    const std::vector<String>& ValueNames() const { return FValueNames; }
    // The name of an ordinal; empty outside 0 .. Count()-1.
    const String& ValueName(int value) const;
    // The ordinal of a value name, ASCII letter case ignored; -1 when none.
    int ValueOf(StringView name) const;

    const TEnumTypeInfo* AsEnum() const override { return this; }

private:
    // The ordinal of a folded name; -1 when none.
    int FindFolded(StringView folded) const;

    std::vector<String> FValueNames;
    // The names folded to lower case, and an open-addressed index of them
    // (ordinal + 1, 0 for an empty slot) keyed by a hash of the length and
    // a few characters: the style engine looks a keyword up for nearly
    // every declaration, and so a lookup reads little more than the one
    // name it compares.
    std::vector<String> FFolded;
    std::vector<uint32_t> FSlots;
    size_t FSlotMask = 0;
};

enum class TMemberKind : uint8_t { mkField, mkProperty };
enum class TMemberVisibility : uint8_t { mvPrivate, mvProtected, mvPublic, mvPublished };

// A field or property of a class or record, with type-erased accessors. The
// accessors receive the instance as a pointer: a class's accessors the
// object as `const TObject*`, a record's the record itself.
class TMemberInfo {
public:
    using TGetter = std::function<TValue(const void* Instance)>;
    using TSetter = std::function<void(void* Instance, const TValue& Value)>;
    // Resolves the member's type on first use, so that a member may name a
    // class that is registered after it.
    using TTypeResolver = const TTypeInfo* (*)();

    TMemberInfo(const TClassInfo& Owner, TMemberKind Kind, String Name, const TTypeInfo* Type, TTypeResolver Resolver,
        TGetter Getter, TSetter Setter, TMemberVisibility Visibility);
    TMemberInfo(const TMemberInfo&) = delete;
    TMemberInfo& operator=(const TMemberInfo&) = delete;

    const TClassInfo& Owner() const { return FOwner; }
    TMemberKind Kind() const { return FKind; }
    const String& Name() const { return FName; }
    TMemberVisibility Visibility() const { return FVisibility; }
    // nullptr when the type is not known (not registered).
    const TTypeInfo* Type() const;
    bool IsReadable() const { return bool(FGetter); }
    bool IsWritable() const { return bool(FSetter); }

    // For members of classes. EPropertyError "Property is write-only" /
    // "Property is read-only" without the accessor; EInvalidCast when the
    // object is not of the owner class.
    TValue GetValue(const TObject& Instance) const { return Read(&Instance, true); }
    void SetValue(TObject& Instance, const TValue& Value) const { Write(&Instance, true, Value); }
    // For members of records.
    TValue GetRecordValue(const void* Record) const { return Read(Record, false); }
    void SetRecordValue(void* Record, const TValue& Value) const { Write(Record, false, Value); }

private:
    TValue Read(const void* Instance, bool ForClass) const;
    void Write(void* Instance, bool ForClass, const TValue& Value) const;
    void CheckOwnerKind(bool ForClass) const;

    const TClassInfo& FOwner;
    TMemberKind FKind;
    String FName;
    mutable std::atomic<const TTypeInfo*> FType;
    TTypeResolver FResolver;
    TGetter FGetter;
    TSetter FSetter;
    TMemberVisibility FVisibility;
};

// --- Methods -------------------------------------------------------------------

enum TParamFlag : uint8_t { pfVar = 1, pfConst = 2, pfOut = 4, pfArray = 8 };

// One parameter of a method: an open array (pfArray) has the array's
// description as its type, so that its element type is known.
class TParamInfo {
public:
    TParamInfo(String AName, const TTypeInfo* AType, TMemberInfo::TTypeResolver AResolver, uint8_t AFlags);
    TParamInfo(const TParamInfo& O);
    TParamInfo& operator=(const TParamInfo&) = delete;

    const String& Name() const { return FName; }
    // nullptr when the type is not known (not registered).
    const TTypeInfo* ParamType() const;
    uint8_t Flags() const { return FFlags; }
    bool IsVar() const { return (FFlags & (pfVar | pfOut)) != 0; }
    bool IsOpenArray() const { return (FFlags & pfArray) != 0; }

private:
    String FName;
    mutable std::atomic<const TTypeInfo*> FType;
    TMemberInfo::TTypeResolver FResolver;
    uint8_t FFlags;
};

enum class TMethodKind : uint8_t {
    mkProcedure,
    mkFunction,
    mkConstructor,
    mkDestructor,
    mkClassProcedure,
    mkClassFunction,
    mkOperatorOverload,
};

// A method of a class or record, or a routine of its own (no owner), with a
// type-erased invoker. The invoker receives the instance (as for member
// accessors: a class's methods the object as a TObject pointer, a record's
// the record; nullptr for a class method, a constructor or a routine) and
// one value per parameter,
// each of the parameter's type or convertible to it as the registration's
// conversions allow; it writes the final value of every var parameter back
// into its slot and gives back the result (empty for a procedure).
//
// Routines made from a plain function pointer also keep the pointer and
// its C++ type, so that callers that know the signature may call it
// directly, without values.
class TMethodInfo {
public:
    using TInvoker = std::function<TValue(void* Instance, std::vector<TValue>& Args)>;

    TMethodInfo(const TClassInfo* Owner, String Name, TMethodKind Kind, std::vector<TParamInfo> Params,
        const TTypeInfo* ReturnType, TMemberInfo::TTypeResolver ReturnResolver, TInvoker Invoker,
        TMemberVisibility Visibility);
    TMethodInfo(const TMethodInfo&) = delete;
    TMethodInfo& operator=(const TMethodInfo&) = delete;

    // nullptr for a routine of its own.
    const TClassInfo* Owner() const { return FOwner; }
    const String& Name() const { return FName; }
    TMethodKind MethodKind() const { return FKind; }
    TMemberVisibility Visibility() const { return FVisibility; }
    const std::vector<TParamInfo>& Params() const { return FParams; }
    int ParamCount() const { return int(FParams.size()); }
    // nullptr for a procedure (and when the type is not registered).
    const TTypeInfo* ReturnType() const;
    bool HasReturn() const { return FReturnResolver || FReturnType; }
    bool IsConstructor() const { return FKind == TMethodKind::mkConstructor; }
    bool IsDestructor() const { return FKind == TMethodKind::mkDestructor; }
    bool IsClassMethod() const
    {
        return FKind == TMethodKind::mkClassFunction || FKind == TMethodKind::mkClassProcedure;
    }
    // No instance is passed: class methods, constructors and routines.
    bool IsStatic() const { return !FOwner || IsClassMethod() || IsConstructor(); }

    // EArgumentException "Parameter count mismatch" when Args does not hold
    // one value per parameter; the invoked code's exceptions pass through.
    TValue Invoke(void* Instance, std::vector<TValue>& Args) const;
    const TInvoker& Invoker() const { return FInvoker; }

    // The declaration text: "class " for a class method, then "constructor",
    // "destructor", "operator", "function" (with a return type) or
    // "procedure", the name, the parameters in brackets ("var ", "const ",
    // "out ", the name, ": ", "array of " and the type's name, joined by
    // "; ") and ": " + the return type's name.
    String ToString() const;

    // A direct call for code whose parameters are all Integers (int32_t by
    // value or const reference, at most four) and whose result is an
    // Integer or nothing (then 0): the arguments in order, no values
    // built. Empty for any other signature.
    using TIntegerInvoker = std::function<int32_t(void* Instance, const int32_t* Args)>;
    TIntegerInvoker IntegerInvoker;

    // The function pointer of a routine made from one, and the C++ type of
    // that pointer; nullptr otherwise.
    void (*RawCode)() = nullptr;
    const std::type_info* RawSignature = nullptr;

private:
    const TClassInfo* FOwner;
    String FName;
    TMethodKind FKind;
    std::vector<TParamInfo> FParams;
    mutable std::atomic<const TTypeInfo*> FReturnType;
    TMemberInfo::TTypeResolver FReturnResolver;
    TInvoker FInvoker;
    TMemberVisibility FVisibility;
};

// A property with index parameters, read and written through methods of
// its class (usually not public themselves).
class TIndexedPropertyInfo {
public:
    TIndexedPropertyInfo(const TClassInfo& Owner, String Name, const TMethodInfo* ReadMethod,
        const TMethodInfo* WriteMethod, bool IsDefault, TMemberVisibility Visibility);

    const TClassInfo& Owner() const { return FOwner; }
    const String& Name() const { return FName; }
    // The value's type: the read method's return type (else the write
    // method's last parameter type).
    const TTypeInfo* PropertyType() const;
    const TMethodInfo* ReadMethod() const { return FRead; }
    const TMethodInfo* WriteMethod() const { return FWrite; }
    bool IsDefault() const { return FDefault; }
    TMemberVisibility Visibility() const { return FVisibility; }
    // The index parameters (those of the read method, else of the write
    // method without its value).
    std::vector<const TParamInfo*> IndexParams() const;
    // "property Name[I: T]: V" with "; default" for the default property.
    String ToString() const;

private:
    const TClassInfo& FOwner;
    String FName;
    const TMethodInfo* FRead;
    const TMethodInfo* FWrite;
    bool FDefault;
    TMemberVisibility FVisibility;
};

// A class (tkClass), record (tkRecord) or interface (tkInterface): its parent
// and its own members in declaration order.
class TClassInfo : public TTypeInfo {
public:
    TClassInfo(TTypeKind Kind, String Name, const TClassInfo* Parent);

    // The parent class; nullptr for TObject, records and interfaces.
    const TClassInfo* Parent() const { return FParent; }
    // True for the class itself and every descendant of Ancestor.
    bool InheritsFrom(const TClassInfo* Ancestor) const;
    bool InheritsFrom(StringView AncestorName) const;

    // The members this class declares, in declaration order.
    const std::vector<std::unique_ptr<TMemberInfo>>& Members() const { return FMembers; }
    // Every property, inherited ones included: the root class's first, each
    // class's in declaration order.
    std::vector<const TMemberInfo*> Properties() const;
    // A property or field by name, ASCII case ignored; this class's members
    // first, then the ancestors'. nullptr when none.
    const TMemberInfo* FindMember(StringView Name) const;

    // Adds a member; EArgumentException when this class declares the name
    // already. Type may be nullptr with a Resolver, or both nullptr (unknown).
    TMemberInfo& AddMember(TMemberKind Kind, String Name, const TTypeInfo* Type, TMemberInfo::TTypeResolver Resolver,
        TMemberInfo::TGetter Getter, TMemberInfo::TSetter Setter, TMemberVisibility Visibility);

    // The methods this class declares, in declaration order (overloads
    // share a name).
    const std::vector<std::unique_ptr<TMethodInfo>>& DeclaredMethods() const { return FMethods; }
    // Every method, inherited ones included: this class's first, then each
    // ancestor's, each in declaration order.
    std::vector<const TMethodInfo*> Methods() const;
    // The first declared method of that name, ASCII case ignored, in this
    // class and then its ancestors; nullptr when none.
    const TMethodInfo* FindMethod(StringView Name) const;
    // The method's owner must be this class.
    TMethodInfo& AddMethod(std::unique_ptr<TMethodInfo> Method);

    const std::vector<std::unique_ptr<TIndexedPropertyInfo>>& DeclaredIndexedProperties() const
    {
        return FIndexedProperties;
    }
    // EArgumentException when this class declares the name already.
    TIndexedPropertyInfo& AddIndexedProperty(std::unique_ptr<TIndexedPropertyInfo> Property);

    const TClassInfo* AsClass() const override { return this; }

private:
    const TClassInfo* FParent;
    std::vector<std::unique_ptr<TMemberInfo>> FMembers;
    std::vector<std::unique_ptr<TMethodInfo>> FMethods;
    std::vector<std::unique_ptr<TIndexedPropertyInfo>> FIndexedProperties;
};

// --- The registry -----------------------------------------------------------

// Registers a description under a C++ type; EArgumentException when the type
// or a type of the same name is registered already. Returns the stored one.
const TTypeInfo& RegisterType(std::type_index type, std::unique_ptr<TTypeInfo> info);
// A description reachable by name only (several descriptions may stand for
// one C++ type, as the date-time types do for double).
const TTypeInfo& RegisterNamedType(std::unique_ptr<TTypeInfo> info);
// nullptr when the type (or name) was never registered.
const TTypeInfo* FindType(std::type_index type);
const TTypeInfo* FindTypeByName(StringView typeName);

// The built-in descriptions: "Integer" (int32_t), "Int64" (int64_t),
// "Cardinal" (uint32_t), "Word" (uint16_t), "Byte" (uint8_t), "SmallInt"
// (int16_t), "ShortInt" (int8_t), "UInt64" (uint64_t), "Double", "Single",
// "Boolean", "Char" (char16_t), "string" (String), "Variant" (Variant), the
// class "TObject", the event types of platform/core/events.h ("TNotifyEvent",
// "TCloseQueryEvent", "TMouseEvent", "TMouseMoveEvent", "TMouseWheelEvent",
// of kind tkMethod), the enumeration "TMouseButton", the set "TShiftState",
// and these, reachable by name only: three of kind tkFloat over TDateTime
// values and the colour "TColor", an Integer.
const TTypeInfo& DateTimeTypeInfo(); // "TDateTime"
const TTypeInfo& DateTypeInfo(); // "TDate"
const TTypeInfo& TimeTypeInfo(); // "TTime"
const TTypeInfo& ColorTypeInfo(); // "TColor"

const TEnumTypeInfo& RegisterEnumType(std::type_index type, String typeName, std::vector<String> valueNames);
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

// A class description whose parent is given (TObject's for a root class);
// classes are looked up by name with FindClass, by the dynamic type of an
// object with ClassInfoOf.
TClassInfo& RegisterClassType(std::type_index type, String name, const TClassInfo* parent);
TClassInfo& RegisterRecordType(std::type_index type, String name);
// A class (tkClass) by name; nullptr when there is none.
const TClassInfo* FindClass(StringView name);
// A description of kind tkRecord reachable by name only, for the methods of
// a helper type whose instance is a value of another type (the methods of
// strings or numbers): register them with TClassRegistration<T> over it.
TClassInfo& RegisterHelperType(String name);
// The description of the object's own class; nullptr when that class was
// not registered.
const TClassInfo* ClassInfoOf(const TObject& object);

} // namespace plat

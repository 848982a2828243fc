#pragma once
// A value of any described type, as run-time type information reads and
// writes it: one small variant that carries its type description
// (platform/typeinfo/typeinfo.h). Integer-like kinds (integer, 64-bit integer,
// character, enumeration, Boolean, set bits) keep an int64, floats a double;
// strings, object and interface references, arrays (their elements as
// values), records and events (a shared copy of the record or of the
// std::function) and Variants keep their own forms.

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "platform/core/object.h"
#include "platform/text/ustring.h"
#include "platform/core/variant.h"

namespace plat {

class TTypeInfo;
enum class TTypeKind : uint8_t;

class TValue {
public:
    // Empty: no value and no type.
    TValue() = default;

    static TValue FromOrdinal(const TTypeInfo* Type, int64_t V);
    static TValue FromFloat(const TTypeInfo* Type, double V);
    static TValue FromString(const TTypeInfo* Type, String V);
    static TValue FromObject(const TTypeInfo* Type, TObject* V);
    static TValue FromInterface(const TTypeInfo* Type, IPtr<IInterface> V);
    static TValue FromArray(const TTypeInfo* Type, std::vector<TValue> Elements);
    static TValue FromRecord(const TTypeInfo* Type, std::shared_ptr<const void> Data);
    // An event: Data holds the std::function of the event type (nullptr
    // for no handler).
    static TValue FromMethod(const TTypeInfo* Type, std::shared_ptr<const void> Data);
    static TValue FromVariant(const TTypeInfo* Type, Variant V);

    // nullptr when empty (or when the type was not known).
    const TTypeInfo* TypeInfo() const { return FType; }
    // tkUnknown when empty or untyped.
    TTypeKind Kind() const;
    // No value, or a null object or interface reference.
    bool IsEmpty() const;

    // The conversions raise EInvalidCast ("Invalid class typecast") for a
    // value of another form.
    int64_t AsOrdinal() const; // integer-like kinds
    int64_t AsInt64() const { return AsOrdinal(); }
    int32_t AsInteger() const; // also EInvalidCast outside 32 bits
    bool AsBoolean() const;
    double AsFloat() const; // floats and integer-like kinds
    const String& AsString() const; // strings
    TObject* AsObject() const; // object references; nullptr when empty
    IPtr<IInterface> AsInterface() const;
    const void* RecordData() const;
    // nullptr for no handler.
    const void* MethodData() const;
    // A Variant value as it is; the other forms converted (ordinals as
    // Int64 or Boolean, floats as Double or Date, strings, objects as
    // object references); EInvalidCast for the rest.
    Variant AsVariant() const;
    bool IsVariant() const;

    bool IsArray() const;
    int GetArrayLength() const;
    // EArgumentException "Argument out of range" outside 0 .. length-1.
    const TValue& GetArrayElement(int Index) const;

    // Text of a scalar: strings as they are, a character as itself, numbers
    // in decimal ("." as the point), an enumeration as its element's name,
    // a Boolean as True or False; "" when empty; "(" + type name + ")" for
    // the other kinds.
    String ToString() const;

private:
    using TElements = std::shared_ptr<const std::vector<TValue>>;
    template <class D> static TValue Make(const TTypeInfo* Type, D&& Data);

    const TTypeInfo* FType = nullptr;
    std::variant<std::monostate, int64_t, double, String, TObject*, IPtr<IInterface>, TElements,
        std::shared_ptr<const void>, Variant>
        FData;
};

} // namespace plat

/*
 * Builds and reads values that pair a type description with one of several storage forms. The
 * factories all go through one template that stores both parts as given, without checking that the
 * form suits the type. Readers choose by the stored form and look at the type's kind only where
 * one form serves several kinds, as int64 does for Booleans, characters and enumerations. A reader
 * that finds no form it can convert raises the shared cast exception.
 */
#include "platform/typeinfo/rttivalue.h"

#include "platform/core/exceptions.h"
#include "platform/typeinfo/typeinfo.h"

namespace plat {

namespace {

[[noreturn]] void InvalidCast()
{
    throw EInvalidCast(String(u"Invalid class typecast"));
}

} // namespace

// The static type of Data selects the variant alternative, so a factory must pass exactly the
// alternative it means.
template <class D> TValue TValue::Make(const TTypeInfo* Type, D&& Data)
{
    TValue r;
    r.FType = Type;
    r.FData = std::forward<D>(Data);
    return r;
}

TValue TValue::FromOrdinal(const TTypeInfo* Type, int64_t V)
{
    return Make(Type, V);
}

TValue TValue::FromFloat(const TTypeInfo* Type, double V)
{
    return Make(Type, V);
}

TValue TValue::FromString(const TTypeInfo* Type, String V)
{
    return Make(Type, std::move(V));
}

TValue TValue::FromObject(const TTypeInfo* Type, TObject* V)
{
    return Make(Type, V);
}

TValue TValue::FromInterface(const TTypeInfo* Type, IPtr<IInterface> V)
{
    return Make(Type, std::move(V));
}

TValue TValue::FromArray(const TTypeInfo* Type, std::vector<TValue> Elements)
{
    // The explicit TElements keeps the vector out of the untyped shared pointer that records and
    // events use. Copies of the value then share one constant vector.
    return Make(Type, TElements(std::make_shared<const std::vector<TValue>>(std::move(Elements))));
}

TValue TValue::FromRecord(const TTypeInfo* Type, std::shared_ptr<const void> Data)
{
    return Make(Type, std::move(Data));
}

TValue TValue::FromMethod(const TTypeInfo* Type, std::shared_ptr<const void> Data)
{
    return Make(Type, std::move(Data));
}

TValue TValue::FromVariant(const TTypeInfo* Type, Variant V)
{
    return Make(Type, std::move(V));
}

TTypeKind TValue::Kind() const
{
    return FType ? FType->Kind() : TTypeKind::tkUnknown;
}

bool TValue::IsEmpty() const
{
    if (std::holds_alternative<std::monostate>(FData))
        return true;
    if (auto o = std::get_if<TObject*>(&FData))
        return *o == nullptr;
    if (auto i = std::get_if<IPtr<IInterface>>(&FData))
        return !*i;
    // Records and events share this storage form, but only for an event does a null pointer mean
    // that there is no value.
    if (Kind() == TTypeKind::tkMethod)
        if (auto m = std::get_if<std::shared_ptr<const void>>(&FData))
            return !*m;
    return false;
}

int64_t TValue::AsOrdinal() const
{
    if (auto v = std::get_if<int64_t>(&FData))
        return *v;
    InvalidCast();
}

int32_t TValue::AsInteger() const
{
    const int64_t v = AsOrdinal();
    // 3000000000 fits the int64 form but lies above INT32_MAX, so it raises here instead of being
    // cut to 32 bits.
    if (v < INT32_MIN || v > INT32_MAX)
        InvalidCast();
    return int32_t(v);
}

bool TValue::AsBoolean() const
{
    return AsOrdinal() != 0;
}

double TValue::AsFloat() const
{
    if (auto v = std::get_if<double>(&FData))
        return *v;
    // An ordinal 3 reads as 3.0. Magnitudes above 2^53 may be rounded, and other forms raise
    // inside AsOrdinal.
    return double(AsOrdinal());
}

// The reference points into this value, so it must not be used after the value is changed or
// destroyed.
const String& TValue::AsString() const
{
    if (auto v = std::get_if<String>(&FData))
        return *v;
    InvalidCast();
}

TObject* TValue::AsObject() const
{
    if (std::holds_alternative<std::monostate>(FData))
        return nullptr;
    if (auto v = std::get_if<TObject*>(&FData))
        return *v;
    InvalidCast();
}

IPtr<IInterface> TValue::AsInterface() const
{
    if (std::holds_alternative<std::monostate>(FData))
        return nullptr;
    if (auto v = std::get_if<IPtr<IInterface>>(&FData))
        return *v;
    InvalidCast();
}

const void* TValue::RecordData() const
{
    // The pointer is borrowed: the shared pointer in this value, or in a copy of it, keeps the
    // data alive.
    if (auto v = std::get_if<std::shared_ptr<const void>>(&FData))
        return v->get();
    InvalidCast();
}

const void* TValue::MethodData() const
{
    if (std::holds_alternative<std::monostate>(FData))
        return nullptr;
    return RecordData();
}

bool TValue::IsVariant() const
{
    return std::holds_alternative<Variant>(FData);
}

Variant TValue::AsVariant() const
{
    if (auto v = std::get_if<Variant>(&FData))
        return *v;
    if (std::holds_alternative<std::monostate>(FData))
        return Variant();
    if (auto s = std::get_if<String>(&FData))
        return Variant(*s);
    if (auto d = std::get_if<double>(&FData)) {
        // Dates are stored as plain doubles, so only the address of the description tells them
        // from Double.
        if (FType && FType->Kind() == TTypeKind::tkFloat
            && (FType == &DateTimeTypeInfo() || FType == &DateTypeInfo() || FType == &TimeTypeInfo()))
            return Variant::FromDate(*d);
        return Variant(*d);
    }
    if (auto i = std::get_if<int64_t>(&FData)) {
        if (Kind() == TTypeKind::tkBoolean)
            return Variant(*i != 0);
        // The size of the number decides, not the declared type: an Int64 holding 5 becomes a
        // 32-bit Variant, while 5000000000 stays 64-bit.
        if (*i >= INT32_MIN && *i <= INT32_MAX)
            return Variant(int32_t(*i));
        return Variant::FromInt64(*i);
    }
    if (auto o = std::get_if<TObject*>(&FData))
        return Variant::FromObject(*o);
    InvalidCast();
}

bool TValue::IsArray() const
{
    return std::holds_alternative<TElements>(FData);
}

int TValue::GetArrayLength() const
{
    if (auto v = std::get_if<TElements>(&FData))
        return int((*v)->size());
    InvalidCast();
}

const TValue& TValue::GetArrayElement(int Index) const
{
    // This raises for a value that is no array, so the std::get below cannot fail.
    const int n = GetArrayLength();
    if (Index < 0 || Index >= n)
        throw EArgumentException(String(u"Argument out of range"));
    return (*std::get<TElements>(FData))[size_t(Index)];
}

String TValue::ToString() const
{
    if (std::holds_alternative<std::monostate>(FData))
        return String();
    if (auto s = std::get_if<String>(&FData))
        return *s;
    if (auto v = std::get_if<Variant>(&FData))
        return v->IsEmptyOrNull() ? String() : v->AsString();
    if (auto d = std::get_if<double>(&FData))
        return FloatToStr(*d);
    if (auto v = std::get_if<int64_t>(&FData)) {
        // Without a type the kind is tkUnknown, so FType is dereferenced only in cases where it is
        // set.
        switch (Kind()) {
        case TTypeKind::tkBoolean: return *v ? u"True" : u"False";
        case TTypeKind::tkChar: return String(1, char16_t(*v));
        case TTypeKind::tkEnumeration:
            // An ordinal outside the enumeration gives empty text, because ValueName answers so.
            // If AsEnum gives null, the number is printed instead.
            if (const TEnumTypeInfo* e = FType->AsEnum())
                return e->ValueName(int(*v));
            break;
        case TTypeKind::tkSet: return u"(" + FType->Name() + u")";
        default: break;
        }
        return IntToStr(*v);
    }
    return u"(" + (FType ? FType->Name() : String(u"unknown")) + u")";
}

} // namespace plat

/*
 * Converts values in both directions between script Variants and typed native values.
 * VariantToNative picks the conversion by the kind of the target type and calls itself through
 * VariantArrayToRttiArray for array elements. NativeToVariant goes the other way and hands the
 * wrapper of a record to its caller, since the Variant only refers to it. ConvertByDeclaredType
 * and VariantArrayToTypedArray stay among Variants and work by type code. The functions keep no
 * state between calls, and input that cannot be converted raises an exception.
 */
#include "qzscriptparse/bridge/marshal.h"

#include "qzscriptparse/bridge/rttimethod.h"
#include "qzscriptparse/scriptfunc.h"

namespace qz {

using namespace plat;

uint16_t RttiTypeToScriptType(const TTypeInfo* T)
{
    if (!T)
        return stcAny;
    switch (T->Kind()) {
    case TTypeKind::tkInteger:
        // The names are compared exactly; an integer type of any other name counts as varInteger.
        return T->Name() == u"Byte" ? varByte : T->Name() == u"Word" ? varWord : varInteger;
    case TTypeKind::tkChar: return varWord;
    case TTypeKind::tkBoolean: return varBoolean;
    case TTypeKind::tkEnumeration: return varInteger;
    case TTypeKind::tkFloat:
        // Date types are of float kind too, so they must be picked out by address before the name
        // decides between Single and Double.
        if (T == &DateTimeTypeInfo() || T == &DateTypeInfo() || T == &TimeTypeInfo())
            return varDate;
        return T->Name() == u"Single" ? varSingle : varDouble;
    case TTypeKind::tkString: return varUString;
    case TTypeKind::tkClass: return stcObject;
    case TTypeKind::tkVariant: return varVariant;
    case TTypeKind::tkRecord: return stcRecord;
    case TTypeKind::tkDynArray:
    case TTypeKind::tkArray: {
        const TTypeInfo* e = T->ElementType();
        // The element code is joined to the stcArrayOf flag, and ConvertByDeclaredType takes the
        // two apart again. Elements that are neither strings nor integers leave the bare flag.
        if (e && e->Kind() == TTypeKind::tkString)
            return uint16_t(stcArrayOf | uint16_t(varUString));
        if (e && e->Kind() == TTypeKind::tkInteger)
            return uint16_t(stcArrayOf | uint16_t(varInteger));
        return stcArrayOf;
    }
    default: return varInt64;
    }
}

int32_t VariantToSetBits(const Variant& V)
{
    if (!V.IsArray())
        throw EQzScriptException(u"\"Set of\" value expected");
    uint32_t bits = 0;
    // Elements 1 and 3 give 2 + 8 = 10. Element 33 wraps round to bit 1, and -1 sets bit 31
    // because it is taken as unsigned first.
    for (int i = 0; i <= V.HighBound(); ++i)
        if (i >= V.LowBound())
            bits |= 1u << (uint32_t(V.Element(i).AsInteger()) % 32u);
    return int32_t(bits);
}

bool Public(TMemberVisibility V)
{
    return V == TMemberVisibility::mvPublic || V == TMemberVisibility::mvPublished;
}

const TIndexedPropertyInfo* FindIndexedProperty(const TClassInfo* CI, StringView Name)
{
    // The walk starts at CI itself, so a property declared nearer to it hides one of the same name
    // in an ancestor. The pointer returned still belongs to the class info.
    for (const TClassInfo* c = CI; c; c = c->Parent())
        for (const auto& p : c->DeclaredIndexedProperties())
            if (Public(p->Visibility()) && (Name == u"[" ? p->IsDefault() : SameTextASCII(p->Name(), Name)))
                return p.get();
    return nullptr;
}

namespace {

[[noreturn]] void NotSupported()
{
    throw EQzScriptException(u"Parameter type is not supported");
}

TValue ObjectArgument(const Variant& V, const TTypeInfo* T, StringView Method)
{
    // Empty, Null and a nil ordinal all become a nil reference that still carries type T.
    if (V.IsEmptyOrNull() || IsNilOrdinal(V))
        return TValue::FromObject(T, nullptr);
    if (!V.IsObject())
        throw EQzScriptException(u"Object instance expected");
    TObject* o = VariantToObjectOrNil(V);
    const TClassInfo* want = T->AsClass();
    // The class is checked only when there is an object and T names a class. An object without
    // class info then fails the check, as its ancestry is unknown.
    if (o && want) {
        const TClassInfo* have = ClassInfoOf(*o);
        if (!have || !have->InheritsFrom(want))
            throw EQzScriptException(
                Format(u"Cannot cast %s to %s when calling %s", { o->ClassName(), want->Name(), String(Method) }));
    }
    return TValue::FromObject(T, o);
}

TValue CharArgument(const Variant& V, const TTypeInfo* T)
{
    // Only the first character counts: "AB" gives 65, an empty text 0.
    if (V.IsString())
        return TValue::FromOrdinal(T, V.RawString().empty() ? 0 : V.RawString()[0]);
    if (V.IsEmptyOrNull())
        return TValue::FromOrdinal(T, 0);
    // The number is cut to 16 bits, so 65601 becomes 65.
    return TValue::FromOrdinal(T, uint16_t(V.AsInteger()));
}

TValue RecordArgument(const Variant& V, const TTypeInfo* T)
{
    // The wrapped record must be of exactly type T, compared by address; no field by field
    // conversion is tried.
    auto* w = V.IsObject() ? dynamic_cast<TQzRecordWrapper*>(VariantToObjectOrNil(V)) : nullptr;
    if (!w || w->TypeInfo != T)
        NotSupported();
    return w->Value();
}

} // namespace

TValue VariantToNative(const Variant& V, const TTypeInfo* T, StringView Method)
{
    if (!T)
        NotSupported();
    switch (T->Kind()) {
    case TTypeKind::tkInteger:
        return TValue::FromOrdinal(T, V.VType() == varInteger ? V.RawInt() : V.AsInt64());
    case TTypeKind::tkInt64: return TValue::FromOrdinal(T, V.AsInt64());
    case TTypeKind::tkChar: return CharArgument(V, T);
    case TTypeKind::tkBoolean: return TValue::FromOrdinal(T, V.AsBoolean() ? 1 : 0);
    case TTypeKind::tkEnumeration: {
        // A text is first looked up as the name of an enumeration value. An unknown name goes on
        // to AsInteger below, like any other value.
        if (V.IsString())
            if (const TEnumTypeInfo* e = T->AsEnum(); e && e->ValueOf(V.RawString()) >= 0)
                return TValue::FromOrdinal(T, e->ValueOf(V.RawString()));
        return TValue::FromOrdinal(T, V.AsInteger());
    }
    case TTypeKind::tkFloat: return TValue::FromFloat(T, V.AsDouble());
    case TTypeKind::tkString:
        if (V.VType() == varUString)
            return TValue::FromString(T, V.RawString());
        return TValue::FromString(T, V.IsEmptyOrNull() ? String() : V.AsString());
    // The bits pass through uint32_t so that bit 31 is not extended as a sign: a set holding only
    // element 31 gives 2147483648, not a negative number.
    case TTypeKind::tkSet: return TValue::FromOrdinal(T, V.IsArray() ? uint32_t(VariantToSetBits(V)) : V.AsInt64());
    case TTypeKind::tkClass: return ObjectArgument(V, T, Method);
    case TTypeKind::tkVariant: return TValue::FromVariant(T, V);
    case TTypeKind::tkDynArray:
    case TTypeKind::tkArray: return VariantArrayToRttiArray(V, T);
    case TTypeKind::tkRecord: return RecordArgument(V, T);
    case TTypeKind::tkMethod: {
        if (V.IsEmptyOrNull())
            return TValue::FromMethod(T, nullptr);
        auto* f = V.IsObject() ? dynamic_cast<TScriptFunc*>(VariantToObjectOrNil(V)) : nullptr;
        if (!f)
            NotSupported();
        TValue adapter = EventAdapter(f, *T);
        // The adapter may be empty, or be built for another type of the same name; both show as a
        // type info that differs from T.
        if (adapter.TypeInfo() != T)
            throw EQzScriptException(Format(u"Event type %s is not supported", { T->Name() }));
        return adapter;
    }
    default: NotSupported();
    }
}

TValue VariantArrayToRttiArray(const Variant& V, const TTypeInfo* T)
{
    const TTypeInfo* e = T->ElementType();
    if (!V.IsArray())
        throw EQzScriptException(u"Array value expected");
    if (!e)
        throw EQzScriptException(Format(u"Array type %s not supported", { T->Name() }));
    std::vector<TValue> items;
    // The native array starts at index 0. With bounds 1 to 3 it gets four items, the first
    // converted from an empty Variant. An element that is itself an array comes back here through
    // VariantToNative.
    for (int i = 0; i <= V.HighBound(); ++i)
        items.push_back(VariantToNative(i >= V.LowBound() ? V.Element(i) : Variant(), e, u""));
    return TValue::FromArray(T, std::move(items));
}

Variant NativeToVariant(const TValue& V, std::unique_ptr<TObject>* Owner)
{
    const TTypeInfo* t = V.TypeInfo();
    switch (V.Kind()) {
    case TTypeKind::tkUnknown: return V.IsVariant() ? V.AsVariant() : Variant();
    case TTypeKind::tkInteger: {
        const int64_t x = V.AsOrdinal();
        // An integer outside the 32-bit range, such as 3000000000, becomes an Int64 instead of
        // being cut.
        return x >= INT32_MIN && x <= INT32_MAX ? Variant(int32_t(x)) : Variant::FromInt64(x);
    }
    case TTypeKind::tkInt64:
        if (t && t->Name() == u"UInt64")
            return Variant::FromUInt64(uint64_t(V.AsOrdinal()));
        return Variant::FromInt64(V.AsOrdinal());
    case TTypeKind::tkEnumeration: return Variant::FromInt64(V.AsOrdinal());
    case TTypeKind::tkSet: return Variant(int32_t(V.AsOrdinal()));
    case TTypeKind::tkBoolean: return Variant(V.AsBoolean());
    case TTypeKind::tkChar: return Variant(String(1, char16_t(V.AsOrdinal())));
    case TTypeKind::tkFloat:
        if (t == &DateTimeTypeInfo() || t == &DateTypeInfo() || t == &TimeTypeInfo())
            return Variant::FromDate(V.AsFloat());
        return Variant(V.AsFloat());
    case TTypeKind::tkString: return Variant(V.AsString());
    case TTypeKind::tkClass: return ObjectToVariant(V.AsObject());
    case TTypeKind::tkVariant: return V.AsVariant();
    case TTypeKind::tkRecord: {
        auto w = std::make_unique<TQzRecordWrapper>();
        w->Wrap(V);
        // The Variant is made while w still holds the wrapper. Moving the unique_ptr leaves the
        // object at its address, so r stays valid for as long as the new owner keeps it.
        Variant r = ObjectToVariant(w.get());
        if (Owner)
            *Owner = std::move(w);
        else
            throw EQzScriptException(u"Record value without owner");
        return r;
    }
    case TTypeKind::tkDynArray:
    case TTypeKind::tkArray: {
        std::vector<Variant> items;
        for (int i = 0; i < V.GetArrayLength(); ++i)
            items.push_back(NativeToVariant(V.GetArrayElement(i), nullptr));
        return Variant::MakeArray(std::move(items));
    }
    default: return Variant::Null();
    }
}

Variant VariantArrayToTypedArray(int ElementType, const Variant& Value)
{
    if (!Value.IsArray())
        throw EQzScriptException(u"Array value expected");
    std::vector<Variant> items;
    for (int i = 0; i <= Value.HighBound(); ++i) {
        // Places below the low bound are filled from an empty Variant, as in
        // VariantArrayToRttiArray.
        const Variant e = i >= Value.LowBound() ? Value.Element(i) : Variant();
        switch (ElementType) {
        case varInteger:
        case varByte:
        case varWord:
        case varInt64: items.push_back(Variant::FromOrdinal(uint16_t(ElementType), e.AsInt64())); break;
        // Single elements are stored as Doubles too, as ConvertByDeclaredType does for single
        // values.
        case varSingle:
        case varDouble: items.push_back(Variant(e.AsDouble())); break;
        case varVariant:
        case stcRecord: items.push_back(e); break;
        case stcObject: items.push_back(ObjectToVariant(VariantToObjectOrNil(e))); break;
        case varUString: items.push_back(Variant(e.IsEmptyOrNull() ? String() : e.AsString())); break;
        // The code is tested per element, so an array without elements passes whatever its element
        // code is.
        default: throw EQzScriptException(Format(u"Array type %s not supported", { IntToStr(ElementType) }));
        }
    }
    return Variant::MakeArray(std::move(items));
}

Variant ConvertByDeclaredType(const Variant& V, int Code)
{
    // The flag is tested before the switch, whose cases are plain codes; the low 12 bits hold the
    // element code.
    if (Code & stcArrayOf)
        return VariantArrayToTypedArray(Code & 0xFFF, V);
    switch (Code) {
    case varSmallint: return Variant::FromOrdinal(varSmallint, V.AsInteger());
    // A value that already has the type is returned as it is. HasDeclaredType in the header names
    // the cases with this shortcut, so a change to one needs the same change in the other.
    case varInteger: return V.VType() == varInteger ? V : Variant(V.AsInteger());
    case varDouble:
    case varExtended:
    case varSingle: return V.VType() == varDouble ? V : Variant(V.AsDouble());
    case varCurrency: return V.AsType(varCurrency);
    case varDate: return Variant::FromDate(V.AsDouble());
    case varBoolean: return Variant(V.AsBoolean());
    case varByte:
        if (V.IsString())
            return Variant::FromOrdinal(varByte, V.RawString().empty() ? 0 : V.RawString()[0]);
        // Only the low byte is kept: 300 becomes 44 and -1 becomes 255.
        return Variant::FromOrdinal(varByte, V.AsInt64() & 0xFF);
    case varWord:
        if (V.IsString())
            return Variant::FromOrdinal(varWord, V.RawString().empty() ? 0 : V.RawString()[0]);
        return Variant::FromOrdinal(varWord, V.AsInt64() & 0xFFFF);
    case varInt64: return Variant::FromInt64(V.AsInt64());
    case stcObject: return ObjectToVariant(VariantToObjectOrNil(V));
    case varString:
    case varUString:
    case varOleStr: return V.VType() == varUString ? V : Variant(V.IsEmptyOrNull() ? String() : V.AsString());
    // A code without a case, such as varVariant, hands the value through unchanged.
    default: return V;
    }
}

} // namespace qz

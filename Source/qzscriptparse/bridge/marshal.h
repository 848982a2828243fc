#pragma once
// The conversions between script values and the native values of the class
// registry: type codes of native types, arguments by the kind of their
// native type, results back to Variants, sets and arrays.

#include <memory>
#include <vector>

#include "platform/typeinfo/rttivalue.h"
#include "platform/typeinfo/typeinfo.h"
#include "qzscriptparse/scripttypes.h"

namespace qz {

class TScriptFunc;

// The script type code of a native type (257 without one).
uint16_t RttiTypeToScriptType(const plat::TTypeInfo* T);

// The bit set of an array of ordinals: bit (element mod 32) per element;
// "\"Set of\" value expected" for a value that is no array.
int32_t VariantToSetBits(const Variant& V);

// An argument for a native parameter of type T, by the kind of T. Method
// names the routine in the cast error ("Cannot cast %s to %s when calling
// %s"); an unconvertible kind raises "Parameter type is not supported".
plat::TValue VariantToNative(const Variant& V, const plat::TTypeInfo* T, StringView Method);

// A native value as a script value. A record becomes a TQzRecordWrapper,
// handed to Owner (which must not be nullptr for records).
Variant NativeToVariant(const plat::TValue& V, std::unique_ptr<plat::TObject>* Owner);

// The elements of a Variant array (from index 0 to the high bound) as a
// native array of T's element type; an element code the script bridge does
// not convert raises "Array type %s not supported".
plat::TValue VariantArrayToRttiArray(const Variant& V, const plat::TTypeInfo* T);

// A Variant of the script's element code for a declared "array of" code:
// every element converted ("Array type %s not supported" for other codes,
// "Object instance expected" for a non-object where objects are expected).
Variant VariantArrayToTypedArray(int ElementType, const Variant& Value);

// The value converted as a native routine's declared parameter of type
// Code receives it (the general caller's table).
Variant ConvertByDeclaredType(const Variant& V, int Code);
// Whether ConvertByDeclaredType gives V back unchanged: the common calls
// pass Integers, Doubles and texts of the declared type, and skip the copy.
inline bool HasDeclaredType(const Variant& V, int Code)
{
    switch (Code) {
    case plat::varInteger: return V.VType() == plat::varInteger;
    case plat::varDouble:
    case plat::varExtended:
    case plat::varSingle: return V.VType() == plat::varDouble;
    case plat::varString:
    case plat::varUString:
    case plat::varOleStr: return V.VType() == plat::varUString;
    default: return false;
    }
}

// Public and published members are the ones scripts reach.
bool Public(plat::TMemberVisibility V);
// The public indexed property of that name (any case) from CI up its
// ancestors; "[" names the default property.
const plat::TIndexedPropertyInfo* FindIndexedProperty(const plat::TClassInfo* CI, StringView Name);

// The adapter of a script function for a native event type (by the type's
// name); an empty value for a type without adapter.
plat::TValue EventAdapter(TScriptFunc* F, const plat::TTypeInfo& EventType);

} // namespace qz

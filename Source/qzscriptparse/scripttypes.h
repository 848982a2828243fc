#pragma once
// The vocabulary of the script engine: type codes of declared types, the
// engine's exception, and how objects travel inside Variants.

#include <cstdint>

#include "platform/core/exceptions.h"
#include "platform/core/variant.h"

namespace qz {

using plat::String;
using plat::StringView;
using plat::Variant;

class TQzScriptParser;

// Type codes beyond the Variant numbering.
enum : uint16_t {
    stcUntyped = 0,
    stcUnknown = 13,
    stcObject = 22,
    stcRange = 23,
    stcRecord = 36,
    stcAny = 257,
    stcArrayOf = 0x2000,
    stcClassRef = 0x4000, // a class item in the type check
};

// The code of a declared type name, given lower-cased: "" gives 13, a name
// that is not a built-in type 22 (looked up as a registered class).
uint16_t TypeCodeOfName(StringView LowerName);

// The display name of a type code ("Integer", "String", "array of ...").
String DataTypeName(int Code);

class EQzScriptException : public plat::Exception {
public:
    using Exception::Exception;

    TQzScriptParser* Sender = nullptr;
    int SourcePos = 0; // 1-based
    int Line = 0; // from 0
    String ScriptUnit;
    String LastLineText;
    String ExceptionStack;
};

// A syntax fault found while compiling (break outside a loop).
class EParserError : public plat::Exception {
public:
    using Exception::Exception;
};

// Objects travel as handles of live objects (Variant type 22). Integers are
// never taken as objects.
Variant ObjectToVariant(plat::TObject* Obj);
// "Object instance expected" for a value that is no object, "Object is nul"
// for a nil reference, "Object was freed" for a destroyed one.
plat::TObject* VariantToObject(const Variant& V);
// nullptr for Empty, Null and nil; the errors above otherwise.
plat::TObject* VariantToObjectOrNil(const Variant& V);
// True for an ordinal 0: the form in which nil reaches expressions.
bool IsNilOrdinal(const Variant& V);
// False for Empty, Null and nil; "Variant is not of object type" for other
// values that are no object.
bool IsObjectAssigned(const Variant& V);

} // namespace qz

namespace qz {
// The key of a name in the engine's lists: lower case (ASCII fast path).
String LowerName(StringView s);
} // namespace qz

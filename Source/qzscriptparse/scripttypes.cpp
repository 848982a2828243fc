/*
 * Maps declared type names to type codes and codes to display text, and turns object references
 * held in Variants back into pointers. A Variant carries an object as a handle number, so each
 * conversion to a pointer looks the handle up again and can notice that the object is gone. The
 * strict and the lenient conversion share one helper, Resolve, which raises the errors; the
 * lenient one first filters out the forms of nil.
 */
#include "qzscriptparse/scripttypes.h"

#include "platform/core/objhandle.h"

namespace qz {

uint16_t TypeCodeOfName(StringView n)
{
    struct TEntry {
        const char16_t* Name;
        uint16_t Code;
    };
    static const TEntry Table[] = {
        { u"smallint", 2 }, { u"word", 2 }, { u"integer", 3 }, { u"longint", 3 }, { u"set", 3 },
        { u"single", 4 }, { u"double", 5 }, { u"currency", 6 }, { u"tdatetime", 7 }, { u"pchar", 8 },
        { u"widestring", 8 }, { u"extended", 10 }, { u"boolean", 11 }, { u"variant", 12 }, { u"byte", 17 },
        { u"char", 18 }, { u"cardinal", 19 }, { u"int64", 20 }, { u"pointer", 20 }, { u"ansistring", 256 },
        { u"rawbytestring", 256 }, { u"string", 258 }, { u"hstring", 258 }, { u"array", stcArrayOf },
        { u"tbytes", stcArrayOf | 17 },
    };
    if (n.empty())
        return stcUnknown;
    // The match is exact, so "Integer" would fall through to stcObject. Comparing first characters
    // spares full compares and relies on the empty test above.
    for (const TEntry& e : Table)
        if (e.Name[0] == n[0] && n == e.Name)
            return e.Code;
    return stcObject;
}

String DataTypeName(int Code)
{
    // The mask drops the array bit, so the recursion ends after one level: tbytes, 0x2000 + 17,
    // gives "array of Byte".
    if (Code & stcArrayOf)
        return u"array of " + DataTypeName(Code & 0xFFF);
    switch (Code) {
    case 0: return u"Empty";
    case 1: return u"Null";
    case 2: return u"SmallInt";
    case 3: return u"Integer";
    case 4: return u"Single";
    case 5: return u"Double";
    case 6: return u"Currency";
    case 7: return u"Date";
    case 8: return u"OLE String";
    case 9: return u"Dispatch";
    case 10: return u"Extended";
    case 11: return u"Boolean";
    case 12: return u"Variant";
    case 13: return u"Unknown";
    case 16: return u"ShotInt";
    case 17: return u"Byte";
    case 18: return u"Word";
    case 19: return u"LongWord";
    case 20: return u"Int64";
    case 21: return u"UInt64";
    case 22: return u"Object";
    case 23: return u"Range";
    case 36: return u"Record";
    case 72: return u"String";
    case 73: return u"Object";
    case 74: return u"String";
    case 256: return u"String";
    case 257: return u"Any";
    case 258: return u"String";
    default: return String();
    }
}

Variant ObjectToVariant(plat::TObject* Obj)
{
    return Variant::FromObject(Obj);
}

bool IsNilOrdinal(const Variant& V)
{
    return V.IsOrdinal() && V.AsInt64() == 0;
}

namespace {

plat::TObject* Resolve(const Variant& V, bool Strict)
{
    if (V.VType() != plat::varObject)
        throw EQzScriptException(u"Object instance expected");
    bool alive = false;
    plat::TObject* o = plat::TObjectHandles::Resolve(V.RawUInt(), &alive);
    // Handle 0 means nil, not a destroyed object, so it passes here and only the Strict test below
    // rejects it.
    if (V.RawUInt() != 0 && !alive)
        throw EQzScriptException(u"Object was freed");
    if (!o && Strict)
        throw EQzScriptException(u"Object is nul");
    return o;
}

} // namespace

plat::TObject* VariantToObject(const Variant& V)
{
    return Resolve(V, true);
}

plat::TObject* VariantToObjectOrNil(const Variant& V)
{
    // An object reference, the common case, is resolved at once; nil
    // reaches expressions as the Integer 0.
    if (V.IsObject())
        return Resolve(V, false);
    // An Integer 0 ends here as nil, while a 5 goes on to Resolve, whose type test raises "Object
    // instance expected".
    if (V.IsEmptyOrNull() || IsNilOrdinal(V))
        return nullptr;
    return Resolve(V, false);
}

bool IsObjectAssigned(const Variant& V)
{
    // The handle table is asked directly, so Resolve's exceptions for nil and freed objects are
    // not raised here.
    if (V.IsObject())
        return plat::TObjectHandles::Resolve(V.RawUInt()) != nullptr;
    if (V.IsEmptyOrNull())
        return false;
    throw EQzScriptException(u"Variant is not of object type");
}

} // namespace qz

namespace qz {

String LowerName(StringView s)
{
    // One character outside ASCII sends the whole name to the full conversion.
    for (char16_t c : s)
        if (c >= 128)
            return plat::LowerCase(s);
    return plat::LowerCaseASCII(s);
}

} // namespace qz

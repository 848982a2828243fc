/*
 * Keeps script variables, converts what is stored in them to their declared type, and finds them
 * by name. SetValue stores directly when no conversion is needed and otherwise goes through
 * SetConvertedValue and ConvertToDataType. Both routes release the old record or meta object first
 * and notify the host setter last. The table owns its variables through pointers, so a returned
 * address survives growth of the list.
 */
#include "qzscriptparse/variables.h"

#include "qzscriptparse/namelists.h"
#include "qzscriptparse/parser.h"
#include "qzscriptparse/textgrowth.h"
#include "qzutils/checksum.h"

namespace qz {

// Lower-casing comes first because GetVariable rejects on the hash before it compares text without
// regard to case; Foo and FOO must hash alike.
uint32_t NameHashOf(StringView Name)
{
    const String l = LowerName(Name);
    return StrCRC32(l.c_str());
}

TExVariable::TExVariable(String AName, int ADataType)
    : fDataType(ADataType)
    , Name(std::move(AName))
{
    NameHash = NameHashOf(Name);
}

TExVariable::~TExVariable()
{
    ReleaseValue();
    // A large text built in a variable serves the next one built.
    if (FValue.IsString() && FValue.OwnsTextAlone())
        KeepTextBuffer(FValue.RawStringRef());
}

Variant ConvertToDataType(const Variant& V, int Code)
{
    using namespace plat;
    switch (Code) {
    case 0:
    case varVariant:
        return V;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return Variant::FromOrdinal(uint16_t(Code), V.AsInt64());
    case varUInt64:
        return Variant::FromUInt64(V.AsUInt64());
    case varSingle:
        // The trip through float drops digits a Single cannot hold: 0.1 is kept as about
        // 0.100000001.
        return Variant(double(float(V.AsDouble())));
    case varDouble:
        return Variant(V.AsDouble());
    case varCurrency:
        return V.AsType(varCurrency);
    case varDate:
        return Variant::FromDate(V.AsDouble());
    case varOleStr:
    case varUString:
        // Empty and Null become an empty string without going through AsString.
        return V.IsEmptyOrNull() ? Variant(String()) : Variant(V.AsString());
    case varString:
        return Variant::FromAnsi(V.IsEmptyOrNull() ? String() : V.AsString());
    case varBoolean:
        return Variant(V.AsBoolean());
    default:
        return V;
    }
}

void TExVariable::SetConvertedValue(const Variant& V)
{
    ReleaseValue();
    if (fDataType == plat::varVariant || fDataType > plat::varUString)
        FValue = V;
    else
        FValue = ConvertToDataType(V, fDataType);
    // The setter runs after the store, so it sees the converted value.
    if (!fIsTemp)
        NotifySet();
}

plat::TObject* TExVariable::AsObject()
{
    // The host getter may supply the object, so it runs before the null test.
    Refresh();
    if (FValue.IsObject() && FValue.RawUInt() == 0)
        throw EQzScriptException(plat::Format(u"Object %s is null", { Name }));
    return VariantToObject(FValue);
}

void TExVariable::SetAsObject(plat::TObject* Obj)
{
    SetValue(ObjectToVariant(Obj));
}

String TExVariable::DataTypeAsString() const
{
    if (fDataType == stcObject && fDataClass)
        return fDataClass->Declaration;
    return DataTypeName(fDataType);
}

TExVariables::TExVariables(TQzScriptParser* AScript)
    : fScript(AScript)
{
}

TExVariable* TExVariables::Append(StringView Name, int DataType, bool Hooks)
{
    // Grows by half, but by at least 4: 0 to 4, 8 to 12.
    if (FList.size() == FList.capacity())
        FList.reserve(FList.size() + std::max<size_t>(4, FList.size() / 2));
    auto v = std::make_unique<TExVariable>(String(Name), DataType);
    if (Hooks && fScript) {
        v->fOnGetVar = &fScript->fOnGetVar;
        v->fOnSetVar = &fScript->fOnSetVar;
    }
    // String variables start as an empty string of their own type, not as an Empty Variant.
    if (DataType == plat::varString || DataType == plat::varUString || DataType == plat::varOleStr)
        v->FValue = ConvertToDataType(Variant(), DataType);
    FList.push_back(std::move(v));
    return FList.back().get();
}

// The first match wins, and AddVariable does not look for duplicates, so a second variable of the
// same name is not found here.
TExVariable* TExVariables::GetVariable(StringView Name, bool Add)
{
    const uint32_t h = NameHashOf(Name);
    for (auto& v : FList)
        if (v->NameHash == h && plat::SameText(v->Name, Name))
            return v.get();
    return Add ? AddVariable(Name) : nullptr;
}

TExVariable* TExVariables::AddVariable(StringView Name)
{
    return Append(Name, 0, true);
}

TExVariable* TExVariables::AddLocalVariable(StringView Name, int DataType)
{
    return Append(Name, DataType, false);
}

// Checks the range, which operator[] does not.
TExVariable* TExVariables::GetVar(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw plat::ERangeError(u"Variable index out of bound");
    return FList[size_t(Index)].get();
}

} // namespace qz

#pragma once
// Script variables: a named Variant with a declared type that converts what
// is stored into it, and hooks into the owning parser's OnGetVar/OnSetVar
// events; and the variable table of a parser or a function.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "qzscriptparse/scripttypes.h"

namespace qz {

class TExVariable;
class TScriptClass;

using TQzGetSetVarEvent = std::function<void(TExVariable& Variable)>;

// The meta object a registered object variable may carry (checks made by
// the expression type check).
class IScriptMetaClass : public virtual plat::IInterface {
public:
    virtual bool GetCompletionList(TQzScriptParser* Sender, std::vector<String>& L, StringView Filter) = 0;

protected:
    ~IScriptMetaClass() = default;
};

class TExVariable {
public:
    TExVariable(String AName, int ADataType);
    ~TExVariable();
    TExVariable(const TExVariable&) = delete;
    TExVariable& operator=(const TExVariable&) = delete;

    uint32_t NameHash = 0;
    // Point at the parser's handler fields, so a handler set later applies.
    const TQzGetSetVarEvent* fOnGetVar = nullptr;
    const TQzGetSetVarEvent* fOnSetVar = nullptr;
    bool fIsTemp = false;
    bool IsRecord = false;
    int fDataType = 0;
    TScriptClass* fDataClass = nullptr;
    plat::IPtr<IScriptMetaClass> FMetaObject;
    String Name;
    Variant FValue;
    // The record wrapper the value refers to, when the variable owns it
    // (IsRecord).
    std::unique_ptr<plat::TObject> OwnedRecord;

    bool IsTemp() const { return fIsTemp; }
    int DataType() const { return fDataType; }

    // Asks the host getter (program variables only).
    void Refresh()
    {
        if (fOnGetVar && !fIsTemp && *fOnGetVar)
            (*fOnGetVar)(*this);
    }
    Variant GetValue()
    {
        Refresh();
        return FValue;
    }
    // Converts to the declared type, stores, then tells the host setter.
    void SetValue(const Variant& V)
    {
        // Untyped variables and Integers given an Integer need no conversion.
        if (fDataType == 0 || (fDataType == plat::varInteger && V.VType() == plat::varInteger)) {
            ReleaseValue();
            FValue = V;
            if (!fIsTemp)
                NotifySet();
            return;
        }
        SetConvertedValue(V);
    }
    void SetValue(Variant&& V)
    {
        if (fDataType == 0 || (fDataType == plat::varInteger && V.VType() == plat::varInteger)
            || (fDataType == plat::varUString && V.VType() == plat::varUString)) {
            ReleaseValue();
            FValue = std::move(V);
            if (!fIsTemp)
                NotifySet();
            return;
        }
        SetConvertedValue(V);
    }
    // Stores an Integer over the Integer held, as SetValue would: False
    // where only SetValue can (another type held or declared, a record or
    // meta object to release, a host setter to tell).
    bool SetIntegerInPlace(int32_t V)
    {
        if (FValue.VType() != plat::varInteger || (fDataType != 0 && fDataType != plat::varInteger) || IsRecord
            || FMetaObject || (!fIsTemp && fOnSetVar && *fOnSetVar))
            return false;
        FValue.SetRawInt(V);
        return true;
    }
    // The same for a 64-bit variable that holds one.
    bool SetInt64InPlace(int64_t V)
    {
        if (FValue.VType() != plat::varInt64 || fDataType != plat::varInt64 || IsRecord || FMetaObject
            || (!fIsTemp && fOnSetVar && *fOnSetVar))
            return false;
        FValue.SetRawInt(V);
        return true;
    }
    // The same for a Double variable that holds one.
    bool SetDoubleInPlace(double V)
    {
        if (FValue.VType() != plat::varDouble || fDataType != plat::varDouble || IsRecord || FMetaObject
            || (!fIsTemp && fOnSetVar && *fOnSetVar))
            return false;
        FValue.SetRawDouble(V);
        return true;
    }
    void NotifySet()
    {
        if (fOnSetVar && *fOnSetVar)
            (*fOnSetVar)(*this);
    }
    // "Object %s is null", "Object instance expected", "Object was freed".
    plat::TObject* AsObject();
    void SetAsObject(plat::TObject* Obj);
    bool IsObject() const { return FValue.IsObject(); }
    void SetNull() { FValue = Variant::Null(); }
    String DataTypeAsString() const;
    void SetConvertedValue(const Variant& V);
    void ReleaseValue()
    {
        if (FMetaObject)
            FMetaObject.reset();
        if (IsRecord) {
            OwnedRecord.reset();
            IsRecord = false;
        }
    }
    // Takes the wrapper that Value refers to.
    void SetRecord(Variant Value, std::unique_ptr<plat::TObject> Wrapper)
    {
        ReleaseValue();
        FValue = std::move(Value);
        OwnedRecord = std::move(Wrapper);
        IsRecord = OwnedRecord != nullptr;
    }
};

// The value converted as a variable of type Code stores it.
Variant ConvertToDataType(const Variant& V, int Code);

class TExVariables {
public:
    explicit TExVariables(TQzScriptParser* AScript);

    TExVariable* GetVariable(StringView Name, bool Add);
    TExVariable* AddVariable(StringView Name);
    TExVariable* AddLocalVariable(StringView Name, int DataType);
    // ERangeError "Variable index out of bound".
    TExVariable* GetVar(int Index) const;
    int Count() const { return int(FList.size()); }
    TExVariable* operator[](int Index) const { return FList[size_t(Index)].get(); }
    // For loops over every variable that write their values: the count
    // and the list read once, not again after each write.
    const std::unique_ptr<TExVariable>* Data() const { return FList.data(); }

private:
    TExVariable* Append(StringView Name, int DataType, bool Hooks);

    std::vector<std::unique_ptr<TExVariable>> FList;
    TQzScriptParser* fScript;
};

uint32_t NameHashOf(StringView Name);

} // namespace qz

#pragma once
// Methods of native objects found through the class registry, called with
// values from an expression's run stack, and native records copied into an
// object that scripts hold and read by field name.

#include <memory>

#include "platform/typeinfo/typeinfo.h"
#include "qzscriptparse/scriptfunc.h"

namespace qz {

// A record value held by a script: a copy of the record and its type.
class TQzRecordWrapper final : public plat::TObject {
public:
    const plat::TClassInfo* TypeInfo = nullptr;

    void Wrap(const plat::TValue& V);
    // The record as a native value again.
    plat::TValue Value() const;

private:
    // Holds the copy of the record.
    plat::TValue FValue;
};

// The field of a wrapped record by name, as a script value; False (Res
// untouched) when the record type or the field is unknown.
bool ReadRecordField(const TQzRecordWrapper& Wrapper, StringView Name, Variant& Res,
    std::unique_ptr<plat::TObject>* Owner);

// The direct-call shapes of parameterless getters and two one-parameter
// shapes: no argument array is built for them.
enum TQzSimpleParam : uint8_t {
    smNone,
    smProc,
    smInteger,
    smInt64,
    smBoolean,
    smString,
    smSingle,
    smDouble,
    smExtended,
    smObject,
    smIntObject,
    smStringString,
};

class TQzRTTIMethod {
public:
    explicit TQzRTTIMethod(const plat::TMethodInfo& AMethod);

    const plat::TMethodInfo& Method;
    bool IsStatic, IsConstructor, IsClassMethod;
    bool HasArrayParam = false;
    int ParamCount;
    const plat::TTypeInfo* ReturnType;
    plat::TTypeKind ReturnKind;
    TQzSimpleParam SimpleCallerResult = smNone;

    // Calls the method on Obj (a TObject, or a helper's value) with the
    // AParamCount arguments ending at StackTop ("Parameter count mismatch
    // for function %s" and the declaration when the method takes another
    // number). A record result goes to RecordOwner.
    void DoInvoke(void* Obj, int AParamCount, TScriptStack& RunStack, int StackTop, Variant& Res,
        std::unique_ptr<plat::TObject>* RecordOwner);
    void DoSimpleCaller(void* Obj, TScriptStack& RunStack, int StackTop, Variant& Res);
    // Names the method and the 1-based parameter in a conversion error.
    void AddParameterContext(plat::Exception& E, int Index) const;
    // The helper invocation: arguments always converted, no class checks,
    // a dynamic-array result as a Variant array.
    void InvokeHelper(void* SelfPtr, int AParamCount, TScriptStack& RunStack, int StackTop, Variant& Res);
};

} // namespace qz

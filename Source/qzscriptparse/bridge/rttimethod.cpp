/*
 * Calls native methods with arguments taken from a script's run stack, and reads fields of native
 * records for scripts. The constructor caches the facts a call needs and has SimpleShape sort the
 * signature into one of a few direct shapes. DoInvoke checks the argument count, then either takes
 * the direct way through DoSimpleCaller or converts the arguments, invokes, writes var arguments
 * back and converts the result. InvokeHelper is a second entry that tolerates missing arguments.
 * Arguments are read in their stack slots, which end at StackTop; popping them is left to the
 * caller.
 */
#include "qzscriptparse/bridge/rttimethod.h"

#include "qzscriptparse/bridge/marshal.h"
#include "qzscriptparse/expression.h"

namespace qz {

using namespace plat;

void TQzRecordWrapper::Wrap(const TValue& V)
{
    // A value whose type is not a class type leaves TypeInfo null, and ReadRecordField then
    // answers False before it looks for a member.
    TypeInfo = V.TypeInfo() ? V.TypeInfo()->AsClass() : nullptr;
    FValue = V;
}

TValue TQzRecordWrapper::Value() const
{
    return FValue;
}

bool ReadRecordField(const TQzRecordWrapper& Wrapper, StringView Name, Variant& Res, std::unique_ptr<TObject>* Owner)
{
    if (!Wrapper.TypeInfo)
        return false;
    const TMemberInfo* m = Wrapper.TypeInfo->FindMember(Name);
    if (!m)
        return false;
    // Value() returns a temporary that lives to the end of this statement, so the record's data is
    // still there while the field is read and converted. Keeping only the RecordData pointer for a
    // later statement would leave it dangling.
    Res = NativeToVariant(m->GetRecordValue(Wrapper.Value().RecordData()), Owner);
    return true;
}

namespace {

// Answering smNone is the way out for a signature that needs the full conversion in DoInvoke.
// UInt64 is one of them because the smInt64 shape stores its result as a signed 64-bit value.
TQzSimpleParam SimpleShape(const TMethodInfo& M)
{
    if (M.IsStatic() || M.IsDestructor())
        return smNone;
    const TTypeInfo* r = M.ReturnType();
    const TTypeKind k = r ? r->Kind() : TTypeKind::tkUnknown;
    if (M.ParamCount() == 0) {
        if (!M.HasReturn())
            return smProc;
        switch (k) {
        case TTypeKind::tkInteger: return smInteger;
        case TTypeKind::tkInt64: return r->Name() == u"UInt64" ? smNone : smInt64;
        case TTypeKind::tkBoolean: return smBoolean;
        case TTypeKind::tkFloat:
            if (r->Name() == u"Single")
                return smSingle;
            return r->Name() == u"Double" ? smDouble : smNone;
        case TTypeKind::tkString: return smString;
        case TTypeKind::tkClass: return smObject;
        default: return smNone;
        }
    }
    if (M.ParamCount() == 1) {
        const TParamInfo& p = M.Params()[0];
        const TTypeInfo* pt = p.ParamType();
        // DoSimpleCaller writes nothing back to the run stack, so a var parameter has to go
        // through DoInvoke, which does.
        if (p.IsVar() || p.IsOpenArray() || !pt)
            return smNone;
        if (pt->Kind() == TTypeKind::tkInteger && pt->Name() == u"Integer" && k == TTypeKind::tkClass)
            return smIntObject;
        if (pt->Kind() == TTypeKind::tkString && k == TTypeKind::tkString)
            return smStringString;
    }
    return smNone;
}

String MismatchText(const TMethodInfo& M)
{
    return Format(u"Parameter count mismatch for function %s", { M.Name() }) + u"\r\n" + M.ToString();
}

} // namespace

// Method is kept as a reference, so the TMethodInfo must outlive this object.
TQzRTTIMethod::TQzRTTIMethod(const TMethodInfo& AMethod)
    : Method(AMethod)
    , IsStatic(AMethod.IsStatic())
    , IsConstructor(AMethod.IsConstructor())
    , IsClassMethod(AMethod.IsClassMethod())
    , ParamCount(AMethod.ParamCount())
    , ReturnType(AMethod.HasReturn() ? AMethod.ReturnType() : nullptr)
    , ReturnKind(ReturnType ? ReturnType->Kind() : TTypeKind::tkUnknown)
    , SimpleCallerResult(SimpleShape(AMethod))
{
    for (const TParamInfo& p : AMethod.Params())
        if (const TTypeInfo* t = p.ParamType(); t && t->Kind() == TTypeKind::tkArray)
            HasArrayParam = true;
}

void TQzRTTIMethod::AddParameterContext(Exception& E, int Index) const
{
    E.SetMessage(E.Message() + Format(u". Method: %s, parameter: %d", { Method.ToString(), Index + 1 }));
}

void TQzRTTIMethod::DoSimpleCaller(void* Obj, TScriptStack& RunStack, int StackTop, Variant& Res)
{
    std::vector<TValue> args;
    if (SimpleCallerResult == smObject || SimpleCallerResult == smIntObject || SimpleCallerResult == smStringString)
        Res = Variant::FromOrdinal(varByte, 0);
    if (SimpleCallerResult == smIntObject || SimpleCallerResult == smStringString) {
        // Both one-parameter shapes have their single argument in the top slot, so no first index
        // has to be worked out.
        TExVariable* v = RunStack[size_t(StackTop)];
        v->Refresh();
        const TTypeInfo* pt = Method.Params()[0].ParamType();
        try {
            if (SimpleCallerResult == smIntObject)
                args.push_back(TValue::FromOrdinal(pt, v->FValue.AsInteger()));
            else
                args.push_back(TValue::FromString(pt, v->FValue.IsEmptyOrNull() ? String() : v->FValue.AsString()));
        } catch (Exception& e) {
            AddParameterContext(e, 0);
            throw;
        }
    }
    const TValue r = Method.Invoke(Obj, args);
    switch (SimpleCallerResult) {
    case smProc: break;
    case smInteger: Res = Variant(int32_t(r.AsOrdinal())); break;
    case smInt64: Res = Variant::FromInt64(r.AsOrdinal()); break;
    case smBoolean: Res = Variant(r.AsBoolean()); break;
    case smString:
    case smStringString: Res = Variant(r.AsString()); break;
    case smSingle:
    case smDouble:
    case smExtended: Res = Variant(r.AsFloat()); break;
    case smObject:
    case smIntObject: Res = ObjectToVariant(r.AsObject()); break;
    case smNone: break;
    }
}

void TQzRTTIMethod::DoInvoke(void* Obj, int AParamCount, TScriptStack& RunStack, int StackTop, Variant& Res,
    std::unique_ptr<TObject>* RecordOwner)
{
    if (ParamCount != AParamCount)
        throw EQzScriptException(MismatchText(Method));
    if (SimpleCallerResult != smNone) {
        DoSimpleCaller(Obj, RunStack, StackTop, Res);
        return;
    }
    // With StackTop 5 and two parameters the arguments are in slots 4 and 5, so first is 4. The
    // count check above makes ParamCount and AParamCount interchangeable here.
    const int first = StackTop - ParamCount + 1;
    std::vector<TValue> args;
    args.reserve(size_t(ParamCount));
    for (int i = 0; i < ParamCount; ++i) {
        TExVariable* v = RunStack[size_t(first + i)];
        try {
            v->Refresh();
            args.push_back(VariantToNative(v->FValue, Method.Params()[size_t(i)].ParamType(), Method.Name()));
        } catch (Exception& e) {
            AddParameterContext(e, i);
            throw;
        }
    }
    const TValue r = Method.Invoke(IsStatic ? nullptr : Obj, args);
    // Invoke leaves changed var arguments in args. They are stored only where the slot holds a
    // real variable; a temporary is a computed value that nobody reads again under a name.
    for (int i = 0; i < ParamCount; ++i)
        if (Method.Params()[size_t(i)].IsVar() && !RunStack[size_t(first + i)]->IsTemp())
            RunStack[size_t(first + i)]->SetValue(NativeToVariant(args[size_t(i)], nullptr));
    if (ReturnType)
        Res = NativeToVariant(r, RecordOwner);
}

void TQzRTTIMethod::InvokeHelper(void* SelfPtr, int AParamCount, TScriptStack& RunStack, int StackTop, Variant& Res)
{
    // The two shapes with a parameter are kept out: DoSimpleCaller would read their argument at
    // StackTop, and a helper call may have been given fewer arguments than the method takes.
    if (SimpleCallerResult != smNone && SimpleCallerResult != smStringString && SimpleCallerResult != smIntObject) {
        DoSimpleCaller(SelfPtr, RunStack, StackTop, Res);
        return;
    }
    const int first = StackTop - AParamCount + 1;
    std::vector<TValue> args;
    for (int i = 0; i < ParamCount; ++i) {
        // Arguments the call did not give become an empty Variant and pass through the same
        // conversion as the others.
        const Variant v = i < AParamCount ? RunStack[size_t(first + i)]->FValue : Variant();
        const TTypeInfo* t = Method.Params()[size_t(i)].ParamType();
        const TTypeKind k = t ? t->Kind() : TTypeKind::tkUnknown;
        if (k == TTypeKind::tkClass)
            args.push_back(TValue::FromObject(t, VariantToObjectOrNil(v)));
        else if (k == TTypeKind::tkInteger || k == TTypeKind::tkInt64 || k == TTypeKind::tkBoolean
            || k == TTypeKind::tkEnumeration || k == TTypeKind::tkFloat || k == TTypeKind::tkString
            || k == TTypeKind::tkVariant || k == TTypeKind::tkSet || k == TTypeKind::tkDynArray)
            args.push_back(VariantToNative(v, t, Method.Name()));
        else
            throw EQzScriptException(u"Helper parameter type is not supported");
    }
    const TValue r = Method.Invoke(IsClassMethod ? nullptr : SelfPtr, args);
    if (ReturnType)
        Res = NativeToVariant(r, nullptr);
}

} // namespace qz

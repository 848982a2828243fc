/*
 * Connects script function declarations to compiled code. Binding installs a general caller in the
 * function object, then replaces it with a direct one where the declared types and the C++
 * signature both match a known shape. Arguments are read from the script stack, converted first to
 * the declared type and then to the routine's own, and the result comes back as a Variant. The
 * general path tries an all-Integer shortcut before it does any conversion. Functions from shared
 * libraries take a separate path: an allow list is checked, the library and symbol are resolved
 * once, and the arguments are marshalled for a foreign call.
 */
#include "qzscriptparse/bridge/nativecall.h"

#include <algorithm>
#include <deque>
#include <typeinfo>

#include "qzscriptparse/bridge/marshal.h"
#include "qzscriptparse/parser.h"

namespace qz {

using namespace plat;

void BindNativeCode(TScriptFunc& F, const TMethodInfo* Code)
{
    F.NativeCode = Code;
    // The caller keeps this address, not a copy, so F must stay where it is for as long as
    // PascalCaller can be called.
    TScriptFunc* f = &F;
    F.PascalCaller = [f](TObject* AObject, TScriptStack& S, int Top, int N, Variant& Res) {
        GenericNativeCall(*f, AObject, S, Top, N, Res);
    };
    // Set before SelectFastCaller, which clears the flag again when it installs a fast caller.
    F.DirectIntegerCall = Code && Code->IntegerInvoker;
    F.SelectFastCaller();
}

namespace {

// The argument of parameter I: the stack entry (through its get hook) or
// the declared default.
Variant ArgumentOf(const TScriptFunc& F, TScriptStack& S, int Top, int N, int I)
{
    if (I < N) {
        // Top is the index of the last argument, so with Top = 5 and N = 2 parameter 0 is at 4 and
        // parameter 1 at 5.
        TExVariable* v = S[size_t(Top - N + 1 + I)];
        if (!v->IsTemp())
            v->Refresh();
        return v->FValue;
    }
    return F.Params[I].DefaultValue;
}

bool ResultIsProcedure(int Code)
{
    // Type code 0 in a declaration means that there is no result.
    return Code == 0;
}

// Argument I converted by its declared type to the routine's own type.
TValue NativeArgument(TScriptFunc& F, TScriptStack& S, int Top, int N, int I)
{
    const TFuncParam& p = F.Params[I];
    // Stays null when the default is used, since there is then no variable to convert in place.
    TExVariable* var = I < N ? S[size_t(Top - N + 1 + I)] : nullptr;
    Variant v = ArgumentOf(F, S, Top, N, I);
    // An array passed where a plain value is declared is taken as a set and packed into bits.
    // Parameters declared as arrays, variants or records, or without a type, keep the array as it
    // is.
    if (v.IsArray() && !(p.ParamType & stcArrayOf) && p.ParamType != 0 && p.ParamType != varVariant
        && p.ParamType != stcRecord)
        v = Variant(VariantToSetBits(v));
    // Empty and null values skip this step and reach VariantToNative unchanged.
    if (p.ParamType != 0 && p.ParamType != stcRecord && !v.IsEmptyOrNull() && !HasDeclaredType(v, p.ParamType))
        v = ConvertByDeclaredType(v, p.ParamType);
    // A var parameter converts the variable itself first, so that the
    // routine's write lands in a value of the declared type.
    if (p.VarFlag && var && !var->IsTemp() && var->FValue.VType() != v.VType())
        var->FValue = v;
    // The target here is the routine's own parameter type, which may differ from the declared one
    // handled above.
    return VariantToNative(v, F.NativeCode->Params()[size_t(I)].ParamType(), F.Name());
}

// Integer arguments declared Integer to code that takes Integers: the
// values the general way would pass, without converting them twice. False
// for anything else (a host getter to ask included), before any work.
bool IntegerCall(TScriptFunc& F, const TMethodInfo& M, TScriptStack& S, int Top, int N, int Count, TObject* Self,
    Variant& Res)
{
    // All counts must agree, so no default is ever needed here, and four is the capacity of the
    // array below. A procedure must match code without a return value, and a function must be
    // declared Integer and return something.
    if (Count != N || N != F.ParamCount || N != M.ParamCount() || N > 4
        || (F.ResultType == 0 ? M.HasReturn() : F.ResultType != varInteger || !M.HasReturn()))
        return false;
    int32_t a[4];
    for (int i = 0; i < N; ++i) {
        const TFuncParam& p = F.Params[i];
        const TExVariable* v = S[size_t(Top - N + 1 + i)];
        // Var parameters need a write-back and hooked variables a refresh, which only the general
        // way does. Returning here is harmless because the routine has not run yet.
        if (p.VarFlag || p.ParamType != varInteger || v->FValue.VType() != varInteger
            || (!v->IsTemp() && v->fOnGetVar && *v->fOnGetVar))
            return false;
        a[i] = int32_t(v->FValue.RawInt());
    }
    const int32_t r = M.IntegerInvoker(M.IsStatic() ? nullptr : static_cast<void*>(Self), a);
    // The result over a scalar (the callers' fresh value) is its number.
    if (Res.IsString() || Res.IsArray())
        Res = Variant(int32_t(0));
    Res.Retype(varInteger);
    // A procedure gives 0, the same as in ConvertingNativeCall.
    Res.SetRawInt(F.ResultType == 0 ? int32_t(0) : r);
    return true;
}

} // namespace

namespace {

// The call with converted values: out of line, so that the direct call
// does not pay for its frame.
[[gnu::noinline]] void ConvertingNativeCall(
    TScriptFunc& F, const TMethodInfo& m, TObject* self, int count, TScriptStack& S, int Top, int N, Variant& Res)
{
    // The argument arrays are kept per thread and call depth (a routine may
    // run a script that calls one again), so a call allocates none.
    thread_local std::deque<std::vector<TValue>> pool;
    thread_local size_t depth = 0;
    if (pool.size() <= depth)
        pool.emplace_back();
    // This reference has to survive nested calls that append to the pool. A deque keeps references
    // to its elements valid when it grows at the end; a vector would not.
    std::vector<TValue>& args = pool[depth];
    struct TLease {
        std::vector<TValue>& Args;
        size_t& Depth;
        TLease(std::vector<TValue>& A, size_t& D)
            : Args(A)
            , Depth(D)
        {
            // Raised before the arguments are converted, so a native call started during
            // conversion or by the routine takes the next array instead of this one.
            ++Depth;
        }
        ~TLease()
        {
            // Runs on exceptions too, so the depth is always restored. Clearing destroys the
            // values but keeps the capacity for the next call at this depth.
            Args.clear();
            --Depth;
        }
    } lease(args, depth);
    args.reserve(size_t(count));
    bool varParams = false;
    for (int i = 0; i < count; ++i) {
        varParams = varParams || F.Params[i].VarFlag;
        try {
            args.push_back(NativeArgument(F, S, Top, N, i));
        } catch (Exception& e) {
            // Parameters are numbered from 1 in the message. The bare throw passes on the same
            // exception object, so its type and the added text are both kept.
            e.SetMessage(e.Message() + Format(u". Method: %s, parameter: %d", { F.Declaration, i + 1 }));
            throw;
        }
    }
    const TValue r = m.Invoke(m.IsStatic() ? nullptr : static_cast<void*>(self), args);
    for (int i = 0; varParams && i < count && i < N; ++i)
        if (F.Params[i].VarFlag) {
            // The loop stops at N because a parameter filled from its default has no stack entry
            // to write to.
            TExVariable* var = S[size_t(Top - N + 1 + i)];
            // The variable gets its declared type back before the set hook is told, so the hook
            // sees the final value.
            var->FValue = ConvertByDeclaredType(NativeToVariant(args[size_t(i)], nullptr), F.Params[i].ParamType);
            if (!var->IsTemp())
                var->NotifySet();
        }
    if (ResultIsProcedure(F.ResultType)) {
        Res = Variant(int32_t(0));
        return;
    }
    std::unique_ptr<TObject> record;
    Res = NativeToVariant(r, &record);
    // Ownership of a returned record object passes to the function's owner, so it outlives this
    // call.
    if (record && F.Owner)
        F.Owner->CreateObject(std::move(record));
    // A character result is a one-character string, whatever number type
    // the declaration's "char" stands for: char(65) = 'A' must hold.
    if (!(F.ResultType & stcArrayOf) && F.ResultType != stcObject && F.ResultType != varVariant
        && F.ResultType != stcRecord && !Res.IsEmptyOrNull() && !HasDeclaredType(Res, F.ResultType)
        && r.Kind() != TTypeKind::tkChar)
        Res = ConvertByDeclaredType(Res, F.ResultType);
}

} // namespace

void GenericNativeCall(TScriptFunc& F, TObject* AObject, TScriptStack& S, int Top, int N, Variant& Res)
{
    const TMethodInfo& m = *F.NativeCode;
    // An object given with the call takes precedence over the one stored in the function.
    TObject* self = AObject ? AObject : F.ObjectPtr;
    if (!m.IsStatic() && !self)
        throw EQzScriptException(u"Object instance expected");
    // With three declared and two native parameters, only the first two are converted and passed.
    const int count = std::min(F.ParamCount, m.ParamCount());
    if (m.IntegerInvoker && IntegerCall(F, m, S, Top, N, count, self, Res))
        return;
    ConvertingNativeCall(F, m, self, count, S, Top, N, Res);
}

bool IntegerNativeCall(TScriptFunc& F, TObject* AObject, TScriptStack& S, int Top, int N, Variant& Res)
{
    const TMethodInfo& m = *F.NativeCode;
    TObject* self = AObject ? AObject : F.ObjectPtr;
    // Reports False instead of throwing, which leaves the error to the general caller. IntegerCall
    // uses the IntegerInvoker without testing it, so call this only for code that has one, as
    // DirectIntegerCall records.
    if (!m.IsStatic() && !self)
        return false;
    return IntegerCall(F, m, S, Top, N, std::min(F.ParamCount, m.ParamCount()), self, Res);
}

void TScriptFunc::SelectFastCaller()
{
    // The fast callers ignore the object argument and write nothing back, so methods, class
    // members and functions with var parameters keep the general caller.
    if (!NativeCode || !NativeCode->RawSignature || IsMethod || ClassPtr || IsConstructor || IsDestructor)
        return;
    for (int i = 0; i < ParamCount; ++i)
        if (Params[i].VarFlag)
            return;
    // The declared types alone are not enough: the exact C++ type must match too, because calling
    // through a pointer cast to a different function type is undefined.
    const std::type_info& sig = *NativeCode->RawSignature;
    void (*raw)() = NativeCode->RawCode;
    TScriptFunc* f = this;
    // Empty and null become an empty text, and a value that already holds a string is taken
    // without conversion.
    auto text = [](const Variant& v) { return v.VType() == varUString ? v.RawString() : v.IsEmptyOrNull() ? String() : v.AsString(); };
    // -1 marks an absent parameter, as 0 is already the code for an undeclared type.
    const int p0 = ParamCount > 0 ? Params[0].ParamType : -1;
    const int p1 = ParamCount > 1 ? Params[1].ParamType : -1;
    TCallPascalFunc fast;
    if (ResultType == varExtended && ParamCount == 1 && p0 == varExtended && sig == typeid(double (*)(double))) {
        auto fn = reinterpret_cast<double (*)(double)>(raw);
        fast = [f, fn](TObject*, TScriptStack& S, int Top, int N, Variant& Res) {
            Res = Variant(fn(ArgumentOf(*f, S, Top, N, 0).AsDouble()));
        };
    } else if (ResultType == varUString && ParamCount == 1 && p0 == varInteger && sig == typeid(String (*)(int32_t))) {
        auto fn = reinterpret_cast<String (*)(int32_t)>(raw);
        fast = [f, fn](TObject*, TScriptStack& S, int Top, int N, Variant& Res) {
            Res = Variant(fn(ArgumentOf(*f, S, Top, N, 0).AsInteger()));
        };
    } else if (ResultType == varUString && ParamCount == 1 && p0 == varUString
        && sig == typeid(String (*)(const String&))) {
        auto fn = reinterpret_cast<String (*)(const String&)>(raw);
        fast = [f, fn, text](TObject*, TScriptStack& S, int Top, int N, Variant& Res) {
            Res = Variant(fn(text(ArgumentOf(*f, S, Top, N, 0))));
        };
    } else if (ResultType == varInteger && ParamCount == 2 && p0 == varUString && p1 == varUString
        && sig == typeid(int32_t (*)(const String&, const String&))) {
        auto fn = reinterpret_cast<int32_t (*)(const String&, const String&)>(raw);
        fast = [f, fn, text](TObject*, TScriptStack& S, int Top, int N, Variant& Res) {
            // Both values are held in locals so that each argument is fetched once and its text
            // lives through the call.
            const Variant a = ArgumentOf(*f, S, Top, N, 0), b = ArgumentOf(*f, S, Top, N, 1);
            if (a.VType() == varUString && b.VType() == varUString)
                Res = Variant(fn(a.RawString(), b.RawString()));
            else
                Res = Variant(fn(text(a), text(b)));
        };
    } else if (ResultType == varInteger && ParamCount == 1 && p0 == varDouble && sig == typeid(int32_t (*)(double))) {
        auto fn = reinterpret_cast<int32_t (*)(double)>(raw);
        fast = [f, fn](TObject*, TScriptStack& S, int Top, int N, Variant& Res) {
            const Variant a = ArgumentOf(*f, S, Top, N, 0);
            Res = Variant(fn(a.VType() == varDouble ? a.RawDouble() : a.AsDouble()));
        };
    }
    if (!fast)
        return;
    // IntegerCall would refuse all five shapes, as each has a text or floating-point parameter or
    // result, so trying it first would gain nothing.
    DirectIntegerCall = false;
    // An argument the fast caller cannot convert goes the general way,
    // which fails before the routine runs and names the parameter.
    PascalCaller = [f, fast = std::move(fast)](TObject* O, TScriptStack& S, int Top, int N, Variant& Res) {
        try {
            fast(O, S, Top, N, Res);
        } catch (const EVariantError&) {
            GenericNativeCall(*f, O, S, Top, N, Res);
        }
    };
}

// --- routines of shared libraries --------------------------------------------------

String DeclaredSignature(const TScriptFunc& F)
{
    // A procedure without parameters gives "()". Allow list entries are compared with this text,
    // so changing the spelling or spacing here stops existing entries from matching.
    String r = u"(";
    for (int i = 0; i < F.ParamCount; ++i) {
        if (i)
            r += u", ";
        r += DataTypeName(F.Params[i].ParamType);
    }
    r += u")";
    if (F.ResultType)
        r += u": " + DataTypeName(F.ResultType);
    return r;
}

namespace {

bool Allowed(const TQzScriptTrust& Trust, const TScriptFunc& F)
{
    const String sig = DeclaredSignature(F);
    return std::any_of(Trust.ExternalRoutines.begin(), Trust.ExternalRoutines.end(), [&](const TQzExternalRoutine& e) {
        // Library and symbol must match exactly, while the signature ignores case and outer
        // blanks. Inner spacing still counts: "(Double,Integer)" does not match "(Double,
        // Integer)". An empty list allows nothing.
        return e.Library == F.DllName && e.Symbol == F.Name() && SameText(Trim(e.Signature), sig);
    });
}

TForeignKind ResultKind(int Code)
{
    switch (Code) {
    case 0: return TForeignKind::fkVoid;
    case varSmallint:
    case varInteger:
    case varBoolean:
    case varByte: return TForeignKind::fkInt32;
    case varInt64: return TForeignKind::fkInt64;
    case varSingle: return TForeignKind::fkFloat;
    case varDouble:
    case varExtended: return TForeignKind::fkDouble;
    // Text, records and arrays cannot be returned from a foreign routine.
    default: throw EQzScriptException(u"Incorrect external function result type");
    }
}

} // namespace

void TScriptFunc::CallExternal(TQzScriptParser& Sender, TScriptStack& Stack, int StackTop, int AParamCount, Variant& Res)
{
    // Checked on every call and before loading, because loading a library can already run its
    // code. The steps below rely on ScriptErrorFmt not returning.
    if (!Allowed(Sender.Trust, *this))
        Sender.ScriptErrorFmt(u"External routine %s of '%s' is not allowed", { Name(), DllName });
    // The library and the address are looked up on the first call and kept for later ones.
    if (!DllInstance) {
        DllInstance = TDynLibrary::Load(DllName);
        if (!DllInstance)
            Sender.ScriptErrorFmt(u"Can't load library '%s'", { DllName });
    }
    if (!FuncPtr) {
        FuncPtr = DllInstance->Symbol(Name());
        if (!FuncPtr)
            Sender.ScriptErrorFmt(u"Function '%s' not found in module '%s'", { Name(), DllName });
    }
    // Resolved before the call, so an unsupported result type fails without running the routine.
    const TForeignKind result = ResultKind(ResultType);
    // Texts stay alive until the call has returned.
    std::vector<String> wide;
    std::vector<std::string> narrow;
    // The reservation is required, not just faster: args holds pointers into these strings, and a
    // reallocation could move short texts stored inside the string objects. Each list gets at most
    // one entry per parameter, so it never outgrows this.
    wide.reserve(size_t(ParamCount));
    narrow.reserve(size_t(ParamCount));
    std::vector<TForeignValue> args;
    for (int i = 0; i < ParamCount; ++i) {
        const Variant v = ArgumentOf(*this, Stack, StackTop, AParamCount, i);
        switch (Params[i].ParamType) {
        case varSmallint: args.push_back(TForeignValue::Int(TForeignKind::fkInt16, v.AsInteger())); break;
        case varInteger:
        case varByte: args.push_back(TForeignValue::Int(TForeignKind::fkInt32, v.AsInteger())); break;
        case varBoolean: args.push_back(TForeignValue::Int(TForeignKind::fkInt32, v.AsBoolean() ? 1 : 0)); break;
        case varInt64: args.push_back(TForeignValue::Int(TForeignKind::fkInt64, v.AsInt64())); break;
        case varSingle: args.push_back(TForeignValue::Real(TForeignKind::fkFloat, v.AsDouble())); break;
        case varDouble:
        case varExtended: args.push_back(TForeignValue::Real(TForeignKind::fkDouble, v.AsDouble())); break;
        case varOleStr:
            // Empty or null passes a pointer to an empty text, not a null pointer.
            wide.push_back(v.IsEmptyOrNull() ? String() : v.AsString());
            args.push_back(TForeignValue::Pointer(wide.back().c_str()));
            break;
        case varString:
        case varUString:
            // These two types are passed as UTF-8, unlike the wide text above.
            narrow.push_back(StringToUTF8(v.IsEmptyOrNull() ? String() : v.AsString()));
            args.push_back(TForeignValue::Pointer(narrow.back().c_str()));
            break;
        default: throw EQzScriptException(u"Incorrect external function parameter type");
        }
    }
    const TForeignValue r = CallForeign(FuncPtr, args, result);
    switch (result) {
    case TForeignKind::fkVoid: Res = Variant(int32_t(0)); break;
    case TForeignKind::fkInt32: Res = Variant(int32_t(r.I)); break;
    case TForeignKind::fkInt64: Res = Variant::FromInt64(r.I); break;
    // Float and double results are both read from the same field.
    default: Res = Variant(r.D); break;
    }
}

} // namespace qz

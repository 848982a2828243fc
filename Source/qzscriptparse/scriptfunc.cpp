#include "qzscriptparse/scriptfunc.h"

#include <algorithm>

#include "qzscriptparse/bridge/nativecall.h"
#include "qzscriptparse/parser.h"

namespace qz {

TScriptFunc::TScriptFunc(bool AIsExternal)
    : IsExternal(AIsExternal)
{
}

TScriptFunc::~TScriptFunc()
{
    // Compile walks the parser's list of functions with a body.
    if (Owner) {
        auto& l = Owner->FLocalProcList;
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
    }
}

void TScriptFunc::SetName(StringView AName)
{
    fName = String(AName);
    FunName = LowerName(AName);
}

void TScriptFunc::Compile()
{
    if (fBody)
        fBody->Compile();
}

namespace {

// Removes the function from the parser's debug stacks however the call ends.
struct TDebugFrame {
    TQzScriptParser& P;
    TDebugFrame(TQzScriptParser& AP, TScriptFunc* F)
        : P(AP)
    {
        if (int(P.DebugStack.size()) >= MaxCallDepth)
            P.ScriptError(u"Script call stack overflow");
        P.DebugStack.push_back({ F, P.CurrentExpression ? P.CurrentExpression->Line : -1 });
    }
    ~TDebugFrame() { P.DebugStack.pop_back(); }
};

} // namespace

void TScriptFunc::Run(
    TQzScriptParser& Sender, plat::TObject* AObject, TScriptStack& Stack, int StackTop, int AParamCount, Variant& Res)
{
    TDebugFrame frame(Sender, this);
    try {
        if (DirectIntegerCall && TrustGroup == tgNone && !IsConstructor && !IsDestructor && !AutoFreeResult
            && IntegerNativeCall(*this, AObject, Stack, StackTop, AParamCount, Res))
            return;
        // A call bound after parsing was never counted: built-ins and native
        // routines read their arguments from the stack, so the count is
        // checked before they run.
        if ((MagicFunc || IsExternal) && (AParamCount < MinParamCount || (ParamCount >= 0 && AParamCount > ParamCount)))
            Sender.ScriptError(
                plat::Format(u"Parameter count mismatch for function %s", { FunName }) + u"\r\n" + Declaration);
        if (MagicFunc) {
            MagicFunc(Sender, Stack, StackTop, AParamCount, Res);
        } else if (!IsExternal) {
            TScriptFunc* saved = Sender.LocalFunc;
            Sender.LocalFunc = this;
            try {
                RunBody(Sender, Stack, StackTop, AParamCount, Res);
            } catch (...) {
                Sender.LocalFunc = saved;
                throw;
            }
            Sender.LocalFunc = saved;
        } else if (!DllName.empty()) {
            CallExternal(Sender, Stack, StackTop, AParamCount, Res);
        } else {
            RunNative(Sender, AObject, Stack, StackTop, AParamCount, Res);
        }
    } catch (EQzScriptException& e) {
        NoteError(Sender, &e);
        throw;
    } catch (plat::Exception&) {
        NoteError(Sender, nullptr);
        throw;
    }
}

bool TScriptFunc::CallWithIntegers(
    TQzScriptParser& Sender, plat::TObject* Self, const int32_t* Args, int N, int32_t& Res)
{
    // The shape IntegerNativeCall takes, judged before the call so that a
    // call it would refuse goes the general way untouched. What it asks
    // of the declaration is fixed once the routine is registered.
    int8_t shape = fIntegerRoutine.load(std::memory_order_relaxed);
    if (shape < 0) {
        shape = IntegerRoutine() ? 1 : 0;
        fIntegerRoutine.store(shape, std::memory_order_relaxed);
    }
    if (!shape || N != ParamCount)
        return false;
    const plat::TMethodInfo& m = *NativeCode;
    if (!m.IsStatic() && !Self)
        return false;
    TDebugFrame frame(Sender, this);
    try {
        Res = m.IntegerInvoker(m.IsStatic() ? nullptr : static_cast<void*>(Self), Args);
    } catch (EQzScriptException& e) {
        NoteError(Sender, &e);
        throw;
    } catch (plat::Exception&) {
        NoteError(Sender, nullptr);
        throw;
    }
    return true;
}

bool TScriptFunc::IntegerRoutine() const
{
    if (!DirectIntegerCall || TrustGroup != tgNone || IsConstructor || IsDestructor || AutoFreeResult
        || ResultType != plat::varInteger || ParamCount > 4 || !NativeCode || NativeCode->ParamCount() != ParamCount
        || !NativeCode->HasReturn())
        return false;
    for (int i = 0; i < ParamCount; ++i)
        if (Params[i].VarFlag || Params[i].ParamType != plat::varInteger)
            return false;
    return true;
}

void TScriptFunc::NoteError(TQzScriptParser& Sender, EQzScriptException* E)
{
    if (E && E->Line == 0) {
        E->Line = Sender.CurrentLine();
        E->SourcePos = Sender.CurrentPos();
        E->Sender = &Sender;
        if (TQzScriptUnit* u = Sender.CurrentUnit())
            E->ScriptUnit = u->ScriptUnitName();
    }
    Sender.CaptureErrorContext();
    if (E && E->LastLineText.empty())
        E->LastLineText = Sender.ExceptionLineText;
    if (E && E->ExceptionStack.empty())
        E->ExceptionStack = Sender.ExceptionStack;
}

bool TScriptFunc::NumberParams() const
{
    if (MagicFunc || IsExternal || ParamCount < 0)
        return false;
    for (int i = 0; i < ParamCount; ++i)
        if (Params[i].VarFlag || (Params[i].ParamType != plat::varInteger && Params[i].ParamType != plat::varBoolean))
            return false;
    return true;
}

namespace {

bool HoldsHeap(const Variant& V)
{
    return V.IsString() || V.IsArray();
}

// Writes a scalar's type and bits over V, in place when V holds no text or
// array.
void SetScalar(Variant& V, uint16_t Type, int64_t Bits)
{
    if (HoldsHeap(V))
        V = Variant();
    V.Retype(Type);
    V.SetRawInt(Bits);
}

} // namespace

namespace {

using namespace plat;

// The types whose Variant is its type and bits alone (no text, array,
// range or interface).
constexpr uint32_t kScalarTypes = (1u << varEmpty) | (1u << varNull) | (1u << varSmallint) | (1u << varInteger)
    | (1u << varSingle) | (1u << varDouble) | (1u << varCurrency) | (1u << varDate) | (1u << varExtended)
    | (1u << varBoolean) | (1u << varShortInt) | (1u << varByte) | (1u << varWord) | (1u << varLongWord)
    | (1u << varInt64) | (1u << varUInt64) | (1u << varObject);

[[gnu::always_inline]] inline bool ScalarType(uint16_t T)
{
    return T < 32 && ((kScalarTypes >> T) & 1u);
}

} // namespace

Variant TScriptFunc::ResetValue(int Index) const
{
    using namespace plat;
    if (size_t(Index) < LocalVarsValues.size() && !LocalVarsValues[size_t(Index)].IsEmptyOrNull())
        return LocalVarsValues[size_t(Index)];
    const int t = LocalVars[Index]->fDataType;
    if (t == varSmallint || t == varInteger || (t >= varShortInt && t <= varUInt64))
        return Variant::FromOrdinal(uint16_t(t), 0);
    if (t == varSingle || t == varDouble || t == varExtended)
        return Variant(0.0);
    if (t == varOleStr || t == varString || t == varUString)
        return ConvertToDataType(Variant(), t);
    return Variant::Null();
}

void TScriptFunc::LayOutFrame()
{
    const int count = LocalVars.Count();
    fFrameCount = count;
    fFrameValues.clear();
    fFrameInit.clear();
    fScalarFrame = !MagicFunc && !IsExternal && ParamCount >= 0 && ParamCount + (ResultType ? 1 : 0) <= count;
    // A body of one statement runs it without the sequence around it,
    // which would only pass its result on.
    fFrameBody = fBody.get();
    if (fFrameBody && fFrameBody->SType == stSequence) {
        const auto& l = static_cast<TScriptStatementSequence*>(fFrameBody)->List;
        if (l.size() == 1)
            fFrameBody = l[0].get();
    }
    // A body that is one if (a recursion's usual shape) runs without the
    // virtual call; an inline if is no statement of a body.
    fFrameIf = fFrameBody && fFrameBody->SType == stIf ? dynamic_cast<TIfStatement*>(fFrameBody) : nullptr;
    for (int i = 0; i < count && fScalarFrame; ++i) {
        fFrameValues.push_back(&LocalVars[i]->FValue);
        if (i < ParamCount) {
            fFrameInit.push_back({ Params[i].ParamType, 0 });
            continue;
        }
        const Variant r = ResetValue(i);
        fScalarFrame = ScalarType(r.VType());
        fFrameInit.push_back({ r.VType(), r.RawInt() });
    }
}

namespace {

// V takes a scalar's type and bits; V holds a scalar already.
[[gnu::always_inline]] inline void PutScalar(Variant& V, uint16_t Type, int64_t Bits)
{
    V.Retype(Type);
    V.SetRawInt(Bits);
}

} // namespace

// The rest of a frame's loop from the value at From, which holds a text
// or an array: each value takes Source's type and bits (the arguments'
// bits for the first Params).
[[gnu::noinline]] void TScriptFunc::PutFrom(Variant* const* Values, int From, int Count, const TSavedValue* Source,
    int Params, const int64_t* Args)
{
    for (int i = From; i < Count; ++i) {
        Variant& v = *Values[i];
        if (!ScalarType(v.VType()))
            v = Variant();
        PutScalar(v, Source[i].Type, i < Params && Args ? Args[i] : Source[i].Bits);
    }
}

[[gnu::always_inline]] inline TScriptFunc::TNumberResult TScriptFunc::RunScalarFrame(
    TQzScriptParser& Sender, TScriptStack& Stack, const int64_t* Args, std::optional<Variant>& Res)
{
    const int count = fFrameCount;
    const int params = ParamCount;
    Variant* const* values = fFrameValues.data();
    const TSavedValue* init = fFrameInit.data();
    const bool nested = RecursionDepth > 0;
    const size_t frameBase = fFrameTop;
    // A value of the type the local is given is a scalar: the common case
    // costs one comparison, not the test of every scalar type.
    if (nested) {
        // Each value of the outer activation goes aside as it is and the
        // local takes its argument or reset value, in one pass. A value
        // holding a text or an array (a local of no declared type) sends
        // the call the general way, with what this pass changed undone.
        if (fFrames.size() < frameBase + size_t(count))
            fFrames.resize(std::max(frameBase + size_t(count), fFrames.size() * 2));
        TSavedValue* e = fFrames.data() + frameBase;
        int i = 0;
        for (; i < count; ++i) {
            Variant& v = *values[i];
            const uint16_t t = v.VType();
            if (t != init[i].Type && !ScalarType(t)) [[unlikely]]
                break;
            e[i] = { t, v.RawInt() };
            PutScalar(v, init[i].Type, i < params ? Args[i] : init[i].Bits);
        }
        if (i < count) [[unlikely]] {
            for (int j = 0; j < i; ++j)
                PutScalar(*values[j], e[j].Type, e[j].Bits);
            RunNested(Sender, Stack, Args, Res.emplace());
            return { 0, TNumberResult::kInRes };
        }
        fFrameTop = frameBase + size_t(count);
    } else {
        // What the last activation left is overwritten; a text or an
        // array among it, out of the loop's way.
        for (int i = 0; i < count; ++i) {
            Variant& v = *values[i];
            const uint16_t t = v.VType();
            if (t != init[i].Type && !ScalarType(t)) [[unlikely]] {
                PutFrom(values, i, count, init, params, Args);
                break;
            }
            PutScalar(v, init[i].Type, i < params ? Args[i] : init[i].Bits);
        }
    }
    ++RecursionDepth;
    struct TUnwind {
        TScriptFunc& F;
        bool Nested;
        size_t FrameBase;
        ~TUnwind()
        {
            --F.RecursionDepth;
            if (!Nested)
                return;
            // The frame stack may have grown under deeper calls: its
            // entries are found by index.
            const TSavedValue* e = F.fFrames.data() + FrameBase;
            Variant* const* values = F.fFrameValues.data();
            for (int i = 0, n = F.fFrameCount; i < n; ++i) {
                Variant& v = *values[i];
                const uint16_t t = v.VType();
                if (t != e[i].Type && !ScalarType(t)) [[unlikely]] {
                    PutFrom(values, i, n, e, 0, nullptr);
                    break;
                }
                PutScalar(v, e[i].Type, e[i].Bits);
            }
            F.fFrameTop = FrameBase;
        }
    } unwind { *this, nested, frameBase };
    // Stops at the first result that is not erNormal.
    if (fFrameIf)
        fFrameIf->TIfStatement::Run();
    else if (fFrameBody)
        RunStatement(*fFrameBody);
    if (ResultType == 0) {
        Res.emplace();
        return { 0, TNumberResult::kInRes };
    }
    const Variant& r = *values[params];
    const uint16_t t = r.VType();
    if (t == init[params].Type || ScalarType(t))
        return { r.RawInt(), t };
    // The result local is restored or reset after this: a text or an
    // array moves out without a copy.
    if (HoldsHeap(r))
        Res.emplace(std::move(*values[params]));
    else
        Res.emplace(r);
    return { 0, TNumberResult::kInRes };
}

[[gnu::noinline]] void TScriptFunc::RunNested(
    TQzScriptParser& Sender, TScriptStack& Stack, const int64_t* Args, Variant& Res)
{
    RunBody(Sender, Stack, -1, ParamCount, Res, Args);
}

template <class TBody>
auto TScriptFunc::InOwnFrame(TQzScriptParser& Sender, TBody&& Body) -> decltype(Body())
{
    TDebugFrame frame(Sender, this);
    TScriptFunc* saved = Sender.LocalFunc;
    Sender.LocalFunc = this;
    decltype(Body()) result;
    try {
        result = Body();
    } catch (EQzScriptException& e) {
        Sender.LocalFunc = saved;
        NoteError(Sender, &e);
        throw;
    } catch (plat::Exception&) {
        Sender.LocalFunc = saved;
        NoteError(Sender, nullptr);
        throw;
    } catch (...) {
        Sender.LocalFunc = saved;
        throw;
    }
    Sender.LocalFunc = saved;
    return result;
}

[[gnu::noinline]] TScriptFunc::TNumberResult TScriptFunc::RunNumbersInBody(
    TQzScriptParser& Sender, TScriptStack& Stack, const int64_t* Args, std::optional<Variant>& Res)
{
    return InOwnFrame(Sender, [&] {
        RunBody(Sender, Stack, -1, ParamCount, Res.emplace(), Args);
        return TNumberResult { 0, TNumberResult::kInRes };
    });
}

TScriptFunc::TNumberResult TScriptFunc::RunWithNumbers(
    TQzScriptParser& Sender, TScriptStack& Stack, const int64_t* Args, std::optional<Variant>& Res)
{
    if (!ScalarFrame())
        return RunNumbersInBody(Sender, Stack, Args, Res);
    return InOwnFrame(Sender, [&] { return RunScalarFrame(Sender, Stack, Args, Res); });
}

void TScriptFunc::RunNative(
    TQzScriptParser& Sender, plat::TObject* AObject, TScriptStack& Stack, int StackTop, int AParamCount, Variant& Res)
{
    if (!PascalCaller)
        Sender.ScriptErrorFmt(u"Native routine %s is not bound", { fName });
    if (TrustGroup == tgSystem && !Sender.Trust.AllowSystemFunctions)
        Sender.ScriptErrorFmt(u"Function %s is not allowed for this script", { fName });
    if (IsDestructor) {
        // Scripts free only the objects they own; what the host lent them
        // stays alive.
        plat::TObject* o = AObject ? AObject : ObjectPtr;
        std::unique_ptr<plat::TObject> owned = o ? Sender.ExtractObject(o) : nullptr;
        if (!owned)
            return;
        (void)owned.release();
    }
    PascalCaller(AObject ? AObject : ObjectPtr, Stack, StackTop, AParamCount, Res);
    if ((IsConstructor || AutoFreeResult) && Res.IsObject()) {
        plat::TObject* o = Res.ObjectOrNil();
        if (o && !Sender.OwnsObject(o) && !dynamic_cast<TQzExceptionObject*>(o))
            Sender.CreateObject(std::unique_ptr<plat::TObject>(o));
    }
}

namespace {

// The neutral value of a parameter without argument or default.
void NeutralParam(Variant& V, uint16_t T)
{
    using namespace plat;
    switch (T) {
    case varInteger:
        V = Variant(int32_t(0));
        break;
    case varSingle:
    case varDouble:
        V = Variant(0.0);
        break;
    case varDate:
        V = Variant::FromDate(0);
        break;
    case varOleStr:
        V = Variant::FromOleStr(String());
        break;
    case varString:
        V = Variant::FromAnsi(u"");
        break;
    case varUString:
        V = Variant(String());
        break;
    default:
        break;
    }
}

void ConvertParam(Variant& V, uint16_t T)
{
    using namespace plat;
    switch (T) {
    case varInteger:
    case varDouble:
    case varDate:
    case varString:
    case varUString:
        V = V.AsType(T);
        break;
    case varSingle:
        V = Variant(double(float(V.AsDouble())));
        break;
    case varOleStr:
        V = Variant::FromOleStr(V.AsString());
        break;
    default:
        break;
    }
}

} // namespace

void TScriptFunc::BindParams(
    TScriptStack& Stack, int StackTop, int AParamCount, const TSavedValue* Args, Variant* Held)
{
    const int first = StackTop - AParamCount + 1;
    for (int i = 0; i < ParamCount; ++i) {
        TExVariable* local = LocalVars[i];
        Variant& v = local->FValue;
        if (i < AParamCount) {
            if (Args) {
                if (Args[i].Type == TSavedValue::kHeld)
                    v = std::move(*Held++);
                else
                    SetScalar(v, Args[i].Type, Args[i].Bits);
            } else {
                TExVariable* a = Stack[size_t(first + i)];
                a->Refresh();
                v = a->FValue;
            }
        } else {
            v = Params[i].DefaultValue;
        }
        const uint16_t t = Params[i].ParamType;
        if (v.IsEmptyOrNull())
            NeutralParam(v, t);
        else if (v.VType() != t)
            ConvertParam(v, t);
    }
}

void TScriptFunc::InitLocals()
{
    using namespace plat;
    const int count = LocalVars.Count();
    const auto* locals = LocalVars.Data();
    for (int i = ParamCount; i < count; ++i) {
        TExVariable* local = locals[i].get();
        if (size_t(i) < LocalVarsValues.size() && !LocalVarsValues[size_t(i)].IsEmptyOrNull()) {
            local->FValue = LocalVarsValues[size_t(i)];
            continue;
        }
        if (local->fDataType == varInteger && local->FValue.VType() == varInteger) {
            // The common local: its last value is overwritten in place.
            local->FValue.SetRawInt(0);
            continue;
        }
        local->FValue = ResetValue(i);
    }
}

void TScriptFunc::RunBody(TQzScriptParser& Sender, TScriptStack& Stack, int StackTop, int AParamCount, Variant& Res,
    const int64_t* Numbers)
{
    const bool nested = RecursionDepth > 0;
    const size_t frameBase = fFrameTop;
    const size_t savedBase = fSaved.size();
    // A nested activation may receive its own locals as arguments: every
    // argument is read before the locals are put aside, both on the frame
    // stack (arguments first), which no deeper call changes before they are
    // bound. A scalar local keeps its value and type while aside, so that
    // binding and the activation's reset write only the number.
    int argCount = 0;
    size_t localsHeld = savedBase;
    // Arguments in temporaries (computed values) cannot be locals of this
    // function: they are bound straight from the stack.
    bool direct = true;
    if (nested) {
        // Numbers are values already, which no local of this one can be.
        argCount = Numbers ? 0 : std::min(ParamCount, AParamCount);
        const int first = StackTop - AParamCount + 1;
        for (int i = 0; i < argCount && direct; ++i)
            direct = Stack[size_t(first + i)]->fIsTemp;
        if (direct)
            argCount = 0;
        // One growth check for the whole frame, not one per value; the
        // stack only grows, its entries are overwritten.
        const size_t need = size_t(argCount + LocalVars.Count());
        if (fFrames.size() < frameBase + need)
            fFrames.resize(std::max(frameBase + need, fFrames.size() * 2));
        fFrameTop = frameBase + need;
        TSavedValue* e = fFrames.data() + frameBase;
        for (int i = 0; i < argCount; ++i, ++e) {
            TExVariable* a = Stack[size_t(first + i)];
            a->Refresh();
            const Variant& v = a->FValue;
            if (HoldsHeap(v)) {
                *e = { TSavedValue::kHeld, 0 };
                fSaved.push_back(v);
            } else {
                *e = { v.VType(), v.RawInt() };
            }
        }
        localsHeld = fSaved.size();
        for (int i = 0; i < LocalVars.Count(); ++i, ++e) {
            Variant& v = LocalVars[i]->FValue;
            if (HoldsHeap(v)) {
                *e = { TSavedValue::kHeld, 0 };
                fSaved.push_back(std::move(v));
            } else {
                *e = { v.VType(), v.RawInt() };
            }
        }
    }
    ++RecursionDepth;
    struct TUnwind {
        TScriptFunc& F;
        bool Nested;
        size_t FrameBase, SavedBase, LocalsHeld;
        int Args;
        ~TUnwind()
        {
            --F.RecursionDepth;
            if (Nested) {
                const TSavedValue* e = F.fFrames.data() + FrameBase + size_t(Args);
                Variant* held = F.fSaved.data() + LocalsHeld;
                for (int i = 0; i < F.LocalVars.Count(); ++i, ++e) {
                    Variant& v = F.LocalVars[i]->FValue;
                    if (e->Type == TSavedValue::kHeld)
                        v = std::move(*held++);
                    else
                        SetScalar(v, e->Type, e->Bits);
                }
                F.fFrameTop = FrameBase;
                if (F.fSaved.size() > SavedBase)
                    F.fSaved.erase(F.fSaved.begin() + std::ptrdiff_t(SavedBase), F.fSaved.end());
            }
        }
    } unwind { *this, nested, frameBase, savedBase, localsHeld, argCount };

    if (Numbers) {
        for (int i = 0; i < ParamCount; ++i)
            SetScalar(LocalVars[i]->FValue, Params[i].ParamType, Numbers[i]);
    } else if (nested && !direct)
        BindParams(Stack, StackTop, AParamCount, fFrames.data() + frameBase, fSaved.data() + savedBase);
    else
        BindParams(Stack, StackTop, AParamCount, nullptr, nullptr);
    InitLocals();
    (void)Sender;
    if (fBody)
        fBody->Run(); // stops at the first result that is not erNormal
    if (ResultType != 0) {
        // The result local is reset by the next activation or restored by
        // this one's unwinding: a text or array moves out without a copy.
        Variant& r = LocalVars[ParamCount]->FValue;
        if (HoldsHeap(r))
            Res = std::move(r);
        else
            Res = r;
    }
    // Only arguments the call supplied are written back.
    if (Numbers)
        return; // no var parameters
    const int first = StackTop - AParamCount + 1;
    for (int i = 0; i < ParamCount && i < AParamCount; ++i)
        if (Params[i].VarFlag)
            Stack[size_t(first + i)]->FValue = LocalVars[i]->FValue;
}

} // namespace qz

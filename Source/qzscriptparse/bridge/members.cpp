// Native members in expressions: x.Name, x.Name(args), x[args] and
// TClass.Name(args), resolved at run time against the receiver and cached
// in the call item for the receiver's class.

#include <typeinfo>

#include "qzscriptparse/bridge/marshal.h"
#include "qzscriptparse/bridge/rttimethod.h"
#include "qzscriptparse/parser.h"

namespace qz {

using namespace plat;

namespace {

bool IsFree(const TExItem& It)
{
    // An item without a method name is never a Free call.
    return It.MethodName && SameTextASCII(*It.MethodName, u"free");
}

const String& MemberName(const TExItem& It)
{
    // The static empty string gives the returned reference something lasting to refer to when the
    // item has no name.
    static const String none;
    return It.MethodName ? *It.MethodName : none;
}

// The type code of a value as a parameter check sees it.
bool ArgumentFitsParameter(const TParamInfo& P, int Code)
{
    const TTypeInfo* t = P.ParamType();
    // Integer, char and class parameters are the ones checked. Any other kind, or a parameter
    // without a type, accepts every code.
    switch (t ? t->Kind() : TTypeKind::tkUnknown) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64:
        return Code != 4 && Code != 5 && Code != 8 && Code != 22 && Code != 256 && Code != 258;
    case TTypeKind::tkChar: return Code == 8 || Code == 17 || Code == 18 || Code == 256 || Code == 258;
    case TTypeKind::tkClass: return Code == 22;
    default: return true;
    }
}

const TMethodInfo* FindRttiMethodForArgs(const TClassInfo* CI, StringView Name, const std::vector<int>& Types)
{
    const TMethodInfo* last = nullptr;
    for (const TMethodInfo* m : CI->Methods()) {
        if (!Public(m->Visibility()) || !SameTextASCII(m->Name(), Name))
            continue;
        // Remembered before the count is checked: when no overload fits, the last public one of
        // that name is returned even with another number of parameters. Only a name without a
        // public method gives nullptr.
        last = m;
        if (m->ParamCount() != int(Types.size()))
            continue;
        bool fits = true;
        for (size_t i = 0; i < Types.size() && fits; ++i)
            fits = ArgumentFitsParameter(m->Params()[i], Types[i]);
        if (fits)
            return m;
    }
    return last;
}

const TMemberInfo* FindRttiMember(const TClassInfo* CI, StringView Name, TMemberKind Kind, bool PublishedOnly)
{
    // There is one lookup by name. If the member found has the wrong kind or visibility, no
    // further search is made.
    const TMemberInfo* m = CI ? CI->FindMember(Name) : nullptr;
    if (!m || m->Kind() != Kind || !Public(m->Visibility()))
        return nullptr;
    if (PublishedOnly && m->Visibility() != TMemberVisibility::mvPublished)
        return nullptr;
    return m;
}

} // namespace

std::vector<int> TScriptExpression::ArgumentTypes(int Top, int Count) const
{
    std::vector<int> r;
    // Top is the slot of the last argument: with Top 7 and Count 2 the types come from slots 6 and
    // 7, in call order. An empty slot counts as type 0.
    for (int i = Top - Count + 1; i <= Top; ++i)
        r.push_back(RunStack[size_t(i)] ? RunStack[size_t(i)]->FValue.VType() : 0);
    return r;
}

void TScriptExpression::PushResult(int ReceiverSlot, Variant&& Res)
{
    TExVariable* t = TempAt(ReceiverSlot);
    // An Integer over the Integer the slot held last time: only the number.
    if (Res.VType() == varInteger && t->FValue.VType() == varInteger)
        t->FValue.SetRawInt(Res.RawInt());
    else
        t->FValue = std::move(Res);
    // The result takes the receiver's place and the arguments above it drop off: with the receiver
    // in slot 5 and arguments in 6 and 7, the count goes from 8 to 6.
    RunStackCount = ReceiverSlot + 1;
}

inline void TScriptExpression::CallMethod(TExItem& It, TObject* Obj, TExVariable* Receiver, int Top)
{
    // The receiver lies just below its arguments, so Top 7 with two parameters gives slot 5.
    const int slot = Top - It.ParamCount;
    auto* f = static_cast<TScriptFunc*>(It.Func);
    Variant r;
    f->Run(*fParser, Obj, RunStack, Top, It.ParamCount, r);
    const bool frees
        = f == (fParser->fScriptGlobal ? fParser->fScriptGlobal->fFreeMethod : nullptr) || f->IsDestructor;
    // After Free or a destructor, a variable that held the object is set to Null so that it does
    // not keep pointing at it. A later Free on that variable then ends quietly in
    // CallObjectMember. Temporaries are left alone.
    if (frees && !Receiver->IsTemp() && Receiver->IsObject())
        Receiver->SetNull();
    // Without a result type the slot still counts, so every call leaves exactly one entry on the
    // stack.
    if (f->ResultType)
        PushResult(slot, std::move(r));
    else
        RunStackCount = slot + 1;
}

void TScriptExpression::CallMember(TExItem& It)
{
    // A call on a class has no receiver on the stack, so it must branch off before the receiver's
    // slot is worked out.
    if (It.ScriptClass) {
        CallClassMember(It);
        return;
    }
    const int n = It.ParamCount;
    // The stack must hold the receiver and all n arguments, or the slot below would be computed
    // wrongly.
    if (RunStackCount < n + 1)
        AssertFailure(u"Source\\qzscriptparse", __LINE__);
    TExVariable* recv = RunStack[size_t(RunStackCount - 1 - n)];
    recv->Refresh();
    const String* name = It.MethodName.get();
    if (n == 1 && recv->FValue.IsArray() && name && name->size() == 1 && (*name)[0] == u'[') {
        // An element read works on the array where it is: a copy of the
        // array would share it, and the next write would copy it whole.
        TExVariable* ix = RunStack[size_t(RunStackCount - 1)];
        ix->Refresh();
        const Variant& iv = ix->FValue;
        const int i = iv.VType() == varInteger ? int(iv.RawInt()) : iv.AsInteger();
        const Variant& a = recv->FValue;
        if (i < a.LowBound() || i > a.HighBound())
            fParser->ScriptErrorFmt(u"Array index %d out of bounds", { i });
        Variant e = a.Element(i);
        // A varOleStr element is rebuilt from its String, so later steps meet the usual text type.
        if (e.VType() == varOleStr)
            e = Variant(e.AsString());
        // With one index on top, the receiver is the second entry from the top, hence the 2.
        PushResult(RunStackCount - 2, std::move(e));
        return;
    }
    if (It.FuncType == ftMethod && It.Func && It.GenericHandlerClass && recv->FValue.IsObject()
        && CallBoundMethod(It, recv))
        return;
    // The general path works on a copy, because the receiver may itself be the temporary that the
    // result overwrites.
    Variant res = recv->FValue;
    CallInstanceMember(It, recv, res);
}

bool TScriptExpression::CallBoundMethod(TExItem& It, TExVariable* Receiver)
{
    // The method bound for the receiver's class last time, when the class
    // is the same and no generic handler would take the call first: what
    // CallObjectMember would find, without its questions.
    TObject* obj = VariantToObjectOrNil(Receiver->FValue);
    // Record wrappers go to the general path, where a name means a field and not a method.
    if (!obj || typeid(*obj) == typeid(TQzRecordWrapper))
        return false;
    const TClassInfo* ci = ClassInfoOf(*obj);
    // A class without class info is told apart by the address of its C++ type info.
    // CallObjectMember builds the same key, and the two must agree for LastClass to match.
    const void* cls = ci ? static_cast<const void*>(ci) : static_cast<const void*>(&typeid(*obj));
    const TScriptClass* h = It.GenericHandlerClass;
    if (cls != It.LastClass || h->GenericHandler || h->InheritedGenericHandler)
        return false;
    CallMethod(It, obj, Receiver, RunStackCount - 1);
    return true;
}

// A short path for a bound method whose arguments are all Integers; it reads the items directly
// and does not push them on the stack. Every check that fails returns false before anything has
// run, so the caller can still take the general path.
bool TScriptExpression::CallBoundIntegers(int32_t& R)
{
    // FItems holds the receiver, then n arguments, then the call itself: five items mean n = 3 and
    // the call at index 4. There must be at least two items, and n may be at most 4, the size of
    // args.
    const size_t n = FItems.size() - 2;
    TExItem& it = FItems[n + 1];
    TExVariable* recv = FItems[0].Variable;
    // What CallMember and CallBoundMethod ask (the item is bound to a
    // method, not to another kind of member), and no host value to read.
    if (it.FuncType != ftMethod || !it.Func || !it.GenericHandlerClass || it.LastClass == nullptr || !recv->FValue.IsObject()
        || (!recv->fIsTemp && recv->fOnGetVar && *recv->fOnGetVar))
        return false;
    const TScriptClass* h = it.GenericHandlerClass;
    if (h->GenericHandler || h->InheritedGenericHandler)
        return false;
    int32_t args[4];
    for (size_t i = 0; i < n; ++i) {
        const TExItem& a = FItems[i + 1];
        // A literal carries its number in the item; any other argument is read from its variable.
        if (a.ItemType == xtInteger) {
            args[i] = a.IntValue;
            continue;
        }
        const TExVariable* v = a.Variable;
        // A variable with a host getter is refused, because FValue is read here without a Refresh.
        if (v->FValue.VType() != varInteger || (!v->fIsTemp && v->fOnGetVar && *v->fOnGetVar))
            return false;
        args[i] = int32_t(v->FValue.RawInt());
    }
    TObject* obj = VariantToObjectOrNil(recv->FValue);
    if (!obj || typeid(*obj) == typeid(TQzRecordWrapper))
        return false;
    const TClassInfo* ci = ClassInfoOf(*obj);
    const void* cls = ci ? static_cast<const void*>(ci) : static_cast<const void*>(&typeid(*obj));
    auto* f = static_cast<TScriptFunc*>(it.Func);
    // Free is left to the general path, since CallMethod also sets the receiver's variable to
    // Null.
    if (cls != it.LastClass || f == (fParser->fScriptGlobal ? fParser->fScriptGlobal->fFreeMethod : nullptr))
        return false;
    try {
        return f->CallWithIntegers(*fParser, obj, args, int(n), R);
    } catch (...) {
        // HandleError sees the current stack count first; then the same exception goes on to the
        // caller.
        HandleError(RunStackCount);
        throw;
    }
}

void TScriptExpression::CallClassMember(TExItem& It)
{
    TScriptClass* c = It.ScriptClass;
    const int n = It.ParamCount;
    const int top = RunStackCount - 1;
    if (c->GenericHandler) {
        Variant res;
        // The generic handler is asked first, with nullptr as there is no instance. If it returns
        // false, the method is looked up by name and argument types.
        if (c->GenericHandler(*fParser, nullptr, MemberName(It), RunStack, top, n, false, res)) {
            // There is no receiver below the arguments, so the result goes where the first
            // argument was: with a count of 8 and n = 2 that is slot 6. Without arguments it is
            // the next free slot.
            const int slot = RunStackCount - n;
            PushResult(slot, std::move(res));
            return;
        }
    }
    TScriptFunc* f = c->FindMethod(MemberName(It), ArgumentTypes(top, n), true);
    if (!f)
        fParser->ScriptErrorFmt(u"Method %s not found in class %s",
            { MemberName(It), c->IsOrdinalHelper ? c->Declaration : c->Declaration });
    CallFunctionItem(It, f);
}

// Sorts the call by the type of the receiver's value: arrays, then texts, then numbers with a
// helper, and whatever remains goes to CallObjectMember. A number or text without a helper ends
// there too, and fails as not being an object.
void TScriptExpression::CallInstanceMember(TExItem& It, TExVariable* Receiver, Variant& Res)
{
    const int n = It.ParamCount;
    const int top = RunStackCount - 1;
    const int slot = top - n;
    const String& name = MemberName(It);
    TQzScriptGlobal* g = fParser->fScriptGlobal;
    if (Res.IsArray()) {
        if (name != u"[")
            fParser->ScriptErrorFmt(u"Method %s not found in class %s", { name, String(u"array") });
        TExVariable* ix = RunStack[size_t(top)];
        ix->Refresh();
        const int i = ix->FValue.AsInteger();
        if (i < Res.LowBound() || i > Res.HighBound())
            fParser->ScriptErrorFmt(u"Array index %d out of bounds", { i });
        Variant e = Res.Element(i);
        if (e.VType() == varOleStr)
            e = Variant(e.AsString());
        PushResult(slot, std::move(e));
        return;
    }
    const uint16_t t = Res.VType();
    // Free on an Integer 0 does nothing, as on a Null. It must come before the helper test, which
    // would look for a helper method of that name.
    if (t == varInteger && Res.RawInt() == 0 && IsFree(It)) {
        RunStackCount = slot + 1;
        return;
    }
    if (t == varOleStr || t == varUString) {
        if (name == u"[") {
            TExVariable* ix = RunStack[size_t(top)];
            ix->Refresh();
            const String s = Res.AsString();
            const int i = ix->FValue.AsInteger();
            // Characters count from 1: index 2 of "abc" gives "b", while 0 and 4 raise the error.
            if (i < 1 || i > int(s.size()))
                fParser->ScriptErrorFmt(u"Character index %d out of range", { i });
            PushResult(slot, Variant(String(1, s[size_t(i - 1)])));
            return;
        }
        if (g && g->StringHelper) {
            Variant r;
            // For a variable the helper gets the address of the variable's own string, so its
            // changes reach the variable. A temporary or a varOleStr is passed as a local copy and
            // changes to it are lost.
            if (t == varUString && !Receiver->IsTemp()) {
                CallHelper(g->StringHelper, It, &Receiver->FValue.RawStringRef(), top, r);
            } else {
                String s = Res.AsString();
                CallHelper(g->StringHelper, It, &s, top, r);
            }
            PushResult(slot, std::move(r));
            return;
        }
    } else if (t == varInteger && g && g->IntegerHelper) {
        // Number helpers work on a local copy, so the receiver's variable keeps its value.
        int32_t v = int32_t(Res.RawInt());
        Variant r;
        CallHelper(g->IntegerHelper, It, &v, top, r);
        PushResult(slot, std::move(r));
        return;
    } else if ((t == varDouble && g && g->DoubleHelper) || (t == varSingle && g && g->SingleHelper)) {
        double d = Res.AsDouble();
        // The helper receives a bare pointer, so a Single needs a real float behind it and not the
        // Double.
        float s = float(d);
        Variant r;
        if (t == varDouble)
            CallHelper(g->DoubleHelper, It, &d, top, r);
        else
            CallHelper(g->SingleHelper, It, &s, top, r);
        PushResult(slot, std::move(r));
        return;
    }
    CallObjectMember(It, Receiver, Res);
}

void TScriptExpression::CallObjectMember(TExItem& It, TExVariable* Receiver, Variant& Res)
{
    const int n = It.ParamCount;
    const int top = RunStackCount - 1;
    const int slot = top - n;
    const String& name = MemberName(It);
    // Free on a Null does nothing, which covers a variable cleared by an earlier Free. Any other
    // member on a Null raises the error below.
    if (Res.IsNull() && IsFree(It)) {
        RunStackCount = slot + 1;
        return;
    }
    if (!Res.IsObject())
        fParser->ScriptErrorFmt(u"Object instance expected. Method: %s", { name });
    TObject* obj = VariantToObjectOrNil(Res);
    if (!obj)
        fParser->ScriptError(u"Object is nul");
    // The wrapper has no descendants: its exact type is a cheaper test
    // than a cast on every member call.
    if (typeid(*obj) == typeid(TQzRecordWrapper)) {
        auto* w = static_cast<TQzRecordWrapper*>(obj);
        Variant r;
        std::unique_ptr<TObject> owned;
        if (!ReadRecordField(*w, name, r, &owned))
            fParser->ScriptErrorFmt(u"Field %s not found in record %s",
                { name, w->TypeInfo ? w->TypeInfo->Name() : String(u"record") });
        TExVariable* tmp = TempAt(slot);
        // The temporary takes the value together with its owner, so a record read from a field
        // lives as long as the slot refers to it. The read above must come first, because this
        // slot may hold the wrapper being read.
        tmp->SetRecord(std::move(r), std::move(owned));
        RunStackCount = slot + 1;
        return;
    }
    const TClassInfo* ci = ClassInfoOf(*obj);
    const void* cls = ci ? static_cast<const void*>(ci) : static_cast<const void*>(&typeid(*obj));
    // The item remembers what it found for one class. For another class all three fields go
    // together, since Func may point into RttiMethod.
    if (It.LastClass && It.LastClass != cls) {
        It.GenericHandlerClass = nullptr;
        It.Func = nullptr;
        It.RttiMethod.reset();
    }
    It.LastClass = cls;
    if (!It.GenericHandlerClass) {
        // The class found supplies the generic handler; the script's TObject class stands in when
        // the lookup finds none.
        It.GenericHandlerClass = ci ? fParser->FindGenericHandlerClass(ci) : fParser->FindClassByName(obj->ClassName());
        if (!It.GenericHandlerClass && fParser->fScriptGlobal)
            It.GenericHandlerClass = fParser->fScriptGlobal->fTObject;
    }
    if (TScriptClass* h = It.GenericHandlerClass) {
        // The class's own handler goes before the inherited one. It is asked on every call, even
        // when Func is already bound, and returning false lets the normal lookup go on.
        const TQzGenericMethodHandler& handler = h->GenericHandler ? h->GenericHandler : h->InheritedGenericHandler;
        if (handler) {
            Variant r;
            if (handler(*fParser, obj, name, RunStack, top, n, false, r)) {
                PushResult(slot, std::move(r));
                return;
            }
        }
    }
    // Func is still set from the last call when the class is the same, so the lookup runs once per
    // change of class.
    if (!It.Func)
        ResolveMember(It, obj, top);
    if (!It.Func)
        fParser->ScriptErrorFmt(u"Method %s not found in class %s", { name, obj->ClassName() });
    DispatchMember(It, obj, Receiver, top, Res);
}

// Finds the member and stores it in Func with the matching FuncType. The first match wins, so the
// order of the steps decides which member a name means. If nothing matches, Func stays nullptr and
// CallObjectMember reports the error.
void TScriptExpression::ResolveMember(TExItem& It, TObject* Obj, int Top)
{
    const String& name = MemberName(It);
    const int n = It.ParamCount;
    const TClassInfo* ci = ClassInfoOf(*Obj);
    const std::vector<int> types = ArgumentTypes(Top, n);
    TFuncType kind = ftFunction;
    const TMethodInfo* wrapped = nullptr;
    auto wrap = [&](const TMethodInfo& m, TFuncType k) {
        // The item owns the wrapper and Func only points to it, so RttiMethod must live as long as
        // Func is used.
        It.RttiMethod = std::make_unique<TQzRTTIMethod>(m);
        It.Func = It.RttiMethod.get();
        It.FuncType = k;
    };
    // A registered method goes before everything the class info offers. If there is none, the
    // lookup may still name a native method through wrapped.
    if (TScriptFunc* f = fParser->FindNativeMethod(ci, name, types, kind, &wrapped)) {
        It.Func = f;
        It.FuncType = ftMethod;
        return;
    }
    if (wrapped) {
        wrap(*wrapped, ftQzMethod);
        return;
    }
    if (!ci)
        return;
    // A property read takes no arguments, so a published property is tried only when there are
    // none.
    if (n == 0)
        if (const TMemberInfo* p = FindRttiMember(ci, name, TMemberKind::mkProperty, true)) {
            It.Func = const_cast<TMemberInfo*>(p);
            It.FuncType = ftPropertyInfo;
            return;
        }
    // Published methods are taken by name alone, without looking at the arguments. Those that
    // return a record are passed over here and can still be found by the search by argument types
    // below.
    if (const TMethodInfo* m = ci->FindMethod(name);
        m && m->Visibility() == TMemberVisibility::mvPublished
        && !(m->ReturnType() && m->ReturnType()->Kind() == TTypeKind::tkRecord)) {
        wrap(*m, ftMethodInfo);
        return;
    }
    if (n > 0) {
        // With arguments the name can be an indexed property, or "[" for the default one. Its read
        // method is wrapped and called with the indexes as arguments.
        if (const TIndexedPropertyInfo* ip = FindIndexedProperty(ci, name); ip && ip->ReadMethod()) {
            wrap(*ip->ReadMethod(), ftQzMethod);
            return;
        }
    } else if (const TMemberInfo* p = FindRttiMember(ci, name, TMemberKind::mkProperty, false)) {
        It.Func = const_cast<TMemberInfo*>(p);
        It.FuncType = ftRttiProperty;
        return;
    }
    // Reached for public methods and overloads. The match may have another number of parameters,
    // because the search falls back to the last of that name.
    if (const TMethodInfo* m = FindRttiMethodForArgs(ci, name, types)) {
        wrap(*m, ftQzMethod);
        return;
    }
    // Fields come last, so a property or method of the same name hides them.
    if (const TMemberInfo* f = FindRttiMember(ci, name, TMemberKind::mkField, false)) {
        It.Func = const_cast<TMemberInfo*>(f);
        It.FuncType = ftRTTIField;
    }
}

void TScriptExpression::DispatchMember(TExItem& It, TObject* Obj, TExVariable* Receiver, int Top, Variant& Res)
{
    const int n = It.ParamCount;
    const int slot = Top - n;
    // Func is an untyped pointer and FuncType says what it points to. ResolveMember sets both, and
    // the casts here rely on that pairing.
    switch (It.FuncType) {
    case ftMethod:
        CallMethod(It, Obj, Receiver, Top);
        return;
    case ftPropertyInfo:
    case ftRttiProperty:
    case ftRTTIField: {
        auto* m = static_cast<const TMemberInfo*>(It.Func);
        std::unique_ptr<TObject> owned;
        Variant r = NativeToVariant(m->GetValue(*Obj), &owned);
        TExVariable* tmp = TempAt(slot);
        // A record value comes with its wrapper in owned; the temporary keeps both, while for
        // other values owned is nullptr.
        tmp->SetRecord(std::move(r), std::move(owned));
        RunStackCount = slot + 1;
        return;
    }
    case ftMethodInfo:
    case ftQzMethod:
    case ftRTTIMethod: {
        std::unique_ptr<TObject> owned;
        Variant r;
        It.RttiMethod->DoInvoke(Obj, n, RunStack, Top, r, &owned);
        // An object returned together with its ownership is handed to the parser, not to the
        // temporary as for properties and fields.
        if (owned)
            fParser->CreateObject(std::move(owned));
        PushResult(slot, std::move(r));
        return;
    }
    // ResolveMember binds no member with this kind; nothing is run and the stack stays as it is.
    case ftFunction: break;
    }
    (void)Res;
}

bool TScriptExpression::CallHelper(const TClassInfo* Helper, TExItem& It, void* SelfPtr, int Top, Variant& Res)
{
    const String& name = MemberName(It);
    // LastClass holds the helper here and the receiver's class in CallObjectMember. An item that
    // meets a text after an object, or the reverse, therefore sees a different key and resolves
    // again.
    if (It.FuncType != ftQzMethod || !It.RttiMethod || It.LastClass != Helper) {
        if (!Helper)
            fParser->ScriptError(u"No type info for helper");
        It.RttiMethod.reset();
        It.LastClass = Helper;
        // Only methods declared by the helper itself are looked at, and the first with the same
        // name and number of parameters is taken; argument types are not compared.
        for (const auto& m : Helper->DeclaredMethods())
            if (SameTextASCII(m->Name(), name) && m->ParamCount() == It.ParamCount) {
                It.RttiMethod = std::make_unique<TQzRTTIMethod>(*m);
                It.Func = It.RttiMethod.get();
                It.FuncType = ftQzMethod;
                break;
            }
        if (!It.RttiMethod) {
            if (const TMemberInfo* p = Helper->FindMember(name)) {
                // A property or field is read straight from the value behind SelfPtr. Nothing is
                // cached for it, so each call comes through here again. There is no owner, so a
                // record value raises an error.
                Res = NativeToVariant(p->GetRecordValue(SelfPtr), nullptr);
                return true;
            }
            fParser->ScriptErrorFmt(u"Method %s not found in class %s", { name, String(u"helper") });
        }
    }
    // The result is only left in Res; CallInstanceMember pushes it afterwards, when the arguments
    // on the stack are no longer needed.
    It.RttiMethod->InvokeHelper(SelfPtr, It.ParamCount, RunStack, Top, Res);
    return true;
}

} // namespace qz

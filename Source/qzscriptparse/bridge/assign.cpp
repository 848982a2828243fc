// Assignment to targets that end in a member or an index: an element of
// an array, a character of a text, or a property, indexed property, event
// or field of a native object.

#include "platform/typeinfo/rttiregister.h"
#include "qzscriptparse/bridge/marshal.h"
#include "qzscriptparse/bridge/rttimethod.h"
#include "qzscriptparse/parser.h"

namespace qz {

using namespace plat;

namespace {

// Returns a reference, so an item without a name needs a static empty string to refer to.
const String& MemberName(const TExItem& It)
{
    static const String none;
    return It.MethodName ? *It.MethodName : none;
}

// Gives the member only when its kind, visibility and writability all fit. Otherwise the answer is
// null and ResolveSetter goes on to its next candidate.
const TMemberInfo* Member(const TClassInfo* CI, StringView Name, TMemberKind Kind, bool PublishedOnly)
{
    const TMemberInfo* m = CI ? CI->FindMember(Name) : nullptr;
    if (!m || m->Kind() != Kind || !Public(m->Visibility()) || !m->IsWritable())
        return nullptr;
    if (PublishedOnly && m->Visibility() != TMemberVisibility::mvPublished)
        return nullptr;
    return m;
}

bool IsEventType(const TTypeInfo* T)
{
    return T && T->Kind() == TTypeKind::tkMethod;
}

// The value an event property receives: a script function's adapter, no
// handler for Null or nil; other objects leave the event as it is (false).
bool EventValue(const Variant& V, const TTypeInfo& T, bool AnyEvent, TValue& Out)
{
    // An integer 0 counts as nil here too. The null method clears the handler, and returning true
    // tells the caller to store it.
    if (V.IsEmptyOrNull() || (V.IsObject() && !V.Handle()) || (V.VType() == varInteger && V.RawInt() == 0)) {
        Out = TValue::FromMethod(&T, nullptr);
        return true;
    }
    TObject* o = VariantToObject(V);
    auto* f = dynamic_cast<TScriptFunc*>(o);
    if (!f)
        return false;
    // Only these four types get an adapter. For another type Out stays an empty TValue, whose type
    // differs from T, and the exception below follows.
    const bool known = SameText(T.Name(), u"TNotifyEvent") || SameText(T.Name(), u"TCloseQueryEvent")
        || SameText(T.Name(), u"TMouseEvent") || SameText(T.Name(), u"TMouseMoveEvent");
    // Without AnyEvent everything but TNotifyEvent returns false, and the caller then skips
    // SetValue, so the event keeps its handler without an error.
    if (!AnyEvent && !SameText(T.Name(), u"TNotifyEvent"))
        return false;
    Out = known ? EventAdapter(f, T) : TValue();
    if (Out.TypeInfo() != &T)
        throw EQzScriptException(Format(u"Event type %s is not supported", { T.Name() }));
    return true;
}

// A property or field value from a script value, by the kind of its type.
TValue MemberValue(const Variant& V, const TTypeInfo* T, bool SetNeedsArray)
{
    // An array lists the elements of the set. Any other value is taken as the set's bits in one
    // number, unless SetNeedsArray forbids it, as it does for fields.
    if (T && T->Kind() == TTypeKind::tkSet) {
        if (V.IsArray())
            return TValue::FromOrdinal(T, uint32_t(VariantToSetBits(V)));
        if (SetNeedsArray)
            throw EQzScriptException(u"\"Set of\" value expected");
        return TValue::FromOrdinal(T, V.AsInt64());
    }
    if (T && T->Kind() == TTypeKind::tkClass) {
        TObject* o = VariantToObjectOrNil(V);
        // Nil suits a member of any class. An object must descend from the member's class, and one
        // without a class description is refused, before its pointer is stored.
        if (o) {
            const TClassInfo* have = ClassInfoOf(*o);
            if (!have || !have->InheritsFrom(T->AsClass()))
                throw EInvalidCast(String(u"Invalid class typecast"));
        }
        return TValue::FromObject(T, o);
    }
    return VariantToNative(V, T, u"");
}

void SetIndexedPropertyValue(TObject* Instance, const TIndexedPropertyInfo& Prop, TExVariable* Index, const Variant& V)
{
    const TMethodInfo* w = Prop.WriteMethod();
    if (!w)
        throw EQzScriptException(Format(u"Property '%s' not found or is read-only", { Prop.Name() }));
    Index->Refresh();
    // The write method takes the index first and the value second, so x.Items[2] := 7 invokes it
    // with (2, 7). The index is converted to the type its first parameter declares.
    std::vector<TValue> args { VariantToNative(Index->FValue, w->Params()[0].ParamType(), Prop.Name()),
        MemberValue(V, Prop.PropertyType(), false) };
    w->Invoke(Instance, args);
}

// The default property of the object a member holds (x.Items[i] := v with
// Items an object): its indexed write.
void SetHeldDefaultProperty(
    TQzScriptParser& P, const TMemberInfo& M, TObject* Obj, TExVariable* Index, const Variant& V)
{
    // The member is only read here and the write goes to the object it holds, so a read-only
    // property serves as well.
    TObject* held = M.GetValue(*Obj).AsObject();
    if (!held)
        P.ScriptError(u"Object is nul");
    const TClassInfo* hc = ClassInfoOf(*held);
    const TIndexedPropertyInfo* ip = hc ? FindIndexedProperty(hc, u"[") : nullptr;
    if (!ip)
        P.ScriptErrorFmt(u"Class %s has no default property", { held->ClassName() });
    SetIndexedPropertyValue(held, *ip, Index, V);
}

} // namespace

// Expects the target on the run stack with its n index slots above it and the value in AssignVar.
// With RunStackCount 5 and one index, base is 3: slot 3 holds the target and slot 4 the index.
// Array elements and characters are written here; the rest goes to AssignObjectMember.
void TScriptExpression::AssignToMember(TExItem& It)
{
    const int n = It.ParamCount;
    const int base = RunStackCount - n - 1;
    if (base < 0)
        AssertFailure(u"Source\\qzscriptparse", __LINE__);
    TExVariable* b = RunStack[size_t(base)];
    b->Refresh();
    Variant value = AssignVar;
    if (fAssignOperation != eoNone) {
        // The compound form reads the member first, on copies of the slots.
        TExItem read;
        // A separate item for the read, so that whatever CallMember looks up for reading does not
        // land in It, where the setter is cached.
        read.ItemType = xtFunction;
        read.FuncType = ftMethod;
        read.MethodName = std::make_unique<String>(MemberName(It));
        read.ParamCount = n;
        // With base 3 and n 1, slots 3 and 4 are pushed again as 5 and 6. CallMember works on
        // those, and afterwards the count goes back to 5 with the original slots still in place
        // for the write.
        for (int i = base; i <= base + n; ++i)
            PushVar(RunStack[size_t(i)]);
        CallMember(read);
        const Variant cur = RunStack[size_t(RunStackCount - 1)]->FValue;
        RunStackCount = base + n + 1;
        // If the member holds 5 and the script adds 2, value becomes 7, and the code below writes
        // it like a plain assignment.
        switch (fAssignOperation) {
        case eoPlus: value = VarAdd(cur, AssignVar); break;
        case eoMinus: value = VarSub(cur, AssignVar); break;
        case eoMul: value = VarMul(cur, AssignVar); break;
        case eoDiv: value = VarDiv(cur, AssignVar); break;
        default: break;
        }
    }
    const uint16_t t = b->FValue.VType();
    if (b->FValue.IsArray()) {
        if (n == 0)
            fParser->ScriptError(u"Array index expected");
        TExVariable* ix = RunStack[size_t(RunStackCount - 1)];
        ix->Refresh();
        const int i = ix->FValue.AsInteger();
        // The bounds are the array's own: for an array 1..3 the index 0 is refused. The check has
        // to precede MutableElement.
        if (i < b->FValue.LowBound() || i > b->FValue.HighBound())
            fParser->ScriptErrorFmt(u"Array index %d out of bounds", { i });
        b->FValue.MutableElement(i) = std::move(value);
        // The element changed inside the variable without the variable being assigned, so the
        // change has to be announced. A temporary is left out.
        if (!b->IsTemp())
            b->NotifySet();
        return;
    }
    if (t == varUString || t == varOleStr) {
        if (n == 0)
            fParser->ScriptError(u"String index expected");
        TExVariable* ix = RunStack[size_t(RunStackCount - 1)];
        ix->Refresh();
        const int i = ix->FValue.AsInteger();
        // A reference, so the character is replaced inside the variable's own text.
        String& s = b->FValue.RawStringRef();
        // Script indexes start at 1: in 'abc' index 3 is the last one allowed and becomes s[2]
        // below.
        if (i < 1 || i > int(s.size()))
            fParser->ScriptErrorFmt(u"Character index %d out of range", { i });
        char16_t c;
        // A varWord value is taken as a character code, so 66 stores 'B'. Of any other value only
        // the first character of its text is used; the length of the target does not change.
        if (value.VType() == varWord) {
            c = char16_t(value.RawInt());
        } else {
            const String v = value.IsEmptyOrNull() ? String() : value.AsString();
            if (v.empty())
                fParser->ScriptError(u"A character cannot be replaced by an empty text");
            c = v[0];
        }
        s[size_t(i - 1)] = c;
        if (!b->IsTemp())
            b->NotifySet();
        return;
    }
    // Caught here so that the message can name the variable.
    if (b->FValue.IsObject() && !b->FValue.Handle())
        fParser->ScriptErrorFmt(u"Object %s is null", { b->Name });
    TObject* obj = VariantToObject(b->FValue);
    // AssignObjectMember reads the value from AssignVar, so the computed one is put there for the
    // call. TRestore brings the old value back even when a setter throws.
    const Variant saved = AssignVar;
    AssignVar = value;
    struct TRestore {
        TScriptExpression& E;
        Variant V;
        ~TRestore() { E.AssignVar = std::move(V); }
    } restore { *this, saved };
    AssignObjectMember(It, obj, base);
}

// Writes AssignVar to a member of Obj. The setter is looked up at the first run and kept in It, so
// repeated runs on objects of one class skip the search.
void TScriptExpression::AssignObjectMember(TExItem& It, TObject* Obj, int Base)
{
    const int n = It.ParamCount;
    const int top = RunStackCount - 1;
    const TClassInfo* ci = ClassInfoOf(*Obj);
    // A class without a description is told apart by the address of its type_info. When the same
    // expression meets another class, the handler class and setter found for the previous one are
    // dropped.
    const void* cls = ci ? static_cast<const void*>(ci) : static_cast<const void*>(&typeid(*Obj));
    if (It.LastClass && It.LastClass != cls) {
        It.GenericHandlerClass = nullptr;
        It.Func = nullptr;
        It.Setter = nullptr;
        It.RttiMethod.reset();
    }
    It.LastClass = cls;
    if (!It.GenericHandlerClass)
        It.GenericHandlerClass = ci ? fParser->FindGenericHandlerClass(ci) : fParser->FindClassByName(Obj->ClassName());
    // The generic handler is asked before any setter is looked up. It gets the value in v, a copy,
    // with n counting the indexes alone; false means it did not take the assignment.
    if (TScriptClass* h = It.GenericHandlerClass) {
        const TQzGenericMethodHandler& handler = h->GenericHandler ? h->GenericHandler : h->InheritedGenericHandler;
        Variant v = AssignVar;
        if (handler && handler(*fParser, Obj, MemberName(It), RunStack, top, n, true, v))
            return;
    }
    if (!It.Func)
        ResolveSetter(It, Obj, Base);
    if (!It.Func)
        fParser->ScriptErrorFmt(u"Property '%s' not found or is read-only", { MemberName(It) });
    // It.Func is an untyped pointer. FuncType, together with ViaHeldObject and n, tells what
    // ResolveSetter stored there, so each cast below must match its counterpart in that method.
    switch (It.FuncType) {
    case ftFunction: {
        auto* f = static_cast<TScriptFunc*>(It.Func);
        // The value becomes the last argument: with one index the slots from Base hold the object,
        // the index and the value, and the setter gets n + 1 = 2 arguments. Setting the count to
        // Base then drops all three.
        PushTemp()->FValue = AssignVar;
        Variant r;
        f->Run(*fParser, Obj, RunStack, RunStackCount - 1, n + 1, r);
        RunStackCount = Base;
        return;
    }
    case ftQzMethod: {
        PushTemp()->FValue = AssignVar;
        Variant r;
        It.RttiMethod->DoInvoke(Obj, n + 1, RunStack, RunStackCount - 1, r, nullptr);
        RunStackCount = Base;
        return;
    }
    case ftPropertyInfo: {
        auto* m = static_cast<const TMemberInfo*>(It.Func);
        const TTypeInfo* type = m->Type();
        if (IsEventType(type)) {
            TValue ev;
            // Published properties accept each event type that has an adapter; the other cases
            // pass false and take TNotifyEvent only.
            if (EventValue(AssignVar, *type, true, ev))
                m->SetValue(*Obj, ev);
        } else {
            m->SetValue(*Obj, MemberValue(AssignVar, type, false));
        }
        break;
    }
    case ftRttiProperty:
        if (It.ViaHeldObject) {
            SetHeldDefaultProperty(*fParser, *static_cast<const TMemberInfo*>(It.Func), Obj, RunStack[size_t(top)], AssignVar);
        } else if (n > 0) {
            SetIndexedPropertyValue(
                Obj, *static_cast<const TIndexedPropertyInfo*>(It.Func), RunStack[size_t(top)], AssignVar);
        } else {
            auto* m = static_cast<const TMemberInfo*>(It.Func);
            const TTypeInfo* type = m->Type();
            TValue ev;
            if (IsEventType(type)) {
                if (EventValue(AssignVar, *type, false, ev))
                    m->SetValue(*Obj, ev);
            } else {
                m->SetValue(*Obj, MemberValue(AssignVar, type, false));
            }
        }
        break;
    case ftRTTIField: {
        auto* m = static_cast<const TMemberInfo*>(It.Func);
        const TTypeInfo* type = m->Type();
        // An index on a field that holds an object means that object's default property, not the
        // field itself.
        if (n > 0 && type && type->Kind() == TTypeKind::tkClass) {
            SetHeldDefaultProperty(*fParser, *m, Obj, RunStack[size_t(top)], AssignVar);
        } else if (IsEventType(type)) {
            TValue ev;
            if (EventValue(AssignVar, *type, false, ev))
                m->SetValue(*Obj, ev);
        } else {
            // Passing true makes a field of a set type accept nothing but an array.
            m->SetValue(*Obj, MemberValue(AssignVar, type, true));
        }
        break;
    }
    default: break;
    }
    RunStackCount = Base;
}

// Tries a method called name__set, then for a plain name a published and any other public
// property, for an index an indexed property and a held object, and last a field. If nothing fits
// It.Func stays null, which the caller reports as an error.
void TScriptExpression::ResolveSetter(TExItem& It, TObject* Obj, int Base)
{
    const String& name = MemberName(It);
    const int n = It.ParamCount;
    const TClassInfo* ci = ClassInfoOf(*Obj);
    // Only the first index's type is passed on. For the name "[" it chooses among the default
    // properties of a class.
    std::vector<int> types;
    if (n > 0)
        types.push_back(RunStack[size_t(Base + 1)]->FValue.VType());
    TFuncType kind = ftFunction;
    const TMethodInfo* wrapped = nullptr;
    if (TScriptFunc* f = fParser->FindNativeMethod(ci, name + u"__set", types, kind, &wrapped)) {
        // The kind found is not used: AssignObjectMember runs registered setters under ftFunction
        // and has no case for ftMethod.
        It.Func = f;
        It.FuncType = ftFunction;
        return;
    }
    if (wrapped) {
        // It.RttiMethod owns the wrapper and It.Func merely points to it, so the two have to be
        // reset together.
        It.RttiMethod = std::make_unique<TQzRTTIMethod>(*wrapped);
        It.Func = It.RttiMethod.get();
        It.FuncType = ftQzMethod;
        return;
    }
    if (!ci)
        return;
    if (n == 0) {
        // Published properties are tried first because ftPropertyInfo accepts more event types
        // than ftRttiProperty.
        if (const TMemberInfo* p = Member(ci, name, TMemberKind::mkProperty, true)) {
            It.Func = const_cast<TMemberInfo*>(p);
            It.FuncType = ftPropertyInfo;
            return;
        }
        if (const TMemberInfo* p = Member(ci, name, TMemberKind::mkProperty, false)) {
            It.Func = const_cast<TMemberInfo*>(p);
            It.FuncType = ftRttiProperty;
            return;
        }
    } else {
        // An indexed property without a write method is passed over, and the search goes on with a
        // member that holds an object.
        if (const TIndexedPropertyInfo* ip = FindIndexedProperty(ci, name); ip && ip->WriteMethod()) {
            It.Func = const_cast<TIndexedPropertyInfo*>(ip);
            It.Setter = ip->WriteMethod();
            It.FuncType = ftRttiProperty;
            return;
        }
        const TMemberInfo* held = ci->FindMember(name);
        // Writability is not asked for, since the object held is changed and not the member.
        if (held && held->Kind() == TMemberKind::mkProperty && Public(held->Visibility()) && held->Type()
            && held->Type()->Kind() == TTypeKind::tkClass) {
            It.Func = const_cast<TMemberInfo*>(held);
            It.ViaHeldObject = true;
            It.FuncType = ftRttiProperty;
            return;
        }
    }
    if (const TMemberInfo* f = Member(ci, name, TMemberKind::mkField, false)) {
        It.Func = const_cast<TMemberInfo*>(f);
        It.FuncType = ftRTTIField;
    }
}

} // namespace qz

// Registered native classes: their methods, properties and fields read
// from the class registry or added by hand, the lookups by name and
// argument types, and the declarations for completion.

#include <algorithm>

#include "qzscriptparse/bridge/marshal.h"
#include "qzscriptparse/bridge/nativecall.h"
#include "qzscriptparse/parser.h"

namespace qz {

using namespace plat;

// --- lists ------------------------------------------------------------------------

TScriptFunc* TQzProcList::FindOverload(StringView Name, const std::vector<int>& ParamTypes, bool ClassOnly) const
{
    // The first function that fits wins; there is no ranking of better and worse matches.
    const auto* b = Bucket(Name);
    if (!b)
        return nullptr;
    const int n = int(ParamTypes.size());
    for (const auto& f : *b) {
        // ClassOnly keeps what can be called without an instance: constructors, class methods,
        // which carry ClassPtr, and static functions.
        if (ClassOnly && !(f->IsConstructor || f->ClassPtr || !f->IsMethod))
            continue;
        // A negative ParamCount takes any number of arguments and skips the type check as well.
        // With a minimum of 1 and a maximum of 3, calls with 1 to 3 arguments pass.
        if (f->ParamCount >= 0 && (n < f->MinParamCount || n > f->ParamCount))
            continue;
        bool fits = true;
        // A type code of 0 on either side is not compared and so fits.
        for (int i = 0; i < n && f->ParamCount >= 0 && fits; ++i)
            if (ParamTypes[size_t(i)] && f->Params[i].ParamType)
                fits = TypesCompatible(f->Params[i].ParamType, ParamTypes[size_t(i)], nullptr, nullptr);
        if (fits)
            return f.get();
    }
    return nullptr;
}

// Compares pointers, so other overloads of the name stay. The list owns its functions: after True,
// Func is destroyed and must not be used.
bool TQzProcList::Remove(const TScriptFunc* Func)
{
    auto it = FBuckets.find(LowerName(Func->Name()));
    if (it == FBuckets.end())
        return false;
    auto& b = it->second;
    for (auto f = b.begin(); f != b.end(); ++f)
        if (f->get() == Func) {
            b.erase(f);
            return true;
        }
    return false;
}

// FItems owns the properties and FByName only points to them. Different properties of one name are
// both kept, and Find returns the one added first.
TQzClassProperty* TQzClassPropertyList::Add(std::unique_ptr<TQzClassProperty> Item)
{
    TQzClassProperty* p = Item.get();
    auto& bucket = FByName[p->LName];
    // This very object is already owned by FItems, so the second owner must let go of it or it
    // would be deleted twice.
    if (std::find(bucket.begin(), bucket.end(), p) != bucket.end()) {
        (void)Item.release();
        return p;
    }
    bucket.push_back(p);
    FItems.push_back(std::move(Item));
    return p;
}

TQzClassProperty* TQzClassPropertyList::Find(StringView Name) const
{
    auto it = FByName.find(LowerName(Name));
    return it == FByName.end() || it->second.empty() ? nullptr : it->second.front();
}

std::vector<TQzClassProperty*> TQzClassPropertyList::GetAll() const
{
    std::vector<TQzClassProperty*> r;
    for (const auto& p : FItems)
        r.push_back(p.get());
    return r;
}

bool TScriptMetaClass::CheckMethod(TScriptExpression&, TScriptFunc*, const std::vector<TQzTypeStackItem>&, int,
    TExItem*, TQzTypeStackItem& ResType)
{
    // The default accepts any call and leaves the result type blank.
    ResType = TQzTypeStackItem();
    return true;
}

bool TScriptMetaClass::GetCompletionList(TQzScriptParser*, std::vector<String>&, StringView)
{
    return false;
}

// --- classes -----------------------------------------------------------------------

TScriptFunc* TScriptClass::FindMethod(StringView AName, const std::vector<int>& AParamTypes, bool ClassOnly) const
{
    if (TScriptFunc* f = Methods.FindOverload(AName, AParamTypes, ClassOnly))
        return f;
    // A class that has the name at all hides its ancestors' methods of that name, even when none
    // of its own overloads fits.
    if (Methods.Bucket(AName) || !Parent)
        return nullptr;
    return Parent->FindMethod(AName, AParamTypes, false);
}

TQzClassProperty* TScriptClass::FindProperty(StringView AName) const
{
    // The nearest class wins, so a property declared again hides the inherited one.
    for (const TScriptClass* c = this; c; c = c->Parent)
        if (TQzClassProperty* p = c->Properties.Find(AName))
            return p;
    return nullptr;
}

namespace {

// The two codes must fall into the same group: 3 accepts 17, both being integer codes, but not 8,
// a text code. An integer is not accepted for a real index either. An index type outside the three
// groups accepts everything.
bool IndexAccepts(int IndexType, int DataType)
{
    auto isInt = [](int t) { return t == 2 || t == 3 || (t >= 16 && t <= 21); };
    auto isReal = [](int t) { return (t >= 4 && t <= 7) || t == 10; };
    auto isText = [](int t) { return t == 8 || t == 72 || t == 256 || t == 258; };
    if (isInt(IndexType))
        return isInt(DataType);
    if (isReal(IndexType))
        return isReal(DataType);
    if (isText(IndexType))
        return isText(DataType);
    return true;
}

} // namespace

// Takes the nearest class with a default property whose first index accepts DataType. A DataType
// of 0 fits only an index type outside the groups of IndexAccepts.
TQzClassProperty* TScriptClass::FindDefaultProperty(int DataType) const
{
    for (const TScriptClass* c = this; c; c = c->Parent)
        for (TQzClassProperty* p : c->Properties.GetAll())
            if (p->IsDefault && p->Indexed() && IndexAccepts(p->IndexTypes[0], DataType))
                return p;
    return nullptr;
}

bool TScriptClass::HasMethod(StringView AName) const
{
    TFuncType kind;
    const TMethodInfo* wrapped = nullptr;
    // The empty type list does not limit the answer to methods without parameters, because
    // FindNativeMethod falls back to the name alone. A method known just from the class
    // description comes back through wrapped.
    if (fParser->FindNativeMethod(ClassInfo(), AName, {}, kind, &wrapped))
        return true;
    if (wrapped)
        return true;
    return ClassInfo() && ClassInfo()->FindMethod(AName);
}

TScriptFunc* TScriptClass::RegisterMethod(StringView Declaration, TCallPascalFunc Addr, bool AutoFreeResult)
{
    // A function registered as not global belongs to the caller, so it is held here until Methods
    // takes it over. The returned pointer is valid as long as it stays in that list.
    std::unique_ptr<TScriptFunc> f(fParser->RegisterFunc(Declaration, std::move(Addr), nullptr, nullptr, false,
        AutoFreeResult, true));
    f->Owner = fParser;
    TScriptFunc* r = f.get();
    Methods.Add(std::move(f));
    return r;
}

TScriptFunc* TScriptClass::RegisterMethod(StringView Declaration, const TMethodInfo* Code, bool AutoFreeResult)
{
    TScriptFunc* f = RegisterMethod(Declaration, TCallPascalFunc(), AutoFreeResult);
    BindNativeCode(*f, Code);
    return f;
}

TQzClassProperty* TScriptClass::RegisterProperty(StringView Name, StringView PropType, TCallPascalFunc Getter,
    TCallPascalFunc Setter, StringView IndexType, bool IsDefault)
{
    // A name that is already there keeps its entry; the declaration and the accessors are set
    // anew.
    TQzClassProperty* p = Properties.Find(Name);
    if (!p) {
        auto made = std::make_unique<TQzClassProperty>();
        made->Name = String(Name);
        made->LName = LowerName(Name);
        made->ResultType = TypeCodeOfName(LowerName(PropType));
        made->IsDefault = IsDefault;
        p = Properties.Add(std::move(made));
    }
    const String name(Name), type(PropType);
    // For Items of type string with an integer index this gives "property Items[index: integer]:
    // string". The getter is declared as "Items(index: integer): string" and the setter as
    // "Items__set(index: integer; v: string)".
    p->Declaration = u"property " + name + (IndexType.empty() ? String() : u"[index: " + String(IndexType) + u"]")
        + u": " + type;
    if (!IndexType.empty()) {
        p->IndexTypes = { TypeCodeOfName(LowerName(IndexType)) };
        p->Getter = RegisterMethod(name + u"(index: " + String(IndexType) + u"): " + type, std::move(Getter));
        // The suffix __set is the name ResolveSetter asks for when a script assigns. Without a
        // Setter no such method is registered here.
        if (Setter)
            p->Setter = RegisterMethod(
                name + u"__set(index: " + String(IndexType) + u"; v: " + type + u")", std::move(Setter));
    } else {
        p->Getter = RegisterMethod(name + u": " + type, std::move(Getter));
        if (Setter)
            p->Setter = RegisterMethod(name + u"__set(v: " + type + u")", std::move(Setter));
    }
    return p;
}

TQzClassProperty* TScriptClass::RegisterField(StringView Name, StringView FieldType, const TMemberInfo* Member)
{
    // A second registration of the name changes nothing and returns the first entry.
    if (TQzClassProperty* p = Properties.Find(Name))
        return p;
    auto made = std::make_unique<TQzClassProperty>();
    made->Name = String(Name);
    made->LName = LowerName(Name);
    made->Declaration = u"field " + made->Name + u": " + String(FieldType);
    made->ResultType = TypeCodeOfName(LowerName(FieldType));
    made->Member = Member;
    made->IsField = true;
    return Properties.Add(std::move(made));
}

void TScriptClass::SetGenericHandler(TQzGenericMethodHandler H)
{
    // A class's own handler also replaces the inherited one. Passing an empty handler clears only
    // GenericHandler, so the inherited one goes on serving.
    GenericHandler = std::move(H);
    if (GenericHandler)
        InheritedGenericHandler = GenericHandler;
}

// Null for types that are not classes. A class not registered yet is registered here, so reading
// the members of one class can add others to the parser.
TScriptClass* TScriptClass::ClassOfType(const TTypeInfo* T)
{
    if (!T || T->Kind() != TTypeKind::tkClass)
        return nullptr;
    if (T == ClassPtr)
        return this;
    if (TScriptClass* c = fParser->FindClassbyVantorClass(T))
        return c;
    return fParser->RegisterClass(u"", nullptr, T->AsClass());
}

void TScriptClass::GetClassMethods()
{
    const TClassInfo* ci = ClassInfo();
    if (!ci)
        return;
    // Only methods declared by this class are read; inherited ones are reached through Parent in
    // the lookups.
    for (const auto& m : ci->DeclaredMethods())
        if (Public(m->Visibility()))
            AddRTTIMethod(*m);
    LoadRTTIMembers();
}

// Describes M as a script function and adds it to Methods, unless one with the same name and
// parameter types is there. Either way the pointer returned belongs to Methods.
TScriptFunc* TScriptClass::AddRTTIMethod(const TMethodInfo& M)
{
    auto f = std::make_unique<TScriptFunc>(true);
    f->SetName(M.Name());
    f->Owner = fParser;
    // IsMethod and ClassPtr are what FindOverload and GetDeclarations test to tell calls on a
    // class from calls on an instance.
    f->IsMethod = !M.IsStatic();
    if (M.IsClassMethod() || M.IsConstructor())
        f->ClassPtr = ClassPtr;
    f->IsConstructor = M.IsConstructor();
    f->AutoFreeResult = M.IsConstructor();
    f->IsDestructor = M.IsDestructor();
    // Parameters beyond MaxFuncParams are not recorded. The minimum equals the maximum, so each
    // recorded parameter has to be given.
    const int n = std::min(M.ParamCount(), MaxFuncParams);
    f->ParamCount = f->MinParamCount = n;
    for (int i = 0; i < n; ++i) {
        const TParamInfo& p = M.Params()[size_t(i)];
        TFuncParam& fp = f->Params[i];
        fp.Name = p.Name();
        fp.ParamType = RttiTypeToScriptType(p.ParamType());
        // An open array is coded by its element type with the stcArrayOf flag set on it, replacing
        // the code just stored.
        if (p.IsOpenArray() && p.ParamType())
            fp.ParamType = uint16_t(stcArrayOf | RttiTypeToScriptType(p.ParamType()->ElementType()));
        fp.ParamClass = ClassOfType(p.ParamType());
        fp.VarFlag = p.IsVar();
    }
    // A constructor's result is this class, whatever return type the description gives, and a
    // destructor gets none.
    if (M.IsConstructor()) {
        f->ResultType = stcObject;
        f->ResultClass = this;
    } else if (M.HasReturn() && !M.IsDestructor()) {
        f->ResultType = RttiTypeToScriptType(M.ReturnType());
        f->ResultClass = ClassOfType(M.ReturnType());
    }
    f->Declaration = M.ToString();
    BindNativeCode(*f, &M);
    // The same method can arrive twice, for example as a public method and again as the accessor
    // of an indexed property. The entry already there is kept, gets the declaration if it had
    // none, and the new one is discarded on return.
    if (const auto* b = Methods.Bucket(f->Name()))
        for (const auto& e : *b) {
            bool same = e->ParamCount == f->ParamCount;
            for (int i = 0; same && i < n; ++i)
                same = e->Params[i].ParamType == f->Params[i].ParamType;
            if (same) {
                if (e->Declaration.empty())
                    e->Declaration = f->Declaration;
                return e.get();
            }
        }
    TScriptFunc* r = f.get();
    Methods.Add(std::move(f));
    return r;
}

// Relies on GetClassMethods having checked that the class has a description.
void TScriptClass::LoadRTTIMembers()
{
    const TClassInfo* ci = ClassInfo();
    for (const auto& m : ci->Members()) {
        if (!Public(m->Visibility()))
            continue;
        auto p = std::make_unique<TQzClassProperty>();
        p->Name = m->Name();
        p->LName = LowerName(m->Name());
        const TTypeInfo* t = m->Type();
        p->IsField = m->Kind() == TMemberKind::mkField;
        p->Declaration = (p->IsField ? u"field " : u"property ") + p->Name + (t ? u": " + t->Name() : String());
        p->ResultType = RttiTypeToScriptType(t);
        p->ResultClass = ClassOfType(t);
        // Borrowed from the class description, which has to outlive this property.
        p->Member = m.get();
        Properties.Add(std::move(p));
    }
    for (const auto& ip : ci->DeclaredIndexedProperties()) {
        if (!Public(ip->Visibility()))
            continue;
        auto p = std::make_unique<TQzClassProperty>();
        p->Name = ip->Name();
        p->LName = LowerName(ip->Name());
        p->Declaration = ip->ToString();
        for (const TParamInfo* ix : ip->IndexParams())
            p->IndexTypes.push_back(RttiTypeToScriptType(ix->ParamType()));
        p->ResultType = RttiTypeToScriptType(ip->PropertyType());
        p->ResultClass = ClassOfType(ip->PropertyType());
        // The accessors are added without a visibility test, so a public indexed property works
        // through accessors that are not public themselves. A missing write method leaves Setter
        // unset.
        if (const TMethodInfo* r = ip->ReadMethod())
            p->Getter = AddRTTIMethod(*r);
        if (const TMethodInfo* w = ip->WriteMethod())
            p->Setter = AddRTTIMethod(*w);
        p->IsDefault = ip->IsDefault();
        Properties.Add(std::move(p));
    }
}

void TScriptClass::GetDeclarations(std::vector<String>& L, bool ClassMethods, StringView Filter) const
{
    const String filter = LowerName(Filter);
    // Matches the start of the name without regard to case and hides setters: the filter "it"
    // keeps Items but not Items__set.
    auto keep = [&](const String& Name) {
        const String l = LowerName(Name);
        return l.find(u"__set") == String::npos && (filter.empty() || l.rfind(filter, 0) == 0);
    };
    const TScriptClass* root = fParser->fScriptGlobal ? fParser->fScriptGlobal->fTObject : nullptr;
    for (const TScriptClass* c = this; c; c = c->Parent) {
        // The members of the root class are listed only when it is itself the class asked for.
        if (c == root && c != this)
            break;
        for (TScriptFunc* f : c->Methods.GetAll())
            if (keep(f->Name()) && (!ClassMethods || f->ClassPtr || !f->IsMethod))
                L.push_back(f->Declaration);
        // For class methods the listing ends with this class: no ancestors and no properties.
        if (ClassMethods)
            break;
        for (TQzClassProperty* p : c->Properties.GetAll())
            if (keep(p->Name))
                L.push_back(p->Declaration);
    }
}

// --- the parser's registration and lookups -----------------------------------------------

TScriptFunc* TQzScriptParser::RegisterFunc(StringView Declaration, std::unique_ptr<const TMethodInfo> Code,
    plat::TObject* AObject, const void* AClass, bool IsGlobal, bool Autofree, bool AIsMethod)
{
    // The function is registered first because its parameter count is known only once the
    // declaration has been parsed.
    TScriptFunc* f = RegisterFunc(Declaration, TCallPascalFunc(), AObject, AClass, IsGlobal, Autofree, AIsMethod);
    if (Code && Code->ParamCount() != f->ParamCount) {
        const String msg = Format(u"The native routine takes %d parameters", { Code->ParamCount() });
        // Undoes the registration: a global function is owned by ProcList and is destroyed by
        // Remove, any other belongs to this method. Code frees itself when the exception leaves.
        if (IsGlobal)
            ProcList.Remove(f);
        else
            delete f;
        throw EQzScriptException(Format(u"Error registering function %s: %s", { String(Declaration), msg }));
    }
    // Code is empty after the move, so the binding takes its pointer from OwnedCode, which lives
    // as long as the function.
    f->OwnedCode = std::move(Code);
    BindNativeCode(*f, f->OwnedCode.get());
    return f;
}

TScriptClass* TQzScriptParser::RegisterClass(StringView AConstructor, const TClassInfo* AClass)
{
    TScriptClass* c = RegisterClass(u"", nullptr, AClass);
    if (AConstructor.empty())
        return c;
    const String decl(AConstructor);
    // Cuts the name off the heading: "Create(A: Integer)" gives "Create". Without any of these
    // characters the whole text is the name.
    const size_t end = decl.find_first_of(u"(:; ");
    const String name = Trim(decl.substr(0, end));
    const TMethodInfo* code = nullptr;
    // Only constructors declared by AClass itself are considered; an inherited one leads to the
    // error below.
    for (const auto& m : AClass->DeclaredMethods())
        if (m->IsConstructor() && SameText(m->Name(), name))
            code = m.get();
    if (!code)
        throw EQzScriptException(
            Format(u"Error registering function %s: %s", { decl, String(u"No such constructor") }));
    // Not global, so it is owned here and freed if the parameter counts differ.
    std::unique_ptr<TScriptFunc> f(RegisterFunc(decl, TCallPascalFunc(), nullptr, AClass, false));
    if (code->ParamCount() != f->ParamCount)
        throw EQzScriptException(Format(u"Error registering function %s: %s",
            { decl, Format(u"The native routine takes %d parameters", { code->ParamCount() }) }));
    f->Declaration = u"constructor " + decl;
    f->ResultType = stcObject;
    f->ResultClass = c;
    f->IsConstructor = true;
    f->Owner = this;
    BindNativeCode(*f, code);
    // The declared heading replaces the one read from the description.
    for (TScriptFunc* old : c->Methods.GetAll())
        if (old->NativeCode == code)
            c->Methods.Remove(old);
    // Added after the loop, since the new function is bound to the same code and would otherwise
    // be removed with the old one.
    c->Methods.Add(std::move(f));
    return c;
}

TScriptClass* TQzScriptParser::RegisterHelperClass(StringView AName, const TClassInfo* AHelper)
{
    if (TScriptClass* c = FClassList.Find(AName))
        return c;
    auto made = std::make_unique<TScriptClass>(AName, this);
    made->ClassPtr = AHelper;
    made->IsOrdinalHelper = true;
    // Entered in the list before its methods are read, so a lookup made while reading them can
    // already find it.
    TScriptClass* c = FClassList.Add(std::move(made));
    c->GetClassMethods();
    return c;
}

TScriptClass* TQzScriptParser::FindGenericHandlerClass(const TClassInfo* AClass) const
{
    // The loop stops short of the root class, the one without a parent. The root's script class is
    // the answer when no nearer class has a handler, even if it has none either, so callers still
    // test the handler.
    for (const TClassInfo* ci = AClass; ci && ci->Parent(); ci = ci->Parent())
        if (TScriptClass* c = FindClassbyVantorClass(ci); c && c->GenericHandler)
            return c;
    return fScriptGlobal ? fScriptGlobal->fTObject : nullptr;
}

TScriptFunc* TQzScriptParser::FindNativeMethod(const TClassInfo* AClass, StringView AName,
    const std::vector<int>& ParamTypes, TFuncType& Kind, const TMethodInfo** Wrapped) const
{
    // There are three outcomes: a registered function with Kind ftMethod, null with Wrapped set
    // and Kind ftQzMethod, or null with Wrapped null when nothing was found. Clearing it first
    // keeps a caller from reading an old value.
    if (Wrapped)
        *Wrapped = nullptr;
    const int first = ParamTypes.empty() ? 0 : ParamTypes[0];
    // Within each class registered functions come before the description, and a derived class
    // comes before its parent, so an override is found first.
    for (const TClassInfo* ci = AClass; ci; ci = ci->Parent()) {
        if (TScriptClass* c = FindClassbyVantorClass(ci)) {
            TScriptFunc* f = nullptr;
            // The bracket names stand for the accessors of the default property, chosen by the
            // type of the first index. If the accessor is missing the search goes on in the
            // parent.
            if (AName == u"[" || AName == u"[__set") {
                if (TQzClassProperty* p = c->FindDefaultProperty(first))
                    f = AName == u"[" ? p->Getter : p->Setter;
            } else {
                // If no overload fits the argument types, the name alone decides.
                f = c->Methods.FindOverload(AName, ParamTypes, false);
                if (!f)
                    f = c->Methods.Find(AName);
            }
            if (f) {
                Kind = ftMethod;
                return f;
            }
        }
        // The bracket names are not names of methods, so the description is not searched for them.
        if (AName == u"[" || AName == u"[__set")
            continue;
        // The first public method of that name is taken, without looking at the parameter types.
        for (const auto& m : ci->DeclaredMethods())
            if (Public(m->Visibility()) && SameTextASCII(m->Name(), AName)) {
                if (Wrapped)
                    *Wrapped = m.get();
                Kind = ftQzMethod;
                return nullptr;
            }
    }
    return nullptr;
}

} // namespace qz

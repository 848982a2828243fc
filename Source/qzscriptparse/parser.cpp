// The parser object: creation, registration, lookups with the fall-back to
// the library parser, variables, running and run-time errors.

#include "qzscriptparse/parser.h"

#include <algorithm>
#include <mutex>

#include "platform/core/unitstart.h"
#include "qzscriptparse/async/async.h"
#include "qzscriptparse/debug/debugger.h"

namespace qz {

using namespace plat;

namespace {

// Returned by reference so that GetScriptGlobal and DoShutdown can assign the pointer. The static
// inside a function is set up on first call, whatever the order in which other files' statics are
// initialised.
TQzScriptGlobal*& GlobalInstance()
{
    static TQzScriptGlobal* g = nullptr;
    return g;
}

// Registrations stay in this list after they have run, so a library parser made anew after a
// shutdown receives them again.
std::vector<std::function<void(TQzScriptGlobal&)>>& LibraryRegistrations()
{
    static std::vector<std::function<void(TQzScriptGlobal&)>> r;
    return r;
}

} // namespace

TQzScriptParser::TQzScriptParser(const String& s, bool IsLibrary)
    : Script(s)
    , Vars(this)
{
    // GetScriptGlobal builds the library parser while holding a mutex that is not recursive, so
    // the library's own construction must not call it. The pointer stays null here and is set once
    // the object exists.
    fScriptGlobal = IsLibrary ? nullptr : &GetScriptGlobal();
    FMainTokenizer = std::make_unique<TScriptTokenizer>(Script);
    FMainTokenizer->fParser = this;
    // WithTokenizer copies this handler to its temporary tokenizers, so errors in nested texts go
    // through TolerantError as well, unless the caller clears it as RegisterFunc does.
    FMainTokenizer->OnError = [this](TScriptTokenizer& t, const String& m) { return TolerantError(t, m); };
    Tokenizer = FMainTokenizer.get();
    fConsole = std::make_unique<TQzConsole>();
    RegisterObject(u"console", fConsole.get());
    auto main = std::make_unique<TQzScriptUnit>(u"Program");
    main->UnitText = s;
    MainUnit = main.get();
    FileUnit(std::move(main));
    FMainTokenizer->ScriptUnit = MainUnit;
    // Variables are copied from the library once, at construction: a variable added to the library
    // later does not reach this parser. Functions, classes and constants are not copied but looked
    // up in the library each time.
    if (fScriptGlobal && fScriptGlobal != this) {
        for (int i = 0; i < fScriptGlobal->Vars.Count(); ++i) {
            TExVariable* v = fScriptGlobal->Vars[i];
            SetVar(v->Name, v->FValue);
        }
    }
    // Set after the copy, so that "scripter" ends up as this parser. The library parser skips it,
    // since its pointer is still null here.
    if (fScriptGlobal)
        SetObj(u"scripter", this);
}

// --- the lock ------------------------------------------------------------------

void TQzParserLock::lock()
{
    // Reading the owner without the mutex is enough: only this thread stores its own id, so
    // another thread's change cannot make the test true. FDepth is touched only while the lock is
    // held. Example: Run takes the lock (depth 1), a SetVar inside it makes 2, and the two unlocks
    // go back to 1 and then 0, where the mutex is released.
    if (HeldByThisThread()) {
        ++FDepth;
        return;
    }
    FLock.lock();
    FOwner.store(std::this_thread::get_id());
    FDepth = 1;
}

void TQzParserLock::unlock()
{
    if (--FDepth == 0) {
        // The owner is cleared before the mutex is released; the other way round, this store could
        // wipe out the id of the thread that takes the lock next.
        FOwner.store(std::thread::id());
        FLock.unlock();
    }
}

// The caller must hold the lock and hand the returned depth to Reacquire. The lock guards further
// up its call stack still unlock once each, so the depth has to be the same again when they do.
int TQzParserLock::ReleaseAll()
{
    const int d = FDepth;
    FDepth = 0;
    FOwner.store(std::thread::id());
    FLock.unlock();
    return d;
}

void TQzParserLock::Reacquire(int Depth)
{
    // This takes the mutex directly, without the test for a nested call, so the thread must not
    // hold the lock at this point.
    FLock.lock();
    FOwner.store(std::this_thread::get_id());
    FDepth = Depth;
}

TQzScriptParser::~TQzScriptParser()
{
    // A C++ destructor cannot refuse: a paused script is resumed first.
    if (Paused())
        fDebuggerMode.store(sdmNone);
    // The debugger is told first, while the units, functions and tree it may look at still exist.
    if (TQzScriptDebugger* d = Debugger())
        d->OnDestroy(*this);
    // Workers are cut off before the functions and the tree are taken apart, since a worker may
    // still be running script code.
    DetachThreads();
    // Functions tell their parser when they go; not while it is going.
    for (TScriptFunc* f : ProcList.GetAll())
        f->Owner = nullptr;
    for (TScriptFunc* f : FLocalProcList)
        f->Owner = nullptr;
    for (TScriptClass* c : FClassList.GetAll())
        for (TScriptFunc* f : c->Methods.GetAll())
            f->Owner = nullptr;
    // Retired classes are no longer found by name but are still kept for scripts compiled against
    // them, so their methods hold an Owner pointer too.
    for (const auto& c : FClassList.Retired())
        for (TScriptFunc* f : c->Methods.GetAll())
            f->Owner = nullptr;
    FLocalProcList.clear();
    // The tree and the script objects are dropped here by hand, while the tables, units and main
    // tokenizer still exist; as members, those go only after this body ends.
    Tree.reset();
    ScriptObjects.clear();
}

// False leaves the error to the tokenizer. In tolerant mode the error becomes a warning at the
// current token, and the result is true even when there is no unit to record it.
bool TQzScriptParser::TolerantError(TScriptTokenizer& Sender, const String& Msg)
{
    if (!TolerantMode)
        return false;
    if (Sender.ScriptUnit)
        Sender.ScriptUnit->AddWarning(Msg, Sender.Token.Line, Sender.Token.StartPos, Sender.Token.EndPos, swtError);
    return true;
}

// The map owns the unit under its lower-case name; fUnitOrder holds plain pointers in the order of
// filing, which serve access by index. Both must change together, as they do here and in TakeUnit.
void TQzScriptParser::FileUnit(std::unique_ptr<TQzScriptUnit> U)
{
    TQzScriptUnit* u = U.get();
    fUnits[u->UnitNameLower()] = std::move(U);
    fUnitOrder.push_back(u);
}

// The search goes by pointer, so it does not depend on the key the unit was filed under. Ownership
// passes to Out; when the unit is not found, Out is left alone and the result is null.
TQzScriptUnit* TQzScriptParser::TakeUnit(TQzScriptUnit* U, std::unique_ptr<TQzScriptUnit>& Out)
{
    for (auto it = fUnits.begin(); it != fUnits.end(); ++it)
        if (it->second.get() == U) {
            Out = std::move(it->second);
            fUnits.erase(it);
            fUnitOrder.erase(std::remove(fUnitOrder.begin(), fUnitOrder.end(), U), fUnitOrder.end());
            return U;
        }
    return nullptr;
}

void TQzScriptParser::SetProgramName(StringView Name)
{
    FProgramName = String(Name);
    std::unique_ptr<TQzScriptUnit> u;
    // The map key comes from the unit's name, so the unit is taken out, renamed and filed again;
    // renamed in place, it would still be found under the old name. The object itself does not
    // move, so MainUnit stays valid, but the unit goes to the end of the unit order.
    if (MainUnit && TakeUnit(MainUnit, u)) {
        u->SetScriptUnitName(Name);
        FileUnit(std::move(u));
    }
}

TQzScriptUnit* TQzScriptParser::UnitbyName(StringView AUnitName) const
{
    auto it = fUnits.find(LowerName(AUnitName));
    return it == fUnits.end() ? nullptr : it->second.get();
}

TQzScriptUnit* TQzScriptParser::GetOrCreateUnit(StringView AUnitName)
{
    // The lookup has to come first: filing a second unit under the same name would free the one
    // already there.
    if (TQzScriptUnit* u = UnitbyName(AUnitName))
        return u;
    auto u = std::make_unique<TQzScriptUnit>(AUnitName);
    TQzScriptUnit* r = u.get();
    FileUnit(std::move(u));
    return r;
}

// --- registration ----------------------------------------------------------------------

TScriptFunc* TQzScriptParser::NewFunction(StringView Name)
{
    // The caller owns the result. Unit and line come from the active tokenizer, so within
    // WithTokenizer the line counts from the start of the temporary text.
    auto* f = new TScriptFunc(false);
    f->SetName(Name);
    f->Owner = this;
    f->ScriptUnit = Tokenizer ? Tokenizer->ScriptUnit : MainUnit;
    f->DeclarationLine = Tokenizer ? Tokenizer->Line : 0;
    return f;
}

TScriptFunc* TQzScriptParser::RegisterFunc(StringView Declaration, TCallPascalFunc Caller, plat::TObject* AObject,
    const void* AClass, bool IsGlobal, bool Autofree, bool AIsMethod)
{
    TScriptFunc* f = nullptr;
    try {
        // The declaration comes without a leading keyword, so "function " is put before it for the
        // parser, for procedures too. With IsGlobal false, as RegisterClass calls it, the returned
        // function belongs to the caller.
        f = WithTokenizer(u"function " + String(Declaration), [&] {
            // Without the inherited handler, tolerant mode cannot turn a bad declaration into a
            // mere warning.
            Tokenizer->OnError = nullptr;
            Next();
            return ParseFunction(IsGlobal, false, &Caller);
        });
        if (!f)
            throw EQzScriptException(u"Function name expected");
        // The kind is known only after parsing: "Add(A, B: Integer): Integer" is kept with
        // "function " before it, while "Beep(N: Integer)" has no result type and becomes
        // "procedure Beep(N: Integer)".
        f->Declaration = (f->ResultType ? u"function " : u"procedure ") + String(Declaration);
    } catch (const plat::Exception& e) {
        throw EQzScriptException(
            Format(u"Error registering function %s: %s", { String(Declaration), e.Message() }));
    }
    f->IsMethod = AIsMethod;
    f->IsExternal = true;
    // Moved only now, because ParseFunction was given the address of Caller above.
    f->PascalCaller = std::move(Caller);
    f->ObjectPtr = AObject;
    f->ClassPtr = AClass;
    f->AutoFreeResult = Autofree;
    return f;
}

TScriptFunc* TQzScriptParser::RegisterMagicFunc(StringView AName, TMagicFunc Func, int AParamCount,
    StringView Declaration)
{
    auto f = std::make_unique<TScriptFunc>(false);
    f->SetName(AName);
    f->Declaration = String(Declaration);
    f->MagicFunc = Func;
    f->ParamCount = AParamCount;
    // A negative count sets no lower limit: -1 gives ParamCount -1 and MinParamCount 0, while 2
    // gives 2 for both. The declaration is not parsed here, so the count is not checked against
    // it.
    f->MinParamCount = AParamCount < 0 ? 0 : AParamCount;
    f->Owner = this;
    TScriptFunc* r = f.get();
    ProcList.Add(std::move(f));
    return r;
}

void TQzScriptParser::RegisterObject(StringView VarName, plat::TObject* AValue, TScriptClass* AClass)
{
    // Setting the value first creates the variable, which is why the lookup below may go without
    // adding and use the result unchecked.
    SetVar(VarName, ObjectToVariant(AValue));
    if (!AClass && AValue)
        AClass = ClassOfObject(*AValue);
    // A nil object given without a class keeps just its value, with no type information to record.
    if (!AClass)
        return;
    TExVariable* v = Vars.GetVariable(VarName, false);
    v->fDataType = stcObject;
    v->fDataClass = AClass;
}

bool TQzScriptParser::UnregisterFunc(StringView FuncName)
{
    return ProcList.Remove(FuncName);
}

bool TQzScriptParser::UnregisterClass(StringView ClassName)
{
    return FClassList.Remove(ClassName);
}

plat::TObject* TQzScriptParser::CreateObject(std::unique_ptr<plat::TObject> A)
{
    plat::TObject* r = A.get();
    // The parser frees the object in its destructor unless ExtractObject takes it back first. Null
    // is passed through and not listed.
    if (r)
        ScriptObjects.push_back(std::move(A));
    return r;
}

std::unique_ptr<plat::TObject> TQzScriptParser::ExtractObject(plat::TObject* A)
{
    for (auto it = ScriptObjects.begin(); it != ScriptObjects.end(); ++it)
        if (it->get() == A) {
            // The pointer is moved out before the entry is erased; erasing first would free the
            // object.
            std::unique_ptr<plat::TObject> r = std::move(*it);
            ScriptObjects.erase(it);
            return r;
        }
    return nullptr;
}

bool TQzScriptParser::OwnsObject(plat::TObject* A) const
{
    return std::any_of(ScriptObjects.begin(), ScriptObjects.end(), [&](const auto& o) { return o.get() == A; });
}

TScriptClass* TQzScriptParser::RegisterClassName(StringView AName)
{
    // Only this parser's own table is searched, so a class of the same name in the library does
    // not stop a new entry here. ClassOfObject asks the library too before it comes to this.
    if (TScriptClass* c = FClassList.Find(AName))
        return c;
    return FClassList.Add(std::make_unique<TScriptClass>(AName, this));
}

TScriptClass* TQzScriptParser::ClassOfObject(plat::TObject& Obj)
{
    if (const TClassInfo* ci = ClassInfoOf(Obj)) {
        if (TScriptClass* c = FindClassbyVantorClass(ci))
            return c;
        // With no caller given, no constructor is added. The class goes into this parser's own
        // table, not the library's.
        return RegisterClass(u"", nullptr, ci);
    }
    if (TScriptClass* c = FindClassByName(Obj.ClassName()))
        return c;
    return RegisterClassName(Obj.ClassName());
}

TScriptClass* TQzScriptParser::RegisterClass(
    StringView AConstructor, TCallPascalFunc Caller, const plat::TClassInfo* AClass)
{
    TScriptClass* c = FClassList.FindByClass(AClass);
    if (!c) {
        c = FClassList.Find(AClass->Name());
        // A class entry of the same name that already stands for another native class must not be
        // taken over.
        if (c && c->ClassPtr && c->ClassPtr != AClass)
            c = nullptr;
        if (c) {
            // Known by name before its description was given.
            c->ClassPtr = AClass;
            // The list owns c already, so no ownership is handed over. The call comes after
            // ClassPtr is set.
            FClassList.Add(nullptr, c);
        } else {
            // Another class has the name: the new one is filed under the
            // name with a number, so that the first keeps its entry.
            String name = AClass->Name();
            // If "TItem" is taken, "TItem_2" is tried, then "TItem_3", until a name is free.
            for (int i = 2; FClassList.Find(name); ++i)
                name = AClass->Name() + u"_" + IntToStr(i);
            auto made = std::make_unique<TScriptClass>(name, this);
            made->ClassPtr = AClass;
            c = FClassList.Add(std::move(made));
        }
        // The recursion registers missing ancestors up to a class without a parent. An ancestor
        // known to the library is used as it stands, so Parent may point into the library's table.
        if (const TClassInfo* parent = AClass->Parent()) {
            c->Parent = FindClassbyVantorClass(parent);
            if (!c->Parent)
                c->Parent = RegisterClass(u"", nullptr, parent);
        }
        // The nearest ancestor with a generic handler decides, and the walk ends there even if its
        // handler is not taken. The one on the library's TObject class is left out, so it is not
        // recorded as inherited.
        for (TScriptClass* a = c->Parent; a; a = a->Parent)
            if (a->GenericHandler) {
                if (!fScriptGlobal || a != fScriptGlobal->fTObject)
                    c->InheritedGenericHandler = a->GenericHandler;
                break;
            }
        c->GetClassMethods();
    }
    // This also runs for a class found above, so a later call can add a further constructor to it.
    if (Caller) {
        const String decl(AConstructor);
        std::unique_ptr<TScriptFunc> f(RegisterFunc(decl, Caller, nullptr, AClass, false));
        // RegisterFunc has written its own keyword, so the text is set again: "Create(N: Integer)"
        // becomes "constructor Create(N: Integer)". The heading names no result, so type and class
        // are filled in by hand.
        f->Declaration = u"constructor " + decl;
        f->ResultType = stcObject;
        f->ResultClass = c;
        f->IsConstructor = true;
        c->Methods.Add(std::move(f));
    }
    return c;
}

void TQzScriptParser::RegisterEnum(const plat::TTypeInfo& EnumType)
{
    const TEnumTypeInfo* e = EnumType.AsEnum();
    if (!e)
        return;
    // The ordinal is the index: three values get the constants 0, 1 and 2. A type that is not an
    // enumeration was passed over above without an error.
    for (int i = 0; i < e->Count(); ++i)
        RegisterConst(e->ValueName(i), Variant(int32_t(i)));
}

TQzBreakpoint* TQzScriptParser::AddBreakPoint(StringView AUnitName, int ALine, int APassCount, StringView ACondition)
{
    TQzBreakpoint* b = GetOrCreateUnit(AUnitName)->AddBreakPoint(ALine, APassCount, ACondition);
    // BreakpointTotal must match the units' counts, because CheckDebugState tests only this number
    // to decide whether a running script needs the full check.
    if (b)
        ++BreakpointTotal;
    return b;
}

void TQzScriptParser::ToggleBreakpoint(StringView AUnitName, int ALine)
{
    TQzScriptUnit* u = GetOrCreateUnit(AUnitName);
    const int before = u->BreakpointCount();
    u->ToggleBreakpoint(ALine);
    // The total moves by the change in the unit's count, so it is right whichever way the toggle
    // went: from 2 breakpoints to 1 adds -1.
    BreakpointTotal += u->BreakpointCount() - before;
}

void TQzScriptParser::RemoveBreakpoint(StringView AUnitName, int ALine)
{
    TQzScriptUnit* u = GetOrCreateUnit(AUnitName);
    const int before = u->BreakpointCount();
    u->RemoveBreakpoint(ALine);
    BreakpointTotal += u->BreakpointCount() - before;
}

bool TQzScriptParser::HasCodeAt(StringView AUnitName, int ALine)
{
    return GetOrCreateUnit(AUnitName)->HasCodeAt(ALine);
}

// --- lookups ---------------------------------------------------------------------------

TScriptFunc* TQzScriptParser::FindFunction(StringView FuncName) const
{
    // Only this parser's own functions; FindProc is the lookup that also asks the library.
    return ProcList.Find(FuncName);
}

TScriptFunc* TQzScriptParser::FindProc(StringView FuncName) const
{
    if (TScriptFunc* f = ProcList.Find(FuncName))
        return f;
    // The library parser is its own fScriptGlobal, and the second test keeps it from searching the
    // same table twice.
    return fScriptGlobal && fScriptGlobal != this ? fScriptGlobal->ProcList.Find(FuncName) : nullptr;
}

TScriptClass* TQzScriptParser::FindClassByName(StringView AName) const
{
    if (TScriptClass* c = FClassList.Find(AName))
        return c;
    return fScriptGlobal && fScriptGlobal != this ? fScriptGlobal->FClassList.Find(AName) : nullptr;
}

TScriptClass* TQzScriptParser::FindClassbyVantorClass(const void* ClassPtr) const
{
    if (TScriptClass* c = FClassList.FindByClass(ClassPtr))
        return c;
    return fScriptGlobal && fScriptGlobal != this ? fScriptGlobal->FClassList.FindByClass(ClassPtr) : nullptr;
}

bool TQzScriptParser::FindConst(StringView Name, Variant& Value) const
{
    if (fConstList.FindConst(Name, Value))
        return true;
    return fScriptGlobal && fScriptGlobal != this && fScriptGlobal->fConstList.FindConst(Name, Value);
}

TScriptClass* TQzScriptParser::HelperClassOfType(int TypeCode) const
{
    // All integer widths share one helper. Other types, Boolean among them, give null, and so does
    // a listed type whose helper is not registered.
    switch (TypeCode) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
        return FindClassByName(u"integer");
    case varSingle:
        return FindClassByName(u"single");
    case varDouble:
        return FindClassByName(u"double");
    case varOleStr:
    case varString:
    case varUString:
        return FindClassByName(u"string");
    default:
        return nullptr;
    }
}

CQzScriptEnumerator TQzScriptParser::FindEnumeratorClass(plat::TObject* Obj) const
{
    if (!Obj)
        return nullptr;
    const TClassInfo* ci = ClassInfoOf(*Obj);
    const TScriptClass* start = ci ? FindClassbyVantorClass(ci) : nullptr;
    // Unlike ClassOfObject, this lookup registers nothing: an object of an unknown class has no
    // enumerator.
    if (!start)
        start = FindClassByName(Obj->ClassName());
    // The walk goes upwards, so a class's own enumerator comes before an inherited one.
    for (const TScriptClass* c = start; c; c = c->Parent)
        if (c->EnumeratorClass)
            return c->EnumeratorClass;
    return nullptr;
}

bool TQzScriptParser::ObjectContains(const Variant& Value, plat::TObject* Obj)
{
    CQzScriptEnumerator make = FindEnumeratorClass(Obj);
    // A nil object ends here too, with "nil" in the message. ScriptErrorFmt does not return, so
    // make is usable below.
    if (!make)
        ScriptErrorFmt(u"No enumerator found for class %s", { Obj ? Obj->ClassName() : String(u"nil") });
    std::unique_ptr<TQzScriptEnumerator> en = make(Obj);
    while (en->Next()) {
        Variant v;
        en->GetCurrent(v);
        if (VarEquals(v, Value))
            return true;
    }
    return false;
}

// --- variables -------------------------------------------------------------------------

TExVariable* TQzScriptParser::FindVariable(StringView Name, bool AllowAdd, bool Force)
{
    // Evaluate sets MainLocalFunc while it compiles, so that the expression sees the locals of the
    // function it is evaluated in. These come first, then the locals of LocalFunc, then the
    // parser's variables.
    if (MainLocalFunc)
        if (TExVariable* v = MainLocalFunc->LocalVars.GetVariable(Name, false))
            return v;
    if (LocalFunc)
        if (TExVariable* v = LocalFunc->LocalVars.GetVariable(Name, false))
            return v;
    const bool require = (fOptions & soRequireVarDeclaration) != 0;
    // With declarations required, a missing name is added only under Force. Without that option
    // AllowAdd is enough.
    if (TExVariable* v = Vars.GetVariable(Name, AllowAdd && (Force || !require)))
        return v;
    if (AllowAdd && require) {
        Tokenizer->ErrorFmt(u"Variable '%s' not declared", { String(Name) });
        // Reached only when the error was tolerated. Adding the variable gives the parse something
        // to go on with, and later uses of the name find it and raise no further error.
        return Vars.GetVariable(Name, true);
    }
    return nullptr;
}

Variant TQzScriptParser::GetVar(StringView VarName)
{
    std::lock_guard<TQzParserLock> lock(fRunLock);
    // Locals of a running function are not searched. An unknown name gives Null and is not added.
    if (TExVariable* v = Vars.GetVariable(VarName, false))
        return v->GetValue();
    return Variant::Null();
}

plat::TObject* TQzScriptParser::GetObj(StringView ObjName)
{
    return VariantToObjectOrNil(GetVar(ObjName));
}

void TQzScriptParser::SetVar(StringView VarName, const Variant& Value)
{
    std::lock_guard<TQzParserLock> lock(fRunLock);
    // The host may set a name the script does not declare: the variable is added even when
    // declarations are required.
    Vars.GetVariable(VarName, true)->SetValue(Value);
}

void TQzScriptParser::SetObj(StringView ObjName, plat::TObject* Value)
{
    std::lock_guard<TQzParserLock> lock(fRunLock);
    SetVar(ObjName, ObjectToVariant(Value));
    // Setting nil changes the value only; the variable keeps the data type and class it had.
    if (!Value)
        return;
    TScriptClass* c = ClassOfObject(*Value);
    TExVariable* v = FindVariable(ObjName, false, false);
    if (!v)
        v = Vars.GetVariable(ObjName, true);
    v->fDataType = stcObject;
    v->fDataClass = c;
}

// --- running ---------------------------------------------------------------------------

int TQzScriptParser::CurrentLine() const
{
    return CurrentExpression ? CurrentExpression->Line : -1;
}

int TQzScriptParser::CurrentPos() const
{
    return CurrentExpression ? CurrentExpression->ScriptPos : -1;
}

TQzScriptUnit* TQzScriptParser::CurrentUnit() const
{
    return CurrentExpression && CurrentExpression->ScriptUnit ? CurrentExpression->ScriptUnit : MainUnit;
}

void TQzScriptParser::ClearErrorContext()
{
    ExceptionLine = 0;
    ExceptionStack.clear();
    ExceptionLineText.clear();
}

void TQzScriptParser::CaptureErrorContext()
{
    // The first capture stays until ClearErrorContext, so an error passing outwards keeps the
    // stack of the place where it arose. Each call gives one line, outermost first, such as
    // "Program.Foo [12]".
    if (ExceptionStack.empty())
        for (size_t i = 0; i < DebugStack.size(); ++i) {
            const TScriptFunc* f = DebugStack[i].Func;
            if (f->ScriptUnit)
                ExceptionStack += f->ScriptUnit->ScriptUnitName() + u".";
            ExceptionStack += f->Name() + u" [" + IntToStr(DebugStack[i].Line) + u"]\r\n";
        }
    // Zero means not captured yet. Outside an expression the line is -1, which counts as captured.
    if (ExceptionLine == 0) {
        ExceptionLine = CurrentLine();
        TQzScriptUnit* u = CurrentUnit();
        ExceptionLineText = u ? u->GetLine(ExceptionLine) : String();
    }
}

void TQzScriptParser::ScriptError(StringView Msg)
{
    CaptureErrorContext();
    EQzScriptException e(Format(u"%s at line %d %s", { String(Msg), CurrentLine(), u"\r\n" + ExceptionStack }));
    e.Sender = this;
    e.Line = CurrentLine();
    e.SourcePos = CurrentPos();
    if (TQzScriptUnit* u = CurrentUnit())
        e.ScriptUnit = u->ScriptUnitName();
    e.LastLineText = ExceptionLineText;
    e.ExceptionStack = ExceptionStack;
    throw e;
}

void TQzScriptParser::ScriptErrorFmt(StringView Msg, std::initializer_list<plat::FormatArg> Args)
{
    ScriptError(Format(Msg, Args));
}

void TQzScriptParser::Run()
{
    std::lock_guard<TQzParserLock> lock(fRunLock);
    if (!Tree)
        Parse();
    // A Halt from before this run must not stop it.
    fHalt = false;
    fDebugLastExecutedLine = fDebugLastExecutedPos = -1;
    ClearErrorContext();
    TQzScriptDebugger* d = Debugger();
    if (d)
        d->OnRun(*this);
    if (Tree)
        Tree->Run();
    // Cleared again, because expressions refuse to calculate while fHalt is set: a script that
    // halted itself would otherwise also block a later RunFunction.
    fHalt = false;
    // The debugger is asked for again, since it may have been replaced or removed during the run.
    if ((d = Debugger()))
        d->OnStop(*this);
}

Variant TQzScriptParser::RunFunction(TScriptFunc* Func, const std::vector<Variant>& Params)
{
    std::lock_guard<TQzParserLock> lock(fRunLock);
    // RunVarFunction writes var parameters back into its vector; the copy takes those changes, and
    // the caller's values stay as they were.
    std::vector<Variant> copy = Params;
    return RunVarFunction(Func, copy);
}

Variant TQzScriptParser::RunFunction(StringView FuncName, const std::vector<Variant>& Params)
{
    TScriptFunc* f = ProcList.Find(FuncName);
    if (!f)
        ScriptErrorFmt(u"Function %s not found", { String(FuncName) });
    return RunFunction(f, Params);
}

Variant TQzScriptParser::RunFunctionIfExists(StringView FuncName, const std::vector<Variant>& Params)
{
    // Before parsing, the script's functions are not in the table yet, and an unparsed script
    // would look like one that lacks the function.
    if (!Tree)
        ScriptError(u"Script is not parsed");
    if (TScriptFunc* f = ProcList.Find(FuncName))
        return RunFunction(f, Params);
    return Variant::Null();
}

Variant TQzScriptParser::RunVarFunction(TScriptFunc* Func, std::vector<Variant>& Params)
{
    std::lock_guard<TQzParserLock> lock(fRunLock);
    ClearErrorContext();
    if (TQzScriptDebugger* d = Debugger())
        d->OnRunFunction(*this, Func, Params);
    // vars owns the arguments while the stack holds plain pointers to them, so both must live
    // until the results are copied back below.
    std::vector<std::unique_ptr<TExVariable>> vars;
    TScriptStack stack;
    for (size_t i = 0; i < Params.size(); ++i) {
        auto v = std::make_unique<TExVariable>(String(), 0);
        v->fIsTemp = true;
        v->FValue = Params[i];
        stack.push_back(v.get());
        vars.push_back(std::move(v));
    }
    // The host may free Func (an anonymous function) afterwards: the parser
    // must not keep pointing into it.
    struct TRestoreCurrent {
        TQzScriptParser& P;
        TScriptExpression* E;
        ~TRestoreCurrent() { P.CurrentExpression = E; }
    } restore { *this, CurrentExpression };
    Variant res;
    // The last two numbers before the result are the index of the last argument and the argument
    // count: 2 and 3 for three arguments, -1 and 0 for none.
    Func->Run(*this, nullptr, stack, int(stack.size()) - 1, int(stack.size()), res);
    // Only var parameters are copied back: for "(var A; B)" called with two values, just the first
    // may change. The loop keeps within both counts, and a ParamCount of -1 copies nothing.
    for (int i = 0; i < Func->ParamCount && size_t(i) < Params.size(); ++i)
        if (Func->Params[i].VarFlag)
            Params[size_t(i)] = vars[size_t(i)]->FValue;
    return res;
}

Variant TQzScriptParser::RunVarFunction(StringView FuncName, std::vector<Variant>& Params)
{
    TScriptFunc* f = ProcList.Find(FuncName);
    if (!f)
        ScriptErrorFmt(u"Function %s not found", { String(FuncName) });
    return RunVarFunction(f, Params);
}

TScriptFunc* TQzScriptParser::CreateAnonymousFunction(StringView Text, bool AutoFree, StringView AResultType)
{
    std::lock_guard<TQzParserLock> lock(fRunLock);
    const String t = Trim(Text);
    const String l = LowerName(t);
    String src;
    // Text that starts with a routine keyword, in any case, is taken as a whole routine; anything
    // else is wrapped as a body. "result := 1 + 2" with result type "variant" becomes "function():
    // variant;begin result := 1 + 2 end;".
    if (l.rfind(u"function", 0) == 0 || l.rfind(u"procedure", 0) == 0)
        src = t;
    else if (!AResultType.empty())
        src = u"function(): " + String(AResultType) + u";begin " + String(Text) + u" end;";
    else
        src = u"function();begin " + String(Text) + u" end;";
    TScriptFunc* f = WithTokenizer(src, [&] {
        Tokenizer->NextToken();
        // NextToken also delivers spaces and comments, and ParseFunction is to start on the
        // keyword itself.
        if (Tokenizer->Token.TokenType == ttSpace || Tokenizer->Token.TokenType == ttComment)
            Next();
        return ParseFunction(false, true, nullptr);
    });
    // With AutoFree the function lives as long as the parser or until ExtractObject; without it
    // the caller must free it.
    if (AutoFree)
        CreateObject(std::unique_ptr<plat::TObject>(f));
    return f;
}

Variant TQzScriptParser::Evaluate(StringView Expression)
{
    std::lock_guard<TQzParserLock> lock(fRunLock);
    // A plain variable name is answered at once, with no function compiled.
    if (TExVariable* v = Vars.GetVariable(Trim(Expression), false))
        return v->GetValue();
    // Needed only while names are resolved, so it is cleared after compiling, on failure too; left
    // set, it would make later lookups find these locals.
    MainLocalFunc = LocalFunc;
    std::unique_ptr<TScriptFunc> f;
    try {
        f.reset(CreateAnonymousFunction(u"result := " + String(Expression), false, u"variant"));
    } catch (...) {
        MainLocalFunc = nullptr;
        throw;
    }
    MainLocalFunc = nullptr;
    // Breakpoints and stepping must not stop the evaluation itself. The mode is exchanged
    // directly, not through SetDebuggerMode, so the debugger is told of no pause or resume.
    const TQzScriptDebuggerMode mode = fDebuggerMode.exchange(sdmDisabled);
    TScriptExpression* current = CurrentExpression;
    struct TRestore {
        TQzScriptParser& P;
        TQzScriptDebuggerMode M;
        TScriptExpression* E;
        // Runs on an exception as well. As restore is declared after f, it is destroyed first, and
        // CurrentExpression no longer points into f when f is freed.
        ~TRestore()
        {
            P.fDebuggerMode.store(M);
            P.CurrentExpression = E;
        }
    } restore { *this, mode, current };
    return RunFunction(f.get(), {});
}

void TQzScriptParser::Compile()
{
    std::lock_guard<TQzParserLock> lock(fRunLock);
    // The loop goes over a copy, so it holds even if compiling a function changes the list.
    const std::vector<TScriptFunc*> funcs = FLocalProcList;
    for (TScriptFunc* f : funcs)
        f->Compile();
    if (Tree)
        Tree->Compile();
}

void TQzScriptParser::MarkCodeLine(int Line, uint8_t Kind)
{
    if (Tokenizer && Tokenizer->ScriptUnit)
        Tokenizer->ScriptUnit->MarkLine(Line, Kind);
}

// --- the library parser ----------------------------------------------------------------

TQzScriptGlobal::TQzScriptGlobal()
    : TQzScriptParser(String(), true)
{
}

void TQzScriptGlobal::RegisterAll()
{
    // The library is its own fall-back, which the lookups recognise by comparing with this.
    fScriptGlobal = this;
    RegisterCoreObjects();
    RegisterTypeHelpers();
    RegisterBuiltins();
    RegisterSystemFunctions();
    RegisterStringFileDateFunctions();
    RegisterCollectionClasses();
    RegisterMathFunctions();
    RegisterDateFunctions();
    RegisterContainerClasses();
    RegisterFileHelpers();
    RegisterLibraryFunctions();
    for (auto& r : LibraryRegistrations())
        r(*this);
}

// --- asynchronous calls ----------------------------------------------------------------

void TQzScriptParser::AddAsync(std::unique_ptr<TQzAsync> Async)
{
    // Declared outside the locked block, so that the finished workers are freed after the mutex is
    // released.
    std::vector<std::unique_ptr<TQzAsync>> done;
    {
        std::lock_guard<std::mutex> g(fThreadsLock);
        done.swap(fDoneThreads);
        if (fDestroying)
            return;
        for (auto& t : fThreads)
            if (t->After == Async->After && !t->Cleared.load()) {
                t->Cleared = true;
                t->Event.SetEvent();
            }
        // Listed before it starts, so that a worker that ends at once can already be found in the
        // list.
        fThreads.push_back(std::move(Async));
        fThreads.back()->Start();
    }
}

std::unique_ptr<TQzAsync> TQzScriptParser::RemoveAsync(TQzAsync* Async)
{
    std::lock_guard<std::mutex> g(fThreadsLock);
    for (auto it = fThreads.begin(); it != fThreads.end(); ++it)
        if (it->get() == Async) {
            std::unique_ptr<TQzAsync> r = std::move(*it);
            fThreads.erase(it);
            return r;
        }
    return nullptr;
}

void TQzScriptParser::ClearAsync(const plat::TObject* Obj)
{
    std::lock_guard<std::mutex> g(fThreadsLock);
    // Obj is only compared, not used, so it need not point to a living object. The worker stays
    // listed; just its callback is cleared and its wait ended.
    for (auto& t : fThreads)
        if (static_cast<const plat::TObject*>(t.get()) == Obj) {
            t->Cleared = true;
            t->Event.SetEvent();
        }
}

void TQzScriptParser::AddFinishedAsync(std::unique_ptr<TQzAsync> Async)
{
    std::lock_guard<std::mutex> g(fThreadsLock);
    fDoneThreads.push_back(std::move(Async));
}

void TQzScriptParser::NoteFinishedAsync(TQzAsync* Async)
{
    std::lock_guard<std::mutex> g(fThreadsLock);
    fEndedThreads.push_back(Async);
}

void TQzScriptParser::DeliverFinishedAsync()
{
    std::vector<TQzAsync*> ended;
    {
        std::lock_guard<std::mutex> g(fThreadsLock);
        if (fEndedThreads.empty())
            return;
        // The list is taken over under the lock and worked through without it, because an end
        // handler may start or remove workers, and those calls take the same mutex, which is not
        // recursive.
        ended.swap(fEndedThreads);
    }
    for (TQzAsync* a : ended) {
        // Only a listed worker is alive: one whose handler ran is gone.
        bool listed;
        {
            std::lock_guard<std::mutex> g(fThreadsLock);
            listed = std::any_of(fThreads.begin(), fThreads.end(), [a](const auto& t) { return t.get() == a; });
        }
        if (listed)
            a->ExecAfter();
    }
}

size_t TQzScriptParser::PendingAsyncCount() const
{
    std::lock_guard<std::mutex> g(fThreadsLock);
    return fThreads.size();
}

void TQzScriptParser::DetachThreads()
{
    std::vector<std::unique_ptr<TQzAsync>> all;
    {
        std::lock_guard<std::mutex> g(fThreadsLock);
        // From here on AddAsync drops new workers, so none can join after the lists have been
        // emptied.
        fDestroying = true;
        for (auto& t : fThreads) {
            t->Parser = nullptr;
            t->Cleared = true;
            t->Event.SetEvent();
            if (t->Worker)
                t->Worker->Halt();
        }
        // The workers are moved out and freed only after the lock is released, since one that is
        // just ending may still need the mutex.
        all.swap(fThreads);
        fEndedThreads.clear();
        for (auto& t : fDoneThreads)
            all.push_back(std::move(t));
        fDoneThreads.clear();
    }
    // A running asynchronous function stops at its next statement.
    fHalt = true;
    all.clear();
}

namespace {

std::mutex& GlobalLock()
{
    static std::mutex m;
    return m;
}

void DoStartup()
{
    InitReservedWords();
    detail::CreateVisualizers();
}

void DoShutdown()
{
    // The debugger's state goes before the library parser, and before the lock is taken.
    detail::FreeDebuggerState();
    std::lock_guard<std::mutex> g(GlobalLock());
    delete GlobalInstance();
    // With the pointer cleared, a later GetScriptGlobal makes a new library parser.
    GlobalInstance() = nullptr;
}

TUnitLifetime& Lifetime()
{
    static TUnitLifetime lifetime(DoStartup, DoShutdown);
    return lifetime;
}

} // namespace

void QzScriptParseStartup()
{
    Lifetime().Startup();
}

void QzScriptParseShutdown()
{
    Lifetime().Shutdown();
}

void QzScriptParseEnsureStarted()
{
    // The language runs this initialisation once, even when several threads arrive together; later
    // calls just pass by.
    static const TUnitStartGuard guard(Lifetime());
}

// Creation and filling both happen under the global lock, so only one thread builds the library
// and others wait until it is complete. Library registrations run inside that lock: they must use
// the parser they are given and may neither call this function nor create a TQzScriptParser, whose
// constructor calls it.
TQzScriptGlobal& GetScriptGlobal()
{
    QzScriptParseEnsureStarted();
    std::lock_guard<std::mutex> g(GlobalLock());
    if (!GlobalInstance()) {
        auto* p = new TQzScriptGlobal();
        GlobalInstance() = p;
        // The constructor left the pointer null, as the object could not yet be reached through
        // GlobalInstance.
        p->fScriptGlobal = p;
        try {
            p->RegisterAll();
        } catch (...) {
            // No half-filled library: the next call tries again.
            GlobalInstance() = nullptr;
            delete p;
            throw;
        }
    }
    return *GlobalInstance();
}

void AddLibraryRegistration(std::function<void(TQzScriptGlobal&)> Registration)
{
    // Kept in the list even if it also runs at once. Existing parsers then find new functions,
    // classes and constants through the fall-back, but not new variables, which they copied when
    // they were made.
    LibraryRegistrations().push_back(Registration);
    TQzScriptGlobal* g = GlobalInstance();
    if (g)
        Registration(*g);
}

} // namespace qz

#pragma once
// The script host: one parsed "zeradidez" program with its units, tables of
// functions, classes, constants and variables, the objects scripts create,
// and the services through which a host registers, evaluates and runs.

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/typeinfo/rttiregister.h"
#include "platform/typeinfo/typeinfo.h"
#include "qzscriptparse/async/async.h"
#include "qzscriptparse/statements.h"
#include "qzscriptparse/tokenizer.h"

namespace qz {

class TQzScriptParser;
class TQzScriptGlobal;
class TQzScriptDebugger;

enum TQzScriptOption : uint8_t { soRequireVarDeclaration = 1, soAutoFreeComponents = 2 };
using TQzScriptOptions = uint8_t;

enum TQzScriptDebuggerMode : uint8_t {
    sdmNone, sdmPaused, sdmStepOver, sdmTraceInto, sdmGotoLine, sdmGotoFirstLine, sdmUntilReturn, sdmDisabled,
};

using TQzGetUnitEvent = std::function<bool(TQzScriptParser& Sender, const String& ScriptUnitName, String& UnitText)>;
using TQzExpressionCompileEvent
    = std::function<void(TQzScriptParser& Sender, TScriptExpression& Ex, int ItemIndex, TQzTypeStackItem* ResultType)>;

// A routine of a shared library that a host lets scripts declare external:
// the library's file name and the symbol as the script writes them, and the
// signature: the parameter types and the result type by their names, as
// "(Double, Integer): Double" ("()" without parameters, no ": " part for a
// procedure), compared without regard to case.
struct TQzExternalRoutine {
    String Library;
    String Symbol;
    String Signature;
};

// What the host trusts a parser's scripts with. Nothing by default: the
// library functions that reach files, folders, INI and zip files,
// processes and the network form a group of their own, and external
// routines run only when they are on the list.
struct TQzScriptTrust {
    bool AllowSystemFunctions = false;
    std::vector<TQzExternalRoutine> ExternalRoutines;
};

// The parser's lock: the thread that holds it may take it again, and a
// thread paused by the debugger gives it up completely until it resumes,
// so that the debugger may evaluate meanwhile.
class TQzParserLock {
public:
    void lock();
    void unlock();
    // Gives up every level this thread holds; Reacquire takes them again.
    int ReleaseAll();
    void Reacquire(int Depth);
    bool HeldByThisThread() const { return FOwner.load() == std::this_thread::get_id(); }

private:
    std::mutex FLock;
    std::atomic<std::thread::id> FOwner {};
    int FDepth = 0;
};

// Limits that keep hostile scripts from exhausting the native stack.
constexpr int MaxParseNesting = 256;
constexpr int MaxCallDepth = 1000;

class TQzScriptParser : public plat::TObject {
public:
    explicit TQzScriptParser(const String& s) : TQzScriptParser(s, false) { }
    ~TQzScriptParser() override;

    // --- tables and state (names as the engine's other parts use them) -----
    TScriptTokenizer* Tokenizer = nullptr;
    TQzProcList ProcList;
    TQzClassList FClassList;
    TQzConstList fConstList;
    TQzGetSetVarEvent fOnGetVar, fOnSetVar;
    TQzScriptGlobal* fScriptGlobal = nullptr;
    String fName;
    TQzScriptOptions fOptions = 0;
    TQzGetUnitEvent fOnGetUnit;
    TQzExpressionCompileEvent FOnExpressionCompile;
    // The parser's own debugger (not owned); nil: the process-wide one.
    TQzScriptDebugger* FInstanceDebugger = nullptr;
    TQzScriptTrust Trust;
    std::vector<TScriptFunc*> FLocalProcList;
    TScriptFunc* LocalFunc = nullptr;
    TScriptFunc* MainLocalFunc = nullptr;
    int fDebugLastExecutedLine = -1, fDebugLastExecutedPos = -1;
    int fDebugRuntoLine = -1;
    TQzScriptUnit* fDebugRuntoUnit = nullptr;
    TQzScriptUnit* fDebugLastExecutedUnit = nullptr;
    int fDebugLastStackCount = -1;
    // Where the last check was, to tell when a line is reached anew.
    int fDebugPrevLine = -1, fDebugPrevPos = -1;
    TQzScriptUnit* fDebugPrevUnit = nullptr;
    const plat::Exception* CurrentException = nullptr;
    std::atomic<bool> fHalt { false };
    std::unique_ptr<TQzConsole> fConsole;
    String FProgramName;
    std::unique_ptr<TScriptStatement> Tree;
    String Script;
    TExVariables Vars;
    int ExceptionLine = 0;
    String ExceptionLineText, ExceptionStack;
    // The active calls, innermost last, each with the line it was called
    // from (-1 outside an expression): one entry, so a call pushes once.
    struct TDebugEntry {
        TScriptFunc* Func;
        int Line;
    };
    std::vector<TDebugEntry> DebugStack;
    plat::TObject* ExceptionObject = nullptr;
    TScriptExpression* CurrentExpression = nullptr;
    TQzScriptUnit* MainUnit = nullptr;
    String ScriptID;
    bool TolerantMode = false;
    int BreakpointTotal = 0; // breakpoints in all units, for the quick check
    int ParseNesting = 0;
    // Inside the values of an inline case, an operand may end an
    // expression where the next entry's label begins.
    int JuxtaposedEnds = 0;

    TQzScriptDebuggerMode DebuggerMode() const { return fDebuggerMode.load(); }
    // Entering sdmPaused tells the debugger OnPause, leaving it OnResume.
    void SetDebuggerMode(TQzScriptDebuggerMode M);
    bool Paused() const { return fDebuggerMode.load() == sdmPaused; }
    // The parser's own debugger, else the process-wide one; nil without.
    TQzScriptDebugger* Debugger() const;
    // Every script run of this parser holds it (worker threads of Async
    // and SetTimeout too), so that their runs never overlap.
    TQzParserLock& RunLock() const { return fRunLock; }

    // --- parsing -----------------------------------------------------------
    void Parse();
    void UseUnit(const String& UnitName);
    void ParseConstSection();
    void ParseVarSection();
    TScriptFunc* ParseFunction(bool IsGlobal, bool Anonymous, const TCallPascalFunc* Addr);
    std::unique_ptr<TScriptStatement> ParseStatement(TScriptStatement* Parent);
    TExpressionPtr CreateExpression();
    void ConstantValue(const TScriptToken& Token, Variant& Value);
    bool ExpectNext(std::initializer_list<TScriptTokenType> Kinds, StringView Msg, bool RaiseAtEnd);
    void ExpectCurrent(std::initializer_list<TScriptTokenType> Kinds, StringView Msg);
    bool Next() { return Tokenizer->NextNonSpace(); }
    void MarkCodeLine(int Line, uint8_t Kind);

    // --- registration ------------------------------------------------------
    TScriptFunc* RegisterFunc(StringView Declaration, TCallPascalFunc Caller, plat::TObject* AObject = nullptr,
        const void* AClass = nullptr, bool IsGlobal = true, bool Autofree = false, bool AIsMethod = false);
    // A native routine with its description: the general caller converts
    // every argument by its declared type, a fast caller is chosen where
    // the shapes allow.
    TScriptFunc* RegisterFunc(StringView Declaration, std::unique_ptr<const plat::TMethodInfo> Code,
        plat::TObject* AObject = nullptr, const void* AClass = nullptr, bool IsGlobal = true, bool Autofree = false,
        bool AIsMethod = false);
    // RegisterFunc for a plain function or callable.
    template <class F> TScriptFunc* RegisterRoutine(StringView Declaration, F Fn, TQzTrustGroup Group = tgNone)
    {
        TScriptFunc* f = RegisterFunc(Declaration, plat::MakeRoutine(String(), Fn));
        f->TrustGroup = Group;
        return f;
    }
    TScriptFunc* RegisterMagicFunc(StringView AName, TMagicFunc Func, int AParamCount, StringView Declaration);
    void RegisterObject(StringView VarName, plat::TObject* AValue, TScriptClass* AClass = nullptr);
    bool UnregisterFunc(StringView FuncName);
    // The class is no longer found by name or native class; scripts already
    // compiled against it keep working.
    bool UnregisterClass(StringView ClassName);
    plat::TObject* CreateObject(std::unique_ptr<plat::TObject> A);
    // Takes an owned object back without freeing it; nullptr when not owned.
    std::unique_ptr<plat::TObject> ExtractObject(plat::TObject* A);
    bool OwnsObject(plat::TObject* A) const;
    // The script class of a native class of the class registry: found or
    // made, its ancestors registered first, and the constructor heading
    // (without the word constructor; none when Caller is empty) added.
    TScriptClass* RegisterClass(StringView AConstructor, TCallPascalFunc Caller, const plat::TClassInfo* AClass);
    // The constructor is the description's own method named by the heading.
    TScriptClass* RegisterClass(StringView AConstructor, const plat::TClassInfo* AClass);
    // A helper type: its methods serve values of a primitive type.
    TScriptClass* RegisterHelperClass(StringView AName, const plat::TClassInfo* AHelper);
    // A script class known by name only (an object whose class has no
    // description in the registry).
    TScriptClass* RegisterClassName(StringView AName);
    // The script class of an object: by its description, else by name.
    TScriptClass* ClassOfObject(plat::TObject& Obj);
    // Every value name of an enumeration as an Integer constant (its ordinal).
    void RegisterEnum(const plat::TTypeInfo& EnumType);
    // Breakpoints of a unit by name (the unit is made when missing).
    TQzBreakpoint* AddBreakPoint(StringView AUnitName, int ALine, int APassCount, StringView ACondition);
    void ToggleBreakpoint(StringView AUnitName, int ALine);
    void RemoveBreakpoint(StringView AUnitName, int ALine);
    bool HasCodeAt(StringView AUnitName, int ALine);
    void RegisterConst(StringView Name, const Variant& Value) { fConstList.AddConst(Name, Value); }

    // --- lookups -----------------------------------------------------------
    TScriptFunc* FindFunction(StringView FuncName) const;
    TScriptFunc* FindProc(StringView FuncName) const;
    TScriptClass* FindClassByName(StringView AName) const;
    TScriptClass* FindClassbyVantorClass(const void* ClassPtr) const;
    bool FindConst(StringView Name, Variant& Value) const;
    TScriptClass* HelperClassOfType(int TypeCode) const;
    // From AClass up the ancestors below TObject: the first registered class
    // with a generic handler; else the library's class of TObject.
    TScriptClass* FindGenericHandlerClass(const plat::TClassInfo* AClass) const;
    // A registered method (ftMethod) or, failing that, a public method of
    // the description (a new TQzRTTIMethod in Wrapped, ftQzMethod); "[" and
    // "[__set" the default property's getter and setter for ParamTypes[0].
    TScriptFunc* FindNativeMethod(const plat::TClassInfo* AClass, StringView AName, const std::vector<int>& ParamTypes,
        TFuncType& Kind, const plat::TMethodInfo** Wrapped) const;
    TQzScriptUnit* GetOrCreateUnit(StringView AUnitName);
    TQzScriptUnit* UnitbyName(StringView AUnitName) const;
    int UnitCount() const { return int(fUnitOrder.size()); }
    TQzScriptUnit* GetUnit(int Index) const { return fUnitOrder[size_t(Index)]; }

    // --- variables ---------------------------------------------------------
    Variant GetVar(StringView VarName);
    plat::TObject* GetObj(StringView ObjName);
    TExVariable* FindVariable(StringView Name, bool AllowAdd, bool Force);
    void SetVar(StringView VarName, const Variant& Value);
    void SetObj(StringView ObjName, plat::TObject* Value);
    static bool IsObject(const Variant& Value) { return Value.IsObject(); }

    // --- running -----------------------------------------------------------
    void Run();
    Variant RunFunction(TScriptFunc* Func, const std::vector<Variant>& Params);
    Variant RunFunction(StringView FuncName, const std::vector<Variant>& Params);
    Variant RunFunctionIfExists(StringView FuncName, const std::vector<Variant>& Params);
    Variant RunVarFunction(TScriptFunc* Func, std::vector<Variant>& Params);
    Variant RunVarFunction(StringView FuncName, std::vector<Variant>& Params);
    Variant Evaluate(StringView Expression);
    TScriptFunc* CreateAnonymousFunction(StringView Text, bool AutoFree, StringView AResultType);
    void Compile();
    String AsJScript();
    void Halt() { fHalt = true; }

    // --- debugger and editor support ------------------------------------------
    void Continue() { SetDebuggerMode(sdmNone); }
    void StepOver();
    void TraceInto();
    void RuntoCursor(StringView AUnitName, int ALine);
    void RunUntilReturn();
    void RuntoFirstLine();
    TExVariable* GetDebugVariable(StringView Name);
    bool GetFunctionAt(TQzScriptUnit* AScriptUnit, int ScriptPos, TScriptFunc*& Res) const;
    bool GetExpressionAt(TQzScriptUnit* AScriptUnit, int ScriptPos, TScriptExpression*& Ex, int& ItemIndex) const;
    void GetCompletionAt(TQzScriptUnit* AScriptUnit, int ScriptPos, std::vector<String>& L, StringView Filter) const;
    void GetVariableCompletionAt(
        TQzScriptUnit* AUnit, int ScriptPos, std::vector<String>& L, StringView Filter) const;
    String GetFunctionHintAt(TQzScriptUnit* AUnit, int ScriptPos) const;
    void SetProgramName(StringView Name);
    const String& ProgramName() const { return FProgramName; }

    // The current expression's line, position and unit (-1, -1, main unit).
    int CurrentLine() const;
    int CurrentPos() const;
    TQzScriptUnit* CurrentUnit() const;
    // Where a running script pauses: by the step mode and the breakpoints.
    void CheckDebugState()
    {
        if (fDebuggerMode.load(std::memory_order_relaxed) != sdmNone || BreakpointTotal)
            DebugCheck();
    }
    // Nothing stops or watches the run (no halt, no debugger, no
    // breakpoint): a statement may then run its common shape in place,
    // with nothing to tell between its expressions.
    bool PlainRun() const
    {
        return !fHalt.load(std::memory_order_relaxed) && fDebuggerMode.load(std::memory_order_relaxed) == sdmNone
            && !BreakpointTotal;
    }
    // An exception passing an expression: the debugger hears of it.
    void ExceptionStop(const std::exception_ptr& E);

    // Run-time errors: the message, " at line %d", a line break and the
    // script call stack.
    [[noreturn]] void ScriptError(StringView Msg);
    [[noreturn]] void ScriptErrorFmt(StringView Msg, std::initializer_list<plat::FormatArg> Args);
    void CaptureErrorContext();
    void ClearErrorContext();

    // The in test on an object: "No enumerator found for class %s".
    bool ObjectContains(const Variant& Value, plat::TObject* Obj);
    CQzScriptEnumerator FindEnumeratorClass(plat::TObject* Obj) const;

    // Parsing with a temporary tokenizer over Text (restored afterwards).
    template <class F> auto WithTokenizer(const String& Text, F&& Body) -> decltype(Body());

    // --- asynchronous calls ----------------------------------------------------
    // Takes the worker; a pending one with the same callback is cleared.
    void AddAsync(std::unique_ptr<TQzAsync> Async);
    // Gives the worker back to its caller (nullptr when it is not listed).
    std::unique_ptr<TQzAsync> RemoveAsync(TQzAsync* Async);
    // Clears the callback of a listed worker and ends its wait.
    void ClearAsync(const plat::TObject* Obj);
    // A worker whose end handler ran on its own thread: freed later.
    void AddFinishedAsync(std::unique_ptr<TQzAsync> Async);
    size_t PendingAsyncCount() const;
    // A worker's end (its thread): DeliverFinishedAsync, on the thread of
    // the run, then runs the end handlers of the workers that ended.
    void NoteFinishedAsync(TQzAsync* Async);
    void DeliverFinishedAsync();

protected:
    // The library parser is made without one of its own.
    TQzScriptParser(const String& s, bool IsLibrary);
    TScriptFunc* NewFunction(StringView Name);

private:
    friend class TQzScriptGlobal;
    void ParseUnitText();
    void ParseHeading();
    void ParseDeclarations();
    void ParseMainBlock();
    void ReadParameterList(TScriptFunc& F, bool Reread);
    uint16_t ReadTypeName(TScriptClass*& Class, StringView Msg);
    void ReadExternal(TScriptFunc& F);
    void ReadBody(TScriptFunc& F, int StartPos, bool Anonymous);
    void ParseLocalVarSection(TScriptFunc& F);
    bool TolerantError(TScriptTokenizer& Sender, const String& Msg);
    void FileUnit(std::unique_ptr<TQzScriptUnit> U);
    TQzScriptUnit* TakeUnit(TQzScriptUnit* U, std::unique_ptr<TQzScriptUnit>& Out);

    void DebugCheck();
    void DebugWait();
    bool BreakpointFires(TQzBreakpoint& B);
    void DetachThreads();

    std::unique_ptr<TScriptTokenizer> FMainTokenizer;
    // The syntax error that stopped the parse: the text cannot parse any
    // better later, and the tokenizer has moved on, so a later Parse (or a
    // Run that parses) raises it again.
    std::exception_ptr FParseFailure;
    std::vector<std::unique_ptr<plat::TObject>> ScriptObjects;
    mutable TQzParserLock fRunLock;
    mutable std::mutex fThreadsLock;
    std::vector<std::unique_ptr<TQzAsync>> fThreads;
    // Workers whose end handler ran on their own thread (in a library
    // module), freed with the next registration or the parser.
    std::vector<std::unique_ptr<TQzAsync>> fDoneThreads;
    // Workers whose thread has ended and whose end handler may not have run.
    std::vector<TQzAsync*> fEndedThreads;
    bool fDestroying = false;
    std::map<String, std::unique_ptr<TQzScriptUnit>> fUnits;
    std::vector<TQzScriptUnit*> fUnitOrder;
    std::vector<TQzScriptUnit*> fUnitsInProgress;
    std::atomic<TQzScriptDebuggerMode> fDebuggerMode { sdmNone };
};

// The process-wide library parser: every parser looks names up in its own
// tables and then here.
class TQzScriptGlobal : public TQzScriptParser {
public:
    TQzScriptGlobal();
    // Registers the standard library in its groups, then every
    // registration added with AddLibraryRegistration, in order.
    virtual void RegisterAll();
    virtual void RegisterCoreObjects();
    virtual void RegisterTypeHelpers();
    virtual void RegisterBuiltins();
    virtual void RegisterLibraryFunctions();
    virtual void RegisterMathFunctions();
    virtual void RegisterSystemFunctions();
    virtual void RegisterStringFileDateFunctions();
    virtual void RegisterCollectionClasses();
    virtual void RegisterFileHelpers();
    virtual void RegisterContainerClasses();
    virtual void RegisterDateFunctions();

    TScriptFunc* fFreeMethod = nullptr;
    TScriptClass* fTObject = nullptr;
    // The helper types of strings and numbers (nullptr when not registered).
    const plat::TClassInfo* StringHelper = nullptr;
    const plat::TClassInfo* IntegerHelper = nullptr;
    const plat::TClassInfo* SingleHelper = nullptr;
    const plat::TClassInfo* DoubleHelper = nullptr;
    bool GUIRegistered = false;
};

// The library parser, made and filled on first use.
TQzScriptGlobal& GetScriptGlobal();
// Where the standard library joins: run by RegisterAll of the library
// parser (now, when it exists already).
void AddLibraryRegistration(std::function<void(TQzScriptGlobal&)> Registration);
void RegisterBuiltinStackFunctions(TQzScriptParser& P);

void QzScriptParseStartup();
void QzScriptParseShutdown();
void QzScriptParseEnsureStarted();

template <class F> auto TQzScriptParser::WithTokenizer(const String& Text, F&& Body) -> decltype(Body())
{
    TScriptTokenizer* saved = Tokenizer;
    auto t = std::make_unique<TScriptTokenizer>(Text);
    t->fParser = this;
    t->ScriptUnit = saved ? saved->ScriptUnit : MainUnit;
    t->OnError = saved ? saved->OnError : TQzScriptErrorEvent();
    Tokenizer = t.get();
    struct TRestore {
        TQzScriptParser* P;
        TScriptTokenizer* T;
        ~TRestore() { P->Tokenizer = T; }
    } restore { this, saved };
    return Body();
}

inline bool TScriptExpression::BeginCalc()
{
    // Compiled, well formed and with room on its stack: the evaluation
    // only tells the parser it runs, and the debugger may stop.
    TQzScriptParser* p = fParser;
    if (!fCompiled || fMalformed || !p || int(RunStack.size()) - RunStackCount < 64)
        return BeginCalcFully();
    p->CurrentExpression = this;
    if (!fIsAssign)
        p->CheckDebugState();
    return !p->fHalt;
}

inline bool TScriptExpression::CalcCallsPlain(TNumberResult& Got, int64_t& V, bool& IsBool)
{
    // What BeginCalc and CalcIntegers test, less the watchers the caller
    // has just found absent.
    if (fNumberShape != nsCalls || !fIntegerOnly || !fCompiled || fMalformed || !fParser
        || int(RunStack.size()) - RunStackCount < 64 || (fNumberGetter && *fNumberGetter))
        return false;
    fParser->CurrentExpression = this;
    Got = CalcWithCalls(V, IsBool) ? nrNumber : nrGeneral;
    return true;
}

inline TScriptExpression::TNumberResult TScriptExpression::CalcNumber(int64_t& V, bool& IsBool)
{
    if (!BeginCalc())
        return nrHalted;
    if (!fIntegerOnly)
        return nrGeneral;
    // "a[i] := False", "c := 0": the literal's value, without the call.
    if (fNumberShape == nsLiteral) {
        IsBool = fNumberSteps[0].IsBool;
        V = fNumberSteps[0].Value;
        return nrNumber;
    }
    return CalcIntegers(V, IsBool) ? nrNumber : nrGeneral;
}

namespace quick {

// An Integer value as a number (False: anything else).
[[gnu::always_inline]] inline bool IntValue(const plat::Variant& X, int64_t& V)
{
    if (X.VType() != plat::varInteger)
        return false;
    V = int32_t(X.RawInt());
    return true;
}

// An Integer or Boolean value as the number path gives it.
[[gnu::always_inline]] inline bool ScalarValue(const plat::Variant& X, int64_t& V, bool& IsBool)
{
    const uint16_t t = X.VType();
    if (t == plat::varInteger) {
        V = int32_t(X.RawInt());
        IsBool = false;
        return true;
    }
    if (t != plat::varBoolean)
        return false;
    V = X.RawInt() != 0;
    IsBool = true;
    return true;
}

// X op Y of two Integers as the general steps give it: + - * wrap to 32
// bits, comparisons are Boolean; any other operator is theirs.
[[gnu::always_inline]] inline bool IntBinary(TExOperation Op, int64_t X, int64_t Y, int64_t& V, bool& IsBool)
{
    switch (Op) {
    case eoPlus: V = int32_t(uint32_t(X) + uint32_t(Y)); IsBool = false; return true;
    case eoMinus: V = int32_t(uint32_t(X) - uint32_t(Y)); IsBool = false; return true;
    case eoMul: V = int32_t(uint32_t(X) * uint32_t(Y)); IsBool = false; return true;
    case eoEq: V = X == Y; IsBool = true; return true;
    case eoNotEQ: V = X != Y; IsBool = true; return true;
    case eoAbove: V = X > Y; IsBool = true; return true;
    case eoAboveEq: V = X >= Y; IsBool = true; return true;
    case eoLess: V = X < Y; IsBool = true; return true;
    case eoLessEq: V = X <= Y; IsBool = true; return true;
    default: return false;
    }
}

// An element of another type takes the value whole (out of line, so
// that the common store keeps a small frame).
[[gnu::noinline]] void StoreRetyped(plat::Variant& E, int64_t N, bool IsBool);

// Element I of array A takes N; False when I is out of bounds.
inline bool StoreAt(plat::Variant& A, int32_t I, int64_t N, bool IsBool)
{
    plat::Variant* e = A.MutableElementOrNull(I);
    if (!e)
        return false;
    if (e->VType() == (IsBool ? plat::varBoolean : plat::varInteger))
        e->SetRawInt(N);
    else
        StoreRetyped(*e, N, IsBool);
    return true;
}

} // namespace quick

inline bool TScriptExpression::QuickNumber(int64_t& V, bool& IsBool) const
{
    return QuickReady() && QuickValue(V, IsBool);
}

inline bool TScriptExpression::QuickValue(int64_t& V, bool& IsBool) const
{
    int64_t x, y;
    switch (fNumberShape) {
    case nsLiteral:
    case nsValue:
        return quick::ScalarValue(*fQuickX, V, IsBool);
    case nsBinary:
        return quick::IntValue(*fQuickX, x) && quick::IntValue(*fQuickY, y) && quick::IntBinary(fQuickOp, x, y, V, IsBool);
    default: { // an element, alone or with an operand after it
        const plat::Variant* e;
        if (!fQuickX->IsArray() || !quick::IntValue(*fQuickI, x) || !(e = fQuickX->ElementOrNull(int32_t(x))))
            return false;
        if (fNumberShape == nsElement)
            return quick::ScalarValue(*e, V, IsBool);
        return quick::IntValue(*e, x) && quick::IntValue(*fQuickY, y) && quick::IntBinary(fQuickOp, x, y, V, IsBool);
    }
    }
}

inline bool TAssignStatement::StoreElementReady(int64_t N, bool IsBool)
{
    TExVariable* a = ElementArray;
    if (!a->FValue.IsArray())
        return false;
    int32_t i = ElementIndexValue;
    if (const TExVariable* x = ElementIndex) {
        if (x->FValue.VType() != plat::varInteger)
            return false;
        i = int32_t(x->FValue.RawInt());
    }
    return quick::StoreAt(a->FValue, i, N, IsBool);
}

inline bool TAssignStatement::RunQuickReady()
{
    int64_t n;
    bool isBool;
    if (!Right->QuickValue(n, isBool))
        return false;
    if (TExVariable* t = QuickTarget) {
        if (isBool || t->FValue.VType() != plat::varInteger)
            return false;
        t->FValue.SetRawInt(int32_t(n));
    } else if (!StoreElementReady(n, isBool)) {
        return false;
    }
    fParser.CurrentExpression = Left.get();
    return true;
}

inline bool TScriptExpression::CalcCondition()
{
    int64_t v;
    bool b;
    if (fQuick && fParser && fParser->PlainRun() && QuickNumber(v, b)) {
        fParser->CurrentExpression = this;
        return v != 0;
    }
    if (fFloatOnly && fParser && fParser->PlainRun() && CalcFloatCondition(b)) {
        fParser->CurrentExpression = this;
        return b;
    }
    return CalcBoolean();
}

} // namespace qz

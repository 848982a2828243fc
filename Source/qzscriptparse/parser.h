#pragma once
// The script host: one parsed "zeradidez" program with its units, tables of
// functions, classes, constants and variables, the objects scripts create,
// and the services through which a host registers, evaluates and runs.

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/typeinfo.h"
#include "qzscriptparse/statements.h"
#include "qzscriptparse/tokenizer.h"

namespace qz {

class TQzScriptParser;
class TQzScriptGlobal;

enum TQzScriptOption : uint8_t { soRequireVarDeclaration = 1, soAutoFreeComponents = 2 };
using TQzScriptOptions = uint8_t;

enum TQzScriptDebuggerMode : uint8_t {
    sdmNone, sdmPaused, sdmStepOver, sdmTraceInto, sdmGotoLine, sdmGotoFirstLine, sdmUntilReturn, sdmDisabled,
};

using TQzGetUnitEvent = std::function<bool(TQzScriptParser& Sender, const String& ScriptUnitName, String& UnitText)>;
using TQzExpressionCompileEvent
    = std::function<void(TQzScriptParser& Sender, TScriptExpression& Ex, int ItemIndex, TQzTypeStackItem* ResultType)>;
// The member access of expressions (x.f, x[i], TFoo.f) and its assignment,
// answered by the native bridge; nullptr until one is installed.
using TQzMemberCallHook = std::function<void(TScriptExpression& Ex, TExItem& Item, bool IsAssign)>;
// The debugger's per-expression check, installed by a debugger front end.
using TQzDebugCheckHook = std::function<void(TQzScriptParser& Sender)>;

// The script's console object; its methods come with the standard library.
class TQzConsole : public plat::TObject { };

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
    TQzMemberCallHook MemberCallHook;
    TQzDebugCheckHook DebugCheckHook;
    std::vector<TScriptFunc*> FLocalProcList;
    TScriptFunc* LocalFunc = nullptr;
    TScriptFunc* MainLocalFunc = nullptr;
    int fDebugLastExecutedLine = -1, fDebugLastExecutedPos = -1;
    const plat::Exception* CurrentException = nullptr;
    bool fHalt = false;
    std::unique_ptr<TQzConsole> fConsole;
    std::vector<plat::TObject*> fThreads;
    String FProgramName;
    std::unique_ptr<TScriptStatement> Tree;
    String Script;
    TExVariables Vars;
    int ExceptionLine = 0;
    String ExceptionLineText, ExceptionStack;
    std::vector<TScriptFunc*> DebugStack;
    std::vector<int> DebugLineStack;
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

    TQzScriptDebuggerMode DebuggerMode() const { return fDebuggerMode; }
    void SetDebuggerMode(TQzScriptDebuggerMode M) { fDebuggerMode = M; }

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
    TScriptFunc* RegisterMagicFunc(StringView AName, TMagicFunc Func, int AParamCount, StringView Declaration);
    void RegisterObject(StringView VarName, plat::TObject* AValue, TScriptClass* AClass = nullptr);
    bool UnregisterFunc(StringView FuncName);
    plat::TObject* CreateObject(std::unique_ptr<plat::TObject> A);
    // Takes an owned object back without freeing it; nullptr when not owned.
    std::unique_ptr<plat::TObject> ExtractObject(plat::TObject* A);
    bool OwnsObject(plat::TObject* A) const;
    // The script class of a native class of the class registry: found or
    // made, its ancestors registered first, and the constructor heading
    // (without the word constructor; none when Caller is empty) added.
    TScriptClass* RegisterClass(StringView AConstructor, TCallPascalFunc Caller, const plat::TClassInfo* AClass);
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
    void Halt() { fHalt = true; }
    void Continue() { fDebuggerMode = sdmNone; }
    void SetProgramName(StringView Name);
    const String& ProgramName() const { return FProgramName; }

    // The current expression's line, position and unit (-1, -1, main unit).
    int CurrentLine() const;
    int CurrentPos() const;
    TQzScriptUnit* CurrentUnit() const;
    void CheckDebugState()
    {
        if ((fDebuggerMode != sdmNone || BreakpointTotal) && DebugCheckHook)
            DebugCheckHook(*this);
    }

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

protected:
    // The library parser is made without one of its own.
    TQzScriptParser(const String& s, bool IsLibrary);
    TScriptFunc* NewFunction(StringView Name);

private:
    friend class TQzScriptGlobal;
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

    std::unique_ptr<TScriptTokenizer> FMainTokenizer;
    std::vector<std::unique_ptr<plat::TObject>> ScriptObjects;
    std::map<String, std::unique_ptr<TQzScriptUnit>> fUnits;
    std::vector<TQzScriptUnit*> fUnitOrder;
    std::vector<TQzScriptUnit*> fUnitsInProgress;
    TQzScriptDebuggerMode fDebuggerMode = sdmNone;
};

// The process-wide library parser: every parser looks names up in its own
// tables and then here.
class TQzScriptGlobal : public TQzScriptParser {
public:
    TQzScriptGlobal();
    // Registers the library: the built-in stack functions, then every
    // registration added with AddLibraryRegistration, in order.
    virtual void RegisterAll();
    TScriptFunc* fFreeMethod = nullptr;
    TScriptClass* fTObject = nullptr;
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

} // namespace qz

#pragma once
// One callable of the script engine: a function written in the script, a
// registered native routine, a built-in working on the evaluation stack, or
// a routine of a library declared external. Every call goes through Run.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/events.h"
#include "platform/core/foreign.h"
#include "platform/typeinfo/typeinfo.h"
#include "qzscriptparse/variables.h"

namespace qz {

class TScriptExpression;

class TScriptStatement;
class TIfStatement;
class TQzScriptUnit;
class TScriptFunc;

using TScriptStack = std::vector<TExVariable*>;

// A built-in on the evaluation stack: the arguments are the ParamCount
// entries ending at StackTop.
using TMagicFunc = void (*)(TQzScriptParser& Sender, TScriptStack& Params, int StackTop, int ParamCount, Variant& Res);
// A native call (bound at registration; the class registry's invokers
// plug in here).
using TCallPascalFunc
    = std::function<void(plat::TObject* AObject, TScriptStack& Params, int StackTop, int AParamCount, Variant& Res)>;

constexpr int MaxFuncParams = 30;

// Library functions that reach beyond the script (files, folders, INI and
// zip files, processes, the network) run only for parsers whose trust
// policy allows the group.
enum TQzTrustGroup : uint8_t { tgNone, tgSystem };

struct TFuncParam {
    uint16_t ParamType = 0;
    TScriptClass* ParamClass = nullptr;
    String Name;
    bool VarFlag = false;
    Variant DefaultValue;
};

class TScriptFunc : public plat::TObject {
public:
    explicit TScriptFunc(bool AIsExternal = false);
    ~TScriptFunc() override;

    bool IsExternal = false;
    TMagicFunc MagicFunc = nullptr;
    // The library of an external declaration, loaded by the first call,
    // and the routine's address in it.
    std::unique_ptr<plat::TDynLibrary> DllInstance;
    void* FuncPtr = nullptr;
    TCallPascalFunc PascalCaller;
    // The native code of a routine registered with its description (the
    // general and fast callers read it); OwnedCode when it is the
    // function's own.
    const plat::TMethodInfo* NativeCode = nullptr;
    std::unique_ptr<const plat::TMethodInfo> OwnedCode;
    // The general caller is bound to code with a direct Integer invoker:
    // Run passes Integers straight in where nothing else about the call
    // (trust, ownership of the receiver or the result) needs its steps.
    bool DirectIntegerCall = false;
    TQzTrustGroup TrustGroup = tgNone;
    plat::TObject* ObjectPtr = nullptr;
    String FunName; // lower-cased
    String DllName;
    std::unique_ptr<TScriptStatement> fBody;
    int RecursionDepth = 0;
    TExVariables LocalVars { nullptr };
    std::vector<Variant> LocalVarsValues;
    const void* ClassPtr = nullptr;
    TQzScriptParser* Owner = nullptr;
    bool AutoFreeResult = false;
    String Declaration;
    String Description;
    TQzScriptUnit* ScriptUnit = nullptr;
    int DeclarationLine = 0;
    int ImplementationLine = 0;
    bool IsPublic = false, IsConstructor = false, IsDestructor = false, IsMethod = false;
    int ParamCount = 0; // -1: any number (built-ins)
    int MinParamCount = 0;
    uint16_t ResultType = 0;
    TScriptClass* ResultClass = nullptr;
    TFuncParam Params[MaxFuncParams];

    const String& Name() const { return fName; }
    void SetName(StringView AName);
    TScriptStatement* Body() const { return fBody.get(); }

    void Compile();
    void Run(TQzScriptParser& Sender, plat::TObject* AObject, TScriptStack& Stack, int StackTop, int AParamCount,
        Variant& Res);
    // A script function whose every parameter is an Integer or Boolean
    // taken by value, given one argument for each.
    bool TakesNumbers(int AParamCount)
    {
        if (fNumberParams < 0)
            fNumberParams = NumberParams();
        return fNumberParams > 0 && AParamCount == ParamCount;
    }
    // A scalar result of RunWithNumbers as its type and bits, small
    // enough to come back in registers; Type kInRes: the result is a
    // value of another kind, put in the caller's Variant.
    struct TNumberResult {
        static constexpr uint16_t kInRes = 0xFFFF;
        int64_t Bits;
        uint16_t Type;
    };
    // Run for such a function with arguments already of the parameters'
    // types (an Integer's value, a Boolean's 0 or 1): no stack entries to
    // make and read back.
    TNumberResult RunWithNumbers(TQzScriptParser& Sender, TScriptStack& Stack, const int64_t* Args,
        std::optional<Variant>& Res);
    // A native routine with a direct Integer invoker, Integer parameters
    // and an Integer result, called with N Integers as Run would call it
    // (its frame, its errors): False, with nothing done, for any other.
    bool CallWithIntegers(TQzScriptParser& Sender, plat::TObject* Self, const int32_t* Args, int N, int32_t& Res);
    // The expression and item at a position of the body (editors).
    bool FindExpression(int ScriptPos, TScriptExpression*& Ex, int& ItemIndex);
    // Replaces the general native caller by a direct one where the
    // declaration and the native code have one of the fast shapes.
    void SelectFastCaller();
    String AsJScript(bool BodyOnly);

    // Native event handlers: run the function through its owner with the
    // event's arguments (nothing without an owner).
    void AsNotifyEvent(plat::TObject* Sender);
    void AsCloseQueryEvent(plat::TObject* Sender, bool& CanClose);
    void AsMouseDown(plat::TObject* Sender, plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y);
    void AsMouseMove(plat::TObject* Sender, plat::TShiftState Shift, int X, int Y);
    void AsMouseWheel(plat::TObject* Sender, plat::TShiftState Shift, int WheelDelta, plat::TPoint MousePos,
        bool& Handled);

private:
    // Numbers: the arguments of RunWithNumbers (else they are on the stack).
    void RunBody(TQzScriptParser& Sender, TScriptStack& Stack, int StackTop, int AParamCount, Variant& Res,
        const int64_t* Numbers = nullptr);
    bool NumberParams() const;
    // Adds where the script stood to an error leaving the call.
    void NoteError(TQzScriptParser& Sender, EQzScriptException* E);
    // A value put aside around a nested activation: a number or other
    // scalar by its type and bits, so that neither saving nor restoring
    // builds a Variant; a text or an array (Type kHeld) in fSaved.
    struct TSavedValue {
        static constexpr uint16_t kHeld = 0xFFFF;
        uint16_t Type;
        int64_t Bits;
    };
    // Args: the arguments read beforehand (a nested activation), else nil;
    // their texts and arrays are taken from Held in order.
    void BindParams(TScriptStack& Stack, int StackTop, int AParamCount, const TSavedValue* Args, Variant* Held);
    void InitLocals();
    // The value InitLocals gives the local at Index (from ParamCount on).
    Variant ResetValue(int Index) const;
    // A frame of scalars only: every local of the function resets to a
    // number (or Null), and the activation holds no text or array.
    // Putting it aside and back is then a copy of types and bits, read
    // and written through the values' addresses taken once.
    bool ScalarFrame()
    {
        if (fFrameCount != LocalVars.Count())
            LayOutFrame();
        return fScalarFrame;
    }
    void LayOutFrame();
    // A scalar frame's loop from a value holding a text or an array on
    // (out of line, so that the loop itself calls nothing).
    static void PutFrom(Variant* const* Values, int From, int Count, const TSavedValue* Source, int Params,
        const int64_t* Args);
    // Runs Body as this function's body: its debug frame, the parser's
    // current function meanwhile, and the notes an error takes on its way
    // out. Defined where it is used.
    template <class TBody>
    auto InOwnFrame(TQzScriptParser& Sender, TBody&& Body) -> decltype(Body());
    // RunWithNumbers for any other frame.
    TNumberResult RunNumbersInBody(TQzScriptParser& Sender, TScriptStack& Stack, const int64_t* Args,
        std::optional<Variant>& Res);
    // RunBody with numbers, out of the scalar frame's way.
    void RunNested(TQzScriptParser& Sender, TScriptStack& Stack, const int64_t* Args, Variant& Res);
    TNumberResult RunScalarFrame(TQzScriptParser& Sender, TScriptStack& Stack, const int64_t* Args,
        std::optional<Variant>& Res);
    void RunNative(TQzScriptParser& Sender, plat::TObject* AObject, TScriptStack& Stack, int StackTop,
        int AParamCount, Variant& Res);
    void CallExternal(TQzScriptParser& Sender, TScriptStack& Stack, int StackTop, int AParamCount, Variant& Res);

    String fName;
    int8_t fNumberParams = -1; // TakesNumbers's answer, once asked
    // IntegerRoutine's answer, once asked: the library's routines serve
    // parsers on several threads.
    std::atomic<int8_t> fIntegerRoutine { -1 };
    bool IntegerRoutine() const;
    // Arguments and locals saved around nested activations, as stacks
    // reused from call to call: one entry per value, and the texts and
    // arrays among them.
    std::vector<TSavedValue> fFrames;
    size_t fFrameTop = 0; // the entries in use
    std::vector<Variant> fSaved;
    // ScalarFrame's layout, for LocalVars as it had fFrameCount entries:
    // the value of every local, and the type each takes at a call with
    // the bits of the locals after the parameters.
    int fFrameCount = -1;
    bool fScalarFrame = false;
    std::vector<Variant*> fFrameValues;
    std::vector<TSavedValue> fFrameInit;
    TScriptStatement* fFrameBody = nullptr;
    TIfStatement* fFrameIf = nullptr; // fFrameBody when it is an if statement
};

} // namespace qz

#pragma once
// A compiled expression: postfix items made by the infix compiler, bound by
// Compile and evaluated by Calc on a run stack of variable references.

#include <memory>
#include <vector>

#include "qzscriptparse/bridge/rttimethod.h"
#include "qzscriptparse/namelists.h"
#include "qzscriptparse/tokens.h"

namespace qz {

class TScriptExpression;
class TScriptStatement;
class TScriptTokenizer;
class TQzScriptUnit;

enum TExItemType : uint8_t {
    xtNone, xtOperation, xtString, xtInteger, xtInt64, xtFloat, xtBoolean, xtVar, xtClass, xtFunction,
    xtBracket, xtProcRef, xtStatement,
};

enum TExOperation : uint8_t {
    eoNone, eoPlus, eoMinus, eoMul, eoDiv, eoDivInt, eoMod, eoAnd, eoOr, eoXor, eoShl, eoShr, eoEq, eoNotEQ,
    eoAbove, eoAboveEq, eoLess, eoLessEq, eoIndex, eoIs, eoIn, eoNotIn, eoRange, eoNot, eoRef, eoAddress,
    eoUnarMinus,
};

const char16_t* OperationName(TExOperation Op);

enum TFuncType : uint8_t {
    ftFunction, ftPropertyInfo, ftMethodInfo, ftMethod, ftRttiProperty, ftRTTIField, ftRTTIMethod, ftQzMethod,
};

using TOpProc = void (TScriptExpression::*)(TExOperation Op);

struct TScriptPosPair {
    int X = 0;
    int Y = 0;
};

struct TExItem {
    TExItemType ItemType = xtNone;
    TOpProc Proc = nullptr;
    TScriptPosPair ScriptPos;
    TExVariable* Variable = nullptr;
    TScriptClass* ScriptClass = nullptr;
    TScriptClass* GenericHandlerClass = nullptr;
    // The member binding: resolved once per class of the receiver.
    const void* LastClass = nullptr;
    void* Func = nullptr;
    // The write method of a bound indexed property.
    const void* Setter = nullptr;
    // The binding is the default indexed property of the object a
    // class-typed property holds.
    bool ViaHeldObject = false;
    // A method wrapper made by the binding (owned).
    std::unique_ptr<TQzRTTIMethod> RttiMethod;
    TScriptFunc* SF = nullptr;
    bool IsAnonymous = false;
    TScriptTokenType TokenType = ttReserved;
    std::unique_ptr<TScriptStatement> Statement;
    // Call items of this compiler are never nullable: a member call on a
    // nil object is an error, not a Null result.
    bool Nullable = false;
    std::unique_ptr<String> MethodName;
    // Absent means Null; a '' literal holds an empty text.
    std::unique_ptr<String> StringValue;
    TExOperation Operation = eoNone;
    int32_t IntValue = 0;
    int64_t Int64Value = 0;
    double FloatValue = 0;
    bool BoolValue = false;
    TFuncType FuncType = ftFunction;
    int ParamCount = 0;
    int ContextType = 0;
    TScriptClass* ContextClass = nullptr;
    std::unique_ptr<TScriptFunc> OwnedSF; // an anonymous function
};

// One entry of the type check's stack.
struct TQzTypeStackItem {
    int VarType = 0;
    TScriptClass* ClassType = nullptr;
    Variant ConstValue = Variant::Null();
    std::vector<TQzTypeStackItem> ArrayTypes;
    plat::IPtr<IScriptMetaClass> MetaObject;
};

class TScriptExpression {
public:
    TScriptExpression() = default;
    ~TScriptExpression();
    TScriptExpression(const TScriptExpression&) = delete;
    TScriptExpression& operator=(const TScriptExpression&) = delete;

    // Compiles a stand-alone text with a private parser.
    static std::unique_ptr<TScriptExpression> CreateAndParse(StringView Text);
    static Variant Evaluate(StringView AExpression);
    void Parse(StringView Text);
    // Compiles from the current token of the parser's tokenizer; the first
    // token that cannot continue the expression stays current.
    void ParseFrom(TQzScriptParser& AParser);
    void Compile(TQzTypeStackItem* ResultType);
    Variant Calc();
    // The value of the items From to To (exclusive), which must leave one
    // value: a part of the expression that makes one operand.
    Variant CalcItems(size_t From, size_t To);
    // The integer path's items in the form it runs.
    struct TNumberStep {
        TExItemType ItemType;
        TExOperation Operation;
        bool IsBool; // of a literal
        int32_t Value; // of a literal
        const Variant* Ref; // a variable's value
        const TQzGetSetVarEvent* Getter; // a program variable's host getter
        TExVariable* Var; // the variable itself
        TScriptFunc* Callee; // a call (else an element read)
        int ArgCount; // of a call
        uint8_t Item; // the index of the step's (first) item
        // The index of a call's item: a joined "x op 1" that is a call's
        // one argument makes the call too (Callee set).
        uint8_t CallItem;
    };
    // Calc in two halves, for callers that take a number where there is
    // one: nrNumber gives V (IsBool: a Boolean 0 or 1) computed on native
    // numbers; after nrGeneral, CalcGeneral gives the value (once).
    enum TNumberResult : uint8_t { nrNumber, nrGeneral, nrHalted };
    // Inline, after the parser's class.
    inline TNumberResult CalcNumber(int64_t& V, bool& IsBool);
    Variant CalcGeneral()
    {
        if (fSpilled) {
            fSpilled = false;
            return std::move(fSpillValue);
        }
        int32_t r;
        if (fBoundIntegers && CallBoundIntegers(r))
            return Variant(r);
        return WalkItems(0, FItems.size() - (fIsAssign && !FItems.empty() ? 1 : 0));
    }
    // Calc for a condition.
    bool CalcBoolean();
    // The value of the common shapes (a literal, a value, "x op y", "a[i]",
    // "a[i] op y") on Integers and Booleans, with no effect at all:
    // False where the usual evaluation is needed, which then has not
    // begun. Only for a plain run (the parser's PlainRun), since nothing
    // is told of the evaluation; inline, after the parser's class.
    inline bool QuickNumber(int64_t& V, bool& IsBool) const;
    // QuickNumber may give a value (as compiled last).
    bool QuickShape() const { return fQuick; }
    // QuickNumber without its test of the host getter, for loops that
    // made it once (QuickReady) for all their passes: only while nothing
    // can set one, since the quick forms call nothing.
    bool QuickReady() const { return fQuick && !(fNumberGetter && *fNumberGetter); }
    inline bool QuickValue(int64_t& V, bool& IsBool) const;
    // CalcBoolean with the quick shapes in place (inline, after the
    // parser's class): the conditions of if, while and repeat.
    inline bool CalcCondition();
    // CalcNumber for an expression of number calls ("f(n - 1) + f(n - 2)")
    // whose caller has just found the run plain, which the calls' own
    // frames keep telling: False, with nothing begun, for any other
    // expression or one the usual start must prepare.
    inline bool CalcCallsPlain(TNumberResult& Got, int64_t& V, bool& IsBool);
    // The target of an assignment that is one variable receives V.
    void AssignValue(Variant&& V);

    bool Empty() const { return FItems.empty(); }
    bool IntegerOnly() const { return fIntegerOnly; }
    // Of Double and Integer variables and literals, + - * /, comparisons,
    // "and" and "or" only (not a real literal alone).
    bool FloatOnly() const { return fFloatOnly; }
    // Such an expression computed on doubles, for a plain run: False, with
    // nothing begun, where the general steps must answer (an arithmetic
    // operation on two Integers, a value of another type, a host getter, a
    // division by zero, a NaN compared, or a result of another kind).
    bool CalcDouble(double& V) const;
    bool CalcFloatCondition(bool& B) const;
    bool IsConstant() const;
    // The expression is one inline statement that gave no value.
    bool GaveNoValue() const;
    int ItemsCount() const { return int(FItems.size()); }
    // ERangeError "Item index out of range".
    TExItem& GetItem(int AIndex);
    const std::vector<TExItem>& Items() const { return FItems; }
    String AsString() const;
    // The expression as JavaScript text; AssignExp, when not empty, is the
    // value a setter call at the end receives as its last argument.
    String AsJScript(StringView Offset, StringView AssignExp = u"") const;
    // Editor support: the text of the chain of string literals around a
    // position (the position becomes an offset in that text), and offsets
    // in such a text mapped back to script positions.
    String GetStringAt(int& AScriptPos) const;
    TScriptPosPair StringPostoScriptPos(TScriptPosPair P, int FirstItemIndex) const;

    Variant GetVar(StringView VarName);
    void SetVar(StringView VarName, const Variant& Value);
    // "Parser not created or assigned to expression" without one.
    TQzScriptParser& Parser() const;
    void SetOnGetVar(TQzGetSetVarEvent E);
    void SetOnSetVar(TQzGetSetVarEvent E);

    // The target side of an assignment.
    Variant AssignVar;
    bool fIsAssign = false;
    TExOperation fAssignOperation = eoNone;
    int Line = 0;
    int ScriptPos = 0;
    int ScriptEnd = 0;
    TQzScriptUnit* ScriptUnit = nullptr;
    bool fCompiled = false;

    // Run-stack steps (the operator procedures).
    void OpPlus(TExOperation Op);
    void OpMinus(TExOperation Op);
    void OpMultiply(TExOperation Op);
    void OpDivide(TExOperation Op);
    void GenericOperatorProc(TExOperation Op);

    TExVariable* TempAt(int Index)
    {
        TExVariable* t = size_t(Index) < TempStack.size() && TempStack[size_t(Index)]
            ? TempStack[size_t(Index)].get()
            : NewTemp(Index);
        t->ReleaseValue();
        RunStack[size_t(Index)] = t;
        if (Index >= fTop)
            fTop = Index + 1;
        return t;
    }
    TExVariable* DetachOperand(int Index);
    // A binary step's result in its left operand's slot, both popped.
    void PushIntegerResult(int32_t V);
    void PushBooleanResult(bool V);
    void ClearRunStack(int From);
    TScriptStack RunStack;
    int RunStackCount = 0;

private:
    friend class TInfixCompiler;
    friend class TTypeChecker;

    void EvalItem(TExItem& It);
    // Native members (x.Name, x[i], TClass.Name) and their assignment.
    void CallMember(TExItem& It);
    void CallClassMember(TExItem& It);
    void CallInstanceMember(TExItem& It, TExVariable* Receiver, Variant& Res);
    void CallObjectMember(TExItem& It, TExVariable* Receiver, Variant& Res);
    // A member call on an object whose class bound It's method before
    // (False: the general way must answer).
    bool CallBoundMethod(TExItem& It, TExVariable* Receiver);
    // The whole expression is "v.Method(args)" with Integer variables and
    // literals for arguments (fBoundIntegers): a bound method of the
    // receiver's class that takes and gives Integers is called with the
    // numbers straight from the items, into R. False, with nothing done,
    // where the general steps must answer.
    bool CallBoundIntegers(int32_t& R);
    bool fBoundIntegers = false;
    // The bound method (ftMethod) on Obj; its result in the receiver's slot.
    void CallMethod(TExItem& It, plat::TObject* Obj, TExVariable* Receiver, int Top);
    void DispatchMember(TExItem& It, plat::TObject* Obj, TExVariable* Receiver, int Top, Variant& Res);
    void ResolveMember(TExItem& It, plat::TObject* Obj, int Top);
    bool CallHelper(const plat::TClassInfo* Helper, TExItem& It, void* SelfPtr, int Top, Variant& Res);
    void AssignToMember(TExItem& It);
    void AssignObjectMember(TExItem& It, plat::TObject* Obj, int Base);
    void ResolveSetter(TExItem& It, plat::TObject* Obj, int Base);
    // Puts Res in the receiver's slot, the arguments popped.
    void PushResult(int ReceiverSlot, Variant&& Res);
    std::vector<int> ArgumentTypes(int Top, int Count) const;
    void CallFunctionItem(TExItem& It, TScriptFunc* F);
    void CallByName(TExItem& It);
    void Assign(TExItem& Target);
    TExVariable* NewTemp(int Index);
    TExVariable* PushTemp()
    {
        if (RunStackCount >= int(RunStack.size()))
            EnsureStack(64);
        return TempAt(RunStackCount++);
    }
    void PushVar(TExVariable* V)
    {
        if (RunStackCount >= int(RunStack.size()))
            EnsureStack(64);
        RunStack[size_t(RunStackCount++)] = V;
        if (RunStackCount > fTop)
            fTop = RunStackCount;
    }
    void EnsureStack(int Free)
    {
        if (int(RunStack.size()) - RunStackCount < Free)
            GrowStack(Free);
    }
    void GrowStack(int Free);
    void HandleError(int Base);
    void Unary(TExOperation Op);
    bool InSet(const Variant& V, const Variant& Set);
    bool OperandsSuffice() const;
    Variant& TakeOperands(TExVariable*& Right, bool LeftFirst);

    // Expressions of Integer and Boolean variables, literals and operators
    // are first computed on native numbers (False: the general way).
    void SelectIntegerPath();
    void SelectBoundIntegers();
    bool CalcIntegers(int64_t& V, bool& IsBool);
    bool CalcWithCalls(int64_t& V, bool& IsBool);
    std::vector<TNumberStep> fNumberSteps;
    // The steps CalcWithCalls runs: fNumberSteps with "x op 1" (a
    // variable, an Integer literal and a binary operator) as one step
    // (ItemType xtBracket, the literal in Value).
    std::vector<TNumberStep> fCallSteps;
    // The steps' form, for the common ones that run without a loop.
    enum TNumberShape : uint8_t { nsSteps, nsLiteral, nsValue, nsBinary, nsElement, nsElementBinary, nsCalls };
    TNumberShape fNumberShape = nsSteps;
    // The host getter all the steps' variables share (the parser's), asked
    // once per evaluation; the step loop asks each step's own when they
    // differ (the shapes are then not used).
    const TQzGetSetVarEvent* fNumberGetter = nullptr;
    // What every evaluation does first (False: the run is halted). The
    // common case is inline (after the parser's class); the rest, and the
    // errors, are BeginCalcFully's.
    inline bool BeginCalc();
    bool BeginCalcFully();
    Variant WalkItems(size_t From, size_t To) { return WalkFrom(From, To, RunStackCount); }
    // The general steps From to To over a stack whose entries from Base on
    // the integer path has put there.
    Variant WalkFrom(size_t From, size_t To, int Base);
    // The integer path met a value only the general steps take, after a
    // call it cannot repeat: its entries go to the run stack and the
    // general steps go on from step From; the value waits in fSpillValue.
    void SpillAndWalk(size_t From, int Count, const int64_t* V, const uint8_t* K, TExVariable* const* Refs,
        const Variant* Extra);
    // The integer path makes calls (a script or native function with a
    // result; the shape is then nsCalls).
    bool fNumberCalls = false;
    // QuickNumber may try: compiled, well formed, of one of its shapes.
    bool fQuick = false;
    // Its operands as values (a variable's own, or a literal's held in
    // fQuickLiterals), so that every read is the same: the value alone or
    // the array, the index and the right operand.
    TExOperation fQuickOp = eoNone;
    const Variant* fQuickX = nullptr;
    const Variant* fQuickI = nullptr;
    const Variant* fQuickY = nullptr;
    Variant fQuickLiterals[2];
    bool fSpilled = false;
    Variant fSpillValue;

    // The double path's items: a literal, a variable's value or an operator.
    struct TFloatStep {
        TExItemType ItemType; // xtFloat, xtInteger, xtVar or xtOperation
        TExOperation Operation;
        double Value; // of a literal
        const Variant* Ref;
        const TQzGetSetVarEvent* Getter;
    };
    void SelectFloatPath();
    enum TFloatKind : uint8_t { fkDouble, fkInteger, fkBoolean };
    bool CalcFloat(double& V, TFloatKind& Kind) const;
    std::vector<TFloatStep> fFloatSteps;
    bool fFloatOnly = false;
    // The double path planned for the types its variables hold: every
    // kind is then known before the run, and a run only checks that the
    // types are still those (the plan is made again when one changed).
    enum TFloatCode : uint8_t {
        fcLiteral, fcDouble, fcInteger, fcAdd, fcSub, fcMul, fcDiv, fcEq, fcNotEq, fcAbove, fcAboveEq, fcLess, fcLessEq,
        fcAnd, fcOr
    };
    // Where an operation's right operand comes from: the stack, or the
    // push before it taken into the operation (a step fewer to run).
    enum TFloatSource : uint8_t { fsStack, fsLiteral, fsDouble, fsInteger };
    struct TFloatOp {
        TFloatCode Code;
        TFloatSource Right = fsStack;
        double Value; // of a literal
        const Variant* Ref; // of a variable
    };
    struct TFloatInput {
        const Variant* Ref;
        const TQzGetSetVarEvent* Getter;
        uint16_t Type; // what the plan was made for
    };
    enum TFloatPlanState : uint8_t { fpNone, fpRuns, fpFails };
    void PlanFloat() const;
    bool RunFloatPlan(double& V) const;
    mutable std::vector<TFloatOp> fFloatPlan;
    mutable std::vector<TFloatInput> fFloatInputs;
    mutable TFloatPlanState fFloatPlanState = fpNone;
    mutable TFloatKind fFloatPlanKind = fkDouble;

    std::vector<TExItem> FItems;
    bool fIntegerOnly = false;
    TQzScriptParser* fParser = nullptr;
    std::unique_ptr<TQzScriptParser> fInternalParser;
    std::vector<std::unique_ptr<TExVariable>> TempStack;
    int fTop = 0; // slots above this hold no reference
    bool fMalformed = false;
};

// Backslash, double quote, apostrophe, tab, backspace, line breaks,
// U+2028 and U+2029 escaped, and "</" written "<\/", for a literal in
// apostrophes.
String EscapeJSString(StringView Text);

// L + R as the "+" step computes it, into L.
void PlusValues(Variant& L, const Variant& R);

// A range value (low..high) holds a number between its bounds, or a
// one-character string whose code is.
bool RangeContains(const Variant& Range, const Variant& V);
// A case label matches its selector: a range by containing it, any other
// value by Variant equality.
bool CaseLabelMatches(const Variant& Label, const Variant& Selector);

// The static type check of tolerant mode.
void CheckTypes(TScriptExpression& Ex, TQzTypeStackItem* ResultType);
// Whether a value of type Actual fits a parameter or index of type Declared.
bool TypesCompatible(int Declared, int Actual, TScriptClass* DeclaredClass, TScriptClass* ActualClass);

} // namespace qz

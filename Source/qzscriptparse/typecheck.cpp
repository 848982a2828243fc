// The static type check of tolerant mode: the evaluation simulated on a
// stack of types, with doubtful constructs reported as warnings.

#include "qzscriptparse/parser.h"

namespace qz {

using namespace plat;

namespace {

// Push refuses once 65 entries are held, so the 65th still fits and the 66th throws.
constexpr size_t MaxTypeStack = 65;

// Code 3 is what Item pushes for integer literals, 5 for floats and 20 for 64-bit ones. Booleans,
// pushed as 11, are not counted as numeric.
bool IsNumericType(int t)
{
    return (t >= 2 && t <= 6) || t == 10 || (t >= 16 && t <= 21);
}

bool IsStringType(int t)
{
    return t == 8 || t == 72 || t == 74 || t == 256 || t == 258;
}

// Pop throws on an empty stack, with the same text as an overflow, but Top and At check nothing,
// so callers must test Empty or Size first. At counts from the top: At(0) is the last entry
// pushed, At(1) the one below it.
class TTypeStack {
public:
    void Push(TQzTypeStackItem It)
    {
        if (FItems.size() >= MaxTypeStack)
            throw ERangeError(u"Expression stack overflow");
        FItems.push_back(std::move(It));
    }
    TQzTypeStackItem Pop()
    {
        if (FItems.empty())
            throw ERangeError(u"Expression stack overflow");
        TQzTypeStackItem r = std::move(FItems.back());
        FItems.pop_back();
        return r;
    }
    size_t Size() const { return FItems.size(); }
    bool Empty() const { return FItems.empty(); }
    TQzTypeStackItem& Top() { return FItems.back(); }
    TQzTypeStackItem& At(size_t FromTop) { return FItems[FItems.size() - 1 - FromTop]; }

private:
    std::vector<TQzTypeStackItem> FItems;
};

TQzTypeStackItem Typed(int T, TScriptClass* C = nullptr, Variant V = Variant::Null())
{
    TQzTypeStackItem r;
    r.VarType = T;
    r.ClassType = C;
    r.ConstValue = std::move(V);
    return r;
}

} // namespace

// The test is one-way: a declared 12 accepts whatever is passed, while an actual 12 passes only
// where the declared type's list names it.
bool TypesCompatible(int Declared, int Actual, TScriptClass* DeclaredClass, TScriptClass* ActualClass)
{
    auto in = [&](std::initializer_list<int> l) {
        for (int x : l)
            if (x == Actual)
                return true;
        return false;
    };
    if ((Declared >= 2 && Declared <= 3) || (Declared >= 16 && Declared <= 21))
        return in({ 2, 3, 12, 13, 16, 17, 18, 19, 20, 21 });
    if (Declared == 4 || Declared == 5 || Declared == 6 || Declared == 10)
        return in({ 4, 5, 6, 10, 12, 13 });
    if (Declared == 7)
        return in({ 7, 12, 13 });
    if (Declared == 12)
        return true;
    if (IsStringType(Declared))
        return in({ 8, 12, 13, 72, 74, 256, 258 });
    if (Declared == 11)
        return in({ 11, 12, 13 });
    // Classes are compared only when both are known; if either is missing, the type code alone
    // decides. A descendant may be passed for its ancestor, not the reverse.
    if (Declared == 22 || Declared == 73) {
        if (!in({ 0, 3, 22 }))
            return false;
        return !DeclaredClass || !ActualClass || ActualClass->InheritsFrom(DeclaredClass);
    }
    if (Declared == 36)
        return Actual == 22;
    // Codes matched by no case above agree only if both carry the array flag; element types are
    // not compared.
    return (Declared & stcArrayOf) && (Actual & stcArrayOf);
}

// Walks the items once, in evaluation order, keeping a type entry on S for each value the
// evaluation would hold. Besides warning, it writes ContextType and ContextClass back into
// variable and method items.
class TTypeChecker {
public:
    explicit TTypeChecker(TScriptExpression& AEx)
        : Ex(AEx)
        , P(AEx.Parser())
    {
    }

    // The entry left on top after the last item is the type of the whole expression. ResultType
    // stays untouched when the stack ends up empty.
    void Run(TQzTypeStackItem* ResultType)
    {
        auto& items = Ex.FItems;
        for (size_t i = 0; i < items.size(); ++i)
            Item(items[i], int(i));
        if (ResultType && !S.Empty())
            *ResultType = S.Top();
    }

private:
    // Without a script unit there is nowhere to collect warnings, so they are dropped.
    void Warn(const TExItem& It, const String& Msg, TQzWarningType T)
    {
        if (Ex.ScriptUnit)
            Ex.ScriptUnit->AddWarning(Msg, Ex.Line, It.ScriptPos.X, It.ScriptPos.Y, T);
    }

    void Operation(TExItem& It)
    {
        if (It.Operation == eoPlus) {
            if (S.Size() < 2) {
                Warn(It, u"Expression expected", swtError);
            } else {
                // The folded constant goes into the left entry, because the shared pop at the end
                // removes the right one: 'a' + 'b' leaves one entry holding 'ab'. If either side
                // has no known constant, the sum has none.
                TQzTypeStackItem& l = S.At(1);
                const TQzTypeStackItem& r = S.At(0);
                if ((IsNumericType(l.VarType) && IsStringType(r.VarType))
                    || (IsStringType(l.VarType) && IsNumericType(r.VarType)))
                    Warn(It, u"Addition is not applicable to string and integer", swtError);
                else if (l.VarType == stcObject || r.VarType == stcObject)
                    Warn(It, u"Addition is not applicable to objects", swtError);
                else if (l.ConstValue.IsNull() || r.ConstValue.IsNull())
                    l.ConstValue = Variant::Null();
                else
                    l.ConstValue = VarAdd(l.ConstValue, r.ConstValue);
            }
        }
        // These take one operand and give one result, so its entry stays and the depth does not
        // change.
        if (It.Operation == eoNot || It.Operation == eoRef || It.Operation == eoAddress
            || It.Operation == eoUnarMinus)
            return;
        // Other operations take one entry off, and the entry below stands for the result.
        if (S.Empty())
            Warn(It, u"Expression expected", swtError);
        else
            S.Pop();
    }

    void Variable(TExItem& It, int Index)
    {
        TExVariable* v = It.Variable;
        TQzTypeStackItem t = Typed(v->fDataType);
        if (v->fDataType == stcObject) {
            t.ClassType = v->fDataClass;
            t.MetaObject = v->FMetaObject;
        }
        It.ContextType = v->fDataType;
        It.ContextClass = v->fDataClass;
        S.Push(std::move(t));
        // The handler gets the address of the stack entry itself, which a later Push may move, so
        // it must not be kept.
        if (P.FOnExpressionCompile)
            P.FOnExpressionCompile(P, Ex, Index, &S.Top());
    }

    // The parameter check of a call of method M.
    void CheckParams(const TExItem& It, TScriptFunc& M, const std::vector<TQzTypeStackItem>& Args)
    {
        const int n = int(Args.size());
        // A negative ParamCount switches off this check and the type loop below. With
        // MinParamCount 1 and ParamCount 3, one to three arguments pass.
        if (M.ParamCount >= 0 && (n < M.MinParamCount || n > M.ParamCount)) {
            Warn(It, Format(u"Parameter count mismatch for function %s", { M.Name() + u" " + M.Declaration }),
                swtWarning);
            return;
        }
        for (int i = 0; i < n && i < M.ParamCount; ++i) {
            const TFuncParam& p = M.Params[i];
            // A parameter with type 0 is untyped and takes anything.
            if (p.ParamType && !TypesCompatible(p.ParamType, Args[size_t(i)].VarType, p.ParamClass,
                                   Args[size_t(i)].ClassType))
                Warn(It,
                    Format(u"Incompatible method %s parameter type, expected %s got %s",
                        { M.Name(), DataTypeName(p.ParamType), DataTypeName(Args[size_t(i)].VarType) }),
                    swtWarning);
        }
    }

    // Arguments come off last first and are inserted at the front, which restores call order: for
    // (a, b), b is popped, then a goes before it. Popping stops early if the stack runs out.
    void MemberCall(TExItem& It, int Index)
    {
        std::vector<TQzTypeStackItem> args;
        for (int k = 0; k < It.ParamCount && !S.Empty(); ++k)
            args.insert(args.begin(), S.Pop());
        // The item names its class, so no receiver lies on the stack.
        if (It.ScriptClass) {
            TScriptFunc* m = It.ScriptClass->FindMethod(*It.MethodName, false, true);
            if (!m)
                Warn(It, Format(u"Method %s not found in class %s", { *It.MethodName, It.ScriptClass->Declaration }),
                    swtWarning);
            else
                CheckParams(It, *m, args);
            // A constructor's result is typed as the class it is called on, not the declared
            // result class. A missing method or one without a result still pushes an unknown type,
            // so the call always leaves one entry.
            S.Push(m && m->ResultType ? Typed(m->ResultType, m->IsConstructor ? It.ScriptClass : m->ResultClass)
                                      : Typed(stcUnknown));
            return;
        }
        if (S.Empty())
            return;
        // With the arguments gone, the receiver is on top.
        TQzTypeStackItem recv = S.Top();
        if (recv.VarType == stcObject && recv.ClassType) {
            It.ContextType = stcObject;
            It.ContextClass = recv.ClassType;
            TScriptFunc* m = recv.ClassType->FindMethod(*It.MethodName, false, true);
            if (!m)
                Warn(It, Format(u"Method %s not found in class %s", { *It.MethodName, recv.ClassType->Declaration }),
                    swtWarning);
            else
                CheckParams(It, *m, args);
            // The result replaces the receiver, so later calls in a chain are checked against the
            // returned class.
            S.Pop();
            S.Push(m && m->ResultType ? Typed(m->ResultType, m->ResultClass) : Typed(stcUnknown));
            if (P.FOnExpressionCompile && !S.Empty())
                P.FOnExpressionCompile(P, Ex, Index, &S.Top());
        } else if (recv.VarType != stcObject && !(recv.VarType & stcArrayOf) && recv.VarType != 0
            && recv.VarType != 12 && recv.VarType != stcUnknown) {
            // A value that is no object can have methods only through a helper class for its type.
            // The receiver's entry stays on the stack in place of the result.
            if (!P.HelperClassOfType(recv.VarType))
                Warn(It, Format(u"No ordinal helper for type %s", { DataTypeName(recv.VarType) }), swtWarning);
        }
    }

    // Unlike MemberCall, this pushes nothing for a function without a result, and argument counts
    // and types are not checked.
    void PlainCall(TExItem& It)
    {
        auto* f = static_cast<TScriptFunc*>(It.Func);
        std::vector<TQzTypeStackItem> args;
        for (int k = 0; k < It.ParamCount && !S.Empty(); ++k)
            args.insert(args.begin(), S.Pop());
        if (!f || !f->ResultType)
            return;
        TQzTypeStackItem r = Typed(f->ResultType, f->ResultClass);
        // For the array makers the argument entries become the element types, so [1, 'a'] passed
        // as two arguments keeps 3 and 256.
        if (f->MagicFunc && (f->FunName == u"_createarray" || f->FunName == u"makearray"))
            r.ArrayTypes = std::move(args);
        S.Push(std::move(r));
    }

    void Item(TExItem& It, int Index)
    {
        if (It.ItemType == xtFunction && It.FuncType == ftFunction && !It.Func)
            Warn(It, Format(u"Function %s not found", { It.MethodName ? *It.MethodName : String() }), swtWarning);
        // Literals carry their value as a constant, which lets Operation fold them; variables push
        // Null, so a sum with a variable has no constant.
        switch (It.ItemType) {
        case xtOperation: Operation(It); break;
        case xtString:
            S.Push(Typed(256, nullptr, It.StringValue ? Variant(*It.StringValue) : Variant::Null()));
            break;
        case xtInteger: S.Push(Typed(3, nullptr, Variant(It.IntValue))); break;
        case xtInt64: S.Push(Typed(20, nullptr, Variant::FromInt64(It.Int64Value))); break;
        case xtFloat: S.Push(Typed(5, nullptr, Variant(It.FloatValue))); break;
        case xtBoolean: S.Push(Typed(11, nullptr, Variant(It.BoolValue))); break;
        case xtVar: Variable(It, Index); break;
        case xtClass: S.Push(Typed(stcClassRef, It.ScriptClass)); break;
        case xtFunction:
            if (It.FuncType != ftFunction)
                MemberCall(It, Index);
            else if (It.Func)
                PlainCall(It);
            break;
        case xtProcRef: S.Push(Typed(stcObject)); break;
        case xtStatement: S.Push(Typed(stcUnknown)); break;
        default: break;
        }
    }

    TScriptExpression& Ex;
    TQzScriptParser& P;
    TTypeStack S;
};

// Each call starts with a fresh checker and an empty stack.
void CheckTypes(TScriptExpression& Ex, TQzTypeStackItem* ResultType)
{
    TTypeChecker(Ex).Run(ResultType);
}

} // namespace qz

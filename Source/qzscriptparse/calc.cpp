// Evaluation of compiled expressions: the item walk, calls, assignment and
// the operator steps on the run stack.

#include "platform/typeinfo/typeinfo.h"
#include "qzscriptparse/parser.h"
#include "qzscriptparse/textgrowth.h"

namespace qz {

using namespace plat;

// The enum value is the index, so the names must stay in the order of TExOperation. AsString
// prints them.
const char16_t* OperationName(TExOperation Op)
{
    static const char16_t* const Names[] = {
        u"eoNone", u"eoPlus", u"eoMinus", u"eoMul", u"eoDiv", u"eoDivInt", u"eoMod", u"eoAnd", u"eoOr", u"eoXor",
        u"eoShl", u"eoShr", u"eoEq", u"eoNotEQ", u"eoAbove", u"eoAboveEq", u"eoLess", u"eoLessEq", u"eoIndex",
        u"eoIs", u"eoIn", u"eoNotIn", u"eoRange", u"eoNot", u"eoRef", u"eoAddress", u"eoUnarMinus",
    };
    return Names[Op];
}

TScriptExpression::~TScriptExpression()
{
    // Items may own functions and statements that refer to the private parser.
    FItems.clear();
    RunStack.clear();
    TempStack.clear();
}

std::unique_ptr<TScriptExpression> TScriptExpression::CreateAndParse(StringView Text)
{
    auto e = std::make_unique<TScriptExpression>();
    e->Parse(Text);
    return e;
}

// Each call builds an expression with a parser of its own and drops both afterwards, so nothing
// the text defines is there for the next call.
Variant TScriptExpression::Evaluate(StringView AExpression)
{
    return CreateAndParse(AExpression)->Calc();
}

void TScriptExpression::Parse(StringView Text)
{
    auto p = std::make_unique<TQzScriptParser>(String(Text));
    p->Next();
    ParseFrom(*p);
    if (fInternalParser)
        FItems.clear(); // a second text replaces the first: its names died with its parser
    fInternalParser = std::move(p);
}

TQzScriptParser& TScriptExpression::Parser() const
{
    if (!fParser)
        throw EQzScriptException(u"Parser not created or assigned to expression");
    return *fParser;
}

void TScriptExpression::SetOnGetVar(TQzGetSetVarEvent E)
{
    Parser().fOnGetVar = std::move(E);
}

void TScriptExpression::SetOnSetVar(TQzGetSetVarEvent E)
{
    Parser().fOnSetVar = std::move(E);
}

// An unknown name gives an empty Variant and no error; SetVar likewise ignores a name it does not
// find.
Variant TScriptExpression::GetVar(StringView VarName)
{
    if (TExVariable* v = Parser().FindVariable(VarName, false, false))
        return v->GetValue();
    return Variant();
}

void TScriptExpression::SetVar(StringView VarName, const Variant& Value)
{
    TExVariable* v = Parser().FindVariable(VarName, false, false);
    if (!v)
        return;
    const uint16_t t = Value.VType();
    // Small ordinals are widened to Integer. The quick paths below test for exactly varInteger, so
    // a variable holding a Byte or a Word would send each expression that uses it through the
    // general steps.
    if (t == varSmallint || t == varShortInt || t == varByte || t == varWord)
        v->SetValue(Variant(Value.AsInteger()));
    else
        v->SetValue(Value);
}

bool TScriptExpression::IsConstant() const
{
    // The items are in operand-first order, so one literal item is the whole value; an expression
    // with any operator has more items and is not constant here.
    if (FItems.size() != 1)
        return false;
    const TExItemType t = FItems[0].ItemType;
    return t == xtString || t == xtInteger || t == xtInt64 || t == xtFloat || t == xtBoolean;
}

bool TScriptExpression::GaveNoValue() const
{
    return FItems.size() == 1 && FItems[0].ItemType == xtStatement && FItems[0].Statement
        && FItems[0].Statement->GaveNoValue();
}

TExItem& TScriptExpression::GetItem(int AIndex)
{
    if (AIndex < 0 || AIndex >= ItemsCount())
        throw ERangeError(u"Item index out of range");
    return FItems[size_t(AIndex)];
}

// Prints the items in the order they run: the literals 2 and 3 followed by a plus come out as "2 3
// eoPlus ". Variables and calls are passed over, so the text is no full picture of the expression.
String TScriptExpression::AsString() const
{
    String r;
    for (const TExItem& it : FItems) {
        switch (it.ItemType) {
        case xtOperation: r += OperationName(it.Operation); break;
        case xtString: r += it.StringValue ? *it.StringValue : String(); break;
        case xtInteger: r += IntToStr(it.IntValue); break;
        case xtInt64: r += IntToStr(it.Int64Value); break;
        case xtFloat: r += FloatToStr(it.FloatValue); break;
        case xtBoolean: r += it.BoolValue ? u"-1" : u"0"; break;
        default: continue;
        }
        r += u' ';
    }
    return r;
}

// The order matters. Names are bound to functions first, because the integer path takes a call
// only when its Func is known. OperandsSuffice comes next, because each path selection gives up on
// a malformed expression. fCompiled is set last, so an exception on the way leaves the expression
// to be compiled again.
void TScriptExpression::Compile(TQzTypeStackItem* ResultType)
{
    if (FItems.empty())
        return;
    TQzScriptParser& p = Parser();
    for (TExItem& it : FItems) {
        if (it.ItemType != xtFunction)
            continue;
        if (it.FuncType == ftFunction && !it.Func && it.MethodName)
            it.Func = p.FindProc(*it.MethodName);
        else if (it.FuncType == ftMethod && it.MethodName && SameTextASCII(*it.MethodName, u"free")
            && p.fScriptGlobal && p.fScriptGlobal->fFreeMethod)
            it.Func = p.fScriptGlobal->fFreeMethod;
    }
    if (p.TolerantMode)
        CheckTypes(*this, ResultType);
    fMalformed = !OperandsSuffice();
    SelectIntegerPath();
    SelectFloatPath();
    SelectBoundIntegers();
    fCompiled = true;
}

void TScriptExpression::SelectBoundIntegers()
{
    // "v.Method(a, 1)": a variable, up to four Integer variables or
    // literals, and the member call taking them, as the whole value. What
    // the member is (a method, a property, a field) is found at run time.
    fBoundIntegers = false;
    // The size covers the variable, up to four arguments and the call: "v.Add(a, 1)" has four
    // items and a ParamCount of 2, which is n - 2.
    const size_t n = FItems.size();
    if (fIsAssign || fMalformed || n < 2 || n > 6 || FItems[0].ItemType != xtVar || !FItems[0].Variable)
        return;
    const TExItem& call = FItems[n - 1];
    if (call.ItemType != xtFunction || call.FuncType == ftFunction || call.ScriptClass || call.ParamCount != int(n - 2))
        return;
    // Only the kind of item is checked. What type a variable's value has may change between runs
    // and cannot be settled here.
    for (size_t i = 1; i + 1 < n; ++i) {
        const TExItem& a = FItems[i];
        if (!(a.ItemType == xtInteger || (a.ItemType == xtVar && a.Variable)))
            return;
    }
    fBoundIntegers = true;
}

bool TScriptExpression::OperandsSuffice() const
{
    // Walks the items with the stack depth alone: no step may take more
    // entries than there are (an operator without operand, as in "* 3").
    int depth = 0;
    for (const TExItem& it : FItems) {
        int need = 0, effect = 0;
        switch (it.ItemType) {
        case xtOperation:
            // An operation without a step does nothing in EvalItem, so it counts as taking and
            // giving nothing.
            if (!it.Proc)
                break;
            // Operations after eoRange in the enum are the unary ones. GenericOperatorProc relies
            // on the same order.
            need = it.Operation > eoRange ? 1 : 2;
            effect = it.Operation > eoRange ? 0 : -1;
            break;
        case xtFunction:
            // A member call also takes the object it is called on, one entry more than its
            // parameters; a call with a ScriptClass has no such entry. It leaves one result, so a
            // member call with two parameters takes 3 entries and changes the depth by -2.
            need = it.ParamCount + (it.FuncType != ftFunction && !it.ScriptClass ? 1 : 0);
            effect = 1 - need;
            if (it.ParamCount == 0 && need == 0)
                effect = 1;
            break;
        case xtNone:
        case xtBracket:
            break;
        default:
            effect = 1;
        }
        if (depth < need)
            return false;
        depth += effect;
    }
    // Entries left over are no error here; WalkFrom checks at the end of the walk that exactly one
    // remains.
    return true;
}

// --- the run stack --------------------------------------------------------------

void TScriptExpression::GrowStack(int Free)
{
    // Both vectors get the same new length, since the temporary for run stack slot i is kept at
    // TempStack[i]. Growing moves the owning pointers and not the variables, so entries of
    // RunStack that point to temporaries stay valid.
    const size_t n = RunStack.size() + size_t(std::max(Free, 64));
    RunStack.resize(n, nullptr);
    TempStack.resize(n);
}

TExVariable* TScriptExpression::NewTemp(int Index)
{
    if (size_t(Index) >= RunStack.size())
        EnsureStack(Index + 1 - RunStackCount);
    auto& t = TempStack[size_t(Index)];
    // The temporary of a slot is made the first time the slot needs one and then kept. Its old
    // value remains until it is overwritten, which lets the steps reuse a number of the same type
    // in place.
    if (!t) {
        t = std::make_unique<TExVariable>(String(), 0);
        t->fIsTemp = true;
    }
    return t.get();
}

// Gives the operand in a form the operator may overwrite. An entry that is already the slot's own
// temporary is used as it is; a script variable is copied into that temporary first, so computing
// "a + 1" never changes a.
TExVariable* TScriptExpression::DetachOperand(int Index)
{
    TExVariable* v = RunStack[size_t(Index)];
    if (v && v == TempStack[size_t(Index)].get()) {
        v->ReleaseValue();
        return v;
    }
    TExVariable* t = TempAt(Index);
    if (v)
        t->FValue = v->FValue;
    else
        t->FValue = Variant();
    return t;
}

// Forgets the pointers from From up to fTop, the highest slot used, and lowers fTop. The
// temporaries survive in TempStack. RunStackCount is not touched, so callers set it themselves.
void TScriptExpression::ClearRunStack(int From)
{
    for (int i = From; i < fTop; ++i)
        RunStack[size_t(i)] = nullptr;
    if (fTop > From)
        fTop = From;
}

// --- evaluation -------------------------------------------------------------------

Variant TScriptExpression::Calc()
{
    // In an assignment the last item is the place to store into and not a value. It is left out of
    // the walk, which computes the items before it, such as an object and an index; WalkFrom then
    // hands the last item to Assign.
    const size_t n = FItems.size() - (fIsAssign && !FItems.empty() ? 1 : 0);
    return CalcItems(0, n);
}

// Everything that must hold before a walk: the expression is compiled, the parser knows which
// expression is current, the operands are known to suffice, and the stack has room. Compile has to
// come before the fMalformed test because it computes that flag. False means the script was
// halted, and CalcItems then returns an empty value.
bool TScriptExpression::BeginCalcFully()
{
    if (!fCompiled)
        Compile(nullptr);
    TQzScriptParser& p = fParser ? *fParser : Parser();
    p.CurrentExpression = this;
    if (fMalformed)
        p.ScriptError(u"Error in expression");
    EnsureStack(64);
    // The target of an assignment runs after its value: the debugger
    // stopped (and counted the line) for the value already.
    if (!fIsAssign)
        p.CheckDebugState();
    return !p.fHalt;
}

Variant TScriptExpression::CalcItems(size_t From, size_t To)
{
    if (!BeginCalc())
        return Variant();
    // The number steps are built for the expression as a whole, so a partial range is left to the
    // walk.
    if (fIntegerOnly && From == 0 && To == FItems.size()) {
        int64_t v;
        bool b;
        if (CalcIntegers(v, b))
            return b ? Variant(v != 0) : Variant(int32_t(v));
        // CalcIntegers can fail in two ways. Normally nothing has run yet and the walk below
        // starts from the first item. After a call was made, the rest has already been computed
        // into fSpillValue; walking again would make the call, with its side effects, twice.
        if (fSpilled) {
            fSpilled = false;
            return std::move(fSpillValue);
        }
    }
    int32_t r;
    if (fBoundIntegers && From == 0 && To == FItems.size() && CallBoundIntegers(r))
        return Variant(r);
    return WalkItems(From, To);
}

bool TScriptExpression::CalcBoolean()
{
    int64_t v;
    bool b;
    switch (CalcNumber(v, b)) {
    case nrNumber: return v != 0;
    case nrGeneral: return CalcGeneral().AsBoolean();
    default: return Variant().AsBoolean();
    }
}

namespace {

// Out of the walk's own frame, which every evaluation pays for.
[[noreturn, gnu::noinline]] void NotInitialized(TQzScriptParser& P, const TExVariable& V)
{
    P.ScriptErrorFmt(u"Variable %s is not initialized", { V.Name });
}

} // namespace

// Walks the items and returns the one value they leave above Base. Base is handed in and not read
// from RunStackCount, because SpillAndWalk has operands pushed above it already when the walk
// begins.
Variant TScriptExpression::WalkFrom(size_t From, size_t To, int Base)
{
    TQzScriptParser& p = *fParser;
    const int base = Base;
    // Outside the try block, so that it is the caller's value itself and
    // not moved into it (a move copies the text's inline buffer).
    Variant r;
    try {
        for (size_t i = From; i < To; ++i) {
            // Set again for each item, because a function called by the previous one may have
            // evaluated other expressions and left one of them as current.
            p.CurrentExpression = this;
            EvalItem(FItems[i]);
        }
        if (fIsAssign && (FItems.empty() || To == FItems.size() - 1)) {
            if (FItems.empty())
                p.ScriptError(u"Variable or property expected");
            Assign(FItems.back());
        } else {
            // Exactly one entry must remain. Operands without an operator between them leave two
            // and end here.
            if (RunStackCount != base + 1)
                p.ScriptError(u"Error in expression");
            if (TExVariable* v = RunStack[size_t(base)]) {
                // A variable was pushed as itself, so its value is fetched only now.
                v->Refresh();
                if (!v->fIsTemp && !v->IsObject() && v->FValue.IsEmpty())
                    NotInitialized(p, *v);
                // A temporary gives its value away: it is rewritten before
                // it is read again.
                if (v->fIsTemp)
                    r = std::move(v->FValue);
                else
                    r = v->FValue;
            }
        }
        ClearRunStack(base);
        // The count goes back to where the walk began, so an expression evaluated in the middle of
        // another leaves the outer one's operands as they were.
        RunStackCount = base;
        return r;
    } catch (...) {
        HandleError(base);
        throw;
    }
}

// Stores a value straight into the variable of the last item, without walking anything. The caller
// must know that the last item is a variable; this is not tested here. An error is still recorded
// with this expression's line.
void TScriptExpression::AssignValue(Variant&& V)
{
    TQzScriptParser& p = Parser();
    p.CurrentExpression = this;
    if (p.fHalt)
        return;
    try {
        FItems.back().Variable->SetValue(std::move(V));
    } catch (...) {
        HandleError(RunStackCount);
        throw;
    }
}

namespace {

bool IntegerStep(TExOperation Op)
{
    // "/" and the shifts are not in the list, so an expression that holds one of them is not taken
    // by the integer path.
    switch (Op) {
    case eoPlus: case eoMinus: case eoMul: case eoDivInt: case eoMod: case eoAnd: case eoOr: case eoXor:
    case eoEq: case eoNotEQ: case eoAbove: case eoAboveEq: case eoLess: case eoLessEq: case eoNot:
    case eoUnarMinus:
        return true;
    default:
        return false;
    }
}

// x[i] on a value: the one-argument "[" member.
bool IsElementRead(const TExItem& It)
{
    return It.ItemType == xtFunction && It.FuncType == ftMethod && !It.ScriptClass && It.ParamCount == 1
        && It.MethodName && It.MethodName->size() == 1 && (*It.MethodName)[0] == u'[';
}

// What an entry of the integer path holds.
enum TNumberKind : uint8_t { nkInteger, nkBoolean, nkArray };

// A call the integer path makes itself: a function with a result, bound
// when compiled. Built-ins on the run stack may treat their entries as
// variables, so they stay with the general steps.
bool NumberCall(const TExItem& It)
{
    if (It.ItemType != xtFunction || It.FuncType != ftFunction || !It.Func)
        return false;
    const auto* f = static_cast<const TScriptFunc*>(It.Func);
    if (f->MagicFunc || f->ResultType == 0)
        return false;
    // A fraction or a text is no number of this path: the general steps
    // would take the stack over right after the call, dearer than starting
    // with them.
    switch (f->ResultType) {
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varExtended:
    case varOleStr:
    case varString:
    case varUString: return false;
    default: return true;
    }
}

// The general steps push a variable itself and read it when the entry is
// used; the integer path reads it when pushed. The two agree unless a call
// runs in between, which may change the variable: no variable entry may
// lie below the arguments of a call.
bool CallsReadNoStaleVariable(const std::vector<TExItem>& Items)
{
    // The arrays hold 32 entries; SelectIntegerPath turns away longer expressions before calling
    // this.
    bool isVar[32];
    int sp = 0;
    for (const TExItem& it : Items) {
        int pops = 0;
        if (it.ItemType == xtVar || it.ItemType == xtInteger || it.ItemType == xtBoolean) {
            pops = 0;
        } else if (it.ItemType == xtOperation) {
            pops = it.Operation == eoNot || it.Operation == eoUnarMinus ? 1 : 2;
        } else if (NumberCall(it)) {
            pops = it.ParamCount;
            // Entries below the arguments are operands that wait while the call runs. In "x +
            // f(1)" x waits and the answer is False. In "f(1) + x" x is pushed after the call, and
            // in "f(x)" it is the argument itself, so both pass.
            for (int j = 0; j < sp - pops; ++j)
                if (isVar[j])
                    return false;
        } else {
            pops = 2; // an element read
        }
        // This also proves that the operands suffice at each step, so the step loops may look at
        // v[sp - 1] and v[sp - 2] for an operation without testing sp.
        if (sp < pops)
            return false;
        sp -= pops;
        isVar[sp++] = it.ItemType == xtVar;
    }
    return true;
}

} // namespace

void TScriptExpression::SelectIntegerPath()
{
    // Variables, integer and Boolean literals, elements of arrays and the
    // operators whose Integer and Boolean results the general steps give
    // exactly.
    fIntegerOnly = false;
    fQuick = false;
    // Each item pushes at most one entry, so the limit of 32 items keeps the loops inside their
    // local arrays of 32.
    if (fIsAssign || FItems.empty() || FItems.size() > 32 || fMalformed)
        return;
    for (const TExItem& it : FItems) {
        switch (it.ItemType) {
        case xtVar:
            if (!it.Variable)
                return;
            break;
        case xtInteger:
        case xtBoolean:
            break;
        case xtOperation:
            if (!it.Proc || !IntegerStep(it.Operation))
                return;
            break;
        case xtFunction:
            if (!IsElementRead(it) && !NumberCall(it))
                return;
            break;
        default:
            return;
        }
    }
    if (!CallsReadNoStaleVariable(FItems))
        return;
    fNumberSteps.clear();
    fNumberCalls = false;
    for (const TExItem& it : FItems) {
        // A step remembers the index of its item, so that the general walk can take over at the
        // right place even after several items were joined into one step. With at most 32 items
        // the index fits in a byte.
        TNumberStep s { it.ItemType, it.Operation, it.ItemType == xtBoolean, 0, nullptr, nullptr, nullptr, nullptr, 0,
            uint8_t(&it - FItems.data()), uint8_t(&it - FItems.data()) };
        if (it.ItemType == xtVar) {
            // The step points at the variable's value, so later assignments are seen without
            // compiling again. The getter is kept as a pointer too and tested at each run, because
            // whether it is set may change after compiling.
            s.Ref = &it.Variable->FValue;
            s.Getter = it.Variable->fIsTemp ? nullptr : it.Variable->fOnGetVar;
            s.Var = it.Variable;
        } else if (NumberCall(it)) {
            s.Callee = static_cast<TScriptFunc*>(it.Func);
            s.ArgCount = it.ParamCount;
            fNumberCalls = true;
        } else if (it.ItemType == xtInteger) {
            s.Value = it.IntValue;
        } else if (it.ItemType == xtBoolean) {
            s.Value = it.BoolValue ? 1 : 0;
        }
        fNumberSteps.push_back(s);
    }
    fIntegerOnly = true;
    const auto operand = [&](size_t i) {
        return fNumberSteps[i].ItemType == xtVar || fNumberSteps[i].ItemType == xtInteger
            || fNumberSteps[i].ItemType == xtBoolean;
    };
    const auto binary = [&](size_t i) {
        return fNumberSteps[i].ItemType == xtOperation && fNumberSteps[i].Operation != eoNot
            && fNumberSteps[i].Operation != eoUnarMinus;
    };
    const auto element = [&] {
        return fNumberSteps[0].ItemType == xtVar && operand(1) && fNumberSteps[2].ItemType == xtFunction;
    };
    const size_t n = fNumberSteps.size();
    // The shapes hold no call.
    fNumberShape = fNumberCalls ? nsCalls : nsSteps;
    fNumberGetter = nullptr;
    for (const TNumberStep& st : fNumberSteps)
        if (st.Getter) {
            // A short shape tests one getter before it starts, so it is chosen only when the
            // variables that have a getter share the same one.
            if (fNumberGetter && fNumberGetter != st.Getter)
                return;
            fNumberGetter = st.Getter;
        }
    if (fNumberCalls) {
        // Arguments such as "n - 1" take one pass of the step loop.
        fCallSteps.clear();
        for (size_t i = 0; i < n; ++i) {
            fCallSteps.push_back(fNumberSteps[i]);
            if (i + 2 < n && fNumberSteps[i].ItemType == xtVar && fNumberSteps[i + 1].ItemType == xtInteger
                && binary(i + 2)) {
                // Three items become one step: for "n - 1" it holds the variable, the literal 1
                // and the minus. xtBracket serves as the mark, since the item loop above rejects
                // expressions that contain a real one.
                TNumberStep& f = fCallSteps.back();
                f.ItemType = xtBracket;
                f.Operation = fNumberSteps[i + 2].Operation;
                f.Value = fNumberSteps[i + 1].Value;
                i += 2;
                // "f(n - 1)": the call follows in the same step.
                if (i + 1 < n && fNumberSteps[i + 1].ItemType == xtFunction && fNumberSteps[i + 1].Callee
                    && fNumberSteps[i + 1].ArgCount == 1) {
                    // With the call joined too, "f(n - 1)" is a single step. Its Item stays 0,
                    // where n is, and CallItem becomes 3, where f is: a failure before the call
                    // resumes at the variable, one after it resumes behind the call.
                    f.Callee = fNumberSteps[i + 1].Callee;
                    f.ArgCount = 1;
                    f.CallItem = fNumberSteps[i + 1].Item;
                    ++i;
                }
            }
        }
        return;
    }
    // The shapes are told by length and position. "a[i] + y" has the items a, i, the element read,
    // y and the plus, so the element is at 0 to 2, the other operand at 3 and the operator at 4.
    if (n == 1 && operand(0))
        fNumberShape = fNumberSteps[0].ItemType == xtVar ? nsValue : nsLiteral;
    else if (n == 3 && operand(0) && operand(1) && binary(2))
        fNumberShape = nsBinary;
    else if (n == 3 && element())
        fNumberShape = nsElement;
    else if (n == 5 && element() && operand(3) && binary(4))
        fNumberShape = nsElementBinary;
    if (fNumberShape == nsSteps)
        return;
    int literals = 0;
    // Literals are put into Variants of the expression, so that a quick operand is a pointer to a
    // value whether it came from a variable or from the text. At most two are needed: both sides
    // of a binary operation, or an index and a right operand.
    const auto value = [&](size_t i) {
        const TNumberStep& st = fNumberSteps[i];
        if (st.ItemType == xtVar)
            return st.Ref;
        Variant& l = fQuickLiterals[literals++];
        l = st.IsBool ? Variant(st.Value != 0) : Variant(st.Value);
        return const_cast<const Variant*>(&l);
    };
    fQuickOp = eoNone;
    fQuickI = fQuickY = nullptr;
    if (fNumberShape == nsLiteral || fNumberShape == nsValue) {
        fQuickX = value(0);
    } else if (fNumberShape == nsBinary) {
        fQuickX = value(0);
        fQuickY = value(1);
        fQuickOp = fNumberSteps[2].Operation;
    } else {
        fQuickX = fNumberSteps[0].Ref;
        fQuickI = value(1);
        if (fNumberShape == nsElementBinary) {
            fQuickY = value(3);
            fQuickOp = fNumberSteps[4].Operation;
        }
    }
    fQuick = true;
}

namespace {

// An Integer or Boolean value as a number and its kind (False: another type).
[[gnu::always_inline]] inline bool ValueAsNumber(const Variant& X, int64_t& V, TNumberKind& K)
{
    // Only these two exact types pass. A Byte, an Int64 or a Double sends the work to the general
    // steps, which know how to mix them.
    const uint16_t t = X.VType();
    if (t == varInteger)
        K = nkInteger;
    else if (t == varBoolean)
        K = nkBoolean;
    else
        return false;
    V = X.RawInt();
    return true;
}

// A variable or literal of the integer path as a number and its kind;
// False for a value of another type or a variable a host getter answers.
[[gnu::always_inline]] inline bool LoadNumber(const TScriptExpression::TNumberStep& S, int64_t& V, TNumberKind& K, bool AskGetter = true)
{
    if (S.ItemType != xtVar) {
        V = S.Value;
        K = S.IsBool ? nkBoolean : nkInteger;
        return true;
    }
    // The short shapes pass AskGetter as False because CalcIntegers has tested their common getter
    // once for the whole expression.
    if (AskGetter && S.Getter && *S.Getter)
        return false;
    return ValueAsNumber(*S.Ref, V, K);
}

// The element Array[Index] as a number and its kind (False: no array, an
// index out of bounds or an element of another type).
[[gnu::always_inline]] inline bool LoadElement(const Variant& Array, int64_t Index, int64_t& V, TNumberKind& K)
{
    const Variant* e = Array.ElementOrNull(int32_t(Index));
    return e && ValueAsNumber(*e, V, K);
}

// X op Y into X, as the general steps compute it for Integer and Boolean
// operands (False: the general steps' work, or their error).
[[gnu::always_inline]] inline bool NumberBinary(TExOperation Op, int64_t& X, TNumberKind& XK, int64_t Y, TNumberKind YK)
{
    // Operands of different kinds, such as an Integer and a Boolean, are left to the general
    // steps, and so is an array that was not indexed.
    if (XK != YK || XK == nkArray)
        return false;
    if (XK == nkBoolean) {
        switch (Op) {
        case eoAnd: X = X && Y; return true;
        case eoOr: X = X || Y; return true;
        case eoXor: X = (X != 0) != (Y != 0); return true;
        case eoEq: X = X == Y; return true;
        case eoNotEQ: X = X != Y; return true;
        default: return false;
        }
    }
    switch (Op) {
    // Computed on unsigned 32-bit numbers, so a result outside the Integer range wraps and does
    // not widen: 2147483647 + 1 gives -2147483648, as in OpPlus.
    case eoPlus: X = int32_t(uint32_t(X) + uint32_t(Y)); return true;
    case eoMinus: X = int32_t(uint32_t(X) - uint32_t(Y)); return true;
    case eoMul: X = int32_t(uint32_t(X) * uint32_t(Y)); return true;
    case eoDivInt:
    case eoMod:
        // Both cases are the general steps' business: a zero divisor is an error there, and
        // -2147483648 div -1 would be 2147483648, which no Integer holds.
        if (Y == 0 || (X == INT32_MIN && Y == -1))
            return false;
        X = Op == eoDivInt ? X / Y : X % Y;
        return true;
    case eoAnd: X = X & Y; return true;
    case eoOr: X = X | Y; return true;
    case eoXor: X = X ^ Y; return true;
    case eoEq: X = X == Y; XK = nkBoolean; return true;
    case eoNotEQ: X = X != Y; XK = nkBoolean; return true;
    case eoAbove: X = X > Y; XK = nkBoolean; return true;
    case eoAboveEq: X = X >= Y; XK = nkBoolean; return true;
    case eoLess: X = X < Y; XK = nkBoolean; return true;
    case eoLessEq: X = X <= Y; XK = nkBoolean; return true;
    default: return false;
    }
}

// A scalar's value from its type and bits, as a call gave them.
Variant RebuiltScalar(uint16_t Type, int64_t Bits)
{
    Variant v;
    v.Retype(Type);
    v.SetRawInt(Bits);
    return v;
}

[[gnu::always_inline]] inline bool NumberResult(int64_t X, TNumberKind K, int64_t& V, bool& IsBool)
{
    // An array left as the final entry is no number; the caller then falls back.
    if (K == nkArray)
        return false;
    IsBool = K == nkBoolean;
    V = IsBool ? int64_t(X != 0) : int64_t(int32_t(X));
    return true;
}

} // namespace

// Hands a half-finished integer run over to the general walk. The entries computed so far are
// pushed on the run stack, variables as themselves and numbers in temporaries, followed by Extra,
// a call's result that was no number. The walk goes on at item From, and its value is left in
// fSpillValue with fSpilled set. An array entry comes from a variable and has its Refs entry, so K
// needs to tell only Boolean from Integer.
void TScriptExpression::SpillAndWalk(
    size_t From, int Count, const int64_t* V, const uint8_t* K, TExVariable* const* Refs, const Variant* Extra)
{
    const int base = RunStackCount;
    EnsureStack(Count + 1);
    for (int j = 0; j < Count; ++j) {
        if (Refs[j])
            PushVar(Refs[j]);
        else
            PushTemp()->FValue = K[j] == nkBoolean ? Variant(V[j] != 0) : Variant(int32_t(V[j]));
    }
    if (Extra)
        PushTemp()->FValue = *Extra;
    fSpillValue = WalkFrom(From, FItems.size(), base);
    fSpilled = true;
}

// Runs the steps of an expression that calls script functions. Until the first call it can give up
// at no cost, as nothing has changed yet. After a call the work done must be kept, so fallBack
// spills the entries and lets the general steps finish. False therefore means either "start over"
// or "done, see fSpilled", which CalcItems tells apart.
[[gnu::noinline]] bool TScriptExpression::CalcWithCalls(int64_t& V, bool& IsBool)
{
    int64_t v[32];
    const Variant* arr[32];
    TNumberKind k[32];
    // The variable of an entry that is one, pushed as itself when the
    // general steps take over.
    TExVariable* refs[32];
    int sp = 0;
    bool called = false;
    const TNumberStep* const steps = fCallSteps.data();
    const TNumberStep* const end = steps + fCallSteps.size();
    const auto fallBack = [&](size_t From, const Variant* Extra) {
        // Before any call the general steps start again; after one they go
        // on from here.
        if (called)
            SpillAndWalk(From, sp, v, reinterpret_cast<const uint8_t*>(k), refs, Extra);
        return false;
    };
    for (const TNumberStep* step = steps; step != end; ++step) {
        const TNumberStep& it = *step;
        const size_t i = it.Item;
        switch (it.ItemType) {
        case xtVar:
            if (!LoadNumber(it, v[sp], k[sp])) {
                // A variable that holds an array is kept by address for the element read that
                // follows; any other value that is no number ends this path.
                if ((it.Getter && *it.Getter) || !it.Ref->IsArray())
                    return fallBack(i, nullptr);
                k[sp] = nkArray;
                arr[sp] = it.Ref;
            }
            refs[sp++] = it.Var;
            break;
        case xtInteger:
        case xtBoolean:
            k[sp] = it.IsBool ? nkBoolean : nkInteger;
            refs[sp] = nullptr;
            v[sp++] = it.Value;
            break;
        case xtBracket:
            // Anything but a number the operator takes goes the general way
            // from the variable on, which nothing has read yet.
            if ((it.Getter && *it.Getter) || !ValueAsNumber(*it.Ref, v[sp], k[sp])
                || !NumberBinary(it.Operation, v[sp], k[sp], it.Value, nkInteger))
                return fallBack(i, nullptr);
            // The entry is now a computed number and no longer the variable, so it is marked as
            // having none; a spill would otherwise push the variable's old value.
            refs[sp++] = nullptr;
            if (!it.Callee)
                break;
            [[fallthrough]]; // the call whose argument this is
        case xtFunction:
            if (it.Callee) {
                const int m = it.ArgCount;
                const int base = RunStackCount;
                // The base is taken before arguments are pushed, so that the stack can be put back
                // to it after the call or after an error. The entries of this path live in local
                // arrays, which lets a recursive call run the same expression again.
                TScriptFunc* f = it.Callee;
                // Numbers of the parameters' own types go in as numbers;
                // anything else as the general steps pass it.
                bool numbers = f->TakesNumbers(m);
                int64_t args[32];
                if (it.ItemType == xtBracket) {
                    // The one argument, just computed: an Integer, or a
                    // Boolean from a comparison.
                    const bool b = k[sp - 1] == nkBoolean;
                    // The test is short-circuited on purpose: Params[0] is looked at only when
                    // TakesNumbers accepted one argument.
                    numbers = numbers && f->Params[0].ParamType == (b ? varBoolean : varInteger);
                    args[0] = b ? int64_t(v[sp - 1] != 0) : int64_t(int32_t(v[sp - 1]));
                } else {
                    // One argument whose kind differs from its parameter's type is enough to send
                    // the whole call the general way, where the values are passed as variables.
                    for (int j = 0; j < m && numbers; ++j) {
                        const uint16_t pt = f->Params[j].ParamType;
                        const TNumberKind kj = k[sp - m + j];
                        const int64_t x = v[sp - m + j];
                        numbers = (kj == nkInteger && pt == varInteger) || (kj == nkBoolean && pt == varBoolean);
                        args[j] = kj == nkBoolean ? int64_t(x != 0) : int64_t(int32_t(x));
                    }
                }
                // A scalar result comes back as its type and bits; a value
                // (any result of the general call) in res.
                std::optional<Variant> res;
                uint16_t t = varEmpty;
                int64_t bits = 0;
                bool scalar = false; // else the result is in res
                if (numbers) {
                    try {
                        const TScriptFunc::TNumberResult r = f->RunWithNumbers(*fParser, RunStack, args, res);
                        t = r.Type;
                        bits = r.Bits;
                        scalar = t != TScriptFunc::TNumberResult::kInRes;
                    } catch (...) {
                        HandleError(base);
                        throw;
                    }
                    // The callee evaluated expressions of its own; errors raised from here on
                    // belong to this one again.
                    fParser->CurrentExpression = this;
                } else {
                    // As the general steps pass them: a variable itself, a
                    // computed value in a temporary.
                    EnsureStack(m + 1);
                    for (int j = sp - m; j < sp; ++j) {
                        if (refs[j]) {
                            PushVar(refs[j]);
                        } else {
                            TExVariable* t = PushTemp();
                            // A temporary that already holds an Integer takes the new number in
                            // place, without building a Variant.
                            if (k[j] == nkInteger && t->FValue.VType() == varInteger)
                                t->FValue.SetRawInt(int32_t(v[j]));
                            else
                                t->FValue = k[j] == nkBoolean ? Variant(v[j] != 0) : Variant(int32_t(v[j]));
                        }
                    }
                    try {
                        // The arguments are the top m entries, so the last of them is at
                        // RunStackCount - 1.
                        f->Run(*fParser, nullptr, RunStack, RunStackCount - 1, m, res.emplace());
                    } catch (...) {
                        HandleError(base);
                        throw;
                    }
                    ClearRunStack(base);
                    RunStackCount = base;
                    fParser->CurrentExpression = this;
                }
                // From here on a failure may not restart the expression: the function has run and
                // would run a second time.
                called = true;
                sp -= m;
                if (!scalar) {
                    t = res->VType();
                    bits = res->RawInt();
                }
                // The function gave something else, such as a text from a variant result. It
                // becomes the extra top entry, and the walk resumes with the item after the call.
                // The arguments are already taken off by sp -= m, so they are not spilled.
                if (t != varInteger && t != varBoolean) {
                    if (!res)
                        res.emplace(RebuiltScalar(t, bits));
                    return fallBack(size_t(it.CallItem) + 1, &*res);
                }
                k[sp] = t == varInteger ? nkInteger : nkBoolean;
                v[sp] = t == varInteger ? int64_t(int32_t(bits)) : int64_t(bits != 0);
                refs[sp++] = nullptr;
                break;
            }
            // an element read
            if (sp < 2 || k[sp - 1] != nkInteger || k[sp - 2] != nkArray)
                return fallBack(i, nullptr);
            if (!LoadElement(*arr[sp - 2], v[sp - 1], v[sp - 2], k[sp - 2]))
                return fallBack(i, nullptr);
            refs[sp - 2] = nullptr;
            --sp;
            break;
        default: { // an operation
            const TExOperation op = it.Operation;
            if (op == eoNot || op == eoUnarMinus) {
                int64_t& a = v[sp - 1];
                // The negative of -2147483648 fits no Integer, and a negated Boolean is no case of
                // this path; both go to the general steps, as does an array.
                if (k[sp - 1] == nkArray || (op == eoUnarMinus && (k[sp - 1] == nkBoolean || a == INT32_MIN)))
                    return fallBack(i, nullptr);
                if (op == eoNot)
                    a = k[sp - 1] == nkBoolean ? !a : ~a;
                else
                    a = -a;
                // The entry changed, so it no longer stands for the variable it may have come
                // from.
                refs[sp - 1] = nullptr;
                break;
            }
            if (!NumberBinary(op, v[sp - 2], k[sp - 2], v[sp - 1], k[sp - 1]))
                return fallBack(i, nullptr);
            refs[sp - 2] = nullptr;
            --sp;
        }
        }
    }
    if (sp == 1 && NumberResult(v[0], k[0], V, IsBool))
        return true;
    // Starting at the end leaves no items to run: if a call was made, the walk only checks that
    // one entry is left and returns its value.
    return fallBack(FItems.size(), nullptr);
}

void TScriptExpression::SelectFloatPath()
{
    fFloatOnly = false;
    fFloatSteps.clear();
    fFloatPlan.clear();
    fFloatInputs.clear();
    // The steps name the variables but not their types. Resetting the state makes CalcFloat plan
    // at the first run, when the types are known.
    fFloatPlanState = fpNone;
    // The integer path's expressions too: their variables may hold Doubles.
    if (fIsAssign || FItems.empty() || FItems.size() > 32 || fMalformed)
        return;
    bool real = false;
    for (const TExItem& it : FItems) {
        TFloatStep s { it.ItemType, it.Operation, 0, nullptr, nullptr };
        switch (it.ItemType) {
        case xtVar:
            if (!it.Variable)
                return;
            s.Ref = &it.Variable->FValue;
            s.Getter = it.Variable->fIsTemp ? nullptr : it.Variable->fOnGetVar;
            break;
        case xtFloat:
            s.Value = it.FloatValue;
            real = true;
            break;
        case xtInteger:
            // An Integer literal is kept as a double, which holds each 32-bit number exactly. The
            // item type stays with the step, so PlanFloat still knows it was an Integer.
            s.Value = it.IntValue;
            break;
        case xtOperation:
            switch (it.Operation) {
            case eoPlus: case eoMinus: case eoMul: case eoDiv: case eoAnd: case eoOr: case eoEq: case eoNotEQ:
            case eoAbove: case eoAboveEq: case eoLess: case eoLessEq:
                break;
            default:
                return;
            }
            if (!it.Proc)
                return;
            break;
        default:
            return;
        }
        fFloatSteps.push_back(s);
    }
    // A real literal alone is the general steps' constant; a variable
    // alone is a copy the path makes when it holds a Double.
    fFloatOnly = !(real && fFloatSteps.size() == 1);
}

void TScriptExpression::PlanFloat() const
{
    // The kinds the steps give for the variables' present types: an
    // arithmetic operation on two Integers, whose result the general steps
    // give as an Integer (wrapped), is theirs; with a Double on either side
    // "+ - * /" give the IEEE operation on both as doubles. Comparisons of
    // numbers and "and", "or" of their Booleans give what the general steps
    // give. A shape the path does not take fails for these types.
    fFloatPlan.clear();
    fFloatInputs.clear();
    // Failure is set first, so the early returns below all leave a plan that CalcFloat refuses to
    // run.
    fFloatPlanState = fpFails;
    TFloatKind k[32];
    int sp = 0;
    for (const TFloatStep& it : fFloatSteps) {
        TFloatOp op { fcLiteral, fsStack, it.Value, nullptr };
        switch (it.ItemType) {
        case xtFloat:
        case xtInteger:
            k[sp++] = it.ItemType == xtInteger ? fkInteger : fkDouble;
            break;
        case xtVar: {
            const uint16_t t = it.Ref->VType();
            // Recorded before the type is judged, so that the variable that made the plan fail is
            // watched as well: once it holds another type, CalcFloat plans again.
            fFloatInputs.push_back({ it.Ref, it.Getter, t });
            if (it.Getter && *it.Getter)
                return;
            if (t == plat::varDouble)
                op.Code = fcDouble, k[sp] = fkDouble;
            else if (t == plat::varInteger)
                op.Code = fcInteger, k[sp] = fkInteger;
            else
                return;
            op.Ref = it.Ref;
            ++sp;
            break;
        }
        default: {
            if (sp < 2)
                return;
            --sp;
            TFloatKind& ka = k[sp - 1];
            const TFloatKind kb = k[sp];
            const TExOperation o = it.Operation;
            if (o == eoAnd || o == eoOr) {
                if (ka != fkBoolean || kb != fkBoolean)
                    return;
                op.Code = o == eoAnd ? fcAnd : fcOr;
                break;
            }
            if (ka == fkBoolean || kb == fkBoolean)
                return;
            // The comparisons come after the arithmetic and logical operations in the enum, so one
            // test separates them.
            if (o >= eoEq) {
                switch (o) {
                case eoEq: op.Code = fcEq; break;
                case eoNotEQ: op.Code = fcNotEq; break;
                case eoAbove: op.Code = fcAbove; break;
                case eoAboveEq: op.Code = fcAboveEq; break;
                case eoLess: op.Code = fcLess; break;
                default: op.Code = fcLessEq; break;
                }
                ka = fkBoolean;
                break;
            }
            // Two Integers are refused for each of the four operations: 2147483647 + 1 must wrap
            // as an Integer, while doubles would give 2147483648.
            if (ka == fkInteger && kb == fkInteger)
                return;
            switch (o) {
            case eoPlus: op.Code = fcAdd; break;
            case eoMinus: op.Code = fcSub; break;
            case eoMul: op.Code = fcMul; break;
            default: op.Code = fcDiv; break;
            }
            ka = fkDouble;
        }
        }
        // An operation takes the push just before it as its right operand.
        if (op.Code >= fcAdd && op.Code <= fcLessEq && !fFloatPlan.empty() && fFloatPlan.back().Code <= fcInteger) {
            // "x * 2.0" is planned as a push of x and a multiplication that carries the 2.0, two
            // steps where there were three. In "a * (b + c)" the multiplication finds an addition
            // before it and not a push, so its right operand comes from the stack.
            const TFloatOp push = fFloatPlan.back();
            fFloatPlan.pop_back();
            op.Right = push.Code == fcLiteral ? fsLiteral : push.Code == fcDouble ? fsDouble : fsInteger;
            op.Value = push.Value;
            op.Ref = push.Ref;
        }
        fFloatPlan.push_back(op);
    }
    // Anything but one remaining entry is no complete expression; the plan stays marked as
    // failing.
    if (sp != 1)
        return;
    fFloatPlanKind = k[0];
    fFloatPlanState = fpRuns;
}

// Runs the plan on doubles, with Booleans as 1.0 and 0.0. It trusts the types PlanFloat saw and
// reads the values raw, so CalcFloat has to check them first. The plan makes no calls and changes
// no variable, so a run given up halfway can simply be repeated by the general steps.
bool TScriptExpression::RunFloatPlan(double& V) const
{
    double v[32];
    int sp = 0;
    for (const TFloatOp& op : fFloatPlan) {
        if (op.Code <= fcInteger) {
            v[sp++] = op.Code == fcLiteral ? op.Value
                : op.Code == fcDouble      ? op.Ref->RawDouble()
                                           : double(int32_t(op.Ref->RawInt()));
            continue;
        }
        double b;
        switch (op.Right) {
        // The right operand was pushed last and comes off the stack; the left one below it is
        // overwritten with the result.
        case fsStack: b = v[--sp]; break;
        case fsLiteral: b = op.Value; break;
        case fsDouble: b = op.Ref->RawDouble(); break;
        default: b = int32_t(op.Ref->RawInt()); break;
        }
        double& a = v[sp - 1];
        switch (op.Code) {
        case fcAdd: a += b; break;
        case fcSub: a -= b; break;
        case fcMul: a *= b; break;
        case fcDiv:
            // A zero divisor takes the checked path, which raises.
            if (b == 0)
                return false;
            a /= b;
            break;
        case fcAnd: a = double(a != 0 && b != 0); break;
        case fcOr: a = double(a != 0 || b != 0); break;
        default: {
            // NaN compares as the general steps decide.
            if (a != a || b != b)
                return false;
            bool r;
            switch (op.Code) {
            case fcEq: r = a == b; break;
            case fcNotEq: r = a != b; break;
            case fcAbove: r = a > b; break;
            case fcAboveEq: r = a >= b; break;
            case fcLess: r = a < b; break;
            default: r = a <= b; break;
            }
            a = r;
        }
        }
    }
    V = v[0];
    return true;
}

// Reuses the plan as long as each recorded variable still holds the type it was planned for and no
// host getter answers for it. If a loop variable turns from Integer to Double, the next run plans
// again. A plan that failed is kept too, so an unsuitable expression costs only this comparison.
bool TScriptExpression::CalcFloat(double& V, TFloatKind& Kind) const
{
    bool same = fFloatPlanState != fpNone;
    for (const TFloatInput& in : fFloatInputs)
        if (in.Ref->VType() != in.Type || (in.Getter && *in.Getter)) {
            same = false;
            break;
        }
    if (!same)
        PlanFloat();
    if (fFloatPlanState != fpRuns || !RunFloatPlan(V))
        return false;
    Kind = fFloatPlanKind;
    return true;
}

bool TScriptExpression::CalcDouble(double& V) const
{
    TFloatKind k;
    // A comparison also runs on doubles, but its result is a Boolean and is refused here;
    // CalcFloatCondition accepts just that kind.
    return CalcFloat(V, k) && k == fkDouble;
}

bool TScriptExpression::CalcFloatCondition(bool& B) const
{
    double v;
    TFloatKind k;
    if (!CalcFloat(v, k) || k != fkBoolean)
        return false;
    B = v != 0;
    return true;
}

// Computes the whole expression on plain numbers, or answers False to leave it to the general
// steps. The shapes without calls only read, so False means that nothing has happened. With calls
// the answer comes from CalcWithCalls, which may have finished the work by a spill.
bool TScriptExpression::CalcIntegers(int64_t& V, bool& IsBool)
{
    // The shapes most expressions have run without the step loop: a
    // value, "x op y", "a[i]" and "a[i] op y".
    const TNumberStep* st = fNumberSteps.data();
    int64_t x, y;
    TNumberKind xk, yk;
    // A value the host answers leaves the work to the general steps.
    if (fNumberShape != nsSteps && fNumberGetter && *fNumberGetter)
        return false;
    switch (fNumberShape) {
    case nsLiteral:
    case nsValue:
        return LoadNumber(st[0], x, xk, false) && NumberResult(x, xk, V, IsBool);
    case nsBinary:
        // Each part of the chain can fail and ends it: for "i < 10" the value of i, the literal,
        // the comparison and the final conversion are tried in turn. V and IsBool are written only
        // by the last part.
        return LoadNumber(st[0], x, xk, false) && LoadNumber(st[1], y, yk, false)
            && NumberBinary(st[2].Operation, x, xk, y, yk) && NumberResult(x, xk, V, IsBool);
    case nsElement:
    case nsElementBinary: {
        if (!st[0].Ref->IsArray())
            return false;
        int64_t i;
        TNumberKind ik;
        // The index has to be an Integer; a Boolean index and one outside the array's bounds both
        // leave the read, and any error it raises, to the general steps.
        if (!LoadNumber(st[1], i, ik, false) || ik != nkInteger || !LoadElement(*st[0].Ref, i, x, xk))
            return false;
        if (fNumberShape == nsElementBinary
            && !(LoadNumber(st[3], y, yk, false) && NumberBinary(st[4].Operation, x, xk, y, yk)))
            return false;
        return NumberResult(x, xk, V, IsBool);
    }
    default:
        break;
    }
    if (fNumberShape == nsCalls)
        return CalcWithCalls(V, IsBool);
    // Values as 64-bit numbers with their kind (an array by its address);
    // any other value, an index out of bounds or a result the general steps
    // would widen leaves the work to them, which give the error if any.
    int64_t v[32];
    const Variant* arr[32];
    TNumberKind k[32];
    int sp = 0;
    for (const TNumberStep& it : fNumberSteps) {
        switch (it.ItemType) {
        case xtVar:
            if (!LoadNumber(it, v[sp], k[sp])) {
                if ((it.Getter && *it.Getter) || !it.Ref->IsArray())
                    return false;
                k[sp] = nkArray;
                arr[sp] = it.Ref;
            }
            ++sp;
            break;
        case xtInteger:
        case xtBoolean:
            k[sp] = it.IsBool ? nkBoolean : nkInteger;
            v[sp++] = it.Value;
            break;
        case xtFunction: // an element read
            if (sp < 2 || k[sp - 1] != nkInteger || k[sp - 2] != nkArray)
                return false;
            sp -= 2;
            // The index is at sp + 1 and the array at sp; the element replaces the array's entry.
            if (!LoadElement(*arr[sp], v[sp + 1], v[sp], k[sp]))
                return false;
            ++sp;
            break;
        default: { // an operation
            const TExOperation op = it.Operation;
            if (op == eoNot || op == eoUnarMinus) {
                int64_t& a = v[sp - 1];
                if (k[sp - 1] == nkArray)
                    return false;
                if (op == eoNot)
                    a = k[sp - 1] == nkBoolean ? !a : ~a;
                else if (k[sp - 1] == nkBoolean || a == INT32_MIN)
                    return false;
                else
                    a = -a;
                break;
            }
            --sp;
            if (!NumberBinary(op, v[sp - 1], k[sp - 1], v[sp], k[sp]))
                return false;
        }
        }
    }
    return sp == 1 && NumberResult(v[0], k[0], V, IsBool);
}

// Must be called from inside a catch block, as it passes on the exception being handled. It takes
// the stack back to Base; the caller rethrows.
void TScriptExpression::HandleError(int Base)
{
    ClearRunStack(Base);
    RunStackCount = Base;
    if (!fParser)
        return;
    // The innermost failing expression sets the line. When the exception passes through enclosing
    // expressions, their handlers find it set and leave it.
    if (fParser->ExceptionLine == 0)
        fParser->ExceptionLine = Line;
    fParser->ExceptionStop(std::current_exception());
}

namespace {

// The items that make a value of their own (texts, 64-bit, real and
// Boolean literals, classes, procedure references, inline statements),
// apart from the common items: their values' clean-up then stays out of
// the frame every item pays for.
[[gnu::noinline]] void PushValueItem(TScriptExpression& Ex, TExItem& It)
{
    // TempAt of the next slot is the push (the stack grows as needed).
    TExVariable* t = Ex.TempAt(Ex.RunStackCount++);
    switch (It.ItemType) {
    case xtString:
        // An item without a text gives Null and not an empty string.
        if (It.StringValue)
            t->FValue = Variant(*It.StringValue);
        else
            t->FValue = Variant::Null();
        break;
    case xtInteger:
        t->FValue = Variant(It.IntValue);
        break;
    case xtInt64: {
        const int64_t v = It.Int64Value;
        // The literal takes the narrowest type this path knows: 5 is an Integer, 3000000000 a
        // LongWord, 5000000000 an Int64. Negative ones stay Int64 whatever their size.
        if (v >= 0 && v <= INT32_MAX)
            t->FValue = Variant(int32_t(v));
        else if (v > INT32_MAX && v <= int64_t(UINT32_MAX))
            t->FValue = Variant::FromLongWord(uint32_t(v));
        else
            t->FValue = Variant::FromInt64(v);
        break;
    }
    case xtFloat:
        if (t->FValue.VType() == varDouble)
            t->FValue.SetRawDouble(It.FloatValue);
        else
            t->FValue = Variant(It.FloatValue);
        break;
    case xtBoolean:
        t->FValue = Variant(It.BoolValue);
        break;
    case xtClass:
        t->FValue = ObjectToVariant(It.ScriptClass);
        break;
    case xtProcRef:
        t->FValue = ObjectToVariant(It.SF);
        break;
    case xtStatement:
        // The slot may still hold the value of an earlier run; cleared first, it stays empty when
        // the statement gives nothing.
        t->FValue = Variant();
        It.Statement->Calc(*t);
        break;
    default:
        break;
    }
}

} // namespace

// Runs one item against the run stack. Operands add an entry, operators and calls take theirs and
// leave the result in the lowest slot they used. The walk depends on that, as it counts the
// entries at the end.
void TScriptExpression::EvalItem(TExItem& It)
{
    switch (It.ItemType) {
    case xtOperation:
        if (It.Proc)
            (this->*It.Proc)(It.Operation);
        break;
    case xtInteger:
        // The size is tested first because TempAt may grow the stack; growing is left to
        // PushValueItem, off this short path.
        if (RunStackCount < int(RunStack.size())) {
            // The slot's temporary usually held an Integer the last time.
            TExVariable* t = TempAt(RunStackCount);
            if (t->FValue.VType() == varInteger) {
                ++RunStackCount;
                t->FValue.SetRawInt(It.IntValue);
                break;
            }
        }
        PushValueItem(*this, It);
        break;
    case xtVar:
        // The variable itself is pushed, not its value. A var parameter can then change it, and
        // its value is read when an operator uses it.
        PushVar(It.Variable);
        break;
    case xtFunction:
        if (It.FuncType != ftFunction) {
            CallMember(It);
        } else if (It.Func) {
            CallFunctionItem(It, static_cast<TScriptFunc*>(It.Func));
        } else {
            CallByName(It);
        }
        break;
    case xtNone:
    case xtBracket:
        break;
    default:
        PushValueItem(*this, It);
    }
}

void TScriptExpression::CallFunctionItem(TExItem& It, TScriptFunc* F)
{
    if (!F)
        AssertFailure(u"Source\\qzscriptparse", __LINE__);
    const int n = It.ParamCount;
    Variant res;
    F->Run(*fParser, nullptr, RunStack, RunStackCount - 1, n, res);
    // The result takes the place of the first argument. With 5 entries and 2 arguments these are
    // in slots 3 and 4, the result goes to slot 3 and 4 entries remain. Without arguments the
    // position is a new slot, which may first need room.
    const int pos = RunStackCount - n;
    if (pos >= int(RunStack.size()))
        EnsureStack(64);
    if (!res.IsEmpty() || F->ResultType != 0)
        TempAt(pos)->FValue = std::move(res);
    RunStackCount = pos + 1;
    // TempAt is skipped for a procedure without a result, so the mark is raised here to keep the
    // slot within what ClearRunStack clears.
    if (RunStackCount > fTop)
        fTop = RunStackCount;
}

// Serves a call that found no function when compiled. A variable holding a function object comes
// first, as a procedure reference does, then a class name used as a cast. A variable that holds no
// object does not end the search, but one with another kind of object is an error.
void TScriptExpression::CallByName(TExItem& It)
{
    const String name = It.MethodName ? *It.MethodName : String();
    if (TExVariable* v = fParser->FindVariable(name, false, false)) {
        v->Refresh();
        if (v->FValue.IsObject()) {
            auto* f = dynamic_cast<TScriptFunc*>(VariantToObject(v->FValue));
            if (!f)
                fParser->ScriptErrorFmt(u"Function %s not found", { name });
            CallFunctionItem(It, f);
            return;
        }
    }
    if (fParser->FindClassByName(name)) {
        const int n = It.ParamCount;
        plat::TObject* obj = nullptr;
        if (n > 0)
            obj = RunStack[size_t(RunStackCount - 1)]->AsObject();
        else
            throw EQzScriptException(u"Object instance expected");
        // A cast hands the object on: the entry of the argument is replaced by a reference to the
        // same object.
        const int pos = RunStackCount - n;
        TempAt(pos)->FValue = ObjectToVariant(obj);
        RunStackCount = pos + 1;
        return;
    }
    fParser->ScriptErrorFmt(u"Function %s not found", { name });
}

// Stores AssignVar, which must be set before the target is evaluated. fAssignOperation turns the
// store into "+=", "-=", "*=" or "/="; any other operation is a plain assignment.
void TScriptExpression::Assign(TExItem& Target)
{
    if (Target.ItemType == xtVar) {
        TExVariable* v = Target.Variable;
        switch (fAssignOperation) {
        case eoPlus:
            v->Refresh();
            // Text grows in place: "s += x" in a loop stays linear.
            if (v->FValue.VType() == varUString && AssignVar.VType() == varUString && !v->IsRecord
                && (v->fDataType == 0 || v->fDataType == varUString)) {
                // The text is changed inside the variable without SetValue, so NotifySet has to
                // report the change. A variable whose fDataType is neither 0 nor text takes the
                // ordinary way below.
                AppendText(v->FValue.RawStringRef(), AssignVar.RawString());
                if (!v->fIsTemp)
                    v->NotifySet();
                break;
            }
            v->SetValue(VarAdd(v->FValue, AssignVar));
            break;
        case eoMinus:
            v->SetValue(VarSub(v->GetValue(), AssignVar));
            break;
        case eoMul:
            v->SetValue(VarMul(v->GetValue(), AssignVar));
            break;
        case eoDiv:
            v->SetValue(VarDiv(v->GetValue(), AssignVar));
            break;
        default:
            v->SetValue(AssignVar);
        }
        return;
    }
    // A property, field or element is stored by AssignToMember. A call of a plain function names
    // no place to store and falls through to the error.
    if (Target.ItemType == xtFunction && Target.FuncType != ftFunction) {
        AssignToMember(Target);
        return;
    }
    fParser->ScriptError(u"Variable or property expected");
}

// --- operator steps ---------------------------------------------------------------

namespace {

bool IsNumericCode(uint16_t t)
{
    return (t >= varSmallint && t <= varDate) || (t >= varByte && t <= varUInt64);
}

// After Variant addition: 64-bit results that fit come back narrower.
void NarrowSum(Variant& a)
{
    if (a.VType() == varInt64) {
        const int64_t v = a.RawInt();
        // VarAdd may give an Int64 where a narrower type will do: 7 comes back as an Integer and
        // 3000000000 as a LongWord. Later steps can then take their Integer shortcuts again.
        if (v >= INT32_MIN && v <= INT32_MAX)
            a = Variant(int32_t(v));
        else if (v >= 0 && v <= 4294967294LL)
            a = Variant::FromLongWord(uint32_t(v));
    }
}

void DateFixup(Variant& a)
{
    // A date is stored as a double, so a Double only needs the other type code; its bits stay.
    // Other types are converted through a double first.
    if (a.VType() == varDouble)
        a.Retype(varDate);
    else if (a.VType() != varDate)
        a = Variant::FromDate(a.AsDouble());
}

bool IsText(const Variant& v)
{
    return v.VType() == varUString || v.VType() == varOleStr;
}

} // namespace

// Reads both operands and returns the left one as a temporary that the operator overwrites with
// its result. LeftFirst fixes which value is read first, which shows when a host getter answers.
// Only the left entry is detached: in "x + x" Right is still the variable while the result is
// built in a copy. Right lies above the new RunStackCount and is valid only until the next push.
Variant& TScriptExpression::TakeOperands(TExVariable*& Right, bool LeftFirst)
{
    const int n = RunStackCount;
    Right = RunStack[size_t(n - 1)];
    TExVariable* l = RunStack[size_t(n - 2)];
    if (LeftFirst) {
        l->Refresh();
        Right->Refresh();
    } else {
        Right->Refresh();
        l->Refresh();
    }
    Variant& a = DetachOperand(n - 2)->FValue;
    --RunStackCount;
    return a;
}

namespace {

// Both operands on top of the stack hold Integers that no host getter can
// change when read: the step's result is computed on the numbers alone.
inline bool TwoIntegers(const TScriptStack& S, int N, int32_t& X, int32_t& Y)
{
    const TExVariable* l = S[size_t(N - 2)];
    const TExVariable* r = S[size_t(N - 1)];
    if (!l || !r || l->FValue.VType() != varInteger || r->FValue.VType() != varInteger)
        return false;
    if ((l->fOnGetVar && !l->fIsTemp && *l->fOnGetVar) || (r->fOnGetVar && !r->fIsTemp && *r->fOnGetVar))
        return false;
    X = int32_t(l->FValue.RawInt());
    Y = int32_t(r->FValue.RawInt());
    return true;
}

} // namespace

// Only for operands TwoIntegers has accepted. The count drops by one, so the left operand's slot
// becomes the top entry.
void TScriptExpression::PushIntegerResult(int32_t V)
{
    // The left operand's slot takes the result; a temporary there already
    // holds an Integer.
    const int slot = RunStackCount - 2;
    TExVariable* l = RunStack[size_t(slot)];
    if (l == TempStack[size_t(slot)].get()) {
        l->ReleaseValue();
        l->FValue.SetRawInt(V);
    } else {
        // A variable's value: the slot's temporary usually held an Integer
        // the last time round, and takes the number in place.
        Variant& t = TempAt(slot)->FValue;
        if (t.VType() == varInteger)
            t.SetRawInt(V);
        else
            t = Variant(V);
    }
    --RunStackCount;
}

void TScriptExpression::PushBooleanResult(bool V)
{
    const int slot = RunStackCount - 2;
    Variant& t = TempAt(slot)->FValue;
    // The slot's temporary holds an Integer when the left operand was computed, so its type must
    // be tested and not assumed. When the left operand is a variable, the Boolean of the last run
    // is usually still there and only its value changes.
    if (t.VType() == varBoolean)
        t.SetRawInt(V ? 1 : 0);
    else
        t = Variant(V);
    --RunStackCount;
}

namespace {

// Text operands of "*" and "/" count as numbers: the left one in place,
// the right one for the operation only (its variable is not changed).
const Variant& NumericOperands(Variant& a, const Variant& b, Variant& Scratch)
{
    if (IsText(a))
        a = Variant(a.AsDouble());
    if (!IsText(b))
        return b;
    Scratch = Variant(b.AsDouble());
    return Scratch;
}

} // namespace

void TScriptExpression::OpPlus(TExOperation)
{
    int32_t x, y;
    if (TwoIntegers(RunStack, RunStackCount, x, y)) {
        // The shortcut and the integer path must agree, so both wrap on unsigned numbers instead
        // of widening the result.
        PushIntegerResult(int32_t(uint32_t(x) + uint32_t(y)));
        return;
    }
    TExVariable* r;
    Variant& a = TakeOperands(r, true);
    PlusValues(a, r->FValue);
}

// The type of the left operand picks the rule, so a + b and b + a may differ in type. The result
// is written into a, which is why the caller has to pass a detached copy; b is only read.
void PlusValues(Variant& a, const Variant& b)
{
    const uint16_t ta = a.VType(), tb = b.VType();
    if (ta == varInteger && tb == varInteger) {
        a.SetRawInt(int32_t(uint32_t(a.RawInt()) + uint32_t(b.RawInt())));
        return;
    }
    // Noted before the switch, as a is overwritten there: a sum with a date on either side ends as
    // a Date, so a date plus 1 is still a date.
    const bool date = ta == varDate || tb == varDate;
    switch (ta) {
    case varInteger:
        a = VarAdd(a, b);
        break;
    case varDouble:
        if (tb == varDouble)
            a.SetRawDouble(a.RawDouble() + b.RawDouble());
        else
            a = Variant(VarAdd(b, a).AsDouble());
        break;
    case varLongWord: {
        int64_t sum;
        if (tb == varInteger || tb == varWord || tb == varLongWord)
            sum = a.RawInt() + b.RawInt();
        else
            sum = VarAdd(a, b).AsInt64();
        // The sum is made in 64 bits and then given the type it fits: 4294967295 + 1 becomes an
        // Int64, and 10 + -20 gives -10, also an Int64, because a LongWord has no sign.
        a = sum < 0 || sum > 4294967295LL ? Variant::FromInt64(sum) : Variant::FromLongWord(uint32_t(sum));
        break;
    }
    case varUString:
        // A text before a number is read as a number, but two texts are joined: '2' + 3 gives 5
        // and '2' + '3' gives '23'.
        if (IsNumericCode(tb)) {
            a = VarAdd(Variant(a.AsDouble()), b);
        } else if (tb == varUString) {
            AppendText(a.RawStringRef(), b.RawString());
        } else {
            a = VarAdd(a, b);
            NarrowSum(a);
        }
        break;
    default:
        a = VarAdd(a, b);
        NarrowSum(a);
    }
    if (date)
        DateFixup(a);
}

// Subtraction has no meaning for texts, so either side that is a text is read as a double first:
// '5' - '2' gives 3 as a Double. If either side was a date the result is one too, and that
// includes the difference of two dates.
void TScriptExpression::OpMinus(TExOperation)
{
    int32_t x, y;
    if (TwoIntegers(RunStack, RunStackCount, x, y)) {
        PushIntegerResult(int32_t(uint32_t(x) - uint32_t(y)));
        return;
    }
    TExVariable* r;
    Variant& a = TakeOperands(r, false);
    const uint16_t tb0 = r->FValue.VType();
    const bool date = a.VType() == varDate || tb0 == varDate;
    if (a.VType() == varUString)
        a = Variant(a.AsDouble());
    // The converted right operand goes into a local value. r may be a script variable, and writing
    // the number back would change its type.
    const Variant bConv = tb0 == varUString ? Variant(r->FValue.AsDouble()) : Variant();
    const Variant& b = tb0 == varUString ? bConv : r->FValue;
    const uint16_t ta = a.VType(), tb = b.VType();
    if (ta == varInteger && tb == varInteger)
        a.SetRawInt(int32_t(uint32_t(a.RawInt()) - uint32_t(b.RawInt())));
    else if (ta == varDouble && tb == varDouble)
        a.SetRawDouble(a.RawDouble() - b.RawDouble());
    else if (ta == varDouble)
        a = Variant(VarSub(a, b).AsDouble());
    else
        a = VarSub(a, b);
    if (date)
        DateFixup(a);
}

void TScriptExpression::OpMultiply(TExOperation)
{
    int32_t x, y;
    if (TwoIntegers(RunStack, RunStackCount, x, y)) {
        // The product wraps to 32 bits: 65536 * 65536 gives 0.
        PushIntegerResult(int32_t(uint32_t(x) * uint32_t(y)));
        return;
    }
    TExVariable* r;
    Variant& a = TakeOperands(r, false);
    Variant scratch;
    const Variant& b = NumericOperands(a, r->FValue, scratch);
    if (a.VType() == varInteger && b.VType() == varInteger)
        a.SetRawInt(int32_t(uint32_t(a.RawInt()) * uint32_t(b.RawInt())));
    else if (a.VType() == varDouble && b.VType() == varDouble)
        a.SetRawDouble(a.RawDouble() * b.RawDouble());
    else
        a = VarMul(a, b);
}

// Two Integers have no shortcut here, unlike in the other arithmetic steps; VarDiv decides the
// type of their quotient.
void TScriptExpression::OpDivide(TExOperation)
{
    TExVariable* r;
    Variant& a = TakeOperands(r, false);
    Variant scratch;
    const Variant& b = NumericOperands(a, r->FValue, scratch);
    // A zero divisor takes the checked path, which raises.
    if (a.VType() == varDouble && b.VType() == varDouble && b.RawDouble() != 0)
        a.SetRawDouble(a.RawDouble() / b.RawDouble());
    else
        a = VarDiv(a, b);
}

namespace {

// A value that stands for an object in "=": an object reference, or the
// integer 0 that nil compiles to.
bool AsHandle(const Variant& v, uint64_t& h)
{
    if (v.IsObject()) {
        h = v.RawUInt();
        return true;
    }
    if (v.VType() == varInteger && v.RawInt() == 0) {
        h = 0;
        return true;
    }
    return false;
}

bool ScriptEquals(const Variant& a, const Variant& b)
{
    // As soon as one side is an object only identity counts: the other side must be the same
    // object, or both must stand for nil. An object never equals a text or a number other than 0,
    // and no conversion is tried.
    if (a.IsObject() || b.IsObject()) {
        uint64_t x, y;
        return AsHandle(a, x) && AsHandle(b, y) && x == y;
    }
    // Null equals nothing but Null. The test comes before VarEquals, so Null against a value gives
    // False without any conversion.
    if (a.IsNull() != b.IsNull())
        return false;
    return VarEquals(a, b);
}

char16_t SingleChar(const Variant& v, bool& ok)
{
    ok = v.IsString() && v.RawString().size() == 1;
    return ok ? v.RawString()[0] : 0;
}

bool IsInstanceOf(plat::TObject* obj, TScriptClass* c)
{
    if (!obj || !c)
        return false;
    // For a class bound to a native one, descendants count as instances as well. A missing object
    // or class was answered with False above.
    if (c->ClassPtr) {
        const TClassInfo* ci = ClassInfoOf(*obj);
        return ci && ci->InheritsFrom(static_cast<const TClassInfo*>(c->ClassPtr));
    }
    for (const TScriptClass* k = c; k; k = nullptr)
        if (SameText(obj->ClassName(), k->Declaration))
            return true;
    return false;
}

} // namespace

bool RangeContains(const Variant& Range, const Variant& V)
{
    // The bounds were packed as (low << 32) + high, the high bound sign
    // extended: unpack the high bound first.
    const uint64_t packed = Range.RawUInt();
    const int32_t hi = int32_t(uint32_t(packed));
    // For -5..-2 the sign bits of -2 have lowered the upper half to -6; subtracting the extended
    // high bound first brings back -5.
    const int32_t lo = int32_t(uint32_t((packed - uint64_t(int64_t(hi))) >> 32));
    bool one;
    // A text of one character is compared by its character code: 'b' is 98 and lies in 'a'..'z',
    // packed as 97 and 122. A longer text is not numeric and lies in no range.
    const char16_t c = SingleChar(V, one);
    if (one)
        return c >= lo && c <= hi;
    if (!V.IsNumeric())
        return false;
    // Compared as a double, so a fraction between the bounds is inside: 2.5 is in 1..3.
    const double d = V.AsDouble();
    return d >= lo && d <= hi;
}

bool CaseLabelMatches(const Variant& Label, const Variant& Selector)
{
    if (Label.VType() == varRange)
        return RangeContains(Label, Selector);
    return VarEquals(Label, Selector);
}

// Tries the elements in order and stops at the first match; an empty set gives False. An element
// may be a single value, a packed range, or an array of at least two that is read as low and high
// bound, as MakeArray builds from a range.
bool TScriptExpression::InSet(const Variant& V, const Variant& Set)
{
    const int lo = Set.LowBound(), hi = Set.HighBound();
    for (int i = lo; i <= hi; ++i) {
        const Variant& e = Set.Element(i);
        if (e.IsArray() && e.Length() >= 2) {
            const Variant& l = e.Element(e.LowBound());
            const Variant& h = e.Element(e.LowBound() + 1);
            bool one;
            const char16_t c = SingleChar(V, one);
            if (one) {
                // For 'c' in a set with 'a'..'e' the bounds are the numbers 97 and 101, so the
                // code 99 is compared with them and not the text.
                if (c >= l.AsInteger() && c <= h.AsInteger())
                    return true;
            } else if (VarCompare(V, l) >= 0 && VarCompare(V, h) <= 0) {
                return true;
            }
        } else if (e.VType() == varRange) {
            if (RangeContains(e, V))
                return true;
        } else if (ScriptEquals(V, e)) {
            return true;
        }
    }
    return false;
}

// The operand's slot also takes the result, so the number of entries stays the same. Detaching
// first keeps "not x" from changing x.
void TScriptExpression::Unary(TExOperation Op)
{
    const int n = RunStackCount;
    RunStack[size_t(n - 1)]->Refresh();
    Variant& a = DetachOperand(n - 1)->FValue;
    if (Op == eoNot)
        a = VarNot(a);
    else if (Op == eoUnarMinus)
        a = VarNeg(a);
}

void TScriptExpression::GenericOperatorProc(TExOperation Op)
{
    // Unary operations follow eoRange in the enum and have to leave here, before TakeOperands
    // reaches for a second entry.
    if (Op > eoRange) {
        Unary(Op);
        return;
    }
    int32_t x, y;
    // Only the six comparisons end here for two Integers. The other operations leave the switch
    // with the stack unchanged and take their operands below.
    if (TwoIntegers(RunStack, RunStackCount, x, y)) {
        switch (Op) {
        case eoEq: PushBooleanResult(x == y); return;
        case eoNotEQ: PushBooleanResult(x != y); return;
        case eoAbove: PushBooleanResult(x > y); return;
        case eoAboveEq: PushBooleanResult(x >= y); return;
        case eoLess: PushBooleanResult(x < y); return;
        case eoLessEq: PushBooleanResult(x <= y); return;
        default: break;
        }
    }
    TExVariable* r;
    Variant& a = TakeOperands(r, true);
    const Variant& b = r->FValue;
    switch (Op) {
    case eoDivInt: a = VarIntDiv(a, b); break;
    case eoMod: a = VarMod(a, b); break;
    case eoAnd: a = VarAnd(a, b); break;
    case eoOr:
        // With a Boolean on the left the right side is read as a Boolean too and the result is
        // one. Otherwise VarOr chooses between the logical and the bitwise meaning by the types.
        if (a.VType() == varBoolean)
            a = Variant(a.AsBoolean() || b.AsBoolean());
        else
            a = VarOr(a, b);
        break;
    case eoXor: a = VarXor(a, b); break;
    case eoShl: a = VarShl(a, b); break;
    case eoShr: a = VarShr(a, b); break;
    case eoEq: a = Variant(ScriptEquals(a, b)); break;
    case eoNotEQ: a = Variant(!ScriptEquals(a, b)); break;
    case eoAbove: a = Variant(VarCompare(a, b) > 0); break;
    case eoAboveEq: a = Variant(VarCompare(a, b) >= 0); break;
    case eoLess: a = Variant(VarCompare(a, b) < 0); break;
    case eoLessEq: a = Variant(VarCompare(a, b) <= 0); break;
    case eoIs:
        // The right side is either a class, tested against the object's own class, or an Integer
        // taken as a Variant type code that the left value's type must equal. With any other right
        // side the result is False.
        if (b.IsObject()) {
            auto* c = dynamic_cast<TScriptClass*>(VariantToObjectOrNil(b));
            a = Variant(a.IsObject() && IsInstanceOf(a.ObjectOrNil(), c));
        } else if (b.VType() == varInteger) {
            a = Variant(int64_t(a.VType()) == b.RawInt());
        } else {
            a = Variant(false);
        }
        break;
    case eoIn:
    case eoNotIn: {
        bool in;
        // An object on the right decides by itself what it contains, through the parser; other
        // values are searched as a set. eoNotIn runs the same search and turns the answer round.
        if (b.IsObject())
            in = fParser->ObjectContains(a, VariantToObject(b));
        else
            in = InSet(a, b);
        a = Variant(Op == eoIn ? in : !in);
        break;
    }
    case eoRange: {
        bool oa, ob;
        const char16_t ca = SingleChar(a, oa), cb = SingleChar(b, ob);
        uint64_t packed;
        // Two single characters are packed by their codes: 'a'..'z' is (97 << 32) + 122. Other
        // bounds are whole numbers, and the high one is added with its sign extended, which
        // RangeContains undoes when it unpacks.
        if (oa && ob)
            packed = (uint64_t(ca) << 32) + cb;
        else
            packed = (uint64_t(a.AsInt64()) << 32) + uint64_t(int64_t(b.AsInteger()));
        a = Variant::FromRange(int64_t(packed));
        break;
    }
    default:
        break;
    }
}

} // namespace qz

// The built-in stack functions: routines that see their arguments as
// variables, take any number of them, or build arrays.

#include "qzscriptparse/parser.h"

namespace qz {

using namespace plat;

namespace {

using TStack = TScriptStack;

// The last argument lies at StackTop and the first Count - 1 slots below it: with StackTop 5 and
// Count 3, I = 1 is slot 3 and I = 3 is slot 5. The variable itself is returned, so a routine can
// write to it.
TExVariable* Arg(TStack& S, int StackTop, int Count, int I) // I from 1
{
    return S[size_t(StackTop - Count + I)];
}

Variant ArgValue(TStack& S, int StackTop, int Count, int I)
{
    return Arg(S, StackTop, Count, I)->GetValue();
}

void MakeArray(TQzScriptParser&, TStack& S, int Top, int N, Variant& Res)
{
    std::vector<Variant> items;
    items.reserve(size_t(N));
    for (int i = 1; i <= N; ++i) {
        Variant v = ArgValue(S, Top, N, i);
        if (v.VType() == stcRange) {
            // A range travels as one 64-bit number with the low bound in the upper half: 1..5 is
            // (1 << 32) + 5 and becomes the pair {1, 5}. TScriptExpression::InSet reads such an
            // inner pair as inclusive bounds.
            const uint64_t p = v.RawUInt();
            v = Variant::MakeArray({ Variant::FromInt64(int32_t(uint32_t(p >> 32))),
                Variant::FromInt64(int32_t(uint32_t(p))) });
        }
        // Objects stay object references: integers are never taken as objects.
        items.push_back(std::move(v));
    }
    Res = Variant::MakeArray(std::move(items));
}

// Takes the object out of the parser's ownership without destroying it: release() drops the owning
// pointer, and the object goes back to the script as the result. From then on somebody else has to
// free it, unlike in FreeAndNil, which destroys what it extracts.
void ReleaseObject(TQzScriptParser& P, TStack& S, int Top, int N, Variant& Res)
{
    if (N < 1)
        P.ScriptError(u"Object instance expected");
    Res = ArgValue(S, Top, N, N);
    if (!Res.IsObject())
        P.ScriptError(u"Object instance expected");
    (void)P.ExtractObject(Res.ObjectOrNil()).release();
}

void High(TQzScriptParser&, TStack& S, int Top, int N, Variant& Res)
{
    TExVariable* a = Arg(S, Top, N, N);
    a->Refresh();
    const Variant& v = a->FValue;
    if (v.IsArray()) {
        Res = Variant(int32_t(v.HighBound()));
    } else if (v.VType() == varInteger) {
        // An Integer argument is taken as a Variant type code, not as a number: High of the code
        // varByte gives 255. A code not listed leaves Res as the caller passed it.
        switch (v.RawInt()) {
        case varSmallint: Res = Variant(int32_t(32767)); break;
        case varInteger: Res = Variant(int32_t(2147483647)); break;
        case varByte: Res = Variant(int32_t(255)); break;
        case varWord: Res = Variant(int32_t(65535)); break;
        case varLongWord: Res = Variant::FromLongWord(4294967295u); break;
        case varInt64: Res = Variant::FromInt64(INT64_MAX); break;
        case varUInt64: Res = Variant::FromUInt64(UINT64_MAX); break;
        default: break;
        }
    } else if (v.VType() == varUString) {
        Res = Variant(int32_t(v.RawString().size()));
    } else {
        // Anything that is no array, type code or text gives -1, the answer Length gives too.
        Res = Variant::FromOrdinal(varShortInt, -1);
    }
}

void Length(TQzScriptParser&, TStack& S, int Top, int N, Variant& Res)
{
    // Read where it is: a copy of a long text only to count it would cost
    // as much as building it.
    TExVariable* a = Arg(S, Top, N, N);
    a->Refresh();
    const Variant& v = a->FValue;
    if (v.IsArray())
        Res = Variant(int32_t(v.Length()));
    else if (v.VType() == varUString)
        Res = Variant(int32_t(v.RawString().size()));
    else
        Res = Variant(int32_t(-1));
}

void Iif(TQzScriptParser&, TStack& S, int Top, int N, Variant& Res)
{
    // Both alternatives are on the run stack before this runs, so their expressions have been
    // computed in either case; the condition only decides which entry is read.
    Res = ArgValue(S, Top, N, 1).AsBoolean() ? ArgValue(S, Top, N, 2) : ArgValue(S, Top, N, 3);
}

void Decode(TQzScriptParser&, TStack& S, int Top, int N, Variant& Res)
{
    if (N < 1) {
        Res = Variant::Null();
        return;
    }
    const Variant key = ArgValue(S, Top, N, 1);
    // Pairs start at argument 2. With five arguments the key is compared with 2 and 4, giving 3 or
    // 5. With four, argument 4 has no partner: 2 * i < N stops before it and it serves as the
    // default.
    for (int i = 1; 2 * i < N; ++i)
        if (VarEquals(key, ArgValue(S, Top, N, 2 * i))) {
            Res = ArgValue(S, Top, N, 2 * i + 1);
            return;
        }
    // An odd count means the pairs used up the arguments, so there is no default and an unmatched
    // key gives Null.
    Res = N % 2 ? Variant::Null() : ArgValue(S, Top, N, N);
}

void Delete(TQzScriptParser& P, TStack& S, int Top, int N, Variant&)
{
    TExVariable* v = Arg(S, Top, N, 1);
    // A temporary holds a computed value that belongs to no script variable, so the shortened text
    // would be lost; the call is refused instead. Insert, Inc, Dec and FreeAndNil make the same
    // test.
    if (v->IsTemp())
        P.ScriptError(u"Variable required for Delete procedure");
    String s = v->GetValue().AsString();
    StrDelete(s, ArgValue(S, Top, N, 2).AsInteger(), ArgValue(S, Top, N, 3).AsInteger());
    v->SetValue(Variant(std::move(s)));
}

void Insert(TQzScriptParser& P, TStack& S, int Top, int N, Variant&)
{
    TExVariable* v = Arg(S, Top, N, 2);
    if (v->IsTemp())
        P.ScriptError(u"Variable required for Insert procedure");
    String s = v->GetValue().AsString();
    StrInsert(ArgValue(S, Top, N, 1).AsString(), s, ArgValue(S, Top, N, 3).AsInteger());
    v->SetValue(Variant(std::move(s)));
}

void Inc(TQzScriptParser& P, TStack& S, int Top, int N, Variant& Res)
{
    if (N < 1)
        P.ScriptError(u"Variable required for Inc procedure");
    // With two or more arguments the last is the step and the one before it the variable; with one
    // argument that is the variable and the step is 1.
    TExVariable* v = Arg(S, Top, N, N >= 2 ? N - 1 : 1);
    if (v->IsTemp())
        P.ScriptError(u"Variable required for Inc procedure");
    v->Refresh();
    Variant& x = v->FValue;
    if (N == 1) {
        // The sum is made on unsigned numbers so that it wraps instead of overflowing: 2147483647
        // becomes -2147483648, as in the "+" of the expression steps.
        if (x.VType() == varInteger)
            x.SetRawInt(int32_t(uint32_t(x.RawInt()) + 1u));
        else
            x = Variant(int32_t(uint32_t(x.AsInteger()) + 1u));
    } else {
        const Variant step = ArgValue(S, Top, N, N);
        if (x.VType() == varInteger)
            x.SetRawInt(int32_t(uint32_t(x.RawInt()) + uint32_t(step.AsInteger())));
        else if (x.VType() == varInt64)
            x.SetRawInt(int64_t(uint64_t(x.RawInt()) + uint64_t(step.AsInt64())));
        else
            x = VarAdd(x, step);
    }
    // x was changed in place, past SetValue, so the variable has to be told separately that it was
    // set. Dec goes through SetValue and needs no such call.
    v->NotifySet();
    Res = Variant(x.AsInteger());
}

void Dec(TQzScriptParser& P, TStack& S, int Top, int N, Variant& Res)
{
    if (N < 1)
        P.ScriptError(u"Variable required for Dec procedure");
    TExVariable* v = Arg(S, Top, N, N >= 2 ? N - 1 : 1);
    if (v->IsTemp())
        P.ScriptError(u"Variable required for Dec procedure");
    const Variant step = N >= 2 ? ArgValue(S, Top, N, N) : Variant(int32_t(1));
    v->SetValue(VarSub(v->GetValue(), step));
    // Read back after the assignment, so the result is what the variable holds now and not the
    // bare difference.
    Res = v->FValue;
}

void Assigned(TQzScriptParser&, TStack& S, int Top, int N, Variant& Res)
{
    const Variant v = ArgValue(S, Top, N, N);
    if (v.IsObject())
        Res = Variant(v.ObjectOrNil() != nullptr);
    else if (v.VType() == varInteger || v.VType() == stcAny)
        Res = Variant(v.RawInt() != 0);
    else
        Res = Variant(!v.IsEmptyOrNull());
}

void InRange(TQzScriptParser&, TStack& S, int Top, int N, Variant& Res)
{
    const Variant v = ArgValue(S, Top, N, 1);
    Res = Variant(VarCompare(v, ArgValue(S, Top, N, 2)) >= 0 && VarCompare(v, ArgValue(S, Top, N, 3)) <= 0);
}

bool SmallOrdinal(uint16_t t)
{
    return t == varSmallint || t == varInteger || t == varWord || t == varLongWord;
}

void MaxMin(TStack& S, int Top, int N, Variant& Res, bool Max)
{
    const Variant a = ArgValue(S, Top, N, 1), b = ArgValue(S, Top, N, 2);
    // Two small ordinals are compared as Integers and give an Integer whatever their own types
    // were. Other pairs keep the type of the chosen operand; when they compare equal, b is
    // returned.
    if (SmallOrdinal(a.VType()) && SmallOrdinal(b.VType())) {
        const int32_t x = a.AsInteger(), y = b.AsInteger();
        Res = Variant(Max ? std::max(x, y) : std::min(x, y));
        return;
    }
    const int c = VarCompare(a, b);
    Res = (Max ? c > 0 : c < 0) ? a : b;
}

void Max(TQzScriptParser&, TStack& S, int Top, int N, Variant& Res)
{
    MaxMin(S, Top, N, Res, true);
}

void Min(TQzScriptParser&, TStack& S, int Top, int N, Variant& Res)
{
    MaxMin(S, Top, N, Res, false);
}

void StrIn(TQzScriptParser&, TStack& S, int Top, int N, Variant& Res)
{
    Res = Variant(false);
    if (N < 1)
        return;
    const Variant s = ArgValue(S, Top, N, 1);
    for (int i = 2; i <= N; ++i)
        if (VarEquals(s, ArgValue(S, Top, N, i))) {
            Res = Variant(true);
            return;
        }
    Res = Variant(false);
}

void FormatFn(TQzScriptParser&, TStack& S, int Top, int N, Variant& Res)
{
    const Variant values = ArgValue(S, Top, N, N);
    const String fmt = ArgValue(S, Top, N, 1).AsString();
    std::vector<FormatArg> args;
    if (!values.IsArray())
        VariantCastError();
    // The type of each element picks the kind of format argument: whole numbers and other ordinals
    // go as 64-bit integers, reals as doubles and the rest as text.
    for (int i = values.LowBound(); i <= values.HighBound(); ++i) {
        const Variant& e = values.Element(i);
        switch (e.VType()) {
        case varInteger:
        case varInt64:
            args.emplace_back(static_cast<long long>(e.AsInt64()));
            break;
        case varSingle:
        case varDouble:
        case varCurrency:
            args.emplace_back(e.AsDouble());
            break;
        default:
            if (e.IsOrdinal())
                args.emplace_back(static_cast<long long>(e.AsInt64()));
            else
                args.emplace_back(e.AsString());
        }
    }
    Res = Variant(FormatArgs(fmt, args));
}

void ExceptionMessage(TQzScriptParser& P, TStack&, int, int, Variant& Res)
{
    Res = Variant(P.CurrentException ? P.CurrentException->Message() : String());
}

void Eval(TQzScriptParser& P, TStack& S, int Top, int N, Variant& Res)
{
    Res = P.Evaluate(ArgValue(S, Top, N, N).AsString());
}

void SetLength(TQzScriptParser& P, TStack& S, int Top, int N, Variant&)
{
    if (N < 2)
        P.ScriptError(u"SetLength works for string or array variables only");
    TExVariable* v = Arg(S, Top, N, N - 1);
    // A negative length counts as 0.
    const int n = std::max(0, ArgValue(S, Top, N, N).AsInteger());
    v->Refresh();
    Variant& x = v->FValue;
    if (x.IsArray()) {
        x.SetLength(n);
    } else if (v->fDataType & stcArrayOf) {
        uint16_t el = uint16_t(v->fDataType & 0xFFF);
        if (el == varOleStr || el == varString || el == varUString)
            el = varVariant;
        x = Variant::MakeArray(0, n, el);
    } else if (x.VType() == varOleStr || x.VType() == varString || x.VType() == varUString) {
        const uint16_t t = x.VType() == varString ? varString : varUString;
        String s = x.RawString();
        // Growing pads with blanks, shrinking cuts the end: 'abc' set to 5 becomes 'abc' and two
        // blanks. Ansi text stays Ansi, the other two kinds end as varUString.
        s.resize(size_t(n), u' ');
        x = t == varString ? Variant::FromAnsi(s) : Variant(std::move(s));
    } else {
        P.ScriptError(u"SetLength works for string or array variables only");
    }
    v->NotifySet();
}

void FreeAndNil(TQzScriptParser& P, TStack& S, int Top, int N, Variant&)
{
    TExVariable* v = Arg(S, Top, N, N);
    if (v->IsTemp())
        P.ScriptError(u"Variable required for FreeAndNil procedure");
    const Variant x = v->GetValue();
    if (x.IsEmptyOrNull())
        return;
    if (!x.IsObject())
        P.ScriptError(u"Object instance expected");
    plat::TObject* obj = x.ObjectOrNil();
    // Only objects the parser owns are freed: scripts never free what the
    // host lent them.
    std::unique_ptr<plat::TObject> owned = P.ExtractObject(obj);
    // The object is destroyed before the variable is cleared, so code its destructor runs can
    // still find the old reference in the variable.
    owned.reset();
    v->SetNull();
}

} // namespace

// A Count of -1 marks a routine that accepts a varying number of arguments and has to look at N
// itself. Result becomes the function's ResultType; 0 means no result, which
// TScriptExpression::CallFunctionItem consults when a call gives an empty value.
void RegisterBuiltinStackFunctions(TQzScriptParser& P)
{
    struct TEntry {
        const char16_t* Name;
        TMagicFunc Func;
        int Count;
        const char16_t* Declaration;
        uint16_t Result;
    };
    static const TEntry Table[] = {
        { u"makearray", MakeArray, -1, u"function MakeArray(item1, ..itemN): array", stcArrayOf },
        { u"releaseobject", ReleaseObject, -1, u"function ReleaseObject(Object: TObject)", 0 },
        { u"high", High, 1, u"function High(Value): integer", varInteger },
        { u"length", Length, 1, u"function Length(Variable: array or string): integer", varInteger },
        { u"Iif", Iif, 3, u"function Iif(Condition: boolean; ValueYes, ValueNo): variant", varVariant },
        { u"IfThen", Iif, 3, u"function IfThen(Condition: boolean; ValueYes, ValueNo): variant", varVariant },
        { u"Decode", Decode, -1, u"function Decode(Value1, Result1, [ValueN, ResultN,] [Result]): variant", varVariant },
        { u"Delete", Delete, 3, u"procedure Delete(var s: string; Start, Count: integer)", 0 },
        { u"Insert", Insert, 3, u"procedure Insert(Source: string; var Dest: sttring; Index: integer)", 0 },
        { u"Inc", Inc, -1, u"function Inc(var X): integer", varInteger },
        { u"Dec", Dec, -1, u"function Dec(var X): integer", varInteger },
        { u"Assigned", Assigned, 1, u"function Assigned(X): boolean", varBoolean },
        { u"InRange", InRange, 3, u"function InRange(Value, MinMax: integer): boolean", varBoolean },
        { u"Max", Max, 2, u"function Max(A, B: variant): variant", varVariant },
        { u"Min", Min, 2, u"function Min(A, B: variant): variant", varVariant },
        { u"StrIn", StrIn, -1, u"function StrIn(s: string; a1, .. aN: string): boolean", varBoolean },
        { u"Format", FormatFn, 2, u"function Format(AFormat: string; Values: array of variant]): string", varUString },
        { u"ExceptionMessage", ExceptionMessage, 0, u"function ExceptionMessage: string", varUString },
        { u"Eval", Eval, 1, u"function Eval(Expression: string): variant", varVariant },
        { u"SetLength", SetLength, 2, u"procedure SetLength(a: array or string; NewLength: integer)", 0 },
        { u"FreeAndNil", FreeAndNil, 1, u"procedure FreeAndNil(var X: TObject)", 0 },
        { u"_createarray", MakeArray, -1, u"", stcArrayOf },
    };
    for (const TEntry& e : Table)
        P.RegisterMagicFunc(e.Name, e.Func, e.Count, e.Declaration)->ResultType = e.Result;
    // The two constants of nothing: nil is the nil object, null is Null.
    P.RegisterConst(u"nil", ObjectToVariant(nullptr));
    P.RegisterConst(u"null", Variant::Null());
}

} // namespace qz

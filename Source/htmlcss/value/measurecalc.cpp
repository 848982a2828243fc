// calc(): a shunting-yard evaluation over the value tokens of the
// declaration, run again at every conversion so that it follows changes of
// the percent reference.

#include <algorithm>
#include <cmath>
#include <vector>

#include "htmlcss/value/measure.h"
#include "platform/core/exceptions.h"

namespace qz {

namespace {

// The operator stack keeps unary minus apart from binary minus, and marks
// below the "(" of min(), max() and clamp() which function it opens.
constexpr char16_t kUnaryMinus = u'~';
constexpr char16_t kMin = u'm', kMax = u'M', kClamp = u'c';

bool IsMathFunction(char16_t op)
{
    return op == kMin || op == kMax || op == kClamp;
}

// The mark of a comparison function token; 0 for any other token.
char16_t MathFunctionOf(const TCSSToken& t)
{
    if (t.CType != ctFunction)
        return 0;
    if (plat::SameTextASCIILower(t.Name, u"min"))
        return kMin;
    if (plat::SameTextASCIILower(t.Name, u"max"))
        return kMax;
    if (plat::SameTextASCIILower(t.Name, u"clamp"))
        return kClamp;
    return 0;
}

// A lower number binds tighter.
int Precedence(char16_t op)
{
    switch (op) {
    case u'(': return -1;
    case kUnaryMinus: return 0;
    case u'*':
    case u'/': return 1;
    case u'+':
    case u'-': return 2;
    default: return 3; // ")"
    }
}

bool IsOperator(plat::StringView name)
{
    if (name.size() != 1)
        return false;
    switch (name[0]) {
    case u'+':
    case u'-':
    case u'*':
    case u'/':
    case u'(':
    case u')': return true;
    default: return false;
    }
}

// A stack that keeps its first items in place and only allocates for
// deeply nested expressions.
template <class T> class TCalcStack {
public:
    explicit TCalcStack(plat::StringView emptyMessage)
        : FEmptyMessage(emptyMessage)
    {
    }
    TCalcStack(const TCalcStack&) = delete;
    TCalcStack& operator=(const TCalcStack&) = delete;

    bool Empty() const { return FCount == 0; }
    size_t Size() const { return FCount; }
    void Push(T v)
    {
        if (FCount == FCapacity)
            Grow();
        FData[FCount++] = v;
    }
    T& Top()
    {
        CheckNotEmpty();
        return FData[FCount - 1];
    }
    T Pop()
    {
        CheckNotEmpty();
        return FData[--FCount];
    }

private:
    static constexpr size_t kInPlace = 16;

    void Grow()
    {
        std::vector<T> bigger(FCapacity * 2);
        std::copy(FData, FData + FCount, bigger.begin());
        FHeap.swap(bigger);
        FData = FHeap.data();
        FCapacity = FHeap.size();
    }
    void CheckNotEmpty() const
    {
        if (FCount == 0)
            throw plat::Exception(plat::String(FEmptyMessage));
    }

    T FInPlace[kInPlace];
    std::vector<T> FHeap;
    T* FData = FInPlace;
    size_t FCount = 0;
    size_t FCapacity = kInPlace;
    plat::StringView FEmptyMessage;
};

// Binary operators need two values and are dropped without them; x / 0
// keeps x.
void Apply(char16_t op, TCalcStack<float>& values)
{
    if (op == kUnaryMinus) {
        if (!values.Empty())
            values.Top() = -values.Top();
        return;
    }
    if (op == u'(' || IsMathFunction(op) || values.Size() < 2)
        return;
    const float b = values.Pop();
    float& a = values.Top();
    switch (op) {
    case u'+': a += b; break;
    case u'-': a -= b; break;
    case u'*': a *= b; break;
    case u'/':
        if (b != 0)
            a /= b;
        break;
    default: break;
    }
}

// The values from `first` on are the arguments of the function `op`: they
// give way to its result. clamp() takes its middle argument held between
// the first and the last (the first winning when they cross).
void Call(char16_t op, TCalcStack<float>& values, size_t first)
{
    const size_t n = values.Size() > first ? values.Size() - first : 0;
    if (n == 0)
        return;
    float args[3] = {};
    float result = 0;
    if (op == kClamp) {
        if (n != 3) {
            // Not three arguments: the expression is malformed; the last
            // value stands, as for other malformed input.
            result = values.Top();
            for (size_t k = 0; k < n; ++k)
                values.Pop();
            values.Push(result);
            return;
        }
        for (int k = 2; k >= 0; --k)
            args[k] = values.Pop();
        values.Push(std::max(args[0], std::min(args[1], args[2])));
        return;
    }
    result = values.Pop();
    for (size_t k = 1; k < n; ++k) {
        const float v = values.Pop();
        result = op == kMin ? std::min(result, v) : std::max(result, v);
    }
    values.Push(result);
}

} // namespace

bool IsMathFunctionToken(const TCSSToken& t)
{
    return t.CType == ctFunction && (plat::SameTextASCIILower(t.Name, u"calc") || MathFunctionOf(t) != 0);
}

void TMeasure::DecodeCalc()
{
    const TCSSCalcList tokens = Calc;
    if (!tokens)
        return;
    // The operands are converted by this same measure: without calc() for
    // the time being.
    Calc = nullptr;
    // Operands are gathered without the zoom, which the conversion of the
    // result applies once.
    const float z = Zoom();
    const float unzoom = z != 0 && std::isfinite(z) ? z : 1.0f;
    TCalcStack<float> values(u"Pop from empty val stack");
    TCalcStack<char16_t> ops(u"Pop from empty op stack");
    // Where the arguments of each open comparison function start on the
    // value stack.
    TCalcStack<size_t> calls(u"Pop from empty call stack");
    bool operandExpected = true;
    // A list that starts with min(), max() or clamp() opens the function
    // with its first token; one of calc() starts inside its "(".
    // A token whose conversion raises ends the expression: what was computed
    // before it stands, and the measure keeps its calc().
    try {
        for (size_t i = MathFunctionOf(tokens[0]) ? 0 : 2; i < tokens.size(); ++i) {
            const TCSSToken& t = tokens[i];
            if (const char16_t f = MathFunctionOf(t)) {
                ops.Push(f);
                calls.Push(values.Size());
                operandExpected = true;
                continue;
            }
            // An argument ends: what it holds is computed, down to the
            // function's "(".
            if (t.CType == ctComma) {
                while (!ops.Empty() && ops.Top() != u'(')
                    Apply(ops.Pop(), values);
                operandExpected = true;
                continue;
            }
            if (t.CType == ctOpenBr) {
                ops.Push(u'(');
                continue;
            }
            if (IsOperator(t.Name)) {
                const char16_t c = t.Name[0];
                // A unary minus applies to what follows: it takes no operator
                // off the stack, so "2px * -(3px)" still multiplies.
                if (c == u'-' && operandExpected) {
                    ops.Push(kUnaryMinus);
                    continue;
                }
                while (!ops.Empty()) {
                    const char16_t top = ops.Top();
                    if (Precedence(c) < Precedence(top) || (c != u')' && top == u'('))
                        break;
                    ops.Pop();
                    Apply(top, values);
                    if (top == u'(')
                        break;
                }
                if (c == u')' && !ops.Empty() && IsMathFunction(ops.Top()) && !calls.Empty())
                    Call(ops.Pop(), values, calls.Pop());
                if (c == u')')
                    operandExpected = false;
                else {
                    ops.Push(c);
                    operandExpected = true;
                }
                continue;
            }
            // A nested calc() is a parenthesis: its "(" follows.
            if (t.CType == ctFunction && plat::SameTextASCII(t.Name, u"calc"))
                continue;
            operandExpected = false;
            // A word that is no number keeps the previous operand's value.
            DecodeToken(&t, nullptr);
            values.Push(AsPixels() / unzoom);
        }
    } catch (const std::exception&) {
    }
    // Operators still on the stack are not applied; the closing ")" of
    // "calc(" has applied every pending one.
    FValue = values.Empty() ? 0.0f : values.Top();
    FMUnit = muPX;
    Flags = { mfNotAuto };
    if (FValue == 0)
        Flags.Include(mfZero);
    Calc = tokens;
}

} // namespace qz

/*
 * Implements a value made of a type code and a payload, with its conversions, arithmetic,
 * comparison and array access. Scalars sit in the payload itself, while text and arrays live in
 * reference-counted heap boxes that are shared until a writer needs a copy of its own. The binary
 * operators first sort out the operand pair through ArithKind or IntOperands, then read both sides
 * through the As conversions and build a result of the chosen type. Null spreads through
 * arithmetic, whereas the conversions to numbers and text read it as zero or an empty string.
 * Impossible casts raise EVariantError.
 */
#include "platform/core/variant.h"

#include <cmath>
#include <limits>

#include "platform/core/datetime.h"
#include "platform/text/numfmt.h"
#include "platform/core/objhandle.h"

namespace plat {

namespace {

bool IsOrdinalType(uint16_t t)
{
    // The range test relies on the codes from varShortInt to varUInt64 being integer types
    // throughout. Boolean, Currency and Date do not count as ordinal.
    return t == varSmallint || t == varInteger || (t >= varShortInt && t <= varUInt64);
}

bool IsWideOrdinal(uint16_t t)
{
    return t == varInt64 || t == varUInt64;
}

// The result of an integer operation: Integer when it fits in 32 bits.
Variant OrdinalResult(int64_t v)
{
    // Keeps small results narrow: 2147483647 + 1 no longer fits and becomes an Int64 of
    // 2147483648.
    if (v >= INT32_MIN && v <= INT32_MAX)
        return Variant(int32_t(v));
    return Variant::FromInt64(v);
}

[[noreturn]] void OverflowError()
{
    throw EVariantError(u"Variant overflow");
}

int64_t RoundToInt64(double d)
{
    // The limits are 2^63 and -2^63. The upper one is refused and the lower accepted, as Int64
    // holds just the latter; NaN fails both comparisons and needs its own test.
    if (std::isnan(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
        OverflowError();
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return int64_t(std::nearbyint(d));
}

double TextToDouble(const String& s)
{
    double d = 0;
    const String t = Trim(s);
    if (!TryStrToFloat(t, d))
        VariantCastError();
    return d;
}

// How two operands combine in arithmetic.
enum class TArith { Null, Text, Date, Float, Currency, Ordinal };

TArith ArithKind(const Variant& a, const Variant& b)
{
    const uint16_t ta = a.VType(), tb = b.VType();
    // The order of these tests is the precedence of the kinds. Null comes first, so Null combined
    // with an array yields Null and not a cast error.
    if (ta == varNull || tb == varNull)
        return TArith::Null;
    if (a.IsArray() || b.IsArray() || ta == varObject || tb == varObject || ta == varRange || tb == varRange
        || ta == varRecord || tb == varRecord)
        VariantCastError();
    // Empty counts as text just beside a real string. Two Empty operands fall through to Ordinal
    // and add up to Integer 0.
    const bool sa = a.IsString() || ta == varEmpty, sb = b.IsString() || tb == varEmpty;
    if (sa && sb && (a.IsString() || b.IsString()))
        return TArith::Text;
    if (ta == varDate || tb == varDate)
        return TArith::Date;
    // A string beside a number is read as a number, so "2" + 3 gives the real 5 and not the text
    // "23".
    if (a.IsString() || b.IsString() || a.IsFloat() || b.IsFloat())
        return TArith::Float;
    // Tested after Float, so Currency combined with a Double is computed as a real.
    if (ta == varCurrency || tb == varCurrency)
        return TArith::Currency;
    // A UInt64 beyond the Int64 range can only be combined as a real.
    if ((ta == varUInt64 && a.RawInt() < 0) || (tb == varUInt64 && b.RawInt() < 0))
        return TArith::Float;
    // Booleans arrive here too and read as -1 or 0, so True + 1 is 0.
    return TArith::Ordinal;
}

Variant FloatResult(TArith k, double v)
{
    return k == TArith::Date ? Variant::FromDate(v) : Variant(v);
}

int64_t CurrencyUnits(const Variant& v)
{
    // Currency is a count of ten-thousandths: 1.25 is 12500 units. A Currency operand gives its
    // units directly, which avoids rounding through a double.
    return v.VType() == varCurrency ? v.RawInt() : RoundToInt64(v.AsDouble() * 10000.0);
}

Variant CurrencyFromUnits(int64_t u)
{
    // The units are put in raw, since passing them through FromCurrency would cost large amounts
    // their last digits.
    Variant r = Variant::FromCurrency(0);
    r.SetRawInt(u);
    return r;
}

// Integers of the bit operations: 64 bits when an operand is a 64-bit type.
Variant BitResult(const Variant& a, const Variant& b, uint64_t bits)
{
    // Without a 64-bit operand just the low 32 bits remain, read as signed: LongWord 4294967295
    // and itself gives Integer -1.
    if (IsWideOrdinal(a.VType()) || IsWideOrdinal(b.VType()))
        return Variant::FromInt64(int64_t(bits));
    return Variant(int32_t(uint32_t(bits)));
}

} // namespace

void VariantCastError()
{
    throw EVariantError(u"Invalid variant type cast");
}

// --- construction -------------------------------------------------------------

Variant Variant::Null()
{
    Variant v;
    v.FType = varNull;
    return v;
}

Variant Variant::FromOrdinal(uint16_t Type, int64_t V)
{
    Variant r;
    r.FType = Type;
    // Each case cuts the value to the width of the type, then widens it back with the right sign.
    // 300 as varByte is stored as 44, and 200 as varShortInt as -56.
    switch (Type) {
    case varSmallint:
        r.FV.I = int16_t(uint16_t(uint64_t(V)));
        break;
    case varInteger:
        r.FV.I = int32_t(uint32_t(uint64_t(V)));
        break;
    case varShortInt:
        r.FV.I = int8_t(uint8_t(uint64_t(V)));
        break;
    case varByte:
        r.FV.I = uint8_t(uint64_t(V));
        break;
    case varWord:
        r.FV.I = uint16_t(uint64_t(V));
        break;
    case varLongWord:
        r.FV.I = uint32_t(uint64_t(V));
        break;
    case varInt64:
    // Both types share the same 64 bits, so a UInt64 of 2^63 or more reads as negative in FV.I.
    // The operators test for that sign.
    case varUInt64:
        r.FV.I = V;
        break;
    default:
        // A code that is not an integer type falls back to Integer, so the stored tag and payload
        // still agree.
        r.FType = varInteger;
        r.FV.I = int32_t(uint32_t(uint64_t(V)));
    }
    return r;
}

Variant Variant::WithBits(uint16_t Type, int64_t Bits)
{
    Variant r;
    r.FType = Type;
    // Nothing is checked here: the type must be one whose payload is an integer and needs no heap
    // box.
    r.FV.I = Bits;
    return r;
}

Variant Variant::WithDouble(uint16_t Type, double V)
{
    Variant r;
    r.FType = Type;
    r.FV.D = V;
    return r;
}

Variant Variant::FromUInt64(uint64_t V)
{
    return WithBits(varUInt64, int64_t(V));
}

Variant Variant::FromSingle(float V)
{
    // A Single is kept widened to double, so the conversions can read the real types from one
    // field.
    return WithDouble(varSingle, V);
}

Variant Variant::FromCurrency(double V)
{
    // 1.5 becomes 15000 units. Amounts beyond roughly 922 trillion do not fit and raise an
    // overflow.
    return WithBits(varCurrency, RoundToInt64(V * 10000.0));
}

Variant Variant::FromCurrencyUnits(int64_t Units)
{
    return WithBits(varCurrency, Units);
}

Variant Variant::FromDate(double V)
{
    return WithDouble(varDate, V);
}

Variant Variant::FromAnsi(StringView V)
{
    String t(V);
    // Works on UTF-16 units, so a character stored as a surrogate pair turns into two question
    // marks.
    for (char16_t& c : t)
        if (c > 0xFF)
            c = u'?';
    Variant r(std::move(t));
    r.FType = varString;
    return r;
}

Variant Variant::FromOleStr(String V)
{
    Variant r(std::move(V));
    r.FType = varOleStr;
    return r;
}

Variant Variant::FromObject(TObject* Obj)
{
    // The payload is a handle number and not a pointer; ObjectOrNil resolves it again at each use.
    return FromHandle(TObjectHandles::HandleOf(Obj));
}

Variant Variant::FromHandle(uint64_t Handle)
{
    return WithBits(varObject, int64_t(Handle));
}

Variant Variant::FromRange(int64_t Packed)
{
    return WithBits(varRange, Packed);
}

namespace {

Variant NeutralOf(uint16_t t)
{
    // Gives the value for new array slots. The three real types share one result, as do the two
    // wide string types, so an element's own type code need not equal the array's ElementType.
    if (IsOrdinalType(t))
        return Variant::FromOrdinal(t, 0);
    switch (t) {
    case varSingle:
    case varDouble:
    case varExtended:
        return Variant(0.0);
    case varCurrency:
        return Variant::FromCurrency(0);
    case varDate:
        return Variant::FromDate(0);
    case varBoolean:
        return Variant(false);
    case varOleStr:
    case varUString:
        return Variant(String());
    case varString:
        return Variant::FromAnsi(u"");
    default:
        return Variant();
    }
}

} // namespace

Variant Variant::MakeArray(int LowBound, int Count, uint16_t ElementType)
{
    Variant r;
    // The type code says array of variants whatever ElementType is; the requested element type is
    // kept in the box. FHeap records which pointer the payload holds.
    r.FType = varArray | varVariant;
    r.FHeap = hkArray;
    r.FV.Arr = new TVarArrayBox;
    TVarArray& a = r.FV.Arr->Value;
    a.LowBound = LowBound;
    a.ElementType = ElementType;
    // A negative count gives an empty array.
    a.Items.assign(size_t(Count < 0 ? 0 : Count), NeutralOf(ElementType));
    return r;
}

Variant Variant::MakeArray(std::vector<Variant> Items)
{
    Variant r;
    r.FType = varArray | varVariant;
    r.FHeap = hkArray;
    r.FV.Arr = new TVarArrayBox;
    // The items are moved in without a copy, and the low bound and element type keep the box's
    // defaults.
    r.FV.Arr->Value.Items = std::move(Items);
    return r;
}

bool Variant::IsOrdinal() const noexcept
{
    return IsOrdinalType(FType);
}

bool Variant::IsNumeric() const noexcept
{
    return IsOrdinalType(FType) || IsFloat() || FType == varCurrency || FType == varDate;
}

// --- conversions --------------------------------------------------------------

int64_t Variant::AsInt64() const
{
    switch (FType) {
    case varEmpty:
    case varNull:
        return 0;
    case varBoolean:
        return FV.I ? -1 : 0;
    case varSingle:
    case varDouble:
    case varExtended:
    case varDate:
        return RoundToInt64(FV.D);
    case varCurrency:
        // Rounds the amount to a whole number by the same half-to-even rule: 2.5 is 25000 units
        // and becomes 2.
        return RoundToInt64(double(FV.I) / 10000.0);
    case varOleStr:
    case varString:
    case varUString: {
        int64_t i;
        const String t = Trim(RawString());
        // Whole numbers are tried first because a double holds 53 bits: "9007199254740993" would
        // lose its last digit there. Text such as "2.5" then goes through the real and gives 2.
        if (TryStrToInt64(t, i))
            return i;
        return RoundToInt64(TextToDouble(RawString()));
    }
    default:
        if (IsOrdinalType(FType))
            return FV.I;
        VariantCastError();
    }
}

int32_t Variant::AsInteger() const
{
    if (FType == varInteger)
        return int32_t(FV.I);
    // Range errors come from AsInt64 alone: the real 1e19 raises, while the Int64 4294967301 gives
    // 5.
    const int64_t v = AsInt64();
    // Wider integers keep their low 32 bits, as the run-time library's casts do.
    return int32_t(uint32_t(uint64_t(v)));
}

uint64_t Variant::AsUInt64() const
{
    if (FType == varUInt64)
        return FV.U;
    return uint64_t(AsInt64());
}

double Variant::AsDouble() const
{
    switch (FType) {
    case varEmpty:
    case varNull:
        return 0;
    case varBoolean:
        return FV.I ? -1 : 0;
    case varSingle:
    case varDouble:
    case varExtended:
    case varDate:
        return FV.D;
    case varCurrency:
        return double(FV.I) / 10000.0;
    // Needs its own case, since the ordinal branch below would read the upper half of the range as
    // negative.
    case varUInt64:
        return double(FV.U);
    case varOleStr:
    case varString:
    case varUString:
        return TextToDouble(RawString());
    default:
        if (IsOrdinalType(FType))
            return double(FV.I);
        VariantCastError();
    }
}

bool Variant::AsBoolean() const
{
    if (FType == varBoolean)
        return FV.I != 0;
    // The words are tried first, then the text must be a number: "0" is False, "2" is True and
    // unreadable text raises a cast error.
    if (IsString()) {
        const String t = Trim(RawString());
        if (SameTextASCII(t, u"true"))
            return true;
        if (SameTextASCII(t, u"false"))
            return false;
        return AsDouble() != 0;
    }
    if (FType == varEmpty || FType == varNull)
        return false;
    // Currency is tested on its units, so even 0.0001, a single unit, is True.
    if (IsOrdinalType(FType) || FType == varCurrency)
        return FV.I != 0;
    if (IsFloat() || FType == varDate)
        return FV.D != 0;
    VariantCastError();
}

namespace {

String Pad2(int v)
{
    String s = IntToStr(v);
    return s.size() < 2 ? u"0" + s : s;
}

String DateText(double d)
{
    int y, m, day, h, n, s, ms;
    DecodeDate(d, y, m, day);
    String r = IntToStr(y) + u"-" + Pad2(m) + u"-" + Pad2(day);
    DecodeTime(d, h, n, s, ms);
    // A date at midnight prints without a time. Milliseconds do not count, so half a second past
    // midnight also prints the date alone.
    if (h || n || s) {
        // Appended piece by piece: GCC 12 at -O2 takes the temporaries of
        // one long sum for overlapping copies (-Wrestrict).
        r += u' ';
        r += Pad2(h);
        r += u':';
        r += Pad2(n);
        r += u':';
        r += Pad2(s);
    }
    return r;
}

} // namespace

String Variant::AsString() const
{
    switch (FType) {
    case varEmpty:
    case varNull:
        return String();
    case varBoolean:
        return FV.I ? u"True" : u"False";
    case varSingle:
        // A Single carries about seven decimal digits; the others in the widened double are
        // conversion noise.
        return FormatFloatGeneral(FV.D, 7);
    case varDouble:
    case varExtended:
        return FloatToStr(FV.D);
    case varCurrency:
        return FloatToStr(double(FV.I) / 10000.0);
    case varDate:
        return DateText(FV.D);
    // Kept apart from the other integers so that values of 2^63 and above print unsigned.
    case varUInt64:
        return UIntToStr(FV.U);
    case varOleStr:
    case varString:
    case varUString:
        return RawString();
    default:
        if (IsOrdinalType(FType))
            return IntToStr(FV.I);
        VariantCastError();
    }
}

Variant Variant::AsType(uint16_t T) const
{
    if (T == FType)
        return *this;
    if (IsOrdinalType(T)) {
        if (T == varUInt64)
            return FromUInt64(AsUInt64());
        // Two steps with different rules: AsInt64 rounds and raises when the value is out of
        // range, then FromOrdinal wraps silently. The real 300.0 as varByte becomes 44.
        return FromOrdinal(T, AsInt64());
    }
    switch (T) {
    case varEmpty:
    case varVariant:
    case varAny:
        return *this;
    case varNull:
        return Null();
    case varSingle:
        return FromSingle(float(AsDouble()));
    case varDouble:
    case varExtended:
        return Variant(AsDouble());
    case varCurrency:
        return FType == varCurrency ? *this : FromCurrency(AsDouble());
    case varDate:
        return FromDate(AsDouble());
    case varOleStr:
        return FromOleStr(AsString());
    case varBoolean:
        return Variant(AsBoolean());
    case varString:
        return FromAnsi(AsString());
    case varUString:
        return Variant(AsString());
    case varObject:
        // Relies on Empty and Null having the lowest codes. They turn into handle 0; other types
        // cannot become objects.
        if (FType <= varNull)
            return FromHandle(0);
        VariantCastError();
    default:
        return *this;
    }
}

TObject* Variant::ObjectOrNil() const
{
    return FType == varObject ? TObjectHandles::Resolve(FV.U) : nullptr;
}

// --- arrays -------------------------------------------------------------------

namespace {

[[noreturn]] void NotAnArray()
{
    throw EVariantError(u"Variant is not an array");
}

} // namespace

void Variant::Release() noexcept
{
    // The caller must make sure there is a box, since anything but text is treated as an array.
    // fetch_sub returns the old count, so 1 marks the last holder, and acq_rel makes other
    // holders' earlier work visible before the delete.
    if (FHeap == hkText) {
        if (FV.Text->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete FV.Text;
    } else if (FV.Arr->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete FV.Arr;
    }
    // Clearing the mark keeps the box from being released twice. FType stays as it was, which
    // RawStringRef depends on.
    FHeap = hkNone;
    FV.I = 0;
}

bool Variant::KeepBufferForEmpty(uint16_t Type) noexcept
{
    // Requires a text box. When it is shared the call returns false with nothing changed, because
    // clearing it would empty the other holders' text as well.
    if (FV.Text->Refs.load(std::memory_order_acquire) != 1)
        return false;
    FV.Text->Value.clear();
    FType = Type;
    return true;
}

void Variant::AdoptText(String&& v)
{
    // Overwrites the payload without releasing it, so an earlier box must be released first. The
    // type code is left to the caller.
    auto* t = new TVarText;
    t->Value = std::move(v);
    FHeap = hkText;
    FV.Text = t;
}

const String& Variant::RawString() const noexcept
{
    static const String kNone;
    // A value without a text box reads as an empty string, which lets addition and comparison
    // treat Empty as "".
    return FHeap == hkText ? FV.Text->Value : kNone;
}

String& Variant::RawStringRef()
{
    if (FHeap == hkText) {
        // Writers must not change text that others share. The copy is taken before Release, since
        // another holder may let go meanwhile and Release would then free the box.
        if (FV.Text->Refs.load(std::memory_order_acquire) > 1) {
            String copy = FV.Text->Value;
            Release();
            AdoptText(std::move(copy));
        }
        return FV.Text->Value;
    }
    // A string may have no box yet; it gets one here so that what the caller writes is kept.
    if (IsString() && !FHeap) {
        AdoptText(String());
        return FV.Text->Value;
    }
    // Old callers could write into the text of any value and have it
    // ignored; keep that harmless without touching the payload.
    thread_local String scratch;
    // Cleared at each call, so text written for one value does not show up for the next on the
    // same thread.
    scratch.clear();
    return scratch;
}

bool Variant::OwnsTextAlone() const noexcept
{
    // A value without a text box shares no text and so counts as sole owner.
    return FHeap != hkText || FV.Text->Refs.load(std::memory_order_acquire) == 1;
}

int Variant::LowBound() const
{
    const TVarArray* a = ArrayOrNull();
    if (!a)
        NotAnArray();
    return a->LowBound;
}

int Variant::HighBound() const
{
    const TVarArray* a = ArrayOrNull();
    if (!a)
        NotAnArray();
    // An empty array gives one less than its low bound, so a loop from LowBound to HighBound runs
    // zero times.
    return a->LowBound + int(a->Items.size()) - 1;
}

int Variant::Length() const
{
    const TVarArray* a = ArrayOrNull();
    if (!a)
        NotAnArray();
    return int(a->Items.size());
}

uint16_t Variant::ElementType() const
{
    const TVarArray* a = ArrayOrNull();
    // Unlike the bounds, this does not raise for a value that is no array.
    return a ? a->ElementType : uint16_t(varVariant);
}

const Variant& Variant::Element(int Index) const
{
    const TVarArray* a = ArrayOrNull();
    if (!a)
        NotAnArray();
    // Subtracting in 64 bits prevents overflow with extreme indexes. With low bound 1, index 3 is
    // slot 2.
    const int64_t i = int64_t(Index) - a->LowBound;
    if (i < 0 || i >= int64_t(a->Items.size()))
        throw ERangeError(u"Variant or safe array index out of bounds");
    return a->Items[size_t(i)];
}

TVarArray& Variant::ArrayForWrite()
{
    if (FHeap != hkArray)
        NotAnArray();
    // Copies a shared array before it is changed, so the other holders keep their elements. The
    // copy is finished before this value gives up its reference.
    if (FV.Arr->Refs.load(std::memory_order_acquire) > 1) {
        auto* copy = new TVarArrayBox;
        copy->Value = FV.Arr->Value;
        Release();
        FHeap = hkArray;
        FV.Arr = copy;
    }
    return FV.Arr->Value;
}

Variant& Variant::MutableElement(int Index)
{
    // Checking first means a bad index raises before a shared array is copied for nothing.
    Element(Index); // bounds check
    TVarArray& a = ArrayForWrite();
    return a.Items[size_t(int64_t(Index) - a.LowBound)];
}

void Variant::SetLength(int NewLength)
{
    TVarArray& a = ArrayForWrite();
    // Added slots start with the neutral value of the element type, a negative length empties the
    // array, and the low bound stays.
    a.Items.resize(size_t(NewLength < 0 ? 0 : NewLength), NeutralOf(a.ElementType));
}

String Variant::TypeName(uint16_t Type)
{
    if (Type & varArray)
        return u"Array of " + TypeName(Type & varTypeMask);
    switch (Type) {
    case varEmpty: return u"Empty";
    case varNull: return u"Null";
    case varSmallint: return u"SmallInt";
    case varInteger: return u"Integer";
    case varSingle: return u"Single";
    case varDouble: return u"Double";
    case varCurrency: return u"Currency";
    case varDate: return u"Date";
    case varOleStr: return u"OleStr";
    case varBoolean: return u"Boolean";
    case varShortInt: return u"ShortInt";
    case varByte: return u"Byte";
    case varWord: return u"Word";
    case varLongWord: return u"LongWord";
    case varInt64: return u"Int64";
    case varUInt64: return u"UInt64";
    case varObject: return u"Object";
    case varRange: return u"Range";
    case varRecord: return u"Record";
    case varString: return u"AnsiString";
    case varUString: return u"UnicodeString";
    default: return u"Unknown";
    }
}

// --- arithmetic ---------------------------------------------------------------

Variant VarAdd(const Variant& a, const Variant& b)
{
    const TArith k = ArithKind(a, b);
    switch (k) {
    case TArith::Null:
        return Variant::Null();
    case TArith::Text: {
        // Empty contributes "" here. The sum becomes an AnsiString when both operands were, and
        // otherwise keeps the type the constructor gives it.
        Variant r(a.RawString() + b.RawString());
        if (a.VType() == varString && b.VType() == varString)
            r.Retype(varString);
        return r;
    }
    case TArith::Date:
    case TArith::Float:
        return FloatResult(k, a.AsDouble() + b.AsDouble());
    case TArith::Currency: {
        int64_t r;
        // Adding units is exact: 0.1 + 0.2 is 1000 + 2000 = 3000 units. An overflow raises, while
        // the integer case below moves on to a real.
        if (__builtin_add_overflow(CurrencyUnits(a), CurrencyUnits(b), &r))
            OverflowError();
        return CurrencyFromUnits(r);
    }
    case TArith::Ordinal: {
        int64_t r;
        // A sum beyond Int64 is computed again as a real, which gives up exact digits for range.
        if (__builtin_add_overflow(a.AsInt64(), b.AsInt64(), &r))
            return Variant(a.AsDouble() + b.AsDouble());
        return OrdinalResult(r);
    }
    }
    return Variant();
}

Variant VarSub(const Variant& a, const Variant& b)
{
    const TArith k = ArithKind(a, b);
    switch (k) {
    case TArith::Null:
        return Variant::Null();
    // Text cannot be subtracted, so both strings are read as numbers: "5" - "3" gives the real 2.
    case TArith::Text:
    case TArith::Float:
        return Variant(a.AsDouble() - b.AsDouble());
    case TArith::Date:
        return FloatResult(k, a.AsDouble() - b.AsDouble());
    case TArith::Currency: {
        int64_t r;
        if (__builtin_sub_overflow(CurrencyUnits(a), CurrencyUnits(b), &r))
            OverflowError();
        return CurrencyFromUnits(r);
    }
    case TArith::Ordinal: {
        int64_t r;
        if (__builtin_sub_overflow(a.AsInt64(), b.AsInt64(), &r))
            return Variant(a.AsDouble() - b.AsDouble());
        return OrdinalResult(r);
    }
    }
    return Variant();
}

Variant VarMul(const Variant& a, const Variant& b)
{
    const TArith k = ArithKind(a, b);
    switch (k) {
    case TArith::Null:
        return Variant::Null();
    case TArith::Text:
    case TArith::Float:
    // A product involving a date is no longer a date, so it comes back as a plain real.
    case TArith::Date:
        return Variant(a.AsDouble() * b.AsDouble());
    case TArith::Currency:
        // Multiplies the amounts and not the units, which would apply the factor 10000 twice: 1.5
        // * 2 is 3, stored as 30000 units.
        return Variant::FromCurrency(a.AsDouble() * b.AsDouble());
    case TArith::Ordinal: {
        int64_t r;
        if (__builtin_mul_overflow(a.AsInt64(), b.AsInt64(), &r))
            return Variant(a.AsDouble() * b.AsDouble());
        return OrdinalResult(r);
    }
    }
    return Variant();
}

Variant VarDiv(const Variant& a, const Variant& b)
{
    // ArithKind serves here to detect Null and to refuse types such as arrays and objects. The
    // quotient is a real even for integers: 6 / 3 gives 2.0.
    if (ArithKind(a, b) == TArith::Null)
        return Variant::Null();
    const double x = a.AsDouble(), y = b.AsDouble();
    if (y == 0) {
        // Zero or NaN over zero has no meaningful quotient and raises a different error from a
        // nonzero number over zero.
        if (x == 0 || std::isnan(x))
            throw EInvalidOp(u"Invalid floating point operation");
        throw EZeroDivide(u"Floating point division by zero");
    }
    return Variant(x / y);
}

namespace {

bool IntOperands(const Variant& a, const Variant& b, int64_t& x, int64_t& y)
{
    // False tells the caller to return Null, and x and y are then unset. Otherwise both sides are
    // rounded to integers before the operation: 7.5 div 2 works on 8 and gives 4.
    if (a.IsNull() || b.IsNull())
        return false;
    if (a.IsArray() || b.IsArray() || a.IsObject() || b.IsObject())
        VariantCastError();
    x = a.AsInt64();
    y = b.AsInt64();
    return true;
}

} // namespace

Variant VarIntDiv(const Variant& a, const Variant& b)
{
    int64_t x, y;
    if (!IntOperands(a, b, x, y))
        return Variant::Null();
    if (y == 0)
        throw EDivByZero(u"Division by zero");
    // The true quotient, 2^63, does not fit in Int64 and the division would be undefined in C++,
    // so the wrapped value is returned.
    if (x == INT64_MIN && y == -1)
        return Variant::FromInt64(INT64_MIN);
    // Division cuts toward zero: -7 div 2 is -3.
    return OrdinalResult(x / y);
}

Variant VarMod(const Variant& a, const Variant& b)
{
    int64_t x, y;
    if (!IntOperands(a, b, x, y))
        return Variant::Null();
    if (y == 0)
        throw EDivByZero(u"Division by zero");
    // The remainder by -1 is 0 in each case; answering here avoids the undefined INT64_MIN % -1.
    if (y == -1)
        return Variant(int32_t(0));
    // The remainder takes the sign of the left operand: -7 mod 2 is -1.
    return OrdinalResult(x % y);
}

Variant VarAnd(const Variant& a, const Variant& b)
{
    // Two Booleans stay Boolean. Mixed with a number, True acts as -1, which has all bits set, so
    // True and 6 gives 6.
    if (a.VType() == varBoolean && b.VType() == varBoolean)
        return Variant(a.AsBoolean() && b.AsBoolean());
    int64_t x, y;
    if (!IntOperands(a, b, x, y))
        return Variant::Null();
    return BitResult(a, b, uint64_t(x) & uint64_t(y));
}

Variant VarOr(const Variant& a, const Variant& b)
{
    if (a.VType() == varBoolean && b.VType() == varBoolean)
        return Variant(a.AsBoolean() || b.AsBoolean());
    int64_t x, y;
    if (!IntOperands(a, b, x, y))
        return Variant::Null();
    return BitResult(a, b, uint64_t(x) | uint64_t(y));
}

Variant VarXor(const Variant& a, const Variant& b)
{
    // With two Booleans this is plain inequality. With a number True flips the bits: True xor 6
    // gives -7.
    if (a.VType() == varBoolean && b.VType() == varBoolean)
        return Variant(a.AsBoolean() != b.AsBoolean());
    int64_t x, y;
    if (!IntOperands(a, b, x, y))
        return Variant::Null();
    return BitResult(a, b, uint64_t(x) ^ uint64_t(y));
}

Variant VarShl(const Variant& a, const Variant& b)
{
    int64_t x, y;
    if (!IntOperands(a, b, x, y))
        return Variant::Null();
    // The left operand alone decides the width. The count is masked because C++ leaves larger
    // shifts undefined: Integer 1 shl 33 shifts by 1 and gives 2.
    if (IsWideOrdinal(a.VType()))
        return Variant::FromInt64(int64_t(uint64_t(x) << (y & 63)));
    return Variant(int32_t(uint32_t(x) << (y & 31)));
}

Variant VarShr(const Variant& a, const Variant& b)
{
    int64_t x, y;
    if (!IntOperands(a, b, x, y))
        return Variant::Null();
    // The shift works on unsigned bits, so zeros come in from the left: Integer -1 shr 28 is 15.
    if (IsWideOrdinal(a.VType()))
        return Variant::FromInt64(int64_t(uint64_t(x) >> (y & 63)));
    return Variant(int32_t(uint32_t(x) >> (y & 31)));
}

Variant VarNot(const Variant& a)
{
    switch (a.VType()) {
    case varNull:
        return Variant::Null();
    case varBoolean:
        return Variant(!a.AsBoolean());
    default:
        break;
    }
    // Text is negated as a truth value, not bit by bit: not "true" is False.
    if (a.IsString())
        return Variant(!a.AsBoolean());
    // FromOrdinal cuts the inverted bits to the operand's own width, so not Byte 5 is Byte 250.
    if (a.IsOrdinal())
        return Variant::FromOrdinal(a.VType(), ~a.RawInt());
    // What remains is rounded to an integer first: not 2.5 works on 2 and gives -3, and Empty
    // gives -1.
    return OrdinalResult(~a.AsInt64());
}

Variant VarNeg(const Variant& a)
{
    const uint16_t t = a.VType();
    if (t == varNull)
        return Variant::Null();
    if (a.IsArray() || t == varObject || t == varRange)
        VariantCastError();
    if (a.IsString() || a.IsFloat())
        return Variant(-a.AsDouble());
    if (t == varDate)
        return Variant::FromDate(-a.RawDouble());
    if (t == varCurrency) {
        Variant r = a;
        // Negates as unsigned, because negating the lowest Int64 is undefined in C++; that value
        // comes back unchanged.
        r.SetRawInt(int64_t(0 - uint64_t(a.RawInt())));
        return r;
    }
    // Neither a UInt64 of 2^63 or more nor the lowest Int64 has a negative that fits in Int64, so
    // both turn into reals.
    if (t == varUInt64 && a.RawInt() < 0)
        return Variant(-a.AsDouble());
    const int64_t v = a.AsInt64();
    if (v == INT64_MIN)
        return Variant(-a.AsDouble());
    // The result does not keep a narrow operand type: minus Byte 5 is Integer -5.
    return OrdinalResult(-v);
}

// --- comparison ---------------------------------------------------------------

namespace {

template <class T> int Cmp(T x, T y)
{
    return x < y ? -1 : (y < x ? 1 : 0);
}

} // namespace

int VarCompare(const Variant& a, const Variant& b)
{
    if (a.IsArray() || b.IsArray())
        throw EVariantError(u"Invalid variant operation");
    // Null sorts below other values, and two Nulls are equal. This precedes the object test, so
    // Null may be compared with an object.
    if (a.IsNull() || b.IsNull())
        return Cmp(int(!a.IsNull()), int(!b.IsNull()));
    if (a.IsObject() || b.IsObject()) {
        // Objects compare by handle, so equal means the same handle.
        if (a.IsObject() && b.IsObject())
            return Cmp(a.RawUInt(), b.RawUInt());
        VariantCastError();
    }
    const bool sa = a.IsString(), sb = b.IsString();
    // Empty acts as "" beside a string and equals another Empty. Two strings compare as text even
    // when both hold numbers, and the outer Cmp reduces the answer to -1, 0 or 1.
    if ((sa || a.IsEmpty()) && (sb || b.IsEmpty()))
        return Cmp(CompareStr(a.RawString(), b.RawString()), 0);
    if (a.IsOrdinal() && b.IsOrdinal()) {
        const bool ua = a.VType() == varUInt64 && a.RawInt() < 0;
        const bool ub = b.VType() == varUInt64 && b.RawInt() < 0;
        // A UInt64 of 2^63 or more exceeds anything a signed type can hold, so it wins unless both
        // are that large.
        if (ua || ub)
            return ua && ub ? Cmp(a.RawUInt(), b.RawUInt()) : (ua ? 1 : -1);
        // Integers are compared directly, since as doubles neighbours above 2^53 could look equal.
        return Cmp(a.RawInt(), b.RawInt());
    }
    if (a.VType() == varBoolean && b.VType() == varBoolean)
        return Cmp(a.RawInt(), b.RawInt());
    // The remaining mixtures meet as reals: "3" equals 3, and text that is no number raises a cast
    // error.
    return Cmp(a.AsDouble(), b.AsDouble());
}

bool VarEquals(const Variant& a, const Variant& b)
{
    return VarCompare(a, b) == 0;
}

// --- strings ------------------------------------------------------------------

void StrDelete(String& s, int Index, int Count)
{
    // Positions count from 1, and a start outside the string changes nothing. A count past the end
    // stops there: deleting 10 from position 4 of "hello" leaves "hel".
    if (Index < 1 || Index > int(s.size()) || Count <= 0)
        return;
    s.erase(size_t(Index - 1), size_t(Count));
}

void StrInsert(StringView Source, String& Dest, int Index)
{
    // Unlike StrDelete, a position out of range is moved to the nearest end: in "abc", 0 inserts
    // in front and 99 appends.
    if (Index < 1)
        Index = 1;
    if (Index > int(Dest.size()) + 1)
        Index = int(Dest.size()) + 1;
    Dest.insert(size_t(Index - 1), Source);
}

} // namespace plat

#pragma once
// The Variant value of the run-time library: a 16-bit type code and a
// payload. The codes are those of OLE Variants (Empty 0, Null 1, SmallInt 2,
// Integer 3, Single 4, Double 5, Currency 6, Date 7, OLE string 8, Boolean
// 11, ShortInt 16, Byte 17, Word 18, LongWord 19, Int64 20, UInt64 21, the
// array flag $2000), the 8-bit string 256 and the UTF-16 string 258, and the
// script engine's own: 22 object reference, 23 range, 36 record.
//
// An object reference carries a handle of a live object (platform/core/objhandle.h),
// never an address. Texts and arrays are held by counted boxes, shared
// between copies and copied on the first change, so that a Variant is 16
// bytes: an array of a million integers takes 16 MB, not the 64 MB a value
// with its own string and array members took. Arrays are one-dimensional. Currency is an Int64 count of 1/10000; a date
// is days since 1899-12-30 (platform/core/datetime.h). 8-bit strings hold one
// code unit per byte (Latin-1).
//
// The operations follow the run-time library's Variant rules: integers are
// combined in 64 bits and come back as Integer when the result fits, else
// as Int64; a float operand makes the result Double; a string met with a
// number is read as a Double; Null in arithmetic gives Null; conversions
// that cannot be made raise EVariantError "Invalid variant type cast".

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/object.h"
#include "platform/text/ustring.h"

namespace plat {

enum : uint16_t {
    varEmpty = 0,
    varNull = 1,
    varSmallint = 2,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varOleStr = 8,
    varDispatch = 9,
    varExtended = 10,
    varBoolean = 11,
    varVariant = 12,
    varUnknown = 13,
    varShortInt = 16,
    varByte = 17,
    varWord = 18,
    varLongWord = 19,
    varInt64 = 20,
    varUInt64 = 21,
    varObject = 22,
    varRange = 23,
    varRecord = 36,
    varString = 256,
    varAny = 257,
    varUString = 258,
    varArray = 0x2000,
    varTypeMask = 0x0FFF,
};

class Variant;

struct TVarArray {
    int LowBound = 0;
    uint16_t ElementType = varVariant;
    std::vector<Variant> Items;
};

struct TVarText;
struct TVarArrayBox;

class Variant {
public:
    Variant() noexcept { FV.I = 0; }
    Variant(int32_t v) noexcept
        : FType(varInteger)
    {
        FV.I = v;
    }
    Variant(double v) noexcept
        : FType(varDouble)
    {
        FV.D = v;
    }
    Variant(bool v) noexcept
        : FType(varBoolean)
    {
        FV.I = v ? 1 : 0;
    }
    Variant(String v)
        : FType(varUString)
    {
        FV.I = 0;
        if (!v.empty())
            AdoptText(std::move(v));
    }
    Variant(StringView v)
        : Variant(String(v))
    {
    }
    Variant(const char16_t* v)
        : Variant(String(v))
    {
    }
    // Inline: values are copied on every step of a script expression.
    Variant(const Variant& o) noexcept
        : FType(o.FType)
        , FHeap(o.FHeap)
        , FV(o.FV)
    {
        if (FHeap)
            AddRef();
    }
    Variant(Variant&& o) noexcept
        : FType(o.FType)
        , FHeap(o.FHeap)
        , FV(o.FV)
    {
        o.FType = varEmpty;
        o.FHeap = hkNone;
        o.FV.I = 0;
    }
    Variant& operator=(const Variant& o)
    {
        if (this != &o)
            CopyFrom(o);
        return *this;
    }
    Variant& operator=(Variant&& o) noexcept
    {
        if (this != &o) {
            if (FHeap == hkText && o.IsString() && !o.FHeap && KeepBufferForEmpty(o.FType))
                return *this;
            if (FHeap)
                Release();
            FType = o.FType;
            FHeap = o.FHeap;
            FV = o.FV;
            o.FType = varEmpty;
            o.FHeap = hkNone;
            o.FV.I = 0;
        }
        return *this;
    }
    ~Variant()
    {
        if (FHeap)
            Release();
    }

    static Variant Null();
    // Ordinal of the given integer type (2, 3, 16 to 21), truncated to it.
    static Variant FromOrdinal(uint16_t Type, int64_t V);
    static Variant FromInt64(int64_t V) { return FromOrdinal(varInt64, V); }
    static Variant FromUInt64(uint64_t V);
    static Variant FromLongWord(uint32_t V) { return FromOrdinal(varLongWord, V); }
    static Variant FromSingle(float V);
    static Variant FromCurrency(double V); // rounded to 1/10000
    static Variant FromCurrencyUnits(int64_t Units); // a count of 1/10000
    static Variant FromDate(double V);
    static Variant FromAnsi(StringView V); // 8-bit string; units above $FF become "?"
    static Variant FromOleStr(String V);
    static Variant FromObject(TObject* Obj); // varObject with the object's handle
    static Variant FromHandle(uint64_t Handle); // varObject
    static Variant FromRange(int64_t Packed); // varRange
    // An array of Count elements from LowBound, each the neutral value of
    // ElementType (0, empty text, Empty for Variant elements).
    static Variant MakeArray(int LowBound, int Count, uint16_t ElementType = varVariant);
    static Variant MakeArray(std::vector<Variant> Items);

    uint16_t VType() const noexcept { return FType; }
    bool IsEmpty() const noexcept { return FType == varEmpty; }
    bool IsNull() const noexcept { return FType == varNull; }
    bool IsEmptyOrNull() const noexcept { return FType <= varNull; }
    bool IsArray() const noexcept { return (FType & varArray) != 0; }
    bool IsObject() const noexcept { return FType == varObject; }
    bool IsString() const noexcept { return FType == varUString || FType == varString || FType == varOleStr; }
    bool IsOrdinal() const noexcept;
    bool IsFloat() const noexcept { return FType == varSingle || FType == varDouble || FType == varExtended; }
    bool IsNumeric() const noexcept;

    // Payload access without conversion (for the type the caller checked:
    // the bits of a text or an array are its box's).
    int64_t RawInt() const noexcept { return FV.I; }
    uint64_t RawUInt() const noexcept { return FV.U; }
    double RawDouble() const noexcept { return FV.D; }
    // The text of a string value; empty for any other.
    const String& RawString() const noexcept;
    // The text for changing in place (unshared first); a value that is not
    // a string and holds no text is left untouched and gives a scratch text
    // nobody reads.
    String& RawStringRef();
    // Whether no other value shares this one's text.
    bool OwnsTextAlone() const noexcept;
    // In-place changes of scalars: the type code stays as set; a text or
    // array the value held is let go.
    void SetRawInt(int64_t v) noexcept
    {
        if (FHeap) [[unlikely]]
            Release();
        FV.I = v;
    }
    void SetRawDouble(double v) noexcept
    {
        if (FHeap) [[unlikely]]
            Release();
        FV.D = v;
    }
    // Changes only the type code (a Double retyped as Date keeps its value).
    void Retype(uint16_t t) noexcept { FType = t; }

    // Conversions; EVariantError "Invalid variant type cast" when impossible.
    // Reals go to integers with ties to even; Empty and Null give 0, "" or
    // False where the run-time library allows it.
    int32_t AsInteger() const;
    int64_t AsInt64() const;
    uint64_t AsUInt64() const;
    double AsDouble() const;
    bool AsBoolean() const;
    String AsString() const;
    // The value converted to type code T (the integer types truncate to
    // their width: Byte <- 300 gives 44).
    Variant AsType(uint16_t T) const;

    // The object's handle (varObject only) and the live object, nullptr for
    // a nil reference or a destroyed object.
    uint64_t Handle() const noexcept { return FType == varObject ? FV.U : 0; }
    TObject* ObjectOrNil() const;

    // Arrays.
    int LowBound() const;
    int HighBound() const;
    int Length() const;
    const Variant& Element(int Index) const; // ERangeError outside the bounds
    Variant& MutableElement(int Index);
    // The element at Index without raising: nullptr for no array or an
    // index outside its bounds (the mutable one unshares the array first).
    const Variant* ElementOrNull(int Index) const noexcept;
    // Inline: element stores in script loops come through here (one bounds
    // check, and the unsharing call only for a shared array).
    Variant* MutableElementOrNull(int Index);
    void SetLength(int NewLength); // keeps the elements below NewLength
    uint16_t ElementType() const;

    // The type's name in messages ("Integer", "UnicodeString", ...).
    static String TypeName(uint16_t Type);

private:
    // What the payload owns.
    enum : uint8_t { hkNone = 0, hkText = 1, hkArray = 2 };

    static Variant WithBits(uint16_t Type, int64_t Bits);
    static Variant WithDouble(uint16_t Type, double V);
    void CopyFrom(const Variant& o) noexcept
    {
        // Scalars are the common case: no box work for them.
        if (FHeap == hkText && o.IsString() && !o.FHeap && KeepBufferForEmpty(o.FType))
            return;
        if (o.FHeap)
            o.AddRef();
        if (FHeap)
            Release();
        FType = o.FType;
        FHeap = o.FHeap;
        FV = o.FV;
    }
    // An empty text over a text of our own keeps its buffer, as a string
    // does, so that a text cleared and built again in a loop does not grow
    // from nothing each time; false when the buffer is shared.
    bool KeepBufferForEmpty(uint16_t Type) noexcept;
    void AddRef() const noexcept;
    void Release() noexcept;
    void AdoptText(String&& v);
    TVarArray* ArrayOrNull() const noexcept;
    TVarArray& ArrayForWrite();

    uint16_t FType = varEmpty;
    uint8_t FHeap = hkNone;
    union {
        int64_t I;
        uint64_t U;
        double D;
        TVarText* Text;
        TVarArrayBox* Arr;
    } FV;
};

struct TVarText {
    std::atomic<int32_t> Refs { 1 };
    String Value;
};

struct TVarArrayBox {
    std::atomic<int32_t> Refs { 1 };
    TVarArray Value;
};

static_assert(sizeof(Variant) == 16, "an array element is a Variant: keep it small");

inline TVarArray* Variant::ArrayOrNull() const noexcept
{
    return FHeap == hkArray ? &FV.Arr->Value : nullptr;
}

inline const Variant* Variant::ElementOrNull(int Index) const noexcept
{
    const TVarArray* a = ArrayOrNull();
    if (!a)
        return nullptr;
    const int64_t i = int64_t(Index) - a->LowBound;
    return i < 0 || i >= int64_t(a->Items.size()) ? nullptr : &a->Items[size_t(i)];
}

inline Variant* Variant::MutableElementOrNull(int Index)
{
    TVarArray* a = ArrayOrNull();
    if (!a)
        return nullptr;
    const int64_t i = int64_t(Index) - a->LowBound;
    if (i < 0 || i >= int64_t(a->Items.size()))
        return nullptr;
    if (FV.Arr->Refs.load(std::memory_order_acquire) > 1)
        a = &ArrayForWrite();
    return &a->Items[size_t(i)];
}

inline void Variant::AddRef() const noexcept
{
    if (FHeap == hkText)
        FV.Text->Refs.fetch_add(1, std::memory_order_relaxed);
    else
        FV.Arr->Refs.fetch_add(1, std::memory_order_relaxed);
}

[[noreturn]] void VariantCastError();

// Arithmetic and logic of the Variant model.
Variant VarAdd(const Variant& a, const Variant& b);
Variant VarSub(const Variant& a, const Variant& b);
Variant VarMul(const Variant& a, const Variant& b);
Variant VarDiv(const Variant& a, const Variant& b); // real division
Variant VarIntDiv(const Variant& a, const Variant& b); // div; EDivByZero
Variant VarMod(const Variant& a, const Variant& b); // mod; EDivByZero
Variant VarAnd(const Variant& a, const Variant& b); // logical for two Booleans, else bitwise
Variant VarOr(const Variant& a, const Variant& b);
Variant VarXor(const Variant& a, const Variant& b);
Variant VarShl(const Variant& a, const Variant& b);
Variant VarShr(const Variant& a, const Variant& b);
Variant VarNot(const Variant& a);
Variant VarNeg(const Variant& a);

// Comparison: <0, 0, >0. Null equals Null and is below every other value;
// a string met with a number is compared as a number, two strings by code
// unit; objects by handle. Arrays cannot be compared (EVariantError).
int VarCompare(const Variant& a, const Variant& b);
bool VarEquals(const Variant& a, const Variant& b);

// The run-time library's Delete and Insert on 1-based positions: Delete
// removes nothing for Index < 1 or beyond the end, or Count <= 0; Insert
// clamps Index to 1 .. length + 1.
void StrDelete(String& s, int Index, int Count);
void StrInsert(StringView Source, String& Dest, int Index);

} // namespace plat

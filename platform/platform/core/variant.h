#pragma once
// The Variant value of the run-time library: a 16-bit type code and a
// payload. The codes are those of OLE Variants (Empty 0, Null 1, SmallInt 2,
// Integer 3, Single 4, Double 5, Currency 6, Date 7, OLE string 8, Boolean
// 11, ShortInt 16, Byte 17, Word 18, LongWord 19, Int64 20, UInt64 21, the
// array flag $2000), the 8-bit string 256 and the UTF-16 string 258, and the
// script engine's own: 22 object reference, 23 range, 36 record.
//
// An object reference carries a handle of a live object (platform/core/objhandle.h),
// never an address. Arrays are one-dimensional, shared between copies and
// copied on the first change. Currency is an Int64 count of 1/10000; a date
// is days since 1899-12-30 (platform/core/datetime.h). 8-bit strings hold one
// code unit per byte (Latin-1).
//
// The operations follow the run-time library's Variant rules: integers are
// combined in 64 bits and come back as Integer when the result fits, else
// as Int64; a float operand makes the result Double; a string met with a
// number is read as a Double; Null in arithmetic gives Null; conversions
// that cannot be made raise EVariantError "Invalid variant type cast".

#include <cstdint>
#include <memory>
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
        , FStr(std::move(v))
    {
        FV.I = 0;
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
    Variant(const Variant& o)
        : FType(o.FType)
        , FV(o.FV)
    {
        if (o.IsString())
            FStr = o.FStr;
        if (o.FArr)
            FArr = o.FArr;
    }
    Variant(Variant&& o) noexcept
        : FType(o.FType)
        , FV(o.FV)
        , FStr(std::move(o.FStr))
        , FArr(std::move(o.FArr))
    {
        o.FType = varEmpty;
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
            FType = o.FType;
            FV = o.FV;
            if (!o.FStr.empty() || !FStr.empty())
                FStr = std::move(o.FStr);
            if (o.FArr || FArr)
                FArr = std::move(o.FArr);
            o.FType = varEmpty;
        }
        return *this;
    }
    ~Variant() = default;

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

    // Payload access without conversion (for the type the caller checked).
    int64_t RawInt() const noexcept { return FV.I; }
    uint64_t RawUInt() const noexcept { return FV.U; }
    double RawDouble() const noexcept { return FV.D; }
    const String& RawString() const noexcept { return FStr; }
    String& RawStringRef() noexcept { return FStr; }
    // In-place changes of scalars: the type code stays as set.
    void SetRawInt(int64_t v) noexcept { FV.I = v; }
    void SetRawDouble(double v) noexcept { FV.D = v; }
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
    const Variant* ElementOrNull(int Index) const noexcept
    {
        if (!FArr)
            return nullptr;
        const int64_t i = int64_t(Index) - FArr->LowBound;
        return i < 0 || i >= int64_t(FArr->Items.size()) ? nullptr : &FArr->Items[size_t(i)];
    }
    Variant* MutableElementOrNull(int Index)
    {
        // One bounds check, and the unsharing call only for a shared
        // array: element stores in script loops come through here.
        if (!FArr)
            return nullptr;
        const int64_t i = int64_t(Index) - FArr->LowBound;
        if (i < 0 || i >= int64_t(FArr->Items.size()))
            return nullptr;
        if (FArr.use_count() > 1)
            ArrayForWrite();
        return &FArr->Items[size_t(i)];
    }
    void SetLength(int NewLength); // keeps the elements below NewLength
    uint16_t ElementType() const;

    // The type's name in messages ("Integer", "UnicodeString", ...).
    static String TypeName(uint16_t Type);

private:
    static Variant WithBits(uint16_t Type, int64_t Bits);
    static Variant WithDouble(uint16_t Type, double V);
    void CopyFrom(const Variant& o)
    {
        FType = o.FType;
        FV = o.FV;
        // Scalars are the common case: no string or array work for them.
        if (o.IsString())
            FStr = o.FStr;
        else if (!FStr.empty())
            FStr.clear();
        if (FArr || o.FArr)
            FArr = o.FArr;
    }
    std::shared_ptr<TVarArray>& ArrayForWrite();

    uint16_t FType = varEmpty;
    union {
        int64_t I;
        uint64_t U;
        double D;
    } FV;
    String FStr;
    std::shared_ptr<TVarArray> FArr;
};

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

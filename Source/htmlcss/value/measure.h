#pragma once
// The style engine's measure: a length, percentage, time, angle or plain
// number as written, with its unit, converted to pixels only when asked, so
// that percentages, font- and viewport-relative units and calc() follow the
// current layout. Lengths are pixels at 96 per inch times the style's zoom.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "htmlcss/parse/csstoken.h"
#include "htmlcss/value/measurecontext.h"
#include "htmlcss/value/measureunit.h"
#include "platform/text/ustring.h"

namespace qz {

struct TCSSTokenSequence;

enum TMeasureFlag : uint8_t {
    mfNotAuto, // the measure has a value; clear means "auto"
    mfInherit, // "inherit" was given
    mfInitial, // "initial" (or "normal") was given
    mfLeft, // the value came from that position keyword ...
    mfRight,
    mfCenter,
    mfTop,
    mfBottom, // ... and is a percentage
    mfChanged, // kept for the measure's users; the measure never sets or reads it
    mfZero, // the last value stored by SetValue was exactly 0
};

// A 16-bit set of TMeasureFlag.
class TMeasureFlags {
public:
    constexpr TMeasureFlags() = default;
    constexpr TMeasureFlags(std::initializer_list<TMeasureFlag> flags)
    {
        for (TMeasureFlag f : flags)
            Include(f);
    }
    constexpr bool Contains(TMeasureFlag f) const { return (FBits >> f) & 1; }
    constexpr TMeasureFlags& Include(TMeasureFlag f)
    {
        FBits = uint16_t(FBits | (1u << f));
        return *this;
    }
    constexpr TMeasureFlags& Exclude(TMeasureFlag f)
    {
        FBits = uint16_t(FBits & ~(1u << f));
        return *this;
    }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr uint16_t Bits() const { return FBits; }
    friend constexpr bool operator==(TMeasureFlags, TMeasureFlags) = default;

private:
    uint16_t FBits = 0;
};

// The tokens of a calc() expression as a measure holds them (function
// token, "(", the expression, ")"): a run of tokens it does not own, which
// may lie in a vector or in a declaration's share of its rule's tokens.
struct TCSSCalcList {
    const TCSSToken* Data = nullptr;
    uint32_t Size = 0;

    constexpr TCSSCalcList() = default;
    constexpr TCSSCalcList(std::nullptr_t) { }
    constexpr TCSSCalcList(const TCSSToken* AData, size_t ASize)
        : Data(AData)
        , Size(uint32_t(ASize))
    {
    }
    explicit TCSSCalcList(const TCSSTokens& Tokens)
        : TCSSCalcList(Tokens.data(), Tokens.size())
    {
    }
    // All of the array (none for null).
    TCSSCalcList(const TCSSTokens* Tokens)
        : TCSSCalcList(Tokens ? TCSSCalcList(*Tokens) : TCSSCalcList())
    {
    }
    constexpr explicit operator bool() const { return Data != nullptr; }
    const TCSSToken* begin() const { return Data; }
    const TCSSToken* end() const { return Data + Size; }
    size_t size() const { return Size; }
    const TCSSToken& operator[](size_t I) const { return Data[I]; }
    friend constexpr bool operator==(TCSSCalcList A, TCSSCalcList B) { return A.Data == B.Data && A.Size == B.Size; }
};

// calc(), min(), max() or clamp(): a function a measure evaluates.
bool IsMathFunctionToken(const TCSSToken& t);

// A plain value: copied by assignment, owns nothing. Style, Parent and Calc
// are borrowed: a measure must not outlive the style, the number its
// percentages refer to, or the tokens of its calc() expression. A
// default-made measure is the same as one after Init(nullptr): auto.
struct TMeasure {
    // The number as written (50 for 50%, 1.5 for 1.5em).
    float FValue = 0;
    TMeasureUnit FMUnit = muNone;
    TMeasureFlags Flags;
    // Zoom, font sizes and the viewport come from here; may be null.
    TMeasureContext* Style = nullptr;
    // What a percentage refers to (an element's inner width, say); may be null.
    const float* Parent = nullptr;
    // The value tokens of the declaration while the measure holds a calc()
    // expression (function token, "(", the expression, ")"); null otherwise.
    TCSSCalcList Calc;

    // In line: a style pass makes millions of measures.
    void Init(TMeasureContext* AStyle)
    {
        *this = TMeasure {};
        Style = AStyle;
    }

    bool GetAuto() const { return !Flags.Contains(mfNotAuto); }
    // True: auto, and no calc() any more. False: has a value (value, unit
    // and calc() stay as they are).
    void SetAuto(bool Value);
    // Does nothing at all when AValue equals the value held (exactly; NaN
    // never equals): an auto measure holding 0 stays auto after SetValue(0).
    // Otherwise stores it, makes the measure not auto, notes whether it is 0,
    // drops mfInitial and any calc().
    void SetValue(float AValue);
    // SetValue, then always a non-auto pixel measure.
    void SetPixels(float Value);
    void SetIntPixels(int Value);
    // A percentage, or auto.
    bool Relative() const { return FMUnit == muPercent || GetAuto(); }
    // Everything but Style.
    void Assign(const TMeasure& AValue);

    // Reads plain text such as an attribute value ("12px", "50%", "1.5e2",
    // "auto", "inherit"). Never fails: text without a number leaves the
    // measure as it was.
    void Parse(plat::StringView s);
    // Reads the current token of TS (a number, percentage, dimension, a
    // keyword or calc(...)) without moving TS. A calc() measure points at
    // TS's token list, which must outlive it (a list kept by InitStore
    // lives only as long as a copy of the sequence).
    void Decode(const TCSSTokenSequence& TS);
    // Decode of one token (null: none); `list` is the token list a calc()
    // function points at.
    void DecodeToken(const TCSSToken* t, TCSSCalcList list);
    // Evaluates the calc() expression into a pixel value (unit muPX); the
    // conversions call it, callers need not. A malformed expression gives
    // whatever it computed so far (0 at worst); nothing raises.
    void DecodeCalc();

    // "auto", "0", or the value with at most three decimals ("." whatever
    // the locale) and the unit ("1.235em", "50%").
    plat::String AsString() const;
    // The value in pixels; 0 when auto. Evaluates calc() first.
    float AsPixels();
    // The same rounded to whole pixels, halves away from zero (em at zoom 1
    // rounds halves to even).
    int AsIntPixels();

private:
    // False when the measure reads as 0 pixels (auto, or zero without
    // calc()); evaluates calc() first.
    bool HasPixels();
    // The pixels of the value and unit held (no auto, zero or calc() tests).
    double UnitPixels(float z) const;
    float Zoom() const;
};

static_assert(std::is_trivially_copyable_v<TMeasure>);

} // namespace qz

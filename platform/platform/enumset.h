/*
 * Keeps a set of enumeration values in one 64-bit word, so that membership, union, difference and
 * intersection are single bit operations. Including, excluding and testing a value go through Bit,
 * which turns it into its mask, while the operators combine whole words and wrap the result with
 * FromBits.
 */
#pragma once
// The run-time library's set of enumeration values: one bit per ordinal,
// for enumerations with at most 64 values (font styles, canvas flags ...).

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace plat {

template <class E> class TEnumSet {
    static_assert(std::is_enum_v<E>, "TEnumSet needs an enumeration type");

public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> values)
    {
        for (E v : values)
            Include(v);
    }

    constexpr bool Contains(E v) const { return (FBits & Bit(v)) != 0; }
    constexpr TEnumSet& Include(E v)
    {
        FBits |= Bit(v);
        return *this;
    }
    constexpr TEnumSet& Exclude(E v)
    {
        FBits &= ~Bit(v);
        return *this;
    }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr uint64_t Bits() const { return FBits; }
    // Takes the word as it is, so bits that match no enumeration value stay in and count in Empty
    // and in comparisons.
    static constexpr TEnumSet FromBits(uint64_t bits)
    {
        TEnumSet s;
        s.FBits = bits;
        return s;
    }

    friend constexpr TEnumSet operator+(TEnumSet a, TEnumSet b) { return FromBits(a.FBits | b.FBits); }
    friend constexpr TEnumSet operator-(TEnumSet a, TEnumSet b) { return FromBits(a.FBits & ~b.FBits); }
    friend constexpr TEnumSet operator*(TEnumSet a, TEnumSet b) { return FromBits(a.FBits & b.FBits); }
    friend constexpr bool operator==(TEnumSet a, TEnumSet b) = default;

private:
    // The ordinal must lie in 0 to 63, as a longer shift is undefined. Widening before the shift
    // lets ordinal 40 reach bit 40.
    static constexpr uint64_t Bit(E v) { return uint64_t(1) << unsigned(v); }
    uint64_t FBits = 0;
};

} // namespace plat

#pragma once
// The run-time library's set of enumeration values: one bit per ordinal,
// for enumerations with at most 64 values (font styles, canvas flags ...).
// `TBits` is the storage: sets that records keep at a fixed width (a 32-bit
// set of pseudo-classes) name a smaller unsigned type, which then bounds the
// ordinals the set can hold.

#include <atomic>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace plat {

template <class E, class TBits = uint64_t> class TEnumSet {
    static_assert(std::is_enum_v<E>, "TEnumSet needs an enumeration type");
    static_assert(std::is_unsigned_v<TBits>, "TEnumSet stores its bits in an unsigned type");

public:
    static constexpr unsigned Capacity = sizeof(TBits) * CHAR_BIT;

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
        FBits &= TBits(~Bit(v));
        return *this;
    }
    constexpr bool Empty() const { return FBits == 0; }
    // Every value of this set is in `other`.
    constexpr bool SubsetOf(TEnumSet other) const { return (FBits & TBits(~other.FBits)) == 0; }
    constexpr TBits Bits() const { return FBits; }
    static constexpr TEnumSet FromBits(TBits bits)
    {
        TEnumSet s;
        s.FBits = bits;
        return s;
    }

    friend constexpr TEnumSet operator+(TEnumSet a, TEnumSet b) { return FromBits(TBits(a.FBits | b.FBits)); }
    friend constexpr TEnumSet operator-(TEnumSet a, TEnumSet b) { return FromBits(TBits(a.FBits & ~b.FBits)); }
    friend constexpr TEnumSet operator*(TEnumSet a, TEnumSet b) { return FromBits(TBits(a.FBits & b.FBits)); }
    friend constexpr bool operator==(TEnumSet a, TEnumSet b) = default;

private:
    static constexpr TBits Bit(E v) { return TBits(TBits(1) << unsigned(v)); }
    TBits FBits = 0;
};

// The same set in one atomic word, for flags that another thread sets or
// clears while their owner works with the rest (an element's flags, which
// the animation thread marks for restyling). Each operation is atomic on its
// own (relaxed order); the set is not copied.
template <class E, class TBits = uint32_t> class TAtomicEnumSet {
    static_assert(std::is_enum_v<E>, "TAtomicEnumSet needs an enumeration type");

public:
    using TSet = TEnumSet<E, TBits>;

    TAtomicEnumSet() = default;
    TAtomicEnumSet(const TAtomicEnumSet&) = delete;
    TAtomicEnumSet& operator=(const TAtomicEnumSet&) = delete;

    bool Contains(E v) const { return (FBits.load(std::memory_order_relaxed) & Bit(v)) != 0; }
    TAtomicEnumSet& Include(E v)
    {
        FBits.fetch_or(Bit(v), std::memory_order_relaxed);
        return *this;
    }
    TAtomicEnumSet& Exclude(E v)
    {
        FBits.fetch_and(TBits(~Bit(v)), std::memory_order_relaxed);
        return *this;
    }
    bool Empty() const { return FBits.load(std::memory_order_relaxed) == 0; }
    TBits Bits() const { return FBits.load(std::memory_order_relaxed); }
    TSet Load() const { return TSet::FromBits(Bits()); }
    void Store(TSet s) { FBits.store(s.Bits(), std::memory_order_relaxed); }

private:
    static constexpr TBits Bit(E v) { return TBits(TBits(1) << unsigned(v)); }
    std::atomic<TBits> FBits { 0 };
};

} // namespace plat

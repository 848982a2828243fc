#pragma once
// The run-time library's set of 8-bit characters, as scanners take it to
// name their stop characters: 256 bits, built at compile time.

#include <cstdint>
#include <string_view>

namespace plat {

class TSysCharSet {
public:
    constexpr TSysCharSet() = default;
    // Every byte of `chars` (taken as 0..255) is in the set.
    constexpr explicit TSysCharSet(std::string_view chars)
    {
        for (char c : chars)
            Include(static_cast<unsigned char>(c));
    }

    constexpr TSysCharSet& Include(unsigned char c)
    {
        FBits[c >> 6] |= uint64_t(1) << (c & 63);
        return *this;
    }
    constexpr TSysCharSet& IncludeRange(unsigned char first, unsigned char last)
    {
        for (unsigned c = first; c <= last; ++c)
            Include(static_cast<unsigned char>(c));
        return *this;
    }
    // Characters above U+00FF are never in the set.
    constexpr bool Contains(char16_t c) const { return c < 256 && ((FBits[c >> 6] >> (c & 63)) & 1) != 0; }

private:
    uint64_t FBits[4] = {};
};

} // namespace plat

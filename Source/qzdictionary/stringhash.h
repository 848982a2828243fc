#pragma once
// The two string hashes of the library. Both run over the UTF-16 code units
// with 32-bit wrap-around; the values are part of the library's behaviour
// (they fix dictionary enumeration order and interned-name ids), so they must
// never change.

#include <cstdint>

#include "platform/text/ustring.h"

namespace qz {

// The hash function of a string-keyed dictionary: characters and length.
using TQzStringHashFunc = int32_t (*)(const char16_t* P, int Len);

inline int32_t DefaultStringHash(const char16_t* P, int Len)
{
    // h := h x M + c + K per code unit, taken two at a time so that only one
    // multiplication per pair stands on the chain through h.
    constexpr uint32_t M = 0x3E0F83E1u, K = 0x59D65D2Fu, M2 = M * M;
    uint32_t h = 0;
    int i = 0;
    for (; i + 1 < Len; i += 2)
        h = h * M2 + ((P[i] + K) * M + P[i + 1] + K);
    if (i < Len)
        h = h * M + P[i] + K;
    return int32_t(h * 0x90C03487u);
}
inline int32_t DefaultStringHash(plat::StringView S)
{
    return DefaultStringHash(S.data(), int(S.size()));
}

constexpr int32_t RSHash(const char16_t* P, int Len)
{
    // h := h x a + c, then a := a x B, per code unit; taken two at a time
    // (h x a x a' + c x a' + c', a := a x B^2) to halve the chain through h.
    constexpr uint32_t B = 378551u, B2 = B * B;
    uint32_t h = 0, a = 63689;
    int i = 0;
    for (; i + 1 < Len; i += 2) {
        const uint32_t a1 = a * B;
        h = h * (a * a1) + (P[i] * a1 + P[i + 1]);
        a *= B2;
    }
    if (i < Len)
        h = h * a + P[i];
    return int32_t(h);
}
constexpr int32_t RSHash(plat::StringView S)
{
    return RSHash(S.data(), int(S.size()));
}

} // namespace qz

#pragma once
// The first of a few characters in UTF-16 text, sixteen units at a time
// where SSE2 is there: how the tokenizers cross their runs of plain text
// (text between tags, strings, comments).

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qz {

// The first of `Stops` in [p, end), or `end`.
template <class... C>
inline const char16_t* FindAny(const char16_t* p, const char16_t* end, C... Stops)
{
    static_assert(sizeof...(Stops) > 0);
#if defined(__SSE2__)
    const auto matches = [&](const char16_t* at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        __m128i m = _mm_setzero_si128();
        ((m = _mm_or_si128(m, _mm_cmpeq_epi16(v, _mm_set1_epi16(short(Stops))))), ...);
        return unsigned(_mm_movemask_epi8(m));
    };
    while (end - p >= 16) {
        if (const unsigned mask = matches(p) | (matches(p + 8) << 16))
            return p + (__builtin_ctz(mask) >> 1);
        p += 16;
    }
    if (end - p >= 8) {
        if (const unsigned mask = matches(p))
            return p + (__builtin_ctz(mask) >> 1);
        p += 8;
    }
#endif
    while (p < end && ((*p != char16_t(Stops)) && ...))
        ++p;
    return p;
}

} // namespace qz

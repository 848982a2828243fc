#pragma once
// The character classes of CSS tokens, shared by the tokenizer and by the
// selector reader that reads plain selectors straight from the characters:
// both must cut identifiers at the same places.

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qz::csschars {

enum : uint8_t { kIdent = 1, kLetter = 2, kDigit = 4, kHex = 8, kPlainIdent = 16 };

// Classes of the characters below 256; every character from 256 on is an
// identifier character and nothing else. 128..255 are in no class.
inline constexpr std::array<uint8_t, 256> kClasses = [] {
    std::array<uint8_t, 256> t {};
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = kIdent | kLetter | (c <= 'f' ? kHex : 0);
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = kIdent | kLetter | (c <= 'F' ? kHex : 0);
    for (int c = '0'; c <= '9'; ++c)
        t[c] = kIdent | kDigit | kHex;
    t['-'] = kIdent;
    t['_'] = kIdent;
    for (auto& c : t)
        if (c & kIdent)
            c |= kPlainIdent;
    // An escape: part of an identifier, but not copied as it stands.
    t['\\'] = kIdent;
    return t;
}();

inline bool Is(char16_t c, uint8_t cls)
{
    return c < 256 && (kClasses[c] & cls) != 0;
}
// An identifier character that stands for itself (no escape).
inline bool IsPlainIdentChar(char16_t c)
{
    return c >= 256 || (kClasses[c] & kPlainIdent) != 0;
}
// As the classes give them, in two operations each.
inline bool IsDigit(char16_t c)
{
    return unsigned(c - u'0') <= 9u;
}
inline bool IsLetter(char16_t c)
{
    return unsigned((c | 0x20) - u'a') <= 25u;
}
inline bool IsLetterOrDigit(char16_t c)
{
    return IsLetter(c) || IsDigit(c);
}

#if defined(__SSE2__)
// Which of the eight characters at `p` are no identifier characters
// standing for themselves: two bits each, as the byte mask of a comparison.
inline unsigned IdentifierStops(const char16_t* p)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Unsigned x <= k as a saturating subtraction that leaves 0.
    const __m128i letter = _mm_cmpeq_epi16(
        _mm_subs_epu16(_mm_sub_epi16(_mm_or_si128(v, _mm_set1_epi16(0x20)), _mm_set1_epi16('a')), _mm_set1_epi16(25)),
        zero);
    const __m128i digit
        = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, _mm_set1_epi16('0')), _mm_set1_epi16(9)), zero);
    const __m128i sign
        = _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('-')), _mm_cmpeq_epi16(v, _mm_set1_epi16('_')));
    // Every character from 256 on belongs to identifiers.
    const __m128i below256 = _mm_cmpeq_epi16(_mm_srli_epi16(v, 8), zero);
    const __m128i stop = _mm_andnot_si128(_mm_or_si128(_mm_or_si128(letter, digit), sign), below256);
    return unsigned(_mm_movemask_epi8(stop));
}
#endif

// The first character that is no identifier character standing for itself.
inline const char16_t* ScanIdentifier(const char16_t* p, const char16_t* end)
{
#if defined(__SSE2__)
    while (end - p >= 8) {
        if (const unsigned mask = IdentifierStops(p))
            return p + (__builtin_ctz(mask) >> 1);
        p += 8;
    }
#else
    (void)end;
#endif
    while (IsPlainIdentChar(*p))
        ++p;
    return p;
}
inline bool IsHex(char16_t c)
{
    return Is(c, kHex);
}

} // namespace qz::csschars

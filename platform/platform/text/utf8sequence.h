#pragma once
// One UTF-8 sequence read strictly: the readers that hand sound text on as
// it is and refuse the rest (rather than mend it) share this test.

#include <cstdint>

namespace plat {

// The length of the whole, shortest-form, non-surrogate sequence starting at
// P (before E) with its code point in CodePoint; 0 when the bytes there are
// not one. An ASCII byte is a sequence of one.
inline int ReadUTF8Sequence(const unsigned char* P, const unsigned char* E, uint32_t& CodePoint)
{
    const unsigned c = *P;
    if (c < 0x80) {
        CodePoint = c;
        return 1;
    }
    int n;
    uint32_t cp, min;
    if ((c & 0xE0) == 0xC0)
        n = 1, cp = c & 0x1F, min = 0x80;
    else if ((c & 0xF0) == 0xE0)
        n = 2, cp = c & 0x0F, min = 0x800;
    else if ((c & 0xF8) == 0xF0)
        n = 3, cp = c & 0x07, min = 0x10000;
    else
        return 0;
    if (E - P <= n)
        return 0;
    for (int i = 1; i <= n; ++i) {
        if ((P[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (P[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    CodePoint = cp;
    return n + 1;
}

} // namespace plat

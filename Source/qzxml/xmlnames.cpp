/*
 * Tests names by looking code points up in two range tables, and turns arbitrary UTF-16 text into
 * a name and back. The tests and the encoder step through the text by code point, one or two units
 * at a time; the decoder steps by unit and consumes a whole escape at once. Encoder and decoder
 * must change together, since the decoder has to accept each spelling the encoder writes.
 */
#include "qzxml/xmlnames.h"

#include "qzutils/strutils.h"

namespace qz {

namespace {

struct TRange {
    char32_t First, Last;
};

// NameStartChar of XML 1.0 (fifth edition) without ":".
constexpr TRange kStartRanges[] = { { u'A', u'Z' }, { u'_', u'_' }, { u'a', u'z' }, { 0xC0, 0xD6 }, { 0xD8, 0xF6 },
    { 0xF8, 0x2FF }, { 0x370, 0x37D }, { 0x37F, 0x1FFF }, { 0x200C, 0x200D }, { 0x2070, 0x218F }, { 0x2C00, 0x2FEF },
    { 0x3001, 0xD7FF }, { 0xF900, 0xFDCF }, { 0xFDF0, 0xFFFD }, { 0x10000, 0xEFFFF } };
// What NameChar adds.
constexpr TRange kMoreRanges[]
    = { { u'-', u'.' }, { u'0', u'9' }, { 0xB7, 0xB7 }, { 0x300, 0x36F }, { 0x203F, 0x2040 } };

bool InRanges(char32_t c, const auto& ranges)
{
    for (const TRange& r : ranges)
        if (c >= r.First && c <= r.Last)
            return true;
    return false;
}

// The code point at s[i] and its length in code units (an unpaired
// surrogate stands for itself).
char32_t CodePointAt(plat::StringView s, size_t i, size_t& units)
{
    const char16_t c = s[i];
    // The bounds test precedes the read of s[i + 1], so a high surrogate at the end comes back
    // alone. The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        units = 2;
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
    }
    units = 1;
    return c;
}

// c must not exceed 0x10FFFF, or the first unit would leave the high surrogate range;
// DecodeXMLName checks this before the call.
void AppendCodePoint(plat::String& s, char32_t c)
{
    if (c >= 0x10000) {
        c -= 0x10000;
        s += char16_t(0xD800 + (c >> 10));
        s += char16_t(0xDC00 + (c & 0x3FF));
    } else
        s += char16_t(c);
}

} // namespace

bool IsXMLNameStartChar(char32_t c)
{
    return InRanges(c, kStartRanges);
}

bool IsXMLNameChar(char32_t c)
{
    return IsXMLNameStartChar(c) || InRanges(c, kMoreRanges);
}

bool IsXMLName(plat::StringView s, bool AllowColon)
{
    if (s.empty())
        return false;
    for (size_t i = 0, units; i < s.size(); i += units) {
        const char32_t c = CodePointAt(s, i, units);
        if (c == u':' && AllowColon)
            continue;
        if (!(i == 0 ? IsXMLNameStartChar(c) : IsXMLNameChar(c)))
            return false;
    }
    return true;
}

plat::String EncodeXMLName(plat::StringView s)
{
    if (s.empty())
        return u"_x_";
    plat::String r;
    r.reserve(s.size());
    for (size_t i = 0, units; i < s.size(); i += units) {
        const char32_t c = CodePointAt(s, i, units);
        // An unpaired surrogate lies in neither table, so it is escaped too, as in "_xD800_".
        const bool escaped = (c == u'_' && i + 1 < s.size() && s[i + 1] == u'x')
            || !(i == 0 ? IsXMLNameStartChar(c) : IsXMLNameChar(c)) || (i == 0 && s == u"xmlns");
        if (!escaped) {
            r.append(s.substr(i, units));
            continue;
        }
        r += u"_x";
        const int digits = c > 0xFFFFF ? 6 : c > 0xFFFF ? 5 : 4;
        for (int d = digits - 1; d >= 0; --d)
            r += u"0123456789ABCDEF"[(c >> (4 * d)) & 15];
        r += u'_';
    }
    return r;
}

plat::String DecodeXMLName(plat::StringView s)
{
    if (s == u"_x_")
        return {};
    plat::String r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s[i] == u'_' && i + 1 < s.size() && s[i + 1] == u'x') {
            size_t j = i + 2;
            char32_t c = 0;
            while (j < s.size() && j - i - 2 < 6 && HexDigitValue(s[j]) >= 0)
                c = c * 16 + char32_t(HexDigitValue(s[j++]));
            // Fewer than four digits or no closing "_" means plain text: "_x12_" is copied
            // unchanged.
            if (j - i - 2 >= 4 && j < s.size() && s[j] == u'_' && c <= 0x10FFFF) {
                AppendCodePoint(r, c);
                // Resuming behind the escape keeps a decoded "_" from starting another one:
                // "_x005F_x0041_" gives "_x0041_", not "A".
                i = j + 1;
                continue;
            }
        }
        r += s[i++];
    }
    return r;
}

} // namespace qz

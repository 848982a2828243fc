#pragma once
// The library's text type is UTF-16 (std::u16string); byte strings are
// std::string. These helpers convert at the I/O edges and give the small
// locale-free conversions the run-time library would otherwise supply.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace plat {

using String = std::u16string;
using StringView = std::u16string_view;
using RawString = std::string; // 8-bit text (bytes)

// UTF-8 bytes to UTF-16; malformed sequences become U+FFFD.
String UTF8ToString(std::string_view s);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string StringToUTF8(StringView s);
// Shorthand for tests and messages: ASCII/UTF-8 literal to String.
inline String U(std::string_view s)
{
    return UTF8ToString(s);
}

String IntToStr(int64_t v);
String UIntToStr(uint64_t v);
String IntToHex(uint64_t v, int digits); // upper-case, at least `digits`
// Locale-free general text of a double with 15 significant digits, "." as
// decimal point and "E" for the exponent ("1E20", "1.5E-5").
String FloatToStr(double v);

// Integer and float parsing with "." as decimal point; the Str* forms raise
// EConvertError with the run-time library's messages.
bool TryStrToInt(StringView s, int32_t& v);
bool TryStrToInt64(StringView s, int64_t& v);
int32_t StrToInt(StringView s);
int64_t StrToInt64(StringView s);
int32_t StrToIntDef(StringView s, int32_t def);
bool TryStrToFloat(StringView s, double& v);
double StrToFloat(StringView s);

// ASCII-only case mapping (A-Z / a-z), as the markup code needs.
String LowerCaseASCII(StringView s);
String UpperCaseASCII(StringView s);
inline char16_t LowerCharASCII(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}
inline char16_t UpperCharASCII(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}
// Full Unicode case mapping (ICU, locale-independent).
String LowerCase(StringView s);
String UpperCase(StringView s);
// Ordinal comparison after folding A-Z only.
int CompareTextASCII(StringView a, StringView b);
bool SameTextASCII(StringView a, StringView b);
// The same against a word already in lower case, inline and length first:
// the readers of markup and style values test nearly every word they read
// against a few keywords, and most differ in length.
inline bool SameTextASCIILower(StringView text, StringView lower)
{
    if (text.size() != lower.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (LowerCharASCII(text[i]) != lower[i])
            return false;
    return true;
}
// Unicode case-insensitive comparison (ICU simple case folding).
int CompareText(StringView a, StringView b);
bool SameText(StringView a, StringView b);
int CompareStr(StringView a, StringView b); // ordinal by code unit
// Equal texts, compared inline eight bytes at a time: for the short names
// that lookups compare by the million, where the view's own comparison
// costs a call to memcmp as much as the comparing.
inline bool SameUnits(StringView a, StringView b)
{
    const size_t n = a.size();
    if (n != b.size())
        return false;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t x, y;
        std::memcpy(&x, a.data() + i, sizeof x);
        std::memcpy(&y, b.data() + i, sizeof y);
        if (x != y)
            return false;
    }
    for (; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// s between two Quote characters, each Quote inside doubled.
String AnsiQuotedStr(StringView s, char16_t Quote);

// Removes characters at or below U+0020.
String Trim(StringView s);
// The same, as a view into s.
StringView TrimView(StringView s);
String TrimLeft(StringView s);
String TrimRight(StringView s);

// 1-based search, 0 when absent.
int Pos(StringView sub, StringView s, int offset = 1);

} // namespace plat

#include "platform/text/ustring.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/core/exceptions.h"
#include "platform/text/numfmt.h"

namespace plat {

namespace {

// Decodes the sequences that start before `stop` into `o`; a sequence may
// end after `stop`, never after `e`. No byte gives more than one code unit (a
// four-byte sequence gives two), so at any point the units written are at
// most the bytes read: a block of 16 units may be stored wherever 16 bytes
// are left before `stop`. Returns the end of the units written.
char16_t* DecodeUTF8(const unsigned char*& P, const unsigned char* stop, const unsigned char* e, char16_t* o)
{
    const unsigned char* p = P;
    while (p < stop) {
#if defined(__SSE2__)
        // ASCII runs, 16 bytes at a time.
        const __m128i zero = _mm_setzero_si128();
        while (stop - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, zero));
            const unsigned mask = unsigned(_mm_movemask_epi8(v));
            if (mask != 0) {
                const int ascii = __builtin_ctz(mask);
                o += ascii;
                p += ascii;
                break;
            }
            o += 16;
            p += 16;
        }
        if (p >= stop)
            break;
#endif
        unsigned c = *p;
        if (c < 0x80) {
            *o++ = char16_t(c);
            ++p;
            continue;
        }
        int n;
        uint32_t cp, min;
        if ((c & 0xE0) == 0xC0) {
            n = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3, cp = c & 0x07, min = 0x10000;
        } else {
            *o++ = u'\uFFFD';
            ++p;
            continue;
        }
        const unsigned char* q = p + 1;
        int got = 0;
        while (got < n && q < e && (*q & 0xC0) == 0x80) {
            cp = (cp << 6) | (*q & 0x3F);
            ++q, ++got;
        }
        if (got < n || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            // A broken sequence costs one replacement character for the bytes
            // that were consumed, then decoding resumes at the next lead byte.
            *o++ = u'\uFFFD';
            p = q;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *o++ = char16_t(0xD800 + (cp >> 10));
            *o++ = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            *o++ = char16_t(cp);
        }
        p = q;
    }
    P = p;
    return o;
}

} // namespace

String UTF8ToString(std::string_view s)
{
    // Decoded piece by piece into a buffer on the stack and appended: the
    // result is written once, where making it at its full size first would
    // zero-fill all of it before.
    constexpr size_t kPiece = 4096;
    // A sequence that starts before the end of a piece adds at most 3 bytes.
    char16_t buf[kPiece + 4];
    String r;
    r.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* e = p + s.size();
    while (p < e) {
        const auto* stop = p + std::min(size_t(e - p), kPiece);
        const char16_t* end = DecodeUTF8(p, stop, e, buf);
        r.append(buf, size_t(end - buf));
    }
    return r;
}

std::string StringToUTF8(StringView s)
{
    // Encoded piece by piece into a buffer on the stack and appended, as
    // UTF8ToString decodes: appending a byte at a time cost more than all
    // the rest of handing a large text to another program.
    constexpr size_t kPiece = 4096;
    // Three bytes a unit at most; a pair that starts at the end of a piece
    // takes its second unit from the next one and adds one byte.
    char buf[kPiece * 3 + 4];
    std::string r;
    r.reserve(s.size());
    const char16_t* p = s.data();
    const char16_t* const e = p + s.size();
    while (p < e) {
        const char16_t* const stop = p + std::min(size_t(e - p), kPiece);
        char* o = buf;
        while (p < stop) {
#if defined(__SSE2__)
            // ASCII runs, 8 units at a time.
            const __m128i high = _mm_set1_epi16(short(0xFF80)), zero = _mm_setzero_si128();
            while (stop - p >= 8) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero)) != 0xFFFF)
                    break;
                _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
                o += 8;
                p += 8;
            }
            if (p >= stop)
                break;
#endif
            uint32_t c = *p++;
            if (c < 0x80) {
                *o++ = char(c);
                continue;
            }
            if (c >= 0xD800 && c <= 0xDBFF && p < e && *p >= 0xDC00 && *p <= 0xDFFF)
                c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
            else if (c >= 0xD800 && c <= 0xDFFF)
                c = 0xFFFD;
            if (c < 0x800) {
                *o++ = char(0xC0 | (c >> 6));
                *o++ = char(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                *o++ = char(0xE0 | (c >> 12));
                *o++ = char(0x80 | ((c >> 6) & 0x3F));
                *o++ = char(0x80 | (c & 0x3F));
            } else {
                *o++ = char(0xF0 | (c >> 18));
                *o++ = char(0x80 | ((c >> 12) & 0x3F));
                *o++ = char(0x80 | ((c >> 6) & 0x3F));
                *o++ = char(0x80 | (c & 0x3F));
            }
        }
        r.append(buf, size_t(o - buf));
    }
    return r;
}

String UIntToStr(uint64_t v)
{
    char16_t buf[24];
    int i = 24;
    do {
        buf[--i] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v);
    return String(buf + i, buf + 24);
}

String IntToStr(int64_t v)
{
    if (v >= 0)
        return UIntToStr(uint64_t(v));
    String r = UIntToStr(uint64_t(0) - uint64_t(v));
    r.insert(r.begin(), u'-');
    return r;
}

String IntToHex(uint64_t v, int digits)
{
    static const char16_t hex[] = u"0123456789ABCDEF";
    String r;
    do {
        r.insert(r.begin(), hex[v & 15]);
        v >>= 4;
    } while (v);
    while (int(r.size()) < digits)
        r.insert(r.begin(), u'0');
    return r;
}

String FloatToStr(double v)
{
    return FormatFloatGeneral(v, 15);
}

namespace {
// Accepts optional blanks, a sign, decimal digits, or "$"/"0x" hexadecimal as
// the run-time library's integer conversion does.
bool ParseInt64(StringView s, int64_t& out, int64_t lo, int64_t hi)
{
    size_t i = 0, n = s.size();
    while (i < n && s[i] == u' ')
        ++i;
    bool neg = false;
    if (i < n && (s[i] == u'-' || s[i] == u'+'))
        neg = s[i++] == u'-';
    bool hex = false;
    if (i < n && s[i] == u'$')
        hex = true, ++i;
    else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X'))
        hex = true, i += 2;
    if (i >= n)
        return false;
    uint64_t acc = 0;
    uint64_t limit = neg ? uint64_t(0) - uint64_t(lo) : uint64_t(hi);
    for (; i < n; ++i) {
        char16_t c = s[i];
        unsigned d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return false;
        unsigned base = hex ? 16 : 10;
        if (acc > (limit - d) / base)
            return false;
        acc = acc * base + d;
    }
    out = neg ? int64_t(uint64_t(0) - acc) : int64_t(acc);
    return true;
}
} // namespace

bool TryStrToInt(StringView s, int32_t& v)
{
    int64_t x;
    if (!ParseInt64(s, x, INT32_MIN, INT32_MAX))
        return false;
    v = int32_t(x);
    return true;
}

bool TryStrToInt64(StringView s, int64_t& v)
{
    return ParseInt64(s, v, INT64_MIN, INT64_MAX);
}

int32_t StrToInt(StringView s)
{
    int32_t v;
    if (!TryStrToInt(s, v))
        throw EConvertError(u"'%s' is not a valid integer value", { String(s) });
    return v;
}

int64_t StrToInt64(StringView s)
{
    int64_t v;
    if (!TryStrToInt64(s, v))
        throw EConvertError(u"'%s' is not a valid integer value", { String(s) });
    return v;
}

int32_t StrToIntDef(StringView s, int32_t def)
{
    int32_t v;
    return TryStrToInt(s, v) ? v : def;
}

bool TryStrToFloat(StringView s, double& v)
{
    String t = Trim(s);
    if (t.empty())
        return false;
    std::string a;
    for (char16_t c : t) {
        if (c > 127)
            return false;
        a.push_back(char(c));
    }
    // Only the plain decimal syntax is accepted, whatever the process locale.
    for (char c : a)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    double r = 0;
    if (!ParseDecimal(a, r))
        return false;
    v = r;
    return true;
}

double StrToFloat(StringView s)
{
    double v;
    if (!TryStrToFloat(s, v))
        throw EConvertError(u"'%s' is not a valid floating point value", { String(s) });
    return v;
}

String LowerCaseASCII(StringView s)
{
    String r(s);
    for (auto& c : r)
        c = LowerCharASCII(c);
    return r;
}

String UpperCaseASCII(StringView s)
{
    String r(s);
    for (auto& c : r)
        c = UpperCharASCII(c);
    return r;
}

namespace {
String IcuCase(StringView s, bool upper)
{
    if (s.empty())
        return String();
    String r(s.size() + 8, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode err = U_ZERO_ERROR;
        int32_t n = upper ? u_strToUpper(reinterpret_cast<UChar*>(r.data()), int32_t(r.size()),
                        reinterpret_cast<const UChar*>(s.data()), int32_t(s.size()), "", &err)
                          : u_strToLower(reinterpret_cast<UChar*>(r.data()), int32_t(r.size()),
                              reinterpret_cast<const UChar*>(s.data()), int32_t(s.size()), "", &err);
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            r.assign(size_t(n), u'\0');
            continue;
        }
        if (U_FAILURE(err))
            return String(s);
        r.resize(size_t(n));
        return r;
    }
    return String(s);
}

// ASCII text, which most names a page or style sheet uses are (tags, font
// families, keywords), maps letter by letter under the root locale: ICU's
// full mapping is needed only past it, and it costs many times more.
// Both loops run without branches, so that the compiler can take many
// letters a step: font family lists run to a hundred letters.
bool ASCIICase(StringView s, bool upper, String& r)
{
    char16_t seen = 0;
    for (char16_t c : s)
        seen |= c;
    if (seen >= 0x80)
        return false;
    r.assign(s);
    const char16_t first = upper ? u'a' : u'A';
    for (char16_t& c : r)
        c = char16_t(c ^ (char16_t(c - first) < 26 ? 0x20 : 0));
    return true;
}
} // namespace

String LowerCase(StringView s)
{
    String r;
    return ASCIICase(s, false, r) ? r : IcuCase(s, false);
}
String UpperCase(StringView s)
{
    String r;
    return ASCIICase(s, true, r) ? r : IcuCase(s, true);
}

int CompareTextASCII(StringView a, StringView b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        char16_t x = LowerCharASCII(a[i]), y = LowerCharASCII(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameTextASCII(StringView a, StringView b)
{
    return a.size() == b.size() && CompareTextASCII(a, b) == 0;
}

int CompareText(StringView a, StringView b)
{
    UErrorCode err = U_ZERO_ERROR;
    int r = u_strCaseCompare(reinterpret_cast<const UChar*>(a.data()), int32_t(a.size()),
        reinterpret_cast<const UChar*>(b.data()), int32_t(b.size()), U_FOLD_CASE_DEFAULT, &err);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool SameText(StringView a, StringView b)
{
    return CompareText(a, b) == 0;
}

int CompareStr(StringView a, StringView b)
{
    int r = a.compare(b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

String AnsiQuotedStr(StringView s, char16_t Quote)
{
    String r;
    r.reserve(s.size() + 2);
    r.push_back(Quote);
    for (char16_t c : s) {
        if (c == Quote)
            r.push_back(Quote);
        r.push_back(c);
    }
    r.push_back(Quote);
    return r;
}

String TrimLeft(StringView s)
{
    size_t i = 0;
    while (i < s.size() && s[i] <= u' ')
        ++i;
    return String(s.substr(i));
}

String TrimRight(StringView s)
{
    size_t n = s.size();
    while (n > 0 && s[n - 1] <= u' ')
        --n;
    return String(s.substr(0, n));
}

StringView TrimView(StringView s)
{
    size_t i = 0, n = s.size();
    while (i < n && s[i] <= u' ')
        ++i;
    while (n > i && s[n - 1] <= u' ')
        --n;
    return s.substr(i, n - i);
}

String Trim(StringView s)
{
    return String(TrimView(s));
}

int Pos(StringView sub, StringView s, int offset)
{
    if (sub.empty() || offset < 1 || size_t(offset) > s.size())
        return 0;
    size_t p = s.find(sub, size_t(offset - 1));
    return p == StringView::npos ? 0 : int(p) + 1;
}

} // namespace plat

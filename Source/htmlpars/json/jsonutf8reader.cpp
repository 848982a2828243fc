#include "htmlpars/json/jsonutf8reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/text/utf8sequence.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qz {

namespace {

inline bool IsDigit(unsigned c)
{
    return c - '0' <= 9;
}

inline int HexValue(unsigned c)
{
    if (IsDigit(c))
        return int(c - '0');
    const unsigned l = (c | 0x20) - 'a';
    return l < 6 ? int(l) + 10 : -1;
}

// The characters that continue an identifier, as far as ASCII goes: "-",
// digits, letters and "_".
constexpr auto kIdentChars = [] {
    std::array<bool, 128> t {};
    t['-'] = t['_'] = true;
    for (int c = '0'; c <= '9'; ++c)
        t[size_t(c)] = true;
    for (int c = 'a'; c <= 'z'; ++c)
        t[size_t(c)] = t[size_t(c - 32)] = true;
    return t;
}();

// The first byte at or after `q` that ends a plain run of string bytes (the
// quote, a backslash or a control character), `end` if none; `High` gets
// the high bits of the bytes before it, so that a run of ASCII alone shows.
inline const unsigned char* ScanPlain(
    const unsigned char* q, const unsigned char* end, unsigned char quote, unsigned& High)
{
#if defined(__SSE2__)
    const __m128i vQuote = _mm_set1_epi8(char(quote));
    const __m128i vBackslash = _mm_set1_epi8('\\');
    const __m128i vMaxControl = _mm_set1_epi8(0x1F);
    for (; end - q >= 16; q += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        // c <= 0x1F exactly when max(c, 0x1F) is 0x1F, unsigned.
        const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, vQuote), _mm_cmpeq_epi8(v, vBackslash)),
            _mm_cmpeq_epi8(_mm_max_epu8(v, vMaxControl), vMaxControl));
        const unsigned high = unsigned(_mm_movemask_epi8(v));
        if (const unsigned mask = unsigned(_mm_movemask_epi8(stop))) {
            High |= high & ((mask & -mask) - 1);
            return q + __builtin_ctz(mask);
        }
        High |= high;
    }
#endif
    for (; q < end; ++q) {
        const unsigned c = *q;
        if (c == quote || c == '\\' || c < 0x20)
            break;
        High |= c & 0x80;
    }
    return q;
}

// ASCII bytes as code units.
inline void Widen(const unsigned char* b, const unsigned char* e, char16_t* o)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; e - b >= 16; b += 16, o += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, zero));
    }
#endif
    while (b < e)
        *o++ = char16_t(*b++);
}

// The bytes [b, e), which are UTF-8, as code units into `o`, which has room
// for a unit per byte; their end. A sequence that the text decoding would
// not give as it stands (one it replaces by U+FFFD) gives the document up.
char16_t* DecodeRun(const unsigned char* b, const unsigned char* e, char16_t* o)
{
    while (b < e) {
#if defined(__SSE2__)
        // ASCII 16 bytes at a time: the units of a block are stored whole,
        // as far as the first byte beyond ASCII in it they are right (a
        // unit per byte leaves room for the rest).
        if (e - b >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, zero));
            const unsigned high = unsigned(_mm_movemask_epi8(v));
            const int ascii = high ? __builtin_ctz(high) : 16;
            b += ascii;
            o += ascii;
            if (!high)
                continue;
        }
#endif
        const unsigned c = *b;
        if (c < 0x80) {
            *o++ = char16_t(c);
            ++b;
            continue;
        }
        uint32_t cp;
        const int n = plat::ReadUTF8Sequence(b, e, cp);
        if (n == 0)
            return nullptr;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *o++ = char16_t(0xD800 + (cp >> 10));
            *o++ = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            *o++ = char16_t(cp);
        }
        b += n;
    }
    return o;
}

} // namespace

void TQzJSONUTF8Reader::GiveUp()
{
    throw TGiveUp();
}

char16_t* TQzJSONUTF8Reader::Room(size_t Units)
{
    if (Units > FBufferSize) {
        const size_t size = std::max(Units, FBufferSize * 2);
        std::unique_ptr<char16_t[]> next(new char16_t[size]);
        if (FBufferSize)
            std::memcpy(next.get(), FBuffer.get(), FBufferSize * sizeof(char16_t));
        FBuffer = std::move(next);
        FBufferSize = size;
    }
    return FBuffer.get();
}

void TQzJSONUTF8Reader::AssignASCII(plat::String& To, const unsigned char* b, const unsigned char* e)
{
    // Made in place at its size, rather than made aside and moved in: the
    // string is empty, so nothing is lost by ending it and making it anew
    // from the bytes (the widening loop of the range constructor).
    std::destroy_at(&To);
    try {
        std::construct_at(&To, b, e);
    } catch (...) {
        std::construct_at(&To);
        throw;
    }
}

void TQzJSONUTF8Reader::ReadString(plat::String& To)
{
    const unsigned char quote = *FPos;
    const unsigned char* b = FPos + 1;
    unsigned high = 0;
    const unsigned char* q = ScanPlain(b, FEnd, quote, high);
    // Most strings are ASCII without escapes: made at their size at once.
    if (q < FEnd && *q == quote && !high) {
        FPos = q + 1;
        AssignASCII(To, b, q);
        return;
    }
    const size_t n = DecodeString();
    To.assign(FBuffer.get(), n);
}

char16_t* TQzJSONUTF8Reader::NameRoom(size_t Units)
{
    // Room for a block of 16 more, which WidenName may store whole.
    if (Units + 16 > FNameBufferSize) {
        FNameBufferSize = std::max(Units + 16, size_t(64));
        FNameBuffer.reset(new char16_t[FNameBufferSize]);
    }
    return FNameBuffer.get();
}

plat::StringView TQzJSONUTF8Reader::WidenName(const unsigned char* b, const unsigned char* e)
{
    const size_t n = size_t(e - b);
    char16_t* o = NameRoom(n);
#if defined(__SSE2__)
    // Most names are shorter than a block: one block widened whole, when
    // the text goes on that far.
    if (n <= 16 && FEnd - b >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, zero));
    } else
#endif
        Widen(b, e, o);
    return plat::StringView(o, n);
}

void TQzJSONUTF8Reader::ReadName(TQzJSONName& Name)
{
    const unsigned char quote = *FPos;
    const unsigned char* b = FPos + 1;
    unsigned high = 0;
    const unsigned char* q = ScanPlain(b, FEnd, quote, high);
    if (q < FEnd && *q == quote && !high) {
        FPos = q + 1;
        Name.Bytes = b;
        Name.Size = size_t(q - b);
        Name.Plain = true;
        return;
    }
    // Kept apart from FBuffer, which the member's value reuses.
    const size_t n = DecodeString();
    std::memcpy(NameRoom(n), FBuffer.get(), n * sizeof(char16_t));
    Name.FText = plat::StringView(FNameBuffer.get(), n);
    Name.FHasText = true;
}

size_t TQzJSONUTF8Reader::DecodeString()
{
    const unsigned char quote = *FPos;
    const unsigned char* q = FPos + 1;
    size_t n = 0;
    for (;;) {
        const unsigned char* run = q;
        unsigned high = 0;
        q = ScanPlain(q, FEnd, quote, high);
        if (q >= FEnd)
            GiveUp();
        // No byte gives more than one unit; the escape after the run one more.
        char16_t* o = Room(n + size_t(q - run) + 1) + n;
        if (!high) {
            Widen(run, q, o);
            o += q - run;
        } else if (!(o = DecodeRun(run, q, o))) {
            GiveUp();
        }
        n = size_t(o - FBuffer.get());
        const unsigned c = *q;
        if (c == quote)
            break;
        // A control character, or a backslash at the end of the text.
        if (c < 0x20 || q + 1 >= FEnd)
            GiveUp();
        char16_t unit;
        switch (q[1]) {
        case '"': unit = u'"'; break;
        case '\\': unit = u'\\'; break;
        case '/': unit = u'/'; break;
        case 'b': unit = 0x08; break;
        case 'f': unit = 0x0C; break;
        case 'n': unit = 0x0A; break;
        case 'r': unit = 0x0D; break;
        case 't': unit = 0x09; break;
        case 'u': {
            if (FEnd - q < 6)
                GiveUp();
            int v = 0;
            for (int i = 2; i < 6; ++i) {
                const int d = HexValue(q[i]);
                if (d < 0)
                    GiveUp();
                v = (v << 4) | d;
            }
            unit = char16_t(v);
            q += 4;
            break;
        }
        case 'x': {
            const int hi = FEnd - q >= 4 ? HexValue(q[2]) : -1;
            const int lo = hi >= 0 ? HexValue(q[3]) : -1;
            if (lo < 0)
                GiveUp();
            unit = char16_t((hi << 4) | lo);
            q += 2;
            break;
        }
        default: GiveUp();
        }
        FBuffer[n++] = unit;
        q += 2;
    }
    FPos = q + 1;
    return n;
}

const unsigned char* TQzJSONUTF8Reader::IdentEnd() const
{
    const unsigned char* q = FPos + 1;
    for (; q < FEnd; ++q) {
        const unsigned c = *q;
        // Characters beyond ASCII are left to the decoded reading (from
        // U+0100 on they continue the identifier, below it they do not).
        if (c >= 0x80)
            GiveUp();
        if (!kIdentChars[c])
            break;
    }
    return q;
}

bool TQzJSONUTF8Reader::IsValueWord(const unsigned char* b, const unsigned char* e)
{
    const std::string_view t(reinterpret_cast<const char*>(b), size_t(e - b));
    return t == "true" || t == "false" || t == "null";
}

bool TQzJSONUTF8Reader::ReadExpectedName(TQzJSONName& Name, const TQzJSONExpectedName* Expected)
{
    if (!Expected)
        return false;
    const unsigned char quote = *FPos;
    // Bytes of a plain name that hold no quote of this kind are the whole
    // string when its quote follows them.
    if (Expected->FQuotes & (quote == '"' ? 1 : 2))
        return false;
    const size_t n = Expected->FSize;
    const unsigned char* b = FPos + 1;
    if (size_t(FEnd - b) <= n || b[n] != quote)
        return false;
    bool same;
#if defined(__SSE2__)
    if (n <= 16 && FEnd - b >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(Expected->FPadded));
        const unsigned differ = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, w)));
        same = (differ & ((1u << n) - 1)) == 0;
    } else
#endif
        same = std::memcmp(b, Expected->Data(), n) == 0;
    if (!same)
        return false;
    Name.Bytes = b;
    Name.Size = n;
    Name.Plain = true;
    Name.Expected = true;
    FPos = b + n + 1;
    return true;
}

bool TQzJSONUTF8Reader::ReadIdentName(TQzJSONName& Name)
{
    const unsigned char* b = FPos;
    FPos = IdentEnd();
    Name.Bytes = b;
    Name.Size = size_t(FPos - b);
    Name.Plain = true;
    return IsValueWord(b, FPos);
}

void TQzJSONUTF8Reader::ReadNumber(plat::String& To)
{
    // The tokenizer's syntax: optional "-", no leading zero before a digit,
    // digits before and after ".", an optional exponent; an "e" that is not
    // followed by a sign or a digit ends the number before it.
    const unsigned char* b = FPos;
    const unsigned char* q = b;
    const auto at = [&](const unsigned char* p) -> unsigned { return p < FEnd ? *p : 0; };
    if (at(q) == '-')
        ++q;
    if (at(q) == '0') {
        ++q;
        if (IsDigit(at(q)))
            GiveUp();
    } else if (IsDigit(at(q))) {
        while (IsDigit(at(q)))
            ++q;
    } else {
        GiveUp();
    }
    if (at(q) == '.') {
        ++q;
        if (!IsDigit(at(q)))
            GiveUp();
        while (IsDigit(at(q)))
            ++q;
    }
    if ((at(q) == 'e' || at(q) == 'E') && (at(q + 1) == '+' || at(q + 1) == '-' || IsDigit(at(q + 1)))) {
        ++q;
        if (at(q) == '+' || at(q) == '-')
            ++q;
        if (!IsDigit(at(q)))
            GiveUp();
        while (IsDigit(at(q)))
            ++q;
    }
    FPos = q;
    AssignASCII(To, b, q);
}

} // namespace qz

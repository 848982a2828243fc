#include "htmlpars/parse/htmlencoding.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <map>
#include <memory>
#include <string>

#include "platform/text/codepage.h"
#include "platform/core/exceptions.h"

namespace qz {

namespace {

inline bool IsContinuation(uint8_t b)
{
    return (b & 0xC0) == 0x80;
}

// The UTF-8 rules over any sequence of n bytes given by at(k).
template <class ByteAt> int SequenceLength(size_t n, size_t i, ByteAt&& at)
{
    const uint8_t b0 = at(i);
    const auto conts = [&](size_t from, size_t count) {
        if (from + count > n)
            return false;
        for (size_t k = from; k < from + count; ++k)
            if (!IsContinuation(at(k)))
                return false;
        return true;
    };
    if (b0 < 0xC2 || b0 > 0xF4)
        return 0;
    if (b0 <= 0xDF)
        return conts(i + 1, 1) ? 2 : 0;
    if (i + 1 >= n)
        return 0;
    const uint8_t b1 = at(i + 1);
    if (b0 <= 0xEF) {
        const bool second = b0 == 0xE0 ? b1 >= 0xA0 && b1 <= 0xBF
            : b0 == 0xED               ? b1 >= 0x80 && b1 <= 0x9F
                                       : IsContinuation(b1);
        return second && conts(i + 2, 1) ? 3 : 0;
    }
    const bool second = b0 == 0xF0 ? b1 >= 0x90 && b1 <= 0xBF
        : b0 == 0xF4               ? b1 >= 0x80 && b1 <= 0x8F
                                   : IsContinuation(b1);
    return second && conts(i + 2, 2) ? 4 : 0;
}

// `Skip` gives the first position from i on that may hold a byte of 0x80 or
// above (runs of ASCII are stepped over at once).
template <class ByteAt, class Skip> bool IsUTF8Bytes(size_t n, ByteAt&& at, Skip&& skip)
{
    bool result = false;
    for (size_t i = 0; i < n;) {
        i = skip(i);
        if (i >= n)
            break;
        const uint8_t b = at(i);
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (b == 0xC0 || b == 0xC1)
            return false;
        if (const int len = SequenceLength(n, i, at)) {
            result = true;
            i += size_t(len);
            continue;
        }
        // A lead whose sequence the end of the bytes cut off.
        const size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        bool cut = b >= 0xC2 && b <= 0xF4 && i + need > n;
        for (size_t k = i + 1; cut && k < n; ++k)
            cut = IsContinuation(at(k));
        if (cut)
            return result;
        return b >= 0xC2 && b <= 0xDF ? false : result;
    }
    return result;
}

// The first position from i on whose character is not ASCII, or the end.
size_t SkipAscii(plat::StringView S, size_t i)
{
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    while (i + 8 <= S.size()) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S.data() + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), _mm_setzero_si128())) != 0xFFFF)
            break;
        i += 8;
    }
#endif
    while (i < S.size() && S[i] < 0x80)
        ++i;
    return i;
}

// How the system code page maps its bytes: a single-byte page maps each
// byte to one character and back, so every byte of a text read in it
// stands for exactly one character.
struct TAnsiMap {
    int CodePage = 0;
    bool SingleByte = false;
    std::array<uint8_t, 0x10000> ToByte {}; // 0: no byte (ASCII is not held here)

    // The byte a character of a reading stands for; "?" for characters the
    // page cannot hold, as the page's own conversion writes them.
    uint8_t ByteOf(char16_t c) const
    {
        if (c < 0x80)
            return uint8_t(c);
        const uint8_t b = ToByte[c];
        return b ? b : uint8_t('?');
    }
};

const TAnsiMap& SystemAnsiMap()
{
    thread_local std::unique_ptr<TAnsiMap> map;
    const int cp = plat::SystemCodePage();
    if (map && map->CodePage == cp)
        return *map;
    map = std::make_unique<TAnsiMap>();
    map->CodePage = cp;
    std::string high;
    for (int b = 0x80; b <= 0xFF; ++b)
        high.push_back(char(b));
    try {
        const plat::String all = plat::CodePageToString(high, cp);
        bool single = all.size() == high.size() && plat::CodePageToString("<a b='c'>", cp) == u"<a b='c'>";
        for (size_t i = 0; single && i < high.size(); ++i) {
            const char16_t c = all[i];
            single = plat::CodePageToString(high.substr(i, 1), cp) == plat::String(1, c);
            // U+FFFD and ASCII stand for no byte of their own.
            if (c >= 0x80 && c != 0xFFFD && !map->ToByte[c])
                map->ToByte[c] = uint8_t(0x80 + i);
        }
        map->SingleByte = single;
    } catch (const plat::EEncodingError&) {
        map->SingleByte = false;
    }
    return *map;
}

// Whether 8-bit markup text can be in this code page: ASCII must read as
// ASCII (this rules out UTF-16 and UTF-32, and unknown pages fail).
bool IsAsciiCompatible(int cp)
{
    thread_local std::map<int, bool> known;
    auto it = known.find(cp);
    if (it != known.end())
        return it->second;
    bool ok = false;
    try {
        ok = plat::IsCodePageSupported(cp) && plat::CodePageToString("<meta a=\"b\">", cp) == u"<meta a=\"b\">";
    } catch (const plat::EEncodingError&) {
    }
    known.emplace(cp, ok);
    return ok;
}

void AppendCodePoint(plat::String& out, uint32_t c)
{
    if (c <= 0xFFFF)
        out.push_back(char16_t(c));
    else {
        c -= 0x10000;
        out.push_back(char16_t(0xD800 + (c >> 10)));
        out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    }
}

template <class ByteAt> uint32_t DecodeSequence(size_t i, int len, ByteAt&& at)
{
    const auto b = [&](size_t k) { return uint32_t(at(i + k)); };
    switch (len) {
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
}

// UTF-8 from a reading in a single-byte system code page: each well-formed
// sequence of bytes becomes its character, every other character stays.
// Characters the page cannot hold end a sequence. The result is built only
// from the first change on.
bool ReDecodeUTF8(plat::StringView S, size_t first, const TAnsiMap& map, plat::String& Out)
{
    const size_t n = S.size();
    const auto at = [&](size_t k) -> uint8_t {
        const char16_t c = S[k];
        return c < 0x80 ? uint8_t(c) : map.ToByte[c];
    };
    plat::String out;
    size_t copied = 0;
    for (size_t i = first; i < n; ++i) {
        if (S[i] < 0x80)
            continue;
        const int len = SequenceLength(n, i, at);
        if (!len)
            continue;
        if (copied == 0)
            out.reserve(n);
        out.append(S.substr(copied, i - copied));
        AppendCodePoint(out, DecodeSequence(i, len, at));
        i += size_t(len) - 1;
        copied = i + 1;
    }
    if (copied == 0)
        return false;
    out.append(S.substr(copied));
    Out = std::move(out);
    return true;
}

// Another code page from a single-byte reading: each run of characters that
// stand for bytes is decoded; characters the system page cannot hold stay.
bool ReDecodeRuns(plat::StringView S, size_t first, int CodePage, const TAnsiMap& map, plat::String& Out)
{
    plat::String out(S.substr(0, first));
    std::string bytes;
    const size_t n = S.size();
    for (size_t i = first; i < n;) {
        size_t j = i;
        bytes.clear();
        for (; j < n; ++j) {
            const char16_t c = S[j];
            if (c < 0x80)
                bytes.push_back(char(c));
            else if (const uint8_t b = map.ToByte[c])
                bytes.push_back(char(b));
            else
                break;
        }
        if (j == i) {
            out.push_back(S[i++]);
            continue;
        }
        out += plat::CodePageToString(bytes, CodePage);
        i = j;
    }
    if (out == S)
        return false;
    Out = std::move(out);
    return true;
}

// A system code page of more than one byte per character: only a text that
// comes back unchanged from its bytes is re-read, and for UTF-8 only when
// those bytes are UTF-8 throughout.
bool ReDecodeWhole(plat::StringView S, int CodePage, plat::String& Out)
{
    const int sys = plat::SystemCodePage();
    const std::string bytes = plat::StringToCodePage(S, sys);
    if (plat::CodePageToString(bytes, sys) != S)
        return false;
    if (CodePage == plat::CP_UTF8) {
        for (size_t k = 0; k < bytes.size();) {
            if (uint8_t(bytes[k]) < 0x80)
                ++k;
            else if (const int len = UTF8SequenceLength(bytes, k))
                k += size_t(len);
            else
                return false;
        }
    }
    plat::String out = plat::CodePageToString(bytes, CodePage);
    if (out == S)
        return false;
    Out = std::move(out);
    return true;
}

} // namespace

int UTF8SequenceLength(std::string_view bytes, size_t i)
{
    return SequenceLength(bytes.size(), i, [&](size_t k) { return uint8_t(bytes[k]); });
}

bool IsUTF8(std::string_view bytes)
{
    return IsUTF8Bytes(bytes.size(), [&](size_t k) { return uint8_t(bytes[k]); }, [](size_t k) { return k; });
}

bool IsUTF8Reading(plat::StringView S)
{
    const TAnsiMap& map = SystemAnsiMap();
    if (!map.SingleByte)
        return IsUTF8(plat::StringToCodePage(S, plat::SystemCodePage()));
    return IsUTF8Bytes(S.size(), [&](size_t k) { return map.ByteOf(S[k]); }, [&](size_t k) { return SkipAscii(S, k); });
}

bool ReDecodeAnsiText(plat::StringView S, int CodePage, plat::String& Out)
{
    size_t first = 0;
    while (first < S.size() && S[first] < 0x80)
        ++first;
    if (first == S.size() || !IsAsciiCompatible(CodePage))
        return false;
    const TAnsiMap& map = SystemAnsiMap();
    try {
        if (!map.SingleByte)
            return ReDecodeWhole(S, CodePage, Out);
        if (CodePage == plat::CP_UTF8)
            return ReDecodeUTF8(S, first, map, Out);
        return ReDecodeRuns(S, first, CodePage, map, Out);
    } catch (const plat::EEncodingError&) {
        // Only pages known to be ASCII-compatible get here; a conversion
        // that still fails leaves the text as it is.
        return false;
    }
}

bool ReDecodeAnsiText(plat::String& S, int CodePage)
{
    plat::String out;
    if (!ReDecodeAnsiText(S, CodePage, out))
        return false;
    S = std::move(out);
    return true;
}

} // namespace qz

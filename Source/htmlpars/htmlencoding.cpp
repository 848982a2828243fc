#include "htmlpars/htmlencoding.h"

#include <array>
#include <map>
#include <memory>
#include <string>

#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace qz {

namespace {

inline bool IsContinuation(uint8_t b)
{
    return (b & 0xC0) == 0x80;
}

// How the system code page maps its bytes, for one code page: a single-byte
// page maps each byte to one character and back, so every byte of a text
// read in it stands for exactly one character.
struct TAnsiMap {
    int CodePage = 0;
    bool SingleByte = false;
    std::array<uint8_t, 0x10000> ToByte {}; // 0: no byte (ASCII is not held here)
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

uint32_t DecodeSequence(std::string_view bytes, size_t i, int len)
{
    const auto b = [&](int k) { return uint32_t(uint8_t(bytes[i + k])); };
    switch (len) {
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
}

// `chars` were read from `bytes` one byte per character; well-formed UTF-8
// sequences become their characters, every other byte keeps its character.
void AppendUTF8Lossless(plat::String& out, std::string_view bytes, const char16_t* chars)
{
    for (size_t k = 0; k < bytes.size();) {
        const int len = uint8_t(bytes[k]) < 0x80 ? 0 : UTF8SequenceLength(bytes, k);
        if (len == 0) {
            out.push_back(chars[k]);
            ++k;
        } else {
            AppendCodePoint(out, DecodeSequence(bytes, k, len));
            k += size_t(len);
        }
    }
}

// A system code page of more than one byte per character: only a text that
// comes back unchanged from its bytes is re-read, and for UTF-8 only when
// those bytes are UTF-8 throughout.
bool ReDecodeWhole(plat::String& S, int CodePage)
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
    S = std::move(out);
    return true;
}

} // namespace

int UTF8SequenceLength(std::string_view bytes, size_t i)
{
    const size_t n = bytes.size();
    const auto at = [&](size_t k) { return uint8_t(bytes[k]); };
    const uint8_t b0 = at(i);
    auto conts = [&](size_t from, size_t count) {
        if (from + count > n)
            return false;
        for (size_t k = from; k < from + count; ++k)
            if (!IsContinuation(at(k)))
                return false;
        return true;
    };
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return conts(i + 1, 1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (i + 1 >= n)
            return 0;
        const uint8_t b1 = at(i + 1);
        const bool second = b0 == 0xE0 ? (b1 >= 0xA0 && b1 <= 0xBF)
            : b0 == 0xED               ? (b1 >= 0x80 && b1 <= 0x9F)
                                       : IsContinuation(b1);
        return second && conts(i + 2, 1) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (i + 1 >= n)
            return 0;
        const uint8_t b1 = at(i + 1);
        const bool second = b0 == 0xF0 ? (b1 >= 0x90 && b1 <= 0xBF)
            : b0 == 0xF4               ? (b1 >= 0x80 && b1 <= 0x8F)
                                       : IsContinuation(b1);
        return second && conts(i + 2, 2) ? 4 : 0;
    }
    return 0;
}

bool IsUTF8(std::string_view bytes)
{
    bool result = false;
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const uint8_t b = uint8_t(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (b == 0xC0 || b == 0xC1)
            return false;
        const int len = UTF8SequenceLength(bytes, i);
        if (len > 0) {
            result = true;
            i += size_t(len);
            continue;
        }
        // A lead whose sequence the end of the bytes cut off.
        const size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        bool cut = b >= 0xC2 && b <= 0xF4 && i + need > n;
        for (size_t k = i + 1; cut && k < n; ++k)
            cut = IsContinuation(uint8_t(bytes[k]));
        if (cut)
            return result;
        if (b <= 0xDF && b >= 0xC2)
            return false;
        return result;
    }
    return result;
}

bool ReDecodeAnsiText(plat::String& S, int CodePage)
{
    size_t first = 0;
    while (first < S.size() && S[first] < 0x80)
        ++first;
    if (first == S.size() || !IsAsciiCompatible(CodePage))
        return false;
    const TAnsiMap& map = SystemAnsiMap();
    if (!map.SingleByte) {
        // Only pages known to be ASCII-compatible reach here; ICU errors
        // mean the text cannot be re-read.
        try {
            return ReDecodeWhole(S, CodePage);
        } catch (const plat::EEncodingError&) {
            return false;
        }
    }
    plat::String out;
    out.reserve(S.size());
    out.append(S, 0, first);
    std::string bytes;
    const size_t n = S.size();
    for (size_t i = first; i < n;) {
        // A run of characters that each stand for one byte.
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
        if (CodePage == plat::CP_UTF8)
            AppendUTF8Lossless(out, bytes, S.data() + i);
        else
            out += plat::CodePageToString(bytes, CodePage);
        i = j;
    }
    if (out == S)
        return false;
    S = std::move(out);
    return true;
}

} // namespace qz

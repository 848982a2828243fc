/*
 * Converts bytes to Base64 text and back. The encoders differ only in string type and line length
 * and share one template, which sizes its output exactly before writing; the decoder collects six
 * bits per character and emits a byte whenever eight are there.
 */
#include "qzutils/base64.h"

#include <array>

namespace qz {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kMimeLine = 76;

// Inverts the alphabet at compile time; -1 marks characters outside it.
constexpr std::array<int8_t, 128> MakeDecodeTable()
{
    std::array<int8_t, 128> t {};
    for (auto& v : t)
        v = -1;
    for (int i = 0; i < 64; ++i)
        t[size_t(kAlphabet[i])] = int8_t(i);
    return t;
}

constexpr std::array<int8_t, 128> kDecode = MakeDecodeTable();

template <class Str> Str Encode(const uint8_t* p, size_t n, int lineLength)
{
    using Ch = typename Str::value_type;
    size_t chars = (n + 2) / 3 * 4;
    // Breaks fall only between full lines: 57 bytes give 76 characters and no break, 58 give 80
    // and one, so 82 in all.
    size_t breaks = lineLength > 0 && chars > 0 ? (chars - 1) / size_t(lineLength) : 0;
    Str out;
    out.resize(chars + breaks * 2);
    Ch* o = out.data();
    int column = 0;
    auto put = [&](char c) {
        // Breaking before the character that would overflow the line, not after a full one, keeps
        // to the count of breaks reserved above.
        if (lineLength > 0 && column == lineLength) {
            *o++ = Ch('\r');
            *o++ = Ch('\n');
            column = 0;
        }
        *o++ = Ch(c);
        ++column;
    };
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        uint32_t v = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8 | p[i + 2];
        put(kAlphabet[v >> 18]);
        put(kAlphabet[(v >> 12) & 63]);
        put(kAlphabet[(v >> 6) & 63]);
        put(kAlphabet[v & 63]);
    }
    // One or two bytes remain, and missing bits are zero: the single byte 0x4D becomes "TQ==".
    if (i < n) {
        uint32_t v = uint32_t(p[i]) << 16 | (i + 1 < n ? uint32_t(p[i + 1]) << 8 : 0);
        put(kAlphabet[v >> 18]);
        put(kAlphabet[(v >> 12) & 63]);
        put(i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=');
        put('=');
    }
    return out;
}

const uint8_t* Bytes(std::string_view s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

} // namespace

plat::String FastBase64Encode(std::span<const uint8_t> data)
{
    return Encode<plat::String>(data.data(), data.size(), 0);
}

std::string Base64EncodeRaw(std::string_view s)
{
    return Encode<std::string>(Bytes(s), s.size(), kMimeLine);
}

plat::String BytesToBase64(std::span<const uint8_t> bytes)
{
    return Encode<plat::String>(bytes.data(), bytes.size(), kMimeLine);
}

plat::String StringToBase64(plat::StringView s)
{
    std::string utf8 = plat::StringToUTF8(s);
    return Encode<plat::String>(Bytes(utf8), utf8.size(), kMimeLine);
}

std::vector<uint8_t> Base64ToBytes(plat::StringView s)
{
    std::vector<uint8_t> out;
    out.reserve(s.size() / 4 * 3 + 2);
    uint32_t acc = 0;
    int bits = 0;
    for (char16_t c : s) {
        if (c == u'=')
            break;
        // The range test keeps characters from 128 up from indexing past the table.
        int v = c < 128 ? kDecode[c] : -1;
        if (v < 0)
            continue;
        // Older bits run off the top harmlessly: only the low `bits` bits are still wanted, and
        // the cast below drops the rest.
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
        }
    }
    // Fewer than eight leftover bits are dropped: "TQ" carries twelve, giving one byte.
    return out;
}

} // namespace qz

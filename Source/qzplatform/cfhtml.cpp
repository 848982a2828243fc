#include "qzplatform/cfhtml.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qz {

namespace {

// Stands where EndFragment's number goes until the text is assembled;
// bytes no HTML text of ours begins a header with.
constexpr char Placeholder[] = "\x0E\x0F\x0E\x0E\x0F\x0E";

int Digits(size_t n)
{
    int d = 1;
    while (n >= 10)
        n /= 10, ++d;
    return d;
}

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

size_t NumberAfter(std::string_view s, std::string_view key, bool& ok)
{
    const size_t p = s.find(key);
    ok = false;
    if (p == std::string_view::npos)
        return 0;
    size_t i = p + key.size(), n = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        n = n * 10 + size_t(s[i++] - '0'), ok = true;
    return n;
}

} // namespace

std::string BuildClipboardHTML(std::string_view FragmentUTF8, std::string_view SourceURL)
{
    // 115 bytes of fixed header plus the URL while the offset has three
    // digits; every further digit pushes the fragment one byte on.
    const size_t fixed = 115 + SourceURL.size();
    size_t start = fixed;
    while (int(fixed) + Digits(start) - 3 != int(start))
        start = fixed + size_t(Digits(start) - 3);
    std::string s;
    s.reserve(start + FragmentUTF8.size() + 24);
    s += "Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:000";
    s += std::to_string(start);
    s += "\r\nEndFragment:";
    s += Placeholder;
    s += "\r\nSourceURL:";
    s.append(SourceURL);
    s += "\r\n<!--StartFragment-->\r\n";
    s.append(FragmentUTF8);
    s += "\r\n";
    char end[16];
    std::snprintf(end, sizeof end, "%.6zu", s.size());
    s.replace(s.find(Placeholder), 6, end);
    s += "<!--EndFragment-->";
    return s;
}

std::string ClipboardHTMLFragment(std::string_view CFHTML)
{
    bool okStart = false, okEnd = false;
    const size_t a = NumberAfter(CFHTML, "StartFragment:", okStart), b = NumberAfter(CFHTML, "EndFragment:", okEnd);
    if (!okStart || !okEnd || a > b || b > CFHTML.size())
        return std::string(CFHTML);
    std::string_view f = CFHTML.substr(a, b - a);
    if (f.size() >= 2 && f.substr(f.size() - 2) == "\r\n")
        f.remove_suffix(2);
    return std::string(f);
}

std::vector<uint8_t> DIBtoBMP(const std::vector<uint8_t>& DIB)
{
    if (DIB.size() < 40)
        return {};
    const uint8_t* h = DIB.data();
    const uint32_t headerSize = Le32(h);
    if (headerSize < 40 || headerSize > DIB.size())
        return {};
    const int32_t width = int32_t(Le32(h + 4)), height = int32_t(Le32(h + 8));
    const uint16_t bits = uint16_t(h[14] | h[15] << 8);
    const uint32_t compression = Le32(h + 16);
    uint32_t imageSize = Le32(h + 20);
    const uint32_t clrUsed = Le32(h + 32);
    // Masks follow a plain 40-byte header only; the larger headers carry
    // them inside.
    const uint32_t masks = compression == 3 && headerSize == 40 ? 12 : 0;
    const uint32_t palette = bits <= 8 ? (clrUsed ? clrUsed : (1u << bits)) * 4 : clrUsed * 4;
    if (imageSize == 0) {
        // Rows padded to 4 bytes; a top-down bitmap (negative height)
        // has as many rows.
        const uint64_t row = (uint64_t(std::abs(width)) * bits + 31) / 32 * 4;
        imageSize = uint32_t(row * uint64_t(std::abs(int64_t(height))));
    }
    const uint64_t need = uint64_t(headerSize) + masks + palette + imageSize;
    if (need > DIB.size())
        return {};
    const uint32_t offset = 14 + headerSize + masks + palette;
    std::vector<uint8_t> bmp(14 + size_t(need));
    bmp[0] = 'B', bmp[1] = 'M';
    Put32(bmp, 2, offset + imageSize);
    Put32(bmp, 10, offset);
    std::memcpy(bmp.data() + 14, DIB.data(), size_t(need));
    return bmp;
}

} // namespace qz

/*
 * Runs a byte-wise table CRC over UTF-16 text, with the table built at compile time and the same
 * step in both overloads.
 */
#include "qzutils/checksum.h"

#include <array>

namespace qz {

namespace {

constexpr std::array<uint32_t, 256> MakeCRCTable()
{
    std::array<uint32_t, 256> t {};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}

constexpr std::array<uint32_t, 256> kCRCTable = MakeCRCTable();

} // namespace

uint32_t StrCRC32(const char16_t* p)
{
    uint32_t crc = 0xFFFFFFFFu;
    if (!p)
        return crc;
    for (; *p; ++p)
        crc = (crc >> 8) ^ kCRCTable[(uint32_t(*p) ^ crc) & 0xFF];
    return crc;
}

uint32_t StrCRC32(const char16_t* p, size_t N)
{
    uint32_t crc = 0xFFFFFFFFu;
    // The bound is tested before the character is read, so p[N] is never touched; an N of 0 gives
    // 0xFFFFFFFF.
    for (const char16_t* e = p + N; p != e && *p; ++p)
        crc = (crc >> 8) ^ kCRCTable[(uint32_t(*p) ^ crc) & 0xFF];
    return crc;
}

} // namespace qz

/*
 * Reads and writes whole files through the platform's byte functions and converts between those
 * bytes and UTF-16 strings. FileToString picks the decoding from the first two bytes; shorter
 * files go straight to the 8-bit code page.
 */
#include "qzutils/textfiles.h"

#include "platform/text/codepage.h"
#include "platform/core/streams.h"

namespace qz {

plat::String UTF16BytesToString(std::string_view b, bool bigEndian)
{
    plat::String r(b.size() / 2, u'\0');
    for (size_t i = 0; i < r.size(); ++i) {
        // Read as unsigned: where char is signed, a byte from 0x80 up would sign-extend and spoil
        // the other half of the unit. Bytes 41 00 give U+0041 in little-endian order.
        auto b0 = uint8_t(b[2 * i]), b1 = uint8_t(b[2 * i + 1]);
        r[i] = bigEndian ? char16_t(b0 << 8 | b1) : char16_t(b1 << 8 | b0);
    }
    return r;
}

std::string StringToUTF16LEBytes(plat::StringView s)
{
    std::string bytes;
    bytes.reserve(s.size() * 2);
    for (char16_t c : s) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    return bytes;
}

std::string FileToRawString(const plat::String& fileName)
{
    return plat::ReadFileBytes(fileName);
}

plat::String FileToString(const plat::String& fileName)
{
    std::string bytes = FileToRawString(fileName);
    std::string_view b(bytes);
    if (b.size() >= 2) {
        auto b0 = uint8_t(b[0]), b1 = uint8_t(b[1]);
        if (b0 == 0xFF && b1 == 0xFE)
            return UTF16BytesToString(b.substr(2), false);
        if (b0 == 0xFE && b1 == 0xFF)
            return UTF16BytesToString(b.substr(2), true);
        if (b1 == 0x00)
            return UTF16BytesToString(b, false);
        if (b0 == 0xEF && b1 == 0xBB)
            return plat::UTF8ToString(b.size() > 3 ? b.substr(3) : std::string_view());
    }
    return plat::AnsiToString(b);
}

void SaveStringToFile(plat::StringView s, const plat::String& fileName)
{
    // Writes the mark that FileToString looks for, so the saved text reads back unit for unit.
    plat::WriteFileBytes(fileName, "\xFF\xFE" + StringToUTF16LEBytes(s));
}

void SaveRawStringToFile(std::string_view s, const plat::String& fileName)
{
    plat::WriteFileBytes(fileName, std::string(s));
}

} // namespace qz

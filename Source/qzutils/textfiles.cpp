#include "qzutils/textfiles.h"

#include "platform/codepage.h"
#include "platform/streams.h"

namespace qz {

namespace {

plat::String UTF16Text(std::string_view b, bool bigEndian)
{
    plat::String r(b.size() / 2, u'\0');
    for (size_t i = 0; i < r.size(); ++i) {
        auto b0 = uint8_t(b[2 * i]), b1 = uint8_t(b[2 * i + 1]);
        r[i] = bigEndian ? char16_t(b0 << 8 | b1) : char16_t(b1 << 8 | b0);
    }
    return r;
}

} // namespace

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
            return UTF16Text(b.substr(2), false);
        if (b0 == 0xFE && b1 == 0xFF)
            return UTF16Text(b.substr(2), true);
        if (b1 == 0x00)
            return UTF16Text(b, false);
        if (b0 == 0xEF && b1 == 0xBB)
            return plat::UTF8ToString(b.size() > 3 ? b.substr(3) : std::string_view());
    }
    return plat::AnsiToString(b);
}

void SaveStringToFile(plat::StringView s, const plat::String& fileName)
{
    std::string bytes;
    bytes.reserve(2 + s.size() * 2);
    bytes.push_back(char(0xFF));
    bytes.push_back(char(0xFE));
    for (char16_t c : s) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    plat::WriteFileBytes(fileName, bytes);
}

void SaveRawStringToFile(std::string_view s, const plat::String& fileName)
{
    plat::WriteFileBytes(fileName, std::string(s));
}

} // namespace qz

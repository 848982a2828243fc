#pragma once
// Windows code pages, converted through ICU. Code page numbers are the ones
// documents and charset tables use (1251, 866, 65001 ...).

#include <string>
#include <string_view>

#include "platform/text/ustring.h"

namespace plat {

constexpr int CP_UTF8 = 65001;
constexpr int CP_UTF16LE = 1200;
constexpr int CP_UTF16BE = 1201;

// The code page of 8-bit text that carries no charset ("the system code
// page"); windows-1252 unless changed.
int SystemCodePage();
void SetSystemCodePage(int codePage);

bool IsCodePageSupported(int codePage);
// Bytes in `codePage` to UTF-16; bytes that cannot be decoded become U+FFFD.
// An unknown code page raises EEncodingError.
String CodePageToString(std::string_view bytes, int codePage);
// UTF-16 to `codePage`; characters the code page lacks become "?".
std::string StringToCodePage(StringView s, int codePage);
// The same, but a character the code page lacks becomes the decimal
// character reference of its code point ("&#233;", one reference for a
// surrogate pair), so that markup written in the code page loses nothing.
std::string StringToCodePageEscaped(StringView s, int codePage);

inline String AnsiToString(std::string_view bytes)
{
    return CodePageToString(bytes, SystemCodePage());
}
inline std::string StringToAnsi(StringView s)
{
    return StringToCodePage(s, SystemCodePage());
}

} // namespace plat

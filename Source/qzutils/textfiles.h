#pragma once
// Whole-file text input and output. File errors are the platform's stream
// exceptions (EFOpenError, EFCreateError ...) and reach the caller.

#include <string>
#include <string_view>

#include "platform/text/ustring.h"

namespace qz {

// Every byte of the file.
std::string FileToRawString(const plat::String& fileName);
// The text of the file, by its first two bytes: FF FE UTF-16LE, FE FF
// UTF-16BE, a second byte 00 UTF-16LE without mark, EF BB UTF-8 (the third
// byte of the mark skipped); anything else is in the system's 8-bit code
// page. An odd last byte of UTF-16 text is ignored.
plat::String FileToString(const plat::String& fileName);
// Creates or truncates the file: FF FE, then the UTF-16LE code units.
void SaveStringToFile(plat::StringView s, const plat::String& fileName);
// UTF-16 code units from bytes, little- or big-endian; an odd last byte is
// ignored.
plat::String UTF16BytesToString(std::string_view bytes, bool bigEndian);
// The UTF-16LE code units of `s` as they are (no mark).
std::string StringToUTF16LEBytes(plat::StringView s);
// Creates or truncates the file with the bytes of `s`.
void SaveRawStringToFile(std::string_view s, const plat::String& fileName);

} // namespace qz

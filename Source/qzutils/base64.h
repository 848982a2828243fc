#pragma once
// Base64 with the standard alphabet and "=" padding. The MIME forms break
// the output with CR LF after every 76 characters (never after the last).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/ustring.h"

namespace qz {

// One line, for data: URLs.
plat::String FastBase64Encode(std::span<const uint8_t> data);
// MIME form of the bytes of an 8-bit string.
std::string Base64EncodeRaw(std::string_view s);
// MIME form of a byte array.
plat::String BytesToBase64(std::span<const uint8_t> bytes);
// MIME form of the UTF-8 bytes of `s`.
plat::String StringToBase64(plat::StringView s);
// Characters outside the alphabet (line breaks, spaces) are skipped;
// decoding ends at the first "=".
std::vector<uint8_t> Base64ToBytes(plat::StringView s);

} // namespace qz

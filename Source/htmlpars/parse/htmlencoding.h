#pragma once
// Text encodings of markup: the encoding kinds, the UTF-8 test that decides
// whether 8-bit text is UTF-8, and the re-reading of text that was decoded
// with the system code page once its real encoding becomes known.

#include <cstdint>
#include <string_view>

#include "platform/text/ustring.h"

namespace qz {

enum class THtmlEncoding : uint8_t { heDefault, heUTF8, heUTF16, heANSI };

// True when the bytes hold at least one well-formed multi-byte UTF-8
// sequence before the scan stops. C0, C1 or a two-byte lead without its
// continuation byte make the text invalid at once; any other malformed or
// unknown lead byte stops the scan with the result found so far, and so does
// a sequence cut off by the end of the bytes (a buffer read from the start of
// a file may end inside one). Plain ASCII is not UTF-8.
bool IsUTF8(std::string_view bytes);
// The same test over the bytes that text decoded with the system code page
// was read from (a character that code page cannot hold counts as "?").
bool IsUTF8Reading(plat::StringView S);

// Length of the well-formed UTF-8 sequence (2 to 4 bytes) at bytes[i]; 0
// when none starts there.
int UTF8SequenceLength(std::string_view bytes, size_t i);

// Re-reads text that was decoded from bytes in the system code page as if
// those bytes were in `CodePage` (plat::CP_UTF8 for UTF-8). Nothing is lost:
// characters that the system code page cannot hold were never such bytes and
// stay; for UTF-8, bytes that form no UTF-8 sequence keep their character.
// A code page that cannot be ASCII-compatible 8-bit text (UTF-16, unknown
// pages) changes nothing. False (and `Out` untouched) when the text stays as
// it is; the text is not copied then.
bool ReDecodeAnsiText(plat::StringView S, int CodePage, plat::String& Out);
// In place; False when `S` stays as it was.
bool ReDecodeAnsiText(plat::String& S, int CodePage);

} // namespace qz

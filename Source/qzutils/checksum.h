#pragma once
// The string CRC used as a fast key for CSS values, cached images and script
// variables.

#include <cstddef>
#include <cstdint>

namespace qz {

// CRC-32 (reflected, polynomial 0xEDB88320, start 0xFFFFFFFF) over the low
// byte of every character up to the terminating U+0000, without the final
// inversion; 0xFFFFFFFF for a null pointer. "123456789" gives 0x340BC6D9.
uint32_t StrCRC32(const char16_t* p);
// The same over at most N characters (up to a U+0000 among them): texts
// without a terminator.
uint32_t StrCRC32(const char16_t* p, size_t N);

} // namespace qz

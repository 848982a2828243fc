#pragma once
// GUIDs: 128-bit names that no other process makes, in the platform's
// layout and text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".

#include <array>
#include <cstdint>

#include "platform/text/ustring.h"

namespace plat {

struct TGUID {
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    std::array<uint8_t, 8> D4 {};
    friend bool operator==(const TGUID&, const TGUID&) = default;
};

// A random GUID (version 4) from the system's random source; raises EOSError
// when the system gives none.
TGUID CreateGUID();
// Upper-case hexadecimal in braces: D1, D2, D3, the first two bytes of D4,
// then its last six.
String GUIDToString(const TGUID& g);

} // namespace plat

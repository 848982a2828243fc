#include "platform/core/guid.h"

#include <cerrno>
#include <cstring>

#include <sys/random.h>

#include "platform/core/exceptions.h"

namespace plat {

TGUID CreateGUID()
{
    uint8_t b[16];
    size_t got = 0;
    while (got < sizeof b) {
        const ssize_t n = getrandom(b + got, sizeof b - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EOSError(errno, UTF8ToString(std::strerror(errno)));
        got += size_t(n);
    }
    TGUID g;
    g.D1 = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    g.D2 = uint16_t(b[4] << 8 | b[5]);
    // Version 4 (random) and the variant bits 10 of RFC 4122.
    g.D3 = uint16_t(0x4000 | ((b[6] << 8 | b[7]) & 0x0FFF));
    g.D4[0] = uint8_t(0x80 | (b[8] & 0x3F));
    for (int i = 1; i < 8; ++i)
        g.D4[i] = b[8 + i];
    return g;
}

String GUIDToString(const TGUID& g)
{
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a
    // literal put before a moved string.
    String s = u"{";
    s += IntToHex(g.D1, 8) + u"-" + IntToHex(g.D2, 4) + u"-" + IntToHex(g.D3, 4) + u"-";
    for (int i = 0; i < 8; ++i) {
        if (i == 2)
            s += u'-';
        s += IntToHex(g.D4[i], 2);
    }
    return s + u"}";
}

} // namespace plat

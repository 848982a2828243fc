// PNG bytes from outside: the size read from the chunks before the pixels
// and the whole picture decoded. A file decodes or raises the codec's
// error; what decodes has the size the chunks gave, and it is encoded
// and decoded again to the same size and the same opaqueness. A size
// past the decoders' pixel budget is refused before the pixels are read.
// A file whose chunk checksums are wrong is also read with them made
// right, as the fuzzer's changes would otherwise stop at the first check.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <zlib.h>

#include "platform/core/exceptions.h"
#include "platform/graphics/imagecodecs.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

bool Opaque(const plat::TBitmap32& B)
{
    for (int y = 0; y < B.Height(); ++y)
        for (int x = 0; x < B.Width(); ++x)
            if ((B.ScanLine(y)[x] >> 24) != 0xFF)
                return false;
    return true;
}

} // namespace

namespace {

void Decode(const uint8_t* Data, size_t Size)
{
    plat::TPNGSize size;
    try {
        size = plat::ReadPNGSize(Data, Size);
    } catch (const plat::Exception&) {
        return;
    }
    Check(plat::TBitmap32::WithinDecodeBudget(size.Width, size.Height));
    plat::TBitmap32 b;
    try {
        b = plat::DecodePNG(Data, Size);
    } catch (const plat::Exception&) {
        return;
    }
    Check(b.Width() == size.Width && b.Height() == size.Height);
    const plat::TBitmap32 again = plat::DecodePNG(plat::EncodePNG(b));
    Check(again.Width() == b.Width() && again.Height() == b.Height() && Opaque(again) == Opaque(b));
}

uint32_t At32(const std::string& S, size_t At)
{
    return uint32_t(uint8_t(S[At])) << 24 | uint32_t(uint8_t(S[At + 1])) << 16 | uint32_t(uint8_t(S[At + 2])) << 8
        | uint8_t(S[At + 3]);
}

// The file with the checksum of every whole chunk after the signature made
// right; false when none was wrong.
bool FixChecksums(std::string& S)
{
    bool fixed = false;
    for (size_t at = 8; at + 12 <= S.size();) {
        const uint64_t length = At32(S, at);
        if (at + 12 + length > S.size())
            break;
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(S.data() + at + 4), uInt(length + 4)));
        const size_t c = at + 8 + size_t(length);
        if (At32(S, c) != crc) {
            for (int i = 0; i < 4; ++i)
                S[c + i] = char(crc >> (24 - 8 * i));
            fixed = true;
        }
        at = c + 4;
    }
    return fixed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    Decode(Data, Size);
    std::string fixed(reinterpret_cast<const char*>(Data), Size);
    if (FixChecksums(fixed))
        Decode(reinterpret_cast<const uint8_t*>(fixed.data()), fixed.size());
    return 0;
}

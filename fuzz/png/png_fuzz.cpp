// PNG bytes from outside: the size read from the chunks before the pixels
// and the whole picture decoded. A file decodes or raises the codec's
// error; what decodes has the size the chunks gave, and it is encoded
// and decoded again to the same size and the same opaqueness. A size
// past the decoders' pixel budget is refused before the pixels are read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    plat::TPNGSize size;
    try {
        size = plat::ReadPNGSize(Data, Size);
    } catch (const plat::Exception&) {
        return 0;
    }
    Check(plat::TBitmap32::WithinDecodeBudget(size.Width, size.Height));
    plat::TBitmap32 b;
    try {
        b = plat::DecodePNG(Data, Size);
    } catch (const plat::Exception&) {
        return 0;
    }
    Check(b.Width() == size.Width && b.Height() == size.Height);
    const plat::TBitmap32 again = plat::DecodePNG(plat::EncodePNG(b));
    Check(again.Width() == b.Width() && again.Height() == b.Height() && Opaque(again) == Opaque(b));
    return 0;
}

// PNG bytes from outside: the size read from the chunks before the pixels
// and the whole picture decoded. A file decodes or raises the codec's
// error; what decodes has the size the chunks gave, and it is encoded
// and decoded again to the same size and the same opaqueness.
//
// Until the decoder has a pixel budget of its own, inputs claiming more
// than kMaxArea pixels are left out, so that the fuzzer's memory limit
// measures real faults.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/core/exceptions.h"
#include "platform/graphics/imagecodecs.h"

namespace {

constexpr uint64_t kMaxArea = uint64_t(1) << 22;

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
    if (uint64_t(size.Width) * uint64_t(size.Height) > kMaxArea)
        return 0;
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

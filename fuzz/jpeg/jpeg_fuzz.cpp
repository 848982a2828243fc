// JPEG bytes from outside, decoded. A file decodes to an opaque picture or
// raises the codec's error; what decodes is encoded and decoded again to
// the same size.
//
// Until the decoder has a pixel budget of its own, inputs with a frame
// header claiming more than kMaxArea pixels are left out, so that the
// fuzzer's memory limit measures real faults.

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

// Anything that looks like a frame header (SOF0..SOF15 but DHT, JPG and
// DAC): its height and width.
bool TooLarge(const uint8_t* d, size_t n)
{
    for (size_t i = 0; i + 9 <= n; ++i)
        if (d[i] == 0xFF && d[i + 1] >= 0xC0 && d[i + 1] <= 0xCF && d[i + 1] != 0xC4 && d[i + 1] != 0xC8
            && d[i + 1] != 0xCC) {
            const uint64_t h = uint64_t(d[i + 5]) << 8 | d[i + 6], w = uint64_t(d[i + 7]) << 8 | d[i + 8];
            if (w * h > kMaxArea)
                return true;
        }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (TooLarge(Data, Size))
        return 0;
    plat::TBitmap32 b;
    try {
        b = plat::DecodeJPEG(Data, Size);
    } catch (const plat::Exception&) {
        return 0;
    }
    Check(!b.Empty());
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            Check((b.ScanLine(y)[x] >> 24) == 0xFF);
    const plat::TBitmap32 again = plat::DecodeJPEG(plat::EncodeJPEG(b, 75));
    Check(again.Width() == b.Width() && again.Height() == b.Height());
    return 0;
}

// JPEG bytes from outside, decoded. A file decodes to an opaque picture or
// raises the codec's error; what decodes is encoded and decoded again to
// the same size. A size past the decoders' pixel budget is refused before
// the pixels are read.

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    plat::TBitmap32 b;
    try {
        b = plat::DecodeJPEG(Data, Size);
    } catch (const plat::Exception&) {
        return 0;
    }
    Check(!b.Empty() && plat::TBitmap32::WithinDecodeBudget(b.Width(), b.Height()));
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            Check((b.ScanLine(y)[x] >> 24) == 0xFF);
    const plat::TBitmap32 again = plat::DecodeJPEG(plat::EncodeJPEG(b, 75));
    Check(again.Width() == b.Width() && again.Height() == b.Height());
    return 0;
}

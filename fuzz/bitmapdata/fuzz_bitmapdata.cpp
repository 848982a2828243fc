// Device-independent bitmap bytes from outside into bitmap data. The first
// byte picks the options (flip, target depth of palette images, separate
// pixel data); the rest is the DIB. A loaded image must be consistent: every
// pixel readable, and the conversions to 32 bits and back within bounds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/exceptions.h"
#include "platform/core/streams.h"
#include "qzcanvas/bitmap/bitmapdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    std::string dib(reinterpret_cast<const char*>(data + 1), size - 1);
    qz::TQzBytes separate;
    if (options & 4)
        separate.assign(dib.begin() + std::min<size_t>(dib.size(), 40), dib.end());
    plat::TMemoryStream st(std::move(dib));
    qz::TQzBitmapData b(0, 0, 8);
    try {
        b.LoadfromDIB(st, separate, options & 2 ? 8 : 24, options & 1);
    } catch (const plat::Exception&) {
        return 0;
    }
    if (b.Data().size() != size_t(b.Stride()) * size_t(b.Height()))
        __builtin_trap();
    uint32_t sum = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            sum += b.GetPixel(x, y);
    if (options & 8) {
        b.Convertto32();
        if (b.PixelBits() == 32) {
            b.Resize(b.Width() / 2 + 1, b.Height() / 2 + 1);
            b.ConverttoMask();
        }
    }
    return int(sum & 0);
}

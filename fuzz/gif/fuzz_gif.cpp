// GIF bytes from outside into an image, then written and read again. A
// file either loads or raises the codec's error; what loads and saves must
// read back to the same frames. The loaded image is also composited and
// optimised.
//
// Sizes: a descriptor of 10 bytes may ask for 65535 x 65535 pixels, which
// the codec then allocates (a frame's pixels are filled whether the data
// reaches them or not), and frames grow the screen. Inputs whose screen,
// grown by anything that looks like an image descriptor, would pass
// kMaxArea pixels are left out, so that the fuzzer's memory limit measures
// real faults.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/streams.h"
#include "qzgif/qzgif.h"

namespace {

constexpr uint64_t kMaxArea = uint64_t(1) << 18;

uint16_t At16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// The screen (at the start or 4 bytes in) as every byte sequence that
// could be an image descriptor would grow it; every frame lies inside.
bool TooLarge(const uint8_t* data, size_t size)
{
    uint64_t width = 0, height = 0;
    for (size_t start : { size_t(6), size_t(10) })
        if (size >= start + 4) {
            width = std::max<uint64_t>(width, At16(data + start));
            height = std::max<uint64_t>(height, At16(data + start + 2));
        }
    for (size_t i = 0; i + 9 < size; ++i)
        if (data[i] == ',') {
            width = std::max<uint64_t>(width, uint64_t(At16(data + i + 1)) + At16(data + i + 5));
            height = std::max<uint64_t>(height, uint64_t(At16(data + i + 3)) + At16(data + i + 7));
        }
    return width * height > kMaxArea;
}

std::vector<qz::TQzGIFFrame*> ImageFrames(qz::TQzGifImage& image)
{
    std::vector<qz::TQzGIFFrame*> v;
    for (int i = 0; i < image.Frames().Count(); ++i)
        if (!image.Frames()[i]->Empty())
            v.push_back(image.Frames()[i]);
    return v;
}

std::string Save(qz::TQzGifImage& image)
{
    plat::TMemoryStream out;
    image.SaveToStream(out);
    return out.DataString();
}

void RoundTrip(qz::TQzGifImage& image)
{
    std::string written;
    try {
        written = Save(image);
    } catch (const qz::EQzGIFException&) {
        return; // no frames, or pixels outside their table
    }
    qz::TQzGifImage back;
    plat::TMemoryStream in(written);
    back.LoadFromStream(in); // what the codec wrote it must read
    std::vector<qz::TQzGIFFrame*> a = ImageFrames(image), b = ImageFrames(back);
    if (a.size() != b.size())
        __builtin_trap();
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i]->BoundsRect() != b[i]->BoundsRect() || a[i]->DataSize() != b[i]->DataSize()
            || !std::equal(a[i]->Data(), a[i]->Data() + a[i]->DataSize(), b[i]->Data()))
            __builtin_trap();
}

void Composite(qz::TQzGifImage& image)
{
    if (uint64_t(image.Width()) * uint64_t(image.Height()) > kMaxArea)
        return;
    try {
        image.SetFrameIndex(image.Frames().Count() - 1);
        if (qz::TGifBitmap* b = image.Bitmap())
            (void)b->GetPixel(0, 0);
    } catch (const qz::EQzGIFException&) {
        // frames without any colour table
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (TooLarge(data, size))
        return 0;
    qz::TQzGifImage image;
    try {
        plat::TMemoryStream st(std::string(reinterpret_cast<const char*>(data), size));
        image.LoadFromStream(st);
    } catch (const qz::EQzGIFException&) {
        return 0;
    }
    RoundTrip(image);
    Composite(image);
    try {
        image.Optimize({ qz::TGIFOptimizeOption::ooCrop, qz::TGIFOptimizeOption::ooMerge,
            qz::TGIFOptimizeOption::ooCleanup, qz::TGIFOptimizeOption::ooColorTable });
        if (size % 3 == 0)
            image.OptimizeColorTable();
        Save(image);
    } catch (const qz::EQzGIFException&) {
    }
    return 0;
}

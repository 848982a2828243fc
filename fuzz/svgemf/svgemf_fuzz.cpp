// SVG from outside written as an enhanced metafile: the text (UTF-8),
// wrapped in an svg element unless it has one, goes through SVGtoEMF at a
// small size. Whatever the coordinates, sizes and transforms, the records
// must stay whole (each size a whole number of words inside the data, the
// header's counts true, the end record last) and read back as a picture.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/exceptions.h"
#include "qzimage/imageconverter.h"

namespace {

uint32_t LE32(const qz::TQzBytes& B, size_t At)
{
    uint32_t v;
    std::memcpy(&v, B.data() + At, 4);
    return v;
}

void CheckRecords(const qz::TQzBytes& B)
{
    size_t at = 0, count = 0;
    uint32_t last = 0;
    while (at + 8 <= B.size()) {
        const uint32_t type = LE32(B, at), size = LE32(B, at + 4);
        if (size < 8 || size % 4 || size > B.size() - at || (count == 0 && type != 1))
            std::abort();
        last = type;
        at += size;
        ++count;
    }
    if (at != B.size() || last != 14 || LE32(B, 48) != B.size() || LE32(B, 52) != count)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static qz::TQzImageConverter* converter = new qz::TQzImageConverter;
    std::string text(reinterpret_cast<const char*>(Data), Size);
    if (text.find("<svg") == std::string::npos)
        text = "<svg width='64' height='64'>" + text + "</svg>";
    int32_t w = 64, h = 64;
    const qz::TQzBytes emf = converter->SVGtoEMF(nullptr, plat::UTF8ToString(text), w, h);
    if (emf.empty())
        return 0;
    CheckRecords(emf);
    try {
        converter->EMFtoSVG(nullptr, emf, 0, 0, u"", false);
    } catch (const plat::EImageError&) {
        std::abort();
    }
    return 0;
}

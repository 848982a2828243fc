// Metafile bytes from outside (a pasted picture, one inside an RTF file):
// read as an enhanced metafile and as a Windows metafile, gzip'd or not.
// Each gives an "svg" element or the image error, never anything else.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/core/exceptions.h"
#include "qzimage/imageconverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static qz::TQzImageConverter* converter = new qz::TQzImageConverter;
    const qz::TQzBytes bytes(Data, Data + Size);
    for (bool enhanced : { true, false }) {
        try {
            const plat::String svg = enhanced ? converter->EMFtoSVG(nullptr, bytes, 0, 0, u"", false)
                                              : converter->WMZtoSVG(nullptr, bytes, 0, 0, u"");
            if (!svg.empty()
                && (svg.rfind(u"<svg ", 0) != 0 || svg.size() < 6 || svg.substr(svg.size() - 6) != u"</svg>"))
                std::abort();
        } catch (const plat::EImageError&) {
        }
    }
    return 0;
}

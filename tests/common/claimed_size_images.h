#pragma once
// Images whose headers claim a size their few bytes do not hold: a PNG
// (its header's CRC made right) and a JPEG, each with the data of a small
// picture.

#include <cstdint>
#include <string>

#include <zlib.h>

#include "platform/graphics/imagecodecs.h"

namespace testimages {

// A PNG whose header claims W x H (the CRC made right), its data that of
// a 1 x 1 picture: 70-odd bytes.
inline std::string PngClaiming(uint32_t W, uint32_t H)
{
    std::string png = plat::EncodePNG(plat::TBitmap32(1, 1, 0xFF102030));
    for (int i = 0; i < 4; ++i) {
        png[size_t(16 + i)] = char(W >> (24 - 8 * i));
        png[size_t(20 + i)] = char(H >> (24 - 8 * i));
    }
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17));
    for (int i = 0; i < 4; ++i)
        png[size_t(29 + i)] = char(crc >> (24 - 8 * i));
    return png;
}

// A JPEG whose frame header claims W x H.
inline std::string JpegClaiming(int W, int H)
{
    std::string jpeg = plat::EncodeJPEG(plat::TBitmap32(8, 8, 0xFF808080), 90);
    const size_t sof = jpeg.find("\xFF\xC0");
    jpeg[sof + 5] = char(H >> 8), jpeg[sof + 6] = char(H);
    jpeg[sof + 7] = char(W >> 8), jpeg[sof + 8] = char(W);
    return jpeg;
}

} // namespace testimages

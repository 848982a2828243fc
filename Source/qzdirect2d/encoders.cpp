#include "qzdirect2d/encoders.h"

namespace qz {

namespace {

struct TEncoder {
    const char16_t* MimeType;
    plat::TGUID Clsid;
};

// Fixed class ids, so that a caller can keep one and compare it later.
const TEncoder kEncoders[] = {
    { u"image/png", { 0x5A0E7C21, 0x3B6D, 0x4F2A, { 0x8C, 0x41, 0x6E, 0x0B, 0x72, 0xD9, 0x15, 0x01 } } },
    { u"image/jpeg", { 0x5A0E7C21, 0x3B6D, 0x4F2A, { 0x8C, 0x41, 0x6E, 0x0B, 0x72, 0xD9, 0x15, 0x02 } } },
};

} // namespace

int32_t GetEncoderClsid(plat::StringView MimeType, plat::TGUID& Clsid)
{
    int32_t found = -1;
    for (int32_t i = 0; i < int32_t(std::size(kEncoders)); ++i)
        if (MimeType == kEncoders[i].MimeType)
            found = i;
    if (found >= 0)
        Clsid = kEncoders[found].Clsid;
    return found;
}

} // namespace qz

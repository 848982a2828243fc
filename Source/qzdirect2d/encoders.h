#pragma once
// The image encoders of the platform's codecs, looked up by MIME type.

#include <cstdint>

#include "platform/core/guid.h"
#include "platform/text/ustring.h"

namespace qz {

// The index of the encoder whose MIME type is MimeType exactly (the last
// such one), with its class id in Clsid; -1 (Clsid untouched) when no
// encoder has that type. The encoders: "image/png", "image/jpeg".
int32_t GetEncoderClsid(plat::StringView MimeType, plat::TGUID& Clsid);

} // namespace qz

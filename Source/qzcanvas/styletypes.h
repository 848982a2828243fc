#pragma once
// Types of the style engine that the paint objects carry: the page
// orientation keyword and the image base with its pixel size.

#include <cstdint>

#include "platform/object.h"

namespace qz {

enum class TCSSOrientation : uint8_t { coPortrait, coLandscape, coDefault };

class TBaseQzImage : public plat::TObject {
public:
    int32_t Width = 0; // pixels
    int32_t Height = 0;
};

} // namespace qz

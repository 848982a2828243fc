#pragma once
// Types of the style engine that the paint objects carry: the page
// orientation keyword (an unscoped keyword enumeration, as the style
// engine's are) and the image base with its pixel size.

#include <cstdint>

#include "platform/core/cacheentry.h"
#include "platform/core/object.h"

namespace qz {

enum TCSSOrientation : uint8_t { coPortrait, coLandscape, coDefault };

// An image is an entry of the cache that holds it: styles and elements keep
// a TQzImageRef, which reads as null once the cache lets the image go.
class TBaseQzImage : public plat::TObject, public plat::TCacheEntry {
public:
    int32_t Width = 0; // pixels
    int32_t Height = 0;
};

} // namespace qz

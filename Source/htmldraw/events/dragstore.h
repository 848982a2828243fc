#pragma once
// The numbers dragging and sizing write into styles: whole pixels in
// digits only, never a NaN, an infinity or a locale's decimal comma, so
// that the style sheet reads back what was written.

#include <cstdint>

#include "platform/text/ustring.h"

namespace qz::dragstore {

// Value rounded (halves to even, limited to 32 bits); False when it is
// not a finite number.
bool WholePixels(double Value, int& Out);
// The decimal digits of Value limited to 32 bits.
plat::String PixelText(int64_t Value);

} // namespace qz::dragstore

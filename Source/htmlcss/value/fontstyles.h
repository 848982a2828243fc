#pragma once
// The text style bits shared by the computed style (which keeps the bold,
// italic, decoration and weight bits of an element) and the fonts of the
// drawing model.

#include <cstdint>

#include "platform/core/enumset.h"

namespace qz {

enum class TQzFontStyle : uint8_t { qfsBold, qfsItalic, qfsUnderline, qfsStrikeOut, qfsLight, qfsUltraLight };
using TQzFontStyles = plat::TEnumSet<TQzFontStyle>;

} // namespace qz

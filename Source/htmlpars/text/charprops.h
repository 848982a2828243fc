#pragma once
// Character properties that text splitting and caret movement share.

#include <cstdint>

namespace qz {

enum class TQzTextRunBidi : uint8_t { bdLTR, bdNeutral, bdWeakLRT, bdRTL };

// A coarse bidirectional class: ASCII punctuation, symbols and blanks and
// everything above U+2000 outside the right-to-left blocks are neutral,
// digits weak, Hebrew and Arabic (with their presentation forms)
// right-to-left, other letters left-to-right.
TQzTextRunBidi GetCharBidiClass(char16_t C);

// The Arabic combining marks U+064B to U+0653 (fathatan to maddah above).
inline bool IsArabicCombiningMark(char16_t C)
{
    return C >= 0x064B && C <= 0x0653;
}

} // namespace qz

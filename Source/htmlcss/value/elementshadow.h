#pragma once
// One box or text shadow as read from its declaration.

#include <cstdint>

#include "htmlcss/value/measure.h"

namespace qz {

struct TCSSTokenSequence;

// The caller zero-fills the record, gives the three measures the computed
// style and, for box-shadow, points the percent reference of X and Y at the
// element's inner width before parsing.
struct TElementShadow {
    TMeasure X, Y, Blur;
    uint32_t Color = 0; // ARGB
    // 1 after a successful parse; the painter multiplies it with the
    // element's opacity.
    float Opacity = 0;
    bool Inset = false;

    // "[inset] x y [blur [spread]] [colour]"; "none" leaves the shadow
    // empty, and so does a spread with no colour after it. The colour may
    // stand before or after the lengths.
    void ParseBoxShadow(TCSSTokenSequence& TS);
    // "[colour] x y [blur] [colour]".
    void ParseTextShadow(TCSSTokenSequence& TS);
    // X, Y or Blur auto, or no opacity.
    bool IsEmpty() const;

private:
    void Parse(TCSSTokenSequence& TS, bool box);
};

} // namespace qz

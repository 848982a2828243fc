#pragma once
// The unit of a CSS number: carried by dimension and percentage tokens and by
// every measure of the style engine.

#include <cstdint>

namespace qz {

// The ordinals up to muNone are fixed (other code stores and compares them).
// vmin and vmax come after muNone so that they keep their own units instead
// of passing for vh: a measure converts them by the smaller or the larger
// side of the viewport.
enum TMeasureUnit : uint8_t {
    muPX,
    muPercent,
    muIN,
    muMM,
    muPt,
    muCM,
    muEM,
    muEX,
    muPC,
    muMS,
    muS,
    muREM,
    muVW,
    muVH,
    muDeg,
    muNone, // a bare number, or no unit known
    muVMin,
    muVMax,
    // The advance of "0", taken as half an em (as browsers do without the
    // font's own figure).
    muCH,
};

} // namespace qz

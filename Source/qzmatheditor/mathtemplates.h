#pragma once
// The formula parts the equation toolbar offers, family by family, and the
// HTML of a family's submenu: rows of small rendered formulas, each a
// "math" box (id "math") whose formula is what a click inserts.

#include <utility>
#include <vector>

#include "platform/text/ustring.h"

namespace qz {

enum TQzMathFamily : uint8_t {
    mfChar,
    mfFrac,
    mfIndex,
    mfRoot,
    mfIntegral,
    mfSum,
    mfFenced,
    mfFunc,
    mfDiacritic,
    mfLim,
    mfMatrix
};
inline constexpr int QzMathFamilyCount = 11;

struct TQzMathChoice {
    // The catalogue lists most parts by their MathML alone.
    TQzMathChoice(plat::String AMathML = {}, int AWidth = 0, plat::String AMathAttributes = {}, bool AOwnMath = false)
        : MathML(std::move(AMathML))
        , Width(AWidth)
        , MathAttributes(std::move(AMathAttributes))
        , OwnMath(AOwnMath)
    {
    }
    // The MathML of the part (HTML entities allowed); for the symbols the
    // text that is typed.
    plat::String MathML;
    // Pixels; 0 takes the family's width.
    int Width = 0;
    // Attributes of the box's own math element (large operators).
    plat::String MathAttributes;
    // The template is a whole math element of its own (the ready roots).
    bool OwnMath = false;
};

using TQzMathChoiceRows = std::vector<std::vector<TQzMathChoice>>;

// The family's choices, rows top to bottom.
const TQzMathChoiceRows& MathChoices(TQzMathFamily Family);
// The family's submenu document: its style block, then the choices.
plat::String RenderMathChoices(TQzMathFamily Family);

} // namespace qz

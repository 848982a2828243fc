#pragma once
// Absolute boxes laid out in a coordinate space other than the page's (HTML
// inside an SVG drawing lies in the drawing's user units): the containing
// block their percentage widths and heights refer to, as the unit that lays
// them out answers it.

#include "platform/graphics/geometry.h"

namespace qz {

class TElement;

// True with Block, the containing block of E in its own coordinates; false
// when E's is the page's (its positioned ancestor's padding box, or the
// view).
using TOwnContainingBlock = bool (*)(TElement& E, plat::TRectF& Block);

// Installs the answer (nil: none). A unit sets it at its start-up and
// clears it at its shut-down.
void SetOwnContainingBlock(TOwnContainingBlock Answer);
bool OwnContainingBlock(TElement& E, plat::TRectF& Block);

} // namespace qz

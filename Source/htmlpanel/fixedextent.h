#pragma once
// Where the document's fixed boxes paint in the view: a scroll keeps the
// moved pixels of everything else and repaints only these places, the
// ones the boxes' old pixels were carried to and the uncovered strip.

#include <vector>

#include "htmldraw/document/document.h"

namespace qz {

// The client-pixel rectangles (within Client) that cover all a fixed box
// of Doc and what it holds may paint as last laid out: border boxes,
// overflowing content, shadows, outlines, nested fixed boxes. False when
// that cannot be told from the boxes alone (a background fixed to the
// view, a transform inside or around a fixed box, a document that asks
// for full repaints): the caller repaints the whole view then.
bool QzFixedBoxExtents(TQzDocument& Doc, const plat::TRect& Client, std::vector<plat::TRect>& Out);

} // namespace qz

#pragma once
// Helpers the files of the replaced elements share.

#include "htmlcss/style/elementstyle.h"
#include "qzcanvas/paint/image.h"

namespace qz::replaced {

// A CSS length that is set (present and not auto).
bool SizeSet(TBaseElementStyle& S, int PropID, const TMeasure& M);
// The image the cache keeps for a URL that gave nothing.
bool GaveNothing(const TQzImage& Image);
// There is no image, or its load failed.
bool NoImageOrFailed(const TQzImage* Image);

} // namespace qz::replaced

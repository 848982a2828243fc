// The paint passes of an element.

#include "htmldraw/element/element.h"

namespace qz {

// Work in progress: the box, content and text-run painters come here; until
// then an element paints nothing.
void TElement::Draw(TFlow* Flow, const TQzDrawInfo& DI)
{
    (void)Flow, (void)DI;
}

} // namespace qz

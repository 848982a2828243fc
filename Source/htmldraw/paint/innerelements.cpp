// The content of a box: its list marker and the blocks of its own flow.

#include "htmldraw/element/element.h"
#include "htmldraw/element/flow.h"

namespace qz {

void TElement::DrawInnerElements(TFlow* Flow, const TQzDrawInfo& DI)
{
    (void)Flow;
    TFlow* own = SelfFlow.get();
    if (!own || !own->FirstBlock)
        return;
    const plat::TRectF inner = InnerRect();
    own->CurX = DI.CX + inner.Left;
    own->CurY = DI.CY + inner.Top + VDelta;
    TQzDrawInfo di = DI;
    AddContentOffset(di.CX, di.CY);
    // Each child paints once, on behalf of its first block.
    for (TQzLineBlock* b = own->FirstBlock; b; b = b->NextBlock()) {
        if (b->Has(TQzTextRunFlag::trfHidden) || b->Has(TQzTextRunFlag::trfInlineEnd) || !b->E)
            continue;
        if (b->E->FirstRun() == b)
            b->E->Draw(own, di);
    }
}

} // namespace qz

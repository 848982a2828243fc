// The least box layout that line breaking, line placement and flex layout
// need of the elements they lay out: a box sized by box sizing at the
// place its container's flow gave it, its own flow broken into lines, and
// the height taken from them. The full box layout pass replaces these.

#include <algorithm>

#include "htmldraw/document/document.h"
#include "htmldraw/element/element.h"
#include "htmldraw/element/flow.h"

namespace qz {

bool TElement::CalcLayout()
{
    if (!Style())
        return false;
    const float dx = InnerDeltaX() + OuterDeltaX();
    const float dy = InnerDeltaY() + OuterDeltaY();
    CalcInnerSize(dx, dy, MinWidth(), MaxWidth());
    CalcRects();
    return CalcFlowLayout(true, true);
}

void TElement::PositionBox(TFlow* Flow)
{
    (void)Flow;
    TQzLineBlock* b = FirstRun();
    if (!b || b->E != this)
        return;
    TElementStyle* s = Style();
    TElement* c = ElementCast(FContainer);
    if (!s || !c || c == this || (s->Float() != fLeft && s->Float() != fRight)) {
        OffsetRects(b->Left - FOuterRect.Left, b->Top - FOuterRect.Top);
        return;
    }
    // A float goes to the first place at or below its block where it fits
    // beside the floats already there, and joins them.
    float l = 0, r = 0;
    const float w = CalcWidth();
    const float y = c->FloatMap().FindPlace(w, b->Top, CalcHeight(), this, l, r, s->Clear & 1, s->Clear & 2);
    const float x = s->Float() == fLeft ? l : c->InnerWidth - r - w;
    OffsetRects(x - FOuterRect.Left, y - FOuterRect.Top);
    b->Left = x;
    b->Top = y;
    c->FloatMap().AddFloat(this, Document && Document->Paged);
}

bool TElement::CalcFlowLayout(bool Relayout, bool UpdateHeight)
{
    if (Relayout && StartsFormattingContext())
        FloatMap().Clear();
    const bool result = SelfFlow && SelfFlow->CalcLines();
    TElementStyle* s = Style();
    const bool heightSet = s && s->Present(cspHeight) && !s->Height().GetAuto();
    if (!UpdateHeight || heightSet || !SelfFlow)
        return result;
    ContentHeight = SelfFlow->Bottom;
    InnerHeight = std::max(MinHeight(), std::min(MaxHeight(), ContentHeight));
    FOuterRect.Bottom = FOuterRect.Top + InnerHeight + InnerDeltaY() + OuterDeltaY();
    return result;
}

} // namespace qz

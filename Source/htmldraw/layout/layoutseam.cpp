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
    CalcFlowLayout(true, true);
    return false;
}

void TElement::PositionBox()
{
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

void TElement::CalcFlowLayout(bool InitFloats, bool HeightFromContent)
{
    if (InitFloats && StartsFormattingContext())
        FloatMap().Clear();
    if (SelfFlow)
        SelfFlow->CalcLines();
    TElementStyle* s = Style();
    const bool heightSet = s && s->Present(cspHeight) && !s->Height().GetAuto();
    if (!HeightFromContent || heightSet || !SelfFlow)
        return;
    ContentHeight = SelfFlow->Bottom;
    InnerHeight = std::max(MinHeight(), std::min(MaxHeight(), ContentHeight));
    FOuterRect.Bottom = FOuterRect.Top + InnerHeight + InnerDeltaY() + OuterDeltaY();
}

} // namespace qz

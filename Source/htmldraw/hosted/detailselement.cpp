#include "htmldraw/hosted/detailselement.h"

#include "htmldraw/document/document.h"

namespace qz {

TQzNodeClass TDetailsElement::ClassType() const
{
    return ElementClassOf<TDetailsElement>();
}

bool TDetailsElement::Open() const
{
    const TElementStyle* s = Style();
    return s && (s->CurrentPC & (uint32_t(1) << pcChecked));
}

void TDetailsElement::CalcBoxes(TFlow* Flow)
{
    if (!Open())
        HideClosedContent();
    TElement::CalcBoxes(Flow);
}

void TDetailsElement::HideClosedContent()
{
    // Controls are made only by a host: where none ever was, there is
    // nothing to hide below, and the walk would enter every hidden subtree.
    const bool controls = Document && (Document->Control || Document->HoldsWindowedParts);
    for (int i = 0; i < Count(); ++i) {
        TElement* c = ElementCast(GetNode(i));
        if (!c)
            continue;
        if (c->IsText()) {
            // Text shares this element's style: hiding it would hide us.
            if (controls)
                c->HideControls();
            continue;
        }
        TElementStyle* s = c->Style();
        if (plat::SameTextASCII(c->Tag(), u"summary") && s && s->Display() != dsNone)
            continue;
        if (controls)
            c->HideControls();
        // Set again at every layout: setting it as it stands would count as
        // a style edit, which voids every answer kept by style.
        if (s && s->Display() != dsNone)
            s->SetDisplay(dsNone);
    }
}

void TDetailsElement::DoMouseDown(int X, int Y, bool Down, bool& Ignore, plat::TShiftState Shift)
{
    TElement::DoMouseDown(X, Y, Down, Ignore, Shift);
    TElementStyle* s = Style();
    if (Down || !s || !Document)
        return;
    s->ApplyPseudoClass(pcChecked, !Open());
    // The hidden children get their own display back from their rules.
    for (int i = 0; i < Count(); ++i)
        if (TElement* c = ElementCast(GetNode(i)); c && !c->IsText())
            c->StyleChanged(true);
    Document->SetNeedRecalc(true);
    Document->NeedRepaint = true;
}

} // namespace qz

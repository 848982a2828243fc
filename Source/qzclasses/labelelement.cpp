#include "qzclasses/labelelement.h"

#include <cmath>

#include "htmldraw/document/document.h"
#include "htmldraw/events/mouseevent.h"
#include "htmldraw/forms/baseinput.h"

namespace qz {

namespace {

bool HasPC(TElement* E, TCSSPseudoClass P)
{
    return E->Style() && (E->Style()->CurrentPC & (uint32_t(1) << unsigned(P))) != 0;
}

// The pointer went down on a form field inside the label: that field
// takes the press itself.
bool PressedOnField(TElement* Label)
{
    TQzDocument* doc = Label->Document;
    TElement* e = doc && doc->Event ? doc->Event->Target : nullptr;
    for (; e && e != Label; e = e->Parent())
        if (dynamic_cast<TBaseInputElement*>(e))
            return true;
    return false;
}

} // namespace

TQzNodeClass TQzLabelElement::ClassType() const
{
    return ElementClassOf<TQzLabelElement>();
}

TElement* TQzLabelElement::Target()
{
    const plat::String& id = GetAttribute(u"for");
    if (!id.empty())
        return Document ? ElementCast(Document->FindNodebyAttr(u"", u"id", id)) : nullptr;
    TElement* found = nullptr;
    WalkBelow(this, [&](TQzNode* N) {
        if (N->Tag() != u"input")
            return TQzWalkStep::Descend;
        found = ElementCast(N);
        return found ? TQzWalkStep::Stop : TQzWalkStep::Descend;
    });
    return found;
}

void TQzLabelElement::DoMouseDown(int X, int Y, bool Down, bool& Ignore, plat::TShiftState Shift)
{
    // The target's own :active tells whether it had the press already (an
    // input inside the label is pressed itself before its label is); a
    // press on another field inside the label is that field's alone.
    TElement* t = Target();
    if (t && t != this && !FForwarding && Down != HasPC(t, pcActive) && !PressedOnField(this)) {
        const plat::TRectF r = t->Rects(0);
        FForwarding = true;
        struct TDone {
            bool& Flag;
            ~TDone() { Flag = false; }
        } done { FForwarding };
        t->DoMouseDown(int(std::lround(t->RealLeft() + r.Left)), int(std::lround(t->RealTop() + r.Top)), Down, Ignore,
            Shift);
    }
    TElement::DoMouseDown(X, Y, Down, Ignore, Shift);
}

bool TQzLabelElement::MouseMove(int X, int Y, plat::TShiftState State, bool Outside, const TQzDrawInfo& DI)
{
    const bool result = TElement::MouseMove(X, Y, State, Outside, DI);
    if (result)
        ForwardHover();
    return result;
}

void TQzLabelElement::MouseEnter(int X, int Y, plat::TShiftState Shift)
{
    TElement::MouseEnter(X, Y, Shift);
    ForwardHover();
}

void TQzLabelElement::MouseLeave(int X, int Y, plat::TShiftState Shift)
{
    TElement::MouseLeave(X, Y, Shift);
    ForwardHover();
}

void TQzLabelElement::ForwardHover()
{
    TElement* t = Target();
    if (t && t != this && t->Style())
        t->Style()->ApplyPseudoClass(pcHover, HasPC(this, pcHover));
}

void TQzLabelElement::StyleChanged(bool ForceRecalc)
{
    TElement::StyleChanged(ForceRecalc);
    if (Document)
        Document->NeedRepaint = true;
}

} // namespace qz

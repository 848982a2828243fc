// Dropping a dragged element into a sortable container: it takes the
// place of the child nearest to the drop point on the nearest line, and
// the children move from their old places to their new ones through the
// page's transitions on left and top (each starts at the offset back to
// its old place and goes to 0).

#include <cmath>
#include <limits>

#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/events/dragstore.h"

namespace qz {

namespace {

// The children of C that are items of the same kind as Dragged.
template <class Fn> void ForEachItem(TElement& C, TElement& Dragged, Fn F)
{
    for (int i = 0; i < C.Count(); ++i)
        if (TElement* c = ElementCast(C.GetNode(i)); c && !c->IsText() && c->Style() && c->Tag() == Dragged.Tag())
            F(*c);
}

// Every item's document place before the drop, kept as the last values
// of left and top (the dragged one where it was let go).
void RecordSortPositions(TElement& C, TElement& Dragged)
{
    TQzDocument& D = *Dragged.Document;
    ForEachItem(C, Dragged, [&](TElement& c) {
        if (!c.Style()->FindOwnProp(cspLeft)) {
            c.AddCSS(u"left:0px;top:0px", false, 0);
            c.RefreshStyle();
        }
        plat::TPoint p = c.ClienttoDocument({ 0, 0 });
        if (&c == &Dragged)
            p = { p.X + D.DragX, p.Y + D.DragY };
        c.Style()->SaveLastProps();
        c.Style()->SetLastPropValue(u"left", p.X);
        c.Style()->SetLastPropValue(u"top", p.Y);
    });
}

// After the relayout: each item starts at the offset back to its old
// place and goes to 0.
void StartSortTransitions(TElement& C, TElement& Dragged)
{
    ForEachItem(C, Dragged, [&](TElement& c) {
        const plat::TPoint p = c.ClienttoDocument({ 0, 0 });
        float left = 0, top = 0;
        c.Style()->GetLastNumberProp(cspLeft, left, false);
        c.Style()->GetLastNumberProp(cspTop, top, false);
        c.Style()->SetLastPropValue(u"left", double(left) - p.X);
        c.Style()->SetLastPropValue(u"top", double(top) - p.Y);
        c.AddCSS(u"left: 0;", false, 0);
        c.AddCSS(u"top: 0", false, 0);
    });
}

// The line of C's flow whose top is nearest to Y: line 0 first; a later
// line with a height wins only when strictly nearer.
int NearestLine(TFlow& F, float Y)
{
    int best = 0;
    float dist = std::numeric_limits<float>::infinity();
    for (int i = 0; i < F.LineCount(); ++i) {
        const TQzLineInfo& L = F.Lines[size_t(i)];
        const float d = std::abs(L.Y - Y);
        if (i == 0 || (L.Height > 0 && d < dist)) {
            best = i;
            dist = d;
        }
    }
    return best;
}

// A whole pixel coordinate of the element's left (top) declaration; 0
// when it is no number.
int DeclaredPixels(TMeasure M)
{
    int out = 0;
    return dragstore::WholePixels(M.AsPixels(), out) ? out : 0;
}

} // namespace

void TElement::DropIntoSortable(int X, int Y)
{
    TQzDocument* D = Document;
    TElement* old = ElementCast(Container());
    if (!D || !old || !Style())
        return;
    RecordSortPositions(*old, *this);
    Flags.Exclude(efDrag);
    const plat::TPointF v = D->DocumenttoViewport({ float(X), float(Y) });
    TElement* C = D->GetElementAt(int(std::lround(v.X)), int(std::lround(v.Y)), u"", u"sortable");
    if (C && C != old)
        RecordSortPositions(*C, *this);
    else
        C = old;
    // The drop point in the coordinates of C's children, which its lines
    // and their rectangles are in (C's content corner, scrolled).
    const float cx = C->RealLeft() + C->OuterRect().Left + C->LeftDelta();
    const float cy = C->RealTop() + C->OuterRect().Top + C->TopDelta();
    const float sx = C->OverflowData() ? float(C->OverflowData()->HOffset) : 0;
    const float sy = C->OverflowData() ? float(C->OverflowData()->VOffset) : 0;
    float x = RealLeft() + FOuterRect.Left + float(DeclaredPixels(Style()->Left()) + D->DragX) - cx + sx;
    const float y = RealTop() + FOuterRect.Top + float(DeclaredPixels(Style()->Top()) + D->DragY) - cy + sy;
    TElement* b = nullptr;
    if (C->SelfFlow && C->SelfFlow->LineCount() > 0)
        b = C->SelfFlow->GetLineElement(NearestLine(*C->SelfFlow, y), x);
    if (b && b != this) {
        if (C == old) {
            x += CalcWidth() / 2;
            if (x < b->OuterRect().Right)
                C->InsertBefore(b, this);
            else
                C->InsertAfter(b, this);
        } else
            C->InsertBefore(b, this);
    } else if (!b && !HasAsParent(C))
        C->Add(this);
    D->SetChanged(false);
    D->Recalc();
    StartSortTransitions(*old, *this);
    if (C != old)
        StartSortTransitions(*C, *this);
    D->RecalcStyles();
    D->Recalc();
}

} // namespace qz

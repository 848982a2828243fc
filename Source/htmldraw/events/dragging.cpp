// Dragging elements with the pointer: a press arms the drag, the pointer
// must leave a square of 10 pixels before the element follows (anything
// less is a click), the elements under the pointer hear "dragenter" and
// "dragleave", and the release stores the new place: a reorder inside a
// sortable container, left/top in the style attribute of a positioned
// element, or the translation of a transformed one. A table's group tag
// dropped on a header cell ungroups the table.
//
// Every number written into a style is a whole, finite pixel count in
// digits only: the style sheet has to read it back whatever the locale.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "htmlcss/style/elementstyle.h"
#include "htmlcss/value/transform.h"
#include "htmldraw/document/document.h"
#include "htmldraw/events/dragstore.h"
#include "htmldraw/events/mouseevent.h"
#include "htmldraw/events/scriptadapter.h"

namespace qz {

namespace dragstore {

bool WholePixels(double Value, int& Out)
{
    if (!std::isfinite(Value))
        return false;
    Out = RoundToInt32(Value);
    return true;
}

plat::String PixelText(int64_t Value)
{
    const int64_t clamped = std::clamp<int64_t>(Value, INT32_MIN, INT32_MAX);
    return plat::IntToStr(clamped);
}

} // namespace dragstore

namespace {

using dragstore::PixelText;
using dragstore::WholePixels;

// The event for a target and every ancestor of it, as a bubbling event.
void RunBubbling(TQzDocument& D, TElement* Target, const plat::String& Name, plat::TShiftState Shift)
{
    if (D.Event)
        D.Event->Target = Target;
    for (TElement* e = Target; e && e != &D; e = e->Parent())
        e->RunEvent(Name, Shift);
}

// The first element of the list that is neither E nor inside it.
TElement* FirstOutside(IQzNodeList& List, TElement* E)
{
    for (int i = 0; i < List.GetCount(); ++i) {
        TElement* c = ElementCast(List.GetNode(i));
        if (c && c != E && !c->HasAsParent(E))
            return c;
    }
    return nullptr;
}

// A positioned element keeps its new place in left/top of its style
// attribute. A coordinate that is no number is left as it was declared.
void StoreLeftTop(TElement& E, int DX, int DY)
{
    TElementStyle& s = *E.Style();
    int left = 0, top = 0;
    // Both are read first: writing one rebuilds the own sheet the style's
    // entries come from.
    const bool hasLeft = WholePixels(s.Left().AsPixels(), left);
    const bool hasTop = WholePixels(s.Top().AsPixels(), top);
    if (hasLeft)
        E.AddCSS(u"left: " + PixelText(int64_t(left) + DX) + u"px;", true, 0);
    if (hasTop)
        E.AddCSS(u"top: " + PixelText(int64_t(top) + DY) + u"px;", true, 0);
}

// A transformed element keeps its new place in its translation, in its
// own sheet only.
void StoreTranslation(TElement& E, int DX, int DY)
{
    TTransform t;
    E.Style()->GetTransform(t, false);
    int tx = 0, ty = 0;
    if (TMeasure* m = t.TranslateX(false); m && !WholePixels(m->AsPixels(), tx))
        return;
    if (TMeasure* m = t.TranslateY(false); m && !WholePixels(m->AsPixels(), ty))
        return;
    E.AddCSS(u"transform: translate(" + PixelText(int64_t(tx) + DX) + u", " + PixelText(int64_t(ty) + DY) + u");",
        false, 0);
}

// Step 2 of the end of a moved drag: where the new place is kept.
void StoreDrop(TElement& E, int X, int Y)
{
    TQzDocument& D = *E.Document;
    TElementStyle* s = E.Style();
    if (!s)
        return;
    TElement* c = ElementCast(E.Container());
    if (c && c->HasClass(u"sortable") && s->Position() != epAbsolute)
        E.DropIntoSortable(X, Y);
    else if (D.DragSavedPosition != epStatic && s->Position() != epStatic)
        StoreLeftTop(E, D.DragX, D.DragY);
    else if (s->HasTransform())
        StoreTranslation(E, D.DragX, D.DragY);
}

// A group tag released over a header cell ungroups its table; the tag
// goes. True when the element was freed.
bool DropGroupTag(TElement& E, int X, int Y)
{
    if (E.GetAttribute(u"class") != u"group-tag")
        return false;
    TQzDocument& D = *E.Document;
    TQzLineBlock* res = nullptr;
    D.GetLineBlockAt(float(X), float(Y), u"th", u"", res);
    TQzCellPlace place;
    if (!res || !res->E || !res->E->GetCellPlace(place) || !place.Table)
        return false;
    place.Table->Ungroup(E.GetAttribute(u"field"), place.Col);
    E.StyleChanged(true);
    D.SetNeedRecalc(true);
    if (TElement* p = E.Parent())
        p->DeleteChild(&E);
    return true;
}

} // namespace

void TElement::BeginDrag(int X, int Y)
{
    TQzDocument* D = Document;
    if (!D || !Style())
        return;
    Flags.Include(efDrag);
    Flags.Exclude(efDragMoved);
    D->DragPoint = { X, Y };
    D->DragElement = this;
    D->DragSavedPosition = Style()->Position();
    D->RecalcStyles();
    // Painted offset by the drag distance: a static element is made
    // relative for the drag (after the restyle, which would undo it).
    if (Style() && Style()->Position() == epStatic)
        Style()->SetPosition(epRelative);
}

void TElement::DragMove(int X, int Y, plat::TShiftState Shift)
{
    TQzDocument* D = Document;
    if (!D || !Flags.Contains(efDrag) || X <= 0)
        return;
    if (!Flags.Contains(efDragMoved)) {
        if (std::abs(X - D->DragPoint.X) <= 10 && std::abs(Y - D->DragPoint.Y) <= 10)
            return;
        RunEvent(u"dragstart", Shift);
    }
    Flags.Include(efDragMoved);
    D->DragX = X - D->DragPoint.X;
    D->DragY = Y - D->DragPoint.Y;
    D->NeedRepaint = true;
}

void TQzDocument::DragOver(int X, int Y, plat::TShiftState Shift)
{
    TElement* dragged = DragElement;
    if (!dragged || !Event)
        return;
    dragged->DragMove(Event->PageX, Event->PageY, Shift);
    if (!dragged->Flags.Contains(efDragMoved) || !ScriptAdapter())
        return;
    const plat::TPointF v = DocumenttoViewport({ float(X), float(Y) });
    const plat::IPtr<IQzNodeList> list = ElementsFromPoint(v.X, v.Y);
    TElement* item = list ? FirstOutside(*list, dragged) : nullptr;
    if (!item)
        return;
    std::vector<TElement*> now;
    for (TElement* a = item; a && a != this; a = a->Parent()) {
        now.push_back(a);
        auto was = std::find(DragOverElements.begin(), DragOverElements.end(), a);
        if (was == DragOverElements.end())
            RunBubbling(*this, a, u"dragenter", Shift);
        else
            DragOverElements.erase(was);
    }
    if (!DragOverElements.empty())
        RunBubbling(*this, DragOverElements.front(), u"dragleave", Shift);
    DragOverElements = std::move(now);
}

void TElement::EndDrag(int X, int Y)
{
    TQzDocument* D = Document;
    if (!D)
        return;
    Flags.Exclude(efDrag);
    const bool moved = Flags.Contains(efDragMoved);
    Flags.Exclude(efDragMoved);
    if (moved)
        StoreDrop(*this, X, Y);
    D->NeedRepaint = true;
    if (moved) {
        TQzLineBlock* res = nullptr;
        D->GetLineBlockAt(float(X), float(Y), u"*", u"", res);
        RunBubbling(*D, res ? res->E : nullptr, u"drop", {});
        RunEvent(u"dragend", {});
    }
    if (Style())
        Style()->SetPosition(D->DragSavedPosition);
    if (moved && D->OnElementDragEnd)
        D->OnElementDragEnd(this, plat::TPoint { X, Y });
    D->DragX = 0;
    D->DragY = 0;
    // Last: the tag may be freed.
    DropGroupTag(*this, X, Y);
}

TQzDragSizingHooks DefaultDragSizingHooks()
{
    TQzDragSizingHooks h;
    h.DragMove = [](TElement* E, int X, int Y, plat::TShiftState State) {
        if (E->Document)
            E->Document->DragOver(X, Y, State);
    };
    h.SizingMove = [](TElement* E, int X, int Y) { E->SizeTo(X, Y, {}); };
    h.HandleCursor = SizingHandleCursor;
    h.BeginDrag = [](TElement* E, int X, int Y) { E->BeginDrag(X, Y); };
    h.EndDrag = [](TElement* E, int X, int Y) { E->EndDrag(X, Y); };
    h.BeginSizing = [](TElement* E, int X, int Y, plat::TShiftState Shift) { E->StartSizing(X, Y, Shift); };
    h.ApplyUserSize = [](TElement* E) { E->ApplyUserSize(); };
    return h;
}

} // namespace qz

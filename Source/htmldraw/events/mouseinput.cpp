// Pointer input of a document: the host's moves, presses, releases and
// wheel turns become hover and active states, element events, the cursor,
// the text selection and the scrolling of overflow boxes.

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_set>
#include <utility>
#include <vector>

#include "htmlcss/sheet/cssdefaultsheet.h"
#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/events/mouseevent.h"
#include "htmlpars/tree/treeedits.h"
#include "platform/core/debuglog.h"
#include "platform/core/exceptions.h"
#include "qzcanvas/canvas/canvas.h"

namespace qz {

namespace {

bool Has(plat::TShiftState S, plat::TShiftStateItem I)
{
    return S.Contains(I);
}

float ScaleOf(const TQzDocument& D)
{
    const float s = D.Surface ? D.Surface->ScaleFactor() : 1.0f;
    return s > 0 ? s : 1.0f;
}

bool IsHovered(TElement* E)
{
    return E->Style() && (E->Style()->CurrentPC & (uint32_t(1) << pcHover)) != 0;
}

// The element a restyle after a hover change starts from: a text's
// parent.
TElement* NonText(TElement* E)
{
    return E && E->IsText() ? E->Parent() : E;
}

// Whether a rule whose own compound reads :hover may apply to E.
bool HoverRuleMayApply(const TCSSStyleSheet::THoverReach& R, TElement& E)
{
    for (const TCSSStyleSheet::THoverSubject& k : R.Subjects)
        if ((k.Tag.empty() || k.Tag == u"*" || k.Tag == E.Tag()) && (k.Class.empty() || E.HasClass(k.Class))
            && (k.Id.empty() || E.GetAttribute(u"id") == k.Id))
            return true;
    return false;
}

// The restyle after hover changes, From up to Top being the elements whose
// hover state changed, where a rule reading :hover may apply to one of
// them or reach past them: those elements and what the rules reach from them
// (TQzDocument::RestyleForStateChange), each alone where its descendants
// keep their styles. Where that cannot be, and a style sheet reads :hover
// left of a combinator (descendants, sibling selectors), the top-most
// element that changed is restyled with its next sibling that is not
// text; otherwise only the top-most of those a :hover rule may apply to,
// so that moving over the children of a large group does not restyle all
// of them.
void RefreshHoverChange(TQzDocument& D, TElement* From, TElement* Top)
{
    Top = NonText(Top);
    if (!Top || !D.Changed())
        return;
    std::vector<TElement*> way;
    for (TElement* e = NonText(From); e; e = e->Parent()) {
        way.push_back(e);
        if (e == Top)
            break;
    }
    const TCSSStyleSheet::THoverReach& defaults = DefaultStyleSheet().HoverReach();
    const TCSSStyleSheet::THoverReach* own = D.Styles ? &D.Styles->HoverReach() : nullptr;
    // Where no rule reading :hover can apply to the way or reach past it,
    // nothing needs styling again.
    bool reached = defaults.Others || (own && own->Others);
    for (TElement* e : way)
        reached = reached || HoverRuleMayApply(defaults, *e) || (own && HoverRuleMayApply(*own, *e));
    if (!reached) {
        D.SetChanged(false);
        return;
    }
    bool changed = false;
    if (D.RestyleForStateChange(way, { pcHover }, changed))
        return;
    if (defaults.Others || (own && own->Others)) {
        const uint64_t edits = TreeEditCount();
        Top->RefreshStyle();
        for (TElement* n = Top->Next(); n; n = n->Next())
            if (!n->IsText()) {
                n->RefreshStyle();
                break;
            }
        D.NoteStyledAlone(edits);
    } else {
        TElement* restyle = nullptr;
        for (TElement* e = NonText(From); e; e = e->Parent()) {
            if (HoverRuleMayApply(defaults, *e) || (own && HoverRuleMayApply(*own, *e)))
                restyle = e;
            if (e == Top)
                break;
        }
        if (restyle) {
            const uint64_t edits = TreeEditCount();
            restyle->RefreshStyle();
            D.NoteStyledAlone(edits);
        }
    }
    D.SetChanged(false);
}

// The elements of Way (each with its states before the press or release)
// whose :active state changed, when that is all that changed of their
// states and every mark Watch saw is one such change marking the element
// and its parent; else none.
std::vector<TElement*> StateChangedAlone(
    const std::vector<std::pair<TElement*, uint32_t>>& Way, const TQzDocument::TStyleMarkWatch& Watch)
{
    std::vector<TElement*> changed;
    std::unordered_set<const TElement*> explained;
    for (const auto& [e, before] : Way) {
        const uint32_t now = e->Style() ? e->Style()->CurrentPC : 0;
        if (now == before)
            continue;
        if ((now ^ before) != (uint32_t(1) << pcActive))
            return {};
        explained.insert(e);
        explained.insert(e->Parent());
        // A text's states are read through its parent.
        if (TElement* owner = NonText(e); owner && std::find(changed.begin(), changed.end(), owner) == changed.end())
            changed.push_back(owner);
    }
    if (Watch.ChangedMarks != Watch.Marked.size())
        return {};
    for (const TElement* m : Watch.Marked)
        if (!explained.count(m))
            return {};
    return changed;
}

void ReportMoveFailure(const char16_t* What)
{
    plat::DebugOutput(plat::String(u"TQzDocument.OnMouseMove: ") + What);
}

} // namespace

// ---------------------------------------------------------------------------
// Coordinates

plat::TPointF TQzDocument::ViewporttoDocument(plat::TPointF P)
{
    const float s = ScaleOf(*this);
    return { P.X / s - FDocOffsetX, P.Y / s - FDocOffsetY };
}

plat::TPointF TQzDocument::DocumenttoViewport(plat::TPointF P)
{
    const float s = ScaleOf(*this);
    return { (P.X + FDocOffsetX) * s, (P.Y + FDocOffsetY) * s };
}

plat::TCursor TQzDocument::CursorOf(TCSSCursor Value)
{
    switch (Value) {
    case ecCrossHair: return plat::crCross;
    case ecPointer: return plat::crHandPoint;
    case ecText: return plat::crIBeam;
    case ecHelp: return plat::crHelp;
    case ecWResize:
    case ecEResize: return plat::crSizeWE;
    case ecNResize:
    case ecSResize: return plat::crSizeNS;
    default: return plat::crDefault;
    }
}

// ---------------------------------------------------------------------------
// Moves

namespace {

// Fills the mouse event for a viewport point; the page point rounds half
// to even.
void FillEvent(TQzDocument& D, int X, int Y)
{
    const plat::TPointF p = D.ViewporttoDocument({ float(X), float(Y) });
    TQzMouseEvent& ev = *D.Event;
    ev.ClientX = X;
    ev.ClientY = Y;
    ev.PageX = int32_t(std::nearbyint(p.X));
    ev.PageY = int32_t(std::nearbyint(p.Y));
    ev.Stopped = false;
    ev.Target = nullptr;
}

// Steps 11 and 12 of a move: leave what the pointer left, enter what it
// entered, "mousemove" to the target and its ancestors, the cursor.
void UpdateHover(TQzDocument& D, plat::TShiftState State)
{
    TQzMouseEvent& ev = *D.Event;
    TElement* target = ev.Target;
    if (D.HoverElement && D.HoverElement != target) {
        TElement* topLeft = nullptr;
        for (TElement* e = D.HoverElement; e && e != target && !(target && target->HasAsParent(e)); e = e->Parent()) {
            e->MouseLeave(ev.PageX, ev.PageY, State);
            topLeft = e;
        }
        RefreshHoverChange(D, D.HoverElement, topLeft);
    }
    if (!target)
        return;
    TElement* topEntered = nullptr;
    for (TElement* e = target; e; e = e->Parent()) {
        e->RunEvent(u"mousemove", State);
        if (e->Style() && !IsHovered(e)) {
            e->MouseEnter(ev.PageX, ev.PageY, State);
            topEntered = e;
        }
        if ((D.Cursor == plat::crDefault || D.Cursor == D.DefaultCursor) && e->Style()
            && e->Style()->Cursor() != ecAuto)
            D.Cursor = TQzDocument::CursorOf(e->Style()->Cursor());
    }
    RefreshHoverChange(D, target, topEntered);
    D.HoverElement = target;
}

// The selection end (or start) from the text block under the document
// point of a target; False when no text block lies there.
bool SelectionEndAtText(TElement* Target, int PageX, int PageY, TElement*& E, int32_t& Pos)
{
    const plat::TPointF p = Target->TransformByParents({ float(PageX), float(PageY) });
    TQzLineBlock* res = nullptr;
    TQzDrawInfo di;
    di.CX = Target->RealLeft() - Target->OuterRect().Left;
    di.CY = Target->RealTop() - Target->OuterRect().Top;
    Target->GetLineBlockAt(p.X, p.Y, {}, {}, res, di, false);
    if (!res || !res->IsText() || !res->E || !res->E->IsText())
        return false;
    Pos = static_cast<TTextElement*>(res->E)->NearestSpace(int(std::lround(p.X)), res);
    E = res->E;
    return true;
}

} // namespace

void TQzDocument::OnMouseMove(int X, int Y, plat::TShiftState State)
{
    if (!Flags.Contains(efDrawn) || !Event)
        return;
    if (Changed())
        RecalcStyles();
    if (NeedFullRecalc)
        Recalc();
    else if (NeedRecalc())
        RecalcLayout();
    if (!Has(State, plat::ssLeft)) {
        // A button released outside the view ends sizing and dragging.
        SizingElement = nullptr;
        SizingHandle = 0;
        DragElement = nullptr;
    }
    Cursor = X < 0 || Y < 0 ? plat::crDefault : DefaultCursor;
    FillEvent(*this, X, Y);
    TDocSelection& sel = *Selection;
    const bool selecting = !(Has(State, plat::ssTouch) && TouchMarkerTracking == tmNone);
    TElement* oldEnd = sel.EndElement;
    const int32_t oldEndPos = sel.EndPos;
    const bool extend = selecting && EnableSelection && Has(State, plat::ssLeft);
    if (extend)
        sel.EndElement = nullptr;
    // A failing handler or script must not take the host's message loop
    // down: the move ends, and the failure is reported.
    try {
        MoveSteps(State, extend, oldEnd, oldEndPos);
    } catch (const plat::Exception& e) {
        ReportMoveFailure(e.Message().c_str());
    } catch (const std::exception& e) {
        ReportMoveFailure(plat::UTF8ToString(e.what()).c_str());
    } catch (...) {
        ReportMoveFailure(u"unknown exception");
    }
    if (extend && !sel.EndElement) {
        // The move failed before the end was found again.
        sel.EndElement = oldEnd;
        sel.EndPos = oldEndPos;
    }
}

void TQzDocument::MoveSteps(plat::TShiftState State, bool Extend, TElement* OldEnd, int32_t OldEndPos)
{
    TQzMouseEvent& ev = *Event;
    TDocSelection& sel = *Selection;
    if (SizingElement) {
        // The left button is down on a resize edge (a move without it
        // cleared SizingElement): the element is being resized.
        if (DragSizing.SizingMove)
            DragSizing.SizingMove(SizingElement, ev.PageX, ev.PageY);
        if (!SizingElement->IsReplacedElement()) {
            RecalcLayout();
            SetNeedRecalc(false);
        }
        SizingElement->RunImmediateEvent(u"resize");
        Repaint();
        return;
    }
    if (DragElement) {
        if (DragSizing.DragMove)
            DragSizing.DragMove(DragElement, ev.PageX, ev.PageY, State);
    } else {
        TQzDrawInfo di;
        MouseMove(ev.PageX, ev.PageY, State, false, di);
        UpdateHover(*this, State);
    }
    if (Extend && !sel.EndElement) {
        TElement* e = nullptr;
        int32_t pos = 0;
        if (ev.Target && SelectionEndAtText(ev.Target, ev.PageX, ev.PageY, e, pos)) {
            sel.EndPos = pos;
            sel.SetEndElement(e);
        } else {
            GetNearestElement(ev.PageX, ev.PageY, e, pos);
            sel.EndPos = pos;
            if (!e && float(ev.PageY) >= 0.9f * InnerHeight)
                for (e = this; e && e->Count() > 0;)
                    e = ElementCast(e->GetNode(e->Count() - 1));
            if (e && (!ev.Target || (e->Tag() != u"html" && e->Tag() != u"body")))
                sel.SetEndElement(e);
        }
        if (sel.EndElement != OldEnd || sel.EndPos != OldEndPos)
            NeedRepaint = true;
    }
    if (!SizingElement)
        SetChanged(false);
    DispatchElementEvents();
    if (Changed()) {
        if (CalcStyle(*Styles)) {
            if (NeedRecalc())
                Recalc();
            Repaint();
        }
    } else {
        if (NeedFullRecalc)
            Recalc();
        else if (NeedRecalc())
            RecalcLayout();
        if (NeedRepaint) {
            ResetCache();
            Repaint();
        }
    }
    if (NeedRepaint)
        Repaint();
    if (SizingElement && SizingHandle != 0 && DragSizing.HandleCursor)
        Cursor = DragSizing.HandleCursor(SizingHandle);
    if (Control && Control->Cursor() != Cursor)
        Control->SetCursor(Cursor);
}

// ---------------------------------------------------------------------------
// Presses and releases

void TQzDocument::OnMouseDown(int X, int Y, bool Down, plat::TShiftState Shift)
{
    if (!Event)
        return;
    bool ignore = false;
    SetChanged(false);
    if (Down)
        ActiveTable = nullptr;
    FillEvent(*this, X, Y);
    TQzMouseEvent& ev = *Event;
    TDocSelection& sel = *Selection;
    bool moved = false;
    if (Down) {
        TouchMarkerTracking = tmNone;
        PressOffset = { DocOffsetX(), DocOffsetY() };
    } else
        moved = std::abs(FDocOffsetX - float(PressOffset.X)) > 5 || std::abs(FDocOffsetY - float(PressOffset.Y)) > 5;
    bool left = false;
    if (Down && Has(Shift, plat::ssLeft) && TouchEnabled && sel.AtPoint(ev.PageX, ev.PageY, left)) {
        // The grabbed marker becomes the moving end.
        if (left != sel.Inverted())
            sel.Invert();
        TouchMarkerTracking = left ? tmLeft : tmRight;
        return;
    }
    if (Down && Has(Shift, plat::ssLeft) && !Has(Shift, plat::ssShift) && !Has(Shift, plat::ssTouch))
        sel.Clear();
    if (!Down)
        ReleaseSteps(Shift, moved, ignore);
    if (Down) {
        OnMouseMove(X, Y, Shift);
        PressedElement = ev.Target;
        if (SizingElement) {
            const plat::TPointF p = SizingElement->TransformByParents({ float(ev.PageX), float(ev.PageY) });
            SizingElement->DoMouseDown(int(std::lround(p.X)), int(std::lround(p.Y)), true, ignore, Shift);
        }
    } else {
        ev.Target = PressedElement;
        PressedElement = nullptr;
    }
    // Most presses and releases change :active along the way up and mark
    // nothing else: those elements are restyled, not the whole tree.
    const bool clean = !Changed();
    const uint64_t edits = TreeEditCount();
    std::vector<std::pair<TElement*, uint32_t>> way;
    TStyleMarkWatch watch;
    {
        struct TWatchOff {
            TQzDocument& D;
            ~TWatchOff() { D.StyleMarkWatch = nullptr; }
        } watchOff { *this };
        StyleMarkWatch = &watch;
        // The parent is taken first: a group tag released frees itself.
        for (TElement* e = ev.Target; e;) {
            TElement* parent = e->Parent();
            way.emplace_back(e, e->Style() ? e->Style()->CurrentPC : 0);
            e->DoMouseDown(ev.PageX, ev.PageY, Down, ignore, Shift);
            e = parent;
        }
    }
    bool stateChanged = false;
    // (An element freed is a tree edit: then none of the way is read.)
    if (clean && Changed() && TreeEditCount() == edits)
        if (const std::vector<TElement*> changed = StateChangedAlone(way, watch); !changed.empty())
            RestyleForStateChange(changed, { pcActive }, stateChanged);
    DispatchElementEvents();
    if (Down && Has(Shift, plat::ssLeft) && !sel.StartElement && EnableSelection && !SizingElement && !DragElement) {
        TElement* e = nullptr;
        int32_t pos = 0;
        if (!ev.Target || !SelectionEndAtText(ev.Target, ev.PageX, ev.PageY, e, pos))
            GetNearestElement(ev.PageX, ev.PageY, e, pos);
        sel.StartPos = pos;
        sel.SetStartElement(e);
    }
    if (!Down)
        SizingFreeAspect = false;
    if (Changed() || stateChanged) {
        if ((Changed() && CalcStyle(*Styles)) || stateChanged) {
            fCacheReady = false;
            if (NeedRecalc())
                Recalc();
            Repaint();
        } else if (NeedRepaint)
            Repaint();
    } else if (NeedRepaint)
        Repaint();
}

void TQzDocument::ReleaseSteps(plat::TShiftState Shift, bool Moved, bool& Ignore)
{
    TQzMouseEvent& ev = *Event;
    TDocSelection& sel = *Selection;
    if (TouchEnabled) {
        bool left = false;
        if (TouchMarkerTracking != tmNone) {
            TouchMarkerTracking = tmNone;
            NeedRepaint = true;
        } else if (!Moved && !Has(Shift, plat::ssDouble) && !sel.AtPoint(ev.PageX, ev.PageY, left))
            sel.Clear();
    }
    if (DragElement && DragElement->Flags.Contains(efDragMoved)) {
        if (DragSizing.EndDrag)
            DragSizing.EndDrag(DragElement, ev.PageX, ev.PageY);
        if (!DragOverElements.empty()) {
            ev.Target = DragOverElements.front();
            for (TElement* e : DragOverElements)
                e->RunEvent(u"dragleave", Shift);
            DragOverElements.clear();
        }
        Ignore = true;
    }
    DragElement = nullptr;
    if (TElement* e = SizingElement) {
        e->Flags.Exclude(efHSizeTracking);
        e->Flags.Exclude(efVSizeTracking);
        if (DragSizing.ApplyUserSize)
            DragSizing.ApplyUserSize(e);
        if (OnElementResizeEnd)
            OnElementResizeEnd(e);
        e->RunImmediateEvent(u"resizeend");
        SizingElement = nullptr;
        SetUserWidth(0);
        SetUserHeight(0);
        SetNeedRecalc(true);
        NeedRepaint = true;
    }
}

// ---------------------------------------------------------------------------
// Wheel

void TQzDocument::OnMouseWheel(plat::TShiftState Shift, int WheelDelta, plat::TPoint MousePos)
{
    if (!Event)
        return;
    const float s = ScaleOf(*this);
    TQzMouseEvent& ev = *Event;
    ev.PageX = int32_t(std::lround(float(MousePos.X) / s - FDocOffsetX));
    ev.PageY = int32_t(std::lround(float(MousePos.Y) / s - FDocOffsetY));
    ev.Stopped = false;
    MouseWheel(Shift, WheelDelta, { ev.PageX, ev.PageY });
    DispatchElementEvents();
    if (NeedRepaint)
        Repaint();
}

// ---------------------------------------------------------------------------
// The element side

void TElement::MouseEnter(int X, int Y, plat::TShiftState Shift)
{
    (void)X, (void)Y, (void)Shift;
    TElementStyle* s = Style();
    if (!s || !Document || !s->ApplyPseudoClass(pcHover, true))
        return;
    Document->DoElementEnter(this);
    if ((s->CurrentPC & (uint32_t(1) << pcLink)) && Document->OnURLEnter)
        Document->OnURLEnter(this);
}

void TElement::MouseLeave(int X, int Y, plat::TShiftState Shift)
{
    (void)X, (void)Y, (void)Shift;
    TElementStyle* s = Style();
    if (!s || !Document || !IsHovered(this) || !s->ApplyPseudoClass(pcHover, false))
        return;
    Document->DoElementExit(this);
    if ((s->CurrentPC & (uint32_t(1) << pcLink)) && Document->OnURLExit)
        Document->OnURLExit(this);
}

void TElement::DoMouseDown(int X, int Y, bool Down, bool& Ignore, plat::TShiftState Shift)
{
    TElementStyle* s = Style();
    TQzDocument* doc = Document;
    if (!s || !doc)
        return;
    if (!Down) {
        if (s->CurrentPC & (uint32_t(1) << pcActive)) {
            // :active goes also when a handler raises.
            struct TDeactivate {
                TElementStyle* S;
                ~TDeactivate() { S->ApplyPseudoClass(pcActive, false); }
            } deactivate { s };
            // A release that ended a moved drag is no click (the document
            // ended the drag before the release reached the element).
            if (!Flags.Contains(efDragMoved) && !Ignore) {
                RunEvent(u"mouseup", Shift);
                doc->DoOnClick(this, Shift);
            }
        }
        if (Flags.Contains(efDrag) && doc->DragSizing.EndDrag) {
            // Ends the drag and may free the element: nothing after it.
            doc->DragSizing.EndDrag(this, X, Y);
            return;
        }
        Flags.Exclude(efDragMoved);
        return;
    }
    if (s->ApplyPseudoClass(pcActive, true))
        RunEvent(u"mousedown", Shift);
    if (doc->SizingElement == this && doc->DragSizing.BeginSizing)
        doc->DragSizing.BeginSizing(this, X, Y, Shift);
    if (!doc->SizingElement && !doc->DragElement
        && (s->Draggable() == dgTrue || GetAttribute(u"draggable") == u"true") && doc->DragSizing.BeginDrag)
        doc->DragSizing.BeginDrag(this, doc->Event->PageX, doc->Event->PageY);
}

void TElement::MouseWheel(plat::TShiftState Shift, int WheelDelta, plat::TPoint MousePos)
{
    const float x = float(MousePos.X), y = float(MousePos.Y);
    if (!Flags.Contains(efHasOverflow) || !HitTest(x, y, false, false))
        return;
    TElementStyle* s = Style();
    if (OverflowData() && HitTest(x, y, true, false) && s && (s->OverflowY() == eoScroll || s->OverflowY() == eoAuto))
        OverflowData()->SetVOffset(OverflowData()->VOffset - WheelDelta / 10);
    for (int i = 0; i < Count(); ++i) {
        TElement* c = ElementCast(GetNode(i));
        if (c && c->Style() && c->Style()->Display() != dsNone)
            c->MouseWheel(Shift, WheelDelta, MousePos);
    }
}

} // namespace qz

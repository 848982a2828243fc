#include "htmledit/blockplaces_p.h"

#include <algorithm>
#include <cstdlib>

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/edithelpers_p.h"
#include "htmledit/htmleditor.h"

namespace qz::editdetail {

namespace {

// The characters the elements from From on occupy before To, in document
// order (To after From).
int32_t CharsBetween(TElement* From, TElement* To)
{
    int32_t sum = 0;
    for (TElement* e = From; e && e != To; e = e->NextElement())
        sum += e->AbsolutePositionDelta();
    return sum;
}

// The first element after Box's subtree in document order; nil at the end.
const TQzNode* AfterSubtree(TElement* Box)
{
    for (const TQzNode* n = Box; n; n = n->Parent())
        if (n->NextSibling())
            return n->NextSibling();
    return nullptr;
}

// Where the walk from the first block of a range stops: after the last
// block, or after the first where it holds the last.
const TQzNode* RangeEnd(TElement* First, TElement* Last)
{
    return AfterSubtree(IsInside(First, Last) ? First : Last);
}

// A position within E the way the page-wide positions count it.
int32_t PositionIn(TElement* E, int32_t Pos)
{
    return E->IsText() ? static_cast<TTextElement*>(E)->VisibleCharIndex(Pos) : Pos;
}

// The page-wide caret lookup (the document's GetElementbyAbsolutePosition)
// for an offset from Box's start; ElementStart gets the offset at which the
// element found starts. Nil where the answer lies in what precedes the box
// and is not found close before it.
TElement* CaretElement(TElement* Box, const TQzNode* End, int32_t Offset, bool SelectRight, int32_t& ElementStart)
{
    const auto right = [&](TElement* Found, int32_t Start, bool AtEnd) {
        ElementStart = Start;
        if (SelectRight && AtEnd)
            if (TElement* next = Found->NextLineElement()) {
                ElementStart = Start + CharsBetween(Found, next);
                return next;
            }
        return Found;
    };
    if (Offset == 0) {
        // The lookup stops before the box at the first text that ends where
        // the box starts: the last one with characters before it, or else
        // the first empty one after the last element that counts.
        TElement* stop = nullptr;
        for (TElement* p = Box->PreviousElement(); p; p = p->PreviousElement()) {
            if (p->AbsolutePositionDelta() != 0) {
                if (p->IsText())
                    stop = p;
                break;
            }
            if (p->IsText())
                stop = p;
        }
        if (stop)
            return right(stop, -CharsBetween(stop, Box), true);
    }
    // Entering the box, the lookup's candidate is the last text before it:
    // only taken when the box offers none first, and then not known here.
    TElement* candidate = nullptr;
    int32_t candidateStart = 0, sum = 0;
    for (TElement* e = Box; e && e != End; e = e->NextElement()) {
        const int32_t start = sum;
        sum += e->AbsolutePositionDelta();
        if (e->IsText()) {
            candidate = e;
            candidateStart = start;
        }
        if (Offset < sum || (Offset == sum && e->IsText())) {
            if (e->IsLineElement()) {
                candidate = e;
                candidateStart = start;
            }
            if (!candidate)
                return nullptr;
            return right(candidate, candidateStart, Offset == sum);
        }
    }
    return nullptr;
}

// The selection's page-wide lookups (TDocSelection's SetAbsoluteStart and
// SetAbsoluteEnd, outside cell mode) for an offset from Box's start: the
// element and the remainder there; nil where the walk leaves the box.
TElement* SelectionElement(TElement* Box, const TQzNode* End, int32_t& Offset, bool ForEnd)
{
    for (TElement* e = Box; e && e != End; e = e->NextElement()) {
        const int32_t delta = e->AbsolutePositionDelta();
        if (ForEnd ? Offset - delta <= 1 : (Offset - delta < 0 || Offset == delta))
            return e;
        Offset -= delta;
    }
    return nullptr;
}

} // namespace

bool TQzBlockPlaces::InRange(TElement* E) const
{
    return IsInside(FBox, E) || IsInside(FLast, E);
}

bool TQzBlockPlaces::KeepSelection(THtmlEditor& Editor)
{
    TDocSelection* sel = Editor.Selection();
    TElement* s = sel ? sel->RealStartElement() : nullptr;
    TElement* t = sel ? sel->RealEndElement() : nullptr;
    FSelection = FBox && sel && !sel->Empty() && !sel->CellMode && InRange(s) && InRange(t);
    if (!FSelection)
        return false;
    FStart = CharsBetween(FBox, s) + PositionIn(s, sel->RealStartPos());
    FEnd = CharsBetween(FBox, t) + PositionIn(t, sel->RealEndPos());
    return true;
}

bool TQzBlockPlaces::SaveSelection(THtmlEditor& Editor, TElement* First, TElement* Last)
{
    FBox = First;
    FLast = Last ? Last : First;
    if (!KeepSelection(Editor))
        return false;
    FHeld.Bind(Editor.Handles, FBox);
    FLastHeld.Bind(Editor.Handles, FLast);
    return true;
}

bool TQzBlockPlaces::RestoreSelection(THtmlEditor& Editor)
{
    FBox = FHeld.Get();
    FLast = FLastHeld.Get();
    return FBox && FLast && IsInside(Editor.Document(), FBox) && IsInside(Editor.Document(), FLast)
        && PutSelection(Editor);
}

bool TQzBlockPlaces::PutSelection(THtmlEditor& Editor)
{
    TDocSelection* sel = Editor.Selection();
    if (!FSelection || !sel)
        return false;
    sel->CellMode = false;
    sel->SingleTable = false;
    const TQzNode* end = RangeEnd(FBox, FLast);
    int32_t rest = FStart;
    TElement* s = FStart > 0 ? SelectionElement(FBox, end, rest, false) : nullptr;
    if (!s)
        sel->SetAbsoluteStart(FBox->AbsoluteLinePosition() + FStart);
    else {
        sel->SetStartElement(s);
        sel->StartPos = s->IsText()
            ? std::max(static_cast<TTextElement*>(s)->CharIndexFromVisible(rest), FirstCharOf(s))
            : std::abs(rest);
    }
    rest = FEnd;
    TElement* t = FEnd > 1 ? SelectionElement(FBox, end, rest, true) : nullptr;
    if (!t) {
        sel->SetAbsoluteEnd(FBox->AbsoluteLinePosition() + FEnd);
        return true;
    }
    sel->EndPos = t->IsText() ? static_cast<TTextElement*>(t)->CharIndexFromVisible(rest)
                              : std::abs(rest - t->AbsolutePositionDelta());
    sel->SetEndElement(t);
    return true;
}

void TQzBlockPlaces::Save(THtmlEditor& Editor, TElement* First, TElement* Last)
{
    FBox = First;
    FLast = Last ? Last : First;
    TElement* cur = Editor.Current();
    FCaret = cur != nullptr;
    FCaretAbsolute = cur && !InRange(cur);
    if (FCaretAbsolute)
        FCaretOffset = Editor.AbsoluteCaretPosition();
    else if (cur)
        FCaretOffset = CharsBetween(First, cur) + Editor.Caret.CurrentChar - FirstCharOf(cur);
    if (!KeepSelection(Editor) && Editor.Selection())
        Editor.Selection()->SaveSelection();
}

void TQzBlockPlaces::Restore(THtmlEditor& Editor)
{
    if (FCaret) {
        int32_t start = 0;
        TElement* e = FCaretAbsolute
            ? nullptr
            : CaretElement(FBox, RangeEnd(FBox, FLast), FCaretOffset, Editor.Caret.SelectRight, start);
        if (e) {
            Editor.SetCurrent(e);
            Editor.Caret.CurrentChar = e->IsText() ? FCaretOffset - start + FirstCharOf(e) : 1;
        } else
            Editor.SetAbsoluteCaretPosition(
                FCaretAbsolute ? FCaretOffset : FBox->AbsoluteLinePosition() + FCaretOffset);
        Editor.Caret.SelectRight = false;
    }
    if (!PutSelection(Editor) && Editor.Selection())
        Editor.Selection()->RestoreSelection();
}

} // namespace qz::editdetail

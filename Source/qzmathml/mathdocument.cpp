/*
 * Drives a math tree from its root: Calc starts Measure with a base font, Paint centres the
 * measured result and draws it, and the caret functions move Caret through the tree. Calc has to
 * run before Paint, because painting reads the rectangles it left behind. A caret step asks the
 * current element for the neighbouring stop and stores it through SetCurrent, which also moves the
 * focus mark. SetCurrent leaves Caret.CharPos alone, so callers set element and position as a
 * pair.
 */
#include "qzmathml/mathdocument.h"

#include <cmath>

#include "qzcanvas/paint/fontcollection.h"

// The document: building, layout for a canvas class, painting, and the
// caret operations the equation editor calls.

namespace qz {

TMathDocument::TMathDocument()
    : TMathMrowElement(TParsing {})
{
}

TMathDocument::TMathDocument(const plat::String& AXML)
    : TMathMrowElement(TParsing {})
{
    InitialFontSize = 26;
    LoadXML(AXML);
}

TQzNodeClass TMathDocument::ClassType() const { return MathClassOf<TMathDocument>(); }

void TMathDocument::Calc(TQzCanvasClass ACanvasClass)
{
    // Stored before the null test: Calc(nullptr) keeps the last layout and turns later Recalc
    // calls into no-ops until a class is given again.
    CanvasClass = ACanvasClass;
    if (!ACanvasClass)
        return;
    TMathLayoutContext C;
    C.CanvasClass = ACanvasClass;
    C.Font = ACanvasClass->SharedFontCollection()->GetFont(u"Arial", float(InitialFontSize), {});
    C.X = 0;
    C.Y = 0;
    Measure(C);
}

void TMathDocument::Recalc() { Calc(CanvasClass); }

void TMathDocument::Paint(TQzCanvas* ACanvas, const plat::TRectF& R)
{
    FCanvas = ACanvas;
    if (!ACanvas)
        return;
    const float W = OuterRect.Right - OuterRect.Left, H = OuterRect.Bottom - OuterRect.Top;
    // With R 100 wide and a formula 41 wide the left edge is 29.5, rounded to 30. A formula larger
    // than R gets a negative margin and sticks out on both sides.
    const float CX = std::round(R.Left + ((R.Right - R.Left) - W) / 2);
    const float CY = std::round(R.Top + ((R.Bottom - R.Top) - H) / 2);
    FLeftOffset = int32_t(CX);
    FTopOffset = int32_t(CY);
    TMathPaintContext C { ACanvas, CX, CY };
    Draw(C);
}

// ---- Caret ----

void TMathDocument::SetCurrent(TMathElement* Value)
{
    Caret.Element = Value;
    FocusedElement = Value;
    if (!Value)
        return;
    // Moves the mark up one level, unless the element is the root, is Separate or has a start
    // position of its own.
    auto climb = [this]() {
        TMathElement* f = FocusedElement;
        if (f->Parent() && !f->Separate && !f->HasStartPosition())
            FocusedElement = f->Parent();
    };
    if (!Value->IsSequence()) {
        climb();
        // A second step and no more: an ancestor that is still no sequence keeps the mark.
        if (FocusedElement && !FocusedElement->IsSequence())
            climb();
    }
    // The root is not marked; focus on the whole formula counts as no focus.
    if (FocusedElement == this)
        FocusedElement = nullptr;
}

int TMathDocument::AbsoluteCaretPosition()
{
    if (!Caret.Element)
        return 0;
    return Caret.Element->AbsoluteCaretPos(Caret.CharPos);
}

void TMathDocument::SetAbsoluteCaretPosition(int Value)
{
    // The numbers count places the steps pass over (the document's own
    // start before a leading token, a token's start after another token's
    // end), so counting steps falls short: the caret goes to the last stop
    // numbered at most Value, the very place a number read from the caret
    // names.
    CaretStart();
    if (!Caret.Element)
        return;
    TMathCaret best = Caret;
    // With stops numbered 2 and 4, a Value of 3 tries 4, finds it too far and returns to 2. A
    // Value below the first stop leaves the caret at the start.
    while (best.Element->AbsoluteCaretPos(best.CharPos) < Value && CaretNext()) {
        if (Caret.Element->AbsoluteCaretPos(Caret.CharPos) > Value)
            break;
        best = Caret;
    }
    Caret = best;
    // The loop may have moved the focus mark to a stop that was then rejected, so it is worked out
    // again for the chosen one.
    SetCurrent(best.Element);
    Caret.CharPos = best.CharPos;
}

void TMathDocument::CaretStart()
{
    int pos = 1;
    TMathElement* e = this;
    if (!HasStartPosition())
        GetNextCaretPos(e, pos);
    // An empty formula is an empty row: its one position.
    if (!e) {
        e = this;
        pos = 1;
    }
    Caret.CharPos = pos;
    SetCurrent(e);
}

void TMathDocument::CaretEnd()
{
    TMathElement* e = this;
    int pos = 2;
    if (!HasEndPosition()) {
        // The last stop of the forward walk.
        CaretStart();
        e = Caret.Element;
        pos = Caret.CharPos;
        for (;;) {
            // The call overwrites its arguments and reports the end with a null element, so it
            // gets copies and e and pos keep the last good stop.
            TMathElement* n = e;
            int p = pos;
            e->GetNextCaretPos(n, p);
            if (!n)
                break;
            e = n;
            pos = p;
        }
    }
    Caret.CharPos = pos;
    SetCurrent(e);
}

bool TMathDocument::CaretNext()
{
    TMathElement* e = Caret.Element;
    if (!e)
        return false;
    int pos = Caret.CharPos;
    // Works on local copies, so a caret with no further stop stays where it was.
    e->GetNextCaretPos(e, pos);
    if (!e)
        return false;
    SetCurrent(e);
    Caret.CharPos = pos;
    return true;
}

bool TMathDocument::CaretPrevious()
{
    TMathElement* e = Caret.Element;
    if (!e)
        return false;
    int pos = Caret.CharPos;
    e->GetPreviousCaretPos(e, pos);
    if (!e)
        return false;
    SetCurrent(e);
    Caret.CharPos = pos;
    return true;
}

void TMathDocument::CarettoStartOf(TMathElement* M)
{
    if (!M)
        return;
    // An element with a position of its own takes the caret at 1; otherwise the caret goes to the
    // next stop the element reports.
    if (M->IsText() || M->HasStartPosition()) {
        SetCurrent(M);
        Caret.CharPos = 1;
        return;
    }
    TMathElement* e = M;
    int pos = Caret.CharPos;
    M->GetNextCaretPos(e, pos);
    Caret.CharPos = pos;
    SetCurrent(e);
}

void TMathDocument::CarettoEndOf(TMathElement* M)
{
    if (!M)
        return;
    TMathElement* e = nullptr;
    int pos = 0;
    M->GetEndCaretPos(e, pos);
    // A token that closes its parent has no following token whose start could stand for its end,
    // so the caret goes one position further.
    if (M->IsText() && M->TQzNode::Parent() && M->TQzNode::Parent()->LastChildTag() == M)
        ++pos;
    SetCurrent(e);
    Caret.CharPos = pos;
}

bool TMathDocument::CarettoFirstPlaceholder(TMathElement* M)
{
    if (!M)
        return false;
    // The tag has to be "mrow": an empty "mtd" or "menclose" is passed over. M itself is tested
    // first, because the walk covers just what lies below it.
    auto isEmptyRow = [](TQzNode* n) { return n->Tag() == u"mrow" && n->Count() == 0; };
    TMathElement* found = isEmptyRow(M) ? M : nullptr;
    if (!found)
        found = dynamic_cast<TMathElement*>(WalkBelow(M, [&](TQzNode* n) {
            return isEmptyRow(n) && dynamic_cast<TMathElement*>(n) ? TQzWalkStep::Stop : TQzWalkStep::Descend;
        }));
    if (!found)
        return false;
    SetCurrent(found);
    Caret.CharPos = 1;
    return true;
}

plat::TRectF TMathDocument::CaretRect()
{
    if (!Caret.Element)
        return {};
    return Caret.Element->CharRect(Caret.CharPos);
}


} // namespace qz

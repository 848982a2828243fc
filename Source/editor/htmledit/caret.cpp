// The caret's placement: the one full placement every move ends in, the
// screen place and height derived from it, the anchor of Shift selections
// and the queries of what stands at the caret.

#include <cmath>

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/edithelpers_p.h"
#include "htmledit/htmleditor.h"
#include "qzcanvas/canvas/canvas.h"

namespace qz {

using namespace editdetail;

namespace {



int Round(float V)
{
    return int(std::lround(V));
}

} // namespace

int THtmlEditor::ScaleToScreen(float V) const
{
    return FDoc ? Round(V * FDoc->Surface->ScaleFactor()) : 0;
}

// Divides by the surface's scale: an offset of 300 at scale 1.5 becomes 200. Without a document,
// or with a scale of zero or less, the value is only rounded, so nothing is divided by zero.
int THtmlEditor::ScaleToDocument(float V) const
{
    if (!FDoc)
        return Round(V);
    const float s = FDoc->Surface->ScaleFactor();
    return Round(s > 0 ? V / s : V);
}

// The result tells whether the position has a point on the page. Even when it is false, fCurrent
// and Caret.CurrentChar already name the new position.
bool THtmlEditor::CarettoElement(TElement* E, int32_t CharPos, bool UpdateUserX, bool AfterPrevious)
{
    if (!E || !FDoc)
        return false;
    try {
        const bool shift = IsShiftPressed();
        if (!shift)
            ShiftElement = nullptr;
        else if (!ShiftElement && !Selected()) {
            // The anchor is the place the caret is leaving, so it must be taken before CurrentChar
            // and fCurrent are overwritten below.
            ShiftElement = fCurrent;
            ShiftPos = Caret.CurrentChar;
        }
        if (fEditorOptions.Contains(eoCaretVisible))
            fCaretVisible = true;
        // Positions start at 1 (some placements name 0 for "the start").
        if (E->IsLineBreak() || CharPos < 1)
            CharPos = 1;
        // A prediction belongs to the place it was made for.
        if (E != fCurrent || CharPos != Caret.CurrentChar) {
            FPredictedWord.clear();
            FPredictedTail.clear();
        }
        // A position inside a surrogate pair (or before a combining mark)
        // moves on in the direction of travel, from position 2 on, so that
        // a pair at the very start of a text is not split either.
        if (E->IsText() && CharPos >= 2 && CharPos <= E->LastChar()) {
            const plat::String& s = TextOf(E);
            // The index CharPos - 2 is the character just before the position. With a pair at
            // positions 2 and 3, a move from 2 to 3 goes on to 4, and one from 4 to 3 goes back to
            // 2. Arriving from another element moves forward.
            if (size_t(CharPos - 2) < s.size() && IsPairChar(s[size_t(CharPos - 2)]))
                CharPos += Caret.CurrentChar < CharPos || E != fCurrent ? 1 : -1;
        }
        Caret.CurrentChar = CharPos;
        const plat::TPointF pf = E->CharPoint(CharPos, AfterPrevious);
        const plat::TPoint P { Round(pf.X), Round(pf.Y) };
        // SetCaret ends a Shift selection at fCurrent and CurrentChar, so both must be new before
        // it is called.
        if (E != fCurrent)
            SetCurrent(E);
        // A negative X means the position has no point: the caret's old place, the selection and
        // the styles stay as they were.
        if (P.X >= 0) {
            if (HasFocus() && !fCaretDisabled)
                ScrollRectIntoView(plat::TRect(P.X, P.Y, P.X + 20, P.Y + Caret.Height + 5));
            // The offsets are read after the scroll above, so that a change it makes to them is
            // counted.
            SetCaret(P.X - ScaleToDocument(float(OffsetX)), P.Y - ScaleToDocument(float(OffsetY)));
            if (!fCaretDisabled && !shift && Selected() && !FHost.KeyPressed(1) && !FTouchEnabled
                && !FDoc->Selection->CellMode) {
                FDoc->Selection->Clear();
                FDoc->NeedRepaint = true;
            }
            // UpdateCaret sets fCaretDisabled to place the caret again without scrolling, clearing
            // the selection, reloading the styles or reporting a move.
            if (!fCaretDisabled) {
                TextStyle.Assign(fCurrent);
                LastStyle.Assign(fCurrent);
                DoCaretMoved();
            }
        }
        // With the horizontal offset added back, UserX is a column of the document and does not
        // depend on the scroll position.
        if (UpdateUserX)
            Caret.UserX = Caret.X + ScaleToDocument(float(OffsetX));
        UpdateCaretHeight();
        LineEndFlag = AfterPrevious;
        if (FDoc->NeedRepaint)
            Repaint();
        return P.X >= 0;
    } catch (plat::Exception& e) {
        // State set before the failure is not rolled back; only the message gains the method's
        // name.
        throw plat::Exception(u"CarettoElement: " + e.Message());
    }
}

bool THtmlEditor::CarettoElement(TElement* E, TQzLineBlock* LB, int X, bool UpdateUserX)
{
    if (fSelectedImage) {
        fSelectedImage->Flags.Exclude(efDesignerSelected);
        fSelectedImage = nullptr;
    }
    if (!E)
        return false;
    int32_t pos = 1;
    bool after = false;
    if (E->IsText() && LB) {
        auto* t = static_cast<TTextElement*>(E);
        pos = t->NearestSpace(X, LB);
        // For a run with Start 1 and Count 5, position 6 lies behind its last character. The flag
        // keeps the caret at the end of the clicked line, as the same position can also begin the
        // next one.
        after = pos >= LB->Start + LB->Count;
        if (IsPlaceholderBlock(E)) {
            pos = t->FirstChar();
            after = false;
        }
    } else {
        const plat::TRectF r = E->Rects(0);
        // A non-text element has two positions: 1 before it, and 2 for a hit at or beyond its
        // right edge.
        pos = float(X) >= r.Right ? 2 : 1;
    }
    return CarettoElement(E, pos, UpdateUserX, after);
}

void THtmlEditor::SetCaret(int X, int Y)
{
    Caret.X = X;
    Caret.Y = Y;
    if (HasFocus() && fEditorOptions.Contains(eoCaretVisible))
        PlaceSystemCaret();
    // The anchor is written only into an empty selection; later moves with Shift shift the end
    // alone.
    if (IsShiftPressed() && ShiftElement && FDoc) {
        TDocSelection& sel = *FDoc->Selection;
        if (sel.Empty()) {
            sel.SetStartElement(ShiftElement);
            sel.StartPos = ShiftPos;
        }
        sel.SetEndElement(fCurrent);
        sel.EndPos = Caret.CurrentChar;
        FDoc->NeedRepaint = true;
    }
}

// Places the caret again from the stored position and LineEndFlag, leaving selection, styles and
// UserX alone. Without a valid point the last place is kept.
void THtmlEditor::UpdateCaretPosition()
{
    if (!fCurrent || !FDoc)
        return;
    const plat::TPointF pf = fCurrent->CharPoint(Caret.CurrentChar, LineEndFlag);
    if (pf.X >= 0) {
        Caret.X = Round(pf.X) - ScaleToDocument(float(OffsetX));
        Caret.Y = Round(pf.Y) - ScaleToDocument(float(OffsetY));
        if (HasFocus() && fEditorOptions.Contains(eoCaretVisible))
            PlaceSystemCaret();
    }
    UpdateCaretHeight();
}

void THtmlEditor::UpdateCaretHeight()
{
    if (!fCurrent)
        return;
    int h = 0;
    TBaseElementStyle* s = fCurrent->BaseStyle();
    const int fontPx = s ? Round(s->IntFontSize) : 16;
    if (fCurrent->IsText()) {
        auto* t = static_cast<TTextElement*>(fCurrent);
        h = t->Font ? Round(t->LineHeight()) : fontPx;
    } else {
        TElement* c = ElementCast(fCurrent->Container());
        const int line = fCurrent->StartLine();
        // Beside an inline object the caret takes the taller of object and line: an object of 20
        // in a line of 32 gives 32.
        if (c && c->SelfFlow && line >= 0 && line < c->SelfFlow->LineCount())
            h = std::max(Round(fCurrent->CalcHeight()), Round(c->SelfFlow->Lines[size_t(line)].Height));
        else
            h = std::max(fontPx, 10);
    }
    if (h <= 0)
        h = std::max(fontPx, 10);
    const bool changed = h != Caret.Height;
    Caret.Height = h;
    if (changed && fCaretVisible && HasFocus())
        CreateEditorCaret();
}

void THtmlEditor::UpdateCaret()
{
    if (!fCurrent)
        return;
    const bool was = fCaretDisabled;
    // The former value is put back on both ways out, so a caller that had already disabled the
    // caret finds it still disabled.
    fCaretDisabled = true;
    try {
        CarettoElement(fCurrent, Caret.CurrentChar, false, false);
    } catch (...) {
        fCaretDisabled = was;
        throw;
    }
    fCaretDisabled = was;
}

// Has to run before the caret moves, since it anchors at the current place. An anchor already set
// is kept while Shift stays down.
void THtmlEditor::UpdateSelectionAnchor(plat::TShiftState Shift)
{
    if (Shift.Contains(plat::ssShift)) {
        if (!ShiftElement) {
            ShiftElement = fCurrent;
            ShiftPos = Caret.CurrentChar;
        }
    } else
        ShiftElement = nullptr;
}

void THtmlEditor::SaveCaret()
{
    if (!fCurrent) {
        fCaretSavedPos = -1;
        return;
    }
    // The caret is kept as a number for the whole document, not as an element; -1 stands for
    // nothing saved.
    fCaretSavedPos = AbsoluteCaretPosition();
    Caret.SelectRight = CaretStartsSelection();
}

bool THtmlEditor::CaretStartsSelection() const
{
    TDocSelection* sel = Selection();
    return sel && fCurrent && fCurrent == sel->RealStartElement() && sel->RealStartPos() == Caret.CurrentChar;
}

void THtmlEditor::RestoreCaret()
{
    if (fCaretSavedPos == -1)
        return;
    SetAbsoluteCaretPosition(fCaretSavedPos);
    Caret.SelectRight = false;
}

TQzLineBlock* THtmlEditor::CurrentRun(bool UseLineEndFlag)
{
    if (!fCurrent)
        return nullptr;
    if (!fCurrent->IsText() || fCurrent->LineBlocks.Count() == 0)
        return fCurrent->FirstRun();
    TQzLineBlocks& list = fCurrent->LineBlocks;
    TQzLineBlock* found = list.First();
    int index = 0;
    for (int i = 0; i < list.Count(); ++i) {
        TQzLineBlock* b = list[i];
        // Relies on runs ordered by Start and takes the last one starting at or before the caret.
        // With starts 1, 11 and 21, position 11 finds the second run; with LineEndFlag set, the
        // first is returned instead, because the caret is drawn at its end.
        if (b->Start <= Caret.CurrentChar) {
            found = b;
            index = i;
        } else
            break;
    }
    if (UseLineEndFlag && LineEndFlag && index > 0 && Caret.CurrentChar == found->Start)
        return list[index - 1];
    return found;
}

bool THtmlEditor::IsPlaceholderBlock(TElement* E)
{
    if (!E || !E->IsText())
        return false;
    TElement* block = nullptr;
    for (TElement* p = E->Parent(); p; p = p->Parent()) {
        TBaseElementStyle* s = p->BaseStyle();
        if (!s)
            continue;
        const TDisplayStyle d = s->Display();
        if (d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableRowGroup || d == dsListItem || d == dsFlex) {
            block = p;
            break;
        }
    }
    if (!block || !block->SelfFlow || !block->SelfFlow->FirstBlock)
        return false;
    plat::String acc;
    // Only visible text of the nearest block counts, and the walk stops as soon as a second
    // character or a line break shows that there is real content.
    for (TQzLineBlock* b = block->SelfFlow->FirstBlock; b; b = b->NextBlock()) {
        if (b->IsLineBreak())
            return false;
        if (!b->IsText() || b->Has(TQzTextRunFlag::trfHidden))
            continue;
        acc += b->Text();
        plat::String t = plat::Trim(acc);
        if (t.size() > 1 || acc.size() > 1)
            return false;
    }
    return acc == u"\u00A0";
}

bool THtmlEditor::IsAtEndOfBlock(TElement* B)
{
    if (!fCurrent)
        return false;
    TElement* next = fCurrent->NextLineElement();
    // A line break on the caret's own line only closes that line, so the element after it decides.
    if (next && next->IsLineBreak()) {
        TQzLineBlock* a = CurrentRun(false);
        TQzLineBlock* n = next->FirstRun();
        if (a && n && a->SameLine(n))
            next = next->NextLineElement();
    }
    // Without B, only the end of the document counts as outside.
    bool outside = !next;
    if (next && B) {
        outside = true;
        for (TElement* p = next; p; p = p->Parent())
            if (p == B) {
                outside = false;
                break;
            }
    }
    if (!outside)
        return false;
    return !fCurrent->IsText() || Caret.CurrentChar > fCurrent->LastChar();
}

char16_t THtmlEditor::CharAtCursor()
{
    if (!fCurrent || !fCurrent->IsText())
        return 0;
    if (fCurrent->IsLineBreak())
        return 10;
    const plat::String& s = TextOf(fCurrent);
    // Behind the last character the answer comes from the next visible run, so a word split over
    // two elements reads on. If that run is not text, a space is returned.
    if (Caret.CurrentChar > fCurrent->LastChar()) {
        TQzLineBlock* b = CurrentRun(false);
        TQzLineBlock* n = b ? b->NextVisible() : nullptr;
        if (n && n->IsText()) {
            const plat::String t = n->Text();
            return t.empty() ? u' ' : t[0];
        }
    }
    if (Caret.CurrentChar >= 1 && size_t(Caret.CurrentChar) <= s.size())
        return s[size_t(Caret.CurrentChar - 1)];
    return Caret.CurrentChar > 0 ? u' ' : 0;
}

plat::String THtmlEditor::WordAtCursor()
{
    if (!CurrentIsText())
        return {};
    return CurrentText()->GetWordAt(Caret.CurrentChar);
}

plat::String THtmlEditor::WordAt(int ScreenX, int ScreenY, TElement*& E, int32_t& CharPos)
{
    E = nullptr;
    CharPos = 0;
    if (!FDoc)
        return {};
    TElement* e = nullptr;
    int32_t pos = 0;
    // The offsets are added while still in screen units: 100 plus an offset of 200 at scale 2
    // looks up 150. A hit on anything but text leaves E null and CharPos 0.
    FDoc->GetNearestElement(ScaleToDocument(float(ScreenX + OffsetX)), ScaleToDocument(float(ScreenY + OffsetY)), e, pos);
    if (!e || !e->IsText())
        return {};
    E = e;
    CharPos = pos;
    return static_cast<TTextElement*>(e)->GetWordAt(pos);
}

} // namespace qz

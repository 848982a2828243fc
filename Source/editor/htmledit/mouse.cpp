// The pointer side: placing the caret, selecting, the caret following a
// drag selection, element sizing and dragging, table marks; painting and
// scrolling keep the caret in step.

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/editops_p.h"
#include "htmledit/edithelpers_p.h"
#include "htmledit/htmleditor.h"
#include "qztables/tableelement.h"

namespace qz {

// Turns pointer events into caret placement, selection, sizing, dragging and table drawing, around
// the base panel's own handling. A press places the caret, opens a formula or starts a new table;
// moves let the caret follow the selection or the table grow; the release records undo steps,
// settles the selection and offers toolbars. TableDrawMode and fTableDrawElement carry a drawn
// table from press to release. While fCaretDisabled is set, Scroll leaves the caret alone. FDoc is
// tested again after base calls, as the document may be gone by then.
void THtmlEditor::MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y)
{
    if (ContextToolbarMouseDown(X, Y))
        return;
    fLastShiftState = Shift;
    if (fToolbars)
        fToolbars->HideContextSubmenus();
    const bool focused = HasFocus();
    // A click beside an open formula ends its edit.
    FinalizeEditing();
    TQzPanel::MouseDown(Button, Shift, X, Y);
    if (!FDoc)
        return;
    const bool dbl = Shift.Contains(plat::ssDouble);
    if (Button == plat::mbLeft && !FDoc->SizingElement && !TouchSelectionMode && !dbl)
        SetCarettoPoint(X, Y);
    if (Button == plat::mbLeft && dbl) {
        auto mathOf = [](TElement* E) {
            for (; E; E = E->Parent())
                if (E->Tag() == u"math")
                    return E;
            return static_cast<TElement*>(nullptr);
        };
        // The formula is looked for around the selection's start, then the dragged element, then
        // the current element, as a double click may have set any of them.
        TElement* math = mathOf(FDoc->Selection->StartElement);
        if (!math)
            math = mathOf(FDoc->DragElement);
        if (!math)
            math = mathOf(fCurrent);
        if (math && CanEdit()) {
            ShowMathEditor(math);
            return;
        }
    }
    if (!focused) {
        if (FDoc)
            FDoc->Selection->Clear();
        if (FWindow && AllowFocus)
            FWindow->SetFocus();
    }
    // Table drawing: the click places the new table, whose size then
    // follows the mouse until the button goes up.
    if (TableDrawMode && FDoc && Button == plat::mbLeft) {
        SetCursor(plat::crIBeam);
        FDoc->DefaultCursor = plat::crIBeam;
        // Without edit rights or with a zero row or column count there is no table, and the
        // drawing mode ends at once.
        TElement* table = CanEdit() && NewTableCols > 0 && NewTableRows > 0
            ? AddTable(NewTableCols, NewTableRows, AddTableAttributes, u"&nbsp;", 0)
            : nullptr;
        AddTableAttributes.clear();
        fTableDrawElement.Bind(Handles, table);
        if (table) {
            // Sizing works in document coordinates, so the click is converted from the view first.
            const plat::TPointF d = FDoc->ViewporttoDocument(plat::TPointF { float(X), float(Y) });
            table->BeginSizing(true, true, d.X, d.Y);
        } else
            TableDrawMode = false;
    }
}

void THtmlEditor::MouseMove(plat::TShiftState Shift, int X, int Y)
{
    fLastShiftState = Shift;
    // The toolbars get the pointer in screen coordinates and the scale as a factor: 144 DPI gives
    // 1.5.
    if (fToolbars && FWindow)
        fToolbars->PointerMoved(FWindow->ClientToScreen({ X, Y }), float(CurrentDPI) / 96);
    if (ContextToolbarMouseMove(Shift, X, Y))
        return;
    if (FDoc)
        FDoc->DefaultCursor = DefaultCursor;
    TQzPanel::MouseMove(Shift, X, Y);
    // The table being drawn takes its new size from this move, so the page is laid out again and
    // the caret is left where it is.
    if (TableDrawMode && FDoc && Shift.Contains(plat::ssLeft) && fTableDrawElement) {
        FDoc->Recalc();
        Repaint();
        return;
    }
    if (!FDoc || !Shift.Contains(plat::ssLeft) || Shift.Contains(plat::ssDouble) || FDoc->DragElement || FTouchEnabled)
        return;
    TDocSelection& sel = *FDoc->Selection;
    TElement* end = sel.EndElement;
    if (!end)
        return;
    // The old value is put back on both ways out. Meanwhile a scroll does not shift the caret,
    // which is being placed here anyway.
    const bool was = fCaretDisabled;
    fCaretDisabled = true;
    try {
        if (end->IsText()) {
            if (!static_cast<TTextElement*>(end)->Content().empty())
                CarettoElement(end, IsPlaceholderBlock(end) ? static_cast<TTextElement*>(end)->FirstChar() : sel.EndPos,
                    true, false);
        } else {
            // An end element that is not text has no character position, so the caret goes to its
            // line block nearest the pointer.
            const plat::TPointF d = FDoc->ViewporttoDocument(plat::TPointF { float(X), float(Y) });
            if (TQzLineBlock* b = end->GetNearestLineBlockAt(d.X, d.Y))
                CarettoElement(end, b, int(d.X), true);
        }
    } catch (...) {
        fCaretDisabled = was;
        throw;
    }
    fCaretDisabled = was;
}

// Finishes what the press began. A table being sized gets no step from the sizing check here,
// unlike other elements.
void THtmlEditor::MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y)
{
    if (ContextToolbarMouseUp(Button, Shift, X, Y))
        return;
    fLastShiftState = Shift;
    if (!FDoc) {
        TQzPanel::MouseUp(Button, Shift, X, Y);
        return;
    }
    // Sizing and dragging change the tree when the button goes up: the
    // undo step comes first.
    if (FDoc->SizingElement && FDoc->SizingElement->Tag() != u"table" && !fReadOnly)
        DocChanged(FDoc->SizingElement, eopOther);
    else if (FDoc->DragElement && !fReadOnly)
        DocChanged(FDoc->Body(), eopOther);
    TQzPanel::MouseUp(Button, Shift, X, Y);
    if (!FDoc)
        return;
    TDocSelection& sel = *FDoc->Selection;
    // A selection that ends on a line break is drawn back to the end of the text before it. The
    // end position is one past the last character: a text whose last character is 14 gives 15.
    if (!sel.Empty() && sel.RealEndElement() && sel.RealEndElement()->IsLineBreak()) {
        TElement* prev = sel.RealEndElement()->PreviousLineElement();
        if (prev && prev->IsText() && !prev->IsLineBreak()) {
            const int32_t endPos = prev->LastChar() + 1;
            // In a selection made backwards the later end is kept as the start, so that is the
            // side to change.
            if (sel.Inverted()) {
                sel.SetStartElement(prev);
                sel.StartPos = endPos;
            } else {
                sel.SetEndElement(prev);
                sel.EndPos = endPos;
            }
        }
    }
    TableDrawMode = false;
    fTableDrawElement.Set(nullptr);
    if (auto* table = dynamic_cast<TTableElement*>(FDoc->ActiveTable); table && !fReadOnly) {
        // A mark below zero means none. The step is recorded before the row or column goes in, and
        // a row mark wins if both are set.
        if (table->AddRowMark >= 0 || table->AddColMark >= 0) {
            DocChanged(table, eopOther);
            if (table->AddRowMark >= 0)
                table->InsertRow(table->AddRowMark, u"\u00A0");
            else
                table->InsertCol(table->AddColMark, u"\u00A0", u"100");
            Refresh(true);
        }
    }
    if (fCurrent) {
        TextStyle.Assign(fCurrent);
        LastStyle.Assign(fCurrent);
        DoCaretMoved();
    }
    // The format painter's format goes to the selection just made.
    if (!sel.Empty() && !FFormatPainter.empty() && !fReadOnly) {
        // The painter's format is used once: it is cleared after it is applied, so the next
        // selection keeps its own look.
        DocChanged(editdetail::BlockAround(sel.TopElement()), eopOther);
        sel.SaveSelection();
        SetSelectionCSS(FFormatPainter);
        sel.RestoreSelection();
        FFormatPainter.clear();
        Repaint();
    }
    ShowToolbarsAfterMouseUp(X, Y, Shift.Contains(plat::ssDouble));
}

void THtmlEditor::ShowToolbarsAfterMouseUp(int X, int Y, bool Double)
{
    if (!FDoc)
        return;
    const bool offer = fEditorOptions.Contains(eoSelectionToolbar) && !fReadOnly;
    // With nothing selected, a replaced element other than a formula gets the toolbar, and
    // elsewhere a single click offers spelling suggestions.
    if (FDoc->Selection->Empty()) {
        if (fCurrent && fCurrent->IsReplacedElement() && fCurrent->Tag() != u"math") {
            if (fToolbars)
                fToolbars->FreeFloating();
            if (!offer)
                return;
            // Beside the element, or before it when the view ends right of it.
            const plat::TRectF r = fCurrent->GetBoundingClientRect();
            const float w = r.Right - r.Left;
            int x = int(std::lround(r.Right + 5)), y = int(std::lround(r.Top));
            // In a view 1000 wide, an element from 750 to 950 gives x 955, too near the edge, so x
            // becomes 755. The toolbar then goes 50 above the element's top, or below the element
            // if there is no room: a top of 30 and a height of 120 give 150.
            if (x + 100 > ClientWidth()) {
                y = y - 50 > 0 ? y - 50 : y + int(std::lround(r.Bottom - r.Top));
                x -= int(std::lround(w));
            }
            ShowSelectionToolbar(x, std::max(y, 0), 1.0f);
        } else if (!Double)
            ShowSpellcheckerSuggestions();
        return;
    }
    if (fToolbars)
        fToolbars->FreeFloating();
    if (offer)
        ShowSelectionToolbar(X, Y, 1.0f);
}

// Settles the float side from the drop point and then moves the element in the tree. In a document
// 1000 wide a left float turns right past 700 and a right float turns left before 333; other
// elements change side only past 980 or before 20.
void THtmlEditor::DoElementDragEnd(TElement* E, plat::TPoint Point)
{
    if (fReadOnly || !E || !E->BaseStyle() || !FDoc)
        return;
    const float w = float(FDoc->DocumentWidth);
    const TFloat f = E->BaseStyle()->Float();
    plat::String decl;
    if ((f == fLeft && float(Point.X) > 0.7f * w) || float(Point.X) > w - 20)
        decl = u"float: right";
    else if ((f == fRight && float(Point.X) < w / 3) || Point.X < 20)
        decl = u"float: left";
    if (!decl.empty()) {
        // The new float is added behind the old declarations, where it wins over an earlier float
        // in the same attribute. The semicolon keeps the two apart.
        plat::String style = plat::Trim(E->GetAttribute(u"style"));
        if (!style.empty() && style.back() != u';')
            style += u';';
        E->SetSelfStyle(style + decl);
    }
    // The element moves to where it was dropped. The mouse-up recorded the
    // step of the whole drag already.
    const TElementPosition pos = E->BaseStyle()->Position();
    TElement* to = nullptr;
    int32_t at = 0;
    // Elements with relative or absolute position keep their place in the tree, as the target
    // stays null.
    if (pos != epRelative && pos != epAbsolute)
        FDoc->GetNearestElement(Point.X, Point.Y, to, at);
    // An element cannot move into itself or its own descendants, and the body is no target.
    if (to && to != E && to != FDoc->Body() && !editdetail::IsInside(E, to)) {
        const bool was = DisableHistory;
        DisableHistory = true;
        bool moveCaret = false;
        try {
            InsertElementTo(E, to, at, moveCaret);
        } catch (...) {
            DisableHistory = was;
            throw;
        }
        DisableHistory = was;
    }
    Refresh(true);
}

namespace {

// The element's style attribute declares the property (a sized box keeps
// its size there).
bool StyleDeclares(TElement* E, plat::StringView Name)
{
    const plat::String style = plat::LowerCase(E->GetAttribute(u"style"));
    for (size_t at = style.find(Name); at != plat::String::npos; at = style.find(Name, at + 1)) {
        // The name has to stand alone: in "max-width: 9px" the character before "width" is a
        // hyphen, so it does not count. Spaces before the colon are allowed. Name must be in lower
        // case, as the style text is.
        const bool startsName = at == 0 || style[at - 1] == u';' || style[at - 1] == u' ';
        size_t after = at + Name.size();
        while (after < style.size() && style[after] == u' ')
            ++after;
        if (startsName && after < style.size() && style[after] == u':')
            return true;
    }
    return false;
}

} // namespace

// Drops the width or height attribute of an img or svg once the size is held by the user size or
// the style, so that it is not kept twice. The two are judged apart: a style with just a width
// leaves the height attribute.
void THtmlEditor::DoElementResizeEnd(TElement* E)
{
    if (!E || (E->Tag() != u"img" && E->Tag() != u"svg"))
        return;
    TQzAttributes* a = E->Attributes();
    if (!a)
        return;
    if (E->UserWidth() > 0 || StyleDeclares(E, u"width"))
        a->ClearAttr(u"width");
    if (E->UserHeight() > 0 || StyleDeclares(E, u"height"))
        a->ClearAttr(u"height");
}

void THtmlEditor::Paint(const std::vector<plat::TRect>& Dirty)
{
    TQzPanel::Paint(Dirty);
    // After a paint the remembered drag cursor rectangle is set to a place outside the view.
    fLastDragCursorPos = plat::TRect(-1, -1, -1, -1);
}

void THtmlEditor::Scroll(float DX, float DY, bool AUpdateScrollBars)
{
    // The offsets are negated, so the difference is how far the content moved. At scale 1,
    // scrolling from 0 to 40 gives -40, and a caret at 100 moves to 60.
    const int ox = -ScaleToDocument(float(OffsetX)), oy = -ScaleToDocument(float(OffsetY));
    TQzPanel::Scroll(DX, DY, AUpdateScrollBars);
    if (!FDoc)
        return;
    const int nx = -ScaleToDocument(float(OffsetX)), ny = -ScaleToDocument(float(OffsetY));
    if (nx == ox && ny == oy)
        return;
    // The suggestions stay beside their word.
    if (fToolbars && FWindow && ny != oy)
        fToolbars->MoveSpellToolbar(ScaleToScreen(float(ny - oy)), FWindow->ClientToScreen({ 0, 0 }).Y);
    // The toolbar above has moved already; the caret is left to the code that set the flag.
    if (fCaretDisabled)
        return;
    Caret.X += nx - ox;
    Caret.Y += ny - oy;
    if (HasFocus() && fEditorOptions.Contains(eoCaretVisible))
        PlaceSystemCaret();
}

} // namespace qz

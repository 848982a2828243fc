// The keyboard side: the shortcut map of key-down, the keys of key-press,
// focus and the platform caret. Rows whose commands belong to formatting,
// the clipboard and spelling are not bound here: the keys do nothing until
// those commands exist.

#include <algorithm>

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/htmleditor.h"

namespace qz {

namespace {

// The host reports the side of a modifier key (LShift .. RMenu) where it
// knows it, the plain key (Shift, Control, Menu) where it does not: the
// rows of the key table take both.
bool IsShiftKey(uint16_t K)
{
    return plat::vk::PlainKey(K) == plat::vk::Shift;
}

bool IsControlKey(uint16_t K)
{
    return plat::vk::PlainKey(K) == plat::vk::Control;
}

} // namespace

void THtmlEditor::BindWindow()
{
    // The base class binds first, and an event assigned below replaces whatever handler it had.
    // The handlers capture a bare this, so the window must not raise events once the editor is
    // gone.
    TQzPanel::BindWindow();
    plat::THostWindowEvents& e = FWindow->Events;
    e.OnKeyUp = [this](plat::IHostWindow&, uint16_t& k, plat::TShiftState s) { KeyUp(k, s); };
    e.OnKeyPress = [this](plat::IHostWindow&, char16_t& k) { KeyPress(k); };
    e.OnFocusIn = [this](plat::IHostWindow&) { DoEnter(); };
    e.OnFocusOut = [this](plat::IHostWindow&) { DoExit(); };
    // The layout is redone first, since the caret and the toolbar take their places from it.
    e.OnResize = [this](plat::IHostWindow&) {
        Resize();
        UpdateCaretPosition();
        UpdateContextToolbar();
    };
    e.OnImeStartComposition = [this](plat::IHostWindow&) { ImeStartComposition(); };
    e.OnImeComposition = [this](plat::IHostWindow&, const plat::String& p, int c) { ImeComposition(p, c); };
    e.OnImeResult = [this](plat::IHostWindow&, const plat::String& t) { ImeResult(t); };
    e.OnImeEndComposition = [this](plat::IHostWindow&) { ImeEndComposition(); };
    FWindow->SetWantsKeys(WantTabs, WantReturns);
    BindDropTarget();
}

void THtmlEditor::KeyDown(uint16_t& Key, plat::TShiftState Shift)
{
    // Key is passed by reference, and setting it to 0 marks it as used. The base class may do so,
    // and then none of the rows below runs. Rows that also have to stop the character of the same
    // key from being typed set it to 0 themselves.
    fLastShiftState = Shift;
    TQzPanel::KeyDown(Key, Shift);
    if (Key == 0)
        return;
    const bool ctrl = Shift.Contains(plat::ssCtrl), alt = Shift.Contains(plat::ssAlt),
               shift = Shift.Contains(plat::ssShift);
    // Ctrl+Shift pressed alone sets the direction of the caret's block when
    // it is released; any other key on the way (a Ctrl+Shift shortcut)
    // cancels that.
    if ((IsShiftKey(Key) && ctrl) || (IsControlKey(Key) && shift)) {
        fDirectionPending = true;
        // A Shift of no known side counts as the left one.
        fDirectionLeft = Key == plat::vk::LShift || FHost.KeyPressed(plat::vk::LShift)
            || (Key != plat::vk::RShift && !FHost.KeyPressed(plat::vk::RShift));
        return;
    }
    if (!IsShiftKey(Key) && !IsControlKey(Key))
        fDirectionPending = false;
    switch (Key) {
    // F1 + 6 is F7, so Alt+F7 goes to the next misspelled word.
    case plat::vk::F1 + 6:
        if (alt && !ctrl && !shift) {
            Key = 0;
            ShowNextMisspelledWord();
        }
        break;
    case plat::vk::Prior:
        // In each of the navigation rows the selection anchor is settled before the caret moves.
        // Afterwards the position from which Shift extends the selection would be lost.
        UpdateSelectionAnchor(Shift);
        CaretPageUp();
        break;
    case plat::vk::Next:
        UpdateSelectionAnchor(Shift);
        CaretPageDown();
        break;
    case plat::vk::End:
        UpdateSelectionAnchor(Shift);
        if (ctrl)
            CaretEnd();
        else if (!alt)
            CaretLineEnd();
        else
            CaretLastCell();
        break;
    case plat::vk::Home:
        UpdateSelectionAnchor(Shift);
        if (ctrl)
            CaretStart();
        else if (!alt)
            CaretLineStart();
        else
            CaretFirstCell();
        break;
    case plat::vk::Left:
        UpdateSelectionAnchor(Shift);
        if (ctrl)
            CaretPreviousWord();
        else
            CaretPrevious();
        break;
    case plat::vk::Up:
        UpdateSelectionAnchor(Shift);
        if (ctrl)
            CaretParaStart();
        else
            CaretUp();
        break;
    case plat::vk::Right:
        UpdateSelectionAnchor(Shift);
        if (ctrl)
            CaretNextWord();
        else
            CaretNext();
        break;
    case plat::vk::Down:
        UpdateSelectionAnchor(Shift);
        if (ctrl)
            CaretParaEnd();
        else
            CaretDown();
        break;
    case plat::vk::Insert:
        // Copying changes nothing, so it works in a read-only page; pasting needs CanEdit.
        if (ctrl)
            CopySelectiontoClipboard();
        else if (shift && CanEdit())
            PastefromClipboard();
        break;
    case plat::vk::Delete:
        // Shift+Delete is the older shortcut for cutting and has to be tested before plain
        // deletion.
        if (CanEdit() && shift) {
            CutSelectiontoClipboard();
        } else if (CanEdit()) {
            if (Selected())
                DeleteSelection();
            else if (fCurrent)
                DeleteChar(fCurrent, Caret.CurrentChar);
            UpdateCaret();
        }
        break;
    case plat::vk::Space:
        if (ctrl && shift && CanEdit()) {
            // U+00A0 is the no-break space. The key is spent, or an ordinary space could follow
            // it.
            TypeSymbol(0xA0);
            Key = 0;
        }
        break;
    case u'C':
    case u'R':
    case u'T':
        // Ctrl+Alt (never AltGr, which adds neither) types the sign; the
        // key is spent so that nothing else types it.
        if (ctrl && alt && CanEdit()) {
            TypeSymbol(Key == u'C' ? 0x00A9 : Key == u'R' ? 0x00AE : 0x2122);
            Key = 0;
        } else if (Key == u'C' && ctrl && !alt) {
            CopySelectiontoClipboard();
        } else if (Key == u'R' && ctrl && CanEdit()) {
            SetAlignment(u"right");
        }
        break;
    case u'E':
    case u'L':
        if (CanEdit() && ctrl && !alt)
            SetAlignment(Key == u'E' ? u"center" : u"left");
        break;
    case u'1':
    case u'2':
    case u'3':
    case u'4':
    case u'5':
        if (!CanEdit() || !ctrl)
            break;
        // With Alt the digit is the heading level, so "3" gives 3. Without it, 1, 2 and 5 set
        // single, double and one-and-a-half line height, while 3 and 4 do nothing.
        if (alt) {
            SetHeaderLevel(Key - u'0');
            Key = 0;
        } else if (Key == u'1' || Key == u'2' || Key == u'5') {
            SetLineHeight(Key == u'1' ? u"100%" : Key == u'2' ? u"200%" : u"150%");
        }
        break;
    case u'M':
        if (CanEdit() && ctrl && !alt) {
            if (shift)
                DecreaseIdent();
            else
                IncreaseIdent();
            // Ctrl+M otherwise arrives as the character 13, which KeyPress treats as Enter and
            // would break the paragraph.
            Key = 0;
        }
        break;
    case u'V':
        if (CanEdit() && ctrl && !alt)
            PastefromClipboard();
        break;
    case u'X':
        if (CanEdit() && ctrl && !alt && Selected())
            CutSelectiontoClipboard();
        break;
    case u'K':
        if (CanEdit() && ctrl && shift && !alt)
            TextStyle.SetTextTransform(cttLowerCase);
        break;
    case plat::vk::OemMinus:
        if (ctrl && CanEdit()) {
            // U+2014 is the em dash, with Alt; U+2013 is the en dash, without it.
            TypeSymbol(alt ? 0x2014 : 0x2013);
            Key = 0;
        }
        break;
    case plat::vk::OemPeriod:
        if (ctrl && alt && CanEdit()) {
            TypeSymbol(0x2026);
            Key = 0;
        }
        break;
    case u'0':
        // Zooming does not touch the document, so the scale keys do not ask for CanEdit.
        if (ctrl)
            SetScale(100);
        break;
    case u'A':
        if (ctrl && !shift && !alt)
            SelectAllByKey();
        else if (CanEdit() && ctrl && shift && !alt)
            TextStyle.SetTextTransform(cttUpperCase);
        break;
    case u'Z':
        if (CanEdit() && ctrl && !alt)
            Undo();
        break;
    case u'B':
        if (CanEdit() && ctrl && !alt)
            TextStyle.SetBold(!TextStyle.fBold);
        break;
    case u'I':
        if (CanEdit() && ctrl && !alt) {
            TextStyle.SetItalic(!TextStyle.fItalic);
            // Ctrl+I types a tab character otherwise.
            Key = 0;
        }
        break;
    case u'U':
        if (CanEdit() && ctrl && !alt)
            TextStyle.SetUnderline(!TextStyle.fUnderline);
        break;
    case plat::vk::OemPlus:
        if (CanEdit() && ctrl && !alt) {
            if (shift)
                TextStyle.SetSuperscript(!TextStyle.fSuperscript);
            else
                TextStyle.SetSubscript(!TextStyle.fSubscript);
        }
        break;
    case plat::vk::Add:
        if (ctrl)
            SetScale(Scale() + 10);
        break;
    case plat::vk::Subtract:
        // Only Ctrl by itself zooms out, because Ctrl+Alt with this key types a dash below. The
        // scale does not go under 10: from 15 it goes to 10, not 5.
        if (Shift == plat::TShiftState { plat::ssCtrl })
            SetScale(std::max(Scale() - 10, 10));
        // The keypad's minus types the dashes too (the "-" it would type
        // with Shift is not typed again: see KeyPress).
        if (CanEdit() && ((ctrl && alt) || shift)) {
            TypeSymbol(ctrl && alt ? 0x2014 : 0x2013);
            Key = 0;
        }
        break;
    default:
        break;
    }
}

void THtmlEditor::TypeSymbol(char16_t C)
{
    // Typed with Shift held, the character would start a selection.
    ShiftElement = nullptr;
    AddChar(C);
    ShiftElement = nullptr;
}

void THtmlEditor::SelectAllByKey()
{
    // The old value is kept rather than assuming false, and it is put back on an exception too, so
    // a caller that had already disabled the caret finds it unchanged. The trip to the end makes
    // TextStyle reflect the text there before everything is selected.
    const bool was = fCaretDisabled;
    fCaretDisabled = true;
    try {
        CaretEnd();
        if (fCurrent)
            TextStyle.Assign(fCurrent);
    } catch (...) {
        fCaretDisabled = was;
        throw;
    }
    fCaretDisabled = was;
    SelectAll();
}

void THtmlEditor::KeyUp(uint16_t& Key, plat::TShiftState Shift)
{
    fLastShiftState = Shift;
    if (OnKeyUp)
        OnKeyUp(this, Key, Shift);
    // The release of the first of the two modifiers applies the direction and clears the flag, so
    // the release of the second does nothing.
    if (fDirectionPending && (IsShiftKey(Key) || IsControlKey(Key))) {
        fDirectionPending = false;
        if (CanEdit() && fCurrent)
            ApplyDirection(fDirectionLeft);
    }
}

void THtmlEditor::ApplyDirection(bool Ltr)
{
    // A direction set on one item or cell would leave its neighbours behind, so it goes to the
    // whole list or table. For an item in a list inside a cell the list is taken and the table
    // left alone, since block is no longer the cell's content by then but the list itself.
    TElement* block = ElementCast(fCurrent->NearestBlockParent());
    if (block && block->Tag() == u"li")
        if (TElement* list = ElementCast(block->UpTo({ u"ul", u"ol" })))
            block = list;
    if (block && (block->Tag() == u"td" || block->Tag() == u"th"))
        if (TElement* table = ElementCast(block->UpTo(u"table")))
            block = table;
    // The document has no style of its own to write to, so without a real block nothing is changed
    // or recorded.
    if (!block || block == FDoc.get())
        return;
    DocChanged(block, eopOther);
    plat::String style = plat::Trim(block->GetAttribute(u"style"));
    // "color:red" becomes "color:red;direction:rtl"; without the semicolon the two declarations
    // would run together. The new one goes last, since in CSS a later declaration wins over an
    // equal earlier one.
    if (!style.empty() && style.back() != u';')
        style += u';';
    style += Ltr ? u"direction:ltr" : u"direction:rtl";
    block->SetSelfStyle(style);
    block->RefreshStyle();
    FDoc->Recalc();
    Repaint();
    UpdateCaretPosition();
}

void THtmlEditor::KeyPress(char16_t& Key)
{
    // The handler gets the key by reference and can set it to 0 to stop the editor from acting on
    // it.
    if (OnKeyPress)
        OnKeyPress(this, Key);
    if (Key == 0)
        return;
    // Without a caret one is placed at the start; if the document offers no place for it, the key
    // is dropped.
    if (!fCurrent)
        CaretStart();
    if (!fCurrent)
        return;
    // The event brings no modifier state, so it is asked from the host.
    const bool ctrl = FHost.KeyPressed(plat::vk::Control), shift = FHost.KeyPressed(plat::vk::Shift);
    // The left Alt (a plain Alt counts as it), not AltGr: the key is a
    // shortcut's, not a character to type.
    const bool leftAlt = FHost.KeyPressed(plat::vk::LMenu)
        || (FHost.KeyPressed(plat::vk::Menu) && !FHost.KeyPressed(plat::vk::RMenu));
    // A "-" that comes while Shift is held is taken for the keypad's, whose dash KeyDown has
    // already typed.
    if (Key == u'-' && shift)
        return;
    switch (Key) {
    case 9: {
        // A pending word completion goes before moving between table cells, so Tab inside a cell
        // completes first. A tail of "ple" adds "ple " with the space. If the place cannot be
        // edited, the Tab does nothing.
        if (!FPredictedTail.empty() && !ctrl && !shift) {
            if (CanEdit() && CanEditElement(fCurrent)) {
                // A step of its own: undo takes back the completion only.
                DocChanged(fCurrent->Parent(), eopOther);
                AddString(FPredictedTail + u' ');
                UpdateCaret();
                UpdateWordPrediction();
                Repaint();
            }
            break;
        }
        TElement* cell = ElementCast(fCurrent->UpTo({ u"td", u"th" }));
        if (cell && !ctrl) {
            if (shift) {
                // Shift means backwards here, not selecting, so the anchor and the selection are
                // dropped before the caret moves.
                ShiftElement = nullptr;
                if (FDoc)
                    FDoc->Selection->Clear();
                CaretPreviousCell();
            } else
                CaretNextCell();
        }
        break;
    }
    case 13:
        if (CanEdit())
            KeyEnter();
        break;
    case 8:
        if (CanEdit()) {
            if (Selected())
                DeleteSelection();
            else
                DeletePreviousChar();
        }
        break;
    // Windows sends Ctrl+Backspace as the character 127, apart from the plain Backspace above.
    case 127:
        if (CanEdit())
            DeletePreviousWord();
        break;
    case 27:
        HideAllToolbars();
        // Escape also ends table drawing; the cursor is reset both on the control and in the
        // document, which keeps a default of its own.
        if (TableDrawMode) {
            TableDrawMode = false;
            SetCursor(plat::crIBeam);
            if (FDoc)
                FDoc->DefaultCursor = plat::crIBeam;
        }
        break;
    default:
        // Printable characters are typed; the other control characters
        // are commands of their own.
        if (Key >= 32 && !ctrl && !leftAlt && CanEdit())
            AddChar(Key);
        break;
    }
}

void THtmlEditor::DoEnter()
{
    // Set again on each focus, so that a change to WantTabs or WantReturns since the window was
    // bound takes effect.
    if (FWindow)
        FWindow->SetWantsKeys(WantTabs, WantReturns);
    if (FDoc)
        FDoc->ForceFullRepaint = ContextToolbar() != nullptr;
    CreateEditorCaret();
    if (!fCurrent && fEditorOptions.Contains(eoCaretVisible) && FDoc)
        CaretStart();
}

void THtmlEditor::DoExit()
{
    if (fCaretVisible)
        ShowEditorCaret(false);
    // The page keeps no pending text while another window works; a
    // composition that goes on shows its next pre-edit again.
    if (fPreeditShown) {
        WithdrawImePreedit();
        Repaint();
    }
    // The docked toolbar shows only while the editor has the focus.
    if (ContextToolbar())
        Repaint();
    if (FDoc)
        FDoc->ForceFullRepaint = false;
    // ImeEndComposition reads this flag, so a composition that ends after the focus has gone does
    // not bring the caret back.
    fCaretVisible = false;
}

void THtmlEditor::CreateEditorCaret()
{
    if (!fEditorOptions.Contains(eoCaretVisible) || !FWindow)
        return;
    // A small caret height at a low scale can round to 0, so the height is kept at one pixel or
    // more.
    FWindow->CreateCaret(1, std::max(1, ScaleToScreen(float(Caret.Height))));
    ShowEditorCaret(true);
    fCaretVisible = true;
}

void THtmlEditor::ShowEditorCaret(bool Show)
{
    if (!FWindow)
        return;
    if (!Show) {
        FWindow->HideCaret();
        return;
    }
    // Without the focus or while hidden nothing is shown, although CreateEditorCaret still records
    // the caret as visible.
    if (HasFocus() && FVisible) {
        FWindow->SetCaretPos(ScaleToScreen(float(Caret.X - 1)), ScaleToScreen(float(Caret.Y)));
        FWindow->ShowCaret();
    }
}

void THtmlEditor::PlaceSystemCaret()
{
    // ImeStartComposition hides the system caret; without this test, placing it during a
    // composition would show it again.
    if (!FWindow || fImeComposing)
        return;
    FWindow->SetCaretPos(ScaleToScreen(float(Caret.X)), ScaleToScreen(float(Caret.Y)));
    FWindow->ShowCaret();
}

// ---- Input method ----

void THtmlEditor::ImeStartComposition()
{
    fImeComposing = true;
    // The keys that started it (Ctrl+Shift+U) are the method's, not a
    // direction change on their release.
    fDirectionPending = false;
    if (FWindow) {
        FWindow->HideCaret();
        PlaceImeWindow();
    }
}

void THtmlEditor::ImeComposition(const plat::String& PreEdit, int Cursor)
{
    // The caret stays before the pre-edit, where the result goes.
    fIMEList = PreEdit;
    (void)Cursor;
    // Each call brings the whole pre-edit: ShowImePreedit takes the previous one out first, and an
    // empty text only removes it. The method's window is placed afterwards, when the layout has
    // settled.
    ShowImePreedit(PreEdit);
    PlaceImeWindow();
}

void THtmlEditor::ImeResult(const plat::String& Text)
{
    // The text ends at the first null character, so "ab\0c" gives "ab". With none, find returns
    // npos and the whole text is kept.
    plat::String s = Text.substr(0, Text.find(u'\0'));
    fIMEList.clear();
    // The pre-edit goes before anything else, even for an empty result or a read-only page. This
    // joins a text that was cut for it and maps the caret back; otherwise the undo step and the
    // insertion would work on the pieces.
    WithdrawImePreedit();
    if (fReadOnly || s.empty() || !FDoc)
        return;
    if (!fCurrent)
        CaretStart();
    // A line break has no characters to insert into, so AddString puts the result in, as a step
    // that is not typing.
    if (fCurrent && fCurrent->IsLineBreak() && CanEditElement(fCurrent)) {
        DocChanged(fCurrent->Parent(), eopOther);
        AddString(s);
        UpdateCaret();
        Repaint();
        PlaceImeWindow();
        return;
    }
    // On any other element that holds no editable text the result is dropped.
    if (!CurrentIsText() || fCurrent->IsLineBreak() || !CanEditElement(fCurrent)) {
        PlaceImeWindow();
        return;
    }
    TTextElement* t = CurrentText();
    DocChanged(t->Parent(), eopTyping);
    if (TrackChanges && !IsInAddedChange(t)) {
        // Tracked, the result goes into an added mark of its own.
        AddString(s);
        UpdateCaret();
        PlaceImeWindow();
        return;
    }
    plat::String content = t->Content();
    // Positions count from 1, offsets from 0. With "abcd", the caret at 3 and the result "xy", at
    // is 2, the text becomes "abxycd" and the caret moves to 5, still before the "c". The clamp
    // keeps a caret outside the text from giving an invalid offset.
    const size_t at = size_t(std::clamp(Caret.CurrentChar - 1, 0, int(content.size())));
    content.insert(at, s);
    t->SetAndPrepareContent(content);
    Caret.CurrentChar += int(s.size());
    if (TElement* p = t->Parent())
        p->RefreshStyle();
    FDoc->Recalc();
    UpdateCaret();
    Repaint();
    PlaceImeWindow();
}

void THtmlEditor::ImeEndComposition()
{
    // The flag falls before the pre-edit is withdrawn, so caret updates from there on may show the
    // system caret again.
    fImeComposing = false;
    fIMEList.clear();
    // After a result the pre-edit is already gone; this takes out one whose composition ended
    // without a result.
    if (fPreeditShown) {
        WithdrawImePreedit();
        Repaint();
    }
    if (HasFocus() && fCaretVisible)
        ShowEditorCaret(true);
}

void THtmlEditor::PlaceImeWindow()
{
    // The rectangle is the caret's own, one unit wide and as tall as the caret, so the input
    // method can place its window by the current line.
    if (FWindow)
        FWindow->SetImeCaretRect(plat::TRect(ScaleToScreen(float(Caret.X)), ScaleToScreen(float(Caret.Y)),
            ScaleToScreen(float(Caret.X + 1)), ScaleToScreen(float(Caret.Y + Caret.Height))));
}

} // namespace qz

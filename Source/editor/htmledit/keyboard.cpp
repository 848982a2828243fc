// The keyboard side: the shortcut map of key-down, the keys of key-press,
// focus and the platform caret. Rows whose commands belong to typing,
// deleting, formatting, the clipboard and spelling are not bound here: the
// keys do nothing until those commands exist.

#include <algorithm>

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/htmleditor.h"

namespace qz {

namespace {

constexpr uint16_t vkLShift = 160, vkRShift = 161, vkLControl = 162, vkRControl = 163;

bool IsShiftKey(uint16_t K)
{
    return K == plat::vk::Shift || K == vkLShift || K == vkRShift;
}

bool IsControlKey(uint16_t K)
{
    return K == plat::vk::Control || K == vkLControl || K == vkRControl;
}

} // namespace

void THtmlEditor::BindWindow()
{
    TQzPanel::BindWindow();
    plat::THostWindowEvents& e = FWindow->Events;
    e.OnKeyUp = [this](plat::IHostWindow&, uint16_t& k, plat::TShiftState s) { KeyUp(k, s); };
    e.OnKeyPress = [this](plat::IHostWindow&, char16_t& k) { KeyPress(k); };
    e.OnFocusIn = [this](plat::IHostWindow&) { DoEnter(); };
    e.OnFocusOut = [this](plat::IHostWindow&) { DoExit(); };
    e.OnImeStartComposition = [this](plat::IHostWindow&) { ImeStartComposition(); };
    e.OnImeComposition = [this](plat::IHostWindow&, const plat::String& p, int c) { ImeComposition(p, c); };
    e.OnImeResult = [this](plat::IHostWindow&, const plat::String& t) { ImeResult(t); };
    e.OnImeEndComposition = [this](plat::IHostWindow&) { ImeEndComposition(); };
    FWindow->SetWantsKeys(WantTabs, WantReturns);
}

void THtmlEditor::KeyDown(uint16_t& Key, plat::TShiftState Shift)
{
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
        fDirectionLeft = Key == vkLShift || FHost.KeyPressed(vkLShift) || (Key == plat::vk::Shift && !FHost.KeyPressed(vkRShift));
        return;
    }
    if (!IsShiftKey(Key) && !IsControlKey(Key))
        fDirectionPending = false;
    switch (Key) {
    case plat::vk::Prior:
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
    case plat::vk::Delete:
        if (CanEdit() && !shift) {
            if (Selected())
                DeleteSelection();
            else if (fCurrent)
                DeleteChar(fCurrent, Caret.CurrentChar);
            UpdateCaret();
        }
        break;
    case u'0':
        if (ctrl)
            SetScale(100);
        break;
    case u'A':
        if (ctrl && !shift && !alt)
            SelectAllByKey();
        break;
    case u'Z':
        if (CanEdit() && ctrl && !alt)
            Undo();
        break;
    case plat::vk::Add:
        if (ctrl)
            SetScale(Scale() + 10);
        break;
    case plat::vk::Subtract:
        if (Shift == plat::TShiftState { plat::ssCtrl })
            SetScale(std::max(Scale() - 10, 10));
        break;
    default:
        break;
    }
}

void THtmlEditor::SelectAllByKey()
{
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
    if (fDirectionPending && (IsShiftKey(Key) || IsControlKey(Key))) {
        fDirectionPending = false;
        if (CanEdit() && fCurrent)
            ApplyDirection(fDirectionLeft);
    }
}

void THtmlEditor::ApplyDirection(bool Ltr)
{
    TElement* block = ElementCast(fCurrent->NearestBlockParent());
    if (block && block->Tag() == u"li")
        if (TElement* list = ElementCast(block->UpTo({ u"ul", u"ol" })))
            block = list;
    if (block && (block->Tag() == u"td" || block->Tag() == u"th"))
        if (TElement* table = ElementCast(block->UpTo(u"table")))
            block = table;
    if (!block || block == FDoc.get())
        return;
    DocChanged(block, eopOther);
    plat::String style = plat::Trim(block->GetAttribute(u"style"));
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
    if (OnKeyPress)
        OnKeyPress(this, Key);
    if (Key == 0)
        return;
    if (!fCurrent)
        CaretStart();
    if (!fCurrent)
        return;
    const bool ctrl = FHost.KeyPressed(plat::vk::Control), shift = FHost.KeyPressed(plat::vk::Shift);
    if (Key == u'-' && shift)
        return;
    switch (Key) {
    case 9: {
        TElement* cell = ElementCast(fCurrent->UpTo({ u"td", u"th" }));
        if (cell && !ctrl) {
            if (shift) {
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
    case 127:
        if (CanEdit())
            DeletePreviousWord();
        break;
    case 27:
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
        if (Key >= 32 && !ctrl && CanEdit())
            AddChar(Key);
        break;
    }
}

void THtmlEditor::DoEnter()
{
    if (FWindow)
        FWindow->SetWantsKeys(WantTabs, WantReturns);
    if (FDoc)
        FDoc->ForceFullRepaint = false;
    CreateEditorCaret();
    if (!fCurrent && fEditorOptions.Contains(eoCaretVisible) && FDoc)
        CaretStart();
}

void THtmlEditor::DoExit()
{
    if (fCaretVisible)
        ShowEditorCaret(false);
    if (FDoc)
        FDoc->ForceFullRepaint = false;
    fCaretVisible = false;
}

void THtmlEditor::CreateEditorCaret()
{
    if (!fEditorOptions.Contains(eoCaretVisible) || !FWindow)
        return;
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
    if (HasFocus() && FVisible) {
        FWindow->SetCaretPos(ScaleToScreen(float(Caret.X - 1)), ScaleToScreen(float(Caret.Y)));
        FWindow->ShowCaret();
    }
}

void THtmlEditor::PlaceSystemCaret()
{
    if (!FWindow || fImeComposing)
        return;
    FWindow->SetCaretPos(ScaleToScreen(float(Caret.X)), ScaleToScreen(float(Caret.Y)));
    FWindow->ShowCaret();
}

// ---- Input method ----

void THtmlEditor::ImeStartComposition()
{
    fImeComposing = true;
    if (FWindow) {
        FWindow->HideCaret();
        PlaceImeWindow();
    }
}

void THtmlEditor::ImeComposition(const plat::String& PreEdit, int Cursor)
{
    // The input method shows its pre-edit text in its own window at the
    // caret; the document changes only with the result.
    fIMEList = PreEdit;
    (void)Cursor;
    PlaceImeWindow();
}

void THtmlEditor::ImeResult(const plat::String& Text)
{
    plat::String s = Text.substr(0, Text.find(u'\0'));
    fIMEList.clear();
    if (fReadOnly || s.empty() || !FDoc)
        return;
    if (!fCurrent)
        CaretStart();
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
    fImeComposing = false;
    fIMEList.clear();
    if (HasFocus() && fCaretVisible)
        ShowEditorCaret(true);
}

void THtmlEditor::PlaceImeWindow()
{
    if (FWindow)
        FWindow->SetImeCaretRect(plat::TRect(ScaleToScreen(float(Caret.X)), ScaleToScreen(float(Caret.Y)),
            ScaleToScreen(float(Caret.X + 1)), ScaleToScreen(float(Caret.Y + Caret.Height))));
}

} // namespace qz

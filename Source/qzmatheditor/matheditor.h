#pragma once
// The equation editor: a child window that edits one MathML formula in
// place. It paints the formula with the host's text caret, takes keys and
// clicks, keeps undo and redo snapshots of the whole formula, pastes
// MathML from the clipboard and carries a toolbar of formula parts along
// its bottom edge. It knows nothing of HTML documents: whoever opens it
// hands it the formula's markup and takes Doc's markup back.

#include <deque>
#include <memory>

#include "htmlpanel/control.h"
#include "qzmathml/mathdocument.h"

namespace qz {

class TQzEditContextPanel;

struct TQzMathEditorState {
    plat::String XML;
    // The caret's place over the whole formula; 0 without a caret.
    int CaretPos = 0;
};

class TQzMathEditor : public TQzControl {
public:
    // Host nil: the process's window host.
    explicit TQzMathEditor(plat::IWindowHost* AHost = nullptr);
    ~TQzMathEditor() override;

    // The toolbar comes with the window.
    void SetParent(plat::IHostWindow* Parent) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    const plat::String& MathML() const { return FMathML; }
    // Builds the formula from the text before it lets the old one go: text
    // that is no XML raises EQzXML and leaves formula and text as they were.
    void SetMathML(const plat::String& Value);
    TMathDocument* Doc() const { return FDoc.get(); }
    // The formula's markup as a host stores it back: the math element's
    // content; empty without a formula.
    plat::String InnerCode() const;

    TMathElement* Current() const { return FDoc ? FDoc->Caret.Element : nullptr; }
    int CurrentChar() const { return FDoc ? FDoc->Caret.CharPos : 0; }

    // ---- Caret ----
    void CaretLineStart();
    void CaretLineEnd();
    void CaretNext();
    void CaretPrevious();
    void CaretUp();
    void CaretDown();
    void CarettoStartOf(TMathElement* M);
    void CarettoElement(TMathElement* M, int CaretPos);
    void UpdateCaret();
    void PlaceCaret();

    // ---- Editing: each one undo step ----
    void InsertChar(char16_t C);
    void DeleteCurrentChar();
    void DeletePreviousChar();
    // A formula part (MathML) at the caret; nothing without a caret.
    void InsertTemplate(const plat::String& XML);
    // Text at the caret; nothing without a caret.
    void InsertText(const plat::String& Text);
    void PastefromClipboard();
    // The formula has no selection: these do nothing.
    void CopySelectiontoClipboard() { }
    void DeleteSelection() { }

    // ---- Undo and redo ----
    // At most this many snapshots each way; the oldest go first.
    static constexpr size_t MaxStates = 200;
    void PushState(bool ClearRedo);
    void PopState();
    void Undo() { PopState(); }
    void Redo();
    void LoadState(const TQzMathEditorState& State);
    const std::deque<TQzMathEditorState>& StateStack() const { return FStateStack; }
    const std::deque<TQzMathEditorState>& RedoStack() const { return FRedoStack; }

    TQzEditContextPanel* ToolBar() const { return FToolBar.get(); }
    // The height the toolbar takes at the bottom (0 without one).
    int ToolBarHeight() const;

    void KeyDown(uint16_t& Key, plat::TShiftState Shift) override;
    void KeyPress(char16_t& Key) override;
    void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;

    // When false no key changes the formula; caret keys still work.
    bool CanEdit = true;
    // Runs after every change of the formula (edits, undo, redo, paste).
    TNotifyEvent OnChange;
    // Escape or Alt+F7: the user is done with the formula. The handler
    // must not free the editor while it runs (it is inside its key event).
    TNotifyEvent OnFinish;

protected:
    void Paint(TQzBitmapDX& Target) override;

private:
    std::unique_ptr<TMathDocument> NewDocument(const plat::String& XML, TQzCanvasClass Layout) const;
    TQzMathEditorState Snapshot() const;
    void Changed();
    void PlaceToolBar();
    plat::String FMathML;
    std::unique_ptr<TMathDocument> FDoc;
    std::deque<TQzMathEditorState> FStateStack, FRedoStack;
    std::unique_ptr<TQzEditContextPanel> FToolBar;
    bool FCaretMade = false;
    int FCaretHeight = 0;
};

} // namespace qz

/*
 * Edits one MathML formula in place: keys, typed characters and clicks become caret moves or
 * changes to FDoc, which holds both the formula and its caret. An edit runs in a fixed order:
 * snapshot through PushState, change the document, UpdateCaret, then Changed, which repaints and
 * tells the host. Undo and redo keep no differences; they parse a stored snapshot into a new
 * document and swap it in. Setting, pasting and restoring a formula build the new document first
 * and replace FDoc last, so markup that fails to parse leaves the shown formula in place.
 */
#include "qzmatheditor/matheditor.h"

#include <cmath>

#include "qzcanvas/canvas/canvas.h"
#include "qzcanvasdx/bitmapdx.h"
#include "htmlpanel/panel.h"
#include "qzeditcontext/contextpanel.h"
#include "qzmathml/mathunit.h"
#include "qzmatheditor/mathitems.h"
#include "qzplatform/clipboard.h"
#include "qzxml/xmlnode.h"

namespace qz {

namespace {

// Given to each new document and again before each paint, so a colour set on the document in
// between does not last.
constexpr uint32_t FormulaColor = 0xFF303035;

bool Has(plat::TShiftState S, plat::TShiftStateItem F) { return S.Contains(F); }

} // namespace

TQzMathEditor::TQzMathEditor(plat::IWindowHost* AHost)
    : TQzControl(AHost)
{
    // Comes first, ahead of any TMathDocument this editor builds.
    QzMathMLEnsureStarted();
    FColor = 0xFFFFFFFF;
}

TQzMathEditor::~TQzMathEditor()
{
    // Set before the parts go, and the toolbar goes before the formula: it was built with a
    // pointer to this editor, so it must not outlive the state it can reach.
    FDestroying = true;
    FToolBar.reset();
    FDoc.reset();
}

void TQzMathEditor::SetParent(plat::IHostWindow* Parent)
{
    // The toolbar and the host caret belong to the old window. Dropping the toolbar and clearing
    // FCaretMade before the base class changes the window makes PlaceCaret create a fresh caret on
    // the new one. If no window results, the editor stays without a toolbar.
    FToolBar.reset();
    FCaretMade = false;
    TQzControl::SetParent(Parent);
    if (!FWindow)
        return;
    FWindow->SetWantsKeys(true, true);
    FToolBar = std::make_unique<TQzEditContextPanel>(this, nullptr, &FHost);
    FToolBar->Scale = 1.0f;
    // The items go in before the panel is shown, and placing comes last because PlaceToolBar needs
    // the panel's own window part.
    AddMathToolbarItems(*FToolBar);
    FToolBar->ShowOn(FWindow.get());
    PlaceToolBar();
}

void TQzMathEditor::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TQzControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // The toolbar's width, line breaks and distance from the top all follow from the new bounds,
    // so it is laid out again after them.
    PlaceToolBar();
}

int TQzMathEditor::ToolBarHeight() const
{
    return FToolBar ? FToolBar->Height() : 0;
}

// The toolbar's own window along the bottom edge: it paints its document
// and takes its clicks itself.
void TQzMathEditor::PlaceToolBar()
{
    // SetBounds may run before SetParent has made a toolbar; then there is nothing to place.
    if (!FToolBar || !FToolBar->OwnPanel())
        return;
    TQzPanel* p = FToolBar->OwnPanel();
    // Laid out at the control's width: a window just made may not know
    // its size yet, and at none every button takes a line of its own.
    if (TQzDocument* d = FToolBar->Document())
        d->CalcSize(FWidth, 1);
    const int h = std::max(1, ToolBarHeight());
    p->SetBounds(FWidth, h);
    if (plat::IHostWindow* w = p->Window()) {
        // With a control 300 high and a toolbar 40 high the top is 260; with a control only 30
        // high it is 0, not -10.
        w->SetPosition(0, std::max(0, FHeight - h));
        w->SetVisible(true);
    }
}

std::unique_ptr<TMathDocument> TQzMathEditor::NewDocument(const plat::String& XML, TQzCanvasClass Layout) const
{
    // Markup that does not parse raises here, before the caller has changed anything. With a null
    // Layout the document comes back parsed but not laid out.
    auto d = std::make_unique<TMathDocument>(XML);
    // Set ahead of Calc, so that the layout already runs in editor mode.
    d->EditorMode = true;
    d->Color = FormulaColor;
    if (Layout)
        d->Calc(Layout);
    return d;
}

void TQzMathEditor::SetMathML(const plat::String& Value)
{
    // A text that does not parse leaves the formula being edited alone.
    std::unique_ptr<TMathDocument> d = NewDocument(Value, QzDefaultCanvasClass);
    // Taken over only once the text has parsed. Later edits change FDoc alone, so MathML() keeps
    // returning this text while InnerCode() gives the current markup. OnChange is not run for a
    // formula set by the host.
    FMathML = Value;
    FDoc = std::move(d);
    Invalidate();
}

plat::String TQzMathEditor::InnerCode() const
{
    return FDoc ? FDoc->InnerCode() : plat::String();
}

void TQzMathEditor::Changed()
{
    // Callers reach this last, so an OnChange handler sees the finished formula.
    Invalidate();
    if (OnChange)
        OnChange(this);
}

// ---- Caret ----

void TQzMathEditor::CaretLineStart()
{
    if (!FDoc)
        return;
    // The document moves its own caret; UpdateCaret then brings the window's caret and the focused
    // element into line. The movers down to CarettoStartOf work the same way.
    FDoc->CaretStart();
    UpdateCaret();
}

void TQzMathEditor::CaretLineEnd()
{
    if (!FDoc)
        return;
    FDoc->CaretEnd();
    UpdateCaret();
}

void TQzMathEditor::CaretNext()
{
    if (!FDoc)
        return;
    FDoc->CaretNext();
    UpdateCaret();
}

void TQzMathEditor::CaretPrevious()
{
    if (!FDoc)
        return;
    FDoc->CaretPrevious();
    UpdateCaret();
}

void TQzMathEditor::CarettoStartOf(TMathElement* M)
{
    if (!FDoc || !M)
        return;
    FDoc->CarettoStartOf(M);
    UpdateCaret();
}

void TQzMathEditor::CaretUp()
{
    // Up leads from a fraction's denominator to its numerator, or from a subscript to the
    // superscript beside it; elsewhere the caret stays. MathML orders the children as numerator,
    // denominator and as base, subscript, superscript, so both start from child 1.
    TMathElement* p = Current();
    if (!p || !p->Parent())
        return;
    TMathElement* q = p->Parent();
    // Inside a row it is the row that is the fraction's or script's child. With x over a row of a
    // and b and the caret in b, p becomes the row, q the fraction, and the caret goes to the start
    // of x. One level of row is climbed.
    if (q->Tag() == u"mrow") {
        p = q;
        q = q->Parent();
        if (!q)
            return;
    }
    if ((q->Tag() != u"mfrac" && q->Tag() != u"msubsup") || q->ChildAt(1) != p)
        return;
    CarettoStartOf(q->ChildAt(q->Tag() == u"mfrac" ? 0 : 2));
}

void TQzMathEditor::CaretDown()
{
    // The mirror of CaretUp: from numerator (child 0) or superscript (child 2), and both land in
    // child 1. From the base of a script nothing happens.
    TMathElement* p = Current();
    if (!p || !p->Parent())
        return;
    TMathElement* q = p->Parent();
    if (q->Tag() == u"mrow") {
        p = q;
        q = q->Parent();
        if (!q)
            return;
    }
    if (q->Tag() == u"mfrac" && q->ChildAt(0) == p)
        CarettoStartOf(q->ChildAt(1));
    else if (q->Tag() == u"msubsup" && q->ChildAt(2) == p)
        CarettoStartOf(q->ChildAt(1));
}

void TQzMathEditor::CarettoElement(TMathElement* M, int CaretPos)
{
    if (!FDoc || !M)
        return;
    // CharPos is written after SetCurrent, so the position passed in is the one that stands.
    FDoc->SetCurrent(M);
    FDoc->Caret.CharPos = CaretPos;
    PlaceCaret();
    // Looks for something that can take the focus, climbing two parents at most; the element
    // reached then is used even if it cannot. The document itself counts as no focus.
    TMathElement* f = M;
    for (int i = 0; i < 2 && f->Parent() && !f->CanFocus(); ++i)
        f = f->Parent();
    FDoc->FocusedElement = f == FDoc.get() ? nullptr : f;
    Invalidate();
}

void TQzMathEditor::UpdateCaret()
{
    // Passing the present place back looks idle, but it refreshes the window's caret and the
    // focused element and asks for a repaint. Without a current element it does nothing.
    CarettoElement(Current(), CurrentChar());
}

void TQzMathEditor::PlaceCaret()
{
    if (!FDoc || !FDoc->Caret.Element || !FWindow)
        return;
    // The rectangle is in the formula's coordinates; the offsets move it into the window's. A top
    // of 10.4 with an offset of 5 gives y 15, and a height of 17.7 gives 18.
    const plat::TRectF r = FDoc->CaretRect();
    const int x = int(std::lround(r.Left + FDoc->LeftOffset()));
    const int y = int(std::lround(r.Top + FDoc->TopOffset()));
    const int h = std::max(1, int(std::lround(r.Bottom - r.Top)));
    FDoc->Caret.X = x;
    FDoc->Caret.Y = y;
    FDoc->Caret.Height = h;
    // The host caret is created with its height, so it is made again when the height changes and
    // otherwise just moved.
    if (!FCaretMade || h != FCaretHeight) {
        FWindow->CreateCaret(1, h);
        FCaretMade = true;
        FCaretHeight = h;
    }
    FWindow->SetCaretPos(x, y);
    FWindow->ShowCaret();
}

// ---- Editing ----

void TQzMathEditor::InsertChar(char16_t C)
{
    InsertText(plat::String(1, C));
}

void TQzMathEditor::InsertText(const plat::String& Text)
{
    if (!FDoc || !Current() || Text.empty())
        return;
    // Taken before the change, so that undo returns to this point. The checks come first: a call
    // with no caret or no text leaves no undo step and keeps the redo stack.
    PushState(true);
    FDoc->AddString(Text);
    UpdateCaret();
    Changed();
}

void TQzMathEditor::InsertTemplate(const plat::String& XML)
{
    if (!FDoc || !Current())
        return;
    // A part that does not parse raises before the snapshot: nothing changed.
    const TQzXMLNode check(XML);
    (void)check;
    PushState(true);
    Current()->InsertMath(XML, CurrentChar());
    UpdateCaret();
    Changed();
}

void TQzMathEditor::DeleteCurrentChar()
{
    if (!FDoc || !Current())
        return;
    PushState(true);
    FDoc->DeleteCurrentChar();
    UpdateCaret();
    Changed();
}

void TQzMathEditor::DeletePreviousChar()
{
    if (!FDoc || !Current())
        return;
    PushState(true);
    FDoc->DeletePreviousChar();
    UpdateCaret();
    Changed();
}

void TQzMathEditor::PastefromClipboard()
{
    plat::IHostClipboard& board = FHost.Clipboard();
    if (!board.HasFormat(clipformat::MathML))
        return;
    // A paste replaces the whole formula, not just the place at the caret. The bytes are read as
    // UTF-8, and trailing nulls are cut off because they would not parse as markup.
    const plat::TBytes bytes = board.GetFormat(clipformat::MathML);
    plat::String text = plat::UTF8ToString(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    // Parsed whole before anything is kept: bad markup raises EQzXML with
    // the formula and both stacks as they were.
    TQzXMLNode n(text);
    n.RemoveNamespaces();
    const plat::String xml = n.XML();
    // Keeps the layout class of the present formula, or takes the default when there is none.
    std::unique_ptr<TMathDocument> d = NewDocument(xml, FDoc && FDoc->CanvasClass ? FDoc->CanvasClass : QzDefaultCanvasClass);
    // Without a formula this does nothing: there is no earlier state to return to.
    PushState(true);
    FDoc = std::move(d);
    Changed();
}

// ---- Undo and redo ----

TQzMathEditorState TQzMathEditor::Snapshot() const
{
    TQzMathEditorState s;
    if (FDoc) {
        s.XML = FDoc->XML();
        // Kept as a number over the whole formula, since an element pointer would die with its
        // document.
        s.CaretPos = FDoc->Caret.Element ? FDoc->AbsoluteCaretPosition() : 0;
    }
    return s;
}

void TQzMathEditor::PushState(bool ClearRedo)
{
    if (!FDoc)
        return;
    // A new edit makes the undone states unreachable; Redo passes false to keep those still
    // waiting. Past MaxStates the oldest snapshot goes, so the 201st push drops the first.
    if (ClearRedo)
        FRedoStack.clear();
    FStateStack.push_back(Snapshot());
    if (FStateStack.size() > MaxStates)
        FStateStack.pop_front();
}

void TQzMathEditor::PopState()
{
    if (!FDoc || FStateStack.empty())
        return;
    // The snapshot is read before the stacks move: a failure leaves both.
    const TQzMathEditorState s = FStateStack.back();
    // With A on the undo stack and B on screen, B moves to the redo stack, A is loaded and the
    // undo stack ends empty.
    FRedoStack.push_back(Snapshot());
    if (FRedoStack.size() > MaxStates)
        FRedoStack.pop_front();
    LoadState(s);
    FStateStack.pop_back();
    Changed();
}

void TQzMathEditor::Redo()
{
    if (!FDoc || FRedoStack.empty())
        return;
    const TQzMathEditorState s = FRedoStack.back();
    // False, because clearing would empty FRedoStack while its last entry is still to be popped
    // below.
    PushState(false);
    LoadState(s);
    FRedoStack.pop_back();
    Changed();
}

void TQzMathEditor::LoadState(const TQzMathEditorState& State)
{
    std::unique_ptr<TMathDocument> d
        = NewDocument(State.XML, FDoc && FDoc->CanvasClass ? FDoc->CanvasClass : QzDefaultCanvasClass);
    // Set on the new document before the swap, so the caret never refers to elements of the old
    // one. 0 means the snapshot had no caret.
    if (State.CaretPos > 0)
        d->SetAbsoluteCaretPosition(State.CaretPos);
    FDoc = std::move(d);
    UpdateCaret();
}

// ---- Input ----

void TQzMathEditor::KeyDown(uint16_t& Key, plat::TShiftState Shift)
{
    namespace vk = plat::vk;
    // AltGr commonly arrives as Ctrl plus Alt, so V, X and Z act only with Alt up.
    const bool ctrl = Has(Shift, plat::ssCtrl), alt = Has(Shift, plat::ssAlt), shift = Has(Shift, plat::ssShift);
    const uint16_t k = Key;
    // Stays true for a known key even when CanEdit blocks its edit, so the key is swallowed rather
    // than passed on. Unknown combinations with Ctrl are swallowed below too.
    bool used = true;
    // Function key codes are consecutive, so F1 + 6 is F7.
    if (k == vk::Escape || (k == vk::F1 + 6 && alt)) {
        Key = 0;
        if (OnFinish)
            OnFinish(this);
        return;
    }
    if (k == vk::Space && ctrl && shift) {
        if (CanEdit)
            InsertChar(u'\u00A0');
    } else if (k == vk::End)
        CaretLineEnd();
    else if (k == vk::Home)
        CaretLineStart();
    else if (k == vk::Left)
        CaretPrevious();
    else if (k == vk::Up)
        CaretUp();
    else if (k == vk::Right)
        CaretNext();
    else if (k == vk::Down)
        CaretDown();
    else if (k == vk::Insert && ctrl)
        CopySelectiontoClipboard();
    else if (k == vk::Insert && shift) {
        if (CanEdit)
            PastefromClipboard();
    } else if (k == vk::Delete) {
        if (CanEdit)
            DeleteCurrentChar();
    } else if (k == u'C' && ctrl)
        CopySelectiontoClipboard();
    else if (k == u'V' && ctrl && !alt) {
        if (CanEdit)
            PastefromClipboard();
    } else if (k == u'X' && ctrl && !alt) {
        if (CanEdit) {
            CopySelectiontoClipboard();
            DeleteSelection();
        }
    } else if (k == u'Z' && ctrl && !alt) {
        if (CanEdit)
            Undo();
    } else if ((k == vk::OemMinus || k == vk::Subtract) && ctrl) {
        // Either minus key with Ctrl gives an en dash, with Alt added an em dash.
        if (CanEdit)
            InsertChar(alt ? u'\u2014' : u'\u2013');
    } else if (k == vk::OemPeriod && ctrl && alt) {
        if (CanEdit)
            InsertChar(u'\u2026');
    } else
        used = false;
    // A key the editor took types nothing more.
    if (used || ctrl)
        Key = 0;
}

void TQzMathEditor::KeyPress(char16_t& Key)
{
    if (!CanEdit)
        return;
    // Backspace is handled here as character 8, while Delete is handled in KeyDown. Other control
    // characters, and 127, insert nothing.
    if (Key == 8)
        DeletePreviousChar();
    else if (Key >= 32 && Key != 127)
        InsertChar(Key);
}

void TQzMathEditor::MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y)
{
    TQzControl::MouseDown(Button, Shift, X, Y);
    if (FToolBar)
        FToolBar->HideSubmenus();
    if (!FDoc)
        return;
    TMathElement* e = nullptr;
    int pos = 0;
    // Subtracting the offsets turns window coordinates into the formula's, the reverse of
    // PlaceCaret.
    FDoc->HitTest(float(X - FDoc->LeftOffset()), float(Y - FDoc->TopOffset()), e, pos);
    if (!e)
        return;
    // A bar or a frame has no caret place of its own: the text after it.
    if (!e->IsText() && !e->HasStartPosition() && !e->HasEndPosition()) {
        e = e->NextTextElement();
        pos = 1;
    }
    if (e)
        CarettoElement(e, pos);
    Invalidate();
}

void TQzMathEditor::Paint(TQzBitmapDX& Target)
{
    Target.Pixels().Fill(0xFFFFFFFF);
    if (!FDoc || !FDoc->CanvasClass)
        return;
    // The caret is hidden while the pixels under it change; PlaceCaret at the end shows it again
    // where this paint's layout puts it.
    std::unique_ptr<TQzCanvas> c = FDoc->CanvasClass->Create();
    if (FWindow)
        FWindow->HideCaret();
    // Leaves out the toolbar's strip, which its own window paints.
    const plat::TRect area(0, 0, FWidth, std::max(0, FHeight - ToolBarHeight()));
    TQzCanvasScene scene;
    scene.Init(area, Target.Canvas());
    scene.Bitmap = &Target;
    c->BeginScene(scene);
    try {
        FDoc->Color = FormulaColor;
        FDoc->Paint(c.get(), plat::TRectF(float(area.Left), float(area.Top), float(area.Right), float(area.Bottom)));
    } catch (...) {
        // The scene is closed on the failing path as well, before the exception goes on.
        c->EndScene();
        throw;
    }
    c->EndScene();
    PlaceCaret();
}

} // namespace qz

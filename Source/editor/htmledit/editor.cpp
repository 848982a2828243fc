/*
 * Sets up the editor panel, ties it to its document and keeps its element pointers valid while the
 * tree changes. CreateDocument copies the editor's settings into a new document and hooks its
 * callbacks; the setters further down pass later changes on to a living one. RebuildDocument drops
 * what refers to the old tree before the panel builds again, and DoElementDeleted moves the
 * current element off nodes that go away. SetCurrent chooses the current element and the marked
 * block, while DoCaretMoved tells toolbars, the handler and subscribers. Absolute caret positions
 * convert to an element with a character and back.
 */
#include <algorithm>

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/htmleditor.h"
#include "qzeditcore/editorschema.h"
#include "qztables/tablesunit.h"

namespace qz {

namespace {

void SetDocOption(TQzDocumentOptions& Set, TQzDocumentOption O, bool Value)
{
    if (Value)
        Set.Include(O);
    else
        Set.Exclude(O);
}

} // namespace

// Given as raw bits, so the result depends on the order of the option enumeration; inserting an
// option in the middle would change the defaults.
TQzEditorOptions DefaultEditorOptions()
{
    return TQzEditorOptions::FromBits(0x3305);
}

THtmlEditor::THtmlEditor(plat::IWindowHost* AHost)
    : TQzPanel(AHost)
{
    // Editors make and edit tables: the table unit lays them out.
    static const bool tables = (QzTablesStartup(), true);
    (void)tables;
    TextStyle.Init(this);
    LastStyle.Init(this);
    fEditorOptions = DefaultEditorOptions();
    EditorMode = true;
    DisableKeyboard = true;
    SetColor(0xFFFFFFFF);
    SetFont(u"Times New Roman", 16, 0xFF000000);
    SetVerticalScrollBar(qsbAlways);
    SetHorizontalScrollBar(qsbAlways);
    // The handler is detached first, so setting the built-in styles does not count as a change.
    FStyles.OnChange = nullptr;
    FStyles.SetText(u"body {margin: 8 8} td, th {resize: horizontal} img, svg {resize: both; draggable: true}");
    Caret.Height = 16;
    TouchScroll = false;
    History = std::make_unique<TQzEditorStateStack>(*this);
    RedoHistory = std::make_unique<TQzEditorStateStack>(*this);
    Templates = std::make_unique<TQzTemplateStorage>(this);
    // Comes last: it fills in the empty paragraph once styles, caret and history exist.
    Loaded();
}

THtmlEditor::~THtmlEditor()
{
    // The list is moved out, so a subscriber that unsubscribes while being told cannot disturb the
    // loop.
    const std::vector<IQzEditNotify*> subscribers = std::move(Subscribers);
    for (IQzEditNotify* s : subscribers)
        s->EditorDestroyed(*this);
    // Their items reach back into the editor.
    fToolbars.reset();
    fCurrent = nullptr;
    History.reset();
    RedoHistory.reset();
    Templates.reset();
    fEditorSchema.reset();
    // The document goes with the panel; nothing may hear of its elements.
    Handles.ForgetAll();
    // The base class destroys the document after this body has run, when the editor's own members
    // are gone; the callback captures this and must not fire then.
    if (FDoc)
        FDoc->OnElementDeleted = nullptr;
}

// Gives an empty editor one paragraph with a no-break space, so the caret has a line to stand on.
// Text that is already there is kept. The change handler is set aside meanwhile and put back
// afterwards.
void THtmlEditor::Loaded()
{
    if (FHTML.Count() == 0) {
        auto keep = std::move(FHTML.OnChange);
        FHTML.SetText(u"<" + DefaultParaTag + u">&nbsp;</" + DefaultParaTag + u">");
        FHTML.OnChange = std::move(keep);
    }
}

// The callbacks capture this, so they hold just as long as the editor lives. Settings are read
// from the editor's fields, which is why the setters can store a value while there is no document.
void THtmlEditor::CreateDocument()
{
    TQzPanel::CreateDocument();
    TQzDocument& d = *FDoc;
    d.EditorMode = true;
    d.SetEnableResize(!fReadOnly);
    d.EnableSelection = !fEditorOptions.Contains(eoSelectionDisabled);
    d.SpellChecking = fSpellChecking;
    d.OnSpellCheck = [this](TElement* e, const plat::String& w) { return DoSpellCheck(e, w); };
    d.BeforeBeginScene = [this](TQzDocument*, TQzCanvasScene& Scene) { DoBeforeBeginScene(Scene); };
    d.BeforeEndScene = [this](TQzDocument*, TQzCanvasScene& Scene) { DoBeforeEndScene(Scene); };
    d.ShowPageBreaks = true;
    SetDocOption(d.Options, qoAddColMarks, fEditorOptions.Contains(eoAddColMarks));
    SetDocOption(d.Options, qoAddRowMarks, fEditorOptions.Contains(eoAddRowMarks));
    d.HighlightCurrentBlock = fEditorOptions.Contains(eoHighlightCurrentBlock);
    d.DesignerSelectionColor = fBlockHighlightColor;
    d.DesignerGrid = !fReadOnly;
    d.DefaultCursor = DefaultCursor;
    d.OnElementDeleted = [this](TElement* e) { DoElementDeleted(e); };
    // The application's handler runs before the editor's own step, here and for resizing.
    d.OnElementDragEnd = [this](TElement* e, plat::TPoint p) {
        if (OnElementDragEnd)
            OnElementDragEnd(e, p);
        DoElementDragEnd(e, p);
    };
    d.OnElementResizeEnd = [this](TElement* e) {
        if (OnElementResizeEnd)
            OnElementResizeEnd(e);
        DoElementResizeEnd(e);
    };
}

void THtmlEditor::RebuildDocument()
{
    // The pointers are cleared before the panel replaces the tree, so nothing called during the
    // rebuild finds an element of the old one.
    fCurrent = nullptr;
    ShiftElement = nullptr;
    DesignerElement = nullptr;
    fSelectedImage = nullptr;
    // The states name places of the old tree.
    History->Clear();
    RedoHistory->Clear();
    // Built again on the next caret move, for the new document.
    if (fToolbars)
        fToolbars->FreeContextToolbar();
    FMouseInContext = false;
    TQzPanel::RebuildDocument();
    Handles.ForgetAll();
    if (FDoc) {
        FDoc->ForceFullRepaint = false;
        // A very large page restyles only what its edits mark: the
        // document's active flag would restyle it whole on each change of
        // one element's style.
        if (FDoc->IndexCounter++ > 100000)
            FDoc->SetActive(false);
        // With the focus the caret goes to the start of the new document and is made visible;
        // without it just its position is brought up to date.
        if (HasFocus()) {
            CaretStart();
            CreateEditorCaret();
        } else
            UpdateCaretPosition();
    }
    // Told last, when the document and caret are ready for use.
    if (AfterLoad)
        AfterLoad(this);
}

// Runs for each element the document reports as deleted, possibly in the middle of removing a
// whole subtree.
void THtmlEditor::DoElementDeleted(TElement* Element)
{
    TQzPanel::DoElementDeleted(Element);
    Handles.Forget(Element);
    // The formula being edited went with its element: nothing to write back.
    if (fMathEditor && !fMathElement)
        fMathEditor.reset();
    // The current element may be the deleted one or be about to go with the same subtree. The
    // nearest line element after it that survives takes over, else the nearest before it: with
    // texts a, b, c, deleting b leads to c, and deleting c leads to b. If none is left, fCurrent
    // becomes null.
    if (fCurrent && (fCurrent == Element || fCurrent->Flags.Contains(efDestroying))) {
        TElement* next = Element->NextLineElement();
        while (next && next->Flags.Contains(efDestroying))
            next = next->NextLineElement();
        TElement* prev = nullptr;
        if (!next) {
            prev = Element->PreviousLineElement();
            while (prev && prev->Flags.Contains(efDestroying))
                prev = prev->PreviousLineElement();
        }
        // Assigned directly, because SetCurrent may recalculate styles and can throw, neither of
        // which suits a tree being taken apart.
        fCurrent = next ? next : prev;
    }
    if (ShiftElement == Element)
        ShiftElement = nullptr;
    if (DesignerElement == Element)
        DesignerElement = nullptr;
    if (fSelectedImage == Element)
        fSelectedImage = nullptr;
}

// Null and repeated subscribers are ignored, so each is told once per move and a single
// Unsubscribe is enough.
void THtmlEditor::Subscribe(IQzEditNotify* Item)
{
    if (Item && std::find(Subscribers.begin(), Subscribers.end(), Item) == Subscribers.end())
        Subscribers.push_back(Item);
}

// Removing a subscriber that is not on the list does nothing.
void THtmlEditor::Unsubscribe(IQzEditNotify* Item)
{
    std::erase(Subscribers, Item);
}

// The toolbar is updated first, then the single handler, then the subscribers.
void THtmlEditor::DoCaretMoved()
{
    if (fEditorOptions.Contains(eoContextToolbar)) {
        BuildContextToolbar();
        UpdateContextToolbar();
    }
    if (OnCaretMoved)
        OnCaretMoved(this);
    // A subscriber may unsubscribe itself while it is told.
    const std::vector<IQzEditNotify*> list = Subscribers;
    // Walks a copy but asks the live list before each call. One that was removed earlier in the
    // round, perhaps destroyed, is skipped; one that was added waits for the next move.
    for (IQzEditNotify* s : list)
        if (std::find(Subscribers.begin(), Subscribers.end(), s) != Subscribers.end())
            s->EditorCaretMoved(*this);
}

// Null clears the current element and leaves the marked block as it is. Any other element must
// have a container and a style, or an exception is thrown.
void THtmlEditor::SetCurrent(TElement* Value)
{
    // Pending changes are styled first, since the check and the block search below rely on styles.
    if (Value && FDoc && FDoc->Changed())
        FDoc->RecalcStyles();
    fCurrent = Value;
    if (!Value)
        return;
    if (!Value->Container() || !Value->BaseStyle())
        throw plat::EAssertionFailed(u"Assertion failed (Source/editor/htmledit)");
    UpdateCaretHeight();
    // The mark goes to the block around a line element, and for list items to their parent: with
    // the caret in a text inside li inside ul, the ul is marked.
    TElement* block = Value->IsLineElement() ? ElementCast(Value->NearestBlockParent()) : Value;
    if (block && block != DesignerElement && (block->Tag() == u"li" || block->Tag() == u"dt" || block->Tag() == u"dd"))
        block = block->Parent();
    if (block != DesignerElement) {
        // Only the editor sets the mark: clearing it where the editor set
        // it is clearing it on the whole document.
        if (DesignerElement)
            DesignerElement->Flags.Exclude(efDesignerSelected);
        DesignerElement = nullptr;
        // The document and its body are not marked. DesignerElement is remembered even when
        // eoCaretVisible is off and the flag is not set.
        if (block && FDoc && block != FDoc.get() && block != FDoc->Body()) {
            if (fEditorOptions.Contains(eoCaretVisible))
                block->Flags.Include(efDesignerSelected);
            DesignerElement = block;
            if (block != Value)
                FDoc->DesignerSelectionColor = fBlockHighlightColor;
        }
    }
    if (FDoc)
        FDoc->NeedRepaint = true;
}

// The field is set before DoCaretMoved, because subscribers such as the edit combo read ReadOnly
// when told and enable or disable themselves by it.
void THtmlEditor::SetReadOnly(bool Value)
{
    if (Value == fReadOnly)
        return;
    fReadOnly = Value;
    if (FDoc) {
        FDoc->SetEnableResize(!Value);
        FDoc->DesignerGrid = !Value;
    }
    BindDropTarget();
    DoCaretMoved();
}

// The element's own style must allow editing, and neither it nor an ancestor may have the class
// "_deleted". The editor's read-only state is not considered here.
bool THtmlEditor::CanEditElement(TElement* Element)
{
    if (!Element || !Element->BaseStyle() || !Element->BaseStyle()->ContentEditable())
        return false;
    for (TElement* e = Element; e; e = e->Parent())
        if (!e->IsText() && e->HasClass(u"_deleted"))
            return false;
    return true;
}

// OnChange fires on each call with true, even if the editor was modified already; false resets the
// flag silently.
void THtmlEditor::SetModified(bool Value)
{
    fChanged = Value;
    if (Value && OnChange)
        OnChange(this);
}

void THtmlEditor::SetOptions(TQzEditorOptions Value)
{
    fEditorOptions = Value;
    // Compares with whether the caret is shown now, not with the old options. It is created just
    // when the editor has the focus.
    if (Value.Contains(eoCaretVisible) && !fCaretVisible && HasFocus())
        CreateEditorCaret();
    else if (!Value.Contains(eoCaretVisible) && fCaretVisible)
        DoExit();
    if (FDoc) {
        FDoc->EnableSelection = !Value.Contains(eoSelectionDisabled);
        FDoc->ProportionalImageResize = Value.Contains(eoProportionalImageResize);
        SetDocOption(FDoc->Options, qoAddColMarks, Value.Contains(eoAddColMarks));
        SetDocOption(FDoc->Options, qoAddRowMarks, Value.Contains(eoAddRowMarks));
    }
}

void THtmlEditor::SetBlockHighlightColor(uint32_t Value)
{
    if (FDoc)
        FDoc->DesignerSelectionColor = Value;
    fBlockHighlightColor = Value;
}

void THtmlEditor::SetSpellChecking(bool Value)
{
    fSpellChecking = Value;
    if (FDoc)
        FDoc->SpellChecking = Value;
}

void THtmlEditor::SetTemplateMode(TQzTemplateMode Value)
{
    fTemplateMode = Value;
    Refresh(true);
}

void THtmlEditor::SetEditSchema(const plat::String& XSDSchema)
{
    // The new schema is built before the old one is released, so if building it throws, the old
    // one stays in force.
    fEditorSchema = std::make_unique<TQzEditorSchema>(XSDSchema);
}

void THtmlEditor::SetScale(int Value)
{
    TQzPanel::SetScale(Value);
    // The caret is placed after the panel has taken the new scale, since its position depends on
    // it.
    UpdateCaretPosition();
}

bool THtmlEditor::CurrentIsText() const
{
    return fCurrent && fCurrent->IsText();
}

// Throws when there is no current element or it is not a text, so callers that are not sure ask
// CurrentIsText first.
TTextElement* THtmlEditor::CurrentText() const
{
    if (!CurrentIsText())
        throw plat::EInvalidCast(u"Invalid class typecast");
    return static_cast<TTextElement*>(fCurrent);
}

bool THtmlEditor::HasFocus() const
{
    return FWindow && FWindow->Focused();
}

bool THtmlEditor::IsShiftPressed() const
{
    return FHost.KeyPressed(plat::vk::Shift);
}

// Null without a document. The selection belongs to the document and goes with it.
TDocSelection* THtmlEditor::Selection() const
{
    return FDoc ? FDoc->Selection.get() : nullptr;
}

// Counts from the start of the element's line position: a text at 40 whose FirstChar is 5, with
// CurrentChar 8, gives 40 + 8 - 5 = 43. Without a current element the result is -1, which
// SetAbsoluteCaretPosition ignores.
int32_t THtmlEditor::AbsoluteCaretPosition()
{
    if (!fCurrent)
        return -1;
    const int32_t first = fCurrent->IsText() ? static_cast<TTextElement*>(fCurrent)->FirstChar() : 1;
    return fCurrent->AbsoluteLinePosition() + Caret.CurrentChar - first;
}

void THtmlEditor::SetAbsoluteCaretPosition(int32_t Value)
{
    if (Value == -1 || !FDoc)
        return;
    // SelectRight takes part in the lookup, so it is cleared afterwards and not before. A position
    // with no element sends the caret to the start.
    TElement* e = FDoc->GetElementbyAbsolutePosition(Value, Caret.SelectRight);
    if (!e) {
        Caret.SelectRight = false;
        CaretStart();
        return;
    }
    SetCurrent(e);
    // The reverse of AbsoluteCaretPosition: 43 - 40 + 5 gives character 8 again. Elements that are
    // not texts take position 1.
    if (e->IsText())
        Caret.CurrentChar = Value - e->AbsoluteLinePosition() + static_cast<TTextElement*>(e)->FirstChar();
    else
        Caret.CurrentChar = 1;
    Caret.SelectRight = false;
}

namespace {

// Walks the tree in document order and returns the content of the first running block with this
// name, without the element's own tag. Empty when there is no document or no such block.
plat::String RunningBlockHTML(TQzDocument* Doc, plat::StringView Name)
{
    if (!Doc)
        return {};
    for (TElement* e = Doc->NextElement(); e; e = e->NextElement()) {
        if (e->IsText() || !e->BaseStyle())
            continue;
        TBaseElementStyle* s = e->BaseStyle();
        if (s->Position() == epRunning && s->RunningBlock() == Name)
            return e->InnerHTML();
    }
    return {};
}

} // namespace

// The block is looked up as "heading", not "header"; a block under another name is not found.
plat::String THtmlEditor::PageHeader()
{
    return RunningBlockHTML(FDoc.get(), u"heading");
}

plat::String THtmlEditor::PageFooter()
{
    return RunningBlockHTML(FDoc.get(), u"footer");
}

} // namespace qz

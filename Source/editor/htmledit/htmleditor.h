#pragma once
// The WYSIWYG HTML editor control: an HTML panel whose document is edited in
// place. The caret is a place inside one line element of the document
// (Current, Caret.CurrentChar); every move ends in CarettoElement; every
// change of the tree records an undo step first (DocChanged) and lays the
// document out after (Refresh, UpdateCaret).
//
// Files: editor.cpp (life cycle, data model), caret.cpp (placement),
// navigation.cpp (the caret moves), keyboard.cpp, mouse.cpp, history.cpp
// (undo, refresh, saving, selection commands).

#include <functional>
#include <memory>
#include <vector>

#include "htmledit/editorstate.h"
#include "htmledit/editortoolbars.h"
#include "htmledit/editortypes.h"
#include "htmledit/elementhandle.h"
#include "htmledit/templatestorage.h"
#include "htmledit/textstyle.h"
#include "htmlpanel/panel.h"

namespace qz {

class TTableElement;

class TTextElement;
class TDocSelection;
class TQzEditorSchema;
class THtmlAnalyzer;
class THtmlNode;

// A control told of every caret move (an edit combo of the toolbars).
class IQzEditNotify {
public:
    virtual ~IQzEditNotify() = default;
    virtual void EditorCaretMoved(THtmlEditor& Editor) = 0;
    // The editor is being destroyed: forget it.
    virtual void EditorDestroyed(THtmlEditor& Editor) { (void)Editor; }
};

// The text of a new table: each line ends in CR LF, but for the last and
// the end of the head.
plat::String QzTableHTML(int Cols, int Rows, const plat::String& Attributes, const plat::String& CellContent, int HeaderRows);

// The equation editor the HTML editor opens over a formula. The equation
// editor's unit builds on this one, so it installs its factory here
// (SetFormulaEditorFactory) when it starts; without one no formula opens.
class IQzFormulaEditor {
public:
    virtual ~IQzFormulaEditor() = default;
    // Shows it in Parent at Bounds (client pixels) on the formula's outer
    // markup, focused, its caret at the start.
    virtual void Open(plat::IHostWindow& Parent, const plat::TRect& Bounds, const plat::String& MathML) = 0;
    // Whether it holds a formula (a markup that parsed).
    virtual bool HasFormula() const = 0;
    // The formula's content as the math element stores it.
    virtual plat::String InnerCode() const = 0;
};
// Posted to the editor's window to end a formula edit from the equation
// editor's own key handling, which the end frees.
inline constexpr uint32_t QzEditorFinishFormulaMessage = 1040;
using TQzFormulaEditorFactory = std::function<std::unique_ptr<IQzFormulaEditor>(THtmlEditor& Editor)>;
void SetFormulaEditorFactory(TQzFormulaEditorFactory Factory);

class THtmlEditor : public TQzPanel {
public:
    explicit THtmlEditor(plat::IWindowHost* AHost = nullptr);
    ~THtmlEditor() override;

    // ---- Events ----

    TNotifyEvent OnCaretMoved, OnChange, AfterLoad, AfterSave, AfterChange, OnBeforePopup, OnCreateSelectionToolbar,
        OnCreateContextToolbar;
    TSpellCheckEvent OnSpellCheck;
    TWordCorrectionEvent OnWordCorrection;
    TElementNotifyEvent OnURLDetected;
    TQzSurrogatePairEvent OnSurrogatePair;
    TEditorActionEvent OnAfterAction;
    TQzKeyEvent OnKeyUp;
    std::function<void(plat::TObject* Sender, char16_t& Key)> OnKeyPress;
    TQzPrepareClipboardEvent OnPrepareClipboardText;
    TQzPrepareClipboardImageEvent OnPrepareClipboardImage;
    TQzPrepareClipboardImageExEvent OnPrepareClipboardImageEx;

    // ---- Properties ----

    bool WordCorrection = false;
    bool PreserveStyleOnNewBlock = false;
    bool TrackChanges = false;
    bool WantTabs = false;
    bool WantReturns = true;
    int TabSpaces = 4;
    bool DisableHistory = false;
    plat::String DefaultParaTag = u"p";
    plat::String Author;
    THtmlEncoding Encoding = THtmlEncoding::heDefault;
    plat::TCursor DefaultCursor = plat::crIBeam;
    bool TableDrawMode = false;
    int NewTableCols = 0, NewTableRows = 0;
    plat::String AddTableAttributes;
    // CSS declarations the next mouse selection receives.
    plat::String FFormatPainter;
    // Pasted pictures are embedded from http(s) addresses only, unless the
    // host allows local files here: pasted markup could otherwise pull any
    // file of the user's into a page that is then saved or mailed.
    bool EmbedPastedLocalFiles = false;

    TQzEditorOptions Options() const { return fEditorOptions; }
    void SetOptions(TQzEditorOptions Value);
    bool SpellChecking() const { return fSpellChecking; }
    void SetSpellChecking(bool Value);
    uint32_t BlockHighlightColor() const { return fBlockHighlightColor; }
    void SetBlockHighlightColor(uint32_t Value);
    TQzTemplateMode TemplateMode() const { return fTemplateMode; }
    void SetTemplateMode(TQzTemplateMode Value);
    virtual bool ReadOnly() const { return fReadOnly; }
    virtual void SetReadOnly(bool Value);
    bool Modified() const { return fChanged; }
    virtual void SetModified(bool Value);
    TElement* Current() const { return fCurrent; }
    void SetCurrent(TElement* Value);
    int32_t AbsoluteCaretPosition();
    void SetAbsoluteCaretPosition(int32_t Value);
    TDocSelection* Selection() const;
    plat::String PageHeader();
    plat::String PageFooter();
    // The tag permissions built from XML Schema text.
    void SetEditSchema(const plat::String& XSDSchema);
    TQzEditorSchema* EditorSchema() const { return fEditorSchema.get(); }

    // ---- Public state ----

    TQzCaret Caret;
    bool LineEndFlag = false;
    TQzEditorTextStyle TextStyle, LastStyle;
    // The block highlighted as the caret's block.
    TElement* DesignerElement = nullptr;
    // The selection anchor while Shift is held (nil: none).
    TElement* ShiftElement = nullptr;
    int32_t ShiftPos = 0;
    TQzElementHandles Handles;
    std::unique_ptr<TQzEditorStateStack> History, RedoHistory;
    std::unique_ptr<TQzTemplateStorage> Templates;

    // ---- Life cycle (editor.cpp) ----

    // An empty editor holds one empty paragraph.
    void Loaded();
    void CreateDocument() override;
    void RebuildDocument() override;
    void DoElementDeleted(TElement* Element) override;
    void Subscribe(IQzEditNotify* Item);
    void Unsubscribe(IQzEditNotify* Item);
    virtual void DoCaretMoved();
    virtual bool CanEdit() { return !fReadOnly; }
    bool CanEditElement(TElement* Element);
    bool CurrentIsText() const;
    // EInvalidCast when Current is not a text.
    TTextElement* CurrentText() const;
    void SetScale(int Value) override;
    bool HasFocus() const;
    bool IsShiftPressed() const;
    bool CaretDisabled() const { return fCaretDisabled; }
    bool CaretVisibleFlag() const { return fCaretVisible; }
    void DisableCaret() { fCaretDisabled = true; }
    void EnableCaret() { fCaretDisabled = false; }

    // ---- Caret placement (caret.cpp) ----

    bool CarettoElement(TElement* E, int32_t CharPos, bool UpdateUserX, bool AfterPrevious);
    bool CarettoElement(TElement* E, TQzLineBlock* LB, int X, bool UpdateUserX);
    void SetCaret(int X, int Y);
    void UpdateCaretPosition();
    void UpdateCaretHeight();
    void UpdateCaret();
    void UpdateSelectionAnchor(plat::TShiftState Shift);
    void SaveCaret();
    void RestoreCaret();
    // The caret stands at the selection's real start.
    bool CaretStartsSelection() const;
    TQzLineBlock* CurrentRun(bool UseLineEndFlag);
    int ScaleToScreen(float V) const;
    int ScaleToDocument(float V) const;
    // The platform caret (created, placed and shown while focused).
    void CreateEditorCaret();
    void ShowEditorCaret(bool Show);
    bool IsPlaceholderBlock(TElement* E);
    bool IsAtEndOfBlock(TElement* B);
    char16_t CharAtCursor();
    plat::String WordAtCursor();
    plat::String WordAt(int ScreenX, int ScreenY, TElement*& E, int32_t& CharPos);

    // ---- Navigation (navigation.cpp) ----

    void CaretStart();
    void CaretEnd();
    void CaretLineStart();
    void CaretLineEnd();
    bool CaretNext();
    bool CaretPrevious();
    void CaretNextWord();
    void CaretPreviousWord();
    bool CaretDown();
    bool CaretUp();
    void CaretPageDown();
    void CaretPageUp();
    void CaretParaStart();
    void CaretParaEnd();
    void CaretFirstCell();
    void CaretLastCell();
    void CaretNextCell();
    void CaretPreviousCell();
    void CarettoStartof(TElement* E);
    void CarettoEndof(TElement* E);
    void SetCarettoPoint(int X, int Y);
    TTextElement* AddEmptyParagraph();

    // ---- Keyboard and focus (keyboard.cpp) ----

    void KeyDown(uint16_t& Key, plat::TShiftState Shift) override;
    virtual void KeyUp(uint16_t& Key, plat::TShiftState Shift);
    virtual void KeyPress(char16_t& Key);
    virtual void DoEnter();
    virtual void DoExit();
    plat::TShiftState LastShiftState() const { return fLastShiftState; }
    // The input method's composition: the caret hides while it runs and
    // the pre-edit shows in the page after it; the result is typed into
    // the text at the caret as one typing step.
    void ImeStartComposition();
    void ImeComposition(const plat::String& PreEdit, int Cursor);
    void ImeResult(const plat::String& Text);
    void ImeEndComposition();
    const plat::String& ImeText() const { return fIMEList; }
    // Takes the pre-edit out of the page, the caret's text whole again;
    // every change of the tree does this first.
    void WithdrawImePreedit();

    // ---- Typing (typing.cpp) and the shared tree operations (treeops.cpp) ----

    // Inserts one UTF-16 unit at the caret (a high surrogate waits for
    // its low half) as a typing step, and moves the caret past it.
    void AddChar(char16_t Key);
    // Inserts a string at the caret; the caller records the undo step.
    void AddString(const plat::String& Str);
    void RelayoutAround(TElement* E);
    // Asks the installed word predictor about the word the caret ends;
    // without one, or with more of the word after the caret, nothing is
    // predicted. Tab types the untyped tail.
    void UpdateWordPrediction();
    const plat::String& PredictedWord() const { return FPredictedWord; }
    const plat::String& PredictedTail() const { return FPredictedTail; }
    // After the document paints, before its scene ends: the untyped tail of
    // a predicted word, faint, right of the caret's block.
    void DoBeforeEndScene(TQzCanvasScene& Scene);
    // A new text before EBefore, else right after EAfter.
    TTextElement* AddTextElement(TElement* EBefore, TElement* EAfter, const plat::String& S);
    void SplitTextAt(TTextElement* E, int32_t CharIndex, TTextElement*& Left, TTextElement*& Right);
    bool IsEmptyBlock(TElement* N);
    // Without a schema every tag goes everywhere.
    bool CanInsertTag(TElement* Node, const plat::String& Tag) const;
    // Moves the caret off E and what it holds (E stays).
    void MoveCaretOutOf(TElement* E);
    // Removes and frees E, the caret and the selection kept off it.
    void RemoveElement(TElement* E);

    // ---- Enter (enter.cpp) ----

    // Enter (Shift+Enter with eoEnterSoftBreak): the caret's block split
    // in two, or a line break where the block is not one that splits.
    void KeyEnter();
    // Splits the caret's block at the caret; the new second block, nil
    // when a new block was started instead or nothing happened.
    TElement* SplitBlockAtCursor(bool AddHistory);
    // A new empty block after the caret's block (nil: the schema refuses).
    TElement* AddPara();
    // That block with the placeholder in it and the caret there. Box: the
    // element holding the change, whose subtree edit was begun (Begun),
    // for the refresh of that subtree alone (RefreshBox).
    void OpenParagraphAfter(TElement* Box = nullptr, bool Begun = false);
    // A line break at the caret, as one undo step.
    TElement* AddLineBreak();

    // ---- Deleting (deletion.cpp) ----

    // Deletes the character at Char of E, or joins what follows E when
    // Char is past its end.
    void DeleteChar(TElement* E, int32_t Char);
    void DeletePreviousChar();
    void DeletePreviousWord();
    // Deletes what the selection covers as one step; the caret ends where
    // it started.
    void DeleteSelection();
    // Removes the empty default paragraphs that end the page, as one step
    // (the page's only paragraph stays, to hold the caret).
    void RemoveTrailingEmptyPara();
    // Removes row Row (0-based) of the table, or marks it when tracking;
    // EHtmlEditorException for a row the table does not have.
    void DeleteTableRow(TTableElement* Table, int Row);
    // Removes a footnote whole, as one step (deleterules.cpp).
    void DeleteFootnote(TElement* F);

    // ---- HTML from outside (outsidehtml.cpp) ----

    // Outside HTML is cleaned before it enters (see CleanOutsideHtml);
    // callers whose HTML is the program's own may turn that off.
    bool CleanPastedHTML = true;
    // Inserts a fragment at the caret as one undo step: the first element
    // of the inserted content (the body when it became the whole
    // document), nil when nothing was inserted. EHtmlEditorException
    // "Document is not created" without a document.
    TElement* AddHTMLAtCursor(const plat::String& HTML);
    // The equation editor over a "math" element of the document: ends a
    // formula edit that runs, then opens one on Math (nothing without the
    // factory or for another element).
    virtual void ShowMathEditor(TElement* Math);
    // Hides the toolbars and ends a formula edit: the formula goes back
    // into its element as one undo step (nothing when it never parsed).
    void FinalizeEditing();
    IQzFormulaEditor* MathEditor() const { return fMathEditor.get(); }
    void HandleMessage(uint32_t Msg, uintptr_t WParam, intptr_t LParam) override;
    TElement* MathElement() const { return fMathElement.Get(); }
    // Before and After into the caret's text; the caret ends between them.
    void InsertTextAtCaret(const plat::String& Before, const plat::String& After);
    // The sibling nodes First to Last at the caret as inline content.
    TElement* InsertInlineRun(THtmlNode* First, THtmlNode* Last);
    // The fragment's blocks, the caret's block split around them.
    TElement* InsertBlocks(THtmlAnalyzer& A);
    // Dissolves the elements below Node that the schema forbids where
    // they land.
    void RemoveDisallowedTags(TElement* Node);

    // ---- Change tracking (changetracking.cpp) ----

    // The time stamped into new marks (nil: the local time now).
    std::function<plat::TDateTime()> ChangeClock;
    // "<b>" Author "</b> " and the time: the title of a new mark.
    plat::String ChangeTitle();
    // BL moved into a new Tag element at its place, which takes the
    // attribute text; nil without a parent or where the schema refuses Tag.
    TElement* WrapBlock(TElement* BL, const plat::String& Tag, const plat::String& Attributes);
    // The new mark, nil when tracking is off, E is marked already or the
    // schema refuses the mark.
    TElement* MarkAdded(TElement* E);
    TElement* MarkDeleted(TElement* N);
    // The characters A up to B of T kept inside a deleted mark (inside an
    // added mark they go for real; False: T went with its emptied mark).
    bool MarkDeletedRange(TTextElement* T, int32_t A, int32_t B);
    bool IsInAddedChange(TElement* N) const;
    bool IsInDeletedChange(TElement* N) const;
    bool AtDeletedChangeStart();
    // Accepts every change, as one undo step.
    void ApplyAllChanges();

    // ---- Inserted elements (inserts.cpp) ----

    TElement* AddHR();
    bool InsertElementTo(TElement* Element, TElement* InsertTo, int32_t CharPos, bool& MoveCaret);
    TElement* InsertFootnote(const plat::String& Footnote);
    TElement* AddImageAtCursor(const std::vector<uint8_t>& ImageData, const plat::String& Url, const plat::String& AFormat,
        const plat::String& AStyle);
    TElement* AddImageAtCursor(const plat::String& Url, int AWidth, int AHeight, const plat::String& Align);
    TElement* AddTable(int Cols, int Rows, const plat::String& Attributes, const plat::String& CellContent, int HeaderRows);

    // ---- Mouse (mouse.cpp) ----

    void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
    void MouseMove(plat::TShiftState Shift, int X, int Y) override;
    void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
    void DoElementDragEnd(TElement* E, plat::TPoint Point);
    void DoElementResizeEnd(TElement* E);
    void Paint(const std::vector<plat::TRect>& Dirty) override;
    void Scroll(float DX, float DY, bool AUpdateScrollBars) override;

    // ---- Inline formatting of the selection (formatting.cpp) ----

    // Puts characters StartPos to EndPos of E into a new element of Tag;
    // the text that now holds the characters after them (E when none).
    // With PropName, a span that sets it around all of E takes the value.
    TTextElement* WrapbyTag(TTextElement* E, const plat::String& Tag, const plat::String& Attributes,
        const plat::String& PropName, const plat::String& PropValue, int32_t StartPos, int32_t EndPos);
    // E whole into a new element of Tag (an image of a selection), unless
    // an inline formatting element around it is that element already; the
    // document's indexes are kept, not renumbered.
    void WrapWholeElement(TElement* E, const plat::String& Tag, const plat::String& Attributes);
    void TagSelection(const plat::String& Tag, const plat::String& Attributes = {});
    void UntagSelection(const plat::String& Tag, const plat::String& Attributes = {});
    // Dissolves Wrapper around E; the other texts inside keep the format
    // unless Pending (the texts still to be processed) holds them.
    void UntagElement(TTextElement* E, TElement* Wrapper, std::vector<TTextElement*>* Pending);
    // Moves Wrapper's children to its place and deletes it.
    void MergeIntoParent(TElement* Wrapper);
    void ApplySelectedCellsCSS(const plat::String& CSS);
    void ClearSelectedCellsCSS(const plat::String& PropName);
    // The first declaration of an attribute text's style: name and value.
    static void StyleOfAttributes(TQzDocument& Doc, const plat::String& Attributes, plat::String& Name,
        plat::String& Value);
    // Wraps E (just typed) in what TextStyle asks for and LastStyle lacks.
    void ApplyPendingStyle(TTextElement* E);
    // CSS declarations onto the selection: spans around the selected parts
    // of texts, the declarations themselves on wholly selected elements
    // (whose tags that carry one of the properties become spans).
    void SetSelectionCSS(const plat::String& CSS);
    // The format painter: the text format at the selection's start into
    // FFormatPainter, which the next mouse selection receives.
    void GetFormatFromSelection();

    // ---- Blocks and clearing formats (blockformat.cpp) ----

    // text-align on the blocks of the selection (the caret's block without
    // one); the HTML align attribute goes where it is set.
    void SetAlignment(const plat::String& Align);
    // vertical-align on the caret's cell or the selected cells.
    void SetVerticalAlignment(const plat::String& VAlign);
    // The caret's block becomes h1 to h5 (DefaultParaTag for 0); never a
    // cell or the body.
    void SetHeaderLevel(int32_t Level);
    // line-height on the caret's block, or on the wholly selected blocks.
    void SetLineHeight(const plat::String& LineHeight);
    // The running header and footer of paged output, made at the top of the
    // body when missing; one undo step each.
    void SetPageHeader(const plat::String& Value);
    void SetPageFooter(const plat::String& Value);
    // Dissolves the inline format elements of the selection and clears the
    // font properties of its elements; no undo step when nothing changed.
    void ClearSelectionFormatting();
    // Rewrites the letters of the selected text; sentence and word case
    // take whole words at the selection's ends.
    void SetSelectionCase(TTextCaseAction CaseAction);

    // ---- Lists and indenting (lists.cpp) ----

    // The caret's list takes the tag and marker; outside a list the caret's
    // or the selected blocks become items of a new (or neighbouring) list.
    void SetListStyle(const plat::String& ListStyle, const plat::String& ListStyleType = {});
    void ListSelection(const plat::String& ListTag, TElement* AList);
    // E becomes an item of a list of ListTag: in AList, else joined to a
    // neighbouring list of that tag, else a new list after E.
    void MakeListItem(TElement* E, const plat::String& ListTag, TElement* AList);
    // The selected items (the caret's item) become paragraphs; the list is
    // split around them.
    void UnListSelection();
    // A list item nests under the item before it, a paragraph becomes a
    // blockquote, another block is wrapped in one; outdenting undoes that.
    void IncreaseIdent();
    void DecreaseIdent();
    void OutdentElement(TElement* E);

    // ---- The clipboard (clipboard.cpp) ----

    // The selection, else the picture or block at the caret.
    void CopySelectiontoClipboard() override;
    void CutSelectiontoClipboard();
    // The best format the clipboard holds: an image (unless RTF is there
    // too), RTF, HTML, plain text; one undo step.
    virtual void PastefromClipboard();
    // The clipboard's plain text, escaped, its lines as breaks or
    // paragraphs as the options say (kept as they are in preformatted
    // text), then OnPrepareClipboardText; one undo step.
    void PasteTextfromClipboard();
    // An image of the clipboard as a data address of its real type, after
    // the prepare events; False when there is none.
    bool PasteImageFromClipboard();
    // A metafile of the clipboard as SVG through the image converter; False
    // when there is no metafile or no converter.
    bool PasteMetafile();
    // Clipboard HTML (or converted RTF) as the fragment to insert: only
    // what the fragment markers enclose, relative images against the page
    // it came from (or embedded), its style sheets embedded in the page when
    // the options say so, lone rows back in a table, formatting stripped
    // when the options say so, then OnPrepareClipboardText.
    plat::String PrepareClipboardHTML(plat::String HTML);
    bool MayFetchPasted(const plat::String& Src) const;
    // SVG markup for a compressed metafile (WMZ, EMZ) a pasted page links
    // to; by default through the registered image converter, empty without.
    virtual plat::String CompressedMetafileToSVG(const std::vector<uint8_t>& Data);

    // ---- End of a word (autoreplace.cpp) ----

    // Searched first to last; the defaults are the symbols "(c)", "(r)",
    // "(tm)", "... ", "-- ", and "* ", "1. ", "> " for lists and quotes.
    std::vector<TQzAutoreplaceItem> AutoreplaceList = DefaultAutoreplaceList();
    static std::vector<TQzAutoreplaceItem> DefaultAutoreplaceList();
    // Adds an item, or overwrites the one with that template.
    void RegisterAutoreplace(const plat::String& ATemplate, const plat::String& AValue,
        const plat::String& ABlock = {}, const plat::String& AAttributes = {});
    // Runs on a text as a key is typed into it (the key already at Pos,
    // 1-based, the caret before it): word correction, a typed address as a
    // link, the first word's capital, autoreplace. True when Text changed;
    // each change is an undo step after the typed text, so that undo gives
    // back what was typed.
    virtual bool ProcessWordEnd(char16_t Key, plat::String& Text, int32_t& Pos, bool AtLineStart);
    // With eoUrlDetection: the word before the typed space at Pos, when it
    // starts with "http://", "https://" or "file://", into a link as its
    // own undo step; the text after the link becomes current (Text and Pos
    // then are its, the space first).
    bool MakeTypedLink(plat::String& Text, int32_t& Pos);

    // ---- Cells and the change report (cells.cpp) ----

    // The selected rectangle of cells into its top-left cell; refused when
    // a cell reaches out of it.
    void MergeSelectedCells();
    // One selected spanning cell back into single cells.
    void UnMergeSelectedCell();
    // The tracked insertions and deletions as links, their authors and
    // texts escaped.
    plat::String ChangesReport();

    // ---- Drops from other programs (dragdrop.cpp) ----

    // The window takes drops unless the editor is read-only. Enter and over
    // answer whether a drop would be taken; over moves the drop cursor.
    bool DragEnter(const std::vector<std::string>& Mimes, int X, int Y);
    bool DragOver(const std::vector<std::string>& Mimes, int X, int Y);
    void DragLeave();
    // A drop at a client point, one undo step: markup ("text/html") as
    // pasted markup, image files of a "text/uri-list", plain text (UTF-8).
    // True when the drop changed the document.
    bool Drop(int X, int Y, const std::string& Mime, const plat::TBytes& Data);
    // Markup at a client point: the fragment, cleaned, as one step.
    bool DropHTML(int X, int Y, const plat::String& HTML);
    // The image files among Files (others are passed over) at a client
    // point, as one step: by "file://" address, floated left or right in
    // the outer fifths of the width; with eoEmbedDroppedImages as data
    // addresses of their bytes, EHtmlEditorException (and no change) when
    // one cannot be read.
    bool DropFiles(const std::vector<plat::String>& Files, plat::TPoint Point);
    // The one-pixel-wide client rectangle where a drop at (X, Y) would go;
    // empty when nowhere.
    plat::TRect GetDropCursorRect(int X, int Y);
    void DrawDropCursor(const plat::TRect& R);
    void ClearDropCursor();
    plat::TRect LastDropCursor() const { return fLastDragCursorPos; }

    // ---- Floating toolbars and spelling (toolbars.cpp) ----

    // Client point X, Y: the image layout when nothing is selected and the
    // caret is on an "img" or "svg", else the text layout above the point.
    virtual void ShowSelectionToolbar(int X, int Y, float AScale);
    // The suggestions for the word at the caret, at client point X, Y;
    // nothing without a spell checker.
    virtual void ShowSpellToolbar(int X, int Y, float AScale);
    // Below the caret's line when its block is flagged misspelled, else
    // the floating toolbars hide.
    void ShowSpellcheckerSuggestions();
    // Selects the next misspelled word after the caret and scrolls it into
    // the middle of the view; its suggestions show once the scroll ends.
    void ShowNextMisspelledWord();
    void HideAllToolbars();
    // Correct while designing, for words shorter than two characters and
    // without OnSpellCheck and a spell checker.
    virtual bool DoSpellCheck(TElement* Element, const plat::String& Word);
    // The correction that typing a space after Word makes (WordCorrection):
    // OnWordCorrection's, else the spell checker's, else none.
    virtual bool DoWordCorrection(TElement* Element, const plat::String& Word, plat::String& NewWord);
    void EndSmoothScroll() override;
    IQzEditorToolbars* Toolbars() const { return fToolbars.get(); }

    // ---- The docked toolbar (contexttoolbar.cpp), with eoContextToolbar ----

    // Made on a caret move (OnCreateContextToolbar fills it, else the
    // editor's own buttons); freed with the document.
    void BuildContextToolbar();
    // Follows the caret's context; after each caret move and resize.
    void UpdateContextToolbar();
    TQzEditContextPanel* ContextToolbar() const;
    // Client pixels.
    int ContextToolbarTop() const;
    int ContextToolbarHeight() const;
    bool PointInContextToolbar(int X, int Y) const;
    plat::TPoint ContextToolbarPointToScreen(plat::TPoint P) const;
    // The toolbar takes its strip from the page.
    int GetVisibleHeight() override;
    int GetDocumentHeight() override;
    void DoBeforeBeginScene(TQzCanvasScene& Scene);

    // ---- Undo, refresh, saving, selection (history.cpp) ----

    void DocChanged(TElement* TopElement, TQzEditorOperation AOperation, bool ClearRedo = true);
    bool CanUndo() const;
    bool CanRedo() const;
    void Undo();
    void Redo();
    void Refresh(bool ARepaint);
    // After a change inside Box alone, begun with the document's
    // BeginSubtreeEdit(Box) (Begun: what it answered): styles Box's subtree
    // and lays it out again where it stands; without Begun, Refresh.
    void RefreshBox(TElement* Box, bool Begun, bool ARepaint = true);
    // False (nothing changed, the failure in Message) without a document.
    bool SavetoFile(const plat::String& FileName, plat::String* Message = nullptr);
    bool Selected() const;
    void ResetSelection();
    void SelectAll();
    void SelectWordAtCursor();
    // The first run of visible texts after FromElement (the document start
    // without one) whose computed style agrees with the CSS declarations;
    // the selection stays when no text agrees (selectbystyle.cpp).
    void SelectTextbyStyle(const plat::String& CSS, TElement* FromElement);
    TElement* GetElementbyAbsolutePosition(int32_t Value, bool SelectRight);
    // What the selection covers in client pixels; the caret's pixel
    // without one; empty without either.
    plat::TRectF GetSelectionRect();
    plat::String CreateSearchResult(const plat::String& S);
    plat::String CreateTableofContents();
    plat::String DoGetParam(const TElement* Element, const plat::String& Param) override;

protected:
    void BindWindow() override;

private:
    friend class TQzEditorStateStack;
    // Clipboard or dropped HTML prepared and inserted as one undo step, the
    // style sheets it embeds in the page included; true when the page
    // changed (a sheet alone changes it too).
    bool PasteOutsideHTML(const plat::String& ClipboardHTML);
    // The style sheets of pasted HTML into the page's first style element.
    void EmbedPastedStyles(const plat::String& CSS);
    // Set when EmbedPastedStyles put a sheet into the page.
    bool fSheetEmbedded = false;
    bool fSpellChecking = false;
    uint32_t fBlockHighlightColor = 0x508080A0;
    TQzTemplateMode fTemplateMode = qtmName;
    TQzEditorOptions fEditorOptions;
    plat::TShiftState fLastShiftState;
    TElement* fCurrent = nullptr;
    TElement* fSelectedImage = nullptr;
    bool fCaretVisible = false;
    bool fCaretDisabled = false;
    int32_t fCaretSavedPos = -1;
    bool fChanged = false;
    bool fReadOnly = false;
    // Ctrl+Shift held with nothing else pressed since: releasing it sets
    // the direction of the caret's block.
    bool fDirectionPending = false;
    bool fDirectionLeft = false;
    bool fImeComposing = false;
    plat::String fIMEList;
    // The pre-edit shown at the caret (imepreedit.cpp): its own text, the
    // caret's text it stands after and, when it cut that text, the rest
    // after it and the text's whole content.
    TQzElementHandle fPreeditShown { Handles }, fPreeditText { Handles }, fPreeditRest { Handles };
    plat::String fPreeditOriginal;
    void ShowImePreedit(const plat::String& PreEdit);
    std::vector<IQzEditNotify*> Subscribers;
    std::unique_ptr<TQzEditorSchema> fEditorSchema;
    std::unique_ptr<IQzFormulaEditor> fMathEditor;
    std::unique_ptr<IQzEditorToolbars> fToolbars;
    bool FShowSpellCheckerAfterScroll = false;
    // Made by the installed factory on first use (nil without one).
    IQzEditorToolbars* EnsureToolbars();
    bool FMouseInContext = false;
    void PaintContextToolbar();
    int ContextToolbarLayoutWidth() const;
    // True when the point fell on the docked toolbar, which took it.
    bool ContextToolbarMouseDown(int X, int Y);
    bool ContextToolbarMouseMove(plat::TShiftState Shift, int X, int Y);
    bool ContextToolbarMouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y);
    void ShowToolbarsAfterMouseUp(int X, int Y, bool Double);
    TQzElementHandle fMathElement { Handles };
    plat::TRect fLastDragCursorPos { -1, -1, -1, -1 };

    // A typed high surrogate waiting for its low half (0: none).
    char16_t fLastSurrogate = 0;
    // The last ProcessWordEnd did what its key asks for (Enter's rule).
    bool fWordEndTookKey = false;
    // Enter ends the word before the caret first; true when that already
    // did all Enter does.
    bool EndWordBeforeEnter();
    plat::String FPredictedWord, FPredictedTail;
    void DoAddChar(char16_t Key);
    void TypeWithPendingStyle(TTextElement* Text, const plat::String& S);
    void TypeAfterLink(TElement* Link, const plat::String& S);
    // The newest undo step, recorded for a new text, becomes the typing
    // step of the caret's text (when one was recorded after Steps).
    void ContinueAsTyping(int Steps);
    bool JoinAfter(TTextElement* E);
    bool IsSplitBlockTag(const plat::String& Tag) const;
    TElement* SplitBlockBefore(TElement* Block, TElement* Point);
    void ApplyDirection(bool Ltr);
    void SelectAllByKey();
    // A sign a shortcut types, as typing does.
    void TypeSymbol(char16_t C);
    bool CaretVertical(bool Down);
    TElement* LineElementAfterTable(TElement* Table, bool& Created);
    void PlaceSystemCaret();
    void PlaceImeWindow();
    void BindDropTarget();
    // What an undo step of a list command is taken of.
    TElement* UndoScopeOf(TElement* E);
    void MoveChildrenInto(TElement* From, TElement* To, bool AtStart);
    void DeleteEmptyElement(TElement* E);
    TElement* ListBlockOf(TElement* P);
    TElement* IndentBlockOf(TElement* X);
    TElement* SplitListAt(TElement* List, TElement* Item);
    // Refresh, repainting unless caret updates are suspended.
    void RefreshUnlessSuspended();
    void SetRunningBlock(const plat::String& Name, const plat::String& Class, const plat::String& Value);
    // Styles the blocks again and lays the document out.
    void RefreshBlocks(const std::vector<TElement*>& Blocks);
    plat::TRect CaretRectAt(TElement* E, int32_t CharPos);
    // Change tracking's side of typing and deleting (changetracking.cpp):
    // each answers False where the untracked command does the work.
    TElement* WrapInMark(TElement* E, const char16_t* Class);
    bool TrackedTyping(const plat::String& S, bool BeforeDeleted, bool Record = true);
    bool TrackedDeleteChar(TElement* E, int32_t Char);
    bool TrackedDeletePrevious();
    bool TrackedDeleteSelection();
    void TrackedCut(TTextElement* T, int32_t At, bool Forward);
    void CutToDeleted(TTextElement* T, int32_t At, int32_t N, bool Forward);
    void EraseAdded(TTextElement* T, int32_t At, int32_t N, bool Forward);
    void PlaceCaretAfterCut(TTextElement* L, TTextElement* R, TTextElement* D, bool Forward);
    TElement* BeyondDeletedRun(TElement* E, bool Forward, bool& Skipped);
    void RefreshAround(TElement* Block);
    // The table that table drawing made and now sizes.
    TQzElementHandle fTableDrawElement;
    // Deleting rules (deleterules.cpp).
    TElement* FootnoteOf(TElement* E);
    void DissolveLoneFormatting(TElement* E);
    bool JoinListAfter(TElement* E);
    bool BackspaceOutOfList();
    void DeleteEverything();
    void DeleteSelectedCells();
    TElement* DissolveInserted(TElement* Span, TElement* Left, TElement* Right, TElement* Spare, bool Blocks);
    // Whether content pasted at At is marked as added: tracking is on and
    // At is not inside an added mark already.
    bool TracksPaste(const TElement* At) const;
    void FilterInserted(TElement* Node, TElement* Receiver);
    // The box holding what AddHTMLAtCursor changes, and whether its
    // subtree edit is begun (see RefreshBox); the child of it from which
    // the changed run of its children starts, when only a run changes.
    TElement* fInsertBox = nullptr;
    TElement* fInsertFirst = nullptr;
    bool fInsertBegun = false;
    // Styles and lays out the tree after an insertion (that box alone where
    // its edit was begun) and begins the box's edit again.
    void LayOutInsertBox();
};

// A picture by its name's extension: .jpg, .jpeg, .bmp, .png, .gif, .wmf
// (letter case aside).
bool IsImageFile(const plat::String& FileName);
// The local files a "text/uri-list" names, in order, their escapes
// decoded; other schemes and other machines' files are left out.
std::vector<plat::String> DroppedFiles(const plat::TBytes& UriList);

} // namespace qz

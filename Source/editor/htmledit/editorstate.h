#pragma once
// Undo and redo: a state is the HTML of the one element a change is about to
// touch (or of the whole document), taken before the change, with where the
// caret and the selection stood. Two stacks of states are the editor's
// History and RedoHistory.
//
// A state finds its element again by its path of child indexes from the
// document, so a restore costs the depth of the tree, not a walk over the
// elements before it. The path stays valid because states come back in the
// reverse order they were taken and every change of the tree records one:
// when a state is restored, the tree outside its element is the tree it
// was taken in. Caret and selection ends are kept as paths too: inside the
// element from the element (its content is parsed anew, so its nodes are
// other objects, in the same places), outside from the document.

#include <cstdint>
#include <memory>
#include <vector>

#include "htmledit/editortypes.h"
#include "htmledit/elementhandle.h"
#include "platform/text/ustring.h"

namespace qz {

class TElement;
class TQzDocument;

// A place in the document: an element and a character position in it.
struct TQzEditorPlace {
    // Inside the state's element: the path of child indexes from it (for
    // several siblings the first index counts from the first of them) and,
    // for a tree that parses back otherwise, the character offset from its
    // start; outside: the element's path from the document.
    bool Inside = false;
    int32_t Offset = 0;
    std::vector<int> Path;
    bool Text = false;
    int32_t Pos = 0;
    bool Valid = false;
};

class TQzEditorState {
public:
    // Element: the document, or a tagged element of it (the html element
    // stands for the body; an element outside the document for the whole
    // document).
    TQzEditorState(THtmlEditor& Editor, TElement* Element);
    // The state of Count siblings from First on (a tagged element of the
    // document, not the html or body element), their HTML one after the
    // other.
    TQzEditorState(THtmlEditor& Editor, TElement* First, int Count);

    TQzEditorOperation Operation = eopOther;
    // -1: the whole document; 0: the element found by Path.
    int32_t TagIndex = -1;
    std::vector<int> Path;
    // The tag of the element, checked when it is found again.
    plat::String Tag;
    // How many siblings from the element on ElementCode holds, and how many
    // of them a restore takes away for it (a step that added siblings after
    // the element sets that: Enter's new paragraph).
    int Siblings = 1;
    int Replaces = 1;
    float OffsetX = 0, OffsetY = 0;
    bool CaretAtStart = false;
    bool CellMode = false;
    plat::String ElementCode;
    // Typing and backspace states: the text run the caret was in, and its
    // content then. When putting that content back gives the saved HTML,
    // the restore changes only the text (and lays out only its block).
    TQzElementHandle TextElement;
    plat::String TextContent;
    TQzEditorPlace Caret, SelStart, SelEnd;
};

class TQzEditorStateStack {
public:
    explicit TQzEditorStateStack(THtmlEditor& AEditor);
    ~TQzEditorStateStack();

    // The states, oldest first; owned.
    std::vector<std::unique_ptr<TQzEditorState>> Stack;
    THtmlEditor& Editor;

    int Count() const { return int(Stack.size()); }
    void Clear() { Stack.clear(); }
    void PushState(TElement* Element, TQzEditorOperation Operation);
    // The whole page, its head included: for a step that changes the
    // page's own sheets. Its restore builds the page's sheet again.
    void PushWholePage(TQzEditorOperation Operation);
    // A state taken earlier (a previewed change kept) as the newest step,
    // within the same limit as PushState. Unlike PushState it is not
    // stopped by DisableHistory: the caller decides that the step exists.
    void Append(std::unique_ptr<TQzEditorState> State);
    // EHtmlEditorException "Pop from empty editor state stack" when empty.
    void PopState(bool ARepaint);
    void RestoreState(TQzEditorState& State, bool SaveOpposite);
    void DeleteLastState();

private:
    // The caret, the selection and the text styles after a restore.
    void RestorePlaces(TQzEditorState& State, TElement* Target);
    // The restore of a state of several siblings; False where the tree
    // holds no such siblings.
    bool RestoreSiblings(TQzEditorState& State, bool SaveOpposite);
};

// How many states a stack keeps; the oldest goes first.
extern int QzEditorHistoryLimit;

// Children of Parent come back parsed from their markup in a holder of
// their own: a state of several siblings may hold them (a table's rows
// and cells, a list box's options would not).
bool QzChildrenParseAlone(const TElement& Parent);

// The path of child indexes from the document down to E; empty for the
// document (or an element of no document).
std::vector<int> QzNodePath(const TElement* E);
// The element the path names in Doc; nil when the tree has no such place.
TElement* QzElementAtPath(TQzDocument& Doc, const std::vector<int>& Path);

} // namespace qz

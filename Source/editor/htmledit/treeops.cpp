// The tree operations the typing and deleting commands share: making and
// splitting texts, removing elements with the caret kept on a live line
// element, and the emptiness questions the joins ask.

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "qzeditcore/editorschema.h"
#include "htmledit/edithelpers_p.h"
#include "htmledit/editops_p.h"
#include "htmledit/htmleditor.h"

namespace qz {

using editdetail::IsInside;

using editdetail::IsBlankText;
using editdetail::LastDescendant;

// Changes the tree under the caret while keeping fCurrent off elements that are about to go.
// SplitTextAt makes its right half through AddTextElement, and RemoveElement moves the caret and
// drops an affected selection before it deletes. Layout and index updates are left to the calling
// commands. Exactly one anchor is used here: EBefore wins, and EAfter must be set when it is null.
TTextElement* THtmlEditor::AddTextElement(TElement* EBefore, TElement* EAfter, const plat::String& S)
{
    auto* t = static_cast<TTextElement*>(FDoc->CreateTextNode(plat::String()));
    if (EBefore)
        EBefore->Parent()->InsertBefore(EBefore, t);
    else
        EAfter->Parent()->InsertAfter(EAfter, t);
    if (!S.empty())
        t->SetAndPrepareContent(S);
    t->Parent()->RefreshStyle();
    return t;
}

void THtmlEditor::SplitTextAt(TTextElement* E, int32_t CharIndex, TTextElement*& Left, TTextElement*& Right)
{
    Left = Right = nullptr;
    const plat::String content = E->Content();
    // At or before the first shown character nothing would stand on the left, so the text stays
    // whole as Right and Left stays null.
    if (CharIndex <= std::max(1, E->FirstChar())) {
        Right = E;
        return;
    }
    if (CharIndex > int32_t(content.size())) {
        Left = E;
        return;
    }
    plat::String rest = content.substr(size_t(CharIndex - 1));
    // A plain space that opens a text can collapse in layout, so it becomes a no-break space: "ab
    // cd" split at 3 gives "ab" and a no-break space followed by "cd".
    if (!rest.empty() && rest[0] == u' ')
        rest[0] = 0xA0;
    // E itself survives as the left half, so pointers to it stay valid.
    E->SetAndPrepareContent(content.substr(0, size_t(CharIndex - 1)));
    Left = E;
    Right = AddTextElement(nullptr, E, rest);
    SetModified(true);
}

bool THtmlEditor::CanInsertTag(TElement* Node, const plat::String& Tag) const
{
    // Permissive by default: only a schema that rejects the tag under a named node gives false.
    return Tag.empty() || !Node || Node->Tag().empty() || !fEditorSchema || fEditorSchema->CanAddTag(Node, Tag);
}

bool THtmlEditor::IsEmptyBlock(TElement* N)
{
    // Line breaks and nodes that are not elements don't count as content, and a block without
    // children is empty.
    for (int i = 0; i < N->Count(); ++i) {
        TElement* c = ElementCast(N->GetNode(i));
        if (!c || c->IsLineBreak())
            continue;
        if (c->IsText()) {
            if (!IsBlankText(static_cast<TTextElement*>(c)->Content()))
                return false;
            continue;
        }
        // A replaced element (an image, a rule) is content of its own.
        if (c->IsReplacedElement() || c->Tag() == u"hr" || c->Tag() == u"img")
            return false;
        if (!IsEmptyBlock(c))
            return false;
    }
    return true;
}

void THtmlEditor::MoveCaretOutOf(TElement* E)
{
    if (!fCurrent || !IsInside(E, fCurrent))
        return;
    // Starting from the last descendant skips all of E's own content.
    TElement* after = LastDescendant(E)->NextLineElement();
    TElement* before = E->PreviousLineElement();
    while (before && IsInside(E, before))
        before = before->PreviousLineElement();
    if (after)
        fCurrent = after, Caret.CurrentChar = editdetail::FirstCharOf(after);
    else if (before) {
        fCurrent = before;
        // The caret lands behind the last character, so "abc" gives position 4.
        Caret.CurrentChar = before->IsText() ? int32_t(static_cast<TTextElement*>(before)->Content().size()) + 1 : 1;
    } else
        fCurrent = nullptr;
}

void THtmlEditor::RemoveElement(TElement* E)
{
    // Both the caret and the selection must leave E while it is still in the tree, since finding
    // neighbours and testing ancestry need its links.
    MoveCaretOutOf(E);
    if (Selected() && (IsInside(E, FDoc->Selection->StartElement) || IsInside(E, FDoc->Selection->EndElement)))
        ResetSelection();
    E->Parent()->DeleteChild(E);
    SetModified(true);
}

} // namespace qz

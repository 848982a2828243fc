// Formatting of whole blocks: alignment, the vertical alignment of cells,
// heading levels, line height and the running page header and footer; and
// taking inline formatting off the selection. Each records one undo step
// before it changes the tree.

#include <algorithm>

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/edithelpers_p.h"
#include "htmledit/editops_p.h"
#include "htmledit/editorstate.h"
#include "htmledit/htmleditor.h"

namespace qz {

namespace {

// The elements that are blocks themselves where the code needs the element
// and not its container.
bool IsBlockLike(TElement* E)
{
    // Text and elements without a style are never blocks here. A display not listed below gives
    // False too, and SetLineHeight then formats the container from BlockOf instead.
    if (!E || E->IsText() || !E->BaseStyle())
        return false;
    switch (E->BaseStyle()->Display()) {
    case dsBlock:
    case dsTable:
    case dsTableRow:
    case dsTableRowGroup:
    case dsListItem:
    case dsFlex:
        return true;
    default:
        return false;
    }
}

// Null in gives null out, so callers can pass an unchecked element and test only the result.
TElement* BlockOf(TElement* E)
{
    return E ? ElementCast(E->NearestBlockParent()) : nullptr;
}

// Name: Value on E's own style, in place of a value it had there.
void SetDeclaration(TElement* E, const plat::String& Name, const plat::String& Value)
{
    // Without a style sheet of its own the element has no earlier value to clear.
    if (E->SelfStyleSheet())
        E->ClearCSS(Name, true);
    E->AddCSS(Name + u": " + Value + u";", true, 0);
}

void AlignBlock(TElement* B, const plat::String& Align)
{
    // The old align attribute goes, so that it does not stand beside the text-align that replaces
    // it.
    if (B->Attributes())
        B->Attributes()->ClearAttr(u"align");
    SetDeclaration(B, u"text-align", Align);
}

// The search starts at E itself and goes up, so in nested tables the innermost cell wins. Null
// outside a table cell.
TElement* CellAround(TElement* E)
{
    for (TElement* e = E; e; e = e->Parent())
        if (!e->IsText() && (e->Tag() == u"td" || e->Tag() == u"th"))
            return e;
    return nullptr;
}

// The match is exact and in lower case. Tags not listed, such as a, are kept by
// ClearSelectionFormatting, so links survive it.
bool IsFormatTag(plat::StringView Tag)
{
    static const plat::StringView tags[] = { u"b", u"i", u"u", u"s", u"span", u"font", u"small", u"ins", u"del",
        u"strike", u"em", u"sub", u"sup" };
    return std::find(std::begin(tags), std::end(tags), Tag) != std::end(tags);
}

} // namespace

// Used by the two alignment setters; the other methods here call Refresh(true) whatever
// fCaretDisabled says.
void THtmlEditor::RefreshUnlessSuspended()
{
    Refresh(!fCaretDisabled);
}

void THtmlEditor::SetAlignment(const plat::String& Align)
{
    if (!FDoc || !fCurrent)
        return;
    TDocSelection& sel = *FDoc->Selection;
    if (!sel.Empty() && fCurrent->IsLineElement()) {
        TElement* top = sel.TopElement();
        TElement* start = sel.RealStartElement();
        TElement* undo = top;
        // Where the top element is itself the block holding the start, the step is taken one level
        // up, so that it covers the block whose own style changes.
        if (top && start && top->Parent() && ElementCast(start->Container()) == top)
            undo = top->Parent();
        DocChanged(undo ? undo : FDoc.get(), eopOther);
        if (sel.CellMode) {
            ApplySelectedCellsCSS(u"text-align: " + Align + u";");
        } else {
            TElement* b = BlockOf(start);
            TElement* last = sel.LastSelected();
            // One block selected whole, with the selection's last element inside it, takes a
            // single declaration. Any other range is walked block by block below.
            if (b && b != FDoc.get() && sel.FullSelected(b) && last && editdetail::IsInside(b, last)) {
                AlignBlock(b, Align);
            } else {
                TElement* end = sel.RealEndElement();
                // Goes by line elements but jumps over each block once aligned. With a selection
                // from paragraph 1 into paragraph 3, l lands in 1, then 2, then 3, and the walk
                // stops there because 3 holds the end.
                for (TElement* l = start; l && end && l->Index <= end->Index && sel.InSelection(l);) {
                    // A selection ending before the first character of end takes in nothing of it,
                    // so its block keeps its alignment.
                    if (l == end && sel.EndPos == 0)
                        break;
                    b = BlockOf(l);
                    // No block to align here: move on by a single line element, unless this was
                    // the last.
                    if (!b || b == FDoc.get() || !sel.PartiallyInSelection(b)) {
                        if (l == end)
                            break;
                        l = l->NextLineElement();
                        continue;
                    }
                    AlignBlock(b, Align);
                    TElement* lastOfB = editdetail::LastDescendant(b);
                    // Blocks nested in b are set as well, since an alignment of their own would
                    // win over the one inherited from b.
                    for (TElement* e = b->NextElement(); e; e = e->NextElement()) {
                        if (IsBlockLike(e))
                            AlignBlock(e, Align);
                        if (e == lastOfB)
                            break;
                    }
                    if (editdetail::IsInside(b, end))
                        break;
                    l = lastOfB->NextLineElement();
                }
            }
        }
    } else {
        // A current element that is not a line element is aligned itself, not its container.
        TElement* b = fCurrent->IsLineElement() ? BlockOf(fCurrent) : fCurrent;
        if (!b)
            return;
        DocChanged(b, eopOther);
        AlignBlock(b, Align);
    }
    SetModified(true);
    RefreshUnlessSuspended();
}

void THtmlEditor::SetVerticalAlignment(const plat::String& VAlign)
{
    if (!FDoc || !fCurrent)
        return;
    TDocSelection& sel = *FDoc->Selection;
    // Outside cell mode even a non-empty selection changes just the cell around the current
    // element.
    if (sel.Empty() || !sel.CellMode) {
        TElement* cell = CellAround(fCurrent);
        if (!cell)
            return;
        DocChanged(cell, eopOther);
        SetDeclaration(cell, u"vertical-align", VAlign);
    } else {
        DocChanged(sel.TopElement(), eopOther);
        ApplySelectedCellsCSS(u"vertical-align: " + VAlign + u";");
    }
    SetModified(true);
    RefreshUnlessSuspended();
}

void THtmlEditor::SetHeaderLevel(int32_t Level)
{
    if (!FDoc || !fCurrent)
        return;
    TElement* b = BlockOf(fCurrent);
    // A cell must keep its tag to stay part of its table row, and the body and the document are
    // not headings.
    if (!b || b == FDoc.get() || b == FDoc->Body() || b->Tag() == u"td" || b->Tag() == u"th")
        return;
    // Level 0 turns the block back into DefaultParaTag; Level 2 gives "h2".
    const plat::String tag = Level == 0 ? DefaultParaTag : u"h" + plat::IntToStr(Level);
    // Leaving before DocChanged keeps a call that changes nothing out of the undo history.
    if (b->Tag() == tag)
        return;
    // A step of the block itself would give back its content, not its tag.
    DocChanged(b->Parent(), eopOther);
    b->SetTag(plat::StringView(tag));
    SetModified(true);
    Refresh(true);
}

void THtmlEditor::SetLineHeight(const plat::String& LineHeight)
{
    if (!FDoc || !fCurrent)
        return;
    TDocSelection& sel = *FDoc->Selection;
    if (sel.Empty()) {
        TElement* b = BlockOf(fCurrent);
        if (!b || b == FDoc.get())
            return;
        DocChanged(b, eopOther);
        SetDeclaration(b, u"line-height", LineHeight);
    } else {
        TElement* top = sel.TopElement();
        DocChanged(top, eopOther);
        TElement* end = sel.RealEndElement();
        TElement* previous = nullptr;
        // Visits elements in document order up to end, which is not visited itself. Neighbours in
        // the same block give the same b, and previous saves testing it again. A block selected
        // only in part keeps its line height.
        for (TElement* n = sel.RealStartElement(); n && n != end; n = n->NextElement()) {
            TElement* b = IsBlockLike(n) ? n : BlockOf(n);
            if (b && b != previous && b != FDoc.get() && sel.FullSelected(b))
                SetDeclaration(b, u"line-height", LineHeight);
            previous = b;
        }
        if (top)
            top->StyleChanged(true);
    }
    SetModified(true);
    Refresh(true);
}

void THtmlEditor::SetRunningBlock(const plat::String& Name, const plat::String& Class, const plat::String& Value)
{
    if (!FDoc || !FDoc->Body())
        return;
    TElement* block = nullptr;
    // Looks for the computed style, not a tag or class, so a running block that came with the
    // loaded page is reused. The first match wins.
    for (TElement* e = FDoc->NextElement(); e && !block; e = e->NextElement())
        if (!e->IsText() && e->BaseStyle() && e->BaseStyle()->Position() == epRunning
            && e->BaseStyle()->RunningBlock() == Name)
            block = e;
    // The header and footer are part of the saved page: changing them is a
    // step that undo takes back like any other.
    DocChanged(block ? block : FDoc->Body(), eopOther);
    if (!block) {
        TElement* body = FDoc->Body();
        block = FDoc->CreateElement(u"div");
        // A new block goes before all other content of the body; in an empty body there is nothing
        // to insert before, so it is appended.
        TElement* first = body->Count() > 0 ? ElementCast(body->GetNode(0)) : nullptr;
        if (first)
            body->InsertBefore(first, block);
        else
            body->AppendChild(block);
        block->SetStyleClass(Class);
        // This is the declaration the search above tests for: a later call finds the block and
        // replaces its content instead of adding a second one.
        block->SetSelfStyle(u"position: running(" + Name + u")");
    }
    // Value is parsed as markup and replaces the whole content. The block itself stays even for an
    // empty Value.
    block->SetInnerHTML(Value);
    SetModified(true);
    Refresh(true);
}

void THtmlEditor::SetPageHeader(const plat::String& Value)
{
    // The first argument is the running name that is searched for; the second is the class, used
    // just when a block is made.
    SetRunningBlock(u"heading", u"header", Value);
}

void THtmlEditor::SetPageFooter(const plat::String& Value)
{
    SetRunningBlock(u"footer", u"footer", Value);
}

void THtmlEditor::ClearSelectionFormatting()
{
    if (!FDoc || !Selected())
        return;
    TDocSelection& sel = *FDoc->Selection;
    DocChanged(sel.TopElement(), eopOther);
    TElement* end = sel.RealEndElement();
    TElement* p = sel.RealStartElement();
    if (p && sel.FullSelected(p)) {
        // Climbs to the outermost format tag that starts with p and ends inside the selection, or
        // the walk would begin below it and leave it standing. For b holding i holding text, all
        // selected, p goes from the text to i to b, and the loop below then dissolves b and i in
        // turn.
        while (TElement* parent = p->Parent()) {
            if (ElementCast(parent->FirstNonEmptyChild()) != p || !IsFormatTag(parent->Tag())
                || !sel.InSelection(editdetail::LastDescendant(parent)))
                break;
            p = parent;
        }
    }
    static const plat::StringView props[] = { u"font-weight", u"font-size", u"text-decoration", u"font-family",
        u"font-style", u"color" };
    bool changed = false;
    while (p) {
        if (!p->IsText() && IsFormatTag(p->Tag())) {
            // The children come up in its place and are walked next; the
            // end may be among them.
            TElement* next = p->Count() > 0 ? ElementCast(p->GetNode(0)) : nullptr;
            // Found before the merge, while p still has its place in the tree. A tag without
            // children is followed by whatever comes after it.
            if (!next)
                next = editdetail::LastDescendant(p)->NextElement();
            const bool holdsEnd = editdetail::IsInside(p, end) && p != end;
            MergeIntoParent(p);
            changed = true;
            if (!holdsEnd && !next)
                break;
            p = next;
            continue;
        }
        // Takes away just the six listed properties, but counts as a change whenever the element
        // has a style sheet of its own.
        if (p->SelfStyleSheet()) {
            for (plat::StringView name : props)
                p->ClearCSS(name, false);
            changed = true;
        }
        // Styling often sits on the element around the text. If p is its sole child or all of it
        // is selected, its whole own style goes, not just the six properties.
        if (TElement* parent = p->Parent();
            parent && (parent->Count() == 1 || sel.FullSelected(parent)) && !parent->SelfStyle().empty()) {
            parent->SetSelfStyle(plat::String());
            parent->Attributes()->ClearAttr(u"style");
            changed = true;
        }
        if (p == end)
            break;
        p = p->NextElement();
    }
    if (changed) {
        SetModified(true);
        // The caret stays off until the layout is redone, as the merges may have moved the text it
        // stands in; it is placed anew only afterwards.
        DisableCaret();
        Refresh(true);
        EnableCaret();
        UpdateCaret();
    } else {
        // The step was recorded before it was known whether anything would change. It is dropped
        // here, so that undo has no step without effect.
        History->DeleteLastState();
    }
}

} // namespace qz

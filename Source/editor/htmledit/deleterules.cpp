// The deleting rules for footnotes, lists, cell selections and the whole
// document: what Delete, Backspace and deleting the selection do where a
// character or a plain join is not the answer.

#include <vector>

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/edithelpers_p.h"
#include "htmledit/editops_p.h"
#include "htmledit/htmleditor.h"

namespace qz {

using editdetail::EndCharOf;
using editdetail::FirstCharOf;
using editdetail::FirstLineElementIn;
using editdetail::IsInside;

namespace {

// The match is exact and covers just these tags, so DissolveLoneFormatting stops climbing at any
// other wrapper, such as em or strong.
bool IsFormattingWrapper(const plat::String& Tag)
{
    for (const char16_t* t : { u"a", u"span", u"b", u"i", u"u", u"s", u"font" })
        if (Tag == t)
            return true;
    return false;
}

// Null is accepted, so callers can pass a parent or a cast result unchecked.
bool IsList(TElement* E)
{
    return E && (E->Tag() == u"ul" || E->Tag() == u"ol");
}

// The "li" children of a list, in order.
std::vector<TElement*> ItemsOf(TElement* List)
{
    std::vector<TElement*> r;
    for (int i = 0; i < List->Count(); ++i)
        if (TElement* c = ElementCast(List->GetNode(i)); c && c->Tag() == u"li")
            r.push_back(c);
    return r;
}

} // namespace

// Looks at the parent and grandparent of E, not at E itself or further up; null means that E is
// not this close to a footnote. DeleteChar asks this first, so deleting a character there removes
// the note whole.
TElement* THtmlEditor::FootnoteOf(TElement* E)
{
    for (TElement* p : { E->Parent(), E->Parent() ? E->Parent()->Parent() : nullptr })
        if (p && p->HasClass(u"footnote"))
            return p;
    return nullptr;
}

void THtmlEditor::DeleteFootnote(TElement* F)
{
    if (!F || !F->Parent() || !FDoc)
        return;
    TElement* holder = F->Parent();
    // Has to be read before the removal, while F still links to the caret's element.
    const bool hadCaret = fCurrent && IsInside(F, fCurrent);
    DocChanged(holder, eopOther);
    RemoveElement(F);
    // The caret moves only if it stood in the note and the removal left it without an element. The
    // search starts from the holder, since F is no longer in the tree.
    if (hadCaret && !fCurrent)
        if (TElement* before = holder->PreviousLineElement())
            fCurrent = before, Caret.CurrentChar = EndCharOf(before);
    Refresh(true);
    if (AfterChange)
        AfterChange(this);
}

// Unwraps from the inside out: for a text in i in b in p, the i goes first, then the b, and the
// text ends up directly in p. A wrapper with a second child stays, because it still formats that
// child, and so does all above it.
void THtmlEditor::DissolveLoneFormatting(TElement* E)
{
    TElement* branch = E;
    while (TElement* p = branch->Parent()) {
        if (!IsFormattingWrapper(p->Tag()) || p->Count() != 1 || !p->Parent())
            break;
        TElement* up = p->Parent();
        p->MoveChildrentoParent(true);
        up->DeleteChild(p);
        branch = E;
        while (branch->Parent() != up)
            branch = branch->Parent();
    }
}

// True means the deletion is finished, refresh and AfterChange included; on false nothing has
// changed and DeleteChar goes on to JoinAfter.
bool THtmlEditor::JoinListAfter(TElement* E)
{
    // The element that follows E's text in the tree, blank texts and
    // comments passed over.
    TElement* x = E->NextElement();
    while (x && IsInside(E, x))
        x = x->NextElement();
    while (x && ((x->IsText() && !x->IsLineBreak() && editdetail::IsBlankText(static_cast<TTextElement*>(x)->Content()))
                    || x->Tag() == u"!"))
        x = editdetail::LastDescendant(x)->NextElement();
    if (!x)
        return false;
    // Not across cells, nor out of a table.
    if (TElement* part = ElementCast(E->UpTo({ u"td", u"th", u"tr", u"table" })); part && !IsInside(part, x))
        return false;
    if (x->HasClass(u"footnote")) {
        DeleteFootnote(x);
        return true;
    }
    if (!IsList(x) || !x->Parent())
        return false;
    const std::vector<TElement*> items = ItemsOf(x);
    // Searched by x's own tag, so a ul never merges into an ol.
    TElement* own = ElementCast(E->UpTo(x->Tag()));
    // A list with no items, or with one empty item, goes whole. With more items only an empty
    // first one goes, and the rest of the list stays for the next Delete.
    if (items.empty() || (items.size() == 1 && IsEmptyBlock(items[0]))) {
        DocChanged(x->Parent(), eopOther);
        RemoveElement(x);
    } else if (items.size() > 1 && IsEmptyBlock(items[0])) {
        DocChanged(x, eopOther);
        RemoveElement(items[0]);
    } else if (own && own != x && !IsInside(x, own)) {
        // Two lists of one kind merge: this one's items go to the end of
        // the list the caret is in.
        TElement* top = ElementCast(own->CommonParentWith(x));
        DocChanged(top ? top : FDoc.get(), eopOther);
        // The items were collected beforehand, so moving them does not disturb the loop. Lists A,
        // B and C, D become A, B, C, D; the text of B is not joined to C.
        for (TElement* item : items)
            own->Add(item);
        RemoveElement(x);
    } else
        return false;
    Refresh(true);
    if (AfterChange)
        AfterChange(this);
    return true;
}

// Acts only with the caret at the very start of the first item of an outermost list. In other
// places it returns false with nothing changed, and DeletePreviousChar carries on with its join.
// Needs a non-null fCurrent.
bool THtmlEditor::BackspaceOutOfList()
{
    TElement* item = ElementCast(fCurrent->UpTo(u"li"));
    TElement* list = item ? item->Parent() : nullptr;
    // A nested list's item joins as any block does.
    if (!IsList(list) || !list->Parent() || IsList(list->Parent()) || list->Parent()->Tag() == u"li"
        || FirstLineElementIn(item) != fCurrent
        || Caret.CurrentChar > FirstCharOf(fCurrent))
        return false;
    const std::vector<TElement*> items = ItemsOf(list);
    if (items.empty() || items[0] != item)
        return false;
    TElement* holder = list->Parent();
    TElement* caret = fCurrent;
    DocChanged(holder, eopOther);
    // The only item leaves the list as a paragraph of its own; otherwise
    // the item's content goes before the list and the other items stay.
    TElement* para = nullptr;
    if (items.size() == 1) {
        para = FDoc->CreateElement(DefaultParaTag);
        holder->InsertBefore(list, para);
    }
    // Each branch takes the first node out of the item, which is what ends the loop. Inserting
    // right before the list each time keeps the order: x, then y, then the list.
    while (item->Count() > 0) {
        TElement* c = ElementCast(item->GetNode(0));
        if (!c)
            item->DeleteChild(item->GetNode(0));
        else if (para)
            para->Add(c);
        else
            holder->InsertBefore(list, c);
    }
    if (items.size() == 1)
        RemoveElement(list);
    else
        RemoveElement(item);
    // The caret's element moved along with the content, so the saved pointer is still good after
    // the removal above.
    fCurrent = caret;
    Caret.CurrentChar = FirstCharOf(caret);
    Refresh(true);
    if (AfterChange)
        AfterChange(this);
    return true;
}

void THtmlEditor::DeleteEverything()
{
    TElement* body = ElementCast(FDoc->Body());
    if (!body)
        return;
    DocChanged(body, eopOther);
    // The selection and caret refer to elements that SetInnerHTML is about to replace, so they are
    // dropped first; CaretStart finds a new place after the refresh.
    ShiftElement = nullptr;
    ResetSelection();
    fCurrent = nullptr;
    body->SetInnerHTML(u"<" + DefaultParaTag + u">&nbsp;</" + DefaultParaTag + u">");
    SetModified(true);
    Refresh(true);
    CaretStart();
    if (AfterChange)
        AfterChange(this);
}

void THtmlEditor::DeleteSelectedCells()
{
    TDocSelection& sel = *FDoc->Selection;
    TElement* start = sel.RealStartElement();
    TElement* cell = start ? ElementCast(start->UpTo({ u"td", u"th" })) : nullptr;
    if (start && (start->Tag() == u"td" || start->Tag() == u"th"))
        cell = start;
    TElement* table = cell ? ElementCast(cell->UpTo(u"table")) : nullptr;
    if (!table || !table->Parent())
        return;
    std::vector<TElement*> cells, chosen;
    // The walk also passes through tables nested in cells. Their cells are left out by comparing
    // the nearest table, otherwise the count that decides between removing and emptying would be
    // wrong.
    for (TElement* e = table->NextElement(); e && IsInside(table, e); e = e->NextElement())
        if ((e->Tag() == u"td" || e->Tag() == u"th") && e->UpTo(u"table") == table) {
            cells.push_back(e);
            if (sel.InSelection(e))
                chosen.push_back(e);
        }
    if (chosen.empty())
        return;
    ShiftElement = nullptr;
    // In a table of four cells, choosing all four removes the table, while choosing three only
    // empties those three and keeps the grid.
    if (chosen.size() == cells.size()) {
        // The whole table goes; the caret to what follows it, else to what
        // stands before it.
        DocChanged(table->Parent(), eopOther);
        ResetSelection();
        fCurrent = nullptr;
        // Both neighbours are looked up while the table is still in the tree; starting from its
        // last descendant skips its own contents.
        TElement* after = editdetail::LastDescendant(table)->NextLineElement();
        TElement* before = table->PreviousLineElement();
        RemoveElement(table);
        if (after)
            fCurrent = after, Caret.CurrentChar = FirstCharOf(after);
        else if (before)
            fCurrent = before, Caret.CurrentChar = EndCharOf(before);
        SetModified(true);
        Refresh(true);
        if (!fCurrent)
            CaretStart();
    } else {
        DocChanged(table, eopOther);
        ResetSelection();
        fCurrent = nullptr;
        // Cells that may not be edited keep their content. The others get a non-breaking space, so
        // that the caret has a text to stand in.
        for (TElement* c : chosen)
            if (CanEditElement(c))
                c->SetInnerHTML(u"&nbsp;");
        SetModified(true);
        Refresh(true);
        CarettoStartof(chosen[0]);
        UpdateCaret();
    }
    if (AfterChange)
        AfterChange(this);
}

} // namespace qz

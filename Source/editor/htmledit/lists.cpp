// Lists and indenting by structure: blocks become list items and back, list
// items nest under the item before them and come out again, paragraphs
// become quotes. Each command is one undo step, taken of an element that
// holds everything it moves (a step of an element gives back its content,
// not its own tag, so the step is of the parent of what is retagged).

#include <algorithm>

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/edithelpers_p.h"
#include "htmledit/editops_p.h"
#include "htmledit/editorstate.h"
#include "htmledit/htmleditor.h"

namespace qz {

namespace {

// Turns blocks into list items and back, nests and un-nests items, and makes or removes quotes, by
// retagging and moving elements of the tree. The commands follow one path: leave when there is no
// document or current element, save the selection, gather the blocks it touches, record the undo
// step, change the tree, then refresh and restore the selection. The step comes before the first
// change because it has to hold the old content. ListSelection and IncreaseIdent place items
// through MakeListItem, and DecreaseIdent hands its blocks to OutdentElement. Moves set
// IndexesStale, since the walks over a selection compare element indexes.
bool HasTag(TElement* E, std::initializer_list<plat::StringView> Tags)
{
    return E && !E->IsText() && std::find(Tags.begin(), Tags.end(), plat::StringView(E->Tag())) != Tags.end();
}

// The nearest ancestor of E (not E) with one of the tags.
TElement* Up(TElement* E, std::initializer_list<plat::StringView> Tags)
{
    for (TElement* e = E ? E->Parent() : nullptr; e; e = e->Parent())
        if (HasTag(e, Tags))
            return e;
    return nullptr;
}

// Judges ancestors by their style, not their tag; one without a style is passed over.
TElement* UpByDisplay(TElement* E, std::initializer_list<TDisplayStyle> Displays)
{
    for (TElement* e = E ? E->Parent() : nullptr; e; e = e->Parent())
        if (e->BaseStyle() && std::find(Displays.begin(), Displays.end(), e->BaseStyle()->Display()) != Displays.end())
            return e;
    return nullptr;
}

// A cell is known by its display, so an element of another tag styled as a table cell counts too.
bool IsCell(TElement* E)
{
    return E && E->BaseStyle() && E->BaseStyle()->Display() == dsTableCell;
}

// The element siblings of E before and after it.
TElement* PreviousSibling(TElement* E)
{
    TElement* p = E->Parent();
    if (!p)
        return nullptr;
    const int i = p->Nodes().IndexOf(E);
    // Text between two elements is passed over, so lists parted by loose text still count as
    // neighbours. E itself must not be null.
    for (int j = i - 1; j >= 0; --j)
        if (TElement* s = ElementCast(p->GetNode(j)); s && !s->IsText())
            return s;
    return nullptr;
}

TElement* NextSibling(TElement* E)
{
    TElement* p = E->Parent();
    if (!p)
        return nullptr;
    const int i = p->Nodes().IndexOf(E);
    for (int j = i + 1; j < p->Count(); ++j)
        if (TElement* s = ElementCast(p->GetNode(j)); s && !s->IsText())
            return s;
    return nullptr;
}

// Counts direct li children. Text and lists lying straight in the list do not count, so callers
// can find zero items in a list that still has nodes.
int ItemCount(TElement* List)
{
    int n = 0;
    for (int i = 0; i < List->Count(); ++i)
        if (HasTag(ElementCast(List->GetNode(i)), { u"li" }))
            ++n;
    return n;
}

// Text elements count here, unlike in PreviousSibling and NextSibling.
TElement* LastChildElement(TElement* E)
{
    for (int i = E->Count(); i-- > 0;)
        if (TElement* c = ElementCast(E->GetNode(i)))
            return c;
    return nullptr;
}

TElement* FirstChildElement(TElement* E)
{
    for (int i = 0; i < E->Count(); ++i)
        if (TElement* c = ElementCast(E->GetNode(i)))
            return c;
    return nullptr;
}

} // namespace

// For an item of a list nested in another list inside a div, E climbs to the outer list and the
// div is returned. The climb stops below the body.
TElement* THtmlEditor::UndoScopeOf(TElement* E)
{
    // Items and quotes move between the levels of their lists: the step is
    // of what holds the outermost of them.
    for (TElement* e = E ? E->Parent() : nullptr; e && e != FDoc->Body() && e != FDoc.get(); e = e->Parent())
        if (HasTag(e, { u"ul", u"ol", u"blockquote" }))
            E = e;
    // A null element, or one without a parent, gives the whole document as the scope.
    if (!E || !E->Parent())
        return FDoc.get();
    return E->Parent();
}

// Moves the children over in their order. With AtStart they go before the element that was first
// in To when the call began: moving a and b ahead of c gives a, b, c. Nodes that are not elements
// are deleted, not moved.
void THtmlEditor::MoveChildrenInto(TElement* From, TElement* To, bool AtStart)
{
    TElement* anchor = AtStart ? FirstChildElement(To) : nullptr;
    // Node 0 is taken on each pass, and the loop ends because both branches take that node out of
    // From.
    while (From->Count() > 0) {
        TElement* c = ElementCast(From->GetNode(0));
        if (!c) {
            From->DeleteChild(From->GetNode(0));
            continue;
        }
        if (anchor)
            To->InsertBefore(anchor, c);
        else
            To->Add(c);
    }
    FDoc->IndexesStale = true;
}

// Does not check that E is empty: the caller has moved out what is to be kept. The caret leaves
// while E is still in the tree, and E must have a parent.
void THtmlEditor::DeleteEmptyElement(TElement* E)
{
    MoveCaretOutOf(E);
    E->Parent()->DeleteChild(E);
    FDoc->IndexesStale = true;
}

// Makes E an item and finds it a list. Without AList it joins a neighbouring list of the same tag,
// the one before it first, and gets a new list if there is none. With AList a new list is added at
// the end of that element. The undo step is the caller's work.
void THtmlEditor::MakeListItem(TElement* E, const plat::String& ListTag, TElement* AList)
{
    if (!E)
        throw EHtmlEditorException(u"MakeListItem: no element (Source/editor/htmledit)");
    // The host is what will hold the list: a cell holds it itself, while another block leaves it
    // to its parent. If the host cannot take the tag, E is left untouched.
    TElement* host = AList ? AList : IsCell(E) ? E : E->Parent();
    if (!host || !CanInsertTag(host, ListTag))
        return;
    // A cell has to stay a cell in its row, so its content moves into a new li inside it, and that
    // li is what gets listed.
    if (IsCell(E)) {
        TElement* li = FDoc->CreateElement(u"li");
        MoveChildrenInto(E, li, false);
        E->Add(li);
        E = li;
    }
    E->SetTag(plat::StringView(u"li"));
    FDoc->IndexesStale = true;
    if (!AList) {
        if (TElement* before = PreviousSibling(E); before && plat::SameTextASCII(before->Tag(), ListTag)) {
            before->Add(E);
            // With E gone from between them, two lists may now be neighbours. A ul with a, a
            // paragraph and a ul with b end as one ul of three items.
            if (TElement* after = NextSibling(before); after && after->Tag() == before->Tag()) {
                MoveChildrenInto(after, before, false);
                DeleteEmptyElement(after);
            }
            return;
        }
        if (TElement* after = NextSibling(E); after && plat::SameTextASCII(after->Tag(), ListTag)) {
            if (TElement* first = FirstChildElement(after))
                after->InsertBefore(first, E);
            else
                after->Add(E);
            if (TElement* before = PreviousSibling(after); before && before->Tag() == after->Tag()) {
                MoveChildrenInto(before, after, true);
                DeleteEmptyElement(before);
            }
            return;
        }
    }
    // The new list is put right after E and then E moves into it, so the list ends up where E
    // stood.
    TElement* list = FDoc->CreateElement(ListTag);
    if (AList)
        AList->Add(list);
    else
        E->Parent()->InsertAfter(E, list);
    list->Add(E);
}

// The search starts at P's parent, so P itself is not returned. The named tags win over a nearer
// block: for text in a div inside an li the li is returned. The display is asked only when none of
// the tags is found, and the result can be the body or null.
TElement* THtmlEditor::ListBlockOf(TElement* P)
{
    TElement* b = Up(P, { u"li", u"p", u"td", u"th", plat::StringView(DefaultParaTag) });
    if (!b)
        b = UpByDisplay(P, { dsBlock, dsTableCell });
    return b;
}

void THtmlEditor::ListSelection(const plat::String& ListTag, TElement* AList)
{
    if (!FDoc || !fCurrent)
        return;
    TDocSelection& sel = *FDoc->Selection;
    sel.SaveSelection();
    std::vector<TElement*> blocks;
    if (sel.Empty()) {
        TElement* b = ListBlockOf(fCurrent);
        if (!b || b == FDoc.get())
            return;
        // The body cannot become an item, so the current element alone is wrapped in a new li,
        // which MakeListItem then puts in a list.
        if (b == FDoc->Body()) {
            TElement* parent = fCurrent->Parent();
            if (!CanInsertTag(parent, u"li"))
                return;
            DocChanged(b, eopOther);
            TElement* li = FDoc->CreateElement(u"li");
            parent->InsertBefore(fCurrent, li);
            li->Add(fCurrent);
            b = li;
        } else {
            DocChanged(UndoScopeOf(b), eopOther);
        }
        blocks.push_back(b);
    } else {
        TElement* top = sel.TopElement();
        TElement* end = sel.RealEndElement();
        TElement* p = sel.RealStartElement();
        // An empty text at the start would draw its block into the list, so the walk begins at the
        // next line element.
        if (p && (!p->IsLineElement() || (p->IsText() && static_cast<TTextElement*>(p)->Content().empty())))
            p = p->NextLineElement();
        if (!p || !sel.InSelection(p))
            return;
        DocChanged(UndoScopeOf(top), eopOther);
        // The blocks are gathered before any is changed, as the walk relies on the order of the
        // untouched tree.
        while (p) {
            TElement* b = ListBlockOf(p);
            if (!b || b == FDoc->Body() || b == FDoc.get())
                break;
            blocks.push_back(b);
            if (b == end || editdetail::IsInside(b, end))
                break;
            // Goes on behind the last descendant of the block, so its other lines do not add it
            // again.
            p = editdetail::LastDescendant(b)->NextLineElement();
            // The next line may lie past the end of the selection: with the end at index 12 and
            // the next line at 15 the walk stops.
            if (p && end && end->Index < p->Index)
                break;
        }
    }
    // Document order matters here: without AList the first of three paragraphs makes the list, and
    // the second and third find that list before them and join it.
    for (TElement* b : blocks)
        MakeListItem(b, ListTag, AList);
    SetModified(true);
    Refresh(false);
    sel.RestoreSelection();
    Repaint();
}

void THtmlEditor::SetListStyle(const plat::String& ListStyle, const plat::String& ListStyleType)
{
    if (!FDoc || !fCurrent)
        return;
    // The nearest list around the caret is restyled. Without one, the selection is made into a
    // list whose tag is ListStyle.
    TElement* list = Up(fCurrent, { u"ol", u"ul" });
    if (!list) {
        ListSelection(ListStyle, nullptr);
        return;
    }
    TDocSelection& sel = *FDoc->Selection;
    sel.SaveSelection();
    DocChanged(UndoScopeOf(list), eopOther);
    list->SetTag(plat::StringView(ListStyle));
    // The list's earlier marker goes first, so an empty ListStyleType leaves it without one of its
    // own.
    if (list->SelfStyleSheet())
        list->ClearCSS(u"list-style-type", true);
    // The marker goes into the style attribute too: the page is saved
    // from its attributes.
    if (!ListStyleType.empty())
        list->AddCSS(u"list-style-type: " + ListStyleType + u";", true, 0);
    list->StyleChanged(true);
    SetModified(true);
    Refresh(false);
    sel.RestoreSelection();
    Repaint();
}

// Moves List's children from Item on into a new list of its tag right after
// it; the new list.
TElement* THtmlEditor::SplitListAt(TElement* List, TElement* Item)
{
    // Null means that nothing was changed, because the parent cannot take a second list.
    if (!List->Parent() || !CanInsertTag(List->Parent(), List->Tag()))
        return nullptr;
    TElement* rest = FDoc->CreateElement(List->Tag());
    List->Parent()->InsertAfter(List, rest);
    // The index stays fixed while the nodes behind it move up: splitting a, b, c at b gives 1, and
    // b and c leave from that place in turn. If Item is not in List, the index is -1 and the new
    // list stays empty.
    const int from = List->Nodes().IndexOf(Item);
    while (from >= 0 && List->Count() > from) {
        TQzNode* n = List->GetNode(from);
        if (TElement* c = ElementCast(n))
            rest->Add(c);
        else
            List->DeleteChild(n);
    }
    FDoc->IndexesStale = true;
    return rest;
}

// Takes items from q to p, both of one list, out of it as paragraphs. With an empty selection both
// are the item around the caret.
void THtmlEditor::UnListSelection()
{
    if (!FDoc || !fCurrent)
        return;
    TDocSelection& sel = *FDoc->Selection;
    sel.SaveSelection();
    TElement *q = nullptr, *p = nullptr;
    if (sel.Empty()) {
        q = HasTag(fCurrent, { u"li" }) ? fCurrent : Up(fCurrent, { u"li" });
        p = q;
    } else {
        TElement* l = sel.RealStartElement();
        if (l && !l->IsLineElement())
            l = l->NextLineElement();
        if (!l || !sel.InSelection(l))
            return;
        TElement* end = sel.RealEndElement();
        // The first item met fixes the list. Later items move p on only if they share its parent,
        // so items of nested lists do not end the range.
        for (; l; l = l->NextElement()) {
            TElement* r = HasTag(l, { u"li" }) ? l : Up(l, { u"li" });
            if (r && !q)
                q = r;
            else if (r && r->Parent() == q->Parent())
                p = r;
            if (l == end)
                break;
        }
        if (!p)
            p = q;
    }
    if (!q || !q->Parent())
        return;
    TElement* list = q->Parent();
    TElement* parent = list->Parent();
    if (!parent)
        return;
    DocChanged(UndoScopeOf(list), eopOther);
    // The whole list is taken apart: its children move out in front of it, items become paragraphs
    // and other elements keep their tags.
    if (FirstChildElement(list) == q && LastChildElement(list) == p) {
        while (list->Count() > 0) {
            TElement* c = ElementCast(list->GetNode(0));
            if (!c) {
                list->DeleteChild(list->GetNode(0));
                continue;
            }
            if (c->Tag() == u"li")
                c->SetTag(plat::StringView(DefaultParaTag));
            parent->InsertBefore(list, c);
        }
        DeleteEmptyElement(list);
    } else {
        // The list is cut at q and the range moves in between the halves. With b and c taken from
        // a, b, c, d, the halves are first a and b, c, d, and the result is a list of a, two
        // paragraphs and a list of d.
        TElement* rest = SplitListAt(list, q);
        if (!rest) {
            // The step was recorded before the split was refused, so it is withdrawn and undo does
            // not stop at an empty change.
            History->DeleteLastState();
            return;
        }
        for (TElement* e = q; e;) {
            // The next item is read before the move, since afterwards E has other siblings.
            TElement* next = NextSibling(e);
            const bool last = e == p;
            parent->InsertBefore(rest, e);
            if (e->Tag() == u"li")
                e->SetTag(plat::StringView(DefaultParaTag));
            if (last)
                break;
            e = next;
        }
        // A half is left without items when the range began at the first item or reached the last.
        for (TElement* l : { list, rest })
            if (ItemCount(l) == 0)
                DeleteEmptyElement(l);
        if (IsCell(parent) && parent->Count() == 1 && HasTag(FirstChildElement(parent), { u"p" }))
            MergeIntoParent(FirstChildElement(parent));
    }
    FDoc->IndexesStale = true;
    SetModified(true);
    Refresh(false);
    sel.RestoreSelection();
    Repaint();
}

// Unlike ListBlockOf it does not look for cells, and the document itself counts as no block.
TElement* THtmlEditor::IndentBlockOf(TElement* X)
{
    if (TElement* b = Up(X, { u"li", u"p" }))
        return b;
    TElement* b = UpByDisplay(X, { dsBlock });
    return b == FDoc.get() ? nullptr : b;
}

void THtmlEditor::IncreaseIdent()
{
    if (!FDoc || !fCurrent)
        return;
    TDocSelection& sel = *FDoc->Selection;
    sel.SaveSelection();
    std::vector<TElement*> work;
    if (sel.Empty()) {
        TElement* t = IndentBlockOf(fCurrent);
        if (!t || t == FDoc->Body())
            return;
        // The step starts from the list, so it also holds the earlier items that an item may move
        // into.
        TElement* u = Up(t, { u"ul", u"ol" });
        DocChanged(UndoScopeOf(u ? u : t), eopOther);
        work.push_back(t);
    } else {
        TElement* top = sel.TopElement();
        TElement* u = Up(top, { u"ul", u"ol" });
        DocChanged(UndoScopeOf(u ? u : top), eopOther);
        TElement* end = sel.RealEndElement();
        for (TElement* p = sel.RealStartElement(); p;) {
            TElement* t = IndentBlockOf(p);
            if (!t || t == FDoc->Body())
                break;
            work.push_back(t);
            if (t == end || editdetail::IsInside(t, end))
                break;
            p = editdetail::LastDescendant(t)->NextLineElement();
            if (p && end && end->Index < p->Index)
                break;
        }
    }
    bool changed = false;
    for (TElement* t : work) {
        // Outside a list indenting means quoting. A p is retagged as a blockquote, while other
        // blocks are wrapped in one, so a second indent of the same text can wrap the first quote
        // in another.
        TElement* list = Up(t, { u"ul", u"ol" });
        if (!list) {
            if (t->Tag() != u"p") {
                if (!t->Parent() || !CanInsertTag(t->Parent(), u"blockquote"))
                    break;
                WrapWholeElement(t, u"blockquote", u"style=\"margin-right:0px\"");
                changed = true;
            } else if (t->Parent() && CanInsertTag(t->Parent(), u"blockquote")) {
                t->SetTag(plat::StringView(u"blockquote"));
                t->AddCSS(u"margin-right:0px", true, 0);
                changed = true;
            }
            FDoc->IndexesStale = true;
            continue;
        }
        TElement* item = t->Tag() == u"li" ? t : Up(t, { u"li" });
        if (!item)
            continue;
        // The item before this one, or a list nested in an earlier item.
        TElement* place = nullptr;
        // Earlier passes may have moved items, so the indexes are brought up to date before the
        // walk back.
        FDoc->CheckIndexes();
        for (TElement* e = item->PreviousElement(); e && editdetail::IsInside(list, e) && e != list;
             e = e->PreviousElement()) {
            // An item that is itself being indented cannot be the place. With b and c chosen in a,
            // b, c, b goes into a new list in a; c then walks back past b, meets that list and
            // joins it.
            if (e->Tag() == u"li" && e->Parent() == list && std::find(work.begin(), work.end(), e) == work.end()) {
                place = e;
                break;
            }
            if (HasTag(e, { u"ul", u"ol" }) && e->Parent() && e->Parent()->Parent() == list) {
                place = e;
                break;
            }
        }
        // The first item of a list has nothing to nest under, and the run ends there.
        if (!place)
            break;
        changed = true;
        if (place->Tag() == u"li") {
            MakeListItem(item, list->Tag(), place);
        } else if (CanInsertTag(place, item->Tag())) {
            place->Add(item);
            FDoc->IndexesStale = true;
        }
    }
    if (!changed) {
        // Inside another command's step (history off) there is no step of
        // this one to withdraw.
        if (!DisableHistory)
            History->DeleteLastState();
        return;
    }
    SetModified(true);
    Refresh(false);
    sel.RestoreSelection();
    Repaint();
}

// Takes one quote or item a level out. It records no undo step: DecreaseIdent does that before it
// calls.
void THtmlEditor::OutdentElement(TElement* E)
{
    if (!E || !E->Parent())
        return;
    if (E->Tag() == u"blockquote") {
        if (E->Parent() == FDoc->Body()) {
            E->SetTag(plat::StringView(DefaultParaTag));
            SetModified(true);
            return;
        }
        TElement* parent = E->Parent();
        // When a quote holds nothing but this quote, the outer one is dissolved and the inner one
        // stays, which is also one level less.
        if (parent->Tag() == u"blockquote" && FirstChildElement(parent) == E && LastChildElement(parent) == E)
            E = parent;
        MergeIntoParent(E);
        SetModified(true);
        return;
    }
    TElement* list = E->Parent();
    // The item that holds this list, or null for a list that is not nested. With one, E stays an
    // item and goes right after it; without one, E becomes a paragraph.
    TElement* outer = Up(list, { u"li" });
    TElement* listParent = list->Parent();
    if (!listParent)
        return;
    const bool lastItem = LastChildElement(list) == E;
    if (ItemCount(list) == 1) {
        if (outer) {
            outer->Parent()->InsertAfter(outer, E);
        } else {
            E->SetTag(plat::StringView(DefaultParaTag));
            listParent->InsertBefore(list, E);
        }
        DeleteEmptyElement(list);
        if (IsCell(E->Parent()) && E->Parent()->Count() == 1)
            MergeIntoParent(E);
    } else if (lastItem) {
        // Nothing follows the last item, so the list needs no split.
        if (outer) {
            outer->Parent()->InsertAfter(outer, E);
        } else {
            E->SetTag(plat::StringView(DefaultParaTag));
            listParent->InsertAfter(list, E);
        }
    } else {
        // Items after E have to stay after it. In a nested list a, b, c, taking out b leaves a
        // under the outer item, and c goes into a list inside b. In a list that is not nested, b
        // becomes a paragraph between a list of a and a list of c.
        TElement* rest = SplitListAt(list, E);
        if (!rest)
            return;
        if (outer) {
            outer->Parent()->InsertAfter(outer, E);
            if (ItemCount(rest) == 0)
                DeleteEmptyElement(rest);
            else
                E->Add(rest);
        } else {
            E->SetTag(plat::StringView(DefaultParaTag));
            listParent->InsertBefore(rest, E);
            for (TElement* l : { list, rest })
                if (ItemCount(l) == 0)
                    DeleteEmptyElement(l);
        }
    }
    FDoc->IndexesStale = true;
    SetModified(true);
}

void THtmlEditor::DecreaseIdent()
{
    if (!FDoc || !fCurrent)
        return;
    TDocSelection& sel = *FDoc->Selection;
    sel.SaveSelection();
    std::vector<TElement*> work;
    if (sel.Empty()) {
        // The current element may itself be the item or quote, which Up alone would miss.
        TElement* t = HasTag(fCurrent, { u"li", u"blockquote" }) ? fCurrent : Up(fCurrent, { u"li", u"blockquote" });
        if (!t || !t->Parent())
            return;
        DocChanged(UndoScopeOf(t), eopOther);
        work.push_back(t);
    } else {
        TElement* top = sel.TopElement();
        DocChanged(UndoScopeOf(top), eopOther);
        TElement* end = sel.RealEndElement();
        for (TElement* p = sel.RealStartElement(); p;) {
            TElement* t = Up(p, { u"li", u"blockquote" });
            if (t) {
                work.push_back(t);
                if (t == end || editdetail::IsInside(t, end))
                    break;
                p = editdetail::LastDescendant(t)->NextLineElement();
            } else {
                // Lines outside lists and quotes are stepped over, so a mixed selection still has
                // its items moved.
                if (p == end)
                    break;
                p = p->NextLineElement();
            }
            if (p && end && end->Index < p->Index)
                break;
        }
    }
    // Goes from the last block back. For b and c of a nested a, b, c, first c and then b is put
    // right after the outer item, which leaves them in the order b, c.
    for (auto it = work.rbegin(); it != work.rend(); ++it)
        OutdentElement(*it);
    SetModified(true);
    Refresh(false);
    sel.RestoreSelection();
    Repaint();
}

} // namespace qz

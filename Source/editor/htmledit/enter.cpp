// Enter: splitting the caret's paragraph, item, term or quote in two, a new
// block at a block's end, leaving a list from its empty last item, and the
// soft line break.

#include "htmldraw/element/textelement.h"
#include "htmledit/edithelpers_p.h"
#include "htmledit/editops_p.h"
#include "htmledit/htmleditor.h"

namespace qz {

using editdetail::FirstCharOf;
using editdetail::FirstLineElementIn;
using editdetail::IsInside;

namespace {

TElement* BlockOfCaret(TElement* E)
{
    for (TElement* p = E->Parent(); p; p = p->Parent())
        if (editdetail::IsBlockLevel(p) || p->Tag() == u"body")
            return p;
    return nullptr;
}

} // namespace

bool THtmlEditor::IsSplitBlockTag(const plat::String& Tag) const
{
    static const char16_t* const tags[] = { u"h1", u"h2", u"h3", u"h4", u"h5", u"dd", u"dt", u"p", u"li", u"blockquote" };
    for (const char16_t* t : tags)
        if (Tag == t)
            return true;
    return Tag == DefaultParaTag;
}

TElement* THtmlEditor::AddPara()
{
    if (!fCurrent)
        return nullptr;
    TElement* block = BlockOfCaret(fCurrent);
    if (!block)
        return nullptr;
    plat::String tag = DefaultParaTag;
    const plat::String& bt = block->Tag();
    if (bt == u"dt")
        tag = u"dd";
    else if (bt == u"dd")
        tag = u"dt";
    else if (bt == u"li")
        tag = u"li";
    else if (block->UpTo(u"blockquote") && bt == u"blockquote")
        tag = u"blockquote";
    TElement* ref = block;
    if (bt == u"body" || !block->Parent() || block->IsBlockContainer()) {
        ref = fCurrent;
        while (ref->Parent() != block)
            ref = ref->Parent();
    }
    TElement* parent = ref->Parent();
    if (tag != DefaultParaTag && parent && parent->Count() > 0 && parent->GetNode(parent->Count() - 1) == ref
        && IsEmptyBlock(ref)) {
        tag = DefaultParaTag;
        ref = parent;
        parent = ref->Parent();
    }
    if (!parent || !CanInsertTag(parent, tag))
        return nullptr;
    TElement* e = FDoc->CreateElement(tag);
    parent->InsertAfter(ref, e);
    SetModified(true);
    return e;
}

// Moves Point and all that follows it inside Block into a copy of Block
// right after it; the inline elements on the way are copied too, so that the
// moved text keeps its formatting.
TElement* THtmlEditor::SplitBlockBefore(TElement* Block, TElement* Point)
{
    while (Point->Parent() != Block && Point->Parent()->GetNode(0) == Point)
        Point = Point->Parent();
    TElement* moving = Point;
    while (true) {
        TElement* from = moving->Parent();
        TElement* copy = FDoc->CreateElement(from->Tag());
        // Each through the element's own setter, so that the copy's class
        // and id are read as the rules on them need them.
        if (const TQzAttributes* a = from->Attributes())
            for (int i = 0; i < a->Count(); ++i)
                copy->SetAttribute(a->GetName(i), a->GetValue(i));
        from->Parent()->InsertAfter(from, copy);
        for (TElement* s = moving; s;) {
            TElement* next = s->Next();
            copy->Add(s);
            s = next;
        }
        if (from == Block)
            return copy;
        moving = copy;
    }
}

// A new paragraph after the current block, holding the placeholder, with
// the caret in it: what Enter at a block's end makes.
void THtmlEditor::OpenParagraphAfter(TElement* Box, bool Begun)
{
    TElement* nb = AddPara();
    if (!nb) {
        // The split text before it is all that changed.
        RefreshBox(Box, Begun);
        return;
    }
    TTextElement* t = static_cast<TTextElement*>(FDoc->CreateTextNode(u"\u00A0"));
    nb->Add(t);
    // The new block went into Box only where it is the block's container.
    RefreshBox(Box, Begun && nb->Parent() == Box);
    CarettoElement(t, 1, true, false);
}

TElement* THtmlEditor::SplitBlockAtCursor(bool AddHistory)
{
    if (!fCurrent)
        return nullptr;
    TElement* block = BlockOfCaret(fCurrent);
    if (!block || block->Tag() == u"body")
        return nullptr;
    const plat::String& bt = block->Tag();
    TElement* container = block->Parent();
    const bool blank = fCurrent->IsLineBreak()
        || (fCurrent->IsText() && editdetail::IsBlankText(static_cast<TTextElement*>(fCurrent)->Content()));
    const bool emptyLast = (bt == u"li" || bt == u"dt" || bt == u"dd" || bt == u"blockquote") && blank
        && IsEmptyBlock(block) && container && container->Parent()
        && container->GetNode(container->Count() - 1) == block;
    // Where the new block can only come right after this one, the step
    // holds this block alone and takes the new one away again: a step of
    // the container (the body, for a page's paragraph) would serialise it
    // whole.
    const bool alone = AddHistory && !emptyLast && container && block->Parent() == container
        && !block->IsBlockContainer() && IsSplitBlockTag(bt) && bt != u"tr" && bt != u"td" && bt != u"th"
        && !(container->GetNode(container->Count() - 1) == block && IsEmptyBlock(block));
    const int siblings = container ? container->Count() : 0;
    TQzEditorState* step = nullptr;
    if (AddHistory) {
        TElement* top = container ? container : block;
        if (emptyLast)
            top = container->Parent()->Tag() == u"li" && container->Parent()->Parent() ? container->Parent()->Parent()
                                                                                        : container->Parent();
        const int before = History->Count();
        DocChanged(alone ? block : top, eopOther);
        if (alone && History->Count() > before)
            step = History->Stack.back().get();
    }
    // The new block after this one is the step's to take away.
    const auto grown = [&] {
        if (step && History->Count() > 0 && History->Stack.back().get() == step && block->Parent() == container
            && container->Count() == siblings + 1 && block->NextSibling() && ElementCast(block->NextSibling()))
            step->Replaces = 2;
    };
    if (emptyLast) {
        // An empty last item: in a nested list it moves one level up, else
        // it leaves the list as a paragraph after it.
        TElement* outer = container->Parent();
        if (outer && outer->Tag() == u"li" && outer->Parent()) {
            outer->Parent()->InsertAfter(outer, block);
            Refresh(true);
            CarettoElement(FirstLineElementIn(block), 1, true, false);
            return block;
        }
        TElement* p = FDoc->CreateElement(DefaultParaTag);
        container->Parent()->InsertAfter(container, p);
        TTextElement* t = static_cast<TTextElement*>(FDoc->CreateTextNode(u"\u00A0"));
        p->Add(t);
        fCurrent = t;
        Caret.CurrentChar = 1;
        RemoveElement(block);
        if (container->Count() == 0)
            RemoveElement(container);
        Refresh(true);
        CarettoElement(t, 1, true, false);
        return nullptr;
    }
    // Every change from here on lies inside the container: on a large page
    // its subtree alone is styled and laid out again, and of the body (the
    // page) the block and the one that comes after it.
    const bool begun
        = container && FDoc->BeginSubtreeEdit(container, container == FDoc->Body() ? block : nullptr);
    TElement* point = fCurrent;
    bool after = false;
    if (fCurrent->IsText() && !fCurrent->IsLineBreak()) {
        TTextElement *left = nullptr, *right = nullptr;
        SplitTextAt(static_cast<TTextElement*>(fCurrent), Caret.CurrentChar, left, right);
        if (!right || editdetail::IsBlankText(right->Content())) {
            TElement* next = (right ? right : left)->NextElement();
            if (!next || !IsInside(block, next)) {
                // At the block's end: a new block of its own kind (a heading
                // is followed by a paragraph).
                fCurrent = left ? left : right;
                OpenParagraphAfter(container, begun);
                grown();
                return nullptr;
            }
            point = next;
        } else
            point = right;
    } else
        after = Caret.CurrentChar > 1;
    if (after) {
        TElement* n = point->NextElement();
        if (!n || !IsInside(block, n)) {
            OpenParagraphAfter(container, begun);
            grown();
            return nullptr;
        }
        point = n;
    }
    if (!container || !CanInsertTag(container, bt)) {
        RefreshBox(container, begun);
        return nullptr;
    }
    TElement* nb = SplitBlockBefore(block, point);
    for (TElement* b : { block, nb })
        if (IsEmptyBlock(b) && !FirstLineElementIn(b))
            b->Add(FDoc->CreateTextNode(u"\u00A0"));
    grown();
    RefreshBox(container, begun);
    SetModified(true);
    TElement* first = FirstLineElementIn(nb);
    CarettoElement(first, first ? FirstCharOf(first) : 1, true, false);
    return nb;
}

TElement* THtmlEditor::AddLineBreak()
{
    if (!fCurrent)
        return nullptr;
    TElement* block = BlockOfCaret(fCurrent);
    DocChanged(block && block->Parent() ? block->Parent() : FDoc.get(), eopOther);
    // A line break is a text of its own kind, ready before its style is.
    auto* br = static_cast<TTextElement*>(FDoc->CreateElement(u"br"));
    br->Flags.Include(efLineBreak);
    br->SetContent(u"\n");
    TElement* caretTo = nullptr;
    if (fCurrent->IsText() && !fCurrent->IsLineBreak() && Caret.CurrentChar > 1) {
        TTextElement *left = nullptr, *right = nullptr;
        SplitTextAt(static_cast<TTextElement*>(fCurrent), Caret.CurrentChar, left, right);
        if (!left)
            right->Parent()->InsertBefore(right, br);
        else
            left->Parent()->InsertAfter(left, br);
        if (right && right != left)
            caretTo = right;
        else {
            TElement* next = br->NextElement();
            if (next && next->IsText() && !next->IsLineBreak() && block && IsInside(block, next))
                caretTo = next;
            else
                caretTo = AddTextElement(nullptr, br, u"\u00A0");
        }
    } else if (fCurrent->IsLineBreak()) {
        fCurrent->Parent()->InsertAfter(fCurrent, br);
        caretTo = br;
    } else {
        fCurrent->Parent()->InsertBefore(fCurrent, br);
        caretTo = fCurrent;
    }
    SetModified(true);
    Refresh(true);
    CarettoElement(caretTo, caretTo->IsText() && !caretTo->IsLineBreak() ? FirstCharOf(caretTo) : 1, true, false);
    return br;
}

bool THtmlEditor::EndWordBeforeEnter()
{
    auto* text = static_cast<TTextElement*>(fCurrent);
    plat::String content = text->Content();
    int32_t pos = Caret.CurrentChar;
    if (!ProcessWordEnd(u'\r', content, pos, text->IsLineStart()))
        return false;
    // A link or a rule may have moved the caret to another text; the
    // copy belongs to the text it was taken from.
    if (text->Parent() && text->Content() != content)
        text->SetAndPrepareContent(content);
    if (fCurrent == text)
        Caret.CurrentChar = std::max(1, pos);
    Refresh(true);
    if (fCurrent)
        CarettoElement(fCurrent, Caret.CurrentChar, true, false);
    return fWordEndTookKey;
}

void THtmlEditor::KeyEnter()
{
    if (!fCurrent || !CanEditElement(fCurrent) || fCurrent->UpTo(u"xtemplate"))
        return;
    if (Selected())
        DeleteSelection();
    if (!fCurrent)
        return;
    const bool soft = fEditorOptions.Contains(eoEnterSoftBreak) != IsShiftPressed();
    TElement* block = BlockOfCaret(fCurrent);
    // At the very start of a table (and so of its first cell) a paragraph
    // opens before it: there is no other way to put text there.
    if (TElement* table = ElementCast(fCurrent->UpTo(u"table")); table && table->Parent()
        && FirstLineElementIn(table) == fCurrent && Caret.CurrentChar <= FirstCharOf(fCurrent)) {
        DocChanged(table->Parent(), eopOther);
        TElement* p = FDoc->CreateElement(DefaultParaTag);
        table->Parent()->InsertBefore(table, p);
        p->Add(FDoc->CreateTextNode(u"\u00A0"));
        SetModified(true);
        Refresh(true);
        CarettoElement(FirstLineElementIn(p), 1, true, false);
        if (AfterChange)
            AfterChange(this);
        return;
    }
    if (!soft && fCurrent->IsText() && !fCurrent->IsLineBreak() && EndWordBeforeEnter()) {
        if (AfterChange)
            AfterChange(this);
        return;
    }
    block = BlockOfCaret(fCurrent);
    if (!soft && block && IsSplitBlockTag(block->Tag()))
        SplitBlockAtCursor(true);
    else
        AddLineBreak();
    // The Shift of a soft break moved the caret as Shift does, selecting
    // from the old place across the new break: the next character typed
    // would replace the break it just made.
    ShiftElement = nullptr;
    ResetSelection();
    if (AfterChange)
        AfterChange(this);
}

} // namespace qz

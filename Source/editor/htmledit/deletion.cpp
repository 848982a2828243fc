// Deleting: the character at a place (Delete), the one before the caret
// (Backspace), the word before it, and joining a block to what follows.

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/edithelpers_p.h"
#include "htmledit/editops_p.h"
#include "htmledit/htmleditor.h"
#include "qztables/tableelement.h"

namespace qz {

using editdetail::FirstCharOf;
using editdetail::IsInside;

namespace {

TElement* BlockOf(TElement* E)
{
    return ElementCast(E->NearestBlockParent());
}

TElement* CellOf(TElement* E)
{
    return ElementCast(E->UpTo({ u"td", u"th" }));
}

TElement* TableOf(TElement* E)
{
    return ElementCast(E->UpTo(u"table"));
}

// The element of Block on the way down to E.
TElement* ChildOnTheWay(TElement* Block, TElement* E)
{
    TElement* c = E;
    while (c && c->Parent() != Block)
        c = c->Parent();
    return c;
}

} // namespace

void THtmlEditor::DeleteChar(TElement* E, int32_t Char)
{
    if (TrackedDeleteChar(E, Char))
        return;
    if (!E || !FDoc || !CanEditElement(E))
        return;
    if (TElement* note = FootnoteOf(E)) {
        DeleteFootnote(note);
        return;
    }
    if (TElement* tpl = ElementCast(E->UpTo(u"xtemplate"))) {
        // A template goes as a whole, from its start only.
        if (Char != 1 || !tpl->Parent())
            return;
        DocChanged(tpl->Parent(), eopOther);
        MoveCaretOutOf(tpl);
        if (!MarkDeleted(tpl))
            RemoveElement(tpl);
        Refresh(true);
        return;
    }
    if (!E->IsText() || E->IsLineBreak()) {
        if (!E->IsLineBreak() && Char > 1)
            return;
        DocChanged(E->Parent(), eopOther);
        RemoveElement(E);
        Refresh(true);
        if (AfterChange)
            AfterChange(this);
        return;
    }
    auto* t = static_cast<TTextElement*>(E);
    plat::String content = t->Content();
    const bool placeholder = content == u"\u00A0";
    if (Char > int32_t(content.size()) || (placeholder && !E->NextLineElement())) {
        if (!JoinListAfter(t))
            JoinAfter(t);
        return;
    }
    if (Char < 1)
        Char = 1;
    TElement* block = BlockOf(t);
    size_t n = 1;
    const char16_t c = content[size_t(Char - 1)];
    if (size_t(Char) < content.size()
        && ((c >= 0xD800 && c <= 0xDBFF && content[size_t(Char)] >= 0xDC00 && content[size_t(Char)] <= 0xDFFF)
            || (c == u'\r' && content[size_t(Char)] == u'\n')))
        n = 2;
    // The last character of the document's last text takes the formatting
    // around it along: the step then covers the block.
    const bool lastOfAll = block && content.size() == n && !t->NextLineElement();
    DocChanged(lastOfAll ? block : t->Parent(), eopBackspace);
    bool dissolve = false;
    content.erase(size_t(Char - 1), n);
    if (content.empty()) {
        // An empty block keeps a placeholder so that it stays and holds
        // the caret; a text beside others goes.
        t->SetAndPrepareContent(plat::String());
        if (block && IsEmptyBlock(block)) {
            content = u"\u00A0";
            dissolve = lastOfAll;
        } else {
            TElement* prev = t->PreviousLineElement();
            TElement* next = t->NextLineElement();
            if (fCurrent == t) {
                if (prev && block && IsInside(block, prev) && prev->IsText() && !prev->IsLineBreak())
                    fCurrent = prev, Caret.CurrentChar = int32_t(static_cast<TTextElement*>(prev)->Content().size()) + 1;
                else if (next && block && IsInside(block, next))
                    fCurrent = next, Caret.CurrentChar = FirstCharOf(next);
            }
            RemoveElement(t);
            Refresh(true);
            if (AfterChange)
                AfterChange(this);
            return;
        }
    }
    t->SetAndPrepareContent(content);
    if (fCurrent == t)
        Caret.CurrentChar = std::min(Caret.CurrentChar, int32_t(content.size()) + 1);
    if (dissolve) {
        DissolveLoneFormatting(t);
        Refresh(true);
    }
    RelayoutAround(t);
    if (AfterChange)
        AfterChange(this);
    Repaint();
}

bool THtmlEditor::JoinAfter(TTextElement* E)
{
    TElement* next = E->NextLineElement();
    if (!next)
        return false;
    TElement* block = BlockOf(E);
    TElement* nextBlock = BlockOf(next);
    if (!block || !nextBlock)
        return false;
    // No joining across cells, out of a table or into one: a table after
    // the paragraph stays whole.
    if (CellOf(E) != CellOf(next) || TableOf(E) != TableOf(next))
        return false;
    if (nextBlock == block || IsInside(block, nextBlock)) {
        if (!IsInside(block, next) || nextBlock == block) {
            if (next->IsLineBreak()) {
                DocChanged(next->Parent(), eopOther);
                RemoveElement(next);
                Refresh(true);
            } else
                DeleteChar(next, FirstCharOf(next));
            if (AfterChange)
                AfterChange(this);
            return true;
        }
    }
    // The next block's inline run moves up to the end of this block.
    TElement* source = next;
    TElement* holder = source->Parent();
    while (holder && !editdetail::IsBlockLevel(holder) && !IsInside(holder, E)) {
        source = holder;
        holder = holder->Parent();
    }
    if (!holder || IsInside(holder, E))
        return false;
    TElement* top = ElementCast(block->CommonParentWith(holder));
    DocChanged(top ? top : FDoc.get(), eopOther);
    TElement* after = ChildOnTheWay(block, E);
    for (TElement* s = source; s && !editdetail::IsBlockLevel(s);) {
        TElement* following = s->Next();
        block->InsertAfter(after, s);
        after = s;
        s = following;
    }
    // The holder and the lists or items it leaves empty go.
    while (holder && holder != FDoc->Body() && holder->Count() == 0 && holder->Parent()) {
        TElement* up = holder->Parent();
        RemoveElement(holder);
        holder = up;
    }
    Refresh(true);
    if (AfterChange)
        AfterChange(this);
    return true;
}

void THtmlEditor::DeletePreviousChar()
{
    if (!FDoc || !fCurrent || TrackedDeletePrevious())
        return;
    if (!CanEditElement(fCurrent) || fCurrent->UpTo(u"xtemplate"))
        return;
    if (fCurrent->IsText() && !fCurrent->IsLineBreak()) {
        auto* t = static_cast<TTextElement*>(fCurrent);
        const int32_t first = std::max(1, t->FirstChar());
        if (Caret.CurrentChar > first) {
            const plat::String& content = t->Content();
            if (Caret.CurrentChar == 2 && content == u"\u00A0") {
                Caret.CurrentChar = 1;
                UpdateCaret();
                return;
            }
            int32_t at = std::min(Caret.CurrentChar, int32_t(content.size()) + 1) - 1;
            const char16_t c = content[size_t(at - 1)];
            if (at >= 2 && c >= 0xDC00 && c <= 0xDFFF && content[size_t(at - 2)] >= 0xD800 && content[size_t(at - 2)] <= 0xDBFF)
                --at;
            Caret.CurrentChar = at;
            DeleteChar(t, at);
            UpdateCaret();
            return;
        }
    }
    // At the start of a line element: the first item of a list leaves it;
    // not across a cell; a rule before the caret goes, else the caret steps
    // back and what it passed goes (the join). At the very start of the
    // document nothing happens.
    if (BackspaceOutOfList())
        return;
    TElement* prev = fCurrent->PreviousLineElement();
    if (!prev)
        return;
    if (CellOf(prev) != CellOf(fCurrent))
        return;
    for (TElement* e = fCurrent->PreviousElement(); e && e != prev; e = e->PreviousElement())
        if (e->Tag() == u"hr" && !IsInside(e, fCurrent)) {
            DocChanged(e->Parent(), eopOther);
            RemoveElement(e);
            Refresh(true);
            if (AfterChange)
                AfterChange(this);
            return;
        }
    TElement* was = fCurrent;
    const int32_t wasChar = Caret.CurrentChar;
    if (!CaretPrevious() || (fCurrent == was && Caret.CurrentChar == wasChar))
        return;
    if (fCurrent->IsText() && !fCurrent->IsLineBreak()
        && static_cast<TTextElement*>(fCurrent)->Content() == u"\u00A0" && Caret.CurrentChar == 2)
        Caret.CurrentChar = 1;
    DeleteChar(fCurrent, Caret.CurrentChar);
    UpdateCaret();
}

void THtmlEditor::DeletePreviousWord()
{
    if (!FDoc || !CurrentIsText() || fCurrent->IsLineBreak() || !CanEditElement(fCurrent))
        return;
    auto* t = CurrentText();
    const int32_t end = Caret.CurrentChar;
    {
        const bool was = fCaretDisabled;
        fCaretDisabled = true;
        try {
            CaretPreviousWord();
        } catch (...) {
            fCaretDisabled = was;
            throw;
        }
        fCaretDisabled = was;
    }
    if (fCurrent != t && fCurrent && fCurrent->IsText() && !fCurrent->IsLineBreak()
        && BlockOf(fCurrent) == BlockOf(t)) {
        // The word starts in an earlier text of the same block: from there
        // to the caret, as a selection.
        TDocSelection& sel = *FDoc->Selection;
        sel.SetStartElement(fCurrent);
        sel.StartPos = Caret.CurrentChar;
        sel.SetEndElement(t);
        sel.EndPos = end;
        DeleteSelection();
        UpdateCaret();
        return;
    }
    if (fCurrent != t) {
        // The caret stood at its block's start: back where it was, and
        // the step of Backspace (the join).
        fCurrent = t;
        Caret.CurrentChar = end;
        DeletePreviousChar();
        return;
    }
    const int32_t start = Caret.CurrentChar;
    if (start >= end) {
        Caret.CurrentChar = end;
        DeletePreviousChar();
        return;
    }
    DocChanged(t->Parent(), eopOther);
    plat::String content = t->Content();
    content.erase(size_t(start - 1), size_t(end - start));
    if (content.empty() && IsEmptyBlock(BlockOf(t)))
        content = u"\u00A0";
    t->SetAndPrepareContent(content);
    Caret.CurrentChar = start;
    RelayoutAround(t);
    UpdateCaret();
    Repaint();
    if (AfterChange)
        AfterChange(this);
}

} // namespace qz

namespace qz {

void THtmlEditor::DeleteTableRow(TTableElement* Table, int Row)
{
    if (!FDoc || !Table || !Table->Parent() || !CanEdit())
        return;
    if (Row < 0 || Row >= Table->RowCount())
        throw EHtmlEditorException(u"DeleteTableRow: the table has no row " + plat::IntToStr(Row));
    TElement* row = Table->Row(Row);
    if (!row)
        throw EHtmlEditorException(u"DeleteTableRow: the table has no row " + plat::IntToStr(Row));
    // The caret leaves the row first: to the next row's first cell, after
    // the table for the last row, else before the table.
    if (fCurrent && editdetail::IsInside(Table, fCurrent)) {
        TElement* to = nullptr;
        if (Row + 1 < Table->RowCount())
            if (TElement* next = Table->Row(Row + 1))
                to = editdetail::FirstLineElementIn(next);
        if (!to)
            to = editdetail::LastDescendant(Table)->NextLineElement();
        if (to && !editdetail::IsInside(row, to)) {
            fCurrent = to;
            Caret.CurrentChar = editdetail::FirstCharOf(to);
        }
        if (fCurrent && editdetail::IsInside(row, fCurrent)) {
            TElement* before = Table->PreviousLineElement();
            fCurrent = before;
            if (before)
                Caret.CurrentChar = editdetail::EndCharOf(before);
        }
    }
    if (Selected() && (editdetail::IsInside(row, FDoc->Selection->StartElement) || editdetail::IsInside(row, FDoc->Selection->EndElement)))
        ResetSelection();
    DocChanged(Table->RowCount() < 2 ? Table->Parent() : Table, eopOther);
    if (TrackChanges)
        MarkDeleted(row);
    else
        Table->DeleteRow(Row);
    SetModified(true);
    Refresh(true);
    if (!fCurrent)
        CaretStart();
    else
        UpdateCaret();
    if (AfterChange)
        AfterChange(this);
}

} // namespace qz

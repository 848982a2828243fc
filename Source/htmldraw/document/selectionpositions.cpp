// The selection as absolute character positions (saved around a rebuild of
// the tree), its cells, fonts and lengths, the full-selection test of the
// serialiser and the painters, and the writers that move or replace it.

#include <algorithm>
#include <set>

#include "htmldraw/document/docselection.h"
#include "htmldraw/document/docselection_p.h"
#include "htmldraw/document/document.h"
#include "htmldraw/style/elementstyle.h"

namespace qz {
using namespace selection_detail;

namespace {

TTextElement* AsTextElement(TElement* E)
{
    // A null element gives null, so callers can pass the result of a lookup directly. The cast
    // relies on IsText being true only for text elements.
    return E && E->IsText() ? static_cast<TTextElement*>(E) : nullptr;
}

bool TagIn(const TElement* E, std::initializer_list<const char16_t*> Tags)
{
    return std::any_of(Tags.begin(), Tags.end(), [&](const char16_t* t) { return E->Tag() == t; });
}

// The absolute value of a position within E: for text the visible
// character index, else the position itself.
int32_t AbsoluteOf(TElement* E, int32_t Pos)
{
    if (TTextElement* t = AsTextElement(E))
        return E->AbsoluteLinePosition() + t->VisibleCharIndex(Pos);
    return E->AbsoluteLinePosition() + Pos;
}

// Where an end is saved in cell mode: the cell, or the first line element
// inside it.
TElement* SavedCellEnd(TElement* E)
{
    // Looking inside the cell matters because the next line element may already belong to a later
    // cell; an empty cell is therefore saved as itself.
    TElement* next = E->NextLineElement();
    return next && next->HasAsParent(E) ? next : E;
}

// The first child of E that is not text without visible characters.
TElement* FirstNonEmptyChild(TElement* E)
{
    for (int i = 0; i < E->Count(); ++i) {
        // Children that are not elements are skipped as well, and null means that E has nothing
        // visible to start with.
        TElement* c = ElementCast(E->GetNode(i));
        if (c && !(c->IsText() && static_cast<TTextElement*>(c)->VisibleLength() == 0))
            return c;
    }
    return nullptr;
}

} // namespace

plat::String TDocSelection::Text() const
{
    return Document ? Document->GetSelectedText() : plat::String();
}

int32_t TDocSelection::AbsoluteStart() const
{
    // An empty selection also gives 0, so 0 alone does not tell it from a start at the very
    // beginning; SaveSelection tests Empty itself for that reason.
    return Empty() ? 0 : AbsoluteOf(RealStartElement(), RealStartPos());
}

int32_t TDocSelection::AbsoluteEnd() const
{
    return Empty() ? 0 : AbsoluteOf(RealEndElement(), RealEndPos());
}

// Walks the elements from the document on, taking each one's delta off Value, and leaves in Value
// the offset within the element returned. With deltas 0, 5 and 4, the value 7 ends in the third
// element with 2 left. Past tells that the elements ran out; the last one is returned then.
TElement* TDocSelection::ElementAtAbsolute(int32_t& Value, bool ForEnd, bool CellWalk, bool& Past) const
{
    Past = false;
    TElement* last = nullptr;
    for (TElement* e = Document; e; e = e->NextElement()) {
        last = e;
        const int32_t delta = e->AbsolutePositionDelta();
        if (!ForEnd) {
            // A text start equal to the delta stays at the end of this element. A cell walk moves
            // on instead, since the saved position is where the cell or its first line element
            // begins.
            if (Value - delta < 0 || (!CellWalk && Value == delta))
                return e;
            Value -= delta;
        } else {
            const int32_t rest = Value - delta;
            // An end may lie one past the last character, so a text end with a rest of 0 or 1
            // still belongs to this element. With a delta of 5, the value 6 stops here and Value
            // stays 6.
            if (rest < 0 || (!CellWalk && rest <= 1))
                return e;
            Value = rest;
        }
    }
    Past = true;
    return last;
}

void TDocSelection::SetAbsoluteStart(int32_t Value)
{
    if (!Document)
        return;
    bool past = false;
    TElement* e = ElementAtAbsolute(Value, false, CellMode, past);
    // A start beyond the last element leaves the selection as it was, whereas SetAbsoluteEnd moves
    // such an end to the last element.
    if (!e || past)
        return;
    SetStartElement(e);
    // Value counts visible characters, so it is mapped back to an index in the text and kept from
    // falling before the first character.
    if (TTextElement* t = AsTextElement(e))
        StartPos = std::max(t->CharIndexFromVisible(Value), t->FirstChar());
    else
        StartPos = std::abs(Value);
}

void TDocSelection::SetAbsoluteEnd(int32_t Value)
{
    if (!Document)
        return;
    bool past = false;
    TElement* e = ElementAtAbsolute(Value, true, CellMode, past);
    if (!e)
        return;
    if (past)
        EndPos = LastCharOf(e);
    else if (TTextElement* t = AsTextElement(e))
        EndPos = t->CharIndexFromVisible(Value);
    else
        EndPos = std::abs(Value - e->AbsolutePositionDelta());
    SetEndElement(e);
}

void TDocSelection::SaveSelection()
{
    SavedCellMode = CellMode;
    if (Empty()) {
        // -1 marks an empty selection; RestoreSelection clears on any negative start.
        SavedStart = SavedEnd = -1;
        return;
    }
    if (CellMode) {
        // Cell ends are saved by element alone, without StartPos and EndPos, which are set afresh
        // on restoring.
        SavedStart = SavedCellEnd(StartElement)->AbsoluteLinePosition();
        SavedEnd = SavedCellEnd(EndElement)->AbsoluteLinePosition();
        return;
    }
    SavedStart = AbsoluteStart();
    SavedEnd = AbsoluteEnd();
}

void TDocSelection::RestoreSelection()
{
    if (SavedStart < 0) {
        Clear();
        return;
    }
    // CellMode has to be off before the setters run, because they pass it on as the kind of walk.
    CellMode = false;
    SingleTable = false;
    if (!SavedCellMode) {
        SetAbsoluteStart(SavedStart);
        SetAbsoluteEnd(SavedEnd);
        return;
    }
    // A cell end was saved as the position of the cell (or its first line
    // element): both ends are found as the element at that position. The
    // end walk of a text selection would stop at the end of the cell
    // before it.
    auto cellAt = [this](int32_t Value) {
        // Value is this lambda's own copy; the walk reduces it without touching SavedStart or
        // SavedEnd.
        bool past = false;
        TElement* e = ElementAtAbsolute(Value, false, true, past);
        if (!e || past)
            return static_cast<TElement*>(nullptr);
        // The saved position may be that of a line element inside the cell, so the search goes
        // from there to its cell. If there is none, the element itself is kept.
        TElement* c = IsCellTag(e) ? e : NearestCell(e);
        return c ? c : e;
    };
    TElement* s = cellAt(SavedStart);
    TElement* t = cellAt(SavedEnd);
    if (!s || !t)
        return;
    StartElement = s;
    EndElement = t;
    // The rebuilt tree may no longer have a cell at each end. Cell mode returns only if both ends
    // are cells, and SingleTable only if they also share a table.
    CellMode = IsCellTag(s) && IsCellTag(t);
    SingleTable = CellMode && TableOf(s) && TableOf(s) == TableOf(t);
    StartPos = CellMode ? 0 : StartPos;
    EndPos = CellMode ? 1 : EndPos;
}

TElement* TDocSelection::FirstCell() const
{
    if (Empty())
        return nullptr;
    TElement* end = RealEndElement();
    for (TElement* e = RealStartElement(); e; e = e->NextElement()) {
        // The test comes before the check for the end, so an end that is itself a cell counts.
        if (e->IsTableCellClass())
            return e;
        if (e == end)
            break;
    }
    return nullptr;
}

TElement* TDocSelection::LastCell() const
{
    TElement* cell = FirstCell();
    if (!cell)
        return nullptr;
    // The indexes must be up to date before they are compared.
    Document->CheckIndexes();
    const int64_t endIndex = RealEndElement()->Index;
    auto nextCell = [](TElement* E) {
        for (TElement* e = E->NextElement(); e; e = e->NextElement())
            if (e->IsTableCellClass())
                return e;
        return static_cast<TElement*>(nullptr);
    };
    // Advances while the next cell does not lie behind the end. With cells at 10, 14 and 18 and an
    // end text at 15, the result is the cell at 14, the one that holds the text.
    while (cell->Index < endIndex) {
        TElement* next = nextCell(cell);
        if (!next || next->Index > endIndex)
            break;
        cell = next;
    }
    return cell;
}

bool TDocSelection::IsTopSelectedCell(TElement* E) const
{
    if (!CellMode || !E || !E->IsTableCellClass())
        return false;
    TElement* table = TableOf(E);
    TElement* t1 = TableOf(StartElement);
    TElement* t2 = TableOf(EndElement);
    // Cells of either end's table are top cells. Another cell is one only if it lies in neither
    // table, so a cell of a table nested in an end's table is not.
    if (table && (table == t1 || table == t2))
        return true;
    return !(t1 && E->HasAsParent(t1)) && !(t2 && E->HasAsParent(t2));
}

TElement* TDocSelection::LastSelected() const
{
    TElement* end = RealEndElement();
    TTextElement* t = AsTextElement(end);
    // An end at or before the first character takes nothing from this text, so the line element
    // before it is the last one selected, if there is one.
    if (t && RealEndPos() <= t->FirstChar())
        if (TElement* prev = end->PreviousLineElement())
            return prev;
    return end;
}

int32_t TDocSelection::SelectedFontCount(int32_t Limit) const
{
    // The count stops at Limit, so a caller asking whether fonts are mixed can pass 2 and spare
    // the rest of the walk.
    if (Empty())
        return 0;
    std::set<plat::String> names;
    TElement* end = RealEndElement();
    // Texts share their parent's style: a run of texts of one style (or of
    // one family) names the same font.
    TElementStyle* last = nullptr;
    plat::String lastFamily;
    for (TElement* e = RealStartElement(); e && int32_t(names.size()) < Limit; e = e->NextElement()) {
        if (e->IsText() && e->Style() && e->Style() != last) {
            last = e->Style();
            plat::String family = last->FontFamily();
            // Names are stored in upper case so that spellings differing only in case count once.
            // The test for an empty set lets the first text in before lastFamily has been
            // assigned.
            if (names.empty() || family != lastFamily)
                names.insert(plat::UpperCase(family));
            lastFamily = std::move(family);
        }
        if (e == end)
            break;
    }
    return int32_t(names.size());
}

int32_t TDocSelection::VisibleLength() const
{
    if (Empty())
        return 0;
    TElement* s = RealStartElement();
    TElement* t = RealEndElement();
    // For a selection across line blocks the sum has three parts: the rest of the start block, the
    // blocks between, and the beginning of the end block. A start at 3 in a block ending at 10
    // gives 8, a block of 20 between adds 20, and an end at 35 in a block starting at 31 adds 4,
    // in all 32.
    int32_t count = 0;
    TQzLineBlock* startBlock = nullptr;
    if (s->IsReplacedElement()) {
        count = 1;
        startBlock = s->FirstRun();
    } else if (TTextElement* st = AsTextElement(s)) {
        startBlock = st->CharBlock(RealStartPos());
        if (startBlock)
            count = startBlock->LastChar() - RealStartPos() + 1;
    } else
        startBlock = s->FirstRun();
    TQzLineBlock* endBlock = nullptr;
    if (t->IsReplacedElement()) {
        count += 1;
        endBlock = t->FirstRun();
    } else if (TTextElement* tt = AsTextElement(t)) {
        endBlock = tt->CharBlock(RealEndPos());
        if (endBlock && endBlock != startBlock)
            count += RealEndPos() - endBlock->Start;
    } else
        endBlock = t->FirstRun();
    if (!startBlock || startBlock == endBlock)
        return count;
    // Both end blocks are left out here because their shares are already in count.
    for (TQzLineBlock* b = startBlock->NextVisible(); b && b != endBlock; b = b->NextVisible())
        count += b->VisibleLength();
    return count;
}

void TDocSelection::ShrinktoText()
{
    if (Empty() || CellMode)
        return;
    if (Inverted())
        Invert();
    TElement* body = Document->Body();
    // A selection of the body as a whole is given a real end, one past the last character of its
    // last node; the start is moved to a line element further down.
    if (StartElement == body && EndElement == body) {
        EndElement = LastNodeOf(body);
        EndPos = LastCharOf(EndElement) + 1;
    }
    auto blockParent = [](TElement* E) {
        TElement* p = E->Parent();
        while (p && DisplayOf(p) == dsInline)
            p = p->Parent();
        return p;
    };
    // A start behind the last character of its text selects nothing there and moves to the next
    // line element, but only within the same block, so that it does not jump into another
    // paragraph.
    if (StartElement != EndElement)
        if (TTextElement* st = AsTextElement(StartElement); st && st->LastChar() < StartPos)
            if (TElement* next = StartElement->NextLineElement(); next && blockParent(next) == blockParent(st)) {
                StartElement = next;
                StartPos = 1;
            }
    // Stops at the end element at the latest, so the start cannot overtake the end. Character
    // positions count from 1, hence StartPos 1.
    while (StartElement != EndElement && !StartElement->IsLineElement()) {
        TElement* next = StartElement->NextElement();
        if (!next)
            break;
        StartElement = next;
        StartPos = 1;
    }
    if (!EndElement->IsLineElement()) {
        while (EndElement != StartElement && !EndElement->IsLineElement()) {
            TElement* prev = EndElement->PreviousElement();
            if (!prev)
                break;
            EndElement = prev;
        }
        // The end was moved back to an earlier element, so its old position no longer applies and
        // becomes one past the new last character.
        EndPos = LastCharOf(EndElement) + 1;
    }
    UpdateCellMode();
}

// Gives the index at which the selection counts as starting when E is tested. It is E's own index
// if Start is the first visible text in E and is selected from its first character, otherwise that
// of Start. For a b inside a p, a start at the first character of the b's text thus counts as the
// start of both.
int64_t TDocSelection::FullStartIndex(TElement* E, TElement* Start, int32_t StartPos) const
{
    TTextElement* st = AsTextElement(Start);
    TElement* parent = Start->Parent();
    if (!st || !parent || !Start->HasAsParent(E) || StartPos > st->FirstChar())
        return Start->Index;
    // Only the first non-empty child of its parent enters the parent at its
    // beginning.
    if (FirstNonEmptyChild(parent) != Start)
        return Start->Index;
    TElement* cur = parent;
    // Climbs only through listed parents with a single child, since nothing can then stand before
    // the text on the way up.
    while (cur != E && cur->Parent() && TagIn(cur->Parent(), { u"b", u"i", u"u", u"s", u"span", u"li", u"a" })
        && cur->Parent()->Count() == 1)
        cur = cur->Parent();
    if (cur == E && TagIn(E, { u"b", u"i", u"u", u"s", u"a", u"span", u"li", u"p", u"blockquote", u"div" }))
        return E->Index;
    // One more step up is allowed if cur is E's first non-empty child. Outside cell mode a cell or
    // row does not pass this on, so text selected from the start of a cell does not by itself make
    // the row start selected.
    if (cur->Parent() == E && FirstNonEmptyChild(E) == cur
        && (CellMode || !TagIn(cur, { u"td", u"tr" })))
        return E->Index;
    return Start->Index;
}

bool TDocSelection::FullSelected(TElement* E) const
{
    if (!E || Empty())
        return false;
    TElement* s = RealStartElement();
    TElement* t = RealEndElement();
    if (E == t && E->Tag() == u"img")
        return true;
    Document->CheckIndexes();
    if (CellMode) {
        if (SingleTable)
            return InSelection(E);
        TQzCellPlace sp;
        // With ends in different tables, a table is wholly selected if the selection starts in its
        // first cell and ends in its last cell or outside it. The loop skips cells of nested
        // tables, which would otherwise pass for the last cell.
        if (E->Tag() == u"table" && PlaceOf(s, sp) && sp.Table == E && sp.Row == 0 && sp.Col == 0) {
            TElement* lastCell = nullptr;
            for (TElement* c = E->NextElement(); c && c->HasAsParent(E); c = c->NextElement())
                if (c->IsTableCellClass() && TableOf(c) == E)
                    lastCell = c;
            if (!t->HasAsParent(E) || t == lastCell)
                return true;
        }
        if (E->Index >= s->Index && E->Index <= t->Index)
            return true;
        // Contents of the end cell have higher indexes than the cell itself but are selected with
        // it.
        return E->Index > t->Index && E->HasAsParent(t);
    }
    if (TTextElement* te = AsTextElement(E)) {
        // The start text counts only if selected from its first character, the end text only if
        // the end lies behind its last: characters 1 to 5 need a start of at most 1 and an end of
        // at least 6.
        if (E->Index <= s->Index && !(E == s && te->FirstChar() >= RealStartPos()))
            return false;
        return E->Index < t->Index || (E == t && te->LastChar() < RealEndPos());
    }
    // Other elements need their beginning at or after the effective start and their last node
    // finished before the end.
    const int64_t startIndex = FullStartIndex(E, s, RealStartPos());
    TElement* lastNode = LastNodeOf(E);
    return E->Index >= startIndex
        && (lastNode->Index < t->Index || (lastNode == t && t->LastChar() < RealEndPos()));
}

void TDocSelection::SetText(const plat::String& Value)
{
    if (CellMode || Empty())
        return;
    if (Inverted())
        Invert();
    // An end at position 0 of the next line element takes nothing from it, so it is pulled back
    // behind the last character of the start element. Otherwise the test for a single text below
    // would refuse the replacement.
    if (EndPos == 0 && EndElement->PreviousLineElement() == StartElement) {
        EndElement = StartElement;
        EndPos = LastCharOf(StartElement) + 1;
    }
    TTextElement* t = AsTextElement(StartElement);
    if (!t || StartElement != EndElement)
        return;
    plat::String s = t->Text;
    // Positions count from 1 and the end is exclusive: in "abcdef" a start of 3 and an end of 5
    // give offset 2 and count 2, removing "cd". The clamps keep erase and insert within the
    // string, and a count of 0 makes this a plain insertion.
    const size_t from = size_t(std::clamp<int32_t>(StartPos - 1, 0, int32_t(s.size())));
    const size_t count = size_t(std::max(0, EndPos - StartPos));
    s.erase(from, std::min(count, s.size() - from));
    s.insert(from, Value);
    t->SetAndPrepareContent(s);
    Document->SetChanged(true);
    Document->SetNeedRecalc(true);
    Document->NeedFullRecalc = true;
    Document->NeedRepaint = true;
}

} // namespace qz

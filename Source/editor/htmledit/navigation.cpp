// The caret moves: character, word, line, paragraph, page, document and
// table cell, and the placement at a client point. Each ends in
// CarettoElement.

#include <set>

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/edithelpers_p.h"
#include "htmledit/htmleditor.h"
#include "qzcanvas/canvas/canvas.h"

namespace qz {

using namespace editdetail;

namespace {

// Runs the steps of a word move with the caret's placement held back, then
// places it once where they ended; a step that throws still ends the hold.
template <class F> void WordMove(THtmlEditor& Ed, F&& Steps)
{
    // A caller may have disabled the caret already. The hold is released here only if it was taken
    // here, so such a caller finds the caret still disabled afterwards.
    const bool was = Ed.CaretDisabled();
    Ed.DisableCaret();
    try {
        Steps();
    } catch (...) {
        if (!was)
            Ed.EnableCaret();
        throw;
    }
    if (!was)
        Ed.EnableCaret();
    // The steps left their result in Current and CurrentChar, and this one call places the caret
    // from them. Current can be null when no place for a caret was found.
    if (Ed.Current())
        Ed.CarettoElement(Ed.Current(), Ed.Caret.CurrentChar, true, false);
}

// A word move steps the caret until a condition holds; a step that
// answers True without reaching a new place (somewhere the caret's own
// moves cannot leave) ends it instead of going round for ever.
class TStepGuard {
public:
    // The starting place is recorded at once, so a move that comes back round to where it began
    // ends there too.
    explicit TStepGuard(THtmlEditor& Ed) : FEd(Ed) { Seen(); }
    bool Step(bool Forward)
    {
        if (!(Forward ? FEd.CaretNext() : FEd.CaretPrevious()))
            return false;
        return Seen();
    }

private:
    // The insertion reports false when this element and character pair is already in the set. A
    // step that answers true but leaves the caret at character 5 of the same text therefore counts
    // as no step.
    bool Seen() { return FSeen.insert({ FEd.Current(), FEd.Caret.CurrentChar }).second; }
    THtmlEditor& FEd;
    std::set<std::pair<TElement*, int32_t>> FSeen;
};

// A character of 0, which the word moves get from CharAtCursor where no character stands, is not a
// separator; they test for it themselves. Digits and the underscore count as parts of a word.
bool IsSeparator(char16_t c)
{
    switch (c) {
    case u'\t':
    case u'\n':
    case u'\r':
    case u' ':
    case 0x00A0:
    case u'+':
    case u'-':
    case u',':
    case u'.':
    case u':':
    case u';':
    case u'/':
    case u'\\':
    case u'=':
    case u'[':
    case u']':
    case u'(':
    case u')':
    case u'!':
    case u'~':
    case u'`':
    case u'<':
    case u'>':
    case u'"':
    case u'\'':
    case u'|':
    case u'?':
    case 0x2026:
    case u'*':
        return true;
    default:
        return false;
    }
}



// Where a caret at a block's start stands in its element.
int32_t BlockStart(const TQzLineBlock* B)
{
    // Text positions count from 1, and a text wrapped over several lines has one run per line,
    // each with its own Start. Anything else has two places: 1 before the object and 2 after it.
    return B->E && B->E->IsText() ? B->Start : 1;
}

// A float counts as out of the flow just as absolute, fixed and running boxes do. A text or an
// element without a style answers false.
bool OutOfFlowBox(TElement* E)
{
    TBaseElementStyle* s = E->BaseStyle();
    if (!s || E->IsText())
        return false;
    const TElementPosition p = s->Position();
    return p == epAbsolute || p == epFixed || p == epRunning || s->Float() != fNone;
}

bool InOutOfFlowBox(TElement* E)
{
    for (TElement* p = E ? E->Parent() : nullptr; p; p = p->Parent())
        if (OutOfFlowBox(p))
            return true;
    return false;
}


TElement* TableCellOf(TElement* E)
{
    return E ? ElementCast(E->UpTo({ u"td", u"th" })) : nullptr;
}

// Trailing nodes that do not cast to an element are passed over at each level. An element without
// children is its own answer, and null gives null.
TElement* DeepestLast(TElement* E)
{
    while (E && E->Count() > 0) {
        TElement* last = nullptr;
        for (int i = E->Count() - 1; i >= 0 && !last; --i)
            last = ElementCast(E->GetNode(i));
        if (!last)
            break;
        E = last;
    }
    return E;
}

// The cell of Table at (Row, Col); nil when none.
TElement* CellAt(TElement* Table, int Row, int Col)
{
    // The walk also meets cells of tables nested in this one, and comparing p.Table keeps them
    // out. Spans are honoured: a cell at row 1 with a RowSpan of 2 answers for rows 1 and 2.
    for (TElement* e = Table->NextElement(); e && IsInside(Table, e); e = e->NextElement()) {
        TQzCellPlace p;
        if (e->GetCellPlace(p) && p.Table == Table && Row >= p.Row && Row < p.Row + p.RowSpan && Col >= p.Col
            && Col < p.Col + p.ColSpan)
            return e;
    }
    return nullptr;
}

TElement* FirstLineElementIn(TElement* E)
{
    TElement* n = E->IsLineElement() ? E : E->NextLineElement();
    // NextLineElement runs on past the end of E, so a result outside it means that E holds no
    // place for a caret.
    return n && IsInside(E, n) ? n : nullptr;
}

} // namespace

void THtmlEditor::CaretStart()
{
    if (!FDoc)
        return;
    Scroll(float(-OffsetX), float(-OffsetY), true);
    TElement* body = FDoc->Body() ? FDoc->Body() : FDoc.get();
    TElement* e = body->NextElement();
    while (e) {
        // Next is used here instead of NextElement so that the box is passed over with all it
        // holds; the caret should not start inside something placed outside the page's flow.
        if (OutOfFlowBox(e)) {
            TElement* next = e->Next();
            if (!next)
                return;
            e = next;
            continue;
        }
        // A text without line blocks has no line for the caret to stand on, so the search goes on
        // to the next element.
        if (e->IsLineElement() && (!e->IsText() || e->LineBlocks.Count() > 0))
            break;
        e = e->NextElement();
    }
    if (e)
        CarettoElement(e, FirstCharOf(e), true, false);
}

void THtmlEditor::CaretEnd()
{
    if (!FDoc)
        return;
    TElement* from = fCurrent ? fCurrent : FDoc->NextLineElement();
    if (!from)
        return;
    // The last visible, non-empty text of the page, found from the end.
    TElement* last = DeepestLast(FDoc.get());
    if (last && !last->IsLineElement())
        last = last->PreviousLineElement();
    TElement* target = nullptr;
    for (TElement* e = last; e; e = e->PreviousLineElement()) {
        // The search runs backwards from the end, so on reaching the current element nothing later
        // qualified and the caret's own element becomes the target. The order test also stops the
        // walk if it passes that element without meeting it.
        if (e == from || FDoc->CompareDocumentOrder(e, from) < 0)
            break;
        if (e->IsText() && !e->IsLineBreak() && e->Visible() && e->LastChar() >= FirstCharOf(e)) {
            target = e;
            break;
        }
    }
    if (!target)
        target = from;
    // The caret goes after the last character of a text, or to 2, the place after an object. A
    // placeholder's blank stands for an empty block, so there the caret stays in front of it.
    int32_t pos = target->IsText() ? target->LastChar() + 1 : 2;
    if (IsPlaceholderBlock(target))
        pos = FirstCharOf(target);
    // The end of the page cannot be inside a floating or positioned box, so an empty paragraph is
    // added to the body to take the caret. DocChanged comes before the tree is touched, so the
    // undo step covers the addition.
    if (InOutOfFlowBox(target)) {
        DocChanged(FDoc->Body(), eopOther);
        TTextElement* t = AddEmptyParagraph();
        CarettoElement(t, FirstCharOf(t), true, false);
        return;
    }
    CarettoElement(target, pos, true, false);
}

// The undo step is left to the callers, which call DocChanged first. Indexes, styles and layout
// are brought up to date before returning because the callers put the caret into the new text
// straight away.
TTextElement* THtmlEditor::AddEmptyParagraph()
{
    TElement* body = FDoc->Body() ? FDoc->Body() : FDoc.get();
    TElement* p = FDoc->CreateElement(DefaultParaTag);
    body->Add(p);
    auto* t = static_cast<TTextElement*>(FDoc->CreateTextNode(u"\u00A0"));
    p->Add(t);
    FDoc->RecalcIndexes();
    FDoc->RecalcStyles();
    FDoc->Recalc();
    return t;
}

void THtmlEditor::CaretLineStart()
{
    ScrollX(-OffsetX);
    TQzLineBlock* b = CurrentRun(true);
    if (!b)
        return;
    // The line's first run may be the mark of an inline element, which cannot hold the caret. The
    // loop moves on to the first run that can, and goes no further than the caret's own run.
    TQzLineBlock* s = b->LineStart();
    while (s && !s->IsLineElement() && s != b)
        s = s->Next();
    if (s && s->E)
        CarettoElement(s->E, BlockStart(s), true, false);
}

void THtmlEditor::CaretLineEnd()
{
    TQzLineBlock* b = CurrentRun(true);
    if (!b)
        return;
    TQzLineBlock* l = b->LineEnd();
    // The line's end may be an inline element's end mark.
    while (l && !l->IsLineElement() && l != b)
        l = l->Previous();
    if (!l || !l->E)
        return;
    if (l->E->IsText() && !l->IsLineBreak()) {
        if (IsPlaceholderBlock(l->E))
            CarettoElement(l->E, FirstCharOf(l->E), true, false);
        else
            CarettoElement(l->E, l->Start + l->Count, true, true);
    } else if (l->IsLineBreak())
        CarettoElement(l->E, 1, true, false);
    else
        // No line break is added after a last inline object: that would
        // change the tree for a caret move.
        CarettoElement(l->E, 2, true, false);
}

// The return value tells whether an ordinary step was made, not whether the caret moved: with no
// current run it goes to the document's start, and at the end of a last table it may go into a new
// text, both answering false. The word moves rely on this to stop.
bool THtmlEditor::CaretNext()
{
    TQzLineBlock* b = CurrentRun(false);
    if (!b) {
        CaretStart();
        return false;
    }
    TQzLineBlock* n = b->NextVisible();
    TElement* e = fCurrent;
    if (b->IsLineBreak() || e->IsLineBreak()) {
        if (!n)
            return false;
        CarettoElement(n->E, BlockStart(n), true, false);
        return true;
    }
    if (e->IsText()) {
        const bool placeholder = IsPlaceholderBlock(e);
        const plat::String& s = TextOf(e);
        if (Caret.CurrentChar < b->LastChar() && !placeholder) {
            int step = 1;
            // The character after the caret is at index CurrentChar - 1. When it begins a pair,
            // both halves are stepped over so that the caret does not land between them: from 3,
            // with a pair at indexes 2 and 3, it goes to 5.
            if (Caret.CurrentChar >= 1 && size_t(Caret.CurrentChar) <= s.size() && IsPairChar(s[size_t(Caret.CurrentChar - 1)]))
                step = 2;
            CarettoElement(e, Caret.CurrentChar + step, true, false);
        } else if (n && n->E == e)
            CarettoElement(e, n->Start, true, false);
        else if (Caret.CurrentChar > static_cast<TTextElement*>(e)->LastVisibleChar() || placeholder) {
            // The end of a text and the break that closes its line are one place to the user.
            // Stopping at the break would make a key press seem to do nothing, so it is passed
            // over.
            if (n && n->IsLineBreak() && n->SameLine(b))
                n = n->NextVisible();
            if (!n) {
                TElement* cell = TableCellOf(e);
                // Nothing follows a table that ends the document, so the caret would be shut in
                // its last cell. A text is added after the table, and LineElementAfterTable places
                // the caret in it itself.
                if (cell && IsAtEndOfBlock(ElementCast(e->NearestBlockParent()))) {
                    bool created = false;
                    LineElementAfterTable(ElementCast(cell->UpTo(u"table")), created);
                }
                return false;
            }
            // On the same line, the end of this text and the start of the next element are the
            // same spot, so one more position is added to make the move visible. On a new line the
            // start is a place of its own.
            CarettoElement(n->E, BlockStart(n) + (n->SameLine(b) ? 1 : 0), true, false);
        } else
            CarettoElement(e, Caret.CurrentChar + 1, true, false);
        return true;
    }
    if (Caret.CurrentChar > 1) {
        if (!n)
            return false;
        CarettoElement(n->E, BlockStart(n) + 1, true, false);
    } else if (n && n->SameBlock(b))
        CarettoElement(n->E, BlockStart(n), true, false);
    else
        CarettoElement(e, 2, true, false);
    return true;
}

TElement* THtmlEditor::LineElementAfterTable(TElement* Table, bool& Created)
{
    Created = false;
    if (!Table || !Table->Parent())
        return nullptr;
    // A text after the table gives the caret somewhere to go; it is a
    // change of the tree and records its undo step.
    DocChanged(Table->Parent(), eopOther);
    auto* t = static_cast<TTextElement*>(FDoc->CreateTextNode(u"\u00A0"));
    TElement* parent = Table->Parent();
    parent->InsertAfter(Table, t);
    Created = true;
    // The new text needs a layout before it can hold the caret. CarettoStartof then sets just the
    // current element and character, which is why UpdateCaret follows.
    Refresh(true);
    CarettoStartof(t);
    UpdateCaret();
    return t;
}

bool THtmlEditor::CaretPrevious()
{
    TQzLineBlock* b = CurrentRun(false);
    if (!b) {
        CaretStart();
        return false;
    }
    TElement* e = fCurrent;
    const bool isText = e->IsText() && !e->IsLineBreak();
    // Anything but a text counts as being at its start, even with the caret after it. The next
    // test separates the two: below 2 the move leaves the object, and at 2 it falls through to the
    // step back to 1.
    const bool atStart = !isText || static_cast<TTextElement*>(e)->Content().empty()
        || FirstCharOf(e) >= Caret.CurrentChar;
    if (atStart && (isText || e->IsLineBreak() || Caret.CurrentChar < 2)) {
        TQzLineBlock* q = b->PreviousVisible();
        if (!q)
            return false;
        // A break is skipped in favour of the text before it on its line, since the end of that
        // text and the break are one place. This mirrors what CaretNext does.
        if (q->IsLineBreak())
            if (TQzLineBlock* qq = q->PreviousVisible(); qq && qq->IsText() && !qq->IsLineBreak() && qq->SameLine(q))
                q = qq;
        if (!q->E)
            return false;
        if (!q->E->IsText())
            CarettoElement(q->E, q->SameLine(b) ? 1 : 2, true, false);
        else if (q->IsLineBreak())
            CarettoElement(q->E, 1, true, false);
        else if (q->SameLine(b) || IsPlaceholderBlock(q->E))
            CarettoElement(q->E, q->Start + q->Count - 1, true, false);
        else
            CarettoElement(q->E, q->Start + q->Count, true, false);
        return true;
    }
    if (atStart) {
        CarettoElement(e, 1, true, false);
        return true;
    }
    if (Caret.CurrentChar > b->Start) {
        const plat::String& s = TextOf(e);
        int step = 1;
        // The character just before the caret is at index CurrentChar - 2 and the one before that
        // at CurrentChar - 3. If the latter begins a pair, both go in one step: from 4, with a
        // pair at indexes 1 and 2, the caret goes to 2.
        if (Caret.CurrentChar >= 3 && size_t(Caret.CurrentChar - 2) <= s.size()
            && IsPairChar(s[size_t(Caret.CurrentChar - 3)]))
            step = 2;
        CarettoElement(e, Caret.CurrentChar - step, true, false);
        return true;
    }
    TQzLineBlock* q = b->PreviousVisible();
    // This answers true although the caret has not moved. In a word move TStepGuard sees the
    // repeated place and ends the loop.
    if (!q)
        return true;
    CarettoElement(q->E, q->E && q->E->IsText() ? q->LastChar() : 1, true, false);
    return true;
}

void THtmlEditor::CaretNextWord()
{
    // The line is taken before the first step, so a move inside a word stops as soon as it reaches
    // another line. In "foo bar" the caret goes from 1 through the word to the space at 4, then
    // past it to 5.
    TQzLineBlock* line = CurrentRun(true);
    WordMove(*this, [&] {
        TStepGuard guard(*this);
        if (guard.Step(true)) {
            const char16_t c = CharAtCursor();
            // After the first step the caret may stand where no character is, giving 0. The loop
            // below then does not run, and the caret stays at that place.
            if (c == 0 || IsSeparator(c)) {
                while (IsSeparator(CharAtCursor()))
                    if (!guard.Step(true))
                        break;
            } else {
                while (true) {
                    TQzLineBlock* r = CurrentRun(true);
                    if (!r || !line || !r->SameLine(line))
                        break;
                    if (IsSeparator(CharAtCursor())) {
                        while (IsSeparator(CharAtCursor()))
                            if (!guard.Step(true))
                                break;
                        break;
                    }
                    if (!guard.Step(true))
                        break;
                }
            }
        }
    });
}

void THtmlEditor::CaretPreviousWord()
{
    WordMove(*this, [&] {
        TStepGuard guard(*this);
        if (guard.Step(false)) {
            // Unlike in CaretNextWord the line is taken after the first step, because from a
            // line's start that step already leads to the line above, where the word is to be
            // looked for.
            TQzLineBlock* line = CurrentRun(true);
            bool ok = true;
            while (ok && (CharAtCursor() == 0 || IsSeparator(CharAtCursor())))
                ok = guard.Step(false);
            while (ok) {
                if (IsSeparator(CharAtCursor())) {
                    // The loop has gone one place too far, onto the separator before the word, so
                    // it steps forward again. In "foo bar" from the end at 8 it goes back to the
                    // space at 4 and ends at 5. The guard is bypassed because it would report that
                    // place as already seen.
                    CaretNext();
                    break;
                }
                TQzLineBlock* r = CurrentRun(true);
                if (!r || !line || !r->SameLine(line)) {
                    CaretNext();
                    break;
                }
                ok = guard.Step(false);
            }
        }
    });
}

bool THtmlEditor::CaretDown()
{
    return CaretVertical(true);
}

bool THtmlEditor::CaretUp()
{
    return CaretVertical(false);
}

bool THtmlEditor::CaretVertical(bool Down)
{
    // In a read-only view without a visible caret the arrow keys scroll the page instead.
    if (!fEditorOptions.Contains(eoCaretVisible) && fReadOnly) {
        ScrollY(Down ? 12 : -12);
        return true;
    }
    if (!fCurrent) {
        CaretStart();
        return false;
    }
    TQzLineBlock* b = CurrentRun(true);
    if (!b)
        return false;
    TElement* c = TableCellOf(fCurrent);
    TQzLineBlock* t = Down ? b->NextVisible() : b->PreviousVisible();
    while (t && t->SameLine(b))
        t = Down ? t->NextVisible() : t->PreviousVisible();
    if (c) {
        TQzCellPlace cp;
        TElement* tc = t && t->E ? TableCellOf(t->E) : nullptr;
        TQzCellPlace tp;
        // In document order the line after a cell's last one is often in the neighbouring cell of
        // the row. A vertical move should keep to its column, so a target in another column or
        // table, or none, is replaced below. The chain may stop before filling cp, which is why it
        // is read again afterwards.
        const bool otherColumn = !t || !tc || !tc->GetCellPlace(tp) || !c->GetCellPlace(cp) || tp.Col != cp.Col
            || tp.Table != cp.Table;
        if (otherColumn && c->GetCellPlace(cp) && cp.Table) {
            if (Down) {
                // A cell reaching the last row leaves the table downwards: row 1 with a RowSpan of
                // 2 in a table of 3 rows gives 3. The target is then the first laid-out line
                // element after all the table holds.
                if (cp.Row + cp.RowSpan >= cp.RowCount) {
                    t = nullptr;
                    TElement* after = DeepestLast(cp.Table);
                    for (TElement* e = after ? after->NextLineElement() : nullptr; e; e = e->NextLineElement())
                        if (e->FirstRun()) {
                            t = e->FirstRun();
                            break;
                        }
                    if (!t) {
                        bool created = false;
                        LineElementAfterTable(cp.Table, created);
                        return false;
                    }
                } else if (TElement* nc = CellAt(cp.Table, cp.Row + cp.RowSpan, cp.Col))
                    if (TElement* le = FirstLineElementIn(nc))
                        if (le->FirstRun())
                            t = le->FirstRun();
            } else {
                if (cp.Row > 0) {
                    if (TElement* pc = CellAt(cp.Table, cp.Row - 1, cp.Col))
                        if (TElement* le = DeepestLast(pc); le && le->LastRun())
                            t = le->IsLineElement() ? le->LastRun() : t;
                } else if (TElement* le = cp.Table->PreviousLineElement(); le && le->LastRun())
                    t = le->LastRun();
            }
        }
    }
    if (!t)
        return false;
    // The x the user last chose is used, not the caret's present one, and it is handed on to
    // CarettoElement, so that passing through a short line does not lose the column.
    const int docX = Caret.UserX;
    // Along T's line to the block under the remembered x.
    TQzLineBlock* w = t;
    // Going down, T is the first run of its line and the walk goes forwards; going up, it is the
    // last and the walk goes backwards. W ends at the run under x, or at the far end of the line
    // when none is.
    for (TQzLineBlock* k = t; k && k->SameLine(t); k = Down ? k->NextVisible() : k->PreviousVisible()) {
        w = k;
        const plat::TRectF r = k->RealRect();
        if (float(docX) >= r.Left && float(docX) <= r.Right)
            break;
    }
    const plat::TRectF wr = w->RealRect();
    // W is taken unless the whole line lies to one side of x. Going down with x at 10 and a line
    // starting at 40, the walk ends at the last run, whose left edge is beyond 10, so T stays the
    // first run, the nearest one.
    if (Down ? wr.Left <= float(docX) : wr.Right >= float(docX))
        t = w;
    if (!t->E)
        return false;
    CarettoElement(t->E, t, docX, false);
    return true;
}

void THtmlEditor::CaretPageDown()
{
    const bool was = fCaretDisabled;
    fCaretDisabled = true;
    try {
        PageDown();
        Repaint();
        // SetCarettoPoint adds the panel's offset again, so it is taken off here: at scale 1, a
        // UserX of 300 with an offset of 100 is passed as 200 and becomes 300 once more.
        SetCarettoPoint(ScaleToScreen(float(Caret.UserX - ScaleToDocument(float(OffsetX)))), ScaleToScreen(float(Caret.Y)));
    } catch (...) {
        fCaretDisabled = was;
        throw;
    }
    fCaretDisabled = was;
}

void THtmlEditor::CaretPageUp()
{
    const bool was = fCaretDisabled;
    fCaretDisabled = true;
    PageUp();
    Repaint();
    fCaretDisabled = was;
    if (FDoc)
        SetCarettoPoint(ScaleToScreen(float(Caret.UserX - ScaleToDocument(float(OffsetX)))), ScaleToScreen(float(Caret.Y)));
}

void THtmlEditor::CaretParaStart()
{
    // If the caret already stands at its paragraph's start, the loop goes on to the paragraph
    // before, so repeated calls walk up the page. The count bounds the loop should no round change
    // the caret's place.
    for (int guard = 0; guard < 1000 && fCurrent; ++guard) {
        TElement* para = nullptr;
        for (TElement* p = fCurrent->Parent(); p && !para; p = p->Parent())
            if (TBaseElementStyle* s = p->BaseStyle()) {
                // The paragraph is found by its display style here, whereas CaretParaEnd goes by a
                // list of tags.
                const TDisplayStyle d = s->Display();
                if (d == dsBlock || d == dsInlineBlock || d == dsTableCell || d == dsListItem || d == dsFlex)
                    para = p;
            }
        if (!para)
            return;
        TElement* oldCur = fCurrent;
        const int32_t oldChar = Caret.CurrentChar;
        CarettoStartof(para);
        if (Caret.CurrentChar == oldChar && (fCurrent == oldCur || !fCurrent)) {
            TElement* prev = para->PreviousLineElement();
            if (!prev)
                break;
            // The fields are set directly, without placing the caret, because the next round reads
            // them to find its paragraph. The caret is placed once, after the loop.
            fCurrent = prev;
            TQzLineBlock* lr = prev->LastRun();
            Caret.CurrentChar = lr && prev->IsText() ? lr->LastChar() : 1;
            continue;
        }
        break;
    }
    UpdateCaret();
    if (fCurrent)
        CarettoElement(fCurrent, Caret.CurrentChar, true, false);
}

void THtmlEditor::CaretParaEnd()
{
    for (int guard = 0; guard < 1000 && fCurrent; ++guard) {
        TElement* para = ElementCast(
            fCurrent->UpTo({ u"td", u"th", u"p", u"li", u"h1", u"h2", u"h3", u"h4", u"h5", u"pre", u"dd", u"dt" }));
        if (!para)
            return;
        TElement* oldCur = fCurrent;
        const int32_t oldChar = Caret.CurrentChar;
        CarettoEndof(para);
        if (fCurrent == oldCur && Caret.CurrentChar == oldChar) {
            // The caret was already at the paragraph's end. The next line element is sought from
            // the deepest last descendant, since searching from the paragraph itself would find
            // its own content first.
            TElement* next = DeepestLast(para);
            next = next ? next->NextLineElement() : nullptr;
            if (!next)
                break;
            fCurrent = next;
            Caret.CurrentChar = next->FirstRun() ? BlockStart(next->FirstRun()) : 1;
            continue;
        }
        break;
    }
    if (!fCurrent)
        return;
    CarettoElement(fCurrent, Caret.CurrentChar, true, false);
}

void THtmlEditor::CaretFirstCell()
{
    TElement* c = TableCellOf(fCurrent);
    TQzCellPlace p;
    if (!c || !c->GetCellPlace(p) || !p.Table)
        return;
    // The cell covering column 0 may have begun in a row above and span down into this one; CellAt
    // finds it all the same.
    if (TElement* first = CellAt(p.Table, p.Row, 0))
        if (TElement* le = FirstLineElementIn(first))
            CarettoElement(le, 1, true, false);
}

void THtmlEditor::CaretLastCell()
{
    TElement* c = TableCellOf(fCurrent);
    TQzCellPlace p;
    if (!c || !c->GetCellPlace(p) || !p.Table)
        return;
    if (TElement* last = CellAt(p.Table, p.Row, p.ColCount - 1))
        if (TElement* le = FirstLineElementIn(last))
            CarettoElement(le, 1, true, false);
}

void THtmlEditor::CaretNextCell()
{
    TElement* c = TableCellOf(fCurrent);
    if (!c)
        return;
    // The move follows document order rather than the table's grid: after the last cell it leads
    // to whatever line element comes after the table, and it does nothing when there is none.
    TElement* last = DeepestLast(c);
    TElement* n = last ? last->NextLineElement() : nullptr;
    if (n)
        CarettoElement(n, n->FirstRun() ? BlockStart(n->FirstRun()) : FirstCharOf(n), true, false);
}

void THtmlEditor::CaretPreviousCell()
{
    TElement* c = TableCellOf(fCurrent);
    if (!c)
        return;
    TElement* p = c->PreviousLineElement();
    if (!p)
        return;
    TQzLineBlock* lr = p->LastRun();
    CarettoElement(p, lr && p->IsText() ? lr->LastChar() : 1, true, false);
}

// This sets the current element and character but does not place the caret, so callers follow it
// with UpdateCaret or CarettoElement. Current can be null afterwards if no line element was found.
void THtmlEditor::CarettoStartof(TElement* E)
{
    if (!E)
        return;
    fCurrent = E;
    if (!E->IsLineElement()) {
        TElement* n = E->NextLineElement();
        if (!n || !IsInside(E, n)) {
            // An empty paragraph gets a text so that the caret can stand in it, which changes the
            // tree and is recorded first. For any other empty element the caret falls back to the
            // line element before it.
            if (E->Tag() == u"p") {
                DocChanged(E, eopOther);
                auto* t = static_cast<TTextElement*>(FDoc->CreateTextNode(u" "));
                E->Add(t);
                FDoc->RecalcIndexes();
                FDoc->RecalcStyles();
                FDoc->Recalc();
                n = t;
            } else
                n = E->PreviousLineElement();
        }
        fCurrent = n;
    }
    if (fCurrent && fCurrent != E)
        SetCurrent(fCurrent);
    Caret.CurrentChar = fCurrent ? FirstCharOf(fCurrent) : 1;
}

void THtmlEditor::CarettoEndof(TElement* E)
{
    if (!E) {
        fCurrent = nullptr;
        return;
    }
    TElement* cur = DeepestLast(E);
    // The deepest last node may be no place for a caret, so the walk goes back to the nearest line
    // element still inside E. Finding none leaves Current null, which ends the loops of
    // CaretParaEnd.
    while (cur && cur != E && !cur->IsLineElement()) {
        TElement* prev = cur->PreviousLineElement();
        cur = prev && IsInside(E, prev) ? prev : nullptr;
    }
    if (cur == E && !E->IsLineElement())
        cur = nullptr;
    fCurrent = cur;
    if (!cur)
        return;
    SetCurrent(cur);
    TQzLineBlock* lr = E->LastRun();
    Caret.CurrentChar = cur->IsText() && lr ? lr->Start + lr->Count : 2;
    // A text emptied by a deletion has no run of its own, and the block's
    // last run may be another element's: the caret stays inside the text.
    if (cur->IsText() && !cur->IsLineBreak())
        Caret.CurrentChar
            = std::clamp(Caret.CurrentChar, 1, int32_t(static_cast<TTextElement*>(cur)->Content().size()) + 1);
}

void THtmlEditor::SetCarettoPoint(int X, int Y)
{
    if (!FDoc)
        return;
    // From the panel's offsets: the document takes them only when it
    // paints, and a page move places the caret before that.
    const float sc = FDoc->Surface->ScaleFactor() > 0 ? FDoc->Surface->ScaleFactor() : 1;
    const plat::TPointF d { (float(X) + float(OffsetX)) / sc, (float(Y) + float(OffsetY)) / sc };
    TQzLineBlock* l = nullptr;
    FDoc->GetLineBlockAt(d.X, d.Y, plat::String(), plat::String(), l);
    // The point hit a box rather than a line. The nearest line within that box is taken, except
    // for the body, where the search for the nearest line of the page further down takes over.
    if (l && !l->IsLineElement() && l->E) {
        TElement* e = l->E;
        if (e->Tag() == u"html" && FDoc->Body())
            e = FDoc->Body();
        if (e != FDoc->Body())
            l = e->GetNearestLineBlockAt(d.X, d.Y);
        else
            l = nullptr;
    }
    if (!l)
        l = nullptr;
    // A replaced element that can be resized is selected as an object instead of receiving the
    // caret: the caret is hidden and, where the caret option is on, the selection is set on the
    // element.
    if (l && l->E && l->E->IsReplacedElement() && l->E->BaseStyle() && l->E->Style()->Resize() != erNone) {
        TElement* e = l->E;
        if (DesignerElement)
            DesignerElement->Flags.Exclude(efDesignerSelected);
        SetCurrent(e);
        fSelectedImage = e;
        Caret.CurrentChar = 1;
        fCaretVisible = false;
        ShowEditorCaret(false);
        if (fEditorOptions.Contains(eoCaretVisible)) {
            e->Flags.Include(efDesignerSelected);
            FDoc->Selection->SetStartElement(e);
            FDoc->Selection->StartPos = 1;
            FDoc->Selection->SetEndElement(e);
            FDoc->Selection->EndPos = 1;
        }
        FDoc->ResetCache();
        Repaint();
        return;
    }
    if (l && l->E && l->E->IsLineBreak())
        if (TQzLineBlock* p = l->PreviousVisible(); p && p->IsText() && !p->IsLineBreak())
            l = p;
    // A cell without text offers no line to stand on, so it is given a no-break space and the
    // caret goes in front of it. The layout is redone before the caret is placed.
    if (l && l->E && (l->E->Tag() == u"td" || l->E->Tag() == u"th") && plat::Trim(l->E->InnerText()).empty()) {
        TElement* cell = l->E;
        DocChanged(cell, eopOther);
        auto* t = static_cast<TTextElement*>(FDoc->CreateTextNode(u"\u00A0"));
        cell->Add(t);
        FDoc->RecalcIndexes();
        FDoc->RecalcStyles();
        FDoc->Recalc();
        CarettoElement(t, 1, true, false);
        return;
    }
    if (l && l->E && l->IsLineElement()) {
        CarettoElement(l->E, l, int(std::lround(d.X)), true);
        return;
    }
    // Beside the lines: the nearest line of the page at that height.
    TElement* text = FDoc->Body() ? FDoc->Body() : FDoc.get();
    TElement* first = text->NextLineElement();
    while (first && !first->FirstRun())
        first = first->NextLineElement();
    if (!first) {
        DocChanged(FDoc->Body(), eopOther);
        AddEmptyParagraph();
        CaretStart();
        return;
    }
    TQzLineBlock* b = first->FirstRun();
    // The walk stops at the first run whose bottom is not above the point. Below the last line it
    // simply runs out, leaving the last run.
    for (TQzLineBlock* n = b->NextVisible(); n && d.Y > b->RealRect().Bottom; n = n->NextVisible())
        b = n;
    TQzLineBlock* best = b;
    float bestDist = 1e30f;
    for (TQzLineBlock* k = b->LineStart(); k; k = k->NextVisible()) {
        if (!k->SameLine(b))
            break;
        if (!k->IsLineElement())
            continue;
        const plat::TRectF r = k->RealRect();
        // The distance is 0 inside a run and otherwise the gap to its nearer edge: for a run from
        // 40 to 90, x at 100 gives 10. On a tie the earlier run is kept.
        const float dist = d.X < r.Left ? r.Left - d.X : d.X > r.Right ? d.X - r.Right : 0;
        if (dist < bestDist) {
            bestDist = dist;
            best = k;
        }
    }
    if (d.Y > best->RealRect().Bottom && best->E) {
        // A click below a table that ends the document asks for a place after it, and there is
        // none, so an empty paragraph is added to the body.
        if (TElement* table = ElementCast(best->E->UpTo(u"table")); table && !best->E->NextLineElement()) {
            DocChanged(FDoc->Body(), eopOther);
            TTextElement* t = AddEmptyParagraph();
            CarettoElement(t, 1, true, false);
            return;
        }
    }
    if (best->E)
        CarettoElement(best->E, best, int(std::lround(d.X)), true);
}

} // namespace qz

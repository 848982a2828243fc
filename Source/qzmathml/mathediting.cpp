/*
 * Changes the tree at the caret: the TMathDocument entry points hand the caret position to a
 * virtual method of the caret element, which edits itself, its children or its neighbours. The
 * parent's IsSequence decides much of the outcome: in a sequence an element can go or gain a
 * sibling, while elsewhere the child's slot must stay filled, so ReplaceWithPlaceholder puts an
 * empty row there. DeleteElement and ReplaceWithPlaceholder move Caret and FocusedElement off the
 * doomed subtree before it goes. A method that passes its own element to them must not use that
 * element afterwards.
 */
#include <algorithm>
#include <memory>

#include "qzmathml/mathdocument.h"

// The editing operations of the equation editor: typing, inserting MathML
// fragments, deleting forward and backward, deleting an element and
// replacing one by a placeholder (an empty row). Each operation that
// changes the tree lays the formula out again and leaves the caret at a
// position of the new tree.

namespace qz {

namespace {

// False for an element without a math parent, so callers may use Parent() without a null test once
// this holds.
bool ParentIsSequence(const TMathElement* E)
{
    TMathElement* p = E->Parent();
    return p && p->IsSequence();
}

void Recalc(TMathDocument* D)
{
    if (D)
        D->Recalc();
}

// Inserts N into Parent at Index and hands it over.
TMathElement* InsertAt(TMathElement* Parent, int Index, std::unique_ptr<TMathElement> N)
{
    TMathElement* e = N.release();
    Parent->InsertNode(Index, e);
    return e;
}

TMathElement* Append(TMathElement* Parent, std::unique_ptr<TMathElement> N)
{
    TMathElement* e = N.release();
    Parent->AddNode(e);
    return e;
}

// A new element of the class registered for Tag, read from Code. As the
// node being parsed it starts with every number 0, as a formula read from
// text starts its root.
std::unique_ptr<TMathElement> CreateFromCode(const plat::String& Tag, const plat::String& Code)
{
    // The cast below is unchecked, so a class registered for a math tag has to derive from
    // TMathElement.
    std::unique_ptr<TQzNode> n = GetMathElementClass(Tag)->Create();
    std::unique_ptr<TMathElement> e(static_cast<TMathElement*>(n.release()));
    e->MarginLeft = e->MarginRight = 0;
    e->VAlign = vaBaseLine;
    if (auto* t = dynamic_cast<TMathTableElement*>(e.get()))
        t->CellSpacing = 0;
    e->LoadXML(Code);
    return e;
}

} // namespace

// ---- Typing ----

void TMathDocument::AddString(const plat::String& s)
{
    if (Caret.Element)
        Caret.Element->InsertString(s, Caret.CharPos);
}

void TMathTextElement::InsertString(const plat::String& s, int CharPos)
{
    // CharPos is the 1-based character the caret stands before. "abc" with CharPos 2 and "x"
    // inserts at index 1, giving "axbc" and caret 3; CharPos 4 lies past the end and appends.
    // Since Text() is written back, the stored value loses its trailing blanks and line breaks.
    plat::String T = Text();
    if (int(T.size()) < CharPos)
        T += s;
    else
        T.insert(size_t(std::max(CharPos - 1, 0)), s);
    SetValue(T);
    TMathDocument* d = Document();
    if (d && d->Caret.Element == this)
        d->Caret.CharPos = CharPos + int(s.size());
    Recalc(d);
}

void TMathMrowElement::InsertString(const plat::String& s, int CharPos)
{
    // Text typed at a row becomes a new "mi" of its own: in front at position 1 of a filled row,
    // otherwise at the end. The caret ends up behind its last character, at size + 1.
    std::unique_ptr<TMathElement> t = NewToken(s);
    TMathElement* e = Count() > 0 && CharPos == 1 ? InsertAt(this, 0, std::move(t)) : Append(this, std::move(t));
    if (TMathDocument* d = Document()) {
        d->SetCurrent(e);
        d->Caret.CharPos = int(s.size()) + 1;
        d->Recalc();
    }
}

void TMathMultiScriptsElement::InsertString(const plat::String& s, int CharPos)
{
    TMathElement* p = Parent();
    if (!p)
        return;
    // For an element at index 3, position 1 inserts at 3 and pushes the element on, while a later
    // position inserts at 4, right behind it.
    const int at = NodeIndex() + (Count() > 0 && CharPos == 1 ? 0 : 1);
    TMathElement* e = InsertAt(p, at, NewToken(s));
    if (TMathDocument* d = Document()) {
        d->SetCurrent(e);
        d->Caret.CharPos = int(s.size()) + 1;
        d->Recalc();
    }
}

void TMathElement::InsertString(const plat::String& s, int CharPos)
{
    TMathDocument* d = Document();
    // At the start of an element that sits in a sequence, the text becomes a token in front of it.
    // In the other cases it goes down to child 0, the base, and is dropped if there is none.
    if (ParentIsSequence(this) && CharPos == 1) {
        TMathElement* e = InsertAt(Parent(), NodeIndex(), NewToken(s));
        if (d) {
            d->SetCurrent(e);
            d->Caret.CharPos = int(s.size()) + 1;
            d->Recalc();
        }
        return;
    }
    TMathElement* first = ChildAt(0);
    if (!first)
        return;
    // The caret has to move down before the call, because a token advances Caret.CharPos just when
    // it is the caret element itself.
    if (d && d->Caret.Element == this)
        d->SetCurrent(first);
    first->InsertString(s, CharPos);
}

// ---- Inserting markup ----

void TMathDocument::InsertMathAtCaret(const plat::String& s)
{
    if (Caret.Element)
        Caret.Element->InsertMath(s, Caret.CharPos);
}

void TMathElement::InsertMath(const plat::String& s, int CharPos)
{
    // Without a "<" the string is plain text and is typed, not parsed.
    if (s.find(u'<') == plat::String::npos) {
        InsertString(s, CharPos);
        return;
    }
    // The parser's errors leave before anything changed.
    const TQzXMLNode N(s);
    plat::String Code, NewTag;
    // One tagged element is inserted as it is. Anything else is wrapped so that a single node goes
    // in: "<mi>a</mi><mo>+</mo>" becomes one row with two children.
    if (N.Count() == 1 && !N.GetNode(0)->Tag().empty()) {
        Code = N.GetNode(0)->Code();
        NewTag = N.GetNode(0)->Tag();
    } else {
        Code = u"<mrow>" + N.InnerCode() + u"</mrow>";
        NewTag = u"mrow";
    }
    TMathDocument* d = Document();
    TMathElement* New = nullptr;
    const plat::String& tag = Tag();
    // For these tags IsText means an empty row, which is filled instead of getting a neighbour.
    if (IsText() && (tag == u"mrow" || tag == u"math" || tag == u"menclose" || tag == u"mtd")) {
        std::unique_ptr<TMathElement> e = CreateFromCode(NewTag, Code);
        // A row put into an empty row replaces its content, which avoids a row nested in a row
        // with nothing beside it.
        if (tag == u"mrow" && e->Tag() == u"mrow") {
            Assign(*e);
            New = this;
        } else
            New = Append(this, std::move(e));
    } else if (HasStartPosition() && CharPos == 1)
        New = InsertAt(this, 0, CreateFromCode(NewTag, Code));
    else if (HasEndPosition() && CharPos == 2)
        New = Append(this, CreateFromCode(NewTag, Code));
    else if (ParentIsSequence(this)) {
        TMathElement* p = Parent();
        // For the token "ab", CharCount() is 2: positions 1 and 2 insert in front of it and
        // position 3 behind it. The token is not split.
        const int at = NodeIndex() + (CharCount() < CharPos ? 1 : 0);
        New = InsertAt(p, at, CreateFromCode(NewTag, Code));
    }
    if (!d)
        return;
    d->Recalc();
    // Null when none of the cases above applied, for instance inside a parent that is no sequence;
    // the tree is then unchanged and the caret stays.
    if (!New)
        return;
    // The caret goes to the first place that exists of these: an empty row in the new content, the
    // new element's own end, the start of the next sibling, the end of the enclosing row, the last
    // stop inside the new element.
    if (d->CarettoFirstPlaceholder(New))
        return;
    if (New->HasEndPosition()) {
        d->CarettoEndOf(New);
        return;
    }
    TMathElement* p = New->Parent();
    if (p && p->IsSequence()) {
        if (auto* next = dynamic_cast<TMathElement*>(New->NextSibling())) {
            d->CarettoStartOf(next);
            return;
        }
        if (p->HasEndPosition()) {
            d->SetCurrent(p);
            d->Caret.CharPos = 2;
            return;
        }
    }
    d->CarettoEndOf(New);
}

// ---- Deleting forward ----

void TMathDocument::DeleteCurrentChar()
{
    if (Caret.Element)
        Caret.Element->DeleteCharAt(Caret.CharPos);
}

void TMathTextElement::DeleteCharAt(int CharPos)
{
    const int n = CharCount();
    TMathDocument* d = Document();
    if (CharPos >= 1 && CharPos <= n) {
        plat::String T = Text();
        T.erase(size_t(CharPos - 1), 1);
        SetValue(T);
        // The caret needs no move here: the next character slides into the same position.
        if (!T.empty())
            Recalc(d);
        else if (d) {
            // A row can do without the token, but a parent that is no sequence needs something in
            // that slot, so an empty row replaces it.
            if (ParentIsSequence(this))
                d->DeleteElement(this);
            else
                d->ReplaceWithPlaceholder(this);
        }
        return;
    }
    // Past the last character there is nothing to take in this token, so the next node in the tree
    // loses what stands at its position 1.
    if (CharPos > n)
        if (auto* next = dynamic_cast<TMathElement*>(NextNode()))
            next->DeleteCharAt(1);
}

void TMathMrowElement::DeleteCharAt(int CharPos)
{
    if (CharPos == 1 && HasStartPosition()) {
        if (TMathDocument* d = Document())
            d->DeleteElement(ChildAt(0));
        return;
    }
    TMathElement::DeleteCharAt(CharPos);
}

void TMathElement::DeleteCharAt(int CharPos)
{
    TMathDocument* d = Document();
    if (!d || !ParentIsSequence(this))
        return;
    // Position 1 stands before the element, which then goes as a whole; at a later position the
    // next sibling goes. Outside a sequence nothing is deleted.
    if (CharPos == 1)
        d->DeleteElement(this);
    else if (auto* next = dynamic_cast<TMathElement*>(NextSibling()))
        d->DeleteElement(next);
}

// ---- Deleting backward ----

void TMathDocument::DeletePreviousChar()
{
    if (Caret.Element)
        Caret.Element->DeleteCharBefore(Caret.CharPos);
}

void TMathTextElement::DeleteCharBefore(int CharPos)
{
    TMathDocument* d = Document();
    if (CharPos <= 1) {
        TMathElement* E = this;
        int pos = 1;
        GetPreviousCaretPos(E, pos);
        if (!E)
            return;
        // The start of a token stands where the end of the token before it
        // in the same row does: the character to go is that token's last.
        if (E->IsText() && E->TQzNode::Parent() == TQzNode::Parent() && ParentIsSequence(this)
            && pos == E->CharCount())
            ++pos;
        // With "ab" followed by "c" and the caret before "c", the previous stop is position 2 in
        // "ab". It is raised to 3, so "b" is erased and the caret stays before "c".
        E->DeleteCharBefore(pos);
        return;
    }
    plat::String T = Text();
    // Keeps the erase index CharPos - 2 inside the string; a position beyond the end of the text
    // deletes nothing.
    if (CharPos - 1 > int(T.size()))
        return;
    T.erase(size_t(CharPos - 2), 1);
    SetValue(T);
    if (!T.empty()) {
        if (d && d->Caret.Element == this)
            d->Caret.CharPos = CharPos - 1;
        Recalc(d);
        return;
    }
    if (!d)
        return;
    if (ParentIsSequence(this)) {
        // Fetched first, because this element has left the tree once DeleteElement returns.
        auto* P = dynamic_cast<TMathElement*>(PreviousSibling());
        d->DeleteElement(this);
        if (P)
            d->CarettoEndOf(P);
    } else
        d->ReplaceWithPlaceholder(this);
}

void TMathMrowElement::DeleteCharBefore(int CharPos)
{
    TMathDocument* d = Document();
    if (!d || CharPos != 2 || !HasEndPosition() || Count() == 0)
        return;
    d->DeleteElement(ChildAt(Count() - 1));
    // Count() has dropped by now, so this is the child before the deleted one; in an emptied row
    // the index is -1 and ChildAt gives null.
    if (TMathElement* last = ChildAt(Count() - 1))
        d->CarettoEndOf(last);
    else {
        d->SetCurrent(this);
        d->Caret.CharPos = 1;
    }
}

void TMathElement::DeleteCharBefore(int CharPos)
{
    TMathDocument* d = Document();
    if (!d || !HasStartPosition() || CharPos != 1 || !ParentIsSequence(this))
        return;
    // Position 1 stands right after the previous sibling, so that sibling is what a backward
    // deletion removes, whole.
    if (auto* prev = dynamic_cast<TMathElement*>(PreviousSibling()))
        d->DeleteElement(prev);
}

// ---- Deleting elements ----

bool TMathDocument::CaretIn(const TMathElement* AElement) const
{
    const TQzNode* c = Caret.Element;
    return c && (c == AElement || c->HasAsParent(AElement));
}

void TMathDocument::DeleteElement(TMathElement* AElement)
{
    if (!AElement || AElement == this)
        return;
    TMathElement* parent = AElement->Parent();
    if (!parent)
        return;
    // The caret first tries to leave the element forward. If the formula ends before it gets out,
    // it returns to this place and tries backward; if that fails too, it is cleared, so it cannot
    // point into the deleted subtree.
    const TMathCaret saved = Caret;
    // Asked before the deletion, when the last child can still be compared. Behind the removed
    // last child the caret then belongs at the row's end.
    const bool WasLast = parent->IsSequence() && parent->LastChild() == AElement;
    while (CaretIn(AElement))
        if (!CaretNext())
            break;
    if (CaretIn(AElement)) {
        Caret = saved;
        while (CaretIn(AElement))
            if (!CaretPrevious())
                break;
    }
    if (CaretIn(AElement))
        SetCurrent(nullptr);
    if (FocusedElement && (FocusedElement == AElement || FocusedElement->HasAsParent(AElement)))
        FocusedElement = nullptr;
    parent->DeleteChild(AElement);
    if (WasLast && parent->HasEndPosition()) {
        SetCurrent(parent);
        Caret.CharPos = 2;
    }
    KeepCaretOnTree();
    Recalc();
}

void TMathDocument::KeepCaretOnTree()
{
    TMathElement* e = Caret.Element;
    if (!e)
        return;
    if (e->IsText()) {
        // A text of 2 characters has positions 1 to 3, so a caret at 5 comes back to 3.
        Caret.CharPos = std::clamp(Caret.CharPos, 1, e->CharCount() + 1);
        return;
    }
    // The start or end of an element that lost it (its first or last child
    // went): the same place inside, at the child now there.
    if (Caret.CharPos >= 2 && !e->HasEndPosition()) {
        if (TMathElement* last = e->ChildAt(e->Count() - 1))
            CarettoEndOf(last);
        else
            Caret.CharPos = 1;
    } else if (Caret.CharPos <= 1 && !e->HasStartPosition())
        if (TMathElement* first = e->ChildAt(0))
            CarettoStartOf(first);
}

void TMathDocument::ReplaceWithPlaceholder(TMathElement* AElement)
{
    if (!AElement || AElement->Tag() == u"mrow")
        return;
    TMathElement* parent = AElement->Parent();
    if (!parent)
        return;
    // Recorded before the tree changes, so that a caret from anywhere inside the old element moves
    // into the new row.
    const bool WasCaret = CaretIn(AElement);
    std::unique_ptr<TQzNode> n = GetMathElementClass(u"mrow")->Create();
    std::unique_ptr<TMathElement> row(static_cast<TMathElement*>(n.release()));
    // Create yields an object without reading markup, so tag and tag type are set by hand; other
    // code recognises the placeholder by the tag "mrow".
    row->SetTag(u"mrow");
    row->TagType = THTMLTokenType::htIdent;
    // The new row goes in at the old element's index before that element is deleted, so the
    // remaining children end up at the indexes they had. This matters where the index gives a
    // child its role, as with the base at 0.
    TMathElement* r = InsertAt(parent, AElement->NodeIndex(), std::move(row));
    if (WasCaret) {
        SetCurrent(r);
        Caret.CharPos = 1;
    }
    if (FocusedElement && (FocusedElement == AElement || FocusedElement->HasAsParent(AElement)))
        FocusedElement = nullptr;
    if (Caret.Element && CaretIn(AElement))
        SetCurrent(nullptr);
    parent->DeleteChild(AElement);
    KeepCaretOnTree();
    Recalc();
}

} // namespace qz

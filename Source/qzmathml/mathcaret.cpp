#include "qzmathml/mathdocument.h"

// Caret positions: which elements offer them, stepping forward and
// backward through the tree, hit tests and caret rectangles. Every walk
// goes along the sibling and parent links, so none of them recurses.

namespace qz {

namespace {

TMathElement* AsMath(TQzNode* N) { return dynamic_cast<TMathElement*>(N); }

bool IsStop(TMathElement* E) { return E && (E->IsText() || E->HasStartPosition()); }

bool ParentIsSequence(const TMathElement* E)
{
    TMathElement* p = E->Parent();
    return p && p->IsSequence();
}

bool Inside(const TQzNode* E, const TQzNode* M) { return E == M || (E && E->HasAsParent(M)); }

// Stepping from S into the following sibling E of the same row, the place
// between them is E's start, so the caret goes on to E's second position.
// Not where either is an empty row or token: its one position is a place
// of its own.
bool SameRowTokens(TMathElement* S, TMathElement* E)
{
    if (!ParentIsSequence(S) || E->TQzNode::Parent() != S->TQzNode::Parent() || !E->IsText())
        return false;
    return E->CharCount() > 0 && (!S->IsText() || S->CharCount() > 0);
}

// The positions the forward steps meet, from the formula's start, are the
// caret's stops; a step back goes to the stop whose step forward comes
// here. Far more than an editor's formula has.
constexpr int kMaxWalk = 1 << 20;

TMathElement* FormulaStart(TMathElement* Root, int& CharPos)
{
    CharPos = 1;
    if (Root->HasStartPosition() || Root->IsText())
        return Root;
    TMathElement* e = Root;
    Root->GetNextCaretPos(e, CharPos);
    return e;
}

} // namespace

void TMathElement::GetNextCaretPos(TMathElement*& E, int& CharPos)
{
    TMathElement* S = this;
    E = S;
    if (S->IsText() && CharPos <= S->CharCount()) {
        ++CharPos;
        return;
    }
    bool Skip = CharPos == 2 && S->HasEndPosition();
    TQzNode* n = S;
    for (;;) {
        if (n->Count() > 0 && !Skip)
            n = n->GetNode(0);
        else {
            while (!n->NextSibling()) {
                n = n->Parent();
                if (!n) {
                    E = nullptr;
                    return;
                }
                if (TMathElement* p = AsMath(n); p && p->HasEndPosition()) {
                    E = p;
                    CharPos = 2;
                    return;
                }
            }
            n = n->NextSibling();
        }
        Skip = false;
        TMathElement* e = AsMath(n);
        if (IsStop(e)) {
            E = e;
            CharPos = SameRowTokens(S, e) ? 2 : 1;
            return;
        }
    }
}

void TMathElement::GetPreviousCaretPos(TMathElement*& E, int& CharPos)
{
    // The stop before this one on the forward walk, so that steps back
    // retrace the steps forward; a position the walk does not meet (a hit
    // test may give one) steps back by the tree.
    if (auto* root = dynamic_cast<TMathElement*>(Root())) {
        int pos = 0;
        TMathElement* e = FormulaStart(root, pos);
        TMathElement* prev = nullptr;
        int prevPos = 0;
        for (int i = 0; e && i < kMaxWalk; ++i) {
            if (e == this && pos == CharPos) {
                if (!prev)
                    break;
                E = prev;
                CharPos = prevPos;
                return;
            }
            prev = e;
            prevPos = pos;
            e->GetNextCaretPos(e, pos);
        }
    }
    StepBack(E, CharPos);
}

void TMathElement::StepBack(TMathElement*& E, int& CharPos)
{
    TMathElement* S = this;
    E = S;
    if (S->IsText() && CharPos > 1) {
        --CharPos;
        return;
    }
    const bool AtEnd = CharPos == 2 && S->HasEndPosition();
    TQzNode* n = S;
    if (AtEnd) {
        while (n->Count() > 0) {
            n = n->LastChild();
            if (TMathElement* e = AsMath(n); e && e->HasEndPosition()) {
                E = e;
                CharPos = 2;
                return;
            }
        }
        if (TMathElement* e = AsMath(n); e && e->IsText()) {
            E = e;
            CharPos = e->CharCount() + 1;
            return;
        }
    }
    for (;;) {
        if (!n->PreviousSibling() && !AtEnd) {
            do {
                n = n->Parent();
                if (!n) {
                    E = nullptr;
                    return;
                }
                if (TMathElement* p = AsMath(n); p && p->HasStartPosition()) {
                    E = p;
                    CharPos = 1;
                    return;
                }
            } while (!n->PreviousSibling());
        }
        if (TQzNode* prev = n->PreviousSibling()) {
            n = prev;
            if (TMathElement* e = AsMath(n); e && e->HasEndPosition()) {
                E = e;
                CharPos = 2;
                return;
            }
            while (n->Count() > 0) {
                n = n->LastChild();
                if (TMathElement* e = AsMath(n); e && e->HasEndPosition()) {
                    E = e;
                    CharPos = 2;
                    return;
                }
            }
        } else {
            n = n->Parent();
            if (!n) {
                E = nullptr;
                return;
            }
        }
        if (TMathElement* e = AsMath(n); e && e->IsText()) {
            E = e;
            CharPos = SameRowTokens(e, S) ? e->CharCount() : e->CharCount() + 1;
            return;
        }
    }
}

void TMathElement::GetEndCaretPos(TMathElement*& E, int& CharPos)
{
    if (IsText()) {
        E = this;
        CharPos = CharCount();
        return;
    }
    if (HasEndPosition()) {
        E = this;
        CharPos = 2;
        return;
    }
    E = this;
    CharPos = 1;
    TMathElement* e = this;
    int pos = 1;
    for (;;) {
        TMathElement* next = e;
        int p = pos;
        e->GetNextCaretPos(next, p);
        if (!next || !Inside(next, this))
            return;
        e = next;
        pos = p;
        E = e;
        CharPos = pos;
    }
}

void TMathElement::OffsetToDocument(plat::TRectF& R)
{
    for (TQzNode* n = this; n; n = n->Parent())
        if (TMathElement* e = AsMath(n)) {
            const float dx = e->OuterRect.Left + e->MarginLeft, dy = e->OuterRect.Top;
            R.Left += dx;
            R.Right += dx;
            R.Top += dy;
            R.Bottom += dy;
        }
}

plat::TRectF TMathElement::CharRect(int Index)
{
    (void)Index;
    plat::TRectF R(0, 0, InnerWidth, InnerHeight);
    OffsetToDocument(R);
    return R;
}

int TMathElement::AbsoluteCaretPos(int CharPos)
{
    const TQzNode* S = this;
    TQzNode* P = Root();
    int Sum = 0;
    for (;;) {
        TMathElement* e = AsMath(P);
        if (P == S && e && (e->IsText() || CharPos == 1))
            return Sum + CharPos;
        if (e && e->IsText())
            Sum += e->CharCount() + 1;
        else if (e && e->HasStartPosition())
            Sum += 1;
        if (P->Count() > 0) {
            P = P->GetNode(0);
            continue;
        }
        while (!P->NextSibling()) {
            P = P->Parent();
            if (!P)
                return Sum;
            if (TMathElement* p = AsMath(P); p && p->HasEndPosition())
                Sum += 1;
            if (P == S)
                return Sum;
        }
        P = P->NextSibling();
    }
}

void TMathElement::HitTest(float X, float Y, TMathElement*& Target, int& CharPos)
{
    const bool inside = X >= OuterRect.Left && X <= OuterRect.Right && Y >= OuterRect.Top && Y <= OuterRect.Bottom;
    if (!inside || !Font) {
        if (!Parent()) {
            Target = this;
            CharPos = X < OuterRect.Left ? 1 : 2;
        }
        return;
    }
    const float x = X - OuterRect.Left - MarginLeft, y = Y - OuterRect.Top - MArginTop;
    for (int i = Count() - 1; i >= 0; --i)
        if (TMathElement* c = ChildAt(i)) {
            c->HitTest(x, y, Target, CharPos);
            if (Target)
                return;
        }
    Target = this;
    for (int i = Count() - 1; i >= 0; --i) {
        TMathElement* c = ChildAt(i);
        if (!c || !(c->OuterRect.Right < x) || y < c->OuterRect.Top || y > c->OuterRect.Bottom)
            continue;
        Target = c;
        if (c->CharCount() != 0)
            CharPos = c->CharCount() + 1;
        else {
            CharPos = 2;
            if (!c->HasEndPosition())
                c->GetEndCaretPos(Target, CharPos);
        }
        return;
    }
    CharPos = 1;
}

} // namespace qz

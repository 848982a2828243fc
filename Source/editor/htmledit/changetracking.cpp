// Change tracking: with TrackChanges on, typed text goes into "_added" marks
// and deleted text stays in the document inside "_deleted" marks, both
// stamped with the author and the time; ApplyAllChanges accepts them.
//
// The marks' attributes are set as values, never parsed from text built
// around the author's name: a name holding a quote would otherwise add
// attributes (event handlers among them) to the mark.

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/edithelpers_p.h"
#include "htmledit/editops_p.h"
#include "htmledit/htmleditor.h"
#include "platform/text/formatsettings.h"

namespace qz {

using editdetail::FirstCharOf;
using editdetail::IsInside;

namespace {

constexpr const char16_t* kAdded = u"_added";
constexpr const char16_t* kDeleted = u"_deleted";

bool IsPlainText(TElement* E)
{
    return E && E->IsText() && !E->IsLineBreak();
}

TTextElement* AsText(TElement* E)
{
    return static_cast<TTextElement*>(E);
}

bool HasMark(TElement* E, const char16_t* Class)
{
    for (TElement* e = E; e; e = e->Parent())
        if (!e->IsText() && e->HasClass(Class))
            return true;
    return false;
}

TElement* NearestMark(TElement* E, const char16_t* Class)
{
    for (TElement* e = E; e; e = e->Parent())
        if (!e->IsText() && e->HasClass(Class))
            return e;
    return nullptr;
}

TElement* BlockOf(TElement* E)
{
    return E ? ElementCast(E->NearestBlockParent()) : nullptr;
}

// The text that ends (Last) or starts a deleted mark standing as the
// sibling M: where a character deleted beside it joins the run.
TTextElement* MarkEdgeText(TElement* M, bool Last)
{
    if (!M || M->IsText() || !M->HasClass(kDeleted) || M->Count() == 0)
        return nullptr;
    TElement* e = Last ? editdetail::LastDescendant(M) : M->NextElement();
    return IsPlainText(e) && IsInside(M, e) ? AsText(e) : nullptr;
}

int32_t EndOf(TElement* E)
{
    return E->IsText() ? int32_t(AsText(E)->Content().size()) + 1 : 1;
}

} // namespace

// ---- Marks ----

plat::String THtmlEditor::ChangeTitle()
{
    const plat::TDateTime now = ChangeClock ? ChangeClock() : plat::Now();
    return u"<b>" + Author + u"</b> " + plat::FormatDateTime(u"ddddd tt", now);
}

TElement* THtmlEditor::WrapBlock(TElement* BL, const plat::String& Tag, const plat::String& Attributes)
{
    if (!BL || !BL->Parent() || !CanInsertTag(BL->Parent(), Tag))
        return nullptr;
    TElement* w = FDoc->CreateElement(Tag);
    BL->Parent()->InsertAfter(BL, w);
    w->Add(BL);
    if (!Attributes.empty())
        w->ParseAttributesString(Attributes);
    return w;
}

TElement* THtmlEditor::WrapInMark(TElement* E, const char16_t* Class)
{
    TElement* w = WrapBlock(E, u"span", plat::String());
    if (!w)
        return nullptr;
    w->SetAttribute(u"class", Class);
    w->SetAttribute(u"title", ChangeTitle());
    return w;
}

TElement* THtmlEditor::MarkAdded(TElement* E)
{
    if (!TrackChanges || !E || IsInAddedChange(E))
        return nullptr;
    return WrapInMark(E, kAdded);
}

TElement* THtmlEditor::MarkDeleted(TElement* N)
{
    if (!TrackChanges || !N || IsInDeletedChange(N))
        return nullptr;
    const plat::String& tag = N->Tag();
    if (tag == u"td" || tag == u"th") {
        if (!CanInsertTag(N, u"span"))
            return nullptr;
        TElement* s = FDoc->CreateElement(u"span");
        s->SetAttribute(u"class", kDeleted);
        s->SetAttribute(u"title", ChangeTitle());
        N->Add(s);
        while (N->Count() > 1)
            s->Add(ElementCast(N->GetNode(0)));
        return s;
    }
    if (tag == u"tr") {
        const plat::String cls = N->StyleClass();
        N->SetAttribute(u"class", cls.empty() ? plat::String(kDeleted) : cls + u" " + kDeleted);
        N->SetAttribute(u"title", ChangeTitle());
        return N;
    }
    return WrapInMark(N, kDeleted);
}

bool THtmlEditor::IsInAddedChange(TElement* N) const
{
    return HasMark(N, kAdded);
}

bool THtmlEditor::IsInDeletedChange(TElement* N) const
{
    return HasMark(N, kDeleted);
}

bool THtmlEditor::AtDeletedChangeStart()
{
    if (!fCurrent || !FDoc)
        return false;
    TElement* mark = NearestMark(fCurrent, kDeleted);
    if (!mark || mark == FDoc->Body() || !mark->Parent())
        return false;
    for (TElement* e = fCurrent; e != mark; e = e->Parent()) {
        TElement* p = e->Parent();
        // The first child that holds something: empty texts before it do
        // not count.
        for (int i = 0; i < p->Count(); ++i) {
            TElement* c = ElementCast(p->GetNode(i));
            if (!c || (c->IsText() && AsText(c)->Content().empty() && c != e))
                continue;
            if (c != e)
                return false;
            break;
        }
    }
    // Typing goes before the mark only where its place is editable.
    if (!mark->Parent()->BaseStyle() || !mark->Parent()->BaseStyle()->ContentEditable())
        return false;
    return !fCurrent->IsText() || Caret.CurrentChar <= std::max(1, FirstCharOf(fCurrent));
}

void THtmlEditor::ApplyAllChanges()
{
    if (!FDoc || !FDoc->Body())
        return;
    TElement* body = FDoc->Body();
    bool any = false;
    for (TElement* e = body; e && IsInside(body, e); e = e->NextElement())
        if (!e->IsText() && (e->HasClass(kAdded) || e->HasClass(kDeleted))) {
            any = true;
            break;
        }
    if (!any)
        return;
    // Accepting changes the tree like any command: it can be undone.
    DocChanged(body, eopOther);
    ResetSelection();
    for (TElement* e = body->NextElement(); e && IsInside(body, e);) {
        if (e->IsText()) {
            e = e->NextElement();
            continue;
        }
        if (e->HasClass(kDeleted)) {
            TElement* after = editdetail::LastDescendant(e)->NextElement();
            TElement* parent = e->Parent();
            RemoveElement(e);
            // A block left without content keeps the placeholder.
            if (parent->Count() == 0 && editdetail::IsBlockLevel(parent) && parent->Tag() != u"tbody")
                parent->Add(FDoc->CreateTextNode(u"\u00A0"));
            e = after;
            continue;
        }
        if (e->HasClass(kAdded)) {
            e->RemoveClass(kAdded);
            if (plat::Trim(e->StyleClass()).empty())
                e->Attributes()->ClearAttr(u"class");
        }
        e = e->NextElement();
    }
    bool content = false;
    for (int i = 0; i < body->Count() && !content; ++i) {
        TElement* c = ElementCast(body->GetNode(i));
        content = c && (!c->IsText() || !editdetail::IsBlankText(AsText(c)->Content()));
    }
    if (!content) {
        // Everything was deleted: the page keeps a paragraph for the caret.
        TElement* p = FDoc->CreateElement(DefaultParaTag);
        body->Add(p);
        p->Add(FDoc->CreateTextNode(u"\u00A0"));
    }
    Refresh(true);
    if (!fCurrent)
        CaretStart();
    if (AfterChange)
        AfterChange(this);
}

// ---- Typing ----

bool THtmlEditor::TrackedTyping(const plat::String& S, bool BeforeDeleted, bool Record)
{
    if (BeforeDeleted) {
        // At the very start of a deleted run: the text goes before it.
        TElement* mark = NearestMark(fCurrent, kDeleted);
        while (TElement* outer = NearestMark(mark->Parent(), kDeleted))
            mark = outer;
        if (Record)
            DocChanged(mark->Parent(), eopTyping);
        TTextElement* t = AddTextElement(mark, nullptr, S);
        MarkAdded(t);
        fCurrent = t;
        Caret.CurrentChar = 1;
        return true;
    }
    if (IsPlainText(fCurrent) && IsInAddedChange(fCurrent))
        return false;
    if (!IsPlainText(fCurrent)) {
        if (Record)
            DocChanged(fCurrent->Parent(), eopTyping);
        TTextElement* t = AddTextElement(fCurrent, nullptr, S);
        MarkAdded(t);
        fCurrent = t;
        Caret.CurrentChar = 1;
        return true;
    }
    TTextElement* text = AsText(fCurrent);
    if (Record)
        DocChanged(text->Parent(), eopTyping);
    const plat::String content = text->Content();
    TTextElement* t;
    if (content == u"\u00A0" && IsEmptyBlock(BlockOf(text))) {
        // The placeholder of an empty block is no content of its own.
        text->SetAndPrepareContent(S);
        t = text;
    } else {
        const int32_t at = std::clamp(Caret.CurrentChar, 1, int32_t(content.size()) + 1);
        if (at == 1)
            t = AddTextElement(text, nullptr, S);
        else {
            if (at <= int32_t(content.size())) {
                text->SetAndPrepareContent(content.substr(0, size_t(at - 1)));
                AddTextElement(nullptr, text, content.substr(size_t(at - 1)));
            }
            t = AddTextElement(nullptr, text, S);
        }
    }
    MarkAdded(t);
    fCurrent = t;
    Caret.CurrentChar = 1;
    return true;
}

// ---- Deleting ----

// What a change inside one block needs: the block styled again and the
// view's layout, which lays out the changed blocks alone (a whole Refresh
// would restyle and lay out the page).
void THtmlEditor::RefreshAround(TElement* Block)
{
    if (!Block || !Block->Parent()) {
        Refresh(true);
        return;
    }
    FDoc->CheckIndexes();
    Block->RefreshStyle();
    FDoc->CalcSize(FDoc->Scene.ViewPort);
    Repaint();
    UpdateCaret();
}

void THtmlEditor::PlaceCaretAfterCut(TTextElement* L, TTextElement* R, TTextElement* D, bool Forward)
{
    TElement* block = BlockOf(D);
    auto editable = [&](TElement* e) { return e && BlockOf(e) == block && CanEditElement(e) && !IsInDeletedChange(e); };
    auto neighbour = [&](bool Next) {
        TElement* e = Next ? D->NextLineElement() : D->PreviousLineElement();
        while (e && IsInDeletedChange(e) && BlockOf(e) == block)
            e = Next ? e->NextLineElement() : e->PreviousLineElement();
        return editable(e) ? e : nullptr;
    };
    TElement* first = Forward ? (R ? R : nullptr) : (L ? L : nullptr);
    TElement* second = Forward ? (L ? L : nullptr) : (R ? R : nullptr);
    if (first)
        fCurrent = first, Caret.CurrentChar = Forward ? 1 : EndOf(first);
    else if (second)
        fCurrent = second, Caret.CurrentChar = Forward ? EndOf(second) : 1;
    else if (TElement* n = neighbour(Forward))
        fCurrent = n, Caret.CurrentChar = Forward ? FirstCharOf(n) : EndOf(n);
    else if (TElement* p = neighbour(!Forward))
        fCurrent = p, Caret.CurrentChar = Forward ? EndOf(p) : FirstCharOf(p);
    else
        // Nothing editable is left in the block: the caret stands at the
        // run's start, where typing goes before it.
        fCurrent = D, Caret.CurrentChar = std::max(1, D->FirstChar());
}

void THtmlEditor::CutToDeleted(TTextElement* T, int32_t At, int32_t N, bool Forward)
{
    DocChanged(T->Parent(), eopBackspace);
    TElement* block = BlockOf(T);
    // The cut and its mark stay inside the block: on a large page its
    // subtree alone is styled and laid out again.
    const bool begun = block && FDoc->BeginSubtreeEdit(block);
    const plat::String content = T->Content();
    const plat::String cut = content.substr(size_t(At - 1), size_t(N));
    const plat::String left = content.substr(0, size_t(At - 1));
    const plat::String right = content.substr(size_t(At - 1 + N));
    TTextElement* before = left.empty() ? MarkEdgeText(T->Previous(), true) : nullptr;
    TTextElement* after = right.empty() && !before ? MarkEdgeText(T->Next(), false) : nullptr;
    TTextElement *L = nullptr, *R = nullptr, *D = nullptr;
    if (before || after) {
        // Beside a deleted run the character joins it.
        D = before ? before : after;
        D->SetAndPrepareContent(before ? before->Content() + cut : cut + after->Content());
        const plat::String& rest = before ? right : left;
        if (rest.empty())
            RemoveElement(T);
        else {
            T->SetAndPrepareContent(rest);
            (before ? R : L) = T;
        }
    } else if (left.empty() && right.empty()) {
        D = T;
        if (!MarkDeleted(T)) {
            // Where no mark may stand the deletion happens for real.
            D = nullptr;
            T->SetAndPrepareContent(plat::String());
        }
    } else {
        if (!left.empty()) {
            T->SetAndPrepareContent(left);
            L = T;
            D = AddTextElement(nullptr, T, cut);
            if (!right.empty())
                R = AddTextElement(nullptr, D, right);
        } else {
            T->SetAndPrepareContent(right);
            R = T;
            D = AddTextElement(T, nullptr, cut);
        }
        if (!MarkDeleted(D)) {
            RemoveElement(D);
            D = nullptr;
        }
    }
    if (D)
        PlaceCaretAfterCut(L, R, D, Forward);
    else {
        TTextElement* keep = L ? L : R;
        if (keep)
            fCurrent = keep, Caret.CurrentChar = L ? EndOf(L) : 1;
        else if (T->Content().empty() && T->Parent())
            T->SetAndPrepareContent(u"\u00A0"), fCurrent = T, Caret.CurrentChar = 1;
    }
    SetModified(true);
    if (begun)
        RefreshBox(block, true);
    else
        RefreshAround(block);
    if (AfterChange)
        AfterChange(this);
}

// Text typed under tracking and deleted again leaves no trace: an added
// mark that loses its last character goes whole.
void THtmlEditor::EraseAdded(TTextElement* T, int32_t At, int32_t N, bool Forward)
{
    TElement* outer = BlockOf(T);
    plat::String content = T->Content();
    content.erase(size_t(At - 1), size_t(N));
    TElement* mark = NearestMark(T, kAdded);
    if (!content.empty() || !mark || !mark->Parent()) {
        DocChanged(T->Parent(), eopBackspace);
        T->SetAndPrepareContent(content);
        fCurrent = T;
        Caret.CurrentChar = At;
    } else {
        DocChanged(mark->Parent(), eopBackspace);
        T->SetAndPrepareContent(content);
        if (!IsEmptyBlock(mark))
            fCurrent = T, Caret.CurrentChar = 1;
        else {
            TElement* block = BlockOf(mark);
            bool skipped = false;
            TElement* prev = BeyondDeletedRun(mark, false, skipped);
            TElement* next = BeyondDeletedRun(editdetail::LastDescendant(mark), true, skipped);
            auto usable = [&](TElement* e) { return e && BlockOf(e) == block && CanEditElement(e); };
            TElement* home = Forward ? (usable(next) ? next : usable(prev) ? prev : nullptr)
                                     : (usable(prev) ? prev : usable(next) ? next : nullptr);
            int32_t at = home && home == prev ? EndOf(home) : home ? FirstCharOf(home) : 1;
            if (!home) {
                // Only deleted runs stay: the caret goes to the start of the
                // first, where typing goes before it; an empty block keeps
                // the placeholder.
                TElement* run = prev ? prev->NextLineElement() : block ? block->NextLineElement() : nullptr;
                if (run == mark || (run && IsInside(mark, run)))
                    run = editdetail::LastDescendant(mark)->NextLineElement();
                if (run && BlockOf(run) == block && IsPlainText(run))
                    home = run, at = std::max(1, AsText(run)->FirstChar());
                else
                    home = AddTextElement(mark, nullptr, u"\u00A0"), at = 1;
            }
            RemoveElement(mark);
            fCurrent = home;
            Caret.CurrentChar = at;
        }
    }
    SetModified(true);
    RefreshAround(outer);
    if (AfterChange)
        AfterChange(this);
}

void THtmlEditor::TrackedCut(TTextElement* T, int32_t At, bool Forward)
{
    const plat::String& c = T->Content();
    if (At < 1 || At > int32_t(c.size()))
        return;
    int32_t n = 1;
    if (Forward && size_t(At) < c.size()) {
        const char16_t a = c[size_t(At - 1)], b = c[size_t(At)];
        if ((a >= 0xD800 && a <= 0xDBFF && b >= 0xDC00 && b <= 0xDFFF) || (a == u'\r' && b == u'\n'))
            n = 2;
    } else if (!Forward && At >= 2) {
        const char16_t a = c[size_t(At - 2)], b = c[size_t(At - 1)];
        if ((a >= 0xD800 && a <= 0xDBFF && b >= 0xDC00 && b <= 0xDFFF) || (a == u'\r' && b == u'\n'))
            --At, n = 2;
    }
    if (IsInAddedChange(T))
        EraseAdded(T, At, n, Forward);
    else
        CutToDeleted(T, At, n, Forward);
}

// Past a deleted run: the next (or previous) line element of the block
// that is not inside one. Skipped tells whether a run lay between.
TElement* THtmlEditor::BeyondDeletedRun(TElement* E, bool Forward, bool& Skipped)
{
    TElement* block = BlockOf(E);
    Skipped = IsInDeletedChange(E);
    TElement* n = Forward ? E->NextLineElement() : E->PreviousLineElement();
    // Empty texts hold no character to delete: the walk passes them too.
    while (n && (IsInDeletedChange(n) || (IsPlainText(n) && AsText(n)->Content().empty())) && BlockOf(n) == block) {
        Skipped = true;
        n = Forward ? n->NextLineElement() : n->PreviousLineElement();
    }
    return n;
}

bool THtmlEditor::TrackedDeleteChar(TElement* E, int32_t Char)
{
    if (!TrackChanges || !E || !FDoc || !E->IsText() || E->IsLineBreak() || E->UpTo(u"xtemplate"))
        return false;
    auto* t = AsText(E);
    const int32_t size = int32_t(t->Content().size());
    if (CanEditElement(E) && !IsInDeletedChange(E)) {
        if ((t->Content() == u"\u00A0" && IsEmptyBlock(BlockOf(t))) || Char > size)
            ; // past the end: the join, unless a deleted run follows
        else {
            if (IsInAddedChange(t) && size > 1)
                return false;
            TrackedCut(t, std::max(Char, 1), true);
            return true;
        }
    }
    bool skipped = false;
    TElement* n = BeyondDeletedRun(E, true, skipped);
    if (!skipped)
        return false;
    TElement* block = BlockOf(E);
    if (n && BlockOf(n) == block) {
        if (IsPlainText(n) && CanEditElement(n))
            TrackedCut(AsText(n), std::max(1, AsText(n)->FirstChar()), true);
        else if (!n->IsText() || n->IsLineBreak()) {
            DocChanged(n->Parent(), eopOther);
            RemoveElement(n);
            Refresh(true);
        }
        return true;
    }
    // The run ends the block: the next block joins after it.
    TElement* last = n ? n->PreviousLineElement() : nullptr;
    if (!n)
        for (TElement* e = E; e && BlockOf(e) == block; e = e->NextLineElement())
            last = e;
    if (IsPlainText(last))
        JoinAfter(AsText(last));
    return true;
}

bool THtmlEditor::TrackedDeletePrevious()
{
    if (!TrackChanges || !FDoc || !fCurrent || !IsPlainText(fCurrent) || fCurrent->UpTo(u"xtemplate"))
        return false;
    auto* t = AsText(fCurrent);
    const bool inDeleted = IsInDeletedChange(t);
    if (!inDeleted) {
        if (!CanEditElement(t))
            return false;
        const int32_t first = std::max(1, t->FirstChar());
        if (Caret.CurrentChar > first) {
            const plat::String& c = t->Content();
            // A lone no-break space is the placeholder only in an empty
            // block; beside other text it is a typed space.
            if (c == u"\u00A0" && IsEmptyBlock(BlockOf(t)))
                return false;
            const int32_t at = std::min(Caret.CurrentChar, int32_t(c.size()) + 1) - 1;
            if (IsInAddedChange(t) && c.size() > 1 && !(c.size() == 2 && at == 2 && c[0] >= 0xD800 && c[0] <= 0xDBFF))
                return false;
            TrackedCut(t, at, false);
            return true;
        }
    } else if (!AtDeletedChangeStart())
        return true;
    bool skipped = false;
    TElement* p = BeyondDeletedRun(t, false, skipped);
    if (!skipped)
        return false;
    TElement* block = BlockOf(t);
    if (!p)
        return true;
    if (BlockOf(p) == block) {
        if (IsPlainText(p) && CanEditElement(p))
            TrackedCut(AsText(p), int32_t(AsText(p)->Content().size()), false);
        else if (!p->IsText() || p->IsLineBreak()) {
            DocChanged(p->Parent(), eopOther);
            RemoveElement(p);
            Refresh(true);
        }
        return true;
    }
    // At the start of the block: it joins the one before.
    if (IsPlainText(p) && CanEditElement(p) && !IsInside(p, t)) {
        const int32_t end = EndOf(p);
        JoinAfter(AsText(p));
        if (p->Parent())
            CarettoElement(p, end, true, false);
    }
    return true;
}

bool THtmlEditor::MarkDeletedRange(TTextElement* T, int32_t A, int32_t B)
{
    if (!TrackChanges || !T)
        return true;
    const plat::String content = T->Content();
    const int32_t size = int32_t(content.size());
    A = std::clamp(A, 1, size + 1);
    B = std::clamp(B, A, size + 1);
    if (A == B)
        return true;
    if (IsInAddedChange(T)) {
        // Never accepted: the text goes for real, and a mark left empty
        // with it.
        T->SetAndPrepareContent(content.substr(0, size_t(A - 1)) + content.substr(size_t(B - 1)));
        fCurrent = T;
        Caret.CurrentChar = A;
        TElement* mark = NearestMark(T, kAdded);
        if (T->Content().empty() && mark && mark->Parent() && IsEmptyBlock(mark)) {
            RemoveElement(mark);
            return false;
        }
        return true;
    }
    const plat::String left = content.substr(0, size_t(A - 1));
    const plat::String mid = content.substr(size_t(A - 1), size_t(B - A));
    const plat::String right = content.substr(size_t(B - 1));
    TTextElement* D = T;
    if (!left.empty()) {
        T->SetAndPrepareContent(left);
        D = AddTextElement(nullptr, T, mid);
        if (!right.empty())
            AddTextElement(nullptr, D, right);
    } else if (!right.empty()) {
        T->SetAndPrepareContent(mid);
        AddTextElement(nullptr, T, right);
    }
    if (!MarkDeleted(D)) {
        // Where no mark may stand the text goes for real.
        if (D != T)
            RemoveElement(D);
        else if (right.empty())
            T->SetAndPrepareContent(u"\u00A0");
        else {
            RemoveElement(T);
            return false;
        }
    }
    return true;
}

bool THtmlEditor::TrackedDeleteSelection()
{
    if (!TrackChanges)
        return false;
    TDocSelection& sel = *FDoc->Selection;
    if (sel.CellMode) {
        // Selected cells keep their place: a wholly selected row is marked,
        // else each selected cell's content.
        TElement* table = ElementCast(sel.StartElement ? sel.StartElement->UpTo(u"table") : nullptr);
        if (!table || !table->Parent() || !CanEditElement(table))
            return true;
        std::vector<TElement*> marks;
        for (TElement* x = table->NextElement(); x && IsInside(table, x); x = x->NextElement()) {
            if (x->UpTo(u"table") != table)
                continue;
            bool wholeRow = x->Tag() == u"tr" && x->Count() > 0;
            for (int i = 0; wholeRow && i < x->Count(); ++i)
                if (TElement* c = ElementCast(x->GetNode(i)); c && (c->Tag() == u"td" || c->Tag() == u"th"))
                    wholeRow = sel.FullSelected(c);
            if (wholeRow) {
                marks.push_back(x);
                x = editdetail::LastDescendant(x);
            } else if ((x->Tag() == u"td" || x->Tag() == u"th") && sel.FullSelected(x) && !IsEmptyBlock(x)) {
                marks.push_back(x);
                x = editdetail::LastDescendant(x);
            }
        }
        ResetSelection();
        if (marks.empty())
            return true;
        DocChanged(table, eopOther);
        MoveCaretOutOf(table);
        for (TElement* m : marks)
            MarkDeleted(m);
        SetModified(true);
        Refresh(true);
        if (AfterChange)
            AfterChange(this);
        return true;
    }
    TElement* body = FDoc->Body();
    auto markAll = [&] {
        ResetSelection();
        ShiftElement = nullptr;
        DocChanged(body, eopOther);
        TElement* div = FDoc->CreateElement(u"div");
        body->AppendChild(div);
        while (body->Count() > 1)
            div->Add(ElementCast(body->GetNode(1)));
        div->SetAttribute(u"class", kDeleted);
        div->SetAttribute(u"title", ChangeTitle());
        // The caret needs a place to type, break or paste that is not the
        // deleted page (where typing would go into the body itself, beside
        // the mark, and Enter would split a deleted paragraph): an empty
        // paragraph before the mark, as the untracked deletion leaves one.
        TElement* para = nullptr;
        if (CanInsertTag(body, DefaultParaTag)) {
            para = FDoc->CreateElement(DefaultParaTag);
            body->InsertBefore(div, para);
            para->Add(FDoc->CreateTextNode(u"\u00A0"));
        }
        fCurrent = nullptr;
        Refresh(true);
        if (para)
            CarettoElement(ElementCast(para->GetNode(0)), 1, true, false);
        else
            CaretStart();
        if (AfterChange)
            AfterChange(this);
        return true;
    };
    // Select-all starts and ends on no text: without this the untracked
    // deletion of everything would run and nothing would be kept.
    if (sel.AllSelected() && body && CanEditElement(sel.RealStartElement()))
        return markAll();
    TElement* s = sel.RealStartElement();
    TElement* e = sel.RealEndElement();
    if (!IsPlainText(s) || !IsPlainText(e))
        return false;
    int32_t sp = sel.RealStartPos(), ep = sel.RealEndPos();
    if (s == e && sp > ep)
        std::swap(sp, ep);
    auto* st = AsText(s);
    auto* et = AsText(e);
    if (s->UpTo({ u"td", u"th" }) != e->UpTo({ u"td", u"th" }))
        return true;
    if (!CanEditElement(s) || !CanEditElement(e))
        return true;
    const bool whole = sp <= std::max(1, st->FirstChar()) && ep > int32_t(et->Content().size())
        && !(s->PreviousLineElement() && IsInside(body, s->PreviousLineElement()))
        && !(e->NextLineElement() && IsInside(body, e->NextLineElement()));
    if (whole)
        return markAll();
    ResetSelection();
    ShiftElement = nullptr;
    TElement* top = s == e ? s->Parent() : ElementCast(s->CommonParentWith(e));
    if (!top)
        top = body;
    // An added mark the deletion empties goes: the step holds its parent.
    for (TElement* x : { s, e })
        if (TElement* m = NearestMark(x, kAdded); m && m->Parent() && (m == top || IsInside(m, top)))
            top = m->Parent();
    DocChanged(top, eopOther);
    bool startLives = true;
    if (s == e)
        startLives = MarkDeletedRange(st, sp, ep);
    else {
        std::vector<TElement*> between;
        for (TElement* x = s->NextElement(); x && x != e;) {
            if (IsInside(x, e)) {
                x = x->NextElement();
                continue;
            }
            between.push_back(x);
            x = editdetail::LastDescendant(x)->NextElement();
        }
        // The elements between first: removing an emptied added mark at
        // an end may free some of them.
        for (TElement* x : between) {
            if (IsInDeletedChange(x))
                continue;
            if (IsInAddedChange(x) && !x->IsText() && x->HasClass(kAdded))
                RemoveElement(x);
            else if (!MarkDeleted(x) && IsInAddedChange(x))
                RemoveElement(x);
        }
        TQzElementHandle start(Handles, st), end(Handles, et);
        MarkDeletedRange(st, sp, int32_t(st->Content().size()) + 1);
        if (end.Get())
            MarkDeletedRange(et, 1, ep);
        startLives = start.Get() != nullptr;
    }
    // The caret stands before what went: at the end of the text left of
    // the first mark, else where typing goes before the run.
    if (!startLives)
        ; // the caret left the removed mark already
    else if (!IsInDeletedChange(st))
        fCurrent = st, Caret.CurrentChar = std::min(sp, EndOf(st));
    else {
        TElement* prev = st->PreviousLineElement();
        if (prev && BlockOf(prev) == BlockOf(st) && IsPlainText(prev) && !IsInDeletedChange(prev))
            fCurrent = prev, Caret.CurrentChar = EndOf(prev);
        else
            fCurrent = st, Caret.CurrentChar = std::max(1, st->FirstChar());
    }
    SetModified(true);
    Refresh(true);
    if (AfterChange)
        AfterChange(this);
    return true;
}

} // namespace qz

#include "htmledit/editorstate.h"

#include <algorithm>

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/edithelpers_p.h"
#include "htmledit/htmleditor.h"
#include "qzeditcore/editservices.h"

namespace qz {

using namespace editdetail;

int QzEditorHistoryLimit = 30;

bool QzChildrenParseAlone(const TElement& Parent)
{
    static const char16_t* const holds[] = { u"table", u"tbody", u"thead", u"tfoot", u"tr", u"colgroup", u"select",
        u"optgroup", u"html", u"head" };
    for (const char16_t* t : holds)
        if (Parent.Tag() == t)
            return false;
    return true;
}

std::vector<int> QzNodePath(const TElement* E)
{
    std::vector<int> path;
    if (!E || !E->Document)
        return path;
    for (const TQzNode* n = E; n && n != E->Document; n = n->Parent()) {
        if (!n->Parent())
            return {};
        path.push_back(n->NodeIndex());
    }
    std::reverse(path.begin(), path.end());
    return path;
}

TElement* QzElementAtPath(TQzDocument& Doc, const std::vector<int>& Path)
{
    TQzNode* n = &Doc;
    for (int i : Path) {
        if (i < 0 || i >= n->Count())
            return nullptr;
        n = n->GetNode(i);
    }
    return ElementCast(n);
}

namespace {

// Count siblings from First on, and what lies inside them.
struct TQzSiblingRange {
    TElement* First = nullptr;
    int Count = 1;
    bool Contains(const TElement* E) const
    {
        if (!First || !E)
            return false;
        if (Count == 1)
            return IsInside(First, E);
        const TQzNode* parent = First->Parent();
        const TQzNode* x = E;
        while (x && x->Parent() != parent)
            x = x->Parent();
        if (!x)
            return false;
        const int at = x->NodeIndex(), from = First->NodeIndex();
        return at >= from && at < from + Count;
    }
};

// The characters the elements of Root's subtree before E occupy.
int32_t OffsetWithin(TElement* Root, TElement* E)
{
    int32_t sum = 0;
    for (TElement* e = Root; e && e != E; e = e->NextElement())
        sum += e->AbsolutePositionDelta();
    return sum;
}

// The line element of Root's subtree at a character offset from its start:
// what the document's absolute lookup finds, kept inside the subtree.
TElement* ElementAtOffset(const TQzSiblingRange& Range, int32_t& Offset, bool SelectRight)
{
    TElement* Root = Range.First;
    TElement* candidate = nullptr;
    int32_t sum = 0;
    TElement* e = Root;
    for (; e && Range.Contains(e); e = e->NextElement()) {
        const int32_t before = sum;
        sum += e->AbsolutePositionDelta();
        if (e->IsLineElement() && !candidate)
            candidate = e;
        if (Offset < sum || (Offset == sum && e->IsText())) {
            if (e->IsLineElement())
                candidate = e;
            if (SelectRight && Offset == sum)
                if (TElement* next = candidate->NextLineElement(); next && Range.Contains(next)) {
                    Offset = 0;
                    return next;
                }
            Offset -= before;
            return candidate;
        }
        if (e->IsLineElement())
            candidate = e;
    }
    if (candidate)
        Offset = std::max(0, Offset - OffsetWithin(Root, candidate));
    return candidate;
}

TQzEditorPlace TakePlace(const TQzSiblingRange& Range, TElement* E, int32_t Pos)
{
    TElement* Root = Range.First;
    TQzEditorPlace p;
    if (!E)
        return p;
    p.Valid = true;
    p.Pos = Pos;
    if (Root && Range.Contains(E)) {
        p.Inside = true;
        p.Offset = OffsetWithin(Root, E) + Pos - FirstCharOf(E);
        p.Text = E->IsText();
        const TQzNode* top = Range.Count == 1 ? Root : Root->Parent();
        for (const TQzNode* n = E; n && n != top; n = n->Parent())
            p.Path.push_back(n->NodeIndex());
        std::reverse(p.Path.begin(), p.Path.end());
        if (Range.Count != 1 && !p.Path.empty())
            p.Path.front() -= Root->NodeIndex();
    } else
        p.Path = QzNodePath(E);
    return p;
}

// The line element a place inside the range names by its path; nil where
// the restored tree holds another kind of node there.
TElement* ElementAtInsidePath(const TQzSiblingRange& Range, const TQzEditorPlace& P)
{
    TQzNode* n = Range.First;
    size_t from = 0;
    if (Range.Count != 1) {
        TQzNode* parent = Range.First->Parent();
        if (P.Path.empty() || !parent)
            return nullptr;
        const int at = Range.First->NodeIndex() + P.Path.front();
        if (P.Path.front() < 0 || P.Path.front() >= Range.Count || at >= parent->Count())
            return nullptr;
        n = parent->GetNode(at);
        from = 1;
    }
    for (size_t k = from; n && k < P.Path.size(); ++k) {
        const int i = P.Path[k];
        n = i >= 0 && i < n->Count() ? n->GetNode(i) : nullptr;
    }
    TElement* e = ElementCast(n);
    return e && e->IsLineElement() && e->IsText() == P.Text ? e : nullptr;
}

TElement* FindPlaceUnclamped(
    TQzDocument& Doc, const TQzSiblingRange& Range, const TQzEditorPlace& P, int32_t& Pos, bool SelectRight);

// The element and position of a place once its state is restored. A place
// taken as an offset counts the characters as they were; the text found
// for it now may be shorter (parsing gives back what a lone surrogate or a
// collapsed run became), and the caret must stay inside it.
TElement* FindPlace(
    TQzDocument& Doc, const TQzSiblingRange& Range, const TQzEditorPlace& P, int32_t& Pos, bool SelectRight)
{
    TElement* e = FindPlaceUnclamped(Doc, Range, P, Pos, SelectRight);
    if (e && e->IsText() && !e->IsLineBreak())
        Pos = std::clamp(Pos, 1, int32_t(static_cast<TTextElement*>(e)->Content().size()) + 1);
    return e;
}

TElement* FindPlaceUnclamped(
    TQzDocument& Doc, const TQzSiblingRange& Range, const TQzEditorPlace& P, int32_t& Pos, bool SelectRight)
{
    TElement* Root = Range.First;
    if (!P.Valid)
        return nullptr;
    if (P.Inside) {
        if (!Root)
            return nullptr;
        if (TElement* e = ElementAtInsidePath(Range, P)) {
            Pos = P.Pos;
            return e;
        }
        int32_t off = P.Offset;
        TElement* e = ElementAtOffset(Range, off, SelectRight);
        if (!e)
            return nullptr;
        Pos = e->IsText() ? off + FirstCharOf(e) : (off > 0 ? 2 : 1);
        return e;
    }
    Pos = P.Pos;
    return QzElementAtPath(Doc, P.Path);
}

// Puts Code, the saved outer HTML of Target, back by replacing only the
// element's content where its start tag is the same and the document may
// lay out its subtree alone: the element stays, and the document styles
// and lays out only that subtree. False, with nothing changed, elsewhere:
// there the content would be parsed and styled once for nothing before the
// element is put back whole (the body of a page emptied by a deletion of
// everything held twice its markup and parsed it twice).
bool RestoreContent(TQzDocument& Doc, TElement& Target, const plat::String& Code)
{
    if (!Doc.BeginSubtreeEdit(&Target))
        return false;
    const plat::String now = Target.OuterHTML(), inner = Target.InnerHTML();
    const plat::String end = u"</" + Target.Tag() + u">";
    const size_t start = now.size() - std::min(now.size(), inner.size() + end.size());
    if (!now.ends_with(end) || now.size() < inner.size() + end.size() || now.compare(start, inner.size(), inner) != 0
        || Code.size() < start + end.size() || Code.compare(0, start, now, 0, start) != 0 || !Code.ends_with(end)) {
        Doc.BeginSubtreeEdit(nullptr);
        return false;
    }
    Target.SetInnerHTML(Code.substr(start, Code.size() - start - end.size()));
    // Content that parses otherwise inside the element than in its saved
    // markup (a block a paragraph cannot hold) comes back whole.
    if (Target.OuterHTML() != Code) {
        Doc.BeginSubtreeEdit(nullptr);
        Target.SetOuterHTML(Code);
    }
    Doc.FinishSubtreeEdit(&Target);
    return true;
}

// The elements a holder of Parent holds go in its place, and the holder
// (with anything in it that is not an element) goes; how many went in.
int PutInPlaceOf(TElement& Parent, TElement* Holder)
{
    int placed = 0;
    while (Holder->Count() > 0) {
        TElement* e = ElementCast(Holder->GetNode(0));
        if (!e) {
            Holder->DeleteChild(Holder->GetNode(0));
            continue;
        }
        Parent.InsertBefore(Holder, e);
        ++placed;
    }
    Parent.DeleteChild(Holder);
    return placed;
}

// The markup of E's start tag, as its outer HTML begins; empty where that
// is not the start tag, the content and the end tag.
plat::String StartTagOf(TElement& E)
{
    const plat::String now = E.OuterHTML(), inner = E.InnerHTML();
    const plat::String end = u"</" + E.Tag() + u">";
    if (!now.ends_with(end) || now.size() < inner.size() + end.size())
        return {};
    const size_t start = now.size() - inner.size() - end.size();
    if (start == 0 || now.compare(start, inner.size(), inner) != 0)
        return {};
    return now.substr(0, start);
}

// A run of the body put back from its markup with its first block kept in
// place (Code: the outer HTML of Siblings blocks, of which the first is
// First's; Replaces: the nodes from First on it stands for). The undo of
// Enter in a paragraph of the page's body gives the paragraph its content
// back and takes the new block away; its redo gives it the first half and
// puts the new block after it again. Either way only that run of the body
// is laid out again (the body's whole layout is the page's). False, with
// nothing changed, where the saved start tag is not First's or the layout
// cannot be kept.
bool RestoreBodyRun(TQzDocument& Doc, TElement& First, int Replaces, int Siblings, const plat::String& Code)
{
    TElement* parent = First.Parent();
    if (!parent || parent != Doc.Body() || Siblings < 1 || First.NodeIndex() + Replaces > parent->Count())
        return false;
    const plat::String tag = StartTagOf(First);
    const plat::String end = u"</" + First.Tag() + u">";
    if (tag.empty() || !Code.starts_with(tag))
        return false;
    if (Siblings == 1 && (Code.size() < tag.size() + end.size() || !Code.ends_with(end)))
        return false;
    if (!Doc.BeginSubtreeEdit(parent, &First))
        return false;
    for (int i = 1; i < Replaces; ++i)
        parent->DeleteChild(First.NextSibling());
    int placed = 0;
    if (Siblings == 1)
        First.SetInnerHTML(Code.substr(tag.size(), Code.size() - tag.size() - end.size()));
    else {
        // Where the first block's markup ends is known once it is parsed:
        // in a holder of its own after First, inside the run.
        TElement* holder = Doc.CreateElement(u"div");
        parent->InsertAfter(&First, holder);
        holder->SetInnerHTML(Code);
        TElement* head = holder->Count() > 0 ? ElementCast(holder->GetNode(0)) : nullptr;
        if (head && !head->IsText() && head->Tag() == First.Tag() && StartTagOf(*head) == tag) {
            First.SetInnerHTML(head->InnerHTML());
            holder->DeleteChild(head);
        } else
            First.SetInnerHTML(plat::String());
        placed = PutInPlaceOf(*parent, holder);
    }
    // Content that parses otherwise inside the paragraph than in its saved
    // markup comes back whole, and the body with it.
    plat::String now = First.OuterHTML();
    TQzNode* n = First.NextSibling();
    for (int k = 0; k < placed && n; ++k, n = n->NextSibling())
        now += ElementCast(n)->OuterHTML();
    if (now != Code || placed != Siblings - 1) {
        Doc.BeginSubtreeEdit(nullptr);
        TElement* body = parent;
        for (int k = 0; k < placed; ++k)
            parent->DeleteChild(First.NextSibling());
        First.SetOuterHTML(Code);
        Doc.CheckIndexes();
        for (int i = 0; i < body->Count(); ++i)
            if (auto* c = dynamic_cast<TStyledHTMLNode*>(body->GetNode(i)))
                c->SetFlag(efStyleCalculated, false, false, true, nullptr);
        body->RefreshStyle();
        Doc.Recalc();
        return true;
    }
    Doc.FinishSubtreeEdit(parent);
    return true;
}

// What a state keeps of its element: the outer HTML, but the content of
// the document and of the body, whose outer HTML read back in its place
// would nest a second body in it (and send older steps' paths astray).
plat::String StateCode(TQzDocument* Doc, TElement* E)
{
    return E == Doc || E == Doc->Body() ? E->InnerHTML() : E->OuterHTML();
}

// What the neighbours of Count children of Parent from At on can see of
// them: their number, tags and attributes.
plat::String SiblingMarks(TElement& Parent, int At, int Count)
{
    plat::String marks = plat::IntToStr(Count);
    for (int i = At; i < At + Count && i < Parent.Count(); ++i)
        if (TElement* e = ElementCast(Parent.GetNode(i))) {
            marks += u"<" + e->Tag();
            if (const auto* a = e->Attributes())
                for (int k = 0; k < a->Count(); ++k)
                    marks += u" " + plat::String(a->GetName(k)) + u"=" + a->GetValue(k);
        } else
            marks += u"<#";
    return marks;
}

} // namespace

TQzEditorState::TQzEditorState(THtmlEditor& Editor, TElement* Element)
{
    TQzDocument* doc = Editor.Document();
    TElement* cur = Editor.Current();
    CaretAtStart = cur && cur->IsText() && Editor.Caret.CurrentChar <= static_cast<TTextElement*>(cur)->FirstChar();
    OffsetX = float(Editor.OffsetX);
    OffsetY = float(Editor.OffsetY);
    if (!doc)
        return;
    TElement* body = doc->Body();
    if (body && Element == body->Parent())
        Element = body;
    TElement* root = doc;
    if (Element && Element != doc && Element->Document == doc) {
        Path = QzNodePath(Element);
        if (!Path.empty() && QzElementAtPath(*doc, Path) == Element) {
            TagIndex = 0;
            root = Element;
            Tag = Element->Tag();
        } else
            Path.clear();
    }
    if (TDocSelection* sel = doc->Selection.get()) {
        CellMode = sel->CellMode;
        if (!sel->Empty()) {
            SelStart = TakePlace({ root, 1 }, sel->StartElement, sel->StartPos);
            SelEnd = TakePlace({ root, 1 }, sel->EndElement, sel->EndPos);
        }
    }
    Caret = TakePlace({ root, 1 }, cur, Editor.Caret.CurrentChar);
    ElementCode = StateCode(doc, root);
}

TQzEditorState::TQzEditorState(THtmlEditor& Editor, TElement* First, int Count)
{
    TElement* cur = Editor.Current();
    CaretAtStart = cur && cur->IsText() && Editor.Caret.CurrentChar <= static_cast<TTextElement*>(cur)->FirstChar();
    OffsetX = float(Editor.OffsetX);
    OffsetY = float(Editor.OffsetY);
    TagIndex = 0;
    Path = QzNodePath(First);
    Tag = First->Tag();
    Siblings = Replaces = Count;
    const TQzSiblingRange range { First, Count };
    if (TDocSelection* sel = Editor.Document()->Selection.get()) {
        CellMode = sel->CellMode;
        if (!sel->Empty()) {
            SelStart = TakePlace(range, sel->StartElement, sel->StartPos);
            SelEnd = TakePlace(range, sel->EndElement, sel->EndPos);
        }
    }
    Caret = TakePlace(range, cur, Editor.Caret.CurrentChar);
    TElement* parent = First->Parent();
    for (int i = First->NodeIndex(), end = i + Count; i < end; ++i)
        if (TElement* e = ElementCast(parent->GetNode(i)))
            ElementCode += e->OuterHTML();
}

TQzEditorStateStack::TQzEditorStateStack(THtmlEditor& AEditor)
    : Editor(AEditor)
{
}

TQzEditorStateStack::~TQzEditorStateStack() = default;

void TQzEditorStateStack::PushState(TElement* Element, TQzEditorOperation Operation)
{
    if (Editor.DisableHistory)
        return;
    if (Element) {
        const plat::String& tag = Element->Tag();
        if (tag == u"tr" || tag == u"tbody" || tag == u"thead" || tag == u"tfoot")
            Element = ElementCast(Element->UpTo(u"table"));
    }
    if (!Element)
        Element = Editor.Document();
    if (!Stack.empty() && Operation == eopTyping && Stack.back()->Operation == eopTyping
        && Stack.back()->TextElement.Get() && Stack.back()->TextElement.Get() == Editor.Current())
        return;
    auto state = std::make_unique<TQzEditorState>(Editor, Element);
    state->Operation = Operation;
    if ((Operation == eopTyping || Operation == eopBackspace) && Editor.CurrentIsText()) {
        state->TextElement.Bind(Editor.Handles, Editor.Current());
        state->TextContent = Editor.CurrentText()->Content();
    }
    Stack.push_back(std::move(state));
    while (int(Stack.size()) > std::max(1, QzEditorHistoryLimit))
        Stack.erase(Stack.begin());
}

void TQzEditorStateStack::PushWholePage(TQzEditorOperation Operation)
{
    if (Editor.DisableHistory)
        return;
    // No element: the state holds the document's whole content.
    auto state = std::make_unique<TQzEditorState>(Editor, nullptr);
    state->Operation = Operation;
    Append(std::move(state));
}

void TQzEditorStateStack::Append(std::unique_ptr<TQzEditorState> State)
{
    if (!State)
        return;
    Stack.push_back(std::move(State));
    while (int(Stack.size()) > std::max(1, QzEditorHistoryLimit))
        Stack.erase(Stack.begin());
}

void TQzEditorStateStack::PopState(bool ARepaint)
{
    if (Stack.empty())
        throw EHtmlEditorException(u"Pop from empty editor state stack");
    std::unique_ptr<TQzEditorState> state = std::move(Stack.back());
    Stack.pop_back();
    RestoreState(*state, true);
    state.reset();
    if (ARepaint)
        Editor.Repaint();
    Editor.DocChanged(nullptr, eopOther, false);
    const bool was = Editor.fCaretDisabled;
    Editor.fCaretDisabled = true;
    try {
        if (Editor.Current())
            Editor.ScrollIntoView(Editor.Current());
        Editor.UpdateCaret();
    } catch (...) {
        Editor.fCaretDisabled = was;
        throw;
    }
    Editor.fCaretDisabled = was;
}

void TQzEditorStateStack::RestoreState(TQzEditorState& State, bool SaveOpposite)
{
    TQzDocument* doc = Editor.Document();
    if (!doc)
        return;
    // Such states come back in the reverse order they were taken, so the
    // siblings are there; a tree that holds none is left as it is.
    if (State.Siblings != 1 || State.Replaces != 1) {
        RestoreSiblings(State, SaveOpposite);
        return;
    }
    TElement* target = doc;
    if (State.TagIndex != -1) {
        target = QzElementAtPath(*doc, State.Path);
        if (target && target->Tag() != State.Tag)
            target = nullptr;
    }
    TQzEditorStateStack& opposite = this == Editor.History.get() ? *Editor.RedoHistory : *Editor.History;
    // A step that changed one text only: its content goes back, when that
    // gives the saved HTML again (checked, so nothing else is lost).
    auto* text = static_cast<TTextElement*>(State.TextElement.Get());
    if (target && target != doc && text && IsInside(target, text)) {
        const plat::String now = text->Content();
        text->SetContent(State.TextContent);
        if (StateCode(doc, target) == State.ElementCode) {
            text->SetContent(now);
            if (SaveOpposite && !Editor.DisableHistory) {
                opposite.PushState(target, eopOther);
                if (!opposite.Stack.empty()) {
                    opposite.Stack.back()->TextElement.Bind(Editor.Handles, text);
                    opposite.Stack.back()->TextContent = now;
                }
            }
            Editor.SetCurrent(nullptr);
            Editor.ShiftElement = nullptr;
            if (doc->Selection)
                doc->Selection->Clear();
            text->SetContent(State.TextContent);
            // Not Recalc, which always lays the whole tree out: a layout
            // for the view lays out again only the edited text's block.
            doc->CalcSize(doc->Scene.ViewPort);
            RestorePlaces(State, target);
            return;
        }
        text->SetContent(now);
    }
    const bool wholePage = target == doc && State.TagIndex == -1 && doc->Body() != doc;
    if (target) {
        if (SaveOpposite && wholePage)
            opposite.PushWholePage(eopOther);
        else if (SaveOpposite)
            opposite.PushState(target, eopOther);
        Editor.SetCurrent(nullptr);
        Editor.ShiftElement = nullptr;
        if (doc->Selection)
            doc->Selection->Clear();
        if (target == doc && doc->Body() == doc) {
            // A page that is its own body takes its content back as an
            // element's: read as a page it would come back inside a new
            // body, where no older step's path leads.
            doc->TElement::SetInnerHTML(State.ElementCode);
            doc->RecalcIndexes();
            doc->RecalcStyles();
        } else if (wholePage) {
            // The page is read again as a page, its head and sheets with it:
            // the rules of style elements that went must go too.
            Editor.ResetDocumentStyles();
            doc->Nodes().Clear();
            doc->Parse(State.ElementCode);
            doc->RecalcIndexes();
            doc->RecalcStyles();
            doc->Recalc();
        } else if (target == doc) {
            doc->SetInnerHTML(State.ElementCode);
            doc->RecalcIndexes();
            doc->RecalcStyles();
            doc->Recalc();
        } else if (target == doc->Body() || !RestoreContent(*doc, *target, State.ElementCode)) {
            if (target == doc->Body())
                target->SetInnerHTML(State.ElementCode);
            else
                target->SetOuterHTML(State.ElementCode);
            // Only the replaced subtree is styled again, also on a page so
            // large that its changes no longer mark it for restyling.
            doc->CheckIndexes();
            target->RefreshStyle();
            doc->Recalc();
        }
    }
    RestorePlaces(State, target);
}

bool TQzEditorStateStack::RestoreSiblings(TQzEditorState& State, bool SaveOpposite)
{
    TQzDocument* doc = Editor.Document();
    if (State.Path.empty())
        return false;
    std::vector<int> up(State.Path.begin(), State.Path.end() - 1);
    TElement* parent = QzElementAtPath(*doc, up);
    const int at = State.Path.back();
    if (!parent || at < 0 || at + State.Replaces > parent->Count())
        return false;
    TElement* first = ElementCast(parent->GetNode(at));
    if (!first || first->Tag() != State.Tag)
        return false;
    TQzEditorStateStack& opposite = this == Editor.History.get() ? *Editor.RedoHistory : *Editor.History;
    if (SaveOpposite && !Editor.DisableHistory) {
        auto back = std::make_unique<TQzEditorState>(Editor, first, State.Replaces);
        back->Replaces = State.Siblings;
        opposite.Stack.push_back(std::move(back));
        while (int(opposite.Stack.size()) > std::max(1, QzEditorHistoryLimit))
            opposite.Stack.erase(opposite.Stack.begin());
    }
    Editor.SetCurrent(nullptr);
    Editor.ShiftElement = nullptr;
    if (doc->Selection)
        doc->Selection->Clear();
    // A box of blocks below the body is styled and laid out again alone
    // where it may be. Of the body, whose children are all the page, an
    // undone Enter gives its paragraph back in place; otherwise the run
    // from the block before the replaced ones on is laid out again and the
    // rest of the page moves.
    if ((State.Siblings == 1) != (State.Replaces == 1)
        && RestoreBodyRun(*doc, *first, State.Replaces, State.Siblings, State.ElementCode)) {
        RestorePlaces(State, ElementCast(parent->GetNode(at)));
        return true;
    }
    TElement* before = nullptr;
    if (parent == doc->Body())
        for (int i = at - 1; i >= 0 && !before; --i)
            if (TElement* e = ElementCast(parent->GetNode(i)); e && !e->IsText())
                before = e;
    TElement* lastReplaced = State.Replaces > 0 ? ElementCast(parent->GetNode(at + State.Replaces - 1)) : nullptr;
    const bool begun = parent != doc->Body() ? doc->BeginSubtreeEdit(parent)
                                             : before && doc->BeginSubtreeEdit(parent, before, lastReplaced);
    const plat::String outside = SiblingMarks(*parent, at, State.Replaces);
    for (int i = 0; i < State.Replaces; ++i)
        parent->DeleteChild(parent->GetNode(at));
    // Parsed in a holder of their own at their place, then put there.
    TElement* holder = doc->CreateElement(u"div");
    if (at < parent->Count())
        parent->InsertBefore(ElementCast(parent->GetNode(at)), holder);
    else
        parent->Add(holder);
    holder->SetInnerHTML(State.ElementCode);
    PutInPlaceOf(*parent, holder);
    if (begun)
        doc->FinishSubtreeEdit(parent);
    else {
        doc->CheckIndexes();
        // Siblings change what their neighbours match (the last child,
        // those counted from the end, the one after another): where the
        // placed ones are not, as their neighbours see them, what they took
        // away, the neighbours the page's rules reach from them are styled
        // again too (the placed ones, parsed anew, are not styled yet).
        const bool moved = SiblingMarks(*parent, at, State.Siblings) != outside;
        if (moved && (State.Siblings < 1 || !doc->MarkPlaceReach(*parent, nullptr)))
            for (int i = 0; i < parent->Count(); ++i)
                if (auto* c = dynamic_cast<TStyledHTMLNode*>(parent->GetNode(i)))
                    c->SetFlag(efStyleCalculated, false, false, true, nullptr);
        for (int i = 0; i < parent->Count(); ++i)
            if (TElement* e = ElementCast(parent->GetNode(i));
                e && ((i >= at && i < at + State.Siblings) || (moved && !e->StyleCalculated())))
                e->RefreshStyle();
        doc->Recalc();
    }
    RestorePlaces(State, at < parent->Count() ? ElementCast(parent->GetNode(at)) : nullptr);
    return true;
}

void TQzEditorStateStack::RestorePlaces(TQzEditorState& State, TElement* Target)
{
    TQzDocument* doc = Editor.Document();
    const TQzSiblingRange root { Target, Target ? State.Siblings : 1 };
    Editor.Caret.SelectRight = State.CaretAtStart;
    int32_t pos = 0;
    if (TElement* e = FindPlace(*doc, root, State.Caret, pos, State.CaretAtStart)) {
        Editor.SetCurrent(e);
        Editor.Caret.CurrentChar = pos;
    }
    Editor.Caret.SelectRight = false;
    if (TDocSelection* sel = doc->Selection.get()) {
        int32_t sp = 0, ep = 0;
        TElement* s = FindPlace(*doc, root, State.SelStart, sp, false);
        TElement* e = FindPlace(*doc, root, State.SelEnd, ep, false);
        if (s && e) {
            sel->SetStartElement(s);
            sel->StartPos = sp;
            sel->SetEndElement(e);
            sel->EndPos = ep;
        }
        sel->CellMode = State.CellMode;
    }
    if (TElement* cur = Editor.Current()) {
        Editor.TextStyle.Assign(cur);
        Editor.LastStyle.Assign(cur);
    }
    if (State.Operation == eopAutocorrect && QzSpellChecker && Editor.CurrentIsText()) {
        plat::String w = Editor.CurrentText()->GetWordAt(Editor.Caret.CurrentChar - 2);
        if (!w.empty())
            QzSpellChecker->Add(w);
    }
}

void TQzEditorStateStack::DeleteLastState()
{
    if (Editor.DisableHistory)
        return;
    if (Stack.empty())
        throw EHtmlEditorException(u"Pop from empty editor state stack");
    Stack.pop_back();
}

} // namespace qz

#include <utility>

#include "htmlpars/tree/htmlnode.h"
#include "htmlpars/parse/htmlparser.h"
#include "htmlpars/tree/tagsets.h"

// Reading HTML into a node tree. The builder repairs what browsers repair:
// elements that a new tag implies closed, tables without rows or cells,
// inline formatting that a closing tag cut through, closing tags that
// match nothing. It keeps no state of its own; everything lives in the
// parser, so that a document can drive InternalParse with a parser it
// prepared itself.
//
// The recursion follows the nesting of the document and is bounded: above
// kMaxStackLevel nested reads no start tag nests further, and the repair
// rules that hand an item to a node they make themselves (a row and its
// cell, re-opened formatting) stop at the same limit. So no text of any
// size or nesting exhausts the stack, and every item is placed with work
// bounded by the limit.

namespace qz {

namespace {

using detail::TagInfoOf;
using detail::THtmlTag;
using detail::TTagInfo;
using TT = THTMLTokenType;

// Nested InternalParse calls above which a start tag ends the current node
// and its parent instead of nesting.
constexpr int32_t kMaxStackLevel = 256;

// The class mark, not a dynamic_cast: the tree builder asks for every node
// it opens, and the nodes of a document are of classes far below THtmlNode.
THtmlNode* AsHtml(TQzNode* Node)
{
    return Node && Node->IsHtmlNodeClass() ? static_cast<THtmlNode*>(Node) : nullptr;
}

// The walks over the ancestors start at N itself and end without result at
// the top or at the parser's Root, which is never examined.

// The first node whose tag `Match` accepts; with `StopAtTable` a table
// element ends the walk before its own tag is tested.
template <class F> TQzNode* Nearest(TQzNode* N, const TQzNode* Root, bool StopAtTable, F&& Match)
{
    for (TQzNode* n = N; n && n != Root; n = n->Parent()) {
        const TTagInfo t = TagInfoOf(n);
        if (StopAtTable && t.In(detail::tsTableElement))
            return nullptr;
        if (Match(t))
            return n;
    }
    return nullptr;
}

// The node visited just before the first one that `Match` accepts: that
// node's child on the path from N (nil when N itself matches).
template <class F> TQzNode* OpenChildOfNearest(TQzNode* N, const TQzNode* Root, F&& Match)
{
    TQzNode* before = nullptr;
    for (TQzNode* n = N; n && n != Root; before = n, n = n->Parent())
        if (Match(TagInfoOf(n)))
            return before;
    return nullptr;
}

// What a read of a child answered for N: a node below N (the child, or a
// cell in the row a repair rule made without reading it) has ended and N
// goes on; N itself or one of its ancestors ends N as well.
bool EndsReader(THtmlParser& HP, THtmlNode* R, const TQzNode* N)
{
    --HP.FStackLevel;
    if (!R)
        return false;
    const TQzNode* p = static_cast<const TQzNode*>(R)->Parent();
    return !(p == N || (p && p->Parent() == N));
}

// A new last child of N of the class the tree answers for `Tag`, with that
// tag; nil when the class is nil or no HTML node (nothing is read into it).
THtmlNode* NewChild(TQzNode* N, plat::StringView Tag, TQzNode* GlobalRoot)
{
    TQzNode* c = N->CreateChild(N->GetElementClass(Tag, GlobalRoot));
    if (!c)
        return nullptr;
    c->SetTag(Tag);
    return AsHtml(c);
}

TQzNode* Entry(const TQzObjectList& Stack, int Index)
{
    return static_cast<TQzNode*>(static_cast<plat::TObject*>(Stack.List()[Index]));
}

// Keeps the entries for which `Keep` holds, in their order.
template <class F> void KeepEntries(TQzObjectList& Stack, F&& Keep)
{
    void** items = Stack.List();
    int kept = 0;
    for (int i = 0; i < Stack.Count(); ++i)
        if (Keep(i))
            items[kept++] = items[i];
    Stack.SetCount(kept);
}

// Removes the entries that lie inside N. Entries are pushed by closing-tag
// walks going up, so each entry is usually an ancestor of those below it;
// classifying from the top down, each walk up stops at the entry classified
// just before, which keeps the whole pass to one walk over the depth. Any
// other arrangement is still classified right, walking further.
void RemoveEntriesInside(TQzObjectList& Stack, const TQzNode* N)
{
    const int count = Stack.Count();
    if (count == 0)
        return;
    std::vector<char> inside(size_t(count), 0);
    const TQzNode* above = nullptr;
    bool aboveInside = false;
    for (int i = count - 1; i >= 0; --i) {
        const TQzNode* e = Entry(Stack, i);
        bool in = false;
        for (const TQzNode* p = e->Parent(); p; p = p->Parent()) {
            if (p == N) {
                in = true;
                break;
            }
            if (p == above) {
                in = aboveInside;
                break;
            }
        }
        inside[size_t(i)] = in;
        above = e;
        aboveInside = in;
    }
    KeepEntries(Stack, [&](int i) { return !inside[size_t(i)]; });
}

} // namespace

namespace detail {

// The last child of a row that is a cell. A row keeps the place up to which
// its children have been looked at, so that a row with many other children
// is not searched again from its end for every paragraph it is handed.
struct TCellSearch {
    int Searched = 0;
    int Last = -1;
};

} // namespace detail

namespace {

using detail::TCellSearch;

bool IsCell(const TQzNode* N)
{
    return TagInfoOf(N).IsAny(THtmlTag::Td, THtmlTag::Th);
}

TQzNode* LastCell(const TQzNode* Row, TCellSearch& S)
{
    const int n = Row->Count();
    if (n < S.Searched || (S.Last >= 0 && !IsCell(Row->GetNode(S.Last))))
        S = {}; // the children changed under the search
    for (int i = n - 1; i >= S.Searched; --i)
        if (IsCell(Row->GetNode(i))) {
            S.Last = i;
            break;
        }
    S.Searched = n;
    return S.Last >= 0 ? Row->GetNode(S.Last) : nullptr;
}

} // namespace

THtmlNode* THtmlNode::InternalParse(THtmlParser& HP)
{
    ++HP.FStackLevel;
    if (!HP.RepeatCurrent) {
        if (!HP.Tag.empty() && Tag().empty())
            SetTag(HP.Tag, HP.TagHash);
        TagType = HP.TagType;
        ParseAttributes(HP);
        if (HP.TagClosed)
            return nullptr;
    }
    const TTagInfo self = TagInfoOf(this);
    TCellSearch cells;
    THtmlNode* R;
    // A child reads its content (the pending item first, when one is
    // pending); true when its answer R ends this node too.
    const auto readsToEnd = [&](THtmlNode* Child) {
        R = Child->InternalParse(HP);
        return EndsReader(HP, R, this);
    };

    while (HP.NextItem()) {
        if (HP.IsCloseTag) {
            if (HP.Tag == Tag()) {
                RemoveEntriesInside(HP.IncorrectStack, this);
                AfterParse();
                return nullptr;
            }
            if (THtmlNode* L = CloseWalk(HP)) {
                AfterParse();
                return L;
            }
            continue;
        }

        // Formatting cut through by a closing tag is re-opened, innermost
        // last, before anything else is read.
        if (THtmlNode* reopened = ReopenFormatting(HP)) {
            HP.RepeatCurrent = true;
            if (readsToEnd(reopened)) {
                AfterParse();
                return R;
            }
            continue;
        }

        switch (HP.TagType) {
        case TT::htIdent: {
            if (HP.Tag.empty())
                break;
            const TTagInfo item = detail::kTagTable.Find(HP.Tag, HP.TagHash);
            if (item.In(detail::tsVoid))
                HP.TagClosed = true;
            else {
                // A node made or kept here reads the item, or R must end.
                if (THtmlNode* reader = StartTagReader(HP, item, self, cells, R)) {
                    HP.RepeatCurrent = true;
                    if (readsToEnd(reader)) {
                        AfterParse();
                        return R;
                    }
                    continue;
                }
                if (!R && HP.FStackLevel > kMaxStackLevel)
                    R = Parent();
                if (R) {
                    HP.RepeatCurrent = true;
                    return R;
                }
            }
            TQzNodeClass cls = GetElementClass(HP.Tag, HP.GlobalRoot);
            if (!cls)
                break;
            TQzNode* c = NewStartTagChild(HP, self, cls);
            if (!c)
                break;
            c->SetTag(HP.Tag, HP.TagHash);
            THtmlNode* child = AsHtml(c);
            if (!child) {
                c->TagType = HP.TagType;
                break;
            }
            if (readsToEnd(child)) {
                AfterParse();
                return R;
            }
            break;
        }
        case TT::htString:
            // Copied at its length: the parser's buffer goes back to the
            // tokenizer, which reads the next text into it without growing.
            if (TQzNode* c = CreateChild(GetElementClass(u"", HP.GlobalRoot)))
                c->SetContent(HP.Value);
            break;
        case TT::htScript:
        case TT::htStyle: AddRawBodyChild(HP); break;
        case TT::htComment:
        case TT::htDirective:
        case TT::htCData: AddMarkupChild(HP); break;
        default: break; // declarations such as <!DOCTYPE html>
        }
    }
    AfterParse();
    return nullptr;
}

// The next entry of the formatting to re-open, made a new child of this
// node; nil when there is none. An element is re-opened only where its start
// tag would nest: where the rules would end this node for it (a row, the
// head, an open "a"), the entry is dropped, since the tree would otherwise
// hold a nesting that reading it back as text does not build.
THtmlNode* THtmlNode::ReopenFormatting(THtmlParser& HP)
{
    TQzObjectList& stack = HP.IncorrectStack;
    if (stack.Count() == 0)
        return nullptr;
    if (HP.FStackLevel > kMaxStackLevel)
        stack.Clear();
    THtmlNode* reopened = nullptr;
    while (!reopened && stack.Count() > 0) {
        TQzNode* e = Entry(stack, stack.Count() - 1);
        stack.Delete(stack.Count() - 1);
        if (FindParentForTag(e->Tag(), HP.Root))
            continue;
        if ((reopened = NewChild(this, e->Tag(), HP.GlobalRoot)))
            reopened->CopyAttributesFrom(e);
    }
    return reopened;
}

namespace {

// FindParentForTag from the node `me` for a tag whose table entry the
// caller looked up already: the start-tag reader has it from the item's hash.
THtmlNode* ParentForTag(THtmlNode* me, TTagInfo tag, plat::StringView Tag, THtmlNode* Root)
{
    const TTagInfo self = TagInfoOf(me);
    const auto is = [](THtmlTag a) { return [a](TTagInfo t) { return t.Is(a); }; };
    TQzNode* r = nullptr;
    if (self.Is(THtmlTag::Tr) && !tag.In(detail::tsRowContent))
        r = Nearest(me, Root, false, is(THtmlTag::Table));
    else if (tag.IsAny(THtmlTag::Thead, THtmlTag::Tbody))
        r = OpenChildOfNearest(me, Root, is(THtmlTag::Table));
    else if (tag.Is(THtmlTag::Tr)) {
        const auto section
            = [](TTagInfo t) { return t.IsAny(THtmlTag::Thead, THtmlTag::Tbody, THtmlTag::Tfoot, THtmlTag::Table); };
        r = OpenChildOfNearest(me, Root, section);
        if (!r && !section(self))
            r = Nearest(me, Root, false, is(THtmlTag::Tr));
    } else if (tag.IsAny(THtmlTag::Td, THtmlTag::Th))
        r = OpenChildOfNearest(me, Root, is(THtmlTag::Tr));
    else if (tag.Is(THtmlTag::Table) && self.Is(THtmlTag::Table))
        return me;
    else if (!Tag.empty() && Tag[0] == u't')
        return nullptr;
    else if (tag.Is(THtmlTag::Li))
        r = OpenChildOfNearest(me, Root, [](TTagInfo t) { return t.IsAny(THtmlTag::Ul, THtmlTag::Ol); });
    else if (tag.Is(THtmlTag::Dt))
        r = OpenChildOfNearest(me, Root, is(THtmlTag::Dl));
    else if (tag.Is(THtmlTag::Dd)) {
        r = OpenChildOfNearest(me, Root, is(THtmlTag::Dl));
        if (!r)
            r = Nearest(me, Root, true, is(THtmlTag::Dd));
    } else if (tag.Is(THtmlTag::Body))
        r = Nearest(me, Root, true, is(THtmlTag::Head));
    else if (tag.Is(THtmlTag::A))
        r = Nearest(me, Root, true, is(THtmlTag::A));
    else if (self.Is(THtmlTag::Head) && !tag.In(detail::tsHeadTag))
        return me;
    else if (tag.In(detail::tsParagraphClosing))
        r = Nearest(me, Root, true, is(THtmlTag::P));
    return AsHtml(r);
}

} // namespace

// The fixed rules for a start tag that is not void: the node made or kept
// here that reads it (a row for a cell, a row and cell for a paragraph in a
// table, a row's last cell), or else R, the node that must end so that an
// ancestor reads the tag (nil: the tag belongs here).
THtmlNode* THtmlNode::StartTagReader(
    THtmlParser& HP, const TTagInfo& Item, const TTagInfo& Self, TCellSearch& Cells, THtmlNode*& R)
{
    const bool tableSection = Self.IsAny(THtmlTag::Table, THtmlTag::Thead, THtmlTag::Tbody);
    R = nullptr;
    if (tableSection && Item.IsAny(THtmlTag::Td, THtmlTag::Th))
        return NewChild(this, u"tr", HP.GlobalRoot);
    if (tableSection && Item.Is(THtmlTag::P)) {
        // At the limit the new cell could not take the paragraph and would
        // hand it back to this node again and again.
        if (HP.FStackLevel < kMaxStackLevel) {
            if (THtmlNode* row = NewChild(this, u"tr", HP.GlobalRoot))
                return NewChild(row, u"td", HP.GlobalRoot);
        } else
            R = Parent();
        return nullptr;
    }
    if (Item.Is(THtmlTag::Td))
        R = AsHtml(OpenChildOfNearest(this, HP.Root, [](TTagInfo t) { return t.Is(THtmlTag::Tr); }));
    else if (Item.Is(THtmlTag::Tr) && Self.Is(THtmlTag::Tr))
        R = AsHtml(Nearest(this, HP.Root, false, [](TTagInfo t) { return t.Is(THtmlTag::Tr); }));
    else if (Self.Is(THtmlTag::Tr) && Item.IsAny(THtmlTag::P, THtmlTag::Span, THtmlTag::Ul, THtmlTag::Div))
        return AsHtml(LastCell(this, Cells));
    else
        R = ParentForTag(this, Item, HP.Tag, HP.Root);
    return nullptr;
}

// The child for a start tag. A void or self-closed element inside a table
// body is placed before the table; a body outside a table keeps it. When
// that table stands in a table body itself, the element goes before the
// outer table (and so on), where reading the tree again leaves it.
TQzNode* THtmlNode::NewStartTagChild(THtmlParser& HP, const TTagInfo& Self, TQzNodeClass Class)
{
    if (HP.TagClosed && Self.Is(THtmlTag::Tbody) && FParent && TagInfoOf(FParent).Is(THtmlTag::Table)
        && FParent->Parent() && HP.Tag != u"tr") {
        TQzNode* host = FParent->Parent();
        while (host != HP.Root && TagInfoOf(host).Is(THtmlTag::Tbody) && host->Parent()
            && TagInfoOf(host->Parent()).Is(THtmlTag::Table) && host->Parent()->Parent())
            host = host->Parent()->Parent();
        TQzNode* c = host->CreateChild(Class);
        TQzNodeList& list = host->Nodes();
        if (c && list.Count() >= 2)
            list.Move(list.Count() - 1, list.Count() - 2);
        return c;
    }
    return CreateChild(Class);
}

// A script or style element, complete in its item.
void THtmlNode::AddRawBodyChild(THtmlParser& HP)
{
    plat::String tag = HP.Tag;
    if (tag.empty())
        tag = HP.TagType == TT::htScript ? u"script" : u"style";
    if (TQzNode* c = CreateChild(GetElementClass(tag, HP.GlobalRoot))) {
        c->SetTag(std::move(tag));
        c->TagType = HP.TagType;
        c->FContent = HP.Value;
        if (THtmlNode* h = AsHtml(c))
            h->ParseAttributes(HP);
    }
}

// A comment ("!"), processing instruction ("?") or CDATA section (no tag).
void THtmlNode::AddMarkupChild(THtmlParser& HP)
{
    if (TQzNode* c = CreateChild(GetElementClass(u"!", HP.GlobalRoot))) {
        c->TagType = HP.TagType;
        c->FContent = HP.Value;
        if (HP.TagType != TT::htCData) {
            c->SetTag(HP.TagType == TT::htComment ? u"!" : u"?");
            if (THtmlNode* h = AsHtml(c))
                h->ParseAttributes(HP);
        }
    }
}

// A closing tag that is not this node's own: the open element it closes,
// found by walking up from this node (past the parser's Root too), or nil
// when it closes nothing and is ignored. Inline formatting passed on the
// way is kept to be re-opened.
THtmlNode* THtmlNode::CloseWalk(THtmlParser& HP)
{
    const plat::String& tag = HP.Tag;
    const TTagInfo closing = TagInfoOf(tag);
    TQzObjectList& stack = HP.IncorrectStack;
    if (stack.Count() > 0)
        KeepEntries(stack, [&](int i) { return Entry(stack, i)->Tag() != tag; });
    const int mark = stack.Count();
    const bool rowPart = closing.IsAny(THtmlTag::Tr, THtmlTag::Td, THtmlTag::Th, THtmlTag::P);
    const bool tablePart = closing.IsAny(THtmlTag::Table, THtmlTag::Tr, THtmlTag::Td, THtmlTag::Th);
    for (TQzNode* L = this; L;) {
        TTagInfo t = TagInfoOf(L);
        if (rowPart && t.Is(THtmlTag::Table))
            break;
        if (!tablePart && t.IsAny(THtmlTag::Table, THtmlTag::Tr, THtmlTag::Td, THtmlTag::Th))
            break;
        if ((closing.Is(THtmlTag::Span) && t.Is(THtmlTag::Div)) || t.IsAny(THtmlTag::Body, THtmlTag::Html))
            break;
        if (closing.Is(THtmlTag::Table)) {
            if (t.Is(THtmlTag::Tr) && L->Parent()) {
                L = L->Parent();
                t = TagInfoOf(L);
            }
            if (t.Is(THtmlTag::Tbody) && L->Parent())
                L = L->Parent();
        }
        if (L->Tag() == tag)
            if (THtmlNode* found = AsHtml(L))
                return found;
        if (t.In(detail::tsReopen))
            stack.Add(L);
        L = L->Parent();
    }
    stack.SetCount(mark);
    return nullptr;
}

THtmlNode* THtmlNode::FindParentForTag(plat::StringView Tag, THtmlNode* Root)
{
    return ParentForTag(this, TagInfoOf(Tag), Tag, Root);
}

void THtmlNode::ParseAttributes(THtmlParser& HP)
{
    // A list the parser emptied for reuse holds nothing for this node. The
    // entries move into a list of their own size: the parser's list keeps
    // its room for the tags to come.
    if (HP.Attributes && HP.Attributes->Count() > 0) {
        FAttributes = HP.TakeAttributes();
        FAttributes->SetOwner(this);
    }
}

void THtmlNode::ParseAttributes(plat::StringView s)
{
    plat::String text = u"<x ";
    text += s;
    text += u"/>";
    THtmlParser hp(std::move(text), false);
    if (hp.NextItem())
        ParseAttributes(hp);
}

void THtmlNode::Parse(const plat::String& html)
{
    if (FNodes)
        FNodes->Clear();
    const TBlockPool::TScope pooled = TBlockPool::TScope::ForText(html.size());
    THtmlParser hp(TBorrowedText { html }, false);
    hp.GlobalRoot = AsHtml(Root());
    InternalParse(hp);
    if (!FParent && !NodebyName(u"body") && !NodebyName(u"html"))
        SetTag(u"body");
}

THtmlNode* THtmlNode::AddScratchChild()
{
    TQzNode* c = AddChild(GetElementClass(u"div", nullptr));
    if (THtmlNode* h = AsHtml(c))
        return h;
    if (c)
        DeleteChild(c);
    auto* h = new THtmlNode;
    Nodes().Add(h);
    h->SetParent(this);
    return h;
}

THtmlNode* THtmlNode::AddHTML(const plat::String& html)
{
    // Read as Parse reads (no item first, tags lower-cased), but with the
    // rules confined to the new nodes as in SetInnerHTML: otherwise an item
    // that they send to this node or an ancestor (an item added to a list, a
    // cell added to a row) would end the reading and lose the text.
    THtmlNode* scratch = AddScratchChild();
    try {
        const TBlockPool::TScope pooled = TBlockPool::TScope::ForText(html.size());
        THtmlParser hp(TBorrowedText { html }, false);
        hp.Root = scratch;
        hp.GlobalRoot = AsHtml(Root());
        scratch->InternalParse(hp);
    } catch (...) {
        DeleteChild(scratch);
        throw;
    }
    THtmlNode* first = scratch->Count() > 0 ? scratch->GetNode(0) : nullptr;
    scratch->MoveChildrentoParent(true);
    DeleteChild(scratch);
    return first;
}

void THtmlNode::SetInnerHTML(const plat::String& s)
{
    if (FNodes)
        FNodes->Clear();
    THtmlNode* scratch = AddScratchChild();
    THtmlNode* root = AsHtml(Root());
    plat::String text;
    text.reserve(s.size() + 11);
    text += u"<div>";
    text += s;
    text += u"</div>";
    try {
        const TBlockPool::TScope pooled = TBlockPool::TScope::ForText(text.size());
        THtmlParser hp(std::move(text), false);
        hp.Root = scratch;
        hp.GlobalRoot = root;
        hp.SetCaseSensitive(!(root ? root->IgnoreTagCase() : true));
        if (hp.NextItem())
            scratch->InternalParse(hp);
    } catch (...) {
        DeleteChild(scratch);
        throw;
    }
    scratch->MoveChildrentoParent(true);
    DeleteChild(scratch);
}

void THtmlNode::SetOuterHTML(const plat::String& s)
{
    if (FNodes)
        FNodes->Clear();
    FAttributes.reset();
    const TBlockPool::TScope pooled = TBlockPool::TScope::ForText(s.size());
    THtmlParser hp(s, false);
    hp.Root = this;
    hp.GlobalRoot = AsHtml(Root());
    if (!hp.NextItem())
        return;
    while (hp.TagType == TT::htCustom)
        if (!hp.NextItem())
            return;
    if ((hp.TagType == TT::htSpace || hp.TagType == TT::htString) && plat::Trim(hp.Value).empty())
        if (!hp.NextItem())
            return;
    SetTag(plat::String());
    // A script or style element is complete in its first item: its body
    // would otherwise be lost.
    if (hp.TagType == TT::htScript || hp.TagType == TT::htStyle)
        FContent = hp.Value;
    InternalParse(hp);
}

void THtmlNode::ReDecodeTree(THtmlNode& Root, const THtmlParser& HP)
{
    plat::String s;
    const auto reDecode = [&](TQzNode* n) {
        if (HP.ReDecodeTextTo(n->Content(), s))
            n->SetContent(std::move(s));
        // A changed value goes through the element's own setter: an element
        // already closed has read its classes and style from the old text.
        if (TQzAttributes* a = n->Attributes())
            for (int i = 0; i < a->Count(); ++i)
                if (HP.ReDecodeTextTo(a->GetValue(i), s) && s != a->GetValue(i)) {
                    const plat::String name(a->GetItem(i).Name.View());
                    n->SetAttribute(name, s);
                    a = n->Attributes();
                    if (!a)
                        break;
                }
        return TQzWalkStep::Descend;
    };
    reDecode(&Root);
    WalkBelow(&Root, reDecode);
}

} // namespace qz

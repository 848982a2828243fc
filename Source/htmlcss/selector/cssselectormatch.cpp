// Matching selectors against element nodes.

#include <algorithm>
#include <array>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "htmlcss/selector/cssselector.h"
#include "htmlpars/tree/treeedits.h"
#include "qzdictionary/stringhash.h"
#include "qzutils/strutils.h"

namespace qz {

namespace {

// Position among the parent's element children, from 1, counting at most
// Limit siblings (the answer is then Limit + 1).
int ElementPosition(const TQzNode* N, int Limit)
{
    const TQzNode* parent = N->Parent();
    int pos = 1;
    for (const TQzNode* s = parent && parent->Count() > 0 ? parent->ChildNodeList()->GetNode(0) : nullptr;
         s && s != N && pos != Limit + 1; s = s->NextSibling())
        if (IsCSSElement(s))
            ++pos;
    return pos;
}

// A small fixed position is settled by the first Nth siblings; odd, even
// and far positions take the place the node list keeps counted for all
// its children at once.
bool NthChildHolds(int32_t Nth, const TQzNode* N)
{
    constexpr int32_t kWalkedPositions = 16;
    switch (Nth) {
    case -1: return (N->ElementIndex() + 1) % 2 == 1;
    case -2: return (N->ElementIndex() + 1) % 2 == 0;
    default:
        if (Nth <= 0)
            return false;
        return Nth <= kWalkedPositions ? ElementPosition(N, Nth) == Nth : N->ElementIndex() + 1 == Nth;
    }
}

bool NthHolds(int32_t Nth, int Position)
{
    switch (Nth) {
    case -1: return Position % 2 == 1;
    case -2: return Position % 2 == 0;
    default: return Position == Nth;
    }
}

// The places of one child list counted from its end, by element place
// (ElementIndex): the later siblings of the same tag. Counted in one pass
// for all children, like the places from the start, and good while the
// list keeps the stamp they were counted at: the stamp moves with every
// insert, removal, move and change of a child's tag.
struct TPlacesFromEnd {
    const TQzNodeList* List = nullptr;
    uint64_t Stamp = 0;
    std::vector<int32_t> TypeAfter;
};

// A few lists at a time: a style pass finishes one list's children before
// the next list's, but their children's lists come in between. A new list
// takes the slot of the shortest: the long list of a flat page stays
// counted while the short lists of its children's subtrees come and go.
// Any slot is only compared, by list and stamp, never trusted.
constexpr int kPlacesFromEndSlots = 8;

const TPlacesFromEnd& PlacesFromEnd(const TQzNodeList& List)
{
    thread_local std::array<TPlacesFromEnd, kPlacesFromEndSlots> slots;
    TPlacesFromEnd* victim = &slots[0];
    for (TPlacesFromEnd& p : slots) {
        if (p.List == &List && p.Stamp == List.Stamp())
            return p;
        // The list's own slot, counted before an edit, goes first.
        if (victim->List != &List
            && (p.List == &List || !p.List || (victim->List && p.TypeAfter.size() < victim->TypeAfter.size())))
            victim = &p;
    }
    TPlacesFromEnd& p = *victim;
    p.List = &List;
    p.Stamp = List.Stamp();
    p.TypeAfter.clear();
    std::unordered_map<plat::StringView, int32_t> later;
    for (int i = List.Count() - 1; i >= 0; --i)
        if (const TQzNode* s = List.GetNode(i); s && IsCSSElement(s))
            p.TypeAfter.push_back(later[plat::StringView(s->Tag())]++);
    std::reverse(p.TypeAfter.begin(), p.TypeAfter.end());
    return p;
}

// Of an element: its later element siblings, and those of its own tag.
// An element without a parent list has none.
struct TPlaceFromEnd {
    int32_t Elements = 0;
    int32_t Type = 0;
};

TPlaceFromEnd PlaceFromEnd(const TQzNode& N)
{
    const TQzNode* parent = N.Parent();
    const TQzNodeList* list = parent ? parent->ChildNodeList() : nullptr;
    if (!list || !IsCSSElement(&N))
        return {};
    const TPlacesFromEnd& p = PlacesFromEnd(*list);
    const int32_t place = N.ElementIndex();
    const int32_t count = int32_t(p.TypeAfter.size());
    if (place >= count)
        return {};
    return { count - 1 - place, p.TypeAfter[size_t(place)] };
}

// The places counted from the tree that the compound asks for hold.
bool CountedPlacesHold(const TCSSSelector& S, const TCSSMatchNode& Node)
{
    const TCSSPseudo counted = S.PseudoClasses * CSSCountedPseudoClasses;
    if (counted.Contains(pcNthChild) && !NthChildHolds(S.Nth(pcNthChild), &Node))
        return false;
    if (counted.Contains(pcNthOfType) && !NthHolds(S.Nth(pcNthOfType), Node.TagIndex() + 1))
        return false;
    if ((counted - TCSSPseudo { pcNthChild, pcNthOfType }).Empty())
        return true;
    const TPlaceFromEnd fromEnd = PlaceFromEnd(Node);
    if (counted.Contains(pcLastOfType) && fromEnd.Type != 0)
        return false;
    if (counted.Contains(pcNthLastChild) && !NthHolds(S.Nth(pcNthLastChild), fromEnd.Elements + 1))
        return false;
    return !counted.Contains(pcNthLastOfType) || NthHolds(S.Nth(pcNthLastOfType), fromEnd.Type + 1);
}

// " " + Word + " " occurs in " " + List + " ".
bool HasWord(plat::StringView List, plat::StringView Word)
{
    if (Word.empty())
        return false;
    for (size_t at = List.find(Word); at != plat::StringView::npos; at = List.find(Word, at + 1)) {
        const size_t end = at + Word.size();
        if ((at == 0 || List[at - 1] == u' ') && (end == List.size() || List[end] == u' '))
            return true;
    }
    return false;
}

bool ConditionHolds(const TCSSCondition& C, const TQzAttributes* Attributes)
{
    int index = 0;
    if (!Attributes || !Attributes->Find(C.Name, index))
        return C.Operator == coNotEqual;
    const plat::String& v = Attributes->GetValue(index);
    const plat::StringView want = C.Value;
    switch (C.Operator) {
    case coExists: return true;
    case coEquals: return v == want;
    case coPrefix: return !want.empty() && StrStartsWith(v, want);
    // An empty suffix or substring, like an empty prefix, selects nothing.
    case coSuffix: return !want.empty() && StrEndsWith(v, want);
    case coSubstring: return !want.empty() && v.find(want) != plat::String::npos;
    case coWord: return HasWord(v, want);
    case coLangPrefix: return v == want || (v.size() > want.size() && v.starts_with(want) && v[want.size()] == u'-');
    case coNotEqual: return v != want;
    }
    return false;
}

} // namespace

TCSSAncestorKeys TCSSAncestorFilter::KeysOf(const TCSSSelector& S)
{
    // By kind: ids, classes, element names. An element name such as "div"
    // or "body" is on most elements' way up; ids and classes seldom are.
    std::array<std::vector<uint32_t>, 3> kinds;
    for (const TCSSSelector* c = &S; c->Left; c = c->Left.get()) {
        if (c->Combinator != ccDescendant && c->Combinator != ccChild)
            continue;
        const TCSSSelector& above = *c->Left;
        if (!above.ID.empty())
            kinds[0].push_back(IdKey(RSHash(above.ID.View())));
        for (const TCSSSelectorClass& k : above.Classes)
            kinds[1].push_back(ClassKey(k.hash));
        if (!above.Universal && !above.Tag.empty())
            kinds[2].push_back(TagKey(RSHash(above.Tag.View())));
    }
    TCSSAncestorKeys keys;
    for (const std::vector<uint32_t>& kind : kinds)
        for (const uint32_t k : kind)
            if (keys.Count < TCSSAncestorKeys::kMax
                && std::find(keys.Keys, keys.Keys + keys.Count, k) == keys.Keys + keys.Count)
                keys.Keys[keys.Count++] = k;
    return keys;
}

void TCSSAncestorFilter::AddNode(const TCSSMatchNode& N)
{
    Add(TagKey(N.TagHash()));
    for (const TCSSClassRec& c : N.ClassHashes())
        Add(ClassKey(c.hash));
    if (N.Attributes() && N.Attributes()->Count() > 0)
        if (const plat::String& id = N.Id(); !id.empty())
            Add(IdKey(RSHash(id)));
}

namespace {

// The filters of the last chain of match nodes asked for, one per depth
// (the filter at depth d holds the nodes from the root to depth d), so
// that the children of one element, and the next element down, start
// from what their parent's chain gave. Kept while no tree changes: the
// same nodes at the same places then have the same tags, ids and classes.
struct TFilterChain {
    static constexpr int kDepth = 48;
    uint64_t Edits = 0;
    int Depth = 0;
    const TCSSMatchNode* Nodes[kDepth] = {};
    TCSSAncestorFilter Filters[kDepth];
};

} // namespace

void TCSSAncestorFilter::FillFrom(const TCSSMatchNode& E)
{
    thread_local TFilterChain chain;
    const uint64_t edits = TreeEditCount();
    // A child of the chain's last node, as the style pass meets siblings
    // and children one after another: with no tree changed since, that
    // node's ancestors are the chain's, and no walk up is needed.
    if (chain.Edits == edits && chain.Depth > 0 && E.Parent())
        if (const TCSSMatchNode* m = AsCSSMatchNode(E.Parent()); m && chain.Nodes[chain.Depth - 1] == m) {
            *this = chain.Filters[chain.Depth - 1];
            return;
        }
    // The nodes TestElement walks: parents, and only match nodes can match.
    const TCSSMatchNode* up[TFilterChain::kDepth];
    int depth = 0;
    bool deep = false;
    for (const TQzNode* p = E.Parent(); p; p = p->Parent())
        if (const TCSSMatchNode* m = AsCSSMatchNode(p)) {
            if (depth == TFilterChain::kDepth) {
                deep = true;
                break;
            }
            up[depth++] = m;
        }
    if (deep) {
        *this = TCSSAncestorFilter();
        for (const TQzNode* p = E.Parent(); p; p = p->Parent())
            if (const TCSSMatchNode* m = AsCSSMatchNode(p))
                AddNode(*m);
        return;
    }
    if (chain.Edits != edits) {
        chain.Edits = edits;
        chain.Depth = 0;
    }
    // up[] runs from the parent to the root: depth d is up[depth - 1 - d].
    int same = 0;
    while (same < chain.Depth && same < depth && chain.Nodes[same] == up[depth - 1 - same])
        ++same;
    for (int d = same; d < depth; ++d) {
        chain.Nodes[d] = up[depth - 1 - d];
        chain.Filters[d] = d > 0 ? chain.Filters[d - 1] : TCSSAncestorFilter();
        chain.Filters[d].AddNode(*chain.Nodes[d]);
    }
    chain.Depth = depth;
    *this = depth > 0 ? chain.Filters[depth - 1] : TCSSAncestorFilter();
}

bool TCSSSelector::TagMatches(const TCSSMatchNode& Node) const
{
    return Universal || Tag.empty() || Tag.View() == Node.Tag();
}

bool TCSSSelector::IDMatches(const TCSSMatchNode& Node) const
{
    return ID.empty() || Node.HasAttributeValue(u"id", ID.View());
}

bool TCSSSelector::ClassesMatch(const TCSSMatchNode& Node) const
{
    if (Classes.empty())
        return true;
    const TClassesArray& have = Node.ClassHashes();
    if (have.size() < Classes.size())
        return false;
    if (have.size() == 1)
        return Classes[0] == have[0];
    for (const TCSSSelectorClass& c : Classes)
        if (std::find(have.begin(), have.end(), c) == have.end())
            return false;
    return true;
}

bool TCSSSelector::PseudoClassesMatch(const TCSSMatchNode& Node, TCSSPseudo State) const
{
    // The states first: they cost nothing, the places a count.
    if ((PseudoClasses * CSSCountedPseudoClasses).Empty())
        return PseudoClasses.SubsetOf(State);
    return (PseudoClasses - CSSCountedPseudoClasses).SubsetOf(State) && CountedPlacesHold(*this, Node);
}

bool TCSSSelector::ConditionsMatch(const TCSSMatchNode& Node) const
{
    // A node without an attribute list has every attribute absent.
    const TQzAttributes* attributes = Node.Attributes();
    for (const TCSSCondition& c : Conditions())
        if (!ConditionHolds(c, attributes))
            return false;
    return true;
}

bool TCSSSelector::GeneralTest(const TCSSMatchNode& Node, TCSSPseudo State) const
{
    return TagMatches(Node) && IDMatches(Node) && ClassesMatch(Node) && PseudoClassesMatch(Node, State)
        && (!FRare || FRare->AttrText.empty() || ConditionsMatch(Node));
}

// Kept out of MatchCompound, whose common case (no pseudo-class, no
// negation) then saves no registers on its way to the test.
[[gnu::noinline]] bool TCSSSelector::NegationPasses(const TCSSMatchNode& Node, TCSSPseudo State) const
{
    for (const auto& n : Nots())
        if (n->GeneralTest(Node, State))
            return true;
    return false;
}

bool TCSSSelector::MatchCompound(const TCSSMatchNode& Node, TCSSPseudo Pseudo, bool TagKnown) const
{
    // Without pseudo-classes no test reads the states, so the element need
    // not be asked for them unless a negation is.
    if (PseudoClasses.Empty() && (!FRare || FRare->Nots.empty())) {
        // Most compounds of a tag bucket are the bare tag.
        if (TagKnown) {
            if (FTest == &TCSSSelector::TestTag)
                return true;
            if (FTest == &TCSSSelector::TestTagClasses)
                return ClassesMatch(Node);
        }
        return Test(Node, Pseudo);
    }
    const TCSSPseudo state = Node.CurrentPC() + Pseudo;
    return Test(Node, state) && !NegationPasses(Node, state);
}

namespace {

// One compound of a chain being matched: the candidate it is tried on
// and the node whose relation the candidates come from.
struct TFrame {
    const TCSSSelector* C;
    const TQzNode* N;
    const TQzNode* Origin;
    TCSSCombinator Rel;
    // Of a sibling candidate: its index among the origin's siblings.
    int Index;
    // Of a general-sibling candidate taken from a memo: the memo's slot and
    // the candidate's place in its list of matches; Memo is -1 otherwise.
    int Memo = -1;
    int At = 0;
};

// The nearest element before sibling Index of Parent's children, and its
// index; nil when there is none.
const TQzNode* ElementBefore(const TQzNode* Parent, int& Index)
{
    while (Index-- > 0)
        if (const TQzNode* s = Parent->ChildNodeList()->GetNode(Index); IsCSSElement(s))
            return s;
    return nullptr;
}

// The index of N among its parent's children. The style pass asks for
// sibling after sibling of one list, with the subtrees of each styled in
// between, so the list's own hint (one for all lists) is mostly spent on
// other lists by then: this one remembers the last origin's place, and the
// next origin is found a few entries on instead of by a search from the
// first child of a long list. The hint is only compared, never trusted.
int SiblingIndex(const TQzNode* N)
{
    thread_local const TQzNodeList* lastList = nullptr;
    thread_local int lastIndex = 0;
    const TQzNodeList* list = N->Parent()->ChildNodeList();
    if (list && list == lastList) {
        const int n = list->Count();
        for (int i = std::max(0, lastIndex - 1), end = std::min(n, lastIndex + 5); i < end; ++i)
            if (list->GetNode(i) == N) {
                lastIndex = i;
                return i;
            }
    }
    const int i = N->NodeIndex();
    if (i >= 0) {
        lastList = list;
        lastIndex = i;
    }
    return i;
}

// Sibling candidates are tried from the origin backwards, nearest first:
// a chain like "h2 ~ p" then stops at the closest heading instead of
// walking every sibling from the first one for each paragraph. Which
// candidate succeeds does not change the answer, only how soon it comes.
const TQzNode* FirstCandidate(const TQzNode* Origin, TCSSCombinator Rel, int& Index)
{
    switch (Rel) {
    case ccDescendant:
    case ccChild: return Origin->Parent();
    case ccAdjacentSibling:
    case ccGeneralSibling: {
        const TQzNode* parent = Origin->Parent();
        Index = parent ? SiblingIndex(Origin) : 0;
        return parent ? ElementBefore(parent, Index) : nullptr;
    }
    }
    return nullptr;
}

// The siblings of one child list that a compound to the left of a "~"
// matches, by index, from the first child up to Scanned. A paragraph far
// below its heading (or under none) would otherwise walk back through
// every sibling before it, once per paragraph: quadratic in a flat list.
// Filled as later siblings ask, and kept while no tree changes and no
// compound is freed; only compounds whose answer reads the tree alone (no
// element state, which moves without a tree edit) are kept.
struct TSiblingMemo {
    const TQzNodeList* List = nullptr;
    const TCSSSelector* Compound = nullptr;
    uint64_t Edits = 0;
    uint64_t Freed = 0;
    int Scanned = 0;
    std::vector<int> Found;
};

// A few lists at a time: a style pass goes through one long list after
// another, and the rules' "~" compounds on it are few.
constexpr int kSiblingMemos = 8;
// Shorter lists are walked: the walk costs less than keeping their matches.
constexpr int kMemoFromCount = 32;

struct TSiblingMemos {
    std::array<TSiblingMemo, kSiblingMemos> Slots;
    int Next = 0;
};

TSiblingMemos& SiblingMemos()
{
    thread_local TSiblingMemos memos;
    return memos;
}

bool ReadsTreeOnly(const TCSSSelector& C)
{
    if (!C.PseudoClasses.SubsetOf(CSSCountedPseudoClasses))
        return false;
    for (const auto& n : C.Nots())
        if (!n->PseudoClasses.SubsetOf(CSSCountedPseudoClasses))
            return false;
    return true;
}

// The compound's own test and negations, as matching runs them; a
// compound that reads no state answers the same in every state and for
// every pseudo-element.
bool TreeOnlyMatch(const TCSSSelector& C, const TCSSMatchNode& Node)
{
    if (!C.Test(Node, {}))
        return false;
    for (const auto& n : C.Nots())
        if (n->GeneralTest(Node, {}))
            return false;
    return true;
}

bool MemoHolds(const TSiblingMemo& M, const TQzNodeList* List, const TCSSSelector* Compound)
{
    return M.List == List && M.Compound == Compound && M.Edits == TreeEditCount()
        && M.Freed == TCSSSelector::FreedCount();
}

// The slot of the memo of Compound over List, with every sibling before
// index Before scanned; -1 when the list is too short to keep one.
int SiblingMemoFor(const TQzNodeList* List, const TCSSSelector& Compound, int Before)
{
    if (!List || List->Count() < kMemoFromCount || !ReadsTreeOnly(Compound))
        return -1;
    TSiblingMemos& memos = SiblingMemos();
    int slot = -1;
    for (int i = 0; i < kSiblingMemos && slot < 0; ++i)
        if (MemoHolds(memos.Slots[size_t(i)], List, &Compound))
            slot = i;
    if (slot < 0) {
        slot = memos.Next;
        memos.Next = (memos.Next + 1) % kSiblingMemos;
        TSiblingMemo& m = memos.Slots[size_t(slot)];
        m.List = List;
        m.Compound = &Compound;
        m.Edits = TreeEditCount();
        m.Freed = TCSSSelector::FreedCount();
        m.Scanned = 0;
        m.Found.clear();
    }
    TSiblingMemo& m = memos.Slots[size_t(slot)];
    for (; m.Scanned < Before; ++m.Scanned) {
        const TQzNode* s = List->GetNode(m.Scanned);
        if (const TCSSMatchNode* e = AsCSSMatchNode(s); e && IsCSSElement(s) && TreeOnlyMatch(Compound, *e))
            m.Found.push_back(m.Scanned);
    }
    return slot;
}

// The memo's nearest match before index Before, as a candidate of F.
const TQzNode* MemoCandidateBefore(TFrame& F, const TSiblingMemo& M, int Before)
{
    const auto at = std::lower_bound(M.Found.begin(), M.Found.end(), Before);
    if (at == M.Found.begin())
        return nullptr;
    F.At = int(at - M.Found.begin()) - 1;
    F.Index = M.Found[size_t(F.At)];
    return M.List->GetNode(F.Index);
}

// The frame that tries the candidates of compound C from Origin: for a
// "~" over a long list, only the siblings C matches, nearest first, so
// the backtracking sees the same candidates a walk would have kept.
TFrame FirstFrame(const TCSSSelector* C, const TQzNode* Origin, TCSSCombinator Rel)
{
    TFrame f { C, nullptr, Origin, Rel, 0 };
    if (Rel == ccGeneralSibling)
        if (const TQzNode* parent = Origin->Parent()) {
            const TQzNodeList* list = parent->ChildNodeList();
            const int index = SiblingIndex(Origin);
            if (const int slot = index >= 0 ? SiblingMemoFor(list, *C, index) : -1; slot >= 0) {
                f.Memo = slot;
                f.N = MemoCandidateBefore(f, SiblingMemos().Slots[size_t(slot)], index);
                return f;
            }
        }
    f.N = FirstCandidate(Origin, Rel, f.Index);
    return f;
}

// Out of line, so that the step up of a descendant chain, taken far more
// often, costs no register saves.
[[gnu::noinline]] const TQzNode* NextSiblingCandidate(TFrame& F)
{
    if (F.Memo >= 0) {
        // Another frame may have taken the slot for another list since:
        // the index still says where the walk goes on.
        const TSiblingMemo& m = SiblingMemos().Slots[size_t(F.Memo)];
        if (MemoHolds(m, F.Origin->Parent()->ChildNodeList(), F.C)) {
            if (F.At == 0)
                return nullptr;
            F.Index = m.Found[size_t(--F.At)];
            return m.List->GetNode(F.Index);
        }
        F.Memo = -1;
    }
    return ElementBefore(F.Origin->Parent(), F.Index);
}

const TQzNode* NextCandidate(TFrame& F)
{
    switch (F.Rel) {
    case ccDescendant: return F.N->Parent();
    case ccGeneralSibling: return NextSiblingCandidate(F);
    default: return nullptr;
    }
}

// The frames of one match: chains of a few compounds stay on the stack.
class TFrameStack {
public:
    bool Empty() const { return FCount == 0; }
    TFrame& Top() { return At(FCount - 1); }
    void Push(const TFrame& F)
    {
        if (FCount >= int(FInline.size()))
            FHeap.push_back(F);
        else
            FInline[size_t(FCount)] = F;
        ++FCount;
    }
    void Pop()
    {
        --FCount;
        if (FCount >= int(FInline.size()))
            FHeap.pop_back();
    }

private:
    TFrame& At(int i) { return i < int(FInline.size()) ? FInline[size_t(i)] : FHeap[size_t(i) - FInline.size()]; }
    std::array<TFrame, 8> FInline;
    std::vector<TFrame> FHeap;
    int FCount = 0;
};

} // namespace

bool TCSSSelector::TestElement(const TCSSMatchNode& E, const TCSSSelector& S, TCSSPseudo Pseudo, bool TagKnown)
{
    if (!Pseudo.SubsetOf(S.PseudoClasses) || !S.MatchCompound(E, Pseudo, TagKnown))
        return false;
    if (!S.Left)
        return true;
    // Backtracking over the candidates of each compound, leftwards. When a
    // compound found no candidate among the ancestors of a node, the
    // compound to its right need try no further candidate: those lie
    // higher up (or are siblings), and their ancestors are among the ones
    // already tried. So a descendant chain is matched in one pass up the tree.
    TFrameStack stack;
    stack.Push(FirstFrame(S.Left.get(), &E, S.Combinator));
    for (;;) {
        TFrame& f = stack.Top();
        if (!f.N) {
            const bool failsBelow = f.Rel == ccDescendant;
            stack.Pop();
            if (stack.Empty())
                return false;
            TFrame& below = stack.Top();
            below.N = failsBelow ? nullptr : NextCandidate(below);
            continue;
        }
        const TCSSMatchNode* m = AsCSSMatchNode(f.N);
        if (m && f.C->MatchCompound(*m, Pseudo)) {
            const TCSSSelector* left = f.C->Left.get();
            if (!left)
                return true;
            const TFrame next = FirstFrame(left, f.N, f.C->Combinator);
            stack.Push(next);
        } else
            f.N = NextCandidate(f);
    }
}

} // namespace qz

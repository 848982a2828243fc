// Matching selectors against element nodes.

#include <algorithm>
#include <array>
#include <iterator>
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
    // The states first: they cost nothing, the position a walk.
    if (PseudoClasses.Contains(pcNthChild))
        return (PseudoClasses - TCSSPseudo { pcNthChild }).SubsetOf(State) && NthChildHolds(Nth(), &Node);
    if (PseudoClasses.Contains(pcNthOfType))
        return (PseudoClasses - TCSSPseudo { pcNthOfType }).SubsetOf(State) && NthHolds(Nth(), Node.TagIndex() + 1);
    return PseudoClasses.SubsetOf(State);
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

bool TCSSSelector::NegationPasses(const TCSSMatchNode& Node, TCSSPseudo State) const
{
    for (const auto& n : Nots())
        if (n->GeneralTest(Node, State))
            return true;
    return false;
}

bool TCSSSelector::MatchCompound(const TCSSMatchNode& Node, TCSSPseudo Pseudo) const
{
    // Without pseudo-classes no test reads the states, so the element need
    // not be asked for them unless a negation is.
    if (PseudoClasses.Empty() && (!FRare || FRare->Nots.empty()))
        return Test(Node, Pseudo);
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

const TQzNode* NextCandidate(TFrame& F)
{
    switch (F.Rel) {
    case ccDescendant: return F.N->Parent();
    case ccGeneralSibling: return ElementBefore(F.Origin->Parent(), F.Index);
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

bool TCSSSelector::TestElement(const TCSSMatchNode& E, const TCSSSelector& S, TCSSPseudo Pseudo)
{
    if (!Pseudo.SubsetOf(S.PseudoClasses) || !S.MatchCompound(E, Pseudo))
        return false;
    if (!S.Left)
        return true;
    // Backtracking over the candidates of each compound, leftwards. When a
    // compound found no candidate among the ancestors of a node, the
    // compound to its right need try no further candidate: those lie
    // higher up (or are siblings), and their ancestors are among the ones
    // already tried. So a descendant chain is matched in one pass up the tree.
    TFrameStack stack;
    int index = 0;
    const TQzNode* first = FirstCandidate(&E, S.Combinator, index);
    stack.Push({ S.Left.get(), first, &E, S.Combinator, index });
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
            int at = 0;
            const TQzNode* candidate = FirstCandidate(f.N, f.C->Combinator, at);
            const TFrame next { left, candidate, f.N, f.C->Combinator, at };
            stack.Push(next);
        } else
            f.N = NextCandidate(f);
    }
}

} // namespace qz

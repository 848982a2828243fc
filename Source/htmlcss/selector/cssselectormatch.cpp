// Matching selectors against element nodes.

#include <array>
#include <vector>

#include "htmlcss/selector/cssselector.h"
#include "qzutils/strutils.h"

namespace qz {

namespace {

const TQzNode* FirstSibling(const TQzNode* N)
{
    const TQzNode* parent = N->Parent();
    return parent && parent->Count() > 0 ? parent->ChildNodeList()->GetNode(0) : nullptr;
}

// Position among the parent's element children, from 1; with Limit, a
// count past Limit stops the walk (the answer is then Limit + 1).
int ElementPosition(const TQzNode* N, int Limit = -1)
{
    int pos = 1;
    for (const TQzNode* s = FirstSibling(N); s && s != N && pos != Limit + 1; s = s->NextSibling())
        if (IsCSSElement(s))
            ++pos;
    return pos;
}

// A fixed position is settled by the first Nth siblings: the walk does
// not go on to the element itself.
bool NthChildHolds(int32_t Nth, const TQzNode* N)
{
    switch (Nth) {
    case -1: return ElementPosition(N) % 2 == 1;
    case -2: return ElementPosition(N) % 2 == 0;
    default: return Nth > 0 && ElementPosition(N, Nth) == Nth;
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
    case coEquals: return want.empty() || v == want;
    case coPrefix: return StrStartsWith(v, want);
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
};

const TQzNode* FirstCandidate(const TQzNode* Origin, TCSSCombinator Rel)
{
    switch (Rel) {
    case ccDescendant:
    case ccChild: return Origin->Parent();
    case ccAdjacentSibling: {
        // Backwards from the origin: the nearest element before it.
        const TQzNode* parent = Origin->Parent();
        for (int i = parent ? Origin->NodeIndex() : 0; i-- > 0;)
            if (const TQzNode* s = parent->ChildNodeList()->GetNode(i); IsCSSElement(s))
                return s;
        return nullptr;
    }
    case ccGeneralSibling:
        for (const TQzNode* s = FirstSibling(Origin); s && s != Origin; s = s->NextSibling())
            if (IsCSSElement(s))
                return s;
        return nullptr;
    }
    return nullptr;
}

const TQzNode* NextCandidate(const TFrame& F)
{
    switch (F.Rel) {
    case ccDescendant: return F.N->Parent();
    case ccGeneralSibling:
        for (const TQzNode* s = F.N->NextSibling(); s && s != F.Origin; s = s->NextSibling())
            if (IsCSSElement(s))
                return s;
        return nullptr;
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
    stack.Push({ S.Left.get(), FirstCandidate(&E, S.Combinator), &E, S.Combinator });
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
            const TFrame next { left, FirstCandidate(f.N, f.C->Combinator), f.N, f.C->Combinator };
            stack.Push(next);
        } else
            f.N = NextCandidate(f);
    }
}

} // namespace qz

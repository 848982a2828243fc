#pragma once
// Selectors: a TCSSSelector is one compound selector (element name, id,
// classes, attribute conditions, pseudo-classes, negations) linked to the
// compound on its left by a combinator. The rightmost compound stands for
// the whole selector; rules, buckets and weight lists refer to it.
//
// The parser fills the fields and calls Compile, which parses the attribute
// text into conditions and picks the cheapest test that answers like the
// general one. Change fields only before Compile.

#include <cstdint>
#include <memory>
#include <vector>

#include "htmlcss/cssforward.h"
#include "htmlcss/selector/cssmatchnode.h"
#include "htmlcss/selector/csspseudo.h"
#include "htmlcss/parse/csstoken.h"
#include "platform/object.h"
#include "platform/ustring.h"
#include "qzutils/blockpool.h"
#include "qzutils/objectlist.h"

namespace qz {

// How a compound relates to the compound on its left.
enum TCSSCombinator : uint8_t {
    ccDescendant, // blank
    ccChild, // ">"
    ccAdjacentSibling, // "+"
    ccGeneralSibling, // "~"
};

enum TCSSConditionOperator : uint8_t {
    coEquals, // [a] exists (no value), [a=v] equals
    coPrefix, // ^=
    coSuffix, // $=
    coSubstring, // *=
    coWord, // ~= a word of a blank-separated list
    coLangPrefix, // |= equal, or a prefix followed by "-"
    coNotEqual, // != (holds when the attribute is absent)
};

// One attribute condition.
struct TCSSCondition {
    plat::String Name;
    plat::String Value;
    TCSSConditionOperator Operator = coEquals;
};

// Separates the conditions of AttrText.
inline constexpr char16_t CSSConditionSeparator = u'\x01';

// The largest specificity: the top byte of a weight belongs to importance
// and to the element's own style, so that no selector can reach it.
inline constexpr int32_t CSSMaxSpecificity = 0x00FFFFFF;

class TCSSSelector : public plat::TObject {
public:
    QZ_POOLED_CLASS

    // A new compound whose Left is `ALeft` (none for the leftmost).
    explicit TCSSSelector(std::unique_ptr<TCSSSelector> ALeft = nullptr);
    // Frees Left (the whole chain, without recursion) and the negations.
    ~TCSSSelector() override;
    TCSSSelector(const TCSSSelector&) = delete;
    TCSSSelector& operator=(const TCSSSelector&) = delete;

    // The first pseudo-class added: the key of the pseudo-class bucket.
    TCSSPseudoClass FirstPseudo = pcNone;
    // Distinct pseudo-classes added, pseudo-elements included.
    int32_t PseudoCount = 0;
    TCSSCombinator Combinator = ccDescendant;
    // Lower-cased element name, or "*".
    plat::String Tag;
    // As written.
    plat::String ID;
    // The attribute conditions as read, separated by CSSConditionSeparator.
    plat::String AttrText;
    // AttrText parsed by Compile.
    std::vector<TCSSCondition> Conditions;
    // Tag is "*".
    bool Universal = false;
    TClassesArray Classes;
    TCSSPseudo PseudoClasses;
    // The argument of :nth-child / :nth-of-type: -1 odd, -2 even, else the
    // position (0 and below match nothing).
    int32_t Nth = 0;
    std::unique_ptr<TCSSSelector> Left;
    // The compounds of ":not(...)"; each is tested alone (its Left unused).
    std::vector<std::unique_ptr<TCSSSelector>> Nots;
    // The rule the selector belongs to; not owned.
    TCSSSection* Section = nullptr;
    // Set by the style sheet.
    uint32_t Weight = 0;
    uint32_t Order = 0;
    // Source range of the selector text.
    int32_t StartPos = 0;
    int32_t EndPos = 0;

    // Appends a class: `Name` trimmed and lower-cased, with its RSHash.
    void AddClass(plat::StringView Name);
    // Adds the pseudo-class of `Name` (pcUnknown for names not known) once;
    // an argument sets Nth: "odd" -1, "even" -2, another token its number
    // rounded half to even ("2n+1" reads as an identifier: 0).
    void AddPseudoClass(plat::StringView Name, const TCSSToken* Argument = nullptr);
    // Parses AttrText into Conditions and chooses the test, for this
    // compound, its negations and every compound to its left.
    void Compile();

    // 1 per element name, 16 per class, pseudo-class and attribute group,
    // 256 per id, summed over the chain; at most CSSMaxSpecificity.
    int32_t Specificity() const;

    // The selector text, compounds from left to right: "div>p.x:Hover".
    plat::String AsString() const;
    static plat::String AsString(const TCSSSelector* Selector)
    {
        return Selector ? Selector->AsString() : plat::String();
    }

    // This compound alone against Node, in the element states `State`: the
    // test chosen by Compile (the general test before).
    bool Test(const TCSSMatchNode& Node, TCSSPseudo State) const { return (this->*FTest)(Node, State); }
    // The general test, which every test chosen by Compile agrees with.
    bool GeneralTest(const TCSSMatchNode& Node, TCSSPseudo State) const;

    // The chain S matches element E for the pseudo-elements `Pseudo` (the
    // bits the style sheet's maps ask for; none for ordinary rules): S's
    // own test and negations on E, then the compounds to the left by their
    // combinators. The style sheet's TestElement is this operation.
    static bool TestElement(const TCSSMatchNode& E, const TCSSSelector& S, TCSSPseudo Pseudo);

private:
    using TTestFunc = bool (TCSSSelector::*)(const TCSSMatchNode&, TCSSPseudo) const;

    void CompileCompound();
    // A compound matches a candidate: its test and none of its negations.
    bool MatchCompound(const TCSSMatchNode& Node, TCSSPseudo Pseudo) const;
    bool NegationPasses(const TCSSMatchNode& Node, TCSSPseudo State) const;

    // The parts of the general test.
    bool TagMatches(const TCSSMatchNode& Node) const;
    bool IDMatches(const TCSSMatchNode& Node) const;
    bool ClassesMatch(const TCSSMatchNode& Node) const;
    bool PseudoClassesMatch(const TCSSMatchNode& Node, TCSSPseudo State) const;
    bool StatesMatch(TCSSPseudo State) const { return PseudoClasses.SubsetOf(State); }
    bool ConditionsMatch(const TCSSMatchNode& Node) const;

    // The tests Compile chooses from.
    bool TestTrue(const TCSSMatchNode&, TCSSPseudo) const { return true; }
    bool TestTag(const TCSSMatchNode& Node, TCSSPseudo) const { return TagMatches(Node); }
    bool TestID(const TCSSMatchNode& Node, TCSSPseudo) const { return IDMatches(Node); }
    bool TestClasses(const TCSSMatchNode& Node, TCSSPseudo) const { return ClassesMatch(Node); }
    bool TestTagClasses(const TCSSMatchNode& Node, TCSSPseudo) const { return TagMatches(Node) && ClassesMatch(Node); }
    bool TestConditions(const TCSSMatchNode& Node, TCSSPseudo) const { return ConditionsMatch(Node); }
    bool TestConditionsStates(const TCSSMatchNode& Node, TCSSPseudo State) const
    {
        return ConditionsMatch(Node) && StatesMatch(State);
    }
    bool TestClassesStates(const TCSSMatchNode& Node, TCSSPseudo State) const
    {
        return ClassesMatch(Node) && StatesMatch(State);
    }

    TTestFunc FTest = &TCSSSelector::GeneralTest;
    // The compound has no pseudo-class, so matching need not ask the element
    // for its states unless a negation does.
    bool FStateFree = false;
};

// A rule's selector list (owning, unless the rule was made so), with the
// source range of the selector text.
class TCSSSelectors : public TQzObjectListOf<TCSSSelector> {
public:
    // The array comes from the block pool, as the rules and selectors do.
    explicit TCSSSelectors(bool AOwnsObjects = true)
        : TQzObjectListOf<TCSSSelector>(AOwnsObjects, TBlockPool::Resource())
    {
    }

    int32_t StartPos = 0;
    int32_t EndPos = 0;
};

} // namespace qz

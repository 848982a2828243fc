#pragma once
// Selectors: a TCSSSelector is one compound selector (element name, id,
// classes, attribute conditions, pseudo-classes, negations) linked to the
// compound on its left by a combinator. The rightmost compound stands for
// the whole selector; rules, buckets and weight lists refer to it.
//
// The parser fills the fields and calls Compile, which parses the attribute
// text into conditions and picks the cheapest test that answers like the
// general one. Change fields only before Compile.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "htmlcss/cssforward.h"
#include "htmlcss/selector/cssmatchnode.h"
#include "htmlcss/selector/csspseudo.h"
#include "htmlcss/parse/csstoken.h"
#include "platform/core/object.h"
#include "platform/text/ustring.h"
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
    coEquals, // [a=v] equals ([a=''] holds only for an empty value)
    coPrefix, // ^=
    coSuffix, // $=
    coSubstring, // *=
    coWord, // ~= a word of a blank-separated list
    coLangPrefix, // |= equal, or a prefix followed by "-"
    coNotEqual, // != (holds when the attribute is absent)
    coExists, // [a] the attribute is present, whatever its value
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

// A text of a compound (its element name, id or a class name) in 8 bytes:
// up to three characters in place, longer texts in a block of their own
// from the pool, after their length. So a compound's texts cost no heap
// call inside a pooling scope, and the short ones none at all.
class TCSSSelectorText {
public:
    TCSSSelectorText() = default;
    explicit TCSSSelectorText(plat::StringView Text) { Assign(Text, false); }
    ~TCSSSelectorText() { Release(); }
    TCSSSelectorText(const TCSSSelectorText&) = delete;
    TCSSSelectorText& operator=(const TCSSSelectorText&) = delete;
    TCSSSelectorText(TCSSSelectorText&& Other) noexcept { TakeFrom(Other); }
    TCSSSelectorText& operator=(TCSSSelectorText&& Other) noexcept
    {
        if (this != &Other) {
            Release();
            TakeFrom(Other);
        }
        return *this;
    }
    TCSSSelectorText& operator=(plat::StringView Text)
    {
        Assign(Text, false);
        return *this;
    }
    // Text with A-Z lower-cased.
    void AssignLowerCaseASCII(plat::StringView Text) { Assign(Text, true); }

    bool empty() const { return Bits() == 0; }
    size_t size() const { return View().size(); }
    plat::StringView View() const
    {
        if (FChars[0] & 1)
            return { FChars + 1, size_t(FChars[0] >> 1) };
        if (const uintptr_t bits = Bits()) {
            const auto* block = reinterpret_cast<const uint32_t*>(bits);
            return { reinterpret_cast<const char16_t*>(block + 1), block[0] };
        }
        return {};
    }
    operator plat::StringView() const { return View(); }
    explicit operator plat::String() const { return plat::String(View()); }
    friend bool operator==(const TCSSSelectorText& A, plat::StringView B) { return A.View() == B; }

private:
    static constexpr size_t kInPlace = 3;

    uintptr_t Bits() const
    {
        uintptr_t bits;
        std::memcpy(&bits, FChars, sizeof bits);
        return bits;
    }
    void TakeFrom(TCSSSelectorText& Other) noexcept
    {
        std::memcpy(FChars, Other.FChars, sizeof FChars);
        std::memset(Other.FChars, 0, sizeof FChars);
    }
    void Assign(plat::StringView Text, bool LowerCase);
    void Release() noexcept;

    // All zero: empty. First unit odd: the length times 2 plus 1, the
    // characters after it. Else the address of the block (which is aligned,
    // so its lowest bit, in the first unit on a little-endian machine, is
    // clear): the length as 32 bits, then the characters.
    alignas(uintptr_t) char16_t FChars[4] = {};
};
static_assert(sizeof(TCSSSelectorText) == 8 && sizeof(uintptr_t) == 8);
static_assert(std::endian::native == std::endian::little);

// One class name of a compound: as TCSSClassRec gives it (trimmed,
// lower-cased, with its RSHash), in a selector text.
struct TCSSSelectorClass {
    TCSSSelectorText s;
    int32_t hash = 0;

    friend bool operator==(const TCSSSelectorClass& A, const TCSSClassRec& B)
    {
        return A.hash == B.hash && A.s.View() == B.s;
    }
};

// The class names of a compound: two in place, more in a pool block.
class TCSSSelectorClasses {
public:
    TCSSSelectorClasses() = default;
    ~TCSSSelectorClasses();
    TCSSSelectorClasses(const TCSSSelectorClasses&) = delete;
    TCSSSelectorClasses& operator=(const TCSSSelectorClasses&) = delete;

    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    const TCSSSelectorClass& operator[](size_t Index) const { return FData[Index]; }
    TCSSSelectorClass& operator[](size_t Index) { return FData[Index]; }
    const TCSSSelectorClass& front() const { return FData[0]; }
    const TCSSSelectorClass* begin() const { return FData; }
    const TCSSSelectorClass* end() const { return FData + FSize; }
    // A new empty class at the end, to be filled in place.
    TCSSSelectorClass& Add();
    void push_back(TCSSSelectorClass&& C);

private:
    void Grow();

    TCSSSelectorClass* FData = FInline;
    uint32_t FSize = 0;
    uint32_t FCapacity = 2;
    TCSSSelectorClass FInline[2];
};

class TCSSSelector : public plat::TObject {
public:
    QZ_POOLED_CLASS

    // A new compound whose Left is `ALeft` (none for the leftmost).
    explicit TCSSSelector(std::unique_ptr<TCSSSelector> ALeft = nullptr);
    // Frees Left (the whole chain, without recursion) and the negations.
    ~TCSSSelector() override;
    // Compounds freed so far in the process. Compounds come from a pool, so
    // a memo keyed by a compound's address holds only while this stays.
    static uint64_t FreedCount();
    TCSSSelector(const TCSSSelector&) = delete;
    TCSSSelector& operator=(const TCSSSelector&) = delete;

    // First, so that it takes the room the base class leaves after its
    // handle slot: a compound is 136 bytes.
    TCSSPseudo PseudoClasses;
    std::unique_ptr<TCSSSelector> Left;
    // The rule the selector belongs to; not owned.
    TCSSSection* Section = nullptr;
    // Lower-cased element name, or "*".
    TCSSSelectorText Tag;
    // As written.
    TCSSSelectorText ID;
    TCSSSelectorClasses Classes;
    // Set by the style sheet.
    uint32_t Weight = 0;
    uint32_t Order = 0;
    // Source range of the selector text.
    int32_t StartPos = 0;
    int32_t EndPos = 0;
    // The first pseudo-class added: the key of the pseudo-class bucket.
    TCSSPseudoClass FirstPseudo = pcNone;
    // Distinct pseudo-classes added, pseudo-elements included.
    uint8_t PseudoCount = 0;
    TCSSCombinator Combinator = ccDescendant;
    // Tag is "*".
    bool Universal = false;

    // The texts and arrays of what few compounds have, kept in a block made
    // on first use; they come from the pool too.
    using TPoolText = std::basic_string<char16_t, std::char_traits<char16_t>, TPoolAllocator<char16_t>>;
    using TConditions = std::vector<TCSSCondition, TPoolAllocator<TCSSCondition>>;
    using TNegations = std::vector<std::unique_ptr<TCSSSelector>, TPoolAllocator<std::unique_ptr<TCSSSelector>>>;

    // The attribute conditions as read, separated by CSSConditionSeparator.
    plat::StringView AttrText() const { return FRare ? plat::StringView(FRare->AttrText) : plat::StringView(); }
    TPoolText& EditAttrText() { return Rare().AttrText; }
    // AttrText parsed by Compile.
    const TConditions& Conditions() const { return FRare ? FRare->Conditions : NoConditions(); }
    // The argument of one of :nth-child, :nth-of-type, :nth-last-child and
    // :nth-last-of-type (the last two counted from the last sibling): -1
    // odd, -2 even, else the position (0 and below match nothing). Each has
    // its own: a compound may ask for places of several kinds at once.
    int32_t Nth(TCSSPseudoClass PC) const
    {
        const int slot = NthSlot(PC);
        return FRare && slot >= 0 ? FRare->Nth[size_t(slot)] : 0;
    }
    // The compounds of ":not(...)"; each is tested alone (its Left unused).
    const TNegations& Nots() const { return FRare ? FRare->Nots : NoNots(); }
    void AddNot(std::unique_ptr<TCSSSelector> N) { Rare().Nots.push_back(std::move(N)); }

    // Appends a class: `Name` trimmed and lower-cased, with its RSHash.
    void AddClass(plat::StringView Name);
    // Adds the pseudo-class of `Name` (pcUnknown for names not known) once;
    // an argument sets its Nth: "odd" -1,
    // "even" -2, another token its number rounded half to even ("2n+1"
    // reads as an identifier: 0).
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
    bool Test(const TCSSMatchNode& Node, TCSSPseudo State) const { return FTest(*this, Node, State); }
    // The general test, which every test chosen by Compile agrees with.
    bool GeneralTest(const TCSSMatchNode& Node, TCSSPseudo State) const;

    // The chain S matches element E for the pseudo-elements `Pseudo` (the
    // bits the style sheet's maps ask for; none for ordinary rules): S's
    // own test and negations on E, then the compounds to the left by their
    // combinators. The style sheet's TestElement is this operation.
    // With TagKnown the caller knows that the rightmost compound's tag (if
    // any) is E's: the selector came from E's tag bucket or the "*" one.
    static bool TestElement(const TCSSMatchNode& E, const TCSSSelector& S, TCSSPseudo Pseudo, bool TagKnown = false);

private:
    using TTestFunc = bool (*)(const TCSSSelector&, const TCSSMatchNode&, TCSSPseudo);

    struct TRare {
        QZ_POOLED_CLASS
        TPoolText AttrText;
        TConditions Conditions;
        TNegations Nots;
        std::array<int32_t, 4> Nth {};
    };
    // Where Nth keeps PC's argument; -1 for a pseudo-class without one.
    static constexpr int NthSlot(TCSSPseudoClass PC)
    {
        switch (PC) {
        case pcNthChild: return 0;
        case pcNthOfType: return 1;
        case pcNthLastChild: return 2;
        case pcNthLastOfType: return 3;
        default: return -1;
        }
    }
    TRare& Rare()
    {
        if (!FRare)
            FRare = std::make_unique<TRare>();
        return *FRare;
    }
    static const TConditions& NoConditions();
    static const TNegations& NoNots();

    void CompileCompound();
    // A compound matches a candidate: its test and none of its negations.
    bool MatchCompound(const TCSSMatchNode& Node, TCSSPseudo Pseudo, bool TagKnown = false) const;
    bool NegationPasses(const TCSSMatchNode& Node, TCSSPseudo State) const;

    // The parts of the general test.
    bool TagMatches(const TCSSMatchNode& Node) const;
    bool IDMatches(const TCSSMatchNode& Node) const;
    bool ClassesMatch(const TCSSMatchNode& Node) const;
    bool PseudoClassesMatch(const TCSSMatchNode& Node, TCSSPseudo State) const;
    bool StatesMatch(TCSSPseudo State) const { return PseudoClasses.SubsetOf(State); }
    bool ConditionsMatch(const TCSSMatchNode& Node) const;

    // The tests Compile chooses from.
    static bool TestGeneral(const TCSSSelector& S, const TCSSMatchNode& Node, TCSSPseudo State)
    {
        return S.GeneralTest(Node, State);
    }
    static bool TestTrue(const TCSSSelector&, const TCSSMatchNode&, TCSSPseudo) { return true; }
    static bool TestTag(const TCSSSelector& S, const TCSSMatchNode& Node, TCSSPseudo) { return S.TagMatches(Node); }
    static bool TestID(const TCSSSelector& S, const TCSSMatchNode& Node, TCSSPseudo) { return S.IDMatches(Node); }
    static bool TestClasses(const TCSSSelector& S, const TCSSMatchNode& Node, TCSSPseudo)
    {
        return S.ClassesMatch(Node);
    }
    static bool TestTagClasses(const TCSSSelector& S, const TCSSMatchNode& Node, TCSSPseudo)
    {
        return S.TagMatches(Node) && S.ClassesMatch(Node);
    }
    static bool TestConditions(const TCSSSelector& S, const TCSSMatchNode& Node, TCSSPseudo)
    {
        return S.ConditionsMatch(Node);
    }
    static bool TestConditionsStates(const TCSSSelector& S, const TCSSMatchNode& Node, TCSSPseudo State)
    {
        return S.ConditionsMatch(Node) && S.StatesMatch(State);
    }
    static bool TestClassesStates(const TCSSSelector& S, const TCSSMatchNode& Node, TCSSPseudo State)
    {
        return S.ClassesMatch(Node) && S.StatesMatch(State);
    }

    std::unique_ptr<TRare> FRare;
    TTestFunc FTest = &TCSSSelector::TestGeneral;
};
static_assert(sizeof(TCSSSelector) <= 136, "a compound fits a pool block of 144 bytes");

// The tags, ids and classes every element of a chain's left part needs
// among the ancestors of the element the chain is matched against: the
// compounds reached over a descendant or child combinator lie above the
// element (so do those above a sibling of the element or of an ancestor).
// Kept for a chain's rightmost compound, they let a chain be rejected
// without walking the ancestors when an ancestor filter lacks one of them.
struct TCSSAncestorKeys {
    static constexpr int kMax = 4;
    // Filter positions of each key (two 10-bit bit indexes).
    uint32_t Keys[kMax] = {};
    uint8_t Count = 0;
};

// A Bloom filter of the tags, ids and classes of an element's ancestors.
// A key it lacks belongs to no ancestor; a key it has may be a false hit.
class TCSSAncestorFilter {
public:
    // The keys of the chain S stands for, the rarest kinds first (ids,
    // then classes, then element names), at most kMax.
    static TCSSAncestorKeys KeysOf(const TCSSSelector& S);

    // Empties the filter and adds every match node above E.
    void FillFrom(const TCSSMatchNode& E);
    // Adds the tag, classes and id of N.
    void AddNode(const TCSSMatchNode& N);
    bool MayHold(const TCSSAncestorKeys& K) const
    {
        for (int i = 0; i < K.Count; ++i)
            if (!HasBit(K.Keys[i] & 0xFFFFu) || !HasBit(K.Keys[i] >> 16))
                return false;
        return true;
    }

    // The filter positions of a key of each kind.
    static uint32_t TagKey(int32_t Hash) { return Positions(uint32_t(Hash) ^ 0x2C1B3C6Du); }
    static uint32_t IdKey(int32_t Hash) { return Positions(uint32_t(Hash) ^ 0x297A2D39u); }
    static uint32_t ClassKey(int32_t Hash) { return Positions(uint32_t(Hash) ^ 0x7F4A7C15u); }

private:
    static constexpr uint32_t kBits = 1024;
    static uint32_t Positions(uint32_t H)
    {
        H *= 0x9E3779B1u;
        H ^= H >> 15;
        H *= 0x85EBCA77u;
        H ^= H >> 13;
        return (H & (kBits - 1)) | (((H >> 16) & (kBits - 1)) << 16);
    }
    bool HasBit(uint32_t P) const { return (FWords[P >> 6] >> (P & 63)) & 1; }
    void Add(uint32_t K)
    {
        FWords[(K & 0xFFFFu) >> 6] |= uint64_t(1) << (K & 63);
        FWords[K >> 22] |= uint64_t(1) << ((K >> 16) & 63);
    }

    uint64_t FWords[kBits / 64] = {};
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

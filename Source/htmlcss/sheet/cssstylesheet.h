#pragma once
// A parsed style sheet: the rules of one or more CSS texts, filed in bucket
// maps so that the rules that can apply to an element are found without
// scanning every rule, and matching that answers an element's declarations
// in a weight list.
//
// Orders: every selector that enters the sheet gets the next value of
// SelectorCounter unless it has an order from 1 to 9999 already. Author
// sheets count from 10001; the built-in sheets start their counters lower
// (0 and 100), so their orders stay below every author order and survive
// being copied into another sheet.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "htmlcss/sheet/csscustomfont.h"
#include "htmlcss/sheet/csskeyframes.h"
#include "htmlcss/selector/cssmatchnode.h"
#include "htmlcss/sheet/cssmedia.h"
#include "htmlcss/sheet/csssection.h"
#include "htmlcss/sheet/cssstylemap.h"
#include "htmlcss/sheet/cssweightlist.h"
#include "platform/core/lists.h"
#include "platform/core/object.h"
#include "platform/text/ustring.h"
#include "qzdictionary/typeddictionary.h"
#include "qzutils/blockpool.h"
#include "qzutils/objectlist.h"

namespace qz {

// A custom property ("--name: tokens") of a sheet.
class TCSSVariable : public plat::TObject {
public:
    // A sheet may hold thousands, made and freed with its rules.
    QZ_POOLED_CLASS

    TCSSVariable(plat::String AName, TCSSValueTokens ATokens)
        : Name(std::move(AName))
        , Tokens(std::move(ATokens))
    {
    }
    // Without the leading "--".
    plat::String Name;
    // The declaration's own array, shared.
    TCSSValueTokens Tokens;
};

using TCSSCustomFonts = TQzTypedObjectDictionary<TCSSCustomFont, &TCSSCustomFont::Family>;
using TCSSVariables = TQzTypedObjectDictionary<TCSSVariable, &TCSSVariable::Name>;

// The rules of a match of an element's ordinary rules that read its place
// among its siblings or its content (":first-child", ":nth-child",
// ":empty", a "+" or "~" after it: CSSSelectorReadsPlace) and may apply to
// it, with their answers for it. Every other rule answers alike for the
// children of the same parent with the same element name, attributes and
// states apart from their place, since their media, classes and ancestors
// are the same; so such a child whose place rules agree matches the very
// declarations the element matched.
struct TCSSPlaceRules {
    struct TRule {
        const TCSSSelector* Selector;
        bool Matched;
    };
    // More place rules than are worth testing again: a match that is not
    // lent to siblings.
    static constexpr size_t kMax = 16;
    std::vector<TRule> Rules;
    bool Overflow = false;

    void Clear()
    {
        Rules.clear();
        Overflow = false;
    }
    void Add(const TCSSSelector* Selector, bool Matched);
    // E (such a child) gets the same answer from each rule.
    bool Agree(const TCSSMatchNode& E) const;
};

class TCSSStyleSheet : public plat::TObject {
public:
    TCSSStyleSheet();
    ~TCSSStyleSheet() override;
    TCSSStyleSheet(const TCSSStyleSheet&) = delete;
    TCSSStyleSheet& operator=(const TCSSStyleSheet&) = delete;

    // The sheet's rules in source order (owned).
    const TQzObjectListOf<TCSSSection>& Sections() const { return fSections; }
    // A name the owner may give the sheet.
    plat::String Key;
    // Ordinary rules, and those of "::before", "::after" and "::marker";
    // the last three are made on first use.
    TCSSStyleMaps Main;
    std::unique_ptr<TCSSStyleMaps> Before;
    std::unique_ptr<TCSSStyleMaps> After;
    std::unique_ptr<TCSSStyleMaps> Marker;
    // "@keyframes" rules by name; made on first use.
    std::unique_ptr<TCSSKeyFrameMap> KeyFrames;
    // "@font-face" fonts by lower-cased family; made on first use.
    std::unique_ptr<TCSSCustomFonts> CustomFonts;
    bool HasMediaQueries = false;
    bool HasMediaSizeQueries = false;
    // Kept by owners that share the sheet.
    std::atomic<int32_t> RefCounter { 0 };
    int32_t SelectorCounter = 10000;
    // Where the text came from: relative "@import" addresses are resolved
    // against it.
    plat::String URL;
    // Every media set whose rules are in the sheet, those of copied sheets
    // included (not owned), in the order of their slots.
    const std::vector<const TCSSMediaSet*>& MediaSets() const { return FMediaSets; }
    // Custom properties by name (without "--").
    TCSSVariables Variables;

    // What a change of :hover can restyle, gathered as selectors are filed:
    // the elements whose own compound reads :hover (as its element name,
    // first class and id; empty texts match any), and whether :hover is
    // read left of a combinator, where it reaches descendants and siblings.
    // Rules taken out leave their entries: the summary errs towards more
    // restyling, never less.
    struct THoverSubject {
        plat::String Tag, Class, Id;
    };
    struct THoverReach {
        std::vector<THoverSubject> Subjects;
        bool Others = false;
    };
    const THoverReach& HoverReach() const { return fHoverReach; }

    // How far a change of :hover, :active or :focus on one element reaches
    // beyond the element itself, gathered as selectors are filed: Below
    // where a rule reads the state left of a descendant or child
    // combinator (the element's descendants), Siblings where left of a
    // sibling combinator (its later siblings and what is inside them).
    // Any other state answers both: it is not gathered. Rules taken out
    // leave their marks, as those of HoverReach.
    struct TStateReach {
        bool Below = false;
        bool Siblings = false;
    };
    TStateReach StateReach(TCSSPseudoClass PC) const;

    // How far an edit of a run of one parent's children (children added
    // or taken away, their content changed; the run holds some child
    // before the edit and after it) reaches among the children kept around
    // it, gathered as selectors are filed: Earlier where a rule counts
    // places from the last sibling (":nth-last-child", ":last-of-type"):
    // the kept children before the run; Later where one counts from the
    // first (":nth-child", ":first-of-type") or reads "~": all those after
    // it; Adjacent the most "+" in one rule, the kept children right after
    // the run that those alone reach. The first, last and only child stay
    // what they were, and reach none. Whole where a rule reads
    // what is not known (":has()" reads what is inside): every child, and
    // what is around the parent, may answer anew. Restyling a child
    // restyles what is inside it, so how deep a rule reaches is not kept.
    // Rules taken out leave their marks, as those of HoverReach.
    struct TPlaceReach {
        bool Earlier = false;
        bool Later = false;
        bool Whole = false;
        int Adjacent = 0;
    };
    const TPlaceReach& PlaceReach() const { return fPlaceReach; }

    // Adds the rules of a CSS text. SetWeight -1 gives every selector the
    // weight of a page's rule of its specificity, CSSDefaultSheetSetWeight
    // that of a browser default sheet's (see cssweightlist.h); another
    // value is the weight of them all. Rules taken before an
    // ECSSParserError stay.
    void Parse(const plat::String& S, int32_t SetWeight = -1, bool Custom = false);
    // The weight Parse gives S.
    static uint32_t SelectorWeight(const TCSSSelector& S, int32_t SetWeight);
    // Adds a declaration list (style attribute text) as one universal rule.
    void ParseValues(const plat::String& S, int32_t SetWeight);
    // Gives S its order and files it into the maps of its pseudo-element.
    void AddSelector(TCSSSelector* S);
    // Adds the rules of Source by reference: Source must outlive this sheet.
    // Source is only read, now and later: whether its media sets apply is
    // this sheet's own to test, so that sheets of documents at different
    // widths can share one parsed text.
    void Assign(const TCSSStyleSheet& Source);

    void Clear();
    // Frees every rule whose first selector reads as Selector (AsString).
    void ClearSection(plat::StringView Selector);
    // Deletes every declaration of that name (A-Z ignored).
    void RemoveProperty(plat::StringView Name);
    // Appends a declaration of a registered property, with the first token
    // of PropValue as its value, to the first rule; its compiled
    // declarations are not rebuilt.
    void AddInlineValue(plat::StringView PropName, const plat::String& PropValue);

    plat::String AsString() const;
    // Makes the colours of the declarations as written of every rule dark
    // (text colours light); key frames and compiled declarations stay.
    void ConvertLighttoDark();
    // The dark form of a CSS text, written anew: source formatting goes,
    // media blocks stay.
    static plat::String LighttoDark(const plat::String& S);
    // The declarations of the rules of Main, as a style attribute.
    plat::String AsInlineString() const;
    void Minify();
    // The value tokens of the first rule's declaration of that name.
    TCSSTokens ValuebyName(plat::StringView PropName) const;
    // The resolved "@import" addresses.
    plat::TStringList& Imports();
    bool HasImports() const { return fImports && fImports->Count() > 0; }

    // Notes for this sheet which media sets match the medium and the view's
    // size (a set starts out applying); True when some set changed (styles
    // must be computed again). AMediaHeight 0: the height is not known, and
    // every height bound holds.
    bool TestMediaSets(TCSSMedia M, int32_t AMediaWidth, int32_t AMediaDeviceWidth, int32_t AMediaHeight = 0);
    // Whether the rules of Rule's media set apply in this sheet, as the
    // last TestMediaSets found. Slot is the bucket's record of the set
    // (TCSSBucket::MediaSlot) where this sheet filed the rule's selector.
    bool MediaSetApplies(unsigned Slot, const TCSSSection& Rule) const
    {
        if (Slot == 0)
            return true;
        return !FInactive[Slot < kSlotsInBuckets ? Slot : FMediaSlots.at(Rule.MediaSet)];
    }
    // The sets whose state the last TestMediaSets changed.
    const std::vector<const TCSSMediaSet*>& ChangedMediaSets() const { return FChangedMediaSets; }
    // Adds to List the selectors of every rule in ChangedMediaSets (of
    // every map, the pseudo-elements' too). False when some such rule does
    // more than style the elements its selectors match (a custom property,
    // which var() reads elsewhere): only styling everything again is right.
    bool SelectorsOfChangedMediaSets(std::vector<const TCSSSelector*>& List) const;
    // Adds to List the selectors of every rule inside some media set.
    void SelectorsOfAnyMediaSet(std::vector<const TCSSSelector*>& List) const;

    // The compiled declarations of Map's rules that match E (for the
    // pseudo-element bits APseudo) into WL. Place, when given, gets the
    // rules that decide whether they are the answer for another child of
    // E's parent with E's element name, attributes and states apart from
    // its place (see TCSSPlaceRules).
    void GetElementSelectors(const TCSSMatchNode& E, TCSSWeightList& WL, const TCSSStyleMaps& Map,
        TCSSPseudo APseudo = {}, TCSSPlaceRules* Place = nullptr) const;
    void GetElementSelectors(const TCSSMatchNode& E, TCSSWeightList& WL) const { GetElementSelectors(E, WL, Main, {}); }
    // The declarations of the universal rule of Main (an element's own
    // sheet holds one merged universal rule).
    void GetAllSelectors(TCSSWeightList& WL) const;
    // Adds pcBefore, pcAfter, pcMarker when a rule of that pseudo-element
    // could apply to E (its rightmost compound alone).
    void GetElementPseudoClasses(const TCSSMatchNode& E, TCSSPseudo& APseudo) const;
    // The declarations of key frame FrameIndex of the named block.
    void GetAnimationSelectors(plat::StringView KeyFramesName, int FrameIndex, TCSSWeightList& WL) const;
    void GetAnimationSteps(plat::StringView KeyFramesName, TCSSAnimationSteps& Steps) const;
    void GetAllClasses(plat::TStringList& L) const;
    void GetAllIds(plat::TStringList& L) const;

    static bool TestElement(const TCSSMatchNode& E, const TCSSSelector& S, TCSSPseudo Pseudo)
    {
        return TCSSSelector::TestElement(E, S, Pseudo);
    }

private:
    THoverReach fHoverReach;
    void NoteHover(const TCSSSelector& S);
    // By the states StateReach gathers: :hover, :active, :focus.
    TStateReach fStateReach[3];
    void NoteStateReach(const TCSSSelector& S);
    TPlaceReach fPlaceReach;
    void NotePlaceReach(const TCSSSelector& S);
    // Files S; with Own, S belongs to a rule of this sheet, which may merge
    // into an earlier universal rule of this sheet.
    void FileSelector(TCSSSelector* S, bool Own);
    TCSSStyleMaps& MapsFor(const TCSSSelector& S);
    void TakeMediaSets(TCSSParser& Parser);
    void AddCustomFont(const TCSSSection& Section);
    void AddVariables(const TCSSSection& Section);
    TCSSCustomFonts& Fonts(int Capacity);
    // Takes Section's selectors out of every map.
    void UnfileSection(const TCSSSection* Section);

    TQzObjectListOf<TCSSSection> fSections { true };
    std::vector<std::unique_ptr<TCSSMediaSet>> FOwnMediaSets;
    std::vector<const TCSSMediaSet*> FMediaSets;
    // Slot 0 is that of the rules outside "@media" (and of those without a
    // set), FMediaSets[i] has slot i + 1. A bucket keeps slots below this;
    // a set past them is looked up by its rule's set.
    static constexpr uint32_t kSlotsInBuckets = 0xFFFF;
    std::unordered_map<const TCSSMediaSet*, uint32_t> FMediaSlots;
    // By slot: the set did not match at the last TestMediaSets.
    std::vector<uint8_t> FInactive = std::vector<uint8_t>(1, 0);
    // M's slot, given it when M is new to the sheet; what a bucket keeps.
    uint16_t MediaSlot(const TCSSMediaSet* M);
    std::vector<const TCSSMediaSet*> FChangedMediaSets;
    // The selectors of the rules of the sets Of takes; false when some such
    // rule sets a custom property.
    bool SelectorsOfMediaSets(
        std::vector<const TCSSSelector*>& List, const std::function<bool(const TCSSMediaSet*)>& Of) const;
    std::unique_ptr<plat::TStringList> fImports;
};

} // namespace qz

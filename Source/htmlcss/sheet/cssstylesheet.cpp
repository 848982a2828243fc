#include "htmlcss/sheet/cssstylesheet.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "htmlcss/parse/cssparser.h"
#include "htmlcss/property/cssregistry.h"
#include "htmlcss/parse/csstokenizer.h"
#include "htmlpars/tree/attributes.h"
#include "qzutils/strutils.h"
#include "qzutils/urlutils.h"

namespace qz {

namespace {

bool HasAttributes(const TCSSMatchNode& E)
{
    return E.Attributes() && E.Attributes()->Count() > 0;
}

bool HasBound(const TCSSMediaSet& M)
{
    if (M.MinWidth != 0 || M.MaxWidth != 0 || M.MinDeviceWidth != 0 || M.MaxDeviceWidth != 0)
        return true;
    for (const TCSSMediaQuery& q : M.Queries)
        if (q.MinWidth != q.kNoLower || q.MaxWidth != q.kNoUpper || q.MinHeight != q.kNoLower
            || q.MaxHeight != q.kNoUpper || q.MinDeviceWidth != q.kNoLower || q.MaxDeviceWidth != q.kNoUpper
            || q.Orientation != TCSSMediaQuery::moAny)
            return true;
    return false;
}

const TCSSValue* FindValue(const TCSSSection& Section, plat::StringView Name)
{
    for (const TCSSValue& v : Section.Values)
        if (plat::SameTextASCII(v.NameText(), Name))
            return &v;
    return nullptr;
}

plat::String FirstTokenText(const TCSSValue* V)
{
    return V && !V->Tokens.empty() ? V->Tokens.front().Name.Str() : plat::String();
}

// One weight of a "font-weight" descriptor, 0 for what is none.
int FaceWeight(const TCSSToken& T)
{
    if (T.CType == ctNumber) {
        const float w = T.AsFloat();
        return w >= 1 && w <= 1000 ? int(w + 0.5f) : 0;
    }
    if (T.CType == ctIdent && plat::SameTextASCII(T.Name.View(), u"normal"))
        return 400;
    if (T.CType == ctIdent && plat::SameTextASCII(T.Name.View(), u"bold"))
        return 700;
    return 0;
}

TCSSFontFaceTraits ReadFaceTraits(const TCSSSection& Section)
{
    TCSSFontFaceTraits traits;
    if (const TCSSValue* v = FindValue(Section, u"font-weight")) {
        int weights[2] = {};
        int count = 0;
        bool valid = true;
        for (const TCSSToken& t : v->Tokens) {
            if (t.CType == ctSpace)
                continue;
            const int w = FaceWeight(t);
            if (w == 0 || count == 2) {
                valid = false;
                break;
            }
            weights[count++] = w;
        }
        if (valid && count > 0) {
            traits.WeightMin = std::min(weights[0], weights[count - 1]);
            traits.WeightMax = std::max(weights[0], weights[count - 1]);
        }
    }
    if (const TCSSValue* v = FindValue(Section, u"font-style"); v && !v->Tokens.empty()
        && v->Tokens.front().CType == ctIdent)
        traits.Italic = plat::SameTextASCII(v->Tokens.front().Name.View(), u"italic")
            || plat::SameTextASCII(v->Tokens.front().Name.View(), u"oblique");
    return traits;
}

// The ancestor filter of one element, filled when the first selector with
// a left part asks for it: an element that meets none needs no walk up.
class TLazyAncestors {
public:
    explicit TLazyAncestors(const TCSSMatchNode& AE)
        : E(AE)
    {
    }
    bool MayHold(const TCSSAncestorKeys& K)
    {
        if (K.Count == 0)
            return true;
        if (!FFilled) {
            FFilter.FillFrom(E);
            FFilled = true;
        }
        return FFilter.MayHold(K);
    }

private:
    const TCSSMatchNode& E;
    bool FFilled = false;
    TCSSAncestorFilter FFilter;
};

// A selector that passes these tests for E passes them for every sibling
// with E's markup: the same media, classes and ancestors. The bucket's own
// record first: most selectors of a bucket fail there, without a read of
// the selector or its rule. Whether the rule's media set applies is the
// matching sheet's (Sheet filed the bucket), not the set's.
[[gnu::always_inline]] inline bool MayApply(const TCSSStyleSheet& Sheet, const TCSSBucket& Bucket, int Index,
    size_t ClassCount, TLazyAncestors& Ancestors)
{
    if (ClassCount < Bucket.ClassCount(Index) || !Ancestors.MayHold(Bucket.AncestorKeys(Index)))
        return false;
    const TCSSSection* rule = Bucket.Get(Index)->Section;
    return rule && Sheet.MediaSetApplies(Bucket.MediaSlot(Index), *rule);
}

// Adds the compiled declarations of the selectors of Bucket that match E.
// Place, when given, records each selector that reads E's place and may
// apply to it (see TCSSStyleSheet::GetElementSelectors).
void CollectBucket(const TCSSStyleSheet& Sheet, const TCSSBucket* Bucket, const TCSSMatchNode& E,
    TCSSWeightList& WL, TCSSPseudo APseudo, TLazyAncestors& Ancestors, TCSSPlaceRules* Place = nullptr,
    bool TagKnown = false)
{
    if (!Bucket)
        return;
    const size_t classCount = E.ClassHashes().size();
    for (int i = 0; i < Bucket->Count(); ++i) {
        if (!MayApply(Sheet, *Bucket, i, classCount, Ancestors))
            continue;
        const TCSSSelector* s = Bucket->Get(i);
        TCSSSection* rule = s->Section;
        const bool matches = TCSSSelector::TestElement(E, *s, APseudo, TagKnown);
        if (Place && Bucket->ReadsPlace(i))
            Place->Add(s, matches);
        if (!matches)
            continue;
        if (WL.MayHoldRule(rule))
            for (TCSSValue& v : rule->CompiledValues())
                WL.Add(CSSEntryWeight(s->Weight, v.Important), s->Order, &v);
        else {
            TCSSValues& values = rule->CompiledValues();
            WL.AddUnlistedRule(s->Weight, s->Order, values.data(), values.size());
        }
    }
}

// Some selector of Bucket could apply to E: its rightmost compound alone,
// in the states the selector asks for.
bool BucketApplies(const TCSSBucket* Bucket, const TCSSMatchNode& E)
{
    if (!Bucket)
        return false;
    for (int i = 0; i < Bucket->Count(); ++i) {
        const TCSSSelector* s = Bucket->Get(i);
        if (s->Test(E, s->PseudoClasses))
            return true;
    }
    return false;
}

bool MapsApply(const TCSSStyleMaps& M, const TCSSMatchNode& E)
{
    if (HasAttributes(E)) {
        if (M.IdMap && !E.Id().empty() && BucketApplies(M.IdMap->FindBucket(E.Id()), E))
            return true;
        if (M.ClassMap)
            for (const TCSSClassRec& c : E.ClassHashes())
                if (BucketApplies(M.ClassMap->FindBucket(c.hash, c.s), E))
                    return true;
        if (M.AttrMap)
            for (int i = 0; i < M.AttrMap->BucketCount(); ++i)
                if (BucketApplies(M.AttrMap->Bucket(i), E))
                    return true;
    }
    if (BucketApplies(M.TagMap->FindBucket(E.TagHash(), E.Tag()), E) || BucketApplies(M.TagMap->FindBucket(u"*"), E))
        return true;
    if (M.PseudoMap)
        for (const TPseudoMapRec& r : M.PseudoMap->PseudoBuckets)
            if (BucketApplies(r.Bucket, E))
                return true;
    return false;
}

} // namespace

TCSSStyleSheet::TCSSStyleSheet()
    : Variables(16, true)
{
}

TCSSStyleSheet::~TCSSStyleSheet()
{
    // The maps refer to the rules' selectors: empty them first.
    Main.Clear();
    Before.reset();
    After.reset();
    Marker.reset();
    fSections.Clear();
}

TCSSStyleMaps& TCSSStyleSheet::MapsFor(const TCSSSelector& S)
{
    const auto made = [](std::unique_ptr<TCSSStyleMaps>& m) -> TCSSStyleMaps& {
        if (!m)
            m = std::make_unique<TCSSStyleMaps>();
        return *m;
    };
    if (S.PseudoClasses.Contains(pcBefore))
        return made(Before);
    if (S.PseudoClasses.Contains(pcAfter))
        return made(After);
    if (S.PseudoClasses.Contains(pcMarker))
        return made(Marker);
    return Main;
}

void TCSSStyleSheet::NoteHover(const TCSSSelector& S)
{
    const auto reads = [](const TCSSSelector& C) {
        if (C.PseudoClasses.Contains(pcHover))
            return true;
        for (const auto& n : C.Nots())
            if (n && n->PseudoClasses.Contains(pcHover))
                return true;
        return false;
    };
    for (const TCSSSelector* c = S.Left.get(); c && !fHoverReach.Others; c = c->Left.get())
        fHoverReach.Others = reads(*c);
    if (!reads(S))
        return;
    THoverSubject k;
    if (!S.Universal)
        k.Tag = plat::String(S.Tag.View());
    if (!S.Classes.empty())
        k.Class = plat::String(S.Classes.front().s.View());
    k.Id = plat::String(S.ID.View());
    for (const THoverSubject& h : fHoverReach.Subjects)
        if (h.Tag == k.Tag && h.Class == k.Class && h.Id == k.Id)
            return;
    fHoverReach.Subjects.push_back(std::move(k));
}

namespace {

constexpr TCSSPseudoClass kReachStates[3] = { pcHover, pcActive, pcFocus };

bool ReadsState(const TCSSSelector& C, TCSSPseudoClass PC)
{
    if (C.PseudoClasses.Contains(PC))
        return true;
    for (const auto& n : C.Nots())
        if (n && ReadsState(*n, PC))
            return true;
    return false;
}

} // namespace

TCSSStyleSheet::TStateReach TCSSStyleSheet::StateReach(TCSSPseudoClass PC) const
{
    for (size_t i = 0; i < std::size(kReachStates); ++i)
        if (kReachStates[i] == PC)
            return fStateReach[i];
    return { true, true };
}

void TCSSStyleSheet::NoteStateReach(const TCSSSelector& S)
{
    // The combinators right of a compound say what of the element whose
    // state that compound reads the subject can be: "a:hover b + c" has c
    // below a, so both marks are taken.
    bool sibling = false, below = false;
    for (const TCSSSelector *right = &S, *c = S.Left.get(); c; right = c, c = c->Left.get()) {
        if (right->Combinator == ccAdjacentSibling || right->Combinator == ccGeneralSibling)
            sibling = true;
        else
            below = true;
        for (size_t i = 0; i < std::size(kReachStates); ++i)
            if (ReadsState(*c, kReachStates[i])) {
                fStateReach[i].Below = fStateReach[i].Below || below;
                fStateReach[i].Siblings = fStateReach[i].Siblings || sibling;
            }
    }
}

namespace {

// A run that holds a child before the edit and after it leaves the first
// child, the last and an only one as they were among the kept children:
// ":first-child", ":last-child" and ":only-child" reach none of them. The
// run's element names may change ("h2" split into "h2" and "p"), and with
// them the places of the kept ones counted by name.
constexpr TCSSPseudo kFromFirst { pcNthChild, pcNthOfType, pcFirstOfType, pcOnlyOfType };
constexpr TCSSPseudo kFromLast { pcNthLastChild, pcLastOfType, pcNthLastOfType, pcOnlyOfType };

// The pseudo-classes of C and of its negations, theirs included.
TCSSPseudo ReadPseudoClasses(const TCSSSelector& C)
{
    TCSSPseudo all = C.PseudoClasses;
    for (const auto& n : C.Nots())
        if (n)
            all = all + ReadPseudoClasses(*n);
    return all;
}

} // namespace

void TCSSStyleSheet::NotePlaceReach(const TCSSSelector& S)
{
    // Every compound of the chain, not the subject's alone: "p:first-child
    // span" restyles the spans of a paragraph that is first no longer, and
    // "h2 + p b" the bold of the paragraph after a new heading.
    int adjacent = 0;
    for (const TCSSSelector* c = &S; c; c = c->Left.get()) {
        const TCSSPseudo read = ReadPseudoClasses(*c);
        fPlaceReach.Whole = fPlaceReach.Whole || read.Contains(pcUnknown);
        fPlaceReach.Later = fPlaceReach.Later || !(read * kFromFirst).Empty();
        fPlaceReach.Earlier = fPlaceReach.Earlier || !(read * kFromLast).Empty();
        if (c->Left && c->Combinator == ccGeneralSibling)
            fPlaceReach.Later = true;
        else if (c->Left && c->Combinator == ccAdjacentSibling)
            ++adjacent;
    }
    fPlaceReach.Adjacent = std::max(fPlaceReach.Adjacent, adjacent);
}

void TCSSStyleSheet::FileSelector(TCSSSelector* S, bool Own)
{
    NoteHover(*S);
    NoteStateReach(*S);
    NotePlaceReach(*S);
    ++SelectorCounter;
    if (S->Order == 0 || S->Order > 9999)
        S->Order = uint32_t(SelectorCounter);
    MapsFor(*S).Add(S, MediaSlot(S->Section ? S->Section->MediaSet : nullptr), Own ? &fSections : nullptr);
}

uint16_t TCSSStyleSheet::MediaSlot(const TCSSMediaSet* M)
{
    if (!M || M == &DefaultMediaSet())
        return 0;
    const auto [at, added] = FMediaSlots.try_emplace(M, uint32_t(FMediaSets.size() + 1));
    if (added) {
        FMediaSets.push_back(M);
        FInactive.push_back(0);
    }
    return uint16_t(std::min(at->second, kSlotsInBuckets));
}

void TCSSStyleSheet::AddSelector(TCSSSelector* S)
{
    FileSelector(S, true);
}

void TCSSStyleSheet::UnfileSection(const TCSSSection* Section)
{
    for (TCSSStyleMaps* m : { &Main, Before.get(), After.get(), Marker.get() })
        if (m)
            m->RemoveSection(Section);
}

TCSSCustomFonts& TCSSStyleSheet::Fonts(int Capacity)
{
    if (!CustomFonts)
        CustomFonts = std::make_unique<TCSSCustomFonts>(Capacity, true);
    return *CustomFonts;
}

void TCSSStyleSheet::AddCustomFont(const TCSSSection& Section)
{
    plat::String family = FirstTokenText(FindValue(Section, u"font-family"));
    if (plat::SameTextASCII(family, u"inherit"))
        family.clear();
    // The last "src" counts, as in any declaration block, and of its list
    // the first address in a format the font reader takes: web font sheets
    // name an Internet Explorer EOT first (in a "src" of its own and again
    // first in the list) and an SVG font last, and neither is a font file
    // FreeType reads. "local()" names are not looked up.
    const TCSSValue* srcValue = nullptr;
    for (const TCSSValue& v : Section.Values)
        if (plat::SameTextASCII(v.NameText(), u"src"))
            srcValue = &v;
    plat::String src = FirstTokenText(srcValue);
    if (srcValue) {
        const auto& tokens = srcValue->Tokens;
        plat::String first;
        for (size_t i = 0; i < tokens.size(); ++i) {
            if (tokens[i].CType != ctURI)
                continue;
            const plat::String address = tokens[i].Name.Str();
            if (first.empty())
                first = address;
            // Its format: the string of a "format(...)" before the next comma.
            plat::String format;
            for (size_t k = i + 1; k < tokens.size() && tokens[k].CType != ctComma && tokens[k].CType != ctURI; ++k)
                if (tokens[k].CType == ctFunction && plat::SameTextASCII(tokens[k].Name.View(), u"format"))
                    for (size_t f = k + 1; f < tokens.size() && tokens[f].CType != ctClosePar; ++f)
                        if (tokens[f].CType == ctString || tokens[f].CType == ctIdent)
                            format = plat::LowerCase(tokens[f].Name.Str());
            plat::String path = plat::LowerCase(address);
            if (const size_t mark = path.find_first_of(u"?#"); mark != plat::String::npos)
                path.erase(mark);
            const bool unread = format.empty()
                ? path.ends_with(u".eot") || path.ends_with(u".svg")
                : !(format == u"woff2" || format == u"woff" || format == u"truetype" || format == u"opentype");
            if (!unread) {
                src = address;
                first.clear();
                break;
            }
        }
        if (!first.empty())
            src = first;
    }
    if (family.empty() || src.empty())
        return;
    // A linked sheet names its fonts relative to itself.
    if (!Section.URL.empty() && !StrStartsWith(src, u"data:"))
        src = CombineURL(Section.URL, src);
    // Faces of one family share its record: the loader installs them all
    // under the family, and the drawing picks the face by weight and slant.
    TCSSCustomFont* known = nullptr;
    if (Fonts(53).TryGetValue(plat::LowerCase(family), known) && known) {
        known->OtherFaces.push_back({ std::move(src), ReadFaceTraits(Section) });
        return;
    }
    auto* font = new TCSSCustomFont(family, src);
    font->Traits = ReadFaceTraits(Section);
    Fonts(53).AddObject(font);
}

void TCSSStyleSheet::AddVariables(const TCSSSection& Section)
{
    // Only names starting with "-" can be custom ones: the others are not
    // read.
    for (const TCSSValue& v : Section.Values)
        if (v.DashName && v.NameText().starts_with(u"--"))
            Variables.AddObject(new TCSSVariable(plat::String(v.NameText().substr(2)), v.Tokens));
}

void TCSSStyleSheet::TakeMediaSets(TCSSParser& Parser)
{
    for (std::unique_ptr<TCSSMediaSet>& m : Parser.MediaSets) {
        const bool bound = HasBound(*m);
        if (bound || m->Media != TCSSMediaTypes { cmAll } || m->NeverMatches)
            HasMediaQueries = true;
        if (bound) {
            HasMediaSizeQueries = true;
            m->HasSizeQueries = true;
        }
        // The sets of the rules filed have their slots already.
        MediaSlot(m.get());
        FOwnMediaSets.push_back(std::move(m));
    }
    Parser.MediaSets.clear();
}

uint32_t TCSSStyleSheet::SelectorWeight(const TCSSSelector& S, int32_t SetWeight)
{
    const uint32_t specificity = uint32_t(S.Specificity());
    switch (SetWeight) {
    case -1: return CSSAuthorWeight + std::min(specificity, uint32_t(CSSMaxSpecificity) - CSSAuthorWeight);
    case CSSDefaultSheetSetWeight: return 1 + std::min(specificity, CSSPresentationalWeight - 2);
    default: return uint32_t(SetWeight);
    }
}

void TCSSStyleSheet::Parse(const plat::String& S, int32_t SetWeight, bool Custom)
{
    if (IsBlankStr(S))
        return;
    // A rule's records take twelve bytes and more per character of its text.
    const TBlockPool::TScope pooled = TBlockPool::TScope::ForText(S.size(), 12);
    TCSSParser parser(TBorrowedText { S }, true);
    try {
        while (parser.ReadRule()) {
            std::unique_ptr<TCSSSection> rule = std::move(parser.Section);
            rule->URL = URL;
            if (rule->Values.empty()) {
                // Its selectors still take their places in the source
                // order, so that the orders of the rules after it are their
                // positions in the text.
                if (!rule->FontFace && parser.KeyFramesName.empty())
                    SelectorCounter += int32_t(rule->Selectors.Count());
                continue;
            }
            if (rule->FontFace) {
                AddCustomFont(*rule);
                fSections.Add(rule.release());
                continue;
            }
            if (!parser.KeyFramesName.empty()) {
                if (!KeyFrames)
                    KeyFrames = std::make_unique<TCSSKeyFrameMap>();
                KeyFrames->AddKeyFrame(parser.KeyFramesName, rule.release());
                continue;
            }
            rule->Custom = Custom;
            AddVariables(*rule);
            for (int i = 0; i < rule->Selectors.Count(); ++i) {
                TCSSSelector* s = rule->Selectors[i];
                s->Weight = SelectorWeight(*s, SetWeight);
                FileSelector(s, true);
            }
            // A rule whose declarations all merged into an earlier one is
            // kept only for the calc() tokens its measures may point into.
            if (!rule->Values.empty() || rule->HasCalcValues())
                fSections.Add(rule.release());
        }
    } catch (...) {
        // The rules taken so far point at these sets.
        TakeMediaSets(parser);
        throw;
    }
    for (const TCSSImport& import : parser.Imports)
        Imports().Add(URL.empty() ? import.Token.Name.Str() : CombineURL(URL, import.Token.Name));
    TakeMediaSets(parser);
}

void TCSSStyleSheet::ParseValues(const plat::String& S, int32_t SetWeight)
{
    if (IsBlankStr(S))
        return;
    TCSSParser parser(S, true);
    parser.Section = std::make_unique<TCSSSection>(true);
    parser.Section->MediaSet = &DefaultMediaSet();
    parser.Section->URL = URL;
    parser.ReadDeclarationBlock();
    std::unique_ptr<TCSSSection> rule = std::move(parser.Section);
    rule->Compile();
    auto* s = new TCSSSelector();
    s->Tag = u"*";
    s->Universal = true;
    s->Compile();
    s->Weight = SetWeight == -1 ? 0 : uint32_t(SetWeight);
    rule->AddSelector(s);
    if (rule->Values.empty() && !rule->HasCalcValues())
        return;
    FileSelector(s, true);
    if (!rule->Values.empty() || rule->HasCalcValues())
        fSections.Add(rule.release());
}

void TCSSStyleSheet::Assign(const TCSSStyleSheet& Source)
{
    // Source's sets keep their order here (those of rules of no selector
    // included): filing finds their slots.
    if (Source.HasMediaQueries) {
        HasMediaQueries = true;
        for (const TCSSMediaSet* m : Source.FMediaSets)
            MediaSlot(m);
    }
    for (int i = 0; i < Source.fSections.Count(); ++i) {
        const TCSSSection* rule = Source.fSections[i];
        for (int j = 0; j < rule->Selectors.Count(); ++j)
            FileSelector(rule->Selectors[j], false);
    }
    if (Source.HasMediaSizeQueries)
        HasMediaSizeQueries = true;
    if (Source.CustomFonts) {
        int k = 0;
        while (const TCSSCustomFont* f = Source.CustomFonts->GetNext(k)) {
            auto* copy = new TCSSCustomFont(f->Family, f->Src, f->LoadedName);
            copy->Name = f->Name;
            copy->Traits = f->Traits;
            copy->OtherFaces = f->OtherFaces;
            Fonts(63).AddObject(copy);
        }
    }
    if (Source.KeyFrames) {
        if (!KeyFrames)
            KeyFrames = std::make_unique<TCSSKeyFrameMap>();
        int k = 0;
        while (TCSSKeyFrameList* list = Source.KeyFrames->GetNext(k))
            KeyFrames->AddList(list);
    }
    int k = 0;
    while (const TCSSVariable* v = Source.Variables.GetNext(k))
        Variables.AddObject(new TCSSVariable(v->Name, v->Tokens));
}

void TCSSStyleSheet::Clear()
{
    for (TCSSStyleMaps* m : { &Main, Before.get(), After.get(), Marker.get() })
        if (m)
            m->Clear();
    fSections.Clear();
    fHoverReach = {};
    for (TStateReach& r : fStateReach)
        r = {};
    fPlaceReach = {};
    if (KeyFrames)
        KeyFrames->ClearAll();
}

void TCSSStyleSheet::ClearSection(plat::StringView Selector)
{
    for (int i = fSections.Count(); i-- > 0;) {
        TCSSSection* rule = fSections[i];
        if (rule->Selectors.Count() == 0 || rule->Selectors.First()->AsString() != Selector)
            continue;
        rule->Values.clear();
        rule->CompiledValues().clear();
        UnfileSection(rule);
        fSections.Delete(i);
    }
}

void TCSSStyleSheet::RemoveProperty(plat::StringView Name)
{
    for (int i = 0; i < fSections.Count(); ++i) {
        TCSSSection* rule = fSections[i];
        for (int j = int(rule->Values.size()); j-- > 0;)
            if (plat::SameTextASCII(rule->Values[size_t(j)].NameText(), Name))
                rule->DeleteValue(j);
    }
}

void TCSSStyleSheet::AddInlineValue(plat::StringView PropName, const plat::String& PropValue)
{
    if (fSections.Count() == 0 || !FindCSSProp(PropName))
        return;
    TCSSTokenizer tokenizer(PropValue, true);
    if (!tokenizer.Next() && tokenizer.Token.CType == ctUnknown)
        return;
    TCSSSection* rule = fSections.First();
    TCSSValue v;
    v.SetNameText(PropName);
    v.Tokens = TCSSTokens { tokenizer.Token };
    v.Section = rule;
    // Added without compiling the rule again: the longhands due are those
    // of the declarations before it.
    if (CompileDeclaration(v, rule)) {
        rule->CompiledValues();
        rule->Values.push_back(std::move(v));
    }
}

plat::String TCSSStyleSheet::AsString() const
{
    plat::String s;
    const TCSSMediaSet* current = nullptr;
    bool open = false;
    for (int i = 0; i < fSections.Count(); ++i) {
        const TCSSSection* rule = fSections[i];
        if (rule->MediaSet != current) {
            if (open)
                s += u"}\r\n";
            open = false;
            current = rule->MediaSet;
            if (current && !current->QueryTokens.empty()) {
                s += current->AsString();
                s += u"{\r\n";
                open = true;
            }
        }
        s += rule->AsString();
        s += u"\r\n";
    }
    if (open)
        s += u"}\r\n";
    return s;
}

plat::String TCSSStyleSheet::AsInlineString() const
{
    plat::String s;
    std::unordered_set<const TCSSSection*> seen;
    for (const TCSSStyleMap* m :
        { Main.IdMap.get(), Main.TagMap.get(), Main.ClassMap.get(), Main.AttrMap.get(), Main.PseudoMap.get() }) {
        if (!m)
            continue;
        for (int b = 0; b < m->BucketCount(); ++b) {
            const TCSSBucket* bucket = m->Bucket(b);
            for (int i = 0; i < bucket->Count(); ++i) {
                const TCSSSection* rule = bucket->Get(i)->Section;
                if (rule && seen.insert(rule).second)
                    s += rule->AsInlineString();
            }
        }
    }
    return plat::Trim(s);
}

void TCSSStyleSheet::Minify()
{
    for (int i = 0; i < fSections.Count(); ++i)
        fSections[i]->Minify();
}

TCSSTokens TCSSStyleSheet::ValuebyName(plat::StringView PropName) const
{
    return fSections.Count() > 0 ? fSections.First()->ValuebyName(PropName) : TCSSTokens();
}

plat::TStringList& TCSSStyleSheet::Imports()
{
    if (!fImports)
        fImports = std::make_unique<plat::TStringList>();
    return *fImports;
}

bool TCSSStyleSheet::TestMediaSets(TCSSMedia M, int32_t AMediaWidth, int32_t AMediaDeviceWidth, int32_t AMediaHeight)
{
    FChangedMediaSets.clear();
    for (size_t i = 0; i < FMediaSets.size(); ++i) {
        const TCSSMediaSet* m = FMediaSets[i];
        const uint8_t inactive = m->Matches(M, AMediaWidth, AMediaDeviceWidth, AMediaHeight) ? 0 : 1;
        if (inactive != FInactive[i + 1]) {
            FChangedMediaSets.push_back(m);
            FInactive[i + 1] = inactive;
        }
    }
    return !FChangedMediaSets.empty();
}

bool TCSSStyleSheet::SelectorsOfChangedMediaSets(std::vector<const TCSSSelector*>& List) const
{
    if (FChangedMediaSets.empty())
        return true;
    return SelectorsOfMediaSets(List, [&](const TCSSMediaSet* M) {
        return std::find(FChangedMediaSets.begin(), FChangedMediaSets.end(), M) != FChangedMediaSets.end();
    });
}

void TCSSStyleSheet::SelectorsOfAnyMediaSet(std::vector<const TCSSSelector*>& List) const
{
    // Not the set of the rules outside "@media": their state never changes.
    SelectorsOfMediaSets(List, [](const TCSSMediaSet* M) { return M && M != &DefaultMediaSet(); });
}

bool TCSSStyleSheet::SelectorsOfMediaSets(
    std::vector<const TCSSSelector*>& List, const std::function<bool(const TCSSMediaSet*)>& Of) const
{
    bool local = true;
    const auto take = [&](const TCSSBucket* Bucket) {
        for (int i = 0; Bucket && i < Bucket->Count(); ++i) {
            const TCSSSelector* s = Bucket->Get(i);
            const TCSSSection* rule = s->Section;
            if (!rule || !Of(rule->MediaSet))
                continue;
            for (const TCSSValue& v : rule->Values)
                if (v.IsCustomProperty())
                    local = false;
            List.push_back(s);
        }
    };
    const auto maps = [&](const TCSSStyleMaps* M) {
        if (!M)
            return;
        for (const TCSSStyleMap* map : { M->IdMap.get(), M->TagMap.get(), M->ClassMap.get(), M->AttrMap.get(),
                 M->PseudoMap.get() }) {
            // A pseudo-class map's buckets are among its buckets too.
            for (int i = 0; map && i < map->BucketCount(); ++i)
                take(map->Bucket(i));
        }
    };
    maps(&Main);
    maps(Before.get());
    maps(After.get());
    maps(Marker.get());
    return local;
}

void TCSSStyleSheet::GetElementSelectors(const TCSSMatchNode& E, TCSSWeightList& WL, const TCSSStyleMaps& Map,
    TCSSPseudo APseudo, TCSSPlaceRules* Place) const
{
    TLazyAncestors ancestors(E);
    // Only a sheet with rules that read places pays for the records.
    TCSSPlaceRules* place = Place && Map.ReadsPlace ? Place : nullptr;
    if (HasAttributes(E)) {
        if (Map.IdMap) {
            const plat::String& id = E.Id();
            if (!id.empty())
                CollectBucket(*this, Map.IdMap->FindBucket(id), E, WL, APseudo, ancestors, place);
        }
        if (Map.ClassMap)
            for (const TCSSClassRec& c : E.ClassHashes())
                CollectBucket(*this, Map.ClassMap->FindBucket(c.hash, c.s), E, WL, APseudo, ancestors, place);
        if (Map.AttrMap)
            for (int i = 0; i < Map.AttrMap->BucketCount(); ++i)
                CollectBucket(*this, Map.AttrMap->Bucket(i), E, WL, APseudo, ancestors, place);
    }
    // A selector is filed under its rightmost tag as written: the bucket of
    // E's tag holds those of E's tag alone, the "*" one the universal ones.
    CollectBucket(*this, Map.TagMap->FindBucket(E.TagHash(), E.Tag()), E, WL, APseudo, ancestors, place, true);
    CollectBucket(*this, Map.TagMap->FindBucket(u"*"), E, WL, APseudo, ancestors, place, true);
    if (Map.PseudoMap) {
        const TCSSPseudo state = E.CurrentPC() + APseudo + CSSCountedPseudoClasses;
        if (!(state * Map.PseudoMap->PseudoUnion).Empty())
            for (const TPseudoMapRec& r : Map.PseudoMap->PseudoBuckets)
                if (state.Contains(r.PseudoClass))
                    CollectBucket(*this, r.Bucket, E, WL, APseudo, ancestors, place);
        // A sibling in a place state E is not in looks up that state's
        // bucket: its rules that may apply do not match E.
        const size_t classCount = E.ClassHashes().size();
        for (const TPseudoMapRec& r : Map.PseudoMap->PseudoBuckets) {
            if (!place || place->Overflow)
                break;
            if (state.Contains(r.PseudoClass) || !CSSPlacePseudoClasses.Contains(r.PseudoClass))
                continue;
            for (int i = 0; i < r.Bucket->Count(); ++i)
                if (MayApply(*this, *r.Bucket, i, classCount, ancestors))
                    place->Add(r.Bucket->Get(i), false);
        }
    }
}

void TCSSPlaceRules::Add(const TCSSSelector* Selector, bool Matched)
{
    if (Rules.size() == kMax)
        Overflow = true;
    else
        Rules.push_back({ Selector, Matched });
}

bool TCSSPlaceRules::Agree(const TCSSMatchNode& E) const
{
    if (Overflow)
        return false;
    for (const TRule& r : Rules)
        if (TCSSSelector::TestElement(E, *r.Selector, {}) != r.Matched)
            return false;
    return true;
}

void TCSSStyleSheet::GetAllSelectors(TCSSWeightList& WL) const
{
    const TCSSBucket* bucket = Main.TagMap->FindBucket(u"*");
    if (!bucket)
        return;
    // An own sheet holds one rule per weight it was given declarations at
    // (SVG's presentation attributes rank below the style attribute).
    for (int i = 0; i < bucket->Count(); ++i) {
        const TCSSSelector* s = bucket->Get(i);
        if (!s->Section)
            continue;
        // Presentational attributes come after every rule of a default
        // sheet.
        const uint32_t order = s->Weight == CSSPresentationalWeight ? UINT32_MAX : s->Order;
        for (TCSSValue& v : s->Section->CompiledValues())
            if ((!v.DashName && v.Prop && v.Prop->ID != cspUnknown) || v.IsCustomProperty() || v.HasVar)
                WL.Add(CSSEntryWeight(s->Weight, v.Important), order, &v);
    }
}

void TCSSStyleSheet::GetElementPseudoClasses(const TCSSMatchNode& E, TCSSPseudo& APseudo) const
{
    if (Before && MapsApply(*Before, E))
        APseudo.Include(pcBefore);
    if (After && MapsApply(*After, E))
        APseudo.Include(pcAfter);
    if (Marker && MapsApply(*Marker, E))
        APseudo.Include(pcMarker);
}

void TCSSStyleSheet::GetAnimationSelectors(plat::StringView KeyFramesName, int FrameIndex, TCSSWeightList& WL) const
{
    const TCSSKeyFrameList* list = KeyFrames ? KeyFrames->FindList(KeyFramesName) : nullptr;
    if (!list || FrameIndex < 0 || FrameIndex >= list->Count())
        return;
    for (TCSSValue& v : list->Section(FrameIndex)->Values)
        WL.Add(CSSKeyFrameWeight, 0, &v);
}

void TCSSStyleSheet::GetAnimationSteps(plat::StringView KeyFramesName, TCSSAnimationSteps& Steps) const
{
    if (const TCSSKeyFrameList* list = KeyFrames ? KeyFrames->FindList(KeyFramesName) : nullptr)
        Steps = list->Steps();
}

void TCSSStyleSheet::GetAllClasses(plat::TStringList& L) const
{
    for (const TCSSStyleMaps* m : std::initializer_list<const TCSSStyleMaps*> { &Main, Before.get(), After.get() })
        if (m)
            m->GetAllClasses(L);
}

void TCSSStyleSheet::GetAllIds(plat::TStringList& L) const
{
    for (const TCSSStyleMaps* m : std::initializer_list<const TCSSStyleMaps*> { &Main, Before.get(), After.get() })
        if (m)
            m->GetAllIds(L);
}

} // namespace qz

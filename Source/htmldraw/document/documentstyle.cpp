// The document's style entry points: the style pass over the whole tree
// under the layout lock, the document's style texts, and presentational
// attributes written out as style attributes.

#include <algorithm>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "htmlcss/sheet/cssdefaultsheet.h"
#include "htmldraw/document/document.h"
#include "htmldraw/style/cascade_p.h"
#include "htmldraw/style/elementstyle.h"
#include "htmldraw/style/selfstyles.h"
#include "htmlpars/tree/treeedits.h"
#include "qzdictionary/stringhash.h"

namespace qz {

namespace {

// The keys of the media index: a kind and a hash.
enum TIndexKind : uint64_t { ikClass = 1, ikId = 2, ikTag = 3 };

constexpr uint64_t IndexKey(TIndexKind Kind, int32_t Hash)
{
    return Kind << 32 | uint32_t(Hash);
}

// Where a selector's candidates are found: the elements filed under Key,
// or (Below) their descendants. The rarest name the selector demands
// first: the subject's id, an ancestor's id, the subject's class, its tag,
// an ancestor's class. A compound reached over a descendant or child
// combinator is an ancestor of every element the selector matches (one
// reached over a sibling combinator is not).
struct TMediaAnchor {
    uint64_t Key = 0;
    bool Below = false;
    bool operator==(const TMediaAnchor&) const = default;
};

std::optional<TMediaAnchor> MediaAnchorOf(const TCSSSelector& S)
{
    const auto above = [&](auto Pick) -> std::optional<TMediaAnchor> {
        for (const TCSSSelector* c = &S; c->Left; c = c->Left.get())
            if (c->Combinator == ccDescendant || c->Combinator == ccChild)
                if (const std::optional<uint64_t> key = Pick(*c->Left))
                    return TMediaAnchor { *key, true };
        return std::nullopt;
    };
    const auto id = [](const TCSSSelector& C) -> std::optional<uint64_t> {
        if (C.ID.empty())
            return std::nullopt;
        return IndexKey(ikId, RSHash(C.ID.View()));
    };
    const auto cls = [](const TCSSSelector& C) -> std::optional<uint64_t> {
        if (C.Classes.empty())
            return std::nullopt;
        return IndexKey(ikClass, C.Classes.front().hash);
    };
    if (const auto key = id(S))
        return TMediaAnchor { *key, false };
    if (const auto a = above(id))
        return a;
    if (const auto key = cls(S))
        return TMediaAnchor { *key, false };
    if (!S.Universal && !S.Tag.empty())
        return TMediaAnchor { IndexKey(ikTag, RSHash(S.Tag.View())), false };
    return above(cls);
}

// Clears the marked elements' ways when a pass of marks alone ends, also
// by an exception.
struct TMarksOff {
    std::unordered_set<const TElement*>& Within;
    ~TMarksOff() { Within.clear(); }
};

} // namespace

void TQzDocument::TMediaIndex::Want(uint64_t Key)
{
    Lists.try_emplace(Key);
    Bits[Bit(Key) >> 6] |= uint64_t(1) << (Bit(Key) & 63);
}

void TQzDocument::TMediaIndex::FileWanted(uint64_t Key, TElement& E)
{
    if (auto list = Lists.find(Key); list != Lists.end())
        list->second.push_back(&E);
}

void TQzDocument::StartMediaIndex(const TCSSStyleSheet& Sheet)
{
    FMediaIndex.Lists.clear();
    std::fill(std::begin(FMediaIndex.Bits), std::end(FMediaIndex.Bits), 0);
    FMediaIndex.Complete = false;
    std::vector<const TCSSSelector*> selectors;
    Sheet.SelectorsOfAnyMediaSet(selectors);
    for (const TCSSSelector* s : selectors)
        if (const std::optional<TMediaAnchor> a = MediaAnchorOf(*s))
            FMediaIndex.Want(a->Key);
    FMediaIndex.Building = !FMediaIndex.Lists.empty();
}

void TQzDocument::IndexForMedia(TElement& E)
{
    if (E.IsText())
        return;
    FMediaIndex.File(IndexKey(ikTag, E.TagHash()), E);
    for (const TCSSClassRec& c : E.ClassHashes())
        FMediaIndex.File(IndexKey(ikClass, c.hash), E);
    if (E.Attributes() && E.Attributes()->Count() > 0)
        if (const plat::String& id = E.Id(); !id.empty())
            FMediaIndex.File(IndexKey(ikId, RSHash(id)), E);
}

bool TQzDocument::CalcStyle(TCSSStyleSheet& AStyles)
{
    if (Painting)
        return false;
    if (TBaseElementStyle* s = BaseStyle())
        s->SetDisplay(dsBlock);
    // The pass's own edits (the texts of generated content) leave the
    // index as good as it was; any other edit spoils it.
    const bool indexHolds = FMediaIndex.Complete && FMediaIndex.Edits == TreeEditCount();
    if (!StyleCalculated()) {
        CounterStepsSeen = false;
        StartMediaIndex(AStyles);
        RunningElements.clear();
        RunningCounters.clear();
        FootNotes.clear();
    }
    // The footnote counter of paging, set without marking the document as
    // holding counters: that mark restyles the whole tree on every pass.
    TCompactVector<TElementCounter>& counters = EditCounters();
    auto footnote = std::find_if(
        counters.begin(), counters.end(), [](const TElementCounter& c) { return c.Name == u"footnote"; });
    if (footnote == counters.end())
        counters.push_back({ u"footnote", 0 });
    else
        footnote->Value = 0;
    // A style pass may change what layout reads without asking for a
    // relayout (a style without earlier values to compare): the next
    // CalcSize lays out again.
    FLaidOutFrom.reset();
    bool result = false;
    {
        std::lock_guard<std::recursive_mutex> guard(LayoutLock);
        // The animation thread waits while the tree is styled: the marks it
        // sets (an element to restyle, Changed) are not overwritten by the
        // pass, and it never meets half-made styles.
        const TQzAnimationGuard animations = LockAnimations();
        struct TPassOff {
            bool& Flag;
            ~TPassOff() { Flag = false; }
        } passOff { InLayoutPass };
        InLayoutPass = true;
        AStyles.TestMediaSets(Media(), ClientWidth, DeviceWidth, ClientHeight);
        // The marks of a media restyle are all that waits where nothing
        // else was marked (an animation step marks under the lock held
        // here), the tree is as the last pass left it, and no subtree was
        // left for later or holds counters that a restyle before it moves.
        const TPassOff marksOff { FMarkedOnly };
        FMarkedOnly = !FMarkedWithin.empty() && StyleCalculated() && !Changed() && TreeEditCount() == FStyledAtEdits
            && !FStylesWait && !FDeferringStyles && !Paged && !Surface->Paged() && !CountersMoved
            && !CounterStepsSeen;
        result = TElement::CalcStyle(AStyles);
        FStyledAtEdits = TreeEditCount();
        SetChanged(false);
        CountersMoved = false;
        // A pass that leaves nothing for later has styled all that waited.
        if (!FDeferringStyles) {
            FStylesWait = false;
            FStyleRisks.reset();
        }
        // Whole where the pass left nothing for later.
        if (FMediaIndex.Building) {
            FMediaIndex.Building = false;
            FMediaIndex.Complete = !FStylesWait && !FDeferringStyles;
        } else
            FMediaIndex.Complete = FMediaIndex.Complete && indexHolds;
        FMediaIndex.Edits = TreeEditCount();
    }
    return result;
}

void TQzDocument::ParseStyles(const plat::String& StyleText)
{
    if (!SharedStyles()) {
        Styles->Parse(StyleText, -1, false);
        return;
    }
    TSelfStyles& cache = DocumentStyleCache();
    TCSSStyleSheet* sheet = nullptr;
    if (!cache.FindSS(StyleText, sheet)) {
        auto parsed = std::make_unique<TCSSStyleSheet>();
        parsed->Parse(StyleText, -1, false);
        sheet = cache.AddSS(StyleText, std::move(parsed));
    }
    Styles->Assign(*sheet);
}

void TQzDocument::ParseDefaultStyles(const plat::String& StyleText)
{
    Styles->Parse(StyleText, CSSDefaultSheetSetWeight, false);
    BrowserPage = true;
}

void TQzDocument::ResetStyle()
{
    TStyledHTMLNode::ResetStyle();
    if (DefaultFontSize != 0)
        if (TBaseElementStyle* s = BaseStyle())
            s->IntFontSize = DefaultFontSize;
}

void TQzDocument::RecalcStyles()
{
    CheckIndexes();
    SetStyleCalculated(false);
    CalcStyle(*Styles);
}

bool TQzDocument::RestyleForMediaChange()
{
    // Past this many selectors matching each element against them all
    // costs about what the cascade does.
    constexpr size_t kMaxSelectors = 512;
    std::vector<const TCSSSelector*> selectors;
    if (!StyleCalculated() || !Styles->SelectorsOfChangedMediaSets(selectors) || selectors.size() > kMaxSelectors)
        return false;
    // Each selector is tried only on elements that carry what its last
    // compound names first: its first class, else its id, else its tag. A
    // page has a hundred thousand elements and these a few hundred
    // selectors. Hashes pick the group; the full test still compares names.
    struct TFlipped {
        const TCSSSelector* S;
        // What the ancestors must hold: most selectors of a page's sheet
        // name a class above, which few elements have on their way up.
        TCSSAncestorKeys Above;
    };
    using TFlippedList = std::vector<TFlipped>;
    std::unordered_map<int32_t, TFlippedList> byClass;
    std::unordered_map<int32_t, TFlippedList> byId;
    std::unordered_map<int32_t, TFlippedList> byTag;
    TFlippedList anyElement;
    for (const TCSSSelector* s : selectors) {
        const TFlipped f { s, TCSSAncestorFilter::KeysOf(*s) };
        if (!s->Classes.empty())
            byClass[s->Classes.front().hash].push_back(f);
        else if (!s->ID.empty())
            byId[RSHash(s->ID.View())].push_back(f);
        else if (!s->Universal && !s->Tag.empty())
            byTag[RSHash(s->Tag.View())].push_back(f);
        else
            anyElement.push_back(f);
    }
    // An element's filter is filled only when a selector with a left part
    // is tried on it: most elements meet none. One filter serves the walk.
    struct TAbove {
        const TCSSMatchNode* FilledFor = nullptr;
        TCSSAncestorFilter Filter;
        bool MayHold(const TCSSMatchNode& E, const TCSSAncestorKeys& K)
        {
            if (K.Count == 0)
                return true;
            if (FilledFor != &E) {
                Filter.FillFrom(E);
                FilledFor = &E;
            }
            return Filter.MayHold(K);
        }
    } above;
    const auto test = [&above](const TCSSMatchNode& E, const TFlippedList& List) {
        for (const TFlipped& f : List)
            if (above.MayHold(E, f.Above) && TCSSSelector::TestElement(E, *f.S, f.S->PseudoClasses * CSSPseudoElements))
                return true;
        return false;
    };
    const auto matched = [&](const TCSSMatchNode& E) {
        if (test(E, anyElement))
            return true;
        if (!byTag.empty())
            if (auto t = byTag.find(E.TagHash()); t != byTag.end() && test(E, t->second))
                return true;
        if (!byId.empty() && E.Attributes() && E.Attributes()->Count() > 0)
            if (const plat::String& id = E.Id(); !id.empty())
                if (auto i = byId.find(RSHash(id)); i != byId.end() && test(E, i->second))
                    return true;
        if (!byClass.empty())
            for (const TCSSClassRec& c : E.ClassHashes())
                if (auto k = byClass.find(c.hash); k != byClass.end() && test(E, k->second))
                    return true;
        return false;
    };
    if (matched(*this))
        return false;
    // What the pass is to visit: the marked elements' ways down.
    const TMarksOff marksOff { FMarkedWithin };
    FMarkedWithin.insert(this);
    // A restyled element restyles its subtree where its descendants may
    // read what changed.
    std::unordered_set<const TElement*> marked;
    const auto mark = [&](TElement* E) {
        if (!marked.insert(E).second)
            return;
        // Marked below as well: the restyle may stop at this element.
        E->SetStyleCalculated(false);
        for (TQzNode* n = E; n; n = n->Parent())
            if (const TElement* a = ElementCast(n); a && !FMarkedWithin.insert(a).second)
                break;
        // Past a few the layout keeps nothing: each kept box is tested
        // against them all.
        constexpr size_t kMostRestyledKept = 64;
        if (MediaRestyled.size() < kMostRestyledKept)
            MediaRestyled.push_back(E);
        else
            KeepingLayout = false;
    };
    // Every element below Root (texts and what is no element hold none
    // that a selector matches).
    const auto walk = [](TElement* Root, const auto& Visit) {
        WalkBelow(Root, [&](TQzNode* N) {
            TElement* e = ElementCast(N);
            if (!e || e->IsText())
                return TQzWalkStep::Skip;
            Visit(e);
            return TQzWalkStep::Descend;
        });
    };
    // The index gives each selector its candidates where it files the
    // anchors of them all; else every element is tried.
    bool indexed = FMediaIndex.Complete && FMediaIndex.Edits == TreeEditCount();
    std::vector<std::pair<TMediaAnchor, TFlippedList>> anchored;
    for (size_t i = 0; indexed && i < selectors.size(); ++i) {
        const TCSSSelector* s = selectors[i];
        const std::optional<TMediaAnchor> a = MediaAnchorOf(*s);
        indexed = a && FMediaIndex.Lists.count(a->Key);
        if (!indexed)
            break;
        auto group = std::find_if(anchored.begin(), anchored.end(), [&](const auto& g) { return g.first == *a; });
        if (group == anchored.end())
            group = anchored.insert(anchored.end(), { *a, {} });
        group->second.push_back({ s, TCSSAncestorFilter::KeysOf(*s) });
    }
    if (indexed) {
        // Named references, not a structured binding: the lambda below
        // captures the list, which clang 14 does not allow of a binding.
        for (const auto& entry : anchored) {
            const auto& anchor = entry.first;
            const auto& list = entry.second;
            for (TElement* x : FMediaIndex.Lists.find(anchor.Key)->second) {
                if (!anchor.Below) {
                    if (test(*x, list))
                        mark(x);
                    continue;
                }
                walk(x, [&](TElement* e) {
                    if (test(*e, list))
                        mark(e);
                });
            }
        }
    } else if (!selectors.empty()) {
        // The walk meets every element: it files them for the next flip.
        StartMediaIndex(*Styles);
        const bool filing = FMediaIndex.Building;
        walk(this, [&](TElement* e) {
            if (filing)
                IndexForMedia(*e);
            if (matched(*e))
                mark(e);
        });
        FMediaIndex.Building = false;
        FMediaIndex.Complete = filing;
        FMediaIndex.Edits = TreeEditCount();
    }
    const TMediaRestyleScope scope(this);
    CalcStyle(*Styles);
    return true;
}

bool TQzDocument::RestyleForStateChange(const std::vector<TElement*>& Elements, TCSSPseudo States, bool& StylesChanged)
{
    StylesChanged = false;
    // What a pass of marks alone needs (see CalcStyle) but a current style
    // of the document itself, which the change may have marked.
    if (Elements.empty() || Painting || TreeEditCount() != FStyledAtEdits || FStylesWait
        || FDeferringStyles || Paged || (Surface && Surface->Paged()) || CountersMoved || CounterStepsSeen)
        return false;
    TCSSStyleSheet::TStateReach reach;
    for (const TCSSStyleSheet* sheet : { &DefaultStyleSheet(), Styles.get() })
        for (const TCSSPseudoClass pc : { pcHover, pcActive, pcFocus })
            if (sheet && States.Contains(pc)) {
                const TCSSStyleSheet::TStateReach r = sheet->StateReach(pc);
                reach.Below = reach.Below || r.Below;
                reach.Siblings = reach.Siblings || r.Siblings;
            }
    if (!(States - TCSSPseudo { pcHover, pcActive, pcFocus }).Empty())
        reach = { true, true };
    const TMarksOff marksOff { FMarkedWithin };
    FMarkedWithin.insert(this);
    std::unordered_set<const TElement*> marked;
    const auto mark = [&](TQzNode* N) {
        TElement* e = ElementCast(N);
        if (!e || e->IsText() || !marked.insert(e).second)
            return;
        e->SetStyleCalculated(false);
        for (TQzNode* n = e; n; n = n->Parent())
            if (const TElement* a = ElementCast(n); a && !FMarkedWithin.insert(a).second)
                break;
    };
    const auto markBelow = [&](TElement* Root) {
        WalkBelow(Root, [&](TQzNode* N) {
            TElement* e = ElementCast(N);
            if (!e || e->IsText())
                return TQzWalkStep::Skip;
            mark(e);
            return TQzWalkStep::Descend;
        });
    };
    for (TElement* e : Elements) {
        if (!e || e->Document != this)
            return false;
        mark(e);
        // The change marked these too (TElement::StyleChanged).
        mark(e->Parent());
        mark(e->NextSibling());
        if (reach.Below)
            markBelow(e);
        if (reach.Siblings)
            for (TQzNode* n = e->NextSibling(); n; n = n->NextSibling()) {
                mark(n);
                if (reach.Below)
                    if (TElement* s = ElementCast(n); s && !s->IsText())
                        markBelow(s);
            }
    }
    FLaidOutFrom.reset();
    std::lock_guard<std::recursive_mutex> guard(LayoutLock);
    const TQzAnimationGuard animations = LockAnimations();
    struct TPassOff {
        bool& Flag;
        ~TPassOff() { Flag = false; }
    } passOff { InLayoutPass }, marksOnly { FMarkedOnly };
    InLayoutPass = true;
    FMarkedOnly = true;
    const TMediaRestyleScope scope(this);
    StylesChanged = TElement::CalcStyle(*Styles);
    // Its own edits (the texts of generated content) leave the tree styled.
    FStyledAtEdits = TreeEditCount();
    SetChanged(false);
    return true;
}

TCSSStyleSheet::TPlaceReach TQzDocument::PlaceReach() const
{
    TCSSStyleSheet::TPlaceReach reach;
    for (const TCSSStyleSheet* sheet : { &DefaultStyleSheet(), Styles.get() })
        if (sheet) {
            const TCSSStyleSheet::TPlaceReach& r = sheet->PlaceReach();
            reach.Earlier = reach.Earlier || r.Earlier;
            reach.Later = reach.Later || r.Later;
            reach.Whole = reach.Whole || r.Whole;
            reach.Adjacent = std::max(reach.Adjacent, r.Adjacent);
        }
    return reach;
}

bool TQzDocument::MarkPlaceReach(TElement& Parent, TElement* First, std::vector<TElement*>* Reached)
{
    const TCSSStyleSheet::TPlaceReach reach = PlaceReach();
    if (reach.Whole)
        return false;
    const auto inRun = [&](const TElement& E) { return &E == First || !E.StyleCalculated(); };
    std::vector<TElement*> kids;
    kids.reserve(size_t(Parent.Count()));
    int firstRun = -1, lastRun = -1;
    for (int i = 0; i < Parent.Count(); ++i)
        if (TElement* e = ElementCast(Parent.GetNode(i)); e && !e->IsText()) {
            if (inRun(*e)) {
                if (firstRun < 0)
                    firstRun = int(kids.size());
                lastRun = int(kids.size());
            }
            kids.push_back(e);
        }
    if (firstRun < 0)
        return true;
    // A child counted from the last one stands elsewhere now where it is
    // before the run's last, one counted from the first after the run's
    // first; one that reads "+" sees the run within that many siblings.
    int adjacentLeft = 0;
    for (int k = 0; k < int(kids.size()); ++k) {
        TElement& e = *kids[size_t(k)];
        if (inRun(e)) {
            e.SetStyleCalculated(false);
            adjacentLeft = reach.Adjacent;
            continue;
        }
        if ((reach.Earlier && k < lastRun) || (reach.Later && k > firstRun) || adjacentLeft > 0) {
            e.SetStyleCalculated(false);
            if (Reached)
                Reached->push_back(&e);
        }
        if (adjacentLeft > 0)
            --adjacentLeft;
    }
    return true;
}

void TQzDocument::NoteStyledAlone(uint64_t EditsBefore)
{
    if (FStyledAtEdits == EditsBefore)
        FStyledAtEdits = TreeEditCount();
}

void TQzDocument::ConvertAttributesToStyle()
{
    static constexpr plat::StringView kPresentational[] = { u"bgcolor", u"leftmargin", u"rightmargin",
        u"bottommargin", u"topmargin", u"align", u"color", u"size", u"background", u"dir", u"face", u"family",
        u"height", u"marginwidth", u"marginheight", u"nowrap", u"text", u"valign", u"width", u"wrap", u"hspace",
        u"vspace" };
    const plat::IPtr<IQzNodeList> all = XPath(u"//*");
    for (int i = 0; i < all->GetCount(); ++i) {
        auto* e = dynamic_cast<TElement*>(all->GetNode(i));
        if (!e || !e->Attributes() || e->VirtualSelfStyle().empty())
            continue;
        const plat::String old = e->SelfStyle();
        const plat::String style = old.empty() ? e->VirtualSelfStyle() : old + u";" + e->VirtualSelfStyle();
        e->SetSelfStyle(style);
        for (plat::StringView name : kPresentational)
            e->Attributes()->ClearAttr(name);
    }
}

} // namespace qz

// The document's style entry points: the style pass over the whole tree
// under the layout lock, the document's style texts, and presentational
// attributes written out as style attributes.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "htmldraw/document/document.h"
#include "htmldraw/style/cascade_p.h"
#include "htmldraw/style/elementstyle.h"
#include "htmldraw/style/selfstyles.h"
#include "htmlpars/tree/treeedits.h"
#include "qzdictionary/stringhash.h"

namespace qz {

bool TQzDocument::CalcStyle(TCSSStyleSheet& AStyles)
{
    if (Painting)
        return false;
    if (TBaseElementStyle* s = BaseStyle())
        s->SetDisplay(dsBlock);
    if (!StyleCalculated()) {
        CounterStepsSeen = false;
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
        AStyles.TestMediaSets(Media(), ClientWidth, DeviceWidth);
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
    struct TMarksOff {
        std::unordered_set<const TElement*>& Within;
        ~TMarksOff() { Within.clear(); }
    } marksOff { FMarkedWithin };
    FMarkedWithin.insert(this);
    // A restyled element restyles its subtree where its descendants may
    // read what changed.
    if (!selectors.empty())
        WalkBelow(this, [&](TQzNode* N) {
            TElement* e = ElementCast(N);
            if (!e || e->IsText())
                return TQzWalkStep::Skip;
            if (!matched(*e))
                return TQzWalkStep::Descend;
            // Marked below as well: the restyle may stop at this element.
            e->SetStyleCalculated(false);
            for (TQzNode* n = e; n; n = n->Parent())
                if (const TElement* a = ElementCast(n); a && !FMarkedWithin.insert(a).second)
                    break;
            // Past a few the layout keeps nothing: each kept box is tested
            // against them all.
            constexpr size_t kMostRestyledKept = 64;
            if (MediaRestyled.size() < kMostRestyledKept)
                MediaRestyled.push_back(e);
            else
                KeepingLayout = false;
            return TQzWalkStep::Descend;
        });
    const TMediaRestyleScope scope(this);
    CalcStyle(*Styles);
    return true;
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

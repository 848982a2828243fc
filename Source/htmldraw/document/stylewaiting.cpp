// Styles left for later in a bounded view: which subtrees the first style
// pass may leave unstyled, and styling them when they are needed.
//
// An element's computed style follows from the tree (selectors read only
// the tree and states the element's own pass sets), its parent's style and
// the counters met before it in document order. Styling parents before
// children in any order therefore gives every element the style a whole
// pass gives it, except where the order itself is read: counters, and the
// marks a subtree leaves on the boxes above it (out-of-flow and float
// flags). A subtree is left only when no rule that could set such a thing,
// nor anything that lets a box paint above where the flow puts it (what
// the bounded layout must see of what it leaves out), can apply inside it.

#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "htmlcss/sheet/cssdefaultsheet.h"
#include "htmlcss/sheet/csssection.h"
#include "htmlcss/sheet/cssstylemap.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/element.h"
#include "htmldraw/events/scriptadapter.h"
#include "htmldraw/layout/layoutkinds.h"
#include "qzdictionary/stringhash.h"

namespace qz {

namespace {

bool AllTokensAre(const TCSSValue& V, std::initializer_list<plat::StringView> Words)
{
    for (const TCSSToken& t : V.Tokens) {
        if (t.CType == ctSpace)
            continue;
        if (t.CType == ctNumber && t.AsFloat() == 0)
            continue;
        if (t.CType != ctIdent)
            return false;
        bool known = false;
        for (plat::StringView w : Words)
            known = known || plat::SameTextASCII(t.Name.View(), w);
        if (!known)
            return false;
    }
    return true;
}

// A vertical margin that may be negative or follow something else.
bool MarginMayPull(const TCSSValue& V)
{
    if (V.HasVar || V.IsInherit)
        return true;
    for (const TCSSToken& t : V.Tokens)
        switch (t.CType) {
        case ctSpace:
            break;
        case ctNumber:
        case ctDimension:
        case ctPercentage:
            if (t.AsFloat() < 0)
                return true;
            break;
        case ctIdent:
            if (!plat::SameTextASCII(t.Name.View(), u"auto"))
                return true;
            break;
        default: return true;
        }
    return false;
}

// The declaration may take a box out of the flow, let it paint above its
// place, or read or step counters.
bool RiskyDeclaration(const TCSSValue& V)
{
    plat::StringView name = V.Name();
    if (name.starts_with(u"--"))
        return false;
    // Vendor forms do what the plain ones do.
    if (name.size() > 1 && name[0] == u'-')
        if (const size_t dash = name.find(u'-', 1); dash != plat::StringView::npos)
            name = name.substr(dash + 1);
    const auto is = [&](plat::StringView N) { return name == N; };
    const auto starts = [&](plat::StringView N) { return name.starts_with(N); };
    if (is(u"all"))
        return true;
    if (is(u"position"))
        return !AllTokensAre(V, { u"static" });
    if (is(u"float"))
        return !AllTokensAre(V, { u"none" });
    if (is(u"writing-mode"))
        return !AllTokensAre(V, { u"horizontal-tb" });
    if (is(u"z-index"))
        return !AllTokensAre(V, { u"auto" });
    if (is(u"transform") || is(u"translate") || is(u"rotate") || is(u"scale") || is(u"box-shadow")
        || is(u"text-shadow") || starts(u"outline") || starts(u"counter-") || starts(u"animation")
        || starts(u"transition"))
        return !AllTokensAre(V, { u"none" });
    if (is(u"margin") || is(u"margin-top") || is(u"margin-bottom") || starts(u"margin-block"))
        return MarginMayPull(V);
    if (is(u"content")) {
        if (V.HasVar)
            return true;
        for (const TCSSToken& t : V.Tokens)
            if (t.IsFunction(u"counter"))
                return true;
    }
    return false;
}

// States no element is in before anything acts on the page: a selector
// that needs one matches nothing now, and acting restyles the page whole.
constexpr TCSSPseudo kActedStates { pcHover, pcActive, pcFocus, pcFocusWithin, pcVisited, pcTarget, pcSelection,
    pcUnknown };

enum class TReach { None, Exact, ByKeys };

// How a selector may be tested on an element not yet styled: exactly when
// no compound reads a state (those are set as the element is styled), by
// the keys of its last compound otherwise; not at all when it needs a
// state nothing is in yet.
TReach ReachOf(const TCSSSelector& S)
{
    bool states = false;
    for (const TCSSSelector* c = &S; c; c = c->Left.get()) {
        const TCSSPseudo own = c->PseudoClasses - CSSPseudoElements;
        if (!(own * kActedStates).Empty())
            return TReach::None;
        states = states || !own.Empty();
        for (const auto& n : c->Nots())
            states = states || !(n->PseudoClasses - CSSPseudoElements).Empty();
    }
    return states ? TReach::ByKeys : TReach::Exact;
}

struct TRiskyRules {
    struct TRule {
        const TCSSSelector* S;
        bool Exact;
    };
    using TList = std::vector<TRule>;
    std::unordered_map<int32_t, TList> ByClass, ById, ByTag;
    TList Any;
    std::unordered_map<const TCSSSection*, bool> Sections;

    bool RiskySection(const TCSSSection* R)
    {
        if (!R)
            return true;
        auto [at, fresh] = Sections.try_emplace(R, false);
        if (fresh)
            for (const TCSSValue& v : R->Values)
                if (RiskyDeclaration(v)) {
                    at->second = true;
                    break;
                }
        return at->second;
    }

    void Add(const TCSSSelector* S)
    {
        if (!S || !RiskySection(S->Section))
            return;
        const TReach reach = ReachOf(*S);
        if (reach == TReach::None)
            return;
        const TRule r { S, reach == TReach::Exact };
        if (!S->Classes.empty())
            ByClass[S->Classes.front().hash].push_back(r);
        else if (!S->ID.empty())
            ById[RSHash(S->ID.View())].push_back(r);
        else if (!S->Universal && !S->Tag.empty())
            ByTag[RSHash(S->Tag.View())].push_back(r);
        else
            Any.push_back(r);
    }

    void AddBucket(const TCSSBucket* B)
    {
        if (B)
            for (int i = 0; i < B->Count(); ++i)
                Add(B->Get(i));
    }

    void AddMap(const std::unique_ptr<TCSSStyleMap>& M)
    {
        if (!M)
            return;
        for (int i = 0; i < M->BucketCount(); ++i)
            AddBucket(M->Bucket(i));
        for (const TPseudoMapRec& p : M->PseudoBuckets)
            AddBucket(p.Bucket);
    }

    void AddMaps(const TCSSStyleMaps* M)
    {
        if (!M)
            return;
        for (const auto* m : { &M->IdMap, &M->TagMap, &M->ClassMap, &M->AttrMap, &M->PseudoMap })
            AddMap(*m);
    }

    void AddSheet(const TCSSStyleSheet& Sheet)
    {
        AddMaps(&Sheet.Main);
        AddMaps(Sheet.Before.get());
        AddMaps(Sheet.After.get());
        AddMaps(Sheet.Marker.get());
    }

    static bool HasKeys(const TCSSMatchNode& E, const TCSSSelector& S)
    {
        if (!S.Universal && !S.Tag.empty() && !(S.Tag == E.Tag()))
            return false;
        if (!S.ID.empty() && !(S.ID == E.Id()))
            return false;
        for (const TCSSSelectorClass& c : S.Classes) {
            bool found = false;
            for (const TCSSClassRec& k : E.ClassHashes())
                found = found || c == k;
            if (!found)
                return false;
        }
        return true;
    }

    static bool Test(const TCSSMatchNode& E, const TList& List)
    {
        for (const TRule& r : List)
            if (r.Exact ? TCSSSelector::TestElement(E, *r.S, r.S->PseudoClasses * CSSPseudoElements)
                        : HasKeys(E, *r.S))
                return true;
        return false;
    }

    bool Matches(const TCSSMatchNode& E) const
    {
        if (Test(E, Any))
            return true;
        if (!ByTag.empty())
            if (auto t = ByTag.find(E.TagHash()); t != ByTag.end() && Test(E, t->second))
                return true;
        if (!ById.empty() && E.Attributes() && E.Attributes()->Count() > 0)
            if (const plat::String& id = E.Id(); !id.empty())
                if (auto i = ById.find(RSHash(id)); i != ById.end() && Test(E, i->second))
                    return true;
        if (!ByClass.empty())
            for (const TCSSClassRec& c : E.ClassHashes())
                if (auto k = ByClass.find(c.hash); k != ByClass.end() && Test(E, k->second))
                    return true;
        return false;
    }
};

// Elements of their own classes style as plain ones do, with what they
// add inside their subtrees only: tables (their model is made as the
// table is first styled), details and comments. Others may ask for
// resources as they are styled (images, frames, controls): they are
// styled in order.
bool StylesAlone(TElement& E)
{
    if (typeid(E) == typeid(TElement))
        return true;
    for (plat::StringView t : { u"table", u"thead", u"tbody", u"tfoot", u"tr", u"td", u"th", u"caption", u"colgroup",
             u"col", u"details", u"summary", u"!" })
        if (E.Tag() == t)
            return true;
    return false;
}

} // namespace

bool TQzDocument::RunsScripts() const
{
    return FScriptAdapter && typeid(*FScriptAdapter) != typeid(TQzScriptAdapter);
}

bool TQzDocument::MayLeaveStyles()
{
    // Scripts read styles anywhere (the base adapter runs none); pages are
    // laid out whole.
    return LayoutBound > 0 && !Paged && Surface && !Surface->Paged() && BodyElement && !RunsScripts();
}

void TQzDocument::FindStyleRisks()
{
    TRiskyRules rules;
    rules.AddSheet(DefaultStyleSheet());
    rules.AddSheet(*Styles);
    auto risks = std::make_unique<std::unordered_set<const TQzNode*>>();
    WalkBelow(this, [&](TQzNode* N) {
        TElement* e = ElementCast(N);
        if (!e)
            return TQzWalkStep::Skip;
        if (e->IsText())
            return TQzWalkStep::Skip;
        // An own style may say anything.
        const bool own = e->HasAttribute(u"style") || !e->VirtualSelfStyle().empty();
        if (own || !StylesAlone(*e) || rules.Matches(*e))
            for (TQzNode* a = e; a && a != this && risks->insert(a).second;)
                a = a->Parent();
        return TQzWalkStep::Descend;
    });
    FStyleRisks = std::move(risks);
}

bool TQzDocument::DeferChildStyles(TElement& E)
{
    if (&E == this || &E == BodyElement || E.Parent() == this || typeid(E) != typeid(TElement) || E.Count() == 0
        || E.IsReplacedElement() || !FStyleRisks || FStyleRisks->count(&E) != 0)
        return false;
    const TBaseElementStyle* s = E.BaseStyle();
    if (!s || !layout::OneOf(s->Display(), { dsBlock, dsListItem, dsFlowRoot }) || s->Position() != epStatic
        || s->Float() != fNone || E.Flags.Contains(efVertical))
        return false;
    FStylesWait = true;
    return true;
}

bool TQzDocument::ChildStylesWait(TElement& E) const
{
    if (!FStylesWait)
        return false;
    // A subtree is left whole: its first child the pass styles tells.
    for (TQzNode* n = E.Count() > 0 ? E.GetNode(0) : nullptr; n; n = n->NextSibling())
        if (TElement* c = ElementCast(n); c && c->BaseStyle())
            return !c->StyleCalculated();
    return false;
}

void TQzDocument::StyleWaitingChildren(TElement& E)
{
    if (!ChildStylesWait(E))
        return;
    // The layout running has taken the marks a pass leaves (it lays out
    // what it styles now): a first style of each element would set them
    // again.
    const bool recalc = NeedRecalc(), repaint = NeedRepaint, full = NeedFullRecalc, changed = Changed();
    struct TDeferScope {
        bool& Flag;
        bool Was;
        ~TDeferScope() { Flag = Was; }
    } defer { FDeferringStyles, FDeferringStyles };
    FDeferringStyles = true;
    {
        std::lock_guard<std::recursive_mutex> guard(LayoutLock);
        const TQzAnimationGuard animations = LockAnimations();
        E.CalcChildStyles(*Styles);
    }
    SetNeedRecalc(recalc);
    NeedRepaint = repaint;
    NeedFullRecalc = full;
    SetChanged(changed);
}

void TQzDocument::StyleWhatWaits()
{
    if (!FStylesWait || Painting || FDeferringStyles)
        return;
    // A pass over the whole tree goes through every element styled and
    // styles what it meets unstyled: what waits is then styled as the
    // first pass would have styled it.
    CalcStyle(*Styles);
}

} // namespace qz

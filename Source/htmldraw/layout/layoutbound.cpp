// Leaving out what lies below a view of fixed height: which flows may stop
// early, and which content left out could still paint into the view.

#include "htmldraw/layout/layoutbound.h"

#include <unordered_set>
#include <vector>

#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/lineblocks.h"
#include "htmldraw/layout/layoutkinds.h"
#include "htmlcss/value/transform.h"

namespace qz::layout {

namespace {

bool Set(TMeasure M)
{
    return !M.GetAuto();
}

// A length that may depend on the height of what holds it.
bool HeightRelative(const TMeasure& M)
{
    return !M.GetAuto() && (M.FMUnit == muPercent || M.Calc);
}

bool Offset(TBaseElementStyle& S, int PropID)
{
    return S.Present(PropID) && Set(PropID == cspTop ? S.Top() : S.Bottom());
}

// "transform: none" draws the box where it is.
bool Transformed(TBaseElementStyle& S)
{
    if (!S.HasTransform())
        return false;
    TTransform t;
    S.GetTransform(t, true);
    for (const TTransformItem& i : t.Items)
        if (i.TransformType != ttNone)
            return true;
    return false;
}

bool Inside(TElement* E, TElement* Root)
{
    for (; E; E = E->Parent())
        if (E == Root)
            return true;
    return false;
}

// E, left out below the line that Root's block starts, may paint above
// that line.
bool ReachesUp(TElement& E, TElement& Root)
{
    TBaseElementStyle* s = E.BaseStyle();
    if (!s)
        return false;
    if (E.Flags.Contains(efVertical) || Transformed(*s))
        return true;
    if (s->GeneralProps.Contains(cgMargin)) {
        const bool small = E.Document && E.Document->BoundAnswers && E.Document->BoundAnswers->SmallMargins;
        for (const TMeasure& m : { s->MarginTop(), s->MarginBottom() })
            if (!m.GetAuto() && (m.Calc || (m.FValue < 0 && !small)))
                return true;
    }
    switch (s->Position()) {
    case epStatic: break;
    case epRelative:
        if (Offset(*s, cspTop) || Offset(*s, cspBottom))
            return true;
        break;
    case epAbsolute: {
        // Placed from the top of a box that is left out too, or where it
        // would be in the flow: never above Root's line.
        const bool top = Offset(*s, cspTop), bottom = Offset(*s, cspBottom);
        if (bottom && !top)
            return true;
        if (top && (s->Top().Calc || s->Top().FValue < 0))
            return true;
        if (top && !Inside(AbsoluteContainingBox(&E), &Root))
            return true;
        break;
    }
    default: return true;
    }
    // Half the slack is for paint beyond a box, half for the small
    // negative margins a page may have (TBoundAnswers::SmallMargins).
    constexpr float reach = kBoundSlack / 2;
    return BoxShadowReach(*s) > reach || (s->Present(cspTextShadow) && TextShadowReach(*s) > reach)
        || OutlineReach(*s) > reach;
}

bool SubtreeReachesUp(TElement& Root)
{
    const auto generated = [&](TElement& E) {
        for (TStyledHTMLNode* g : { E.Before(), E.After() })
            if (TElement* x = ElementCast(g); x && ReachesUp(*x, Root))
                return true;
        return false;
    };
    if (ReachesUp(Root, Root) || generated(Root))
        return true;
    // Subtrees whose styles wait hold nothing that reaches up (the style
    // pass leaves only such subtrees).
    TQzDocument* doc = Root.Document;
    const auto waits = [doc](TElement& E) { return doc && doc->ChildStylesWait(E); };
    if (waits(Root))
        return false;
    bool found = false;
    WalkBelow(&Root, [&](TQzNode* N) {
        TElement* e = ElementCast(N);
        TBaseElementStyle* s = e ? e->BaseStyle() : nullptr;
        if (!e || !s)
            return TQzWalkStep::Skip;
        if (e->IsText() || s->Display() == dsNone)
            return TQzWalkStep::Skip;
        found = ReachesUp(*e, Root) || generated(*e);
        return found ? TQzWalkStep::Stop : waits(*e) ? TQzWalkStep::Skip : TQzWalkStep::Descend;
    });
    return found;
}

// Boxes whose size or painting follows their whole content.
bool HoldsBound(TElement& E)
{
    if (&E == E.Document)
        return E.ColumnCount() <= 1 && !E.Flags.Contains(efVertical);
    TBaseElementStyle* s = E.BaseStyle();
    if (!s || E.IsReplacedElement() || E.Flags.Contains(efVertical))
        return false;
    if (!OneOf(s->Display(), { dsBlock, dsListItem, dsFlowRoot }))
        return false;
    if (s->Position() == epRelative ? Offset(*s, cspTop) || Offset(*s, cspBottom) : s->Position() != epStatic)
        return false;
    if (s->Float() != fNone || Transformed(*s) || E.ColumnCount() > 1)
        return false;
    // A scrolling box sized by its content shows its bars only at its
    // bottom, below the bound; one of a set height scrolls the content
    // left out.
    const auto sized = [&](int PropID) { return s->Present(PropID) && Set(PropID == cspHeight ? s->Height() : s->MaxHeight()); };
    for (TElementOverflow o : { s->OverflowX(), s->OverflowY() })
        if ((o == eoScroll || o == eoAuto) && (sized(cspHeight) || sized(cspMaxHeight)))
            return false;
    if (s->GeneralProps.Contains(cgBackground)) {
        TElementBackground& b = s->Background();
        if (!b.Url.empty() || !b.Gradient.Stops.empty())
            return false;
    }
    // The texts left out below take its text shadow.
    if (s->Present(cspTextShadow) && TextShadowReach(*s) > kBoundSlack / 2)
        return false;
    return s->MaxBorderRadius() == 0;
}

// E and every box around it hold the bound (asked of every flow, answered
// once for each box).
bool ChainHolds(TElement& E)
{
    TBoundAnswers* answers = E.Document ? E.Document->BoundAnswers.get() : nullptr;
    if (!answers)
        return false;
    std::vector<TElement*> path;
    bool holds = true;
    for (TElement* e = &E;;) {
        if (auto it = answers->Holds.find(e); it != answers->Holds.end()) {
            holds = it->second;
            break;
        }
        path.push_back(e);
        TElement* c = ElementCast(e->FContainer);
        if (e == E.Document || !c || c == e)
            break;
        e = c;
    }
    for (size_t i = path.size(); i-- > 0;) {
        holds = holds && HoldsBound(*path[i]);
        answers->Holds.emplace(path[i], holds);
    }
    return holds;
}

float NegativeMarginsTotal(TQzDocument& Doc)
{
    float total = 0;
    const auto add = [&](TBaseElementStyle& S) {
        if (S.GeneralProps.Contains(cgMargin))
            for (const float px : { S.MarginTopPx(), S.MarginBottomPx() })
                if (px < 0)
                    total -= px;
    };
    WalkBelow(&Doc, [&](TQzNode* N) {
        TElement* e = ElementCast(N);
        TBaseElementStyle* s = e && !e->IsText() ? e->BaseStyle() : nullptr;
        if (!s || s->Display() == dsNone)
            return TQzWalkStep::Skip;
        add(*s);
        // Generated boxes pull with their margins as well.
        for (TStyledHTMLNode* g : { e->Before(), e->After() })
            if (TBaseElementStyle* gs = g ? g->BaseStyle() : nullptr; gs && gs->Display() != dsNone)
                add(*gs);
        // No margin that may be negative waits for its style.
        return Doc.ChildStylesWait(*e) ? TQzWalkStep::Skip : TQzWalkStep::Descend;
    });
    return total;
}

// An absolute box placed from a fixed box: that box is sized by the view
// or by its own content, which is laid out whole (nothing inside a fixed
// box holds the bound), so the box stays where a whole layout puts it.
bool HeldByFixedBox(TElement& E)
{
    TElement* c = AbsoluteContainingBox(&E);
    TBaseElementStyle* s = c && c != &E ? c->BaseStyle() : nullptr;
    return s && s->Position() == epFixed && s->Display() != dsInline;
}

} // namespace

TBoundAnswers::TBoundAnswers(TQzDocument& Doc)
    : SmallMargins(NegativeMarginsTotal(Doc) <= kBoundSlack / 2)
{
}

bool BoundKeepsPositionedBoxes(TQzDocument& Doc)
{
    if (!Doc.Flags.Contains(efHasOutOfFlowElements))
        return true;
    bool keeps = true;
    WalkBelow(&Doc, [&](TQzNode* N) {
        TElement* e = ElementCast(N);
        TBaseElementStyle* s = e ? e->BaseStyle() : nullptr;
        if (!e || e->IsText() || !s || s->Display() == dsNone)
            return TQzWalkStep::Skip;
        if ((s->Position() == epAbsolute && !HeldByFixedBox(*e)) || s->Position() == epRelative) {
            const bool top = Offset(*s, cspTop);
            if ((Offset(*s, cspBottom) && !top) || (top && HeightRelative(s->Top()))
                || (s->Position() == epAbsolute && s->Present(cspHeight) && HeightRelative(s->Height()))) {
                keeps = false;
                return TQzWalkStep::Stop;
            }
        }
        return e->Flags.Contains(efHasOutOfFlowElements) ? TQzWalkStep::Descend : TQzWalkStep::Skip;
    });
    return keeps;
}

bool BoxesMayWait(TElement& E)
{
    return E.Document && E.Document->BoundAnswers && &E != E.Document && ChainHolds(E);
}

bool BoxesWaiting(const TElement& E)
{
    const TBoundAnswers* answers = E.Document ? E.Document->BoundAnswers.get() : nullptr;
    return answers && !answers->BoxesWaiting.empty() && answers->BoxesWaiting.count(&E) != 0;
}

bool TakeWaitingBoxes(const TElement& E, TBoundAnswers::TWaitingBoxes& Sizes)
{
    TBoundAnswers* answers = E.Document ? E.Document->BoundAnswers.get() : nullptr;
    if (!answers || answers->BoxesWaiting.empty())
        return false;
    const auto it = answers->BoxesWaiting.find(&E);
    if (it == answers->BoxesWaiting.end())
        return false;
    Sizes = it->second;
    answers->BoxesWaiting.erase(it);
    return true;
}

float FlowBound(TElement& Owner)
{
    TQzDocument* doc = Owner.Document;
    if (!doc || doc->ActiveLayoutBound() <= 0)
        return kNoBound;
    if (!ChainHolds(Owner))
        return kNoBound;
    return doc->ActiveLayoutBound() + kBoundSlack - (Owner.SurfaceTop() + Owner.InnerRect().Top);
}

namespace {

// The block's box or content may paint above the top of its line.
bool BlockReachesUp(TQzLineBlock& B)
{
    TElement* e = B.E;
    TBaseElementStyle* s = e ? e->BaseStyle() : nullptr;
    // A text's shadow is its element's, which is looked at where it is.
    if (!s || B.IsText())
        return false;
    // An inline box: what it holds follows in this flow.
    if (B.IsInlineMarker())
        return ReachesUp(*e, *e);
    // An absolute box held by a box outside what is left out, or by an
    // inline box that started above, stays only where the flow has it.
    if (B.Has(TQzTextRunFlag::trfOutofFlow) && s->Position() == epAbsolute
        && (Offset(*s, cspTop) || Offset(*s, cspBottom)))
        return true;
    return SubtreeReachesUp(*e);
}

} // namespace

bool RestStaysBelow(TFlow& F, TQzLineBlock* From)
{
    TQzDocument* doc = F.Owner ? F.Owner->Document : nullptr;
    TBoundAnswers* answers = doc ? doc->BoundAnswers.get() : nullptr;
    if (!answers || !From)
        return false;
    // The blocks after the flow's last that may reach up, found once for
    // the layout from the end back.
    auto [at, fresh] = answers->CleanTails.try_emplace(&F);
    std::unordered_set<const TQzLineBlock*>& clean = at->second;
    if (fresh) {
        TElement* last = nullptr;
        for (TQzLineBlock* b = F.LastBlock; b; b = b == F.FirstBlock ? nullptr : b->PreviousBlock()) {
            if (b->E != last && BlockReachesUp(*b))
                break;
            last = b->E;
            clean.insert(b);
        }
    }
    return clean.count(From) != 0;
}

bool FollowingStaysBelow(TElement& Owner)
{
    TQzDocument* doc = Owner.Document;
    TBoundAnswers* answers = doc ? doc->BoundAnswers.get() : nullptr;
    if (!answers)
        return false;
    // Up to the first box answered (without recursion: trees may be deep),
    // then the answers down again.
    std::vector<TElement*> path;
    bool below = true;
    for (TElement* e = &Owner; e != doc;) {
        if (auto it = answers->FollowingBelow.find(e); it != answers->FollowingBelow.end()) {
            below = it->second;
            break;
        }
        path.push_back(e);
        TElement* c = ElementCast(e->FContainer);
        if (!c || c == e || !c->SelfFlow)
            break;
        e = c;
    }
    for (size_t i = path.size(); i-- > 0;) {
        TElement* e = path[i];
        TElement* c = ElementCast(e->FContainer);
        TQzLineBlock* b = e->FirstRun();
        if (!c || c == e || !c->SelfFlow || !b)
            below = false;
        else if (below && b != c->SelfFlow->LastBlock && b->NextBlock())
            below = RestStaysBelow(*c->SelfFlow, b->NextBlock());
        answers->FollowingBelow.emplace(e, below);
    }
    return below;
}

} // namespace qz::layout

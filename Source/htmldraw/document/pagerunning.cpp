// The running headers and footers and the footnotes of a page: the room
// they take from the page, and their painting before the page's content.
// Each is laid out on its own, at the page's width, from the top left
// corner; the draw origin of running elements puts it in the margin.

#include <algorithm>
#include <cmath>
#include <vector>

#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/pagebreakelement.h"

namespace qz {

namespace {

int RoundPx(float V)
{
    return int(std::lround(V));
}

// Sets a Boolean for the scope and puts the old value back.
struct TRaised {
    bool& Flag;
    const bool Old;
    explicit TRaised(bool& F) : Flag(F), Old(F) { Flag = true; }
    ~TRaised() { Flag = Old; }
};

bool IsHeading(TElement& E)
{
    return E.Style() && E.Style()->RunningBlock() == u"heading";
}

// Each counter that a counter step or a counter() of E's subtree may reach
// outside E, in the order they are looked for: those of E's earlier
// siblings (nearest first), then its parent's own and its earlier
// siblings', and so on up.
template <class F> void ForOuterCounters(const TElement& E, F&& Visit)
{
    const auto visit = [&](TQzNode* N) {
        if (auto* e = dynamic_cast<TStyledHTMLNode*>(N))
            for (size_t i = 0; i < e->Counters().size(); ++i)
                Visit(*e, i);
    };
    for (const TQzNode* n = &E; TQzNode* parent = n->Parent(); n = parent) {
        if (const TQzNodeList* list = parent->ChildNodeList())
            for (int i = list->IndexOf(n) - 1; i >= 0; --i)
                visit(list->GetNode(i));
        visit(parent);
    }
}

// For a running element's restyle alone: the counters outside it take the
// values they had where it stands in the style pass, and the pass's totals
// come back after. Without that each page's restyle would count its steps
// on top of the totals of the whole document.
class TCountersAtPlace {
public:
    TCountersAtPlace(const std::vector<TQzDocument::TRunningCounters>& Kept, const TElement& E)
    {
        const auto kept = std::find_if(
            Kept.begin(), Kept.end(), [&](const TQzDocument::TRunningCounters& R) { return R.Element == &E; });
        if (kept == Kept.end())
            return;
        bool same = true;
        size_t k = 0;
        ForOuterCounters(E, [&](TStyledHTMLNode& N, size_t I) {
            const TElementCounter& c = N.Counters()[I];
            same = same && k < kept->Counters.size() && kept->Counters[k].Name == c.Name;
            ++k;
            FSaved.push_back({ &N, I, c.Value });
        });
        // The tree is not the one the values were kept for.
        if (!same || k != kept->Counters.size()) {
            FSaved.clear();
            return;
        }
        for (size_t i = 0; i < FSaved.size(); ++i)
            FSaved[i].Node->EditCounters()[FSaved[i].Index].Value = kept->Counters[i].Value;
    }
    ~TCountersAtPlace()
    {
        for (const TSaved& s : FSaved)
            if (s.Index < s.Node->Counters().size())
                s.Node->EditCounters()[s.Index].Value = s.Value;
    }
    TCountersAtPlace(const TCountersAtPlace&) = delete;
    TCountersAtPlace& operator=(const TCountersAtPlace&) = delete;

private:
    struct TSaved {
        TStyledHTMLNode* Node;
        size_t Index;
        int Value;
    };
    std::vector<TSaved> FSaved;
};

} // namespace

void TQzDocument::KeepRunningCounters(const TElement& E)
{
    auto kept = std::find_if(
        RunningCounters.begin(), RunningCounters.end(), [&](const TRunningCounters& R) { return R.Element == &E; });
    if (kept == RunningCounters.end()) {
        RunningCounters.push_back({ &E, {} });
        kept = RunningCounters.end() - 1;
    }
    std::vector<TElementCounter>& counters = kept->Counters;
    counters.clear();
    ForOuterCounters(E, [&](TStyledHTMLNode& N, size_t I) { counters.push_back(N.Counters()[I]); });
    // E's own increments are counted already: each went to E's own counter
    // of that name when E holds one (made by an earlier reset of E's, or
    // not by a step of E's at all), else to the first one found outside.
    const TCompactVector<TCounterStep>& steps = E.CounterSteps();
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].Reset)
            continue;
        const plat::String& name = steps[i].Name;
        const auto held = [&](const TElementCounter& c) { return c.Name == name; };
        if (std::any_of(E.Counters().begin(), E.Counters().end(), held)) {
            const auto resets = [&](const TCounterStep& s) { return s.Reset && s.Name == name; };
            if (std::any_of(steps.begin(), steps.begin() + ptrdiff_t(i), resets)
                || std::none_of(steps.begin(), steps.end(), resets))
                continue;
        }
        if (auto c = std::find_if(counters.begin(), counters.end(), held); c != counters.end() && c->Value < INT32_MAX)
            --c->Value;
    }
}

TElement* TQzDocument::RunningElementById(const plat::String& Id)
{
    for (TElement* e : RunningElements)
        if (e->GetAttribute(u"id") == Id)
            return e;
    return nullptr;
}

std::vector<TElement*> TQzDocument::PageRunningElements(bool UseSection)
{
    std::vector<TElement*> chosen;
    auto* section = UseSection ? dynamic_cast<TPageBreakElement*>(CurrentSection) : nullptr;
    if (section) {
        for (TElement* e : { section->Header(), section->Footer() })
            if (e)
                chosen.push_back(e);
        return chosen;
    }
    // From the last registered to the first: one footer, and a heading only
    // while no other block than a footer was taken.
    bool footer = false, heading = false;
    for (auto it = RunningElements.rbegin(); it != RunningElements.rend(); ++it) {
        TElement* e = *it;
        if (!e->Style() || !e->MatchesPage(0))
            continue;
        const plat::String block = e->Style()->RunningBlock();
        if ((block == u"footer" && footer) || (block == u"heading" && heading))
            continue;
        (block == u"footer" ? footer : heading) = true;
        chosen.push_back(e);
    }
    return chosen;
}

void TQzDocument::ChooseRunningElements(TElement*& Header, TElement*& Footer)
{
    Header = Footer = nullptr;
    for (TElement* e : PageRunningElements(true))
        (IsHeading(*e) ? Header : Footer) = e;
}

float TQzDocument::LayOutRunningElement(TElement& E)
{
    E.SetFlag(efCompletelyDrawn, false, false, true, nullptr);
    const plat::TRectF r = E.OuterRect();
    E.FOuterRect = { 0, 0, r.Right - r.Left, r.Bottom - r.Top };
    E.CalcBoxes(nullptr);
    E.BeforeCalcLayout();
    E.CalcLayout();
    E.PositionOutOfFlow();
    // Laying a running element out changes nothing the page must redo.
    SetChanged(false);
    SetNeedRecalc(false);
    const float own = E.ContentHeight + E.MarginTop + E.MarginBottom + E.BorderTop + E.BorderBottom;
    return std::max(own, E.CalcHeight());
}

void TQzDocument::SetRunningPageWidth()
{
    const float scale = Surface && Surface->ScaleFactor() > 0 ? Surface->ScaleFactor() : 1;
    const float dpi = float(Surface && Surface->DPI() > 0 ? Surface->DPI() : 96);
    PageWidthPixels = (PageWidthMM != 0 ? PageWidthMM : 210) * dpi / (scale * 25.4f);
}

void TQzDocument::ReserveRunningRoom(bool UseSection)
{
    if (RunningElements.empty())
        return;
    SetRunningPageWidth();
    TRaised layoutPass(InLayoutPass);
    for (TElement* e : PageRunningElements(UseSection)) {
        int& margin = PageMargins[IsHeading(*e) ? 0 : 2];
        margin = std::max(margin, RoundPx(LayOutRunningElement(*e)));
        e->SetFlag(efCompletelyDrawn, true, false, true, nullptr);
    }
}

float TQzDocument::LastPageHeight()
{
    TElement* body = Body();
    TFlow* flow = body ? body->SelfFlow.get() : nullptr;
    if (!flow || flow->Line < 0 || flow->Lines.empty())
        return float(PageMargins[0]);
    const TQzLineInfo& last = flow->Lines[size_t(std::min<int>(flow->Line, int(flow->Lines.size()) - 1))];
    if (last.Height <= 0 && flow->Line == 0)
        return float(PageMargins[0]);
    return last.Y + last.Height + float(PageMargins[0]);
}

void TQzDocument::PaintFootnotes()
{
    if (FootNotes.empty())
        return;
    FootnoteHeight = 0;
    for (TElement* e : FootNotes)
        FootnoteHeight += float(RoundPx(LayOutRunningElement(*e)));
    float y = 0;
    for (TElement* e : FootNotes) {
        const plat::TRectF r = e->OuterRect();
        e->FOuterRect = { float(PageMargins[3]), y, float(PageMargins[3]) + r.Right - r.Left, y + r.Bottom - r.Top };
        e->Draw(RootFlow.get(), TQzDrawInfo {});
        e->SetFlag(efCompletelyDrawn, true, false, true, nullptr);
        y += float(RoundPx(r.Bottom - r.Top));
    }
    FootNotes.clear();
}

// A fixed box prints once, on the page that holds its place in the flow,
// where its offsets put it on that page: repeated on every page it would
// lie over each page's text (a site's top bar over every page of the
// body). The flows' paged painting leaves it out and notes it due; the
// page lays it out again, whole, and paints it over its content. Its
// layout changes nothing of how the page itself ends.
std::vector<TElement*> TQzDocument::FixedElements()
{
    std::vector<TElement*> fixed;
    WalkBelow(this, [&](TQzNode* N) {
        TElement* e = ElementCast(N);
        TBaseElementStyle* s = e && !e->IsText() ? e->BaseStyle() : nullptr;
        if (!s || s->Display() == dsNone || s->Position() == epRunning)
            return TQzWalkStep::Skip;
        if (s->Position() == epFixed) {
            // Boxes fixed inside it are its content.
            fixed.push_back(e);
            return TQzWalkStep::Skip;
        }
        return e->Flags.Contains(efHasOutOfFlowElements) ? TQzWalkStep::Descend : TQzWalkStep::Skip;
    });
    return fixed;
}

void TQzDocument::PaintFixedElements()
{
    std::vector<TElement*> fixed = PagedBoxes.Known ? PagedBoxes.Fixed : FixedElements();
    std::erase_if(fixed, [&](TElement* e) {
        return e->LineBlocks.Count() == 0 || std::find(FixedDue.begin(), FixedDue.end(), e) == FixedDue.end();
    });
    if (fixed.empty())
        return;
    const bool overflow = PageOverflow, content = PageHasContent, drawn = Flags.Contains(efCompletelyDrawn);
    {
        TRaised layoutPass(InLayoutPass);
        for (TElement* e : fixed) {
            e->BeforeCalcLayout();
            e->CalcLayout();
            e->PositionOutOfFlow();
            SetChanged(false);
            SetNeedRecalc(false);
            e->Draw(RootFlow.get(), TQzDrawInfo {});
        }
    }
    PageOverflow = overflow;
    PageHasContent = content;
    if (drawn)
        Flags.Include(efCompletelyDrawn);
    else
        Flags.Exclude(efCompletelyDrawn);
}

void TQzDocument::PaintRunningElements()
{
    if (RunningElements.empty())
        return;
    const bool overflow = PageOverflow;
    TRaised layoutPass(InLayoutPass);
    for (TElement* e : PageRunningElements(true)) {
        {
            const TCountersAtPlace atPlace(RunningCounters, *e);
            e->SetStyleCalculated(false);
            e->CalcStyle(*Styles);
        }
        LayOutRunningElement(*e);
        e->Draw(RootFlow.get(), TQzDrawInfo {});
        e->SetFlag(efCompletelyDrawn, true, false, true, nullptr);
    }
    PageOverflow = overflow;
}

} // namespace qz

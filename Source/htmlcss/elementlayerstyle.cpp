/*
 * Starts transitions for changed style properties and runs the objects that move their values.
 * ApplyTransitions picks the properties, StartTransition compares each with its snapshot and
 * builds an animation object, and Restart hands that object to the shared TAnimationList. The
 * list's NextStep then advances the objects, which write straight into fields of their
 * TCSSTransition. Those objects therefore have to leave the list before the transition they point
 * into is destroyed.
 */
#include "htmlcss/elementlayerstyle.h"

#include <algorithm>
#include <bit>

#include "htmlcss/property/cssregistry.h"
#include "htmlcss/style/elementstyle_p.h"
#include "htmlcss/parse/csstokensequence.h"

namespace qz {

// ---------------------------------------------------------------------------
// Animation objects

void TAnimatedValueOf::StartClock(int ATime, int ADelay)
{
    FTime = std::max(ATime, 0);
    FDelay = std::max(ADelay, 0);
    FElapsed = 0;
}

bool TAnimatedValueOf::NextStep(int StepTime)
{
    if (FDelay > 0) {
        FDelay -= StepTime;
        if (FDelay > 0)
            return true;
        // The part of the step that overshoots the delay counts as running time: a delay of 30
        // with a step of 50 leaves 20 elapsed.
        StepTime = -FDelay;
        FDelay = 0;
    }
    FElapsed += StepTime;
    // A time of 0 ends here on the first step past the delay, so the division below never sees
    // zero.
    if (FElapsed >= FTime) {
        Write(1);
        if (OnFinished)
            OnFinished();
        return false;
    }
    Write(TimingProgress(Timing, float(FElapsed) / float(FTime)));
    return true;
}

float InterpolateValue(float a, float b, float progress)
{
    return a + (b - a) * progress;
}

uint32_t InterpolateValue(uint32_t a, uint32_t b, float progress)
{
    uint32_t c = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float from = float((a >> shift) & 0xFF);
        const float to = float((b >> shift) & 0xFF);
        // Adding 0.5 rounds to nearest: 0 to 255 at 0.5 gives 128. With progress within 0 to 1 the
        // sum stays below 256, so no channel spills into the next.
        c |= uint32_t(from + (to - from) * progress + 0.5f) << shift;
    }
    return c;
}

TAnimatedValue& TAnimationList::Add(std::unique_ptr<TAnimatedValue> A)
{
    FItems.push_back(std::move(A));
    return *FItems.back();
}

void TAnimationList::Remove(TAnimatedValue* A)
{
    // Frees the object without calling OnFinished, so the caller has to reset the transition's own
    // fields.
    std::erase_if(FItems, [A](const std::unique_ptr<TAnimatedValue>& p) { return p.get() == A; });
}

bool TAnimationList::Contains(const TAnimatedValue* A) const
{
    return std::any_of(
        FItems.begin(), FItems.end(), [A](const std::unique_ptr<TAnimatedValue>& p) { return p.get() == A; });
}

bool TAnimationList::NextStep(int StepTime)
{
    // OnFinished runs inside this pass, so a callback must not add to or remove from the list.
    std::erase_if(FItems, [StepTime](const std::unique_ptr<TAnimatedValue>& p) { return !p->NextStep(StepTime); });
    return !FItems.empty();
}

// ---------------------------------------------------------------------------
// Transitions

TElementStyle::~TElementStyle()
{
    if (!Transitions || !Animations)
        return;
    // Running objects hold pointers into these transitions and would write to freed memory on the
    // next step if left in the list.
    for (int i = 0; i < Transitions->Count(); ++i)
        if (auto* t = static_cast<TCSSTransition*>(Transitions->GetObject(i)); t && t->Animator)
            Animations->Remove(t->Animator);
}

void TElementStyle::Restart(TCSSTransition& T, std::unique_ptr<TAnimatedValueOf> A)
{
    // Two objects would otherwise write the same field, and the old one's end would clear the new
    // Animator.
    if (T.Animator)
        Animations->Remove(T.Animator);
    TCSSTransition* t = &T;
    // Captures the transition's address, so the transition must stay where it is while the object
    // runs. The list frees the object after this call, hence the cleared pointer.
    A->OnFinished = [t]() {
        t->Running = false;
        t->Animator = nullptr;
    };
    T.Animator = &Animations->Add(std::move(A));
    T.Running = true;
}

bool TElementStyle::StartTransition(TCSSTransition& T, TCSSPropRec& Prop)
{
    const PCSSValue E = FindOwnProp(Prop.ID);
    const bool current = E && !E->Tokens.empty() && !E->IsInherit && E->Prop == &Prop;
    const TCSSPropValueRec* last = detail::SnapshotOf(FLastProps, &Prop);
    // Without a present value or a snapshot there is nothing to move between.
    if (!current && !last)
        return false;
    // A declared animation with iterations left gives its step's time.
    const int time
        = Animation && Animation->Declared && Animation->IterationCount != 0 ? Animation->StepDuration : T.Duration;
    // A delay given with the transition stands; else the element's.
    const int delay = T.Delay >= 0 ? T.Delay : TransitionDelay();
    switch (Prop.PropType) {
    case cptColor: {
        // Colours need both ends; unlike numbers they do not fall back on a default.
        if (!current || !last)
            return false;
        const uint32_t to = E->Tokens[0].Color();
        if (to == last->Value)
            return false;
        auto a = std::make_unique<TAnimatedColor>();
        a->Timing = T.Timing;
        // A transition interrupted midway goes on from the colour it has reached, not from the
        // snapshot, which avoids a jump.
        a->Start(T.Running ? T.CurrentColor : last->Value, to, time, delay, &T.CurrentColor);
        Restart(T, std::move(a));
        return true;
    }
    case cptNumber:
    case cptLength: {
        // A value that is gone from the style runs back to the default: a snapshot of 40 with a
        // default of 0 moves from 40 to 0.
        float to = Prop.DefaultValue;
        if (current && Prop.PropType == cptNumber)
            to = E->Tokens[0].AsFloat();
        else if (current) {
            // Lengths are resolved to pixels against the property's parent size, so that both ends
            // share one unit.
            TMeasure m = AutoMeasure(this);
            m.Parent = GetPropParent(Prop);
            TCSSTokenSequence TS;
            TS.Init(E->Tokens);
            m.Decode(TS);
            to = m.AsPixels();
        }
        // The snapshot keeps a float as its raw 32 bits, so it is reinterpreted, not converted.
        const float from = last ? std::bit_cast<float>(last->Value) : Prop.DefaultValue;
        if (SameSingle(from, to))
            return false;
        auto a = std::make_unique<TAnimatedFloat>();
        a->Timing = T.Timing;
        a->Start(T.Running ? T.CurrentValue : from, to, time, delay, &T.CurrentValue);
        Restart(T, std::move(a));
        return true;
    }
    default: return false;
    }
}

int TElementStyle::ApplyTransitions()
{
    if (!Transitions || !Animations)
        return 0;
    // The transitions of single properties, and the properties that the
    // "all" and shorthand transitions hand on to transitions of their own.
    std::vector<std::pair<TCSSTransition*, TCSSPropRec*>> direct;
    // Collected first and worked off later, because handing on adds to Transitions, which the loop
    // below is still walking.
    std::vector<std::pair<TCSSTransition*, TCSSPropRec*>> handOn;
    TCSSTransition* all = nullptr;
    for (int i = 0; i < Transitions->Count(); ++i) {
        auto* t = static_cast<TCSSTransition*>(Transitions->GetObject(i));
        if (!t)
            continue;
        if (!t->Prop) {
            if (Transitions->Get(i) == u"all")
                all = t;
        } else if (t->Prop->SubProperties.empty())
            direct.emplace_back(t, t->Prop);
        else
            for (TCSSPropRec* sub : t->Prop->SubProperties)
                handOn.emplace_back(t, sub);
    }
    if (all) {
        auto offer = [&](TCSSPropRec* p) {
            if (p && p->ID != cspUnknown)
                handOn.emplace_back(all, p);
        };
        for (const PCSSValue E : FProps)
            offer(E->Prop);
        // Snapshot properties are offered too, so that one removed from the style can still
        // animate; duplicates are dropped through done.
        for (const TCSSPropValueRec& r : FLastProps)
            offer(r.Prop);
    }
    TCSSproperties done;
    int started = 0;
    for (auto [t, p] : direct) {
        // Marked even if nothing starts, so a property's own entry takes precedence over "all" and
        // shorthands.
        done.Include(p->ID);
        started += StartTransition(*t, *p) ? 1 : 0;
    }
    for (auto [source, p] : handOn) {
        if (done.Contains(p->ID))
            continue;
        done.Include(p->ID);
        // An entry made by an earlier call is reused, which keeps its running state and current
        // value; otherwise the source's times are copied into a new one.
        TCSSTransition* t = FindTransition(p->Name);
        if (!t) {
            auto copy = std::make_unique<TCSSTransition>();
            copy->Assign(*source);
            copy->Prop = p;
            t = copy.get();
            AddTransition(p->Name, std::move(copy));
        }
        started += StartTransition(*t, *p) ? 1 : 0;
    }
    return started;
}

} // namespace qz

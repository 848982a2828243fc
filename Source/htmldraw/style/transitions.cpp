// The element style's start of CSS transitions: for what changed since the
// snapshot taken before the style pass, an animation object of the document
// moves the transition's value cell from the old value to the new one.

#include <bit>
#include <memory>
#include <vector>

#include "htmlani/animation.h"
#include "htmlcss/property/cssregistry.h"
#include "htmlcss/sheet/cssvalue.h"
#include "htmlcss/style/elementstyle_p.h"
#include "htmlcss/value/transform.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/element.h"
#include "htmldraw/style/elementstyle.h"
#include "qzutils/numtext.h"

namespace qz {

namespace {

// The colour a transition from or to "no colour" starts from.
constexpr uint32_t kTransparentWhite = 0x00FFFFFF;

// The object still playing T, or nil. Under the document's animation lock:
// an object that ended or was deleted is no longer listed, whatever T's
// running mark says, and is never touched.
TAbstractAnimation* RunningObject(TQzDocument& Doc, const TCSSTransition& T)
{
    if (!T.Running || !T.Animator)
        return nullptr;
    auto* a = static_cast<TAbstractAnimation*>(T.Animator);
    return Doc.HasAnimation(a) ? a : nullptr;
}

// Adds the longhands P stands for, once each: P itself, or the longhands
// of its members, followed down (border's members are shorthands too).
void AddLonghands(TCSSPropRec& P, std::vector<TCSSPropRec*>& Out, TCSSproperties& Seen)
{
    if (!P.SubProperties.empty()) {
        for (TCSSPropRec* sub : P.SubProperties)
            AddLonghands(*sub, Out, Seen);
        return;
    }
    if (P.ID == cspUnknown || Seen.Contains(uint8_t(P.ID)))
        return;
    Seen.Include(uint8_t(P.ID));
    Out.push_back(&P);
}

// Whether a declaration of Shorthand sets Longhand, through any number of
// levels of members.
bool Covers(const TCSSPropRec& Shorthand, const TCSSPropRec& Longhand)
{
    for (const TCSSPropRec* sub : Shorthand.SubProperties)
        if (sub == &Longhand || Covers(*sub, Longhand))
            return true;
    return false;
}

// Where Longhand's value comes from in a list whose winning entries come
// first: its own entry (or none), which the longhand's readers find, or
// the shorthand one that wins over it. A shorthand left whole in the list
// holds one value of the longhand's kind for all its members (border's
// colour and width); other kinds have no value to read.
enum class TSource { Own, Shorthand, Unreadable };

template <class List, class PropOf>
TSource SourceOf(const List& Items, const TCSSPropRec& Longhand, PropOf Prop, size_t& At)
{
    for (At = 0; At < Items.size(); ++At) {
        const TCSSPropRec* p = Prop(Items[At]);
        if (p == &Longhand)
            return TSource::Own;
        if (p && Covers(*p, Longhand))
            return p->PropType == Longhand.PropType ? TSource::Shorthand : TSource::Unreadable;
    }
    return TSource::Own;
}

TSource NowSource(const TElementStyle& S, const TCSSPropRec& Longhand, PCSSValue& Entry)
{
    size_t at = 0;
    const TSource source = SourceOf(
        S.FProps, Longhand, [](PCSSValue E) { return E->Prop; }, at);
    Entry = source == TSource::Shorthand ? S.FProps[at] : nullptr;
    // "inherit" and var() are read through the longhand's own entries.
    if (Entry && (Entry->Tokens.empty() || Entry->HasVar || TBaseElementStyle::InheritMark(*Entry)))
        return TSource::Unreadable;
    return source;
}

TSource LastSource(const TElementStyle& S, const TCSSPropRec& Longhand, const TCSSPropValueRec*& Record)
{
    size_t at = 0;
    const TSource source = SourceOf(
        S.FLastProps, Longhand, [](const TCSSPropValueRec& r) { return r.Prop; }, at);
    Record = source == TSource::Shorthand ? &S.FLastProps[at] : nullptr;
    return source;
}

} // namespace

int32_t TElementStyle::DelayOf(const TCSSTransition& T) const
{
    // transition-delay when the style declares it; else the delay the
    // transition shorthand gave.
    if (Present(cspTransitionDelay))
        return TransitionDelay();
    return T.Delay > 0 ? T.Delay : 0;
}

int32_t TElementStyle::TransitionTime(const TCSSTransition& T, int32_t KeyFramePercent, TCSSAnimation*& Attached) const
{
    Attached = nullptr;
    if (Animation && Animation->Declared && Animation->IterationCount != 0 && Animation->Duration > 0) {
        Attached = Animation.get();
        if (KeyFramePercent < 0)
            return Animation->StepDuration;
        return RoundToInt32(double(Animation->StepDuration) * KeyFramePercent / 100);
    }
    return T.Duration;
}

template <class A, class V>
void TElementStyle::Launch(
    TCSSTransition& T, std::unique_ptr<A> Object, int32_t KeyFramePercent, V From, V To, std::atomic<V>* Cell)
{
    Object->Transition = &T;
    Object->Element = FElement;
    TCSSAnimation* attached = nullptr;
    const int32_t time = TransitionTime(T, KeyFramePercent, attached);
    Object->Animation = attached;
    T.Delay = DelayOf(T);
    Object->Start(From, To, time, T.Delay, Cell);
    T.Animator = Object.get();
    T.Running = true;
    OwnerDocument()->AddAnimation(std::move(Object));
}

TCSSTransition& TElementStyle::TransitionFor(const plat::String& Name, TCSSPropRec* P, TCSSTransition& X)
{
    if (X.Prop && X.Prop->Name == Name)
        return X;
    // A listed entry of the name has its own timing; one made for X before
    // takes X's as it is now.
    TCSSTransition* t = FindTransition(Name);
    if (t && t->Listed)
        return *t;
    if (!t) {
        auto copy = std::make_unique<TCSSTransition>();
        t = copy.get();
        AddTransition(Name, std::move(copy));
    }
    t->Assign(X);
    t->Prop = P;
    t->Source = &X;
    return *t;
}

void TElementStyle::StartFloatTransition(
    const plat::String& Name, float Old, float New, TCSSTransition& X, TCSSPropRec* P)
{
    TQzDocument* doc = OwnerDocument();
    TCSSTransition& T = TransitionFor(Name, P, X);
    if (TAbstractAnimation* running = RunningObject(*doc, T)) {
        Old = T.CurrentValue;
        doc->RemoveAnimation(running);
    }
    auto a = std::make_unique<TAnimatedFloat>();
    a->Timing = T.Timing;
    a->NeedRecalc = P && P->AffectsLayout;
    Launch(T, std::move(a), -1, Old, New, &T.CurrentValue);
}

void TElementStyle::StartColorTransition(TCSSPropRec& P, TCSSTransition& X)
{
    TQzDocument* doc = OwnerDocument();
    // The computed values on both sides: a shorthand's entry may win over
    // the longhand's, or set it alone.
    PCSSValue shorthand = nullptr;
    const TCSSPropValueRec* last = nullptr;
    const TSource now = NowSource(*this, P, shorthand), before = LastSource(*this, P, last);
    if (now == TSource::Unreadable || before == TSource::Unreadable)
        return;
    uint32_t New = 0;
    if (shorthand)
        New = shorthand->Compiled();
    else if (!GetColorProp(P.ID, New, P.Inherited, false))
        New = 0;
    const uint32_t Old = last ? last->Value : GetLastColorProp(P.ID, false);
    if (New == Old)
        return;
    TCSSTransition& T = TransitionFor(P.Name, &P, X);
    uint32_t from = Old != 0 && New != 0 ? Old : kTransparentWhite;
    if (TAbstractAnimation* running = RunningObject(*doc, T)) {
        auto* color = dynamic_cast<TAnimatedColor*>(running);
        if (color && color->EndValue == New)
            return;
        if (color)
            from = color->LastValue;
        doc->RemoveAnimation(running);
    }
    auto a = std::make_unique<TAnimatedColor>();
    a->Timing = X.Timing;
    int32_t percent = -1;
    if (Animation && Animation->CurrentStep >= 0 && size_t(Animation->CurrentStep) < Animation->Steps.size())
        percent = int32_t(Animation->Steps[size_t(Animation->CurrentStep)]);
    Launch(T, std::move(a), percent, from, New, &T.CurrentColor);
}

void TElementStyle::StartTransformTransitions(TCSSTransition& X)
{
    const TTransformValues before = LastTransformValues();
    RememberTransform();
    const TTransformValues now = LastTransformValues();
    static TCSSPropRec* transform = FindCSSProp(u"transform");
    const struct {
        const char16_t* Name;
        float Old, New;
    } parts[] = {
        { u"transform.x", before.X, now.X },
        { u"transform.y", before.Y, now.Y },
        { u"transform.sx", before.ScaleX, now.ScaleX },
        { u"transform.sy", before.ScaleY, now.ScaleY },
        { u"transform.r", before.Rotate, now.Rotate },
        { u"transform.rx", before.RotateX, now.RotateX },
    };
    for (const auto& p : parts)
        if (!SameSingle(p.Old, p.New))
            StartFloatTransition(p.Name, p.Old, p.New, X, transform);
}

void TElementStyle::StartBackgroundImageTransition(TCSSPropRec& P, TCSSTransition& X)
{
    const TCSSPropValueRec* last = detail::SnapshotOf(FLastProps, &P);
    const PCSSValue E = FindOwnProp(P.ID);
    if (!last || !E || CSSValueHash(*E) == last->Value)
        return;
    TElementBackground& b = Background();
    b.PreviousImage = b.Image;
    StartFloatTransition(P.Name, 0, 1, X, &P);
}

void TElementStyle::StartTransition(TCSSPropRec& P, TCSSTransition& X)
{
    if (P.ID == cspTransform) {
        StartTransformTransitions(X);
        return;
    }
    if (P.ID == cspBackgroundImage) {
        StartBackgroundImageTransition(P, X);
        return;
    }
    switch (P.PropType) {
    case cptColor: StartColorTransition(P, X); break;
    case cptNumber:
    case cptLength: {
        if (P.ID == cspTransitionDelay)
            return;
        PCSSValue shorthand = nullptr;
        const TCSSPropValueRec* last = nullptr;
        const TSource now = NowSource(*this, P, shorthand), before = LastSource(*this, P, last);
        if (now == TSource::Unreadable || before == TSource::Unreadable)
            return;
        const bool length = P.PropType == cptLength;
        float New = length ? 0 : P.DefaultValue, Old = New;
        if (length) {
            TMeasure m = AutoMeasure(this);
            if (shorthand) {
                m.Parent = GetPropParent(P);
                detail::CopyMeasure(m, shorthand->Measure());
            } else
                GetMeasureProp(P.ID, m, GetPropParent(P), P.Inherited, false);
            New = m.AsPixels();
        } else if (shorthand)
            New = shorthand->CompiledFloat();
        else
            GetNumberProp(P.ID, New, P.Inherited, false);
        // Both kinds keep a Single in the snapshot.
        if (last)
            Old = std::bit_cast<float>(last->Value);
        else
            GetLastNumberProp(P.ID, Old, false);
        if (!SameSingle(Old, New))
            StartFloatTransition(P.Name, Old, New, X, &P);
        break;
    }
    default: break;
    }
}

void TElementStyle::DropTransitions()
{
    TQzDocument* doc = OwnerDocument();
    const auto guard = doc ? doc->LockAnimations() : TQzAnimationGuard();
    if (doc)
        for (int i = 0; i < Transitions->Count(); ++i)
            if (const auto* t = static_cast<TCSSTransition*>(Transitions->GetObject(i)))
                if (TAbstractAnimation* running = RunningObject(*doc, *t))
                    doc->RemoveAnimation(running);
    Transitions->FreeListObjects();
    Transitions.reset();
}

void TElementStyle::PruneTransitions(TQzDocument* Doc)
{
    // Listed entries stay, and so do those made for them. One whose entry
    // went (or was itself listed before) and that "all" still covers is
    // "all"'s now, so what it plays goes on; the others stop.
    TCSSTransition* all = nullptr;
    if (TCSSTransition* t = FindTransition(u"all"); t && t->Listed)
        all = t;
    std::vector<int> gone;
    for (int i = 0; i < Transitions->Count(); ++i) {
        auto* t = static_cast<TCSSTransition*>(Transitions->GetObject(i));
        if (!t || t->Listed || (t->Source && t->Source->Listed))
            continue;
        if (all && t->Prop)
            t->Source = all;
        else
            gone.push_back(i);
    }
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
        auto* t = static_cast<TCSSTransition*>(Transitions->GetObject(*it));
        if (TAbstractAnimation* running = Doc ? RunningObject(*Doc, *t) : nullptr)
            Doc->RemoveAnimation(running);
        delete t;
        Transitions->Delete(*it);
    }
}

int TElementStyle::ApplyTransitions()
{
    if (!Transitions)
        return 0;
    // The style after the change decides: the list is what earlier styles
    // declared, and an element that is not rendered (itself or an element
    // above it display:none) has nothing to animate. What such a list
    // still plays stops with it.
    if (!Present(cspTransition) || !Rendered) {
        DropTransitions();
        return 0;
    }
    TQzDocument* doc = OwnerDocument();
    // The animation thread ends and frees objects of the list meanwhile.
    const auto guard = doc ? doc->LockAnimations() : TQzAnimationGuard();
    PruneTransitions(doc);
    // An element that was not rendered has no values from before the
    // change: it takes the new ones at once.
    if (!doc || doc->Paged || !doc->EnableAnimations() || FLastProps.empty() || !RenderedBefore)
        return 0;
    // The listed entries at this point: starting transitions adds entries
    // made for them.
    std::vector<std::pair<plat::String, TCSSTransition*>> declared;
    for (int i = 0; i < Transitions->Count(); ++i)
        if (auto* t = static_cast<TCSSTransition*>(Transitions->GetObject(i)); t && t->Listed)
            declared.emplace_back(Transitions->Get(i), t);
    TCSSTransition* all = nullptr;
    for (auto& [name, t] : declared)
        if (t && !t->Prop && name == u"all") {
            all = t;
            break;
        }
    // Transitions play on longhands: a shorthand, listed or declared,
    // stands for the longhands under it.
    std::vector<TCSSPropRec*> longhands;
    TCSSproperties seen;
    if (all) {
        for (const PCSSValue E : FProps)
            if (E->Prop && E->Prop->ID != cspUnknown)
                AddLonghands(*E->Prop, longhands, seen);
        // A property no longer declared animates back to its default.
        for (const TCSSPropValueRec& r : FLastProps)
            if (r.Prop && r.Prop->ID != cspUnknown && !PropertySet.Contains(uint8_t(r.Prop->ID)))
                AddLonghands(*r.Prop, longhands, seen);
        for (TCSSPropRec* p : longhands)
            StartTransition(*p, *all);
        return 0;
    }
    for (auto& [name, t] : declared) {
        if (!t || !t->Prop)
            continue;
        longhands.clear();
        seen = {};
        AddLonghands(*t->Prop, longhands, seen);
        for (TCSSPropRec* p : longhands)
            StartTransition(*p, *t);
    }
    return 0;
}

} // namespace qz

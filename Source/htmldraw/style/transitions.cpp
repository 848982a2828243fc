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
    uint32_t New = 0;
    if (!GetColorProp(P.ID, New, P.Inherited, false))
        New = 0;
    const uint32_t Old = GetLastColorProp(P.ID, false);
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
    case cptNumber: {
        if (P.ID == cspTransitionDelay)
            return;
        float New = P.DefaultValue, Old = P.DefaultValue;
        GetNumberProp(P.ID, New, P.Inherited, false);
        GetLastNumberProp(P.ID, Old, false);
        if (!SameSingle(Old, New))
            StartFloatTransition(P.Name, Old, New, X, &P);
        break;
    }
    case cptLength: {
        TMeasure m = AutoMeasure(this);
        GetMeasureProp(P.ID, m, GetPropParent(P), P.Inherited, false);
        const float New = m.AsPixels();
        float Old = 0;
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
    if (all) {
        std::vector<TCSSPropRec*> now;
        for (const PCSSValue E : FProps)
            if (E->Prop && E->Prop->ID != cspUnknown)
                now.push_back(E->Prop);
        for (TCSSPropRec* p : now)
            StartTransition(*p, *all);
        // A property no longer declared animates back to its default.
        std::vector<TCSSPropRec*> removed;
        for (const TCSSPropValueRec& r : FLastProps)
            if (r.Prop && r.Prop->ID != cspUnknown && !PropertySet.Contains(uint8_t(r.Prop->ID)))
                removed.push_back(r.Prop);
        for (TCSSPropRec* p : removed)
            StartTransition(*p, *all);
        return 0;
    }
    for (auto& [name, t] : declared) {
        if (!t || !t->Prop)
            continue;
        if (t->Prop->SubProperties.empty())
            StartTransition(*t->Prop, *t);
        else
            for (TCSSPropRec* sub : t->Prop->SubProperties)
                StartTransition(*sub, *t);
    }
    return 0;
}

} // namespace qz

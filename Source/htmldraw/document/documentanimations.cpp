// The document's animation list: adding, removing and deleting animation
// objects under the animation lock (from the GUI thread), and one tick of
// the list (from the animation thread, or from whoever steps the document).

#include <algorithm>
#include <utility>

#include "htmlani/animation.h"
#include "htmlani/animationthread.h"
#include "htmldraw/document/document.h"
#include "qzcanvas/paint/imagelist.h"

namespace qz {

TQzAnimationGuard::TQzAnimationGuard(const TQzDocument* ADoc)
    : FDoc(const_cast<TQzDocument*>(ADoc))
{
    if (FDoc->AnimationLock)
        FLock = std::unique_lock<std::recursive_mutex>(*FDoc->AnimationLock);
    ++FDoc->FAnimationGuards;
}

TQzAnimationGuard::TQzAnimationGuard(TQzAnimationGuard&& Other) noexcept
    : FDoc(std::exchange(Other.FDoc, nullptr))
    , FLock(std::move(Other.FLock))
{
}

TQzAnimationGuard::~TQzAnimationGuard()
{
    if (!FDoc)
        return;
    if (FLock.owns_lock())
        FLock.unlock();
    if (--FDoc->FAnimationGuards == 0 && FDoc->FSubscribePending && !FDoc->FDestroying)
        FDoc->SubscribetoAnimation();
}

TQzAnimationGuard TQzDocument::LockAnimations() const
{
    return TQzAnimationGuard(this);
}

void TQzDocument::AddAnimation(std::unique_ptr<TAbstractAnimation> Item)
{
    if (!AnimationLock)
        AnimationLock = std::make_unique<std::recursive_mutex>();
    {
        std::lock_guard<std::recursive_mutex> guard(*AnimationLock);
        Animations.push_back(std::move(Item));
    }
    // Registering takes the thread's list lock, which comes before this
    // document's animation lock: never while a guard holds the lock.
    FSubscribePending = true;
    if (FAnimationGuards == 0)
        SubscribetoAnimation();
}

void TQzDocument::SubscribetoAnimation()
{
    FSubscribePending = false;
    if (SubscribedtoAnimation)
        return;
    if (!AnimationLock)
        AnimationLock = std::make_unique<std::recursive_mutex>();
    if (IQzAnimationThread* thread = AnimationThread()) {
        // Set first: the thread may drop the document (and clear the mark)
        // from its first tick on.
        SubscribedtoAnimation = true;
        thread->RegisterDoc(this);
    }
}

void TQzDocument::RemoveAnimation(TAbstractAnimation* Item)
{
    const auto guard = LockAnimations();
    std::erase_if(Animations, [Item](const std::unique_ptr<TAbstractAnimation>& a) { return a.get() == Item; });
}

void TQzDocument::DeleteElementAnimations(TElement* E, TAbstractAnimation* AExcept)
{
    const auto guard = LockAnimations();
    for (size_t i = Animations.size(); i-- > 0;) {
        TAbstractAnimation* a = Animations[i].get();
        if (a == AExcept || a->Element != E)
            continue;
        if (a->Transition)
            a->Transition->Running = false;
        Animations.erase(Animations.begin() + std::ptrdiff_t(i));
    }
}

void TQzDocument::DeleteElementAnimationOf(TElement* E)
{
    const auto guard = LockAnimations();
    std::erase_if(Animations, [E](const std::unique_ptr<TAbstractAnimation>& a) {
        return a->Element == E && dynamic_cast<TAnimatedElement*>(a.get());
    });
}

void TQzDocument::DeleteAllAnimations()
{
    const auto guard = LockAnimations();
    Animations.clear();
}

bool TQzDocument::HasAnimation(const TAbstractAnimation* Item) const
{
    const auto guard = LockAnimations();
    return std::any_of(Animations.begin(), Animations.end(),
        [Item](const std::unique_ptr<TAbstractAnimation>& a) { return a.get() == Item; });
}

int TQzDocument::AnimationCount() const
{
    const auto guard = LockAnimations();
    return int(Animations.size());
}

void TQzDocument::Animate(int Step)
{
    if (!AnimationLock || Paged)
        return;
    bool changed = false, relayout = false;
    if (Flags.Contains(efHasAnimatedImages) && ImageCache) {
        std::lock_guard<std::recursive_mutex> guard(*AnimationLock);
        for (int i = 0; i < ImageCache->Count(); ++i) {
            TQzImage* image = ImageCache->Image(i);
            // An image the loader still fills is not touched (see LoadState).
            if (!image || image->Loading() || !image->Animated)
                continue;
            if (image->NextFrame(Step)) {
                image->SelectFrame();
                changed = true;
            }
        }
    }
    {
        std::lock_guard<std::recursive_mutex> guard(*AnimationLock);
        size_t i = 0;
        while (i < Animations.size()) {
            TAbstractAnimation* a = Animations[i].get();
            if (a->NextStep(Step)) {
                changed = true;
                relayout = relayout || a->NeedRecalc;
                if (a->ChangeStyle || a->NeedRecalc)
                    NoteAnimated(a->Element);
                if (a->ChangeStyle) {
                    if (auto* e = dynamic_cast<TElement*>(a->Element))
                        e->Flags.Exclude(efStyleCalculated);
                    FChanged.store(true, std::memory_order_relaxed);
                }
                ++i;
            } else if (a->Active())
                ++i;
            else {
                AnimationFinished(a);
                if (a->NeedRecalc)
                    NoteAnimated(a->Element);
                relayout = relayout || a->NeedRecalc;
                Animations.erase(Animations.begin() + std::ptrdiff_t(i));
                changed = true;
            }
        }
    }
    if (changed) {
        NeedRepaint = true;
        if (relayout)
            FNeedRecalc.store(true, std::memory_order_relaxed);
        else
            fCacheReady = false;
    }
}

bool TQzDocument::UnsubscribeIfIdle()
{
    if (!AnimationLock)
        return false;
    // Checked and cleared under the lock that AddAnimation takes: an
    // animation added before is seen here, one added after finds the
    // document unsubscribed and registers it again.
    std::lock_guard<std::recursive_mutex> guard(*AnimationLock);
    if (!Animations.empty() || Flags.Contains(efHasAnimatedImages))
        return false;
    SubscribedtoAnimation = false;
    return true;
}

void TQzDocument::NoteAnimated(TStyleElement* Node)
{
    // What is not an element of the tree stands as a null: no box is kept.
    auto* e = dynamic_cast<TElement*>(Node);
    if (AnimatedRestyled.empty() || AnimatedRestyled.back() != e)
        AnimatedRestyled.push_back(e);
}

void TQzDocument::AnimationFinished(TAbstractAnimation* A)
{
    if (OnAnimationEnd)
        OnAnimationEnd(this, A);
    // Queued with no pointer target: the mouse event belongs to the GUI
    // thread, and this runs on the animation thread.
    if (auto* e = dynamic_cast<TElement*>(A->Element))
        QueueElementEvent(e, u"transitionend", {}, nullptr);
    if (A->Transition)
        A->Transition->Running = false;
}

} // namespace qz

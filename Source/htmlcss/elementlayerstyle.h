#pragma once
// The element layer's side of the computed style, as far as the style
// engine needs it: the element style that starts transitions for the
// properties that changed, and the animation objects that run them.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "htmlcss/style/cssanimation.h"
#include "htmlcss/style/elementstyle.h"

namespace qz {

// Runs one value from a start to an end value over a time, after a delay,
// writing each value through the address given to Start.
class TAnimatedValueOf : public TAnimatedValue {
public:
    // Called once the end value is written.
    std::function<void()> OnFinished;
    // The curve along which the value moves.
    TCSSTiming Timing = tmLinear;

    bool NextStep(int StepTime) override;

protected:
    // Writes the value at `progress` (0 to 1).
    virtual void Write(float progress) = 0;
    void StartClock(int ATime, int ADelay);

private:
    int FTime = 0;
    int FDelay = 0;
    int FElapsed = 0;
};

// The value between two others at `progress` (0 to 1); colours by channel.
float InterpolateValue(float a, float b, float progress);
uint32_t InterpolateValue(uint32_t a, uint32_t b, float progress);

template <class T> class TAnimated : public TAnimatedValueOf {
public:
    // Writes AStartValue through AValue at once.
    void Start(T AStartValue, T AEndValue, int ATime, int ADelay, T* AValue)
    {
        FStart = AStartValue;
        FEnd = AEndValue;
        FValue = AValue;
        StartClock(ATime, ADelay);
        *FValue = FStart;
    }

protected:
    void Write(float progress) override { *FValue = progress >= 1 ? FEnd : InterpolateValue(FStart, FEnd, progress); }

private:
    T FStart {}, FEnd {};
    T* FValue = nullptr;
};

// ARGB colours, and numbers (pixels, opacities ...).
using TAnimatedColor = TAnimated<uint32_t>;
using TAnimatedFloat = TAnimated<float>;

// The document's running animation objects; owns them.
class TAnimationList {
public:
    TAnimatedValue& Add(std::unique_ptr<TAnimatedValue> A);
    // Frees A (a restarted transition's old object); nothing when absent.
    void Remove(TAnimatedValue* A);
    // Advances every object; frees those that ended. True while any runs.
    bool NextStep(int StepTime);
    bool Contains(const TAnimatedValue* A) const;
    int Count() const { return int(FItems.size()); }

private:
    std::vector<std::unique_ptr<TAnimatedValue>> FItems;
};

class TElementStyle : public TBaseElementStyle {
public:
    // Where started animation objects go; not owned, and it must outlive
    // the style, which takes its running objects out of it when destroyed.
    // Without a list no transition starts.
    TAnimationList* Animations = nullptr;

    ~TElementStyle() override;

    // Starts a transition for every property of Transitions whose value
    // differs from the snapshot; returns how many were started.
    virtual int ApplyTransitions();

private:
    bool StartTransition(TCSSTransition& T, TCSSPropRec& Prop);
    void Restart(TCSSTransition& T, std::unique_ptr<TAnimatedValueOf> A);
};

} // namespace qz

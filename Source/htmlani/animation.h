#pragma once
// The animation objects of CSS transitions and key-frame animations: one per
// value that a transition moves (a colour or a number) and one per element
// whose CSS animation steps through its key frames. A document keeps them in
// its animation list and the animation thread steps them every tick, under
// the document's animation lock; the values they write reach the style's
// readers through the transition's atomic cells.

#include <atomic>
#include <cstdint>

#include "htmlcss/style/cssanimation.h"
#include "htmlcss/property/cssenums.h"
#include "htmlcss/style/styleelement.h"
#include "platform/text/ustring.h"

namespace qz {

class TAbstractAnimation : public TAnimatedValue {
public:
    // The element whose style is animated; not owned.
    TStyleElement* Element = nullptr;
    // A step needs the document laid out again.
    bool NeedRecalc = false;
    // A step needs the element's style computed again.
    bool ChangeStyle = false;
    TCSSTiming Timing = tmEase;
    // The transition this object plays, or nil; not owned.
    TCSSTransition* Transition = nullptr;
    // The element's CSS animation whose key-frame step set the duration, or
    // nil; not owned.
    TCSSAnimation* Animation = nullptr;

    virtual bool Active() = 0;
    // Advances by StepTime milliseconds; True when the value changed.
    bool NextStep(int StepTime) override = 0;
    virtual plat::String AsString() { return {}; }
};

class TAnimatedProperty : public TAbstractAnimation {
public:
    int32_t AllTime = 0; // milliseconds
    int32_t Steps = 0;
    // Milliseconds still to wait, and as given at the start.
    int32_t Delay = 0;
    int32_t StartDelay = 0;
    // Progress, 0 to 1.
    float Position = 0;

    bool Active() override { return Position != 1; }
    // Sets the value for AllSteps milliseconds elapsed.
    virtual bool StepValue(int AllSteps) = 0;

protected:
    // The delay and elapsed time of one tick: False while the delay lasts;
    // otherwise TimeSum holds the elapsed time to show.
    bool Advance(int StepTime, int32_t& TimeSum);
};

// A colour moved linearly in time on alpha-premultiplied channels.
class TAnimatedColor : public TAnimatedProperty {
public:
    uint32_t StartValue = 0, EndValue = 0;
    // Where the current colour is written; not owned.
    std::atomic<uint32_t>* Value = nullptr;
    int32_t TimeSum = 0;
    uint32_t LastValue = 0;

    // Without a delay the first 10 ms are shown at once.
    void Start(uint32_t AStartValue, uint32_t AEndValue, int32_t ATime, int32_t ADelay, std::atomic<uint32_t>* AValue);
    void SetValue(uint32_t AValue);
    // A time shorter than one tick ends at the first one.
    bool NextStep(int StepTime) override;
    bool StepValue(int AllSteps) override;
};

// A number moved along the easing curve of its timing.
class TAnimatedFloat : public TAnimatedProperty {
public:
    float StartValue = 0, EndValue = 0;
    int32_t TimeSum = 0;
    // Where the current value is written; not owned.
    std::atomic<float>* Value = nullptr;

    // A change under 1e-5 is finished at once.
    void Start(float AStartValue, float AEndValue, int32_t ATime, int32_t ADelay, std::atomic<float>* AValue);
    // A value within 1/200 of the whole change from the end is the end.
    void SetValue(float AValue);
    bool NextStep(int StepTime) override;
    bool StepValue(int AllSteps) override;
    // "from <start> to <end>, time <AllTime>".
    plat::String AsString() override;
};

// Drives the CSS animation of its element's style: each step that reaches
// another key frame restyles the element.
class TAnimatedElement : public TAbstractAnimation {
public:
    // The style holds an animation that can step and has iterations left.
    bool Active() override;
    bool NextStep(int StepTime) override;

private:
    TCSSAnimation* ElementAnimation() const;
};

// The easing function: t elapsed of d, from b by the change c.
float CalcEasing(float t, float b, float c, float d, TCSSTiming Timing);

} // namespace qz

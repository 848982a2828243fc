#pragma once
// The per-element data of CSS animations and transitions, and the readers
// of the "animation" and "transition" values into it.

#include <atomic>
#include <cstdint>
#include <vector>

#include "htmlcss/property/cssenums.h"
#include "htmlcss/cssforward.h"
#include "htmlcss/value/measureunit.h"
#include "platform/core/object.h"
#include "platform/text/ustring.h"

namespace qz {

class TBaseElementStyle;
class TCSSPropRec;
struct TCSSTokenSequence;

class TCSSAnimation : public plat::TObject {
public:
    int32_t CurrentStep = 0;
    int32_t NewStep = 0;
    bool StepStarted = false;
    // The key-frames name.
    plat::String Name;
    int32_t Duration = 0; // milliseconds
    int32_t Delay = 0; // milliseconds still to wait
    TCSSTiming Timing = tmEase;
    // Into the current iteration; 0 before the first tick, -1 after one ended.
    int32_t Elapsed = 0;
    // Iterations still to run; -1 for "infinite".
    int32_t IterationCount = 0;
    // Declared in the current style computation.
    bool Declared = false;
    TCSSAnimationSteps Steps;
    int32_t StepDuration = 0;

    // Prepares the step to be loaded (its StepDuration) and answers the
    // index of the key frame whose declarations the element layer loads.
    int StartStep();
    // Advances the clock by StepTime milliseconds; true when the element's
    // style must be computed again. Once the last iteration has ended the
    // clock stands still.
    bool NextStep(int StepTime);
    // -1 after an iteration ended, else the share of Duration elapsed (0
    // without a duration).
    float ElapsedPercent() const;
};

// What runs a transition: writes the transition's current value while it
// runs. Kept by the document's animation list, not by the transition.
class TAnimatedValue : public plat::TObject {
public:
    // Advances by StepTime milliseconds; false once the end value is written.
    virtual bool NextStep(int StepTime) = 0;
};

class TCSSTransition : public plat::TObject {
public:
    int32_t Duration = 0; // milliseconds
    // Milliseconds; -1 when not given.
    int32_t Delay = -1;
    // Written by the running animation object through their addresses, on
    // the animation thread, while the style's readers take them on the GUI
    // thread.
    std::atomic<uint32_t> CurrentColor { 0 };
    std::atomic<float> CurrentValue { 0 };
    TCSSTiming Timing = tmEase;
    // The property animated; nil for "all" and unknown names.
    TCSSPropRec* Prop = nullptr;
    // Set when its animation object starts; cleared on the animation thread
    // when that object ends.
    std::atomic<bool> Running { false };
    // The object that plays it, kept by the document's animation list (not
    // owned, and only compared once it may have ended).
    TAnimatedValue* Animator = nullptr;
    // Named by the transition declaration the style applied last. Entries
    // it no longer names go with the style pass that follows.
    bool Listed = false;
    // Of an entry made for a property that a listed one covers ("all", a
    // shorthand, a transform component): that entry, whose timing it
    // takes whenever it starts. Nil for the listed entries.
    const TCSSTransition* Source = nullptr;

    // Duration, Delay, Timing and Prop.
    void Assign(const TCSSTransition& Source);
};

// The "animation" shorthand: name, duration, timing, "infinite" or a delay.
void ApplyAnimation(TBaseElementStyle& Style, TCSSTokenSequence& TS);
// The "transition" shorthand: comma-separated name, duration, timing, delay.
void ApplyTransition(TBaseElementStyle& Style, TCSSTokenSequence& TS);

// A time token in whole milliseconds: seconds times 1000, halves to even.
int32_t CSSTimeMilliseconds(float Value, TMeasureUnit Unit);

} // namespace qz

/*
 * Steps colour and number transitions by elapsed milliseconds, and forwards element steps to the
 * CSS animation held by the style. Start writes the first value; each NextStep then lets Advance
 * use up the delay and StepValue turn the elapsed time into a value, stored through the Value
 * pointer. Position 1 marks the end, after which NextStep returns False.
 */
#include "htmlani/animation.h"

#include <algorithm>
#include <cmath>

#include "htmlcss/style/elementstyle.h"
#include "platform/text/format.h"
#include "platform/core/muldiv.h"

namespace qz {

namespace {

uint32_t Channel(uint32_t Color, int Shift)
{
    return (Color >> Shift) & 0xFF;
}

} // namespace

// ---------------------------------------------------------------------------
// Properties

bool TAnimatedProperty::Advance(int StepTime, int32_t& TimeSum)
{
    // With a delay of 30 and ticks of 20, the first tick leaves 10 and returns False; the second
    // overshoots by 10, so TimeSum starts at 10. Later ticks add up and hold at INT32_MAX instead
    // of wrapping.
    if (Delay > 0) {
        Delay -= StepTime;
        if (Delay > 0)
            return false;
        // The overshoot of the last tick is the first elapsed time.
        if (Delay < 0)
            TimeSum = -Delay;
        Delay = 0;
    } else
        TimeSum = int32_t(std::min<int64_t>(int64_t(TimeSum) + StepTime, INT32_MAX));
    return true;
}

// ---------------------------------------------------------------------------
// Colours

void TAnimatedColor::Start(
    uint32_t AStartValue, uint32_t AEndValue, int32_t ATime, int32_t ADelay, std::atomic<uint32_t>* AValue)
{
    StartValue = AStartValue;
    LastValue = AStartValue;
    EndValue = AEndValue;
    AllTime = ATime;
    Delay = ADelay;
    StartDelay = ADelay;
    Value = AValue;
    SetValue(AStartValue);
    Position = 0;
    TimeSum = 0;
    // Comes after Position is reset, since a time of 10 ms or less finishes right here. The 10 ms
    // are not added to TimeSum.
    if (ADelay == 0)
        StepValue(10);
}

void TAnimatedColor::SetValue(uint32_t AValue)
{
    // Relaxed order suffices for the single value; it orders no other memory for the reader.
    if (Value)
        Value->store(AValue, std::memory_order_relaxed);
    LastValue = AValue;
}

bool TAnimatedColor::NextStep(int StepTime)
{
    if (!Active())
        return false;
    // Keeps the division below from dividing by zero.
    StepTime = std::max(StepTime, 1);
    if (AllTime / StepTime == 0) {
        SetValue(EndValue);
        Position = 1;
        return true;
    }
    if (!Advance(StepTime, TimeSum))
        return false;
    return StepValue(TimeSum);
}

bool TAnimatedColor::StepValue(int AllSteps)
{
    // Also catches an AllTime of 0 before it is used as a divisor.
    if (AllSteps >= AllTime) {
        SetValue(EndValue);
        Position = 1;
        return true;
    }
    Position = std::min(float(AllSteps) / float(AllTime), 1.0f);
    const int32_t aS = int32_t(Channel(StartValue, 24));
    const int32_t aE = int32_t(Channel(EndValue, 24));
    const int32_t a = (aS - plat::MulDiv(aS - aE, AllSteps, AllTime)) & 0xFF;
    uint32_t color = uint32_t(a) << 24;
    // Alpha divides the channels below, so at 0 or 1 they are left black.
    if (a > 1)
        for (int shift = 0; shift < 24; shift += 8) {
            const int32_t cS = plat::MulDiv(int32_t(Channel(StartValue, shift)), aS, 255);
            const int32_t cE = plat::MulDiv(int32_t(Channel(EndValue, shift)), aE, 255);
            // Turns the premultiplied channel back to a plain one. Halfway from alpha 200, channel
            // 255 to alpha 100, channel 0: cS is 200, cE is 0, the mix is 100, a is 150, and c is
            // 100 * 255 / 150 = 170.
            const int32_t c = plat::MulDiv(cS - plat::MulDiv(cS - cE, AllSteps, AllTime), 255, a);
            color |= (uint32_t(c) & 0xFF) << shift;
        }
    SetValue(color);
    return true;
}

// ---------------------------------------------------------------------------
// Numbers

void TAnimatedFloat::Start(float AStartValue, float AEndValue, int32_t ATime, int32_t ADelay, std::atomic<float>* AValue)
{
    StartValue = AStartValue;
    EndValue = AEndValue;
    Delay = ADelay;
    StartDelay = ADelay;
    Value = AValue;
    // Returning before AllTime and TimeSum are set is fine, because Position 1 keeps NextStep from
    // using them.
    if (std::fabs(AEndValue - AStartValue) < 1e-5f) {
        SetValue(EndValue);
        Position = 1;
        return;
    }
    AllTime = ATime;
    // SetValue compares with StartValue and EndValue, so both must be set before this.
    SetValue(StartValue);
    Position = 0;
    TimeSum = 0;
    if (ADelay == 0)
        StepValue(0);
}

void TAnimatedFloat::SetValue(float AValue)
{
    // From 0 to 100, 99.6 is stored as 100. Position is untouched, so the steps go on until
    // AllTime.
    if (std::fabs(AValue - EndValue) < std::fabs(StartValue - EndValue) / 200)
        AValue = EndValue;
    if (Value)
        Value->store(AValue, std::memory_order_relaxed);
}

bool TAnimatedFloat::NextStep(int StepTime)
{
    if (!Active())
        return false;
    if (!Advance(std::max(StepTime, 1), TimeSum))
        return false;
    return StepValue(TimeSum);
}

bool TAnimatedFloat::StepValue(int AllSteps)
{
    if (AllSteps < AllTime) {
        const float p = std::min(float(AllSteps) / float(AllTime), 1.0f);
        Position = p;
        // Time is passed as a percentage of 100. Position stays linear; only the value follows the
        // curve.
        SetValue(CalcEasing(p * 100, StartValue, EndValue - StartValue, 100, Timing));
    } else {
        SetValue(EndValue);
        Position = 1;
    }
    return true;
}

plat::String TAnimatedFloat::AsString()
{
    return plat::Format(u"from %f to %f, time %d", { StartValue, EndValue, AllTime });
}

// ---------------------------------------------------------------------------
// Elements

TCSSAnimation* TAnimatedElement::ElementAnimation() const
{
    // Looked up anew on each call, so a changed style or animation is picked up at the next step.
    TBaseElementStyle* style = Element ? Element->BaseStyle() : nullptr;
    return style ? style->Animation.get() : nullptr;
}

bool TAnimatedElement::Active()
{
    const TCSSAnimation* a = ElementAnimation();
    // Any non-zero count passes, negative ones included; two key frames are the least to move
    // between.
    return a && a->IterationCount != 0 && a->Duration > 0 && a->Steps.size() >= 2;
}

bool TAnimatedElement::NextStep(int StepTime)
{
    TCSSAnimation* a = ElementAnimation();
    return a && a->NextStep(StepTime);
}

// ---------------------------------------------------------------------------
// Easing

float CalcEasing(float t, float b, float c, float d, TCSSTiming Timing)
{
    // No duration means the end value, and avoids dividing by zero.
    if (d == 0)
        return b + c;
    switch (Timing) {
    // Two parabolas that meet at the middle: from 0 to 100, t = 25 gives 12.5, 50 gives 50 and 75
    // gives 87.5.
    case tmEase: {
        float x = t / (d / 2);
        if (x < 1)
            return c / 2 * x * x + b;
        x -= 1;
        return -c / 2 * (x * (x - 2) - 1) + b;
    }
    case tmEaseIn: {
        const float x = t / d;
        return c * x * x + b;
    }
    // The mirror of the ease-in curve: halfway it has covered 75 of 100, where ease-in has covered
    // 25.
    case tmEaseOut: {
        const float x = t / d;
        return -c * x * (x - 2) + b;
    }
    // Cubic, so flatter at both ends than tmEase: 6.25 at a quarter of the time, 93.75 at three
    // quarters.
    case tmEaseInOut: {
        float x = t / (d / 2);
        if (x < 1)
            return c / 2 * x * x * x + b;
        x -= 2;
        return c / 2 * (x * x * x + 2) + b;
    }
    // Any other timing is linear.
    default: return c * t / d + b;
    }
}

} // namespace qz

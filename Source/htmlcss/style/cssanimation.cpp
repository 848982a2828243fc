#include "htmlcss/style/cssanimation.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "htmlcss/property/cssregistry.h"
#include "htmlcss/parse/csstokensequence.h"
#include "htmlcss/style/elementstyle.h"
#include "qzutils/numtext.h"
#include "qzutils/strutils.h"

namespace qz {

namespace {

constexpr int32_t kMaxDuration = 100000;

bool TimingName(const TCSSToken& t, TCSSTiming& timing)
{
    return t.CType == ctIdent && TryNameToEnum(u"tm", t.Name, CSSEnumType<TCSSTiming>(), timing);
}

// Walks to the first dimension (the duration); an identifier that names no
// timing on the way becomes the name. False at the end without one.
bool ReadNameAndDuration(TCSSTokenSequence& TS, plat::String& Name, int32_t& Duration)
{
    for (; !TS.Eof; TS.Next()) {
        const TCSSToken& t = *TS.T;
        TCSSTiming timing = tmEase;
        if (t.CType == ctDimension) {
            Duration = CSSTimeMilliseconds(t.AsFloat(), t.MUnit);
            return true;
        }
        if (t.CType == ctIdent && !TimingName(t, timing))
            Name = t.Name;
    }
    return false;
}

// The timing after the duration (tmEase when none); moves past it.
TCSSTiming ReadTiming(TCSSTokenSequence& TS)
{
    TCSSTiming timing = tmEase;
    if (!TS.Eof && TimingName(*TS.T, timing)) {
        TS.Next();
        return timing;
    }
    return tmEase;
}

} // namespace

int32_t CSSTimeMilliseconds(float Value, TMeasureUnit Unit)
{
    // Held to 32 bits, so that a huge time stays huge (and is then limited
    // where a limit applies) instead of wrapping round to a negative one.
    return RoundToInt32(Unit == muS ? double(Value) * 1000 : double(Value));
}

namespace {

// Duration shares may exceed 32 bits in between: animation-duration sets
// any number of milliseconds.
int32_t StepShare(int32_t From, int32_t To, int32_t Duration)
{
    return int32_t(int64_t(To - From) * Duration / 100);
}

} // namespace

int TCSSAnimation::StartStep()
{
    const int count = int(Steps.size());
    if (Elapsed == 0) {
        StepDuration = count >= 2 ? StepShare(Steps[0], Steps[1], Duration) : Duration;
        return 0;
    }
    StepStarted = true;
    StepDuration
        = CurrentStep >= 1 && CurrentStep < count ? StepShare(Steps[CurrentStep - 1], Steps[CurrentStep], Duration) : 0;
    return CurrentStep;
}

float TCSSAnimation::ElapsedPercent() const
{
    if (Elapsed < 0)
        return -1;
    return Duration > 0 ? float(Elapsed) * 100 / float(Duration) : 0;
}

bool TCSSAnimation::NextStep(int StepTime)
{
    const int count = int(Steps.size());
    // IterationCount 0: the last iteration has ended.
    if (Duration <= 0 || count < 2 || IterationCount == 0)
        return false;
    if (Delay > 0) {
        Delay -= StepTime;
        if (Delay > 0)
            return false;
    }
    if (Elapsed > 0) {
        NewStep = 1;
        while (NewStep < count && ElapsedPercent() > float(Steps[NewStep]))
            ++NewStep;
    }
    const bool valid = NewStep >= 0 && NewStep < count;
    bool res = (valid && NewStep != CurrentStep) || Elapsed < 0;
    if (valid && StepStarted && NewStep != CurrentStep) {
        CurrentStep = NewStep;
        StepStarted = false;
    }
    Elapsed = int32_t(std::clamp<int64_t>(int64_t(Elapsed) + StepTime, 1, INT32_MAX));
    if (Elapsed > Duration) {
        if (IterationCount > 0)
            --IterationCount;
        Elapsed = -1;
        if (IterationCount != 0)
            res = true;
        NewStep = 0;
        if (StepStarted && CurrentStep != 0) {
            CurrentStep = 0;
            StepStarted = false;
        }
    }
    if (CurrentStep != NewStep && IterationCount != 0)
        res = true;
    return res;
}

void TCSSTransition::Assign(const TCSSTransition& Source)
{
    Duration = Source.Duration;
    Delay = Source.Delay;
    Timing = Source.Timing;
    Prop = Source.Prop;
}

void ApplyAnimation(TBaseElementStyle& Style, TCSSTokenSequence& TS)
{
    plat::String name;
    int32_t duration = 0;
    if (!ReadNameAndDuration(TS, name, duration))
        return;
    TS.Next();
    const TCSSTiming timing = ReadTiming(TS);
    bool infinite = false;
    int32_t delay = 0;
    if (!TS.Eof && TS.T->Name == u"infinite")
        infinite = true;
    else if (!TS.Eof && TS.T->CType == ctDimension)
        delay = CSSTimeMilliseconds(TS.T->AsFloat(), TS.T->MUnit);
    if (!Style.Animation) {
        Style.Animation = std::make_unique<TCSSAnimation>();
        TCSSAnimation& a = *Style.Animation;
        a.Name = name;
        a.Duration = std::min(duration, kMaxDuration);
        a.Delay = delay;
        a.Timing = timing;
        a.IterationCount = infinite ? -1 : 1;
    }
    Style.Animation->Declared = true;
}

void ApplyTransition(TBaseElementStyle& Style, TCSSTokenSequence& TS)
{
    // The declaration names the list anew; the style pass drops what it
    // leaves out (TElementStyle::ApplyTransitions).
    if (Style.Transitions)
        for (int i = 0; i < Style.Transitions->Count(); ++i)
            static_cast<TCSSTransition*>(Style.Transitions->GetObject(i))->Listed = false;
    for (;;) {
        plat::String name = u"all";
        int32_t duration = 0;
        if (!ReadNameAndDuration(TS, name, duration))
            return;
        duration = std::min(duration, kMaxDuration);
        TS.Next();
        const TCSSTiming timing = ReadTiming(TS);
        int32_t delay = -1;
        if (!TS.Eof && TS.T->CType == ctDimension) {
            delay = CSSTimeMilliseconds(TS.T->AsFloat(), TS.T->MUnit);
            TS.Next();
        }
        // A name listed twice takes its last timing. An entry kept from an
        // earlier declaration takes this one's: what it plays goes on as it
        // started, and the transitions started from now on are timed anew.
        auto add = [&](const plat::String& key) {
            // "all" is the last name that covers those listed before it.
            if (key == u"all" && Style.Transitions)
                for (int i = 0; i < Style.Transitions->Count(); ++i)
                    static_cast<TCSSTransition*>(Style.Transitions->GetObject(i))->Listed = false;
            TCSSTransition* t = Style.FindTransition(key);
            if (!t) {
                auto made = std::make_unique<TCSSTransition>();
                t = made.get();
                Style.AddTransition(key, std::move(made));
            }
            t->Duration = duration;
            t->Timing = timing;
            t->Delay = delay;
            t->Prop = key == u"all" ? nullptr : FindCSSProp(key);
            t->Listed = true;
            t->Source = nullptr;
        };
        if (name == u"background") {
            add(u"background-color");
            add(u"background-image");
        } else
            add(name);
        if (TS.Eof || TS.T->CType != ctComma)
            return;
        TS.Next();
    }
}

} // namespace qz

/*
 * Turns the token sequence of an animation or transition value into objects held by an element's
 * style. Both readers first look for a duration, collecting a name on the way, then take an
 * optional timing and a delay right behind it. Times are kept as whole milliseconds, and an entry
 * the style already holds is not overwritten.
 */
#include "htmlcss/cssanimation.h"

#include <algorithm>

#include "htmlcss/cssregistry.h"
#include "htmlcss/csstokensequence.h"
#include "htmlcss/elementstyle.h"
#include "qzutils/numtext.h"
#include "qzutils/strutils.h"

namespace qz {

namespace {

// In milliseconds, so 100 seconds; it caps durations, while delays are stored uncapped.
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
        // A later name replaces an earlier one; a timing word met before the duration is passed
        // over and has no effect on the result.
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
    // Units other than muS count as milliseconds. Ties go to the even number: 0.3 s gives 300, 2.5
    // ms gives 2.
    return int32_t(numtext::RoundHalfEven(Unit == muS ? double(Value) * 1000 : double(Value)));
}

void TCSSTransition::Assign(const TCSSTransition& Source)
{
    // The running state (Running, Animator, current values) is left out, so a copy does not share
    // the source's animation object.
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
    // With an animation already present, the values just read are dropped and only Declared is
    // set.
    if (!Style.Animation) {
        Style.Animation = std::make_unique<TCSSAnimation>();
        TCSSAnimation& a = *Style.Animation;
        a.Name = name;
        a.Duration = std::min(duration, kMaxDuration);
        a.Delay = delay;
        a.Timing = timing;
        // -1 stands for endless; being non-zero, it also passes the test for iterations left in
        // StartTransition.
        a.IterationCount = infinite ? -1 : 1;
    }
    Style.Animation->Declared = true;
}

void ApplyTransition(TBaseElementStyle& Style, TCSSTokenSequence& TS)
{
    for (;;) {
        // Set afresh for each list entry, so a bare "1s" applies to "all".
        plat::String name = u"all";
        int32_t duration = 0;
        if (!ReadNameAndDuration(TS, name, duration))
            return;
        duration = std::min(duration, kMaxDuration);
        TS.Next();
        const TCSSTiming timing = ReadTiming(TS);
        // -1 means no delay was given, and StartTransition then asks the element; an explicit 0s
        // stays 0.
        int32_t delay = -1;
        if (!TS.Eof && TS.T->CType == ctDimension) {
            delay = CSSTimeMilliseconds(TS.T->AsFloat(), TS.T->MUnit);
            TS.Next();
        }
        auto add = [&](const plat::String& key) {
            // The first entry for a key wins over later ones.
            if (Style.FindTransition(key))
                return;
            auto t = std::make_unique<TCSSTransition>();
            t->Duration = duration;
            t->Timing = timing;
            t->Delay = delay;
            // ApplyTransitions recognises the "all" entry by its null Prop together with its key.
            t->Prop = key == u"all" ? nullptr : FindCSSProp(key);
            Style.AddTransition(key, std::move(t));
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

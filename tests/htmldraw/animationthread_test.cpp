// The animation thread of documents, its ticks driven by a fake clock: a
// tick steps the registered documents, hands their repaints to the GUI
// thread (the test pumps it), drops documents with nothing left to
// animate, calls the subscribed procedures and logs the failures of a tick.

#include <optional>

#include "docs.h"
#include "htmlani/animation.h"
#include "platform/threads/clock.h"
#include "platform/core/debuglog.h"
#include "platform/core/exceptions.h"
#include "platform/threads/mainthread.h"
#include "platform/threads/threads.h"
#include "qzcanvas/paint/imagelist.h"

namespace qz::test {
namespace {

class AnimationThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        Thread = std::make_unique<TAnimationThread>();
        // The thread's first tick (of 1 ms) is over and it sleeps.
        ASSERT_TRUE(Clock->WaitForWaiters(1));
        Use.emplace(Thread.get());
    }
    void TearDown() override
    {
        Use.reset();
        Thread.reset();
        plat::PumpMainThread();
    }
    // One tick of Ms milliseconds, over when the thread sleeps again.
    void Tick(int Ms = 10)
    {
        Clock->Advance(Ms);
        ASSERT_TRUE(Clock->WaitForWaiters(1));
    }
    // A document whose #e starts a transition of Css on the class change.
    std::unique_ptr<TQzDocument> Transitioning(plat::StringView Css)
    {
        auto doc = MakeDoc(u"<div id=e class=a>x</div>", Css);
        ById(*doc, "e").SetStyleClass(u"b");
        doc->RecalcStyles();
        return doc;
    }

    std::shared_ptr<plat::TFakeClock> Clock = std::make_shared<plat::TFakeClock>();
    plat::TClockOverride UseClock { Clock };
    std::unique_ptr<TAnimationThread> Thread;
    std::optional<TAnimationThreadOverride> Use;
};

TEST_F(AnimationThread, StepsRepaintsOnTheGuiThreadAndDropsIdleDocuments)
{
    auto doc = Transitioning(u"#e { transition: opacity 100ms linear 25ms } .a { opacity: 1 } .b { opacity: 0 }");
    int repaints = 0;
    doc->OnRepaint = [&](plat::TObject*) {
        EXPECT_TRUE(plat::IsMainThread());
        ++repaints;
    };
    ASSERT_TRUE(Thread->IsRegistered(doc.get()));
    TElementStyle& s = *ById(*doc, "e").Style();
    // 25 ms of delay at 10 ms a tick: the third tick starts with 5 ms.
    Tick();
    Tick();
    EXPECT_FLOAT_EQ(s.Opacity(), 1);
    Tick();
    EXPECT_FLOAT_EQ(s.Opacity(), 0.95f);
    // The repaints wait for the GUI thread, one call however many ticks.
    EXPECT_EQ(repaints, 0);
    EXPECT_TRUE(plat::PumpMainThread());
    EXPECT_EQ(repaints, 1);
    EXPECT_FALSE(doc->NeedRepaint);
    Tick(100);
    EXPECT_FLOAT_EQ(s.Opacity(), 0);
    // The next tick ends the transition; once repainted, the tick after
    // finds nothing to animate and the document leaves.
    Tick();
    plat::PumpMainThread();
    Tick();
    EXPECT_EQ(doc->AnimationCount(), 0);
    EXPECT_FALSE(Thread->IsRegistered(doc.get()));
    EXPECT_FALSE(doc->SubscribedtoAnimation);
    // A new transition registers it again.
    ById(*doc, "e").SetStyleClass(u"a");
    doc->RecalcStyles();
    EXPECT_TRUE(Thread->IsRegistered(doc.get()));
    Tick(25);
    Tick(50);
    EXPECT_FLOAT_EQ(s.Opacity(), 0.5f);
}

TEST_F(AnimationThread, AColourTransitionShorterThanATickEndsAtTheFirst)
{
    auto doc = Transitioning(u"#e { transition: color 5ms } .a { color: #000000 } .b { color: #ff0000 }");
    Tick();
    EXPECT_EQ(doc->AnimationCount(), 0);
    const TQzElementEvents events = doc->PendingElementEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(U8(events[0].Event), "transitionend");
}

TEST_F(AnimationThread, AHiddenDocumentStaysRegisteredWithoutSteps)
{
    auto doc = Transitioning(u"#e { transition: opacity 100ms linear } .a { opacity: 1 } .b { opacity: 0 }");
    TElementStyle& s = *ById(*doc, "e").Style();
    const float start = s.Opacity();
    doc->DocumentVisible = false;
    Tick();
    Tick();
    EXPECT_FLOAT_EQ(s.Opacity(), start);
    EXPECT_TRUE(Thread->IsRegistered(doc.get()));
    doc->DocumentVisible = true;
    Tick();
    EXPECT_LT(s.Opacity(), start);
}

TEST_F(AnimationThread, RemovalsWaitForTheNextTick)
{
    auto doc = Transitioning(u"#e { transition: opacity 1s linear } .a { opacity: 1 } .b { opacity: 0 }");
    TElementStyle& s = *ById(*doc, "e").Style();
    ASSERT_TRUE(Thread->IsRegistered(doc.get()));
    Thread->UnregisterDoc(doc.get());
    EXPECT_FALSE(Thread->IsRegistered(doc.get()));
    // Registered again (twice) before the tick: it stays, once.
    Thread->RegisterDoc(doc.get());
    Thread->RegisterDoc(doc.get());
    const float before = s.Opacity();
    Tick();
    EXPECT_LT(s.Opacity(), before);
    EXPECT_EQ(Thread->DocumentCount(), 1);
    // Unregistered, it is neither stepped nor repainted.
    Thread->UnregisterDoc(doc.get());
    const float now = s.Opacity();
    Tick();
    EXPECT_FLOAT_EQ(s.Opacity(), now);
    EXPECT_EQ(Thread->DocumentCount(), 0);
    // A destroyed document is withdrawn and never touched again (ASan).
    Thread->RegisterDoc(doc.get());
    doc.reset();
    Tick();
    EXPECT_EQ(Thread->DocumentCount(), 0);
}

struct TStepRecorder {
    std::vector<int> Steps;
    bool Fail = false;
    void Step(int Ms)
    {
        if (Fail)
            throw plat::Exception(u"no more");
        Steps.push_back(Ms);
    }
};

TEST_F(AnimationThread, SubscribedProceduresAndTheDisabledPause)
{
    TStepRecorder a, b;
    const TQzAnimationProc pa = TQzAnimationProc::Of<TStepRecorder, &TStepRecorder::Step>(&a);
    const TQzAnimationProc pb = TQzAnimationProc::Of<TStepRecorder, &TStepRecorder::Step>(&b);
    Thread->Subscribe(pa);
    Thread->Subscribe(pa);
    Thread->Subscribe(pb);
    Tick();
    EXPECT_EQ(a.Steps, (std::vector<int> { 10, 10 }));
    // One unsubscription removes one of the two entries.
    Thread->Unsubscribe(pa);
    // Disabled, the thread only sleeps; the first tick afterwards carries
    // the whole pause.
    Thread->Disabled = true;
    Tick();
    Tick();
    Thread->Disabled = false;
    Tick();
    EXPECT_EQ(a.Steps, (std::vector<int> { 10, 10, 30 }));
    // A procedure that raises is not called again.
    b.Fail = true;
    Tick();
    b.Fail = false;
    Tick();
    EXPECT_EQ(b.Steps, (std::vector<int> { 10, 30 }));
    EXPECT_EQ(a.Steps.size(), 5u);
}

// Raises from its first step, then is over.
class TFailingAnimation : public TAbstractAnimation {
public:
    bool Active() override { return !FFailed; }
    bool NextStep(int) override
    {
        if (FFailed)
            return false;
        FFailed = true;
        throw plat::Exception(u"boom");
    }

private:
    bool FFailed = false;
};

TEST_F(AnimationThread, AFailingTickIsLoggedAndTheNextRuns)
{
    plat::TLogCapture log;
    auto doc = MakeDoc(u"<p>x</p>");
    doc->AddAnimation(std::make_unique<TFailingAnimation>());
    Tick();
    EXPECT_EQ(log.Lines(), std::vector<plat::String> { u"QzAnimationThread: boom" });
    Tick();
    EXPECT_EQ(doc->AnimationCount(), 0);
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(AnimationThread, ARepaintMayRestyleItsDocumentAndDestroyAnother)
{
    const plat::StringView css = u"#e { transition: color 5ms } .a { color: #000000 } .b { color: #ff0000 }";
    auto a = Transitioning(css);
    auto b = Transitioning(css);
    int repaintsOfB = 0;
    b->OnRepaint = [&](plat::TObject*) { ++repaintsOfB; };
    a->OnRepaint = [&](plat::TObject*) {
        // Registers a again (from the queued repaint, on the GUI thread).
        ById(*a, "e").SetStyleClass(u"a");
        a->RecalcStyles();
        b.reset();
    };
    Tick();
    ASSERT_TRUE(a->NeedRepaint);
    plat::PumpMainThread();
    EXPECT_EQ(repaintsOfB, 0);
    EXPECT_EQ(a->AnimationCount(), 1);
    EXPECT_TRUE(Thread->IsRegistered(a.get()));
    EXPECT_EQ(Thread->DocumentCount(), 1);
}

class TMessageHost : public TQzDocumentHost {
public:
    void PostMessage(uint32_t Msg, uintptr_t, intptr_t) override
    {
        Messages.push_back(Msg);
        Threads.push_back(plat::CurrentThreadName());
    }
    std::vector<uint32_t> Messages;
    std::vector<plat::String> Threads;
};

TEST_F(AnimationThread, InsideALibraryModuleTheHostIsPostedItsRepaint)
{
    TMessageHost host;
    auto doc = Transitioning(u"#e { transition: color 5ms } .a { color: #000000 } .b { color: #ff0000 }");
    doc->Control = &host;
    plat::SetModuleIsLib(true);
    Tick();
    plat::SetModuleIsLib(false);
    EXPECT_EQ(host.Messages, std::vector<uint32_t> { QzAnimationRepaintMessage });
    EXPECT_EQ(host.Threads, std::vector<plat::String> { u"QZAnimation" });
    EXPECT_FALSE(plat::PumpMainThread());
}

// An animated image: every step shows a new frame.
class TFlipImage : public TQzImage {
public:
    bool NextFrame(int32_t) override { return true; }
    void SelectFrame() override { ++Selected; }
    int Selected = 0;
};

TEST(DocumentAnimate, AnimatedImagesOfTheCacheGetTheirFrames)
{
    auto doc = MakeDoc(u"<p>x</p>");
    doc->SubscribetoAnimation();
    auto* shown = new TFlipImage;
    auto* loading = new TFlipImage;
    shown->Animated = loading->Animated = true;
    loading->LoadState = 1; // the loader's until it publishes it
    doc->ImageCache = std::make_unique<TQzImages>();
    doc->ImageCache->AddImage(u"a.gif", std::unique_ptr<TQzImage>(shown));
    doc->ImageCache->AddImage(u"b.gif", std::unique_ptr<TQzImage>(loading));
    doc->Animate(10);
    EXPECT_EQ(shown->Selected, 0); // no paint met an animated image yet
    doc->Flags.Include(efHasAnimatedImages);
    doc->Animate(10);
    EXPECT_EQ(shown->Selected, 1);
    EXPECT_EQ(loading->Selected, 0);
    EXPECT_TRUE(doc->NeedRepaint);
    // While it has animated images the document stays subscribed.
    EXPECT_FALSE(doc->UnsubscribeIfIdle());
    doc->Flags.Exclude(efHasAnimatedImages);
    EXPECT_TRUE(doc->UnsubscribeIfIdle());
    EXPECT_FALSE(doc->SubscribedtoAnimation);
}

} // namespace
} // namespace qz::test

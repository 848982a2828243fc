#include "htmldraw/document/documentunit.h"

#include <memory>
#include <mutex>

#include "htmldraw/document/docanimationthread.h"
#include "htmldraw/document/global.h"
#include "htmldraw/element/elementregistry.h"
#include "htmldraw/style/selfstyles.h"
#include "platform/core/exceptions.h"
#include "platform/core/unitstart.h"

namespace qz {

namespace {

struct TUnitState {
    std::mutex Lock;
    bool Running = false;
    std::unique_ptr<TSelfStyles> AttributeStyles;
    std::unique_ptr<TSelfStyles> PresentationalStyles;
    std::unique_ptr<TSelfStyles> DocumentStyles;
    std::unique_ptr<TQzGlobal> Global;
};

TUnitState& State()
{
    // Never destroyed: a document a program keeps in a static object goes
    // at exit after this unit's statics, and still asks for the settings
    // object (a destroyed mutex there hung the exit).
    static TUnitState& state = *new TUnitState;
    return state;
}

void DoStartup()
{
    TUnitState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    s.AttributeStyles = std::make_unique<TSelfStyles>();
    s.PresentationalStyles = std::make_unique<TSelfStyles>();
    s.DocumentStyles = std::make_unique<TSelfStyles>();
    RegisterDefaultElementClasses();
    // The settings object comes with the unit, holding the program's
    // resources as the image source "_resource".
    if (!s.Global)
        s.Global = std::make_unique<TQzGlobal>();
    s.Global->RegisterVirtualImageSource(u"_resource", std::make_unique<TQzVirtualImageRes>());
    // The animation thread of documents is made when the first document
    // has something to animate.
    SetAnimationThreadFactory([]() -> std::unique_ptr<TBaseAnimationThread> { return std::make_unique<TAnimationThread>(); });
    s.Running = true;
}

void DoShutdown()
{
    TUnitState& s = State();
    // The threads go first: they step and fill the documents' objects.
    SetAnimationThreadFactory(nullptr);
    FreeAnimationThread();
    if (TQzGlobal* g = QzGlobalIfExists())
        g->StopImageLoader();
    std::unique_ptr<TQzGlobal> global;
    {
        std::lock_guard<std::mutex> guard(s.Lock);
        s.Running = false;
        FreeElementClasses();
        s.AttributeStyles.reset();
        s.PresentationalStyles.reset();
        s.DocumentStyles.reset();
        global = std::move(s.Global);
    }
}

plat::TUnitLifetime& Lifetime()
{
    static plat::TUnitLifetime lifetime(DoStartup, DoShutdown);
    return lifetime;
}

TUnitState& RunningState()
{
    HtmlDrawEnsureStarted();
    TUnitState& s = State();
    if (!s.Running)
        plat::AssertFailure(u"htmldraw", __LINE__);
    return s;
}

} // namespace

void HtmlDrawStartup()
{
    Lifetime().Startup();
}

void HtmlDrawShutdown()
{
    Lifetime().Shutdown();
}

void HtmlDrawEnsureStarted()
{
    static const plat::TUnitStartGuard guard(Lifetime());
}

int HtmlDrawStartCount()
{
    return Lifetime().StartCount();
}

TSelfStyles& SelfStyleAttributeCache()
{
    return *RunningState().AttributeStyles;
}

TSelfStyles& PresentationalStyleCache()
{
    return *RunningState().PresentationalStyles;
}

TSelfStyles& DocumentStyleCache()
{
    return *RunningState().DocumentStyles;
}

TQzGlobal& QzGlobal()
{
    TUnitState& s = RunningState();
    std::lock_guard<std::mutex> guard(s.Lock);
    if (!s.Global)
        s.Global = std::make_unique<TQzGlobal>();
    return *s.Global;
}

TQzGlobal* QzGlobalIfExists()
{
    TUnitState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    return s.Global.get();
}

} // namespace qz

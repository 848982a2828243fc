// Asynchronous calls and timers of scripts: the work runs on a worker, the
// callback on the main thread, and nothing outlives its parser.

#include "helpers.h"

#include <chrono>
#include <thread>

#include "platform/threads/mainthread.h"

using namespace qz;
using namespace qztest;

namespace {

// Pumps the main-thread queue until the parser has no pending worker left.
void PumpUntilIdle(TQzScriptParser& P)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (P.PendingAsyncCount() > 0 && std::chrono::steady_clock::now() < until)
        if (!plat::PumpMainThread())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    plat::PumpMainThread();
}

} // namespace

TEST(Async, ResultsReachTheCallbackOnTheMainThread)
{
    auto p = RunScript("function Work(a: integer): integer; begin result := a + 4 end;\n"
                       "function Fails: integer; begin raise ECustomException.Create('no') end;\n"
                       "procedure Done(a, v: integer); begin r := v; n := n + 1 end;\n"
                       "procedure Never(v); begin m := 1 end;\n"
                       "n := 0; r := 0; m := 0; Async(@Work, @Done, [1]); Async(@Fails, @Never);");
    PumpUntilIdle(*p);
    EXPECT_EQ(p->GetVar(u"r").AsInteger(), 5);
    EXPECT_EQ(p->GetVar(u"n").AsInteger(), 1);
    EXPECT_EQ(p->GetVar(u"m").AsInteger(), 0);
}

TEST(Async, TimersFireOnceAndCanBeCleared)
{
    auto p = std::make_unique<TQzScriptParser>(U8("procedure Tick; begin n := n + 1; main := OnMain() end;\n"
                                                  "procedure Kept; begin k := k + 1 end;\n"
                                                  "n := 0; k := 0; main := false;\n"
                                                  "t := SetTimeout(@Tick, 30); c := SetTimeout(@Kept, 20); ClearInterval(c);"));
    p->RegisterRoutine(u"OnMain(): boolean", [] { return plat::IsMainThread(); });
    const auto start = std::chrono::steady_clock::now();
    p->Parse();
    p->Run();
    EXPECT_EQ(p->GetVar(u"n").AsInteger(), 0);
    PumpUntilIdle(*p);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(p->GetVar(u"n").AsInteger(), 1);
    EXPECT_EQ(p->GetVar(u"k").AsInteger(), 0);
    EXPECT_TRUE(p->GetVar(u"main").AsBoolean());
    EXPECT_GE(waited, std::chrono::milliseconds(25));
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    plat::PumpMainThread();
    EXPECT_EQ(p->GetVar(u"n").AsInteger(), 1);
}

TEST(Async, DestroyingTheParserCancelsItsTimers)
{
    {
        auto p = RunScript("procedure Tick; begin x := 1 end; SetTimeout(@Tick, 20); Async(@Tick, @Tick);");
        EXPECT_GT(p->PendingAsyncCount(), 0u);
    }
    // Whatever the workers queued is gone with the parser: pumping runs nothing of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    plat::PumpMainThread();
    SUCCEED();
}

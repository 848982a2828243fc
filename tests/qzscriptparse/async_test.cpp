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

TEST(Async, TheFunctionRunsWhileTheMainRunWaitsForIt)
{
    // The main run polls with Sleep: the worker runs meanwhile on its own
    // copy of the program, and its result reaches the callback at a Sleep.
    auto p = RunScript("var done: boolean; got, seen, calls: integer; tag: string;\n"
                       "function Work(a: integer): integer; var i, s: integer;\n"
                       "begin s := 0; for i := 1 to a do s := s + i; calls := 99; tag := tag + '!'; result := s end;\n"
                       "procedure Done(a, v: integer); begin got := v; done := true end;\n"
                       "done := false; got := 0; calls := 1; tag := 'main'; seen := 0;\n"
                       "Async(@Work, @Done, [1000]);\n"
                       "while not done and (seen < 500) do begin seen := seen + 1; Sleep(10) end;");
    EXPECT_TRUE(p->GetVar(u"done").AsBoolean()) << "the waiting script saw the result";
    EXPECT_EQ(p->GetVar(u"got").AsInteger(), 500500);
    // The worker changed its own copies of the program's values only.
    EXPECT_EQ(p->GetVar(u"calls").AsInteger(), 1);
    EXPECT_EQ(p->GetVar(u"tag").AsString(), u"main");
    EXPECT_EQ(p->PendingAsyncCount(), 0u);
}

TEST(Async, ManyWorkersBesideTheMainRun)
{
    // Several workers on the same function while the main run computes:
    // each works on its own state (run this under ThreadSanitizer).
    auto p = RunScript("var n, total, k: integer; s: string;\n"
                       "function Work(a: integer): string; var i: integer; t: string;\n"
                       "begin t := ''; for i := 1 to 200 do t := t + char(65 + (a + i) mod 26); result := t end;\n"
                       "procedure Done(a: integer; v: string); begin n := n + 1; total := total + Length(v) end;\n"
                       "procedure Done2(a: integer; v: string); begin n := n + 1; total := total + Length(v) end;\n"
                       "procedure Done3(a: integer; v: string); begin n := n + 1; total := total + Length(v) end;\n"
                       "n := 0; total := 0; Async(@Work, @Done, [1]); Async(@Work, @Done2, [2]); Async(@Work, @Done3, [3]);\n"
                       "s := ''; for k := 1 to 2000 do s := s + 'x';\n"
                       "k := 0; while (n < 3) and (k < 1000) do begin k := k + 1; Sleep(5) end;");
    EXPECT_EQ(p->GetVar(u"n").AsInteger(), 3);
    EXPECT_EQ(p->GetVar(u"total").AsInteger(), 600);
}

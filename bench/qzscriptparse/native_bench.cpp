// Native calls from scripts: a routine whose shape has a fast caller
// against the same routine through the general caller, and the library's
// Format. Each run is a script loop of 100,000 calls; the rate is calls/s.

#include <benchmark/benchmark.h>

#include "qzscriptparse/qzscriptparse.h"

namespace {

constexpr int Calls = 100000;

double Halve(double X)
{
    return X / 2;
}

void RunCalls(benchmark::State& state, const char* Loop, bool Register)
{
    qz::TQzScriptParser p(plat::UTF8ToString(Loop));
    if (Register) {
        p.RegisterRoutine(u"Halve(X: Extended): Extended", &Halve);
        // A callable has no raw signature: the general caller serves it.
        p.RegisterRoutine(u"HalveG(X: Extended): Extended", [](double x) { return Halve(x); });
    }
    p.Parse();
    for (auto _ : state) {
        p.Run();
        benchmark::DoNotOptimize(p.GetVar(u"x"));
    }
    state.counters["calls/s"] = benchmark::Counter(double(Calls) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_NativeFastPath(benchmark::State& state)
{
    RunCalls(state, "x := 0; for i := 1 to 100000 do x := Halve(i);", true);
}

void BM_NativeGeneralPath(benchmark::State& state)
{
    RunCalls(state, "x := 0; for i := 1 to 100000 do x := HalveG(i);", true);
}

void BM_Format(benchmark::State& state)
{
    RunCalls(state, "x := ''; for i := 1 to 100000 do x := Format('%d: %s', [i, 'item']);", false);
}

} // namespace

BENCHMARK(BM_NativeFastPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeGeneralPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Format)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

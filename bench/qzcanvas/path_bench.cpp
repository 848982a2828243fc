// Path work that back ends repeat for every frame: flattening curves into
// lines, and reading and writing path data (the recording canvas stores
// every path as its text).

#include <benchmark/benchmark.h>

#include <cmath>

#include "qzcanvas/path/custompath.h"

namespace {

// A figure of `n` cubic segments round a wobbly circle, as glyph outlines
// and rounded shapes give them.
void CurvePath(int n, qz::TQzCustomPath& p)
{
    auto at = [](double a, double r) {
        return plat::TPointF { float(400 + r * std::cos(a)), float(300 + r * std::sin(a)) };
    };
    const double step = 2 * M_PI / n;
    p.MoveTo(at(0, 200).X, at(0, 200).Y);
    qz::TPointFArray pts;
    for (int i = 0; i < n; ++i) {
        const double a = i * step;
        pts.push_back(at(a + step / 3, 230));
        pts.push_back(at(a + 2 * step / 3, 170));
        pts.push_back(at(a + step, 200));
    }
    p.AddBeziers(pts);
    p.CloseFigure();
}

void BM_Flatten(benchmark::State& state)
{
    qz::TQzCustomPath p(false);
    CurvePath(int(state.range(0)), p);
    qz::TQzCustomPath res(false);
    int64_t segments = 0;
    for (auto _ : state) {
        res.Clear();
        p.Flatten(float(state.range(1)) / 100, res);
        segments += res.Count();
        benchmark::DoNotOptimize(res.Records());
    }
    state.counters["segments/s"] = benchmark::Counter(double(segments), benchmark::Counter::kIsRate);
}
// 1000 segments at tolerance 0.25 and 1: short and long chords.
BENCHMARK(BM_Flatten)->Args({ 1000, 25 })->Args({ 1000, 100 })->Args({ 20, 25 });

void BM_Transform(benchmark::State& state)
{
    qz::TQzCustomPath p(false);
    CurvePath(1000, p);
    qz::TQzMatrixData m;
    m.Init(1.5f, 0.2f, -0.2f, 1.5f, 10, 20);
    qz::TQzCustomPath work(false);
    for (auto _ : state) {
        work.Assign(p);
        work.Transform(m);
        benchmark::DoNotOptimize(work.Records());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Transform);

void BM_AsString(benchmark::State& state)
{
    qz::TQzCustomPath p(false);
    CurvePath(1000, p);
    int64_t chars = 0;
    for (auto _ : state) {
        const plat::String s = p.AsString();
        chars += int64_t(s.size());
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(chars * 2);
}
BENCHMARK(BM_AsString);

void BM_Parse(benchmark::State& state)
{
    qz::TQzCustomPath p(false);
    CurvePath(1000, p);
    const plat::String text = p.AsString();
    for (auto _ : state) {
        p.Clear();
        p.Parse(text);
        benchmark::DoNotOptimize(p.Records());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()) * 2);
}
BENCHMARK(BM_Parse);

} // namespace

BENCHMARK_MAIN();

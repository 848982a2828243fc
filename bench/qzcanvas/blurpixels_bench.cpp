// The software box blur, in megapixels of the blurred area per second, by
// radius (the cost should not depend on it).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "qzcanvas/bitmap/blurpixels.h"

namespace {

void BM_BlurPixels(benchmark::State& state)
{
    const int width = 1024, height = 768;
    const int radius = int(state.range(0));
    std::vector<uint32_t> source(size_t(width) * height);
    uint32_t x = 12345;
    for (uint32_t& p : source) {
        x = x * 1664525u + 1013904223u;
        p = x;
    }
    std::vector<uint32_t> pixels = source;
    for (auto _ : state) {
        state.PauseTiming();
        pixels = source;
        state.ResumeTiming();
        qz::BlurPixels(pixels.data(), width, height, width * 4, plat::TRect(0, 0, width, height), radius);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["Mpx/s"]
        = benchmark::Counter(double(state.iterations()) * width * height / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlurPixels)->Arg(2)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

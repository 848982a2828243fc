// Whole-image conversions of bitmap data to the 32-bit form, in pixels per
// second (items), on a 1024 x 768 image.

#include <benchmark/benchmark.h>

#include "qzcanvas/bitmap/bitmapdata.h"

namespace {

// Times in-place operations on bitmaps filled with pseudo-random bytes. The conversions go through
// OnCopies, which makes a new copy of the source outside the timed part, while the mask benchmark
// keeps working on one image. An iteration counts 1024 x 768 = 786432 items, whatever the depth.
constexpr int kWidth = 1024, kHeight = 768;

qz::TQzBitmapData Noise(int bits)
{
    qz::TQzBitmapData b(kWidth, kHeight, bits);
    uint32_t x = 12345;
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = b.GetScanLine(y);
        for (int i = 0; i < b.Stride(); ++i) {
            // The unsigned product wraps modulo 2^32, and bits 16 to 23 are kept because the
            // lowest bits of such a generator repeat after short cycles. The fixed seed gives
            // every run the same bytes.
            x = x * 1103515245 + 12345;
            row[i] = uint8_t(x >> 16);
        }
    }
    return b;
}

// Runs `op` on a fresh copy of a noise image of the depth each iteration.
template <class Op> void OnCopies(benchmark::State& state, int bits, Op op)
{
    const qz::TQzBitmapData source = Noise(bits);
    for (auto _ : state) {
        state.PauseTiming();
        // The operation changes its argument, so without a new copy each iteration after the first
        // would start from the result of the one before.
        qz::TQzBitmapData b = source;
        state.ResumeTiming();
        op(b);
        benchmark::DoNotOptimize(b.Data().data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void Convert(benchmark::State& state, int bits)
{
    OnCopies(state, bits, [](qz::TQzBitmapData& b) { b.Convertto32(); });
}

void BM_Convert24To32(benchmark::State& state)
{
    Convert(state, 24);
}
void BM_Convert1To32(benchmark::State& state)
{
    Convert(state, 1);
}
void BM_Convert16To32(benchmark::State& state)
{
    Convert(state, 16);
}

void BM_CMYKtoRGBA(benchmark::State& state)
{
    OnCopies(state, 32, [](qz::TQzBitmapData& b) { b.CMYKtoRGBA(); });
}

void BM_ApplyMask8(benchmark::State& state)
{
    qz::TQzBitmapData image(kWidth, kHeight, 32);
    qz::TQzBitmapData mask = Noise(8);
    for (auto _ : state) {
        image.ApplyMask(mask);
        benchmark::DoNotOptimize(image.Data().data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK(BM_Convert24To32);
BENCHMARK(BM_Convert1To32);
BENCHMARK(BM_Convert16To32);
BENCHMARK(BM_CMYKtoRGBA);
BENCHMARK(BM_ApplyMask8);

} // namespace

BENCHMARK_MAIN();

// The Gaussian blur of a bitmap rectangle and the fast box shadow, in pixels
// per second (items) of the blurred area.

#include <benchmark/benchmark.h>

#include "htmlgraph/htmlgraph.h"

namespace {

// A 1024 x 768 picture of boxes, so that no row or column is uniform.
plat::TBitmap32 Picture()
{
    plat::TBitmap32 b(1024, 768);
    for (int i = 0; i < 60; ++i) {
        int x = (i * 197) % 1000, y = (i * 131) % 740;
        qz::FillBitmapRect(b, plat::TRect(x, y, x + 40 + i, y + 25 + i / 2), 0xFF000000u | uint32_t(i * 0x041F2B));
    }
    return b;
}

void BM_BlurBitmapRect(benchmark::State& state)
{
    const double sigma = double(state.range(0));
    qz::TGaussKernel k;
    qz::MakeGaussKernel(k, sigma, 255, 1);
    const plat::TBitmap32 source = Picture();
    plat::TBitmap32 b = source;
    for (auto _ : state) {
        state.PauseTiming();
        b = source;
        state.ResumeTiming();
        qz::BlurBitmapRect(b, k, plat::TRect(0, 0, b.Width() - 1, b.Height() - 1), plat::TRect(-1, -1, -1, -1));
        benchmark::DoNotOptimize(b.Data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(b.Width()) * b.Height());
}

// A 400 x 300 box shadow in a bitmap with a margin of 3 sigma; the items
// count the bitmap's pixels.
void BM_DrawShadowBitmap(benchmark::State& state)
{
    const float blur = float(state.range(0));
    const int margin = int(3 * blur) + 1;
    const plat::TRect box(margin, margin, margin + 400, margin + 300);
    plat::TBitmap32 shape(400 + 2 * margin, 300 + 2 * margin);
    qz::FillBitmapRect(shape, box, 0x80000000);
    plat::TBitmap32 b = shape;
    for (auto _ : state) {
        state.PauseTiming();
        b = shape;
        state.ResumeTiming();
        qz::DrawShadowBitmap(b, box, blur, 0x80000000, 0, state.range(1) != 0);
        benchmark::DoNotOptimize(b.Data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(b.Width()) * b.Height());
}

BENCHMARK(BM_BlurBitmapRect)->Arg(2)->Arg(8);
BENCHMARK(BM_DrawShadowBitmap)->Args({ 4, 1 })->Args({ 4, 0 })->Args({ 10, 1 });

} // namespace

BENCHMARK_MAIN();

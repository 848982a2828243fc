// Float bookkeeping: bands added to a block's sides (floats/s) and the line
// flow's questions around them (lines/s), for blocks with few and many
// floats.

#include <benchmark/benchmark.h>

#include "htmlcss/node/blockfloats.h"
#include "htmlcss/node/styledhtmlnode.h"

using namespace qz;

namespace {

// `count` floats of 40 pixels, alternating sides, staggered so that the
// bands overlap and split.
void AddFloats(TBlockFloats& map, int count)
{
    for (int i = 0; i < count; ++i) {
        const float top = float(i) * 25;
        const float width = float(60 + (i * 37) % 140);
        if (i % 2 == 0)
            map.LeftSide.AddInterval(top, top + 40, width, nullptr);
        else
            map.RightSide.AddInterval(top, top + 40, width, nullptr);
    }
}

void BM_AddFloats(benchmark::State& state)
{
    TStyledHTMLNode owner;
    owner.InnerWidth = 800;
    TBlockFloats map(&owner);
    const int count = int(state.range(0));
    for (auto _ : state) {
        map.Clear();
        AddFloats(map, count);
        benchmark::DoNotOptimize(map.LeftSide.Items.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AddFloats)->Arg(8)->Arg(64)->Arg(512);

// Every 18-pixel line down the floats' height asks for its place and width.
void BM_LineFlow(benchmark::State& state)
{
    TStyledHTMLNode owner;
    owner.InnerWidth = 800;
    TBlockFloats map(&owner);
    const int count = int(state.range(0));
    AddFloats(map, count);
    const int lines = int(float(count) * 25 / 18) + 1;
    float lw = 0, rw = 0;
    for (auto _ : state) {
        for (int i = 0; i < lines; ++i) {
            const float y = map.FindPlace(300, float(i) * 18, 18, nullptr, lw, rw, false, false);
            benchmark::DoNotOptimize(map.FreeWidth(y, 18, lw, rw));
        }
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_LineFlow)->Arg(8)->Arg(64)->Arg(512);

} // namespace

BENCHMARK_MAIN();

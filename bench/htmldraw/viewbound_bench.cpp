// The first layout of a view of fixed height that leaves out what lies
// below the view, against the same layout of the whole page: the generated
// page at 256 KB, 512 KB and 1 MB of UTF-8 at 1000 x 1400. The whole layout
// grows with the page. The bounded one makes the boxes of a block's subtree
// only when its lines reach the block, but still opens every box of the
// top level (the generated page is a long list of posts in its body) and
// adds up the page's negative margins, so it grows too, far more slowly.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "generated_document.h"
#include "htmldraw/htmldraw.h"
#include "qzcanvas/canvas/measurecanvas.h"

using namespace qz;

namespace {

template <bool Bounded> void BM_ViewLayout(benchmark::State& State)
{
    const std::string page = benchdoc::MakeDocument(size_t(State.range(0)) << 10);
    bool bounded = false;
    for (auto _ : State) {
        State.PauseTiming();
        auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzMeasureCanvas>());
        doc->Parse(plat::UTF8ToString(page));
        doc->LayoutBound = Bounded ? 1400 : 0;
        State.ResumeTiming();
        doc->CalcSize(1000, 1400);
        benchmark::DoNotOptimize(doc->DocumentHeight);
        State.PauseTiming();
        bounded = doc->LayoutBounded();
        doc.reset();
        State.ResumeTiming();
    }
    State.counters["bounded"] = bounded ? 1 : 0;
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(page.size()));
}

// Reading the page and its first layout, as the renderer makes a view:
// with the bound set before the page is read, the style pass leaves for
// the layout the subtrees it never reaches; it still scans the whole tree
// once for what may not be left, and so grows with the page, slowly.
template <bool Bounded> void BM_ViewParseAndLayout(benchmark::State& State)
{
    const std::string page = benchdoc::MakeDocument(size_t(State.range(0)) << 10);
    const plat::String text = plat::UTF8ToString(page);
    bool waited = false;
    for (auto _ : State) {
        State.PauseTiming();
        auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzMeasureCanvas>());
        doc->CalcSize(1000, 1400);
        doc->LayoutBound = Bounded ? 1400 : 0;
        State.ResumeTiming();
        doc->Parse(text);
        doc->CalcSize(1000, 1400);
        benchmark::DoNotOptimize(doc->DocumentHeight);
        State.PauseTiming();
        waited = doc->StylesWait();
        doc.reset();
        State.ResumeTiming();
    }
    State.counters["styles_waited"] = waited ? 1 : 0;
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(page.size()));
}

} // namespace

BENCHMARK(BM_ViewParseAndLayout<false>)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewParseAndLayout<true>)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewLayout<false>)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewLayout<true>)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

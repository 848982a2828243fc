// Preparing a page's texts ahead of its first layout, on helper threads, as
// the PNG renderer does, against the first layout alone: the generated page
// at 256 KB, 512 KB and 1 MB of UTF-8 at 1000 px. Both should grow with the
// page and no faster.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "generated_document.h"
#include "htmldraw/htmldraw.h"
#include "qzcanvas/canvas/measurecanvas.h"

using namespace qz;

namespace {

std::unique_ptr<TQzDocument> Parsed(const std::string& Page)
{
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzMeasureCanvas>());
    doc->Parse(plat::UTF8ToString(Page));
    return doc;
}

template <bool Ahead> void BM_FirstLayout(benchmark::State& State)
{
    const std::string page = benchdoc::MakeDocument(size_t(State.range(0)) << 10);
    for (auto _ : State) {
        State.PauseTiming();
        std::unique_ptr<TQzDocument> doc = Parsed(page);
        State.ResumeTiming();
        if (Ahead)
            TTextElement::PrepareAhead(*doc);
        doc->CalcSize(1000, 1400);
        benchmark::DoNotOptimize(doc->DocumentHeight);
        State.PauseTiming();
        doc.reset();
        State.ResumeTiming();
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(page.size()));
}

} // namespace

BENCHMARK(BM_FirstLayout<false>)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstLayout<true>)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

// The page of search hits over laid-out documents of growing size: one hit
// per paragraph, a heading every hundred paragraphs. Each hit carries its
// element's character position in the document; summing positions along
// the one walk keeps the whole search linear, where asking every hit's
// element for its position would walk the document once per hit.
//
// BM_SearchResult/N: CreateSearchResult over N paragraphs (N hits);
// "ns_per_hit" must stay flat from 1,000 to 10,000.
// BM_PositionPerHit/N: for comparison, the N positions asked one by one
// (what a search that did so would add): quadratic, so only up to 3,000
// (10,000 take tens of seconds).

#include <benchmark/benchmark.h>

#include <memory>

#include "htmldraw/htmldraw.h"
#include "platform/text/ustring.h"
#include "qzcanvas/canvas/measurecanvas.h"

using namespace qz;

namespace {

std::unique_ptr<TQzDocument> LaidOutDocument(int Paragraphs)
{
    plat::String html = u"<html><body>";
    for (int i = 0; i < Paragraphs; ++i) {
        if (i % 100 == 0)
            html += u"<h2>Part " + plat::IntToStr(i / 100 + 1) + u"</h2>";
        html += u"<p>The quick brown fox jumps over the lazy dog, finds a needle and rests near the river.</p>";
    }
    html += u"</body></html>";
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzMeasureCanvas>());
    doc->Parse(html);
    doc->CalcSize(800, 600);
    return doc;
}

void BM_SearchResult(benchmark::State& State)
{
    const int n = int(State.range(0));
    auto doc = LaidOutDocument(n);
    size_t length = 0;
    for (auto _ : State) {
        const plat::String r = doc->CreateSearchResult(u"needle", false);
        length = r.size();
        benchmark::DoNotOptimize(length);
    }
    State.counters["hits"] = n;
    State.counters["KB_out"] = double(length * 2) / 1024;
    State.counters["ns_per_hit"] = benchmark::Counter(double(n) * double(State.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PositionPerHit(benchmark::State& State)
{
    const int n = int(State.range(0));
    auto doc = LaidOutDocument(n);
    for (auto _ : State) {
        int64_t sum = 0;
        for (TElement* e = doc->NextElement(); e; e = e->NextElement())
            if (e->IsText() && e->Parent() && e->Parent()->Tag() == u"p")
                sum += e->AbsoluteLinePosition();
        benchmark::DoNotOptimize(sum);
    }
    State.counters["ns_per_hit"] = benchmark::Counter(double(n) * double(State.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_SearchResult)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PositionPerHit)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();

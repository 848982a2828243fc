// Paging a generated document of prose: pages per second, and the cost of
// the last pages against the first. Each page lays out only what it
// prints, so the per-page cost must stay flat as the document grows (a
// page loop that laid the whole document out again for each page would be
// quadratic).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "htmldraw/htmldraw.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzcanvas/canvas/refcanvas.h"
#include "qzcanvas/record/metacanvas.h"

using namespace qz;

namespace {

// About twelve paragraphs of five lines fill an A4 page.
plat::String Prose(int Pages)
{
    plat::String html = u"<html><body>";
    const plat::String sentence = u"The quick brown fox jumps over the lazy dog near the quiet river bank. ";
    for (int i = 0; i < Pages * 12; ++i) {
        html += u"<p>";
        for (int s = 0; s < 6; ++s)
            html += sentence;
        html += u"</p>";
    }
    return html + u"</body></html>";
}

void BM_PagingProse(benchmark::State& State)
{
    QzMeasureCanvasClass = TQzCanvasClassType::Of<TQzMeasureCanvas>();
    const plat::String html = Prose(int(State.range(0)));
    int pages = 0;
    double firstTenth = 0, lastTenth = 0;
    for (auto _ : State) {
        State.PauseTiming();
        auto doc = std::make_unique<TQzDocument>(TQzMetaCanvas::Class(), true);
        doc->Parse(html);
        State.ResumeTiming();
        std::vector<double> cost;
        doc->BeginPaging(0, 0, false);
        for (bool more = true; more;) {
            const auto t0 = std::chrono::steady_clock::now();
            more = doc->NextPage();
            cost.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
        doc->EndPaging();
        State.PauseTiming();
        pages = int(cost.size());
        const size_t tenth = std::max<size_t>(1, cost.size() / 10);
        firstTenth = lastTenth = 0;
        for (size_t i = 0; i < tenth; ++i) {
            firstTenth += cost[i] / double(tenth);
            lastTenth += cost[cost.size() - 1 - i] / double(tenth);
        }
        doc.reset();
        State.ResumeTiming();
    }
    State.counters["pages"] = pages;
    State.counters["pages_per_s"] = benchmark::Counter(double(pages) * double(State.iterations()),
        benchmark::Counter::kIsRate);
    State.counters["first_page_us"] = firstTenth;
    State.counters["last_page_us"] = lastTenth;
    QzMeasureCanvasClass = nullptr;
}

} // namespace

BENCHMARK(BM_PagingProse)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();

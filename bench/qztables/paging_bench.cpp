// Printing a long table with a repeated header row: pages per second, and
// how the cost grows from 1,000 to 5,000 rows. Each page lays out only the
// rows it prints (and the header), so the cost of a page must not grow
// with the rows before it: 5,000 rows should take about five times as long
// as 1,000, with the last pages as cheap as the first.
//
// BM_PagingTable/N: N rows of three cells under a header row, on A4 pages
// of the recording canvas (about 45 rows to a page).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "htmldraw/htmldraw.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzcanvas/record/metacanvas.h"
#include "qztables/qztables.h"

using namespace qz;

namespace {

plat::String LongTable(int Rows)
{
    plat::String html = u"<html><head><style>@page { size: A4; margin: 15mm } "
                        u"td, th { padding: 2px 4px; border: 1px solid #888 }</style></head><body>"
                        u"<table style='border-collapse: collapse'><thead><tr><th>Row</th><th>Name</th><th>Amount</th></tr>"
                        u"</thead><tbody>";
    for (int r = 1; r <= Rows; ++r)
        html += u"<tr><td>" + plat::IntToStr(r) + u"</td><td>Item number " + plat::IntToStr(r * 7 % 1000)
            + u"</td><td>" + plat::IntToStr(r * 13 % 10000) + u".00</td></tr>";
    return html + u"</tbody></table></body></html>";
}

void BM_PagingTable(benchmark::State& State)
{
    QzTablesEnsureStarted();
    QzMeasureCanvasClass = TQzCanvasClassType::Of<TQzMeasureCanvas>();
    const plat::String html = LongTable(int(State.range(0)));
    int pages = 0;
    double seconds = 0, first = 0, last = 0;
    for (auto _ : State) {
        State.PauseTiming();
        auto doc = std::make_unique<TQzDocument>(TQzMetaCanvas::Class(), true);
        doc->Parse(html);
        State.ResumeTiming();
        // Microseconds of each page, BeginPaging's first layout in the
        // first.
        std::vector<double> cost;
        const auto start = std::chrono::steady_clock::now();
        auto t0 = start;
        doc->BeginPaging(0, 0, false);
        for (bool more = true; more;) {
            more = doc->NextPage();
            const auto t1 = std::chrono::steady_clock::now();
            cost.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            t0 = t1;
        }
        doc->EndPaging();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        State.PauseTiming();
        pages = int(cost.size());
        // The tenth of the pages after the first against the last tenth.
        const size_t tenth = std::max<size_t>(1, cost.size() / 10);
        first = last = 0;
        for (size_t i = 0; i < tenth && i + 1 < cost.size(); ++i) {
            first += cost[i + 1] / double(tenth);
            last += cost[cost.size() - 1 - i] / double(tenth);
        }
        doc.reset();
        State.ResumeTiming();
    }
    State.counters["pages"] = pages;
    State.counters["pages_per_s"] = double(pages) / seconds;
    State.counters["seconds"] = seconds;
    State.counters["early_page_us"] = first;
    State.counters["last_page_us"] = last;
    State.counters["last_vs_early"] = first > 0 ? last / first : 0;
    QzMeasureCanvasClass = nullptr;
}

} // namespace

BENCHMARK(BM_PagingTable)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();

// Charts to SVG, each at N, 2N and 4N:
//
// BM_LineChart/N: a line chart of N points (the goal: 10,000 points in at
// most 50 ms); BM_PieChart/N: a pie of N slices (the goal: 100 slices in
// at most 5 ms; past about 200 slices of this data every slice is below
// the half per cent a pie draws, so the sizes stop at 100). Each iteration parses the chart source, measures its
// series and writes the SVG, as a report does for every chart.

#include <benchmark/benchmark.h>

#include "qzcanvasdx/dxunit.h"
#include "qzreports/qzreports.h"

using namespace qz;
using plat::String;

namespace {

String Source(const char16_t* Type, int N)
{
    String s = u"<chart width=\"1200\" height=\"600\"><rowdata>";
    for (int i = 0; i < N; ++i)
        s += u"<row x=\"c" + plat::IntToStr(i) + u"\" v=\"" + plat::IntToStr((i * 7919) % 1000 + 1) + u"\"/>";
    return s + u"</rowdata><series><s type=\"" + String(Type) + u"\" x=\"x\" y=\"v\" legend=\"false\"/></series></chart>";
}

void Run(benchmark::State& State, const char16_t* Type)
{
    QzCanvasDXEnsureStarted();
    QzReportsEnsureStarted();
    const String source = Source(Type, int(State.range(0)));
    size_t bytes = 0;
    for (auto _ : State) {
        TQzXMLNode node(source);
        TQzChartProcessor p;
        p.Element = &node;
        p.Parse(&node, source);
        const String svg = p.GenerateHTML();
        bytes = svg.size();
        benchmark::DoNotOptimize(svg.data());
    }
    State.counters["svg_chars"] = double(bytes);
}

void BM_LineChart(benchmark::State& State)
{
    Run(State, u"line");
}

void BM_PieChart(benchmark::State& State)
{
    Run(State, u"pie");
}

} // namespace

BENCHMARK(BM_LineChart)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PieChart)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

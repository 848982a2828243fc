// SVG to EMF: a generated map of N country paths (24 points each, outlined,
// over a sea) inside a 2000 x 1000 svg element, converted by the image
// converter at N, 2N and 4N paths; the counter is the metafile's size.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "qzimage/imageconverter.h"
#include "svg_map.h"
#include "qzsvg/svgunit.h"

using namespace qz;

namespace {

std::string Country(int I, int Columns)
{
    return "<path fill=\"" + qzbench::CountryFill(I) + "\" d=\"" + qzbench::CountryOutline(I, Columns) + "\"/>\n";
}

std::string Map(int Paths)
{
    const int columns = int(std::ceil(std::sqrt(Paths * 2.0)));
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000\" height=\"1000\">\n"
                    "<rect width=\"2000\" height=\"1000\" fill=\"#9cf\"/>\n<g stroke=\"#333\" stroke-width=\"0.5\">\n";
    for (int i = 0; i < Paths; ++i)
        s += Country(i, columns);
    return s + "</g></svg>\n";
}

void BM_SVGtoEMF(benchmark::State& State)
{
    const int paths = int(State.range(0));
    const plat::String svg = plat::UTF8ToString(Map(paths));
    QzSVGEnsureStarted();
    TQzImageConverter conv;
    size_t bytes = 0;
    for (auto _ : State) {
        int32_t w = 2000, h = 1000;
        bytes = conv.SVGtoEMF(nullptr, svg, w, h).size();
    }
    State.counters["out_bytes"] = double(bytes);
    State.SetItemsProcessed(State.iterations() * paths);
}
BENCHMARK(BM_SVGtoEMF)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

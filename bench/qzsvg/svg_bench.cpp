// SVG content: a generated map of N country paths (about 200 bytes of path
// data each; 5,000 paths make about 1 MB) inline in an HTML page, parsed,
// styled, laid out and painted into the recording canvas at N, 2N and 4N
// paths; and 10,000 hit tests on the map of 5,000 paths, each through the
// paths' boxes first.
//
// The map file the same generator writes (--map=<file> <paths>) is what a
// peer renderer is timed on beside this program.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "htmldraw/htmldraw.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzsvg/qzsvg.h"

using namespace qz;

namespace {

plat::TObject Dest;

// A country: a closed polygon of about 24 points around its centre, its
// radius wobbling, on a grid of cells over a 2000 x 1000 view box.
std::string Country(int I, int Columns)
{
    const double cell = 2000.0 / Columns;
    const double cx = (I % Columns + 0.5) * cell, cy = (I / Columns + 0.5) * cell;
    std::string d = "M";
    char buf[64];
    for (int k = 0; k < 24; ++k) {
        const double a = k * 2 * 3.14159265358979 / 24;
        const double r = cell * (0.3 + 0.15 * std::sin(I * 7.0 + k * 1.3));
        std::snprintf(buf, sizeof buf, "%s%.1f %.1f", k ? " L" : "", cx + r * std::cos(a), cy + r * std::sin(a));
        d += buf;
    }
    d += "Z";
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", 60 + I * 37 % 180, 90 + I * 53 % 150, 80 + I * 29 % 160);
    return "<path id=\"c" + std::to_string(I) + "\" class=\"land\" fill=\"" + buf + "\" d=\"" + d + "\"/>\n";
}

std::string Map(int Paths)
{
    const int columns = int(std::ceil(std::sqrt(Paths * 2.0)));
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000\" height=\"1000\" viewBox=\"0 0 2000 1000\">\n"
                    "<rect width=\"2000\" height=\"1000\" fill=\"#9cf\"/>\n<g stroke=\"#333\" stroke-width=\"0.5\">\n";
    for (int i = 0; i < Paths; ++i)
        s += Country(i, columns);
    return s + "</g></svg>\n";
}

std::unique_ptr<TQzDocument> MapDocument(int Paths)
{
    QzSVGEnsureStarted();
    QzMeasureCanvasClass = TQzCanvasClassType::Of<TQzMeasureCanvas>();
    auto doc = std::make_unique<TQzDocument>(TQzMetaCanvas::Class());
    doc->Parse(plat::UTF8ToString("<html><body style='margin:0'>" + Map(Paths) + "</body></html>"));
    return doc;
}

// Parse, style, layout and paint of the whole map.
void BM_MapParseStyleLayoutPaint(benchmark::State& State)
{
    const int paths = int(State.range(0));
    const std::string html = "<html><body style='margin:0'>" + Map(paths) + "</body></html>";
    const plat::String text = plat::UTF8ToString(html);
    QzSVGEnsureStarted();
    QzMeasureCanvasClass = TQzCanvasClassType::Of<TQzMeasureCanvas>();
    for (auto _ : State) {
        auto doc = std::make_unique<TQzDocument>(TQzMetaCanvas::Class());
        doc->Parse(text);
        doc->CalcSize(2000, 1000);
        doc->Draw(&Dest, { 0, 0, 2000, 1000 }, { 0, 0, 2000, 1000 }, 0, 0, 0);
        auto list = static_cast<TQzMetaCanvas&>(*doc->Surface).TakeMeta();
        benchmark::DoNotOptimize(list.get());
    }
    State.SetItemsProcessed(State.iterations() * paths);
    State.SetBytesProcessed(State.iterations() * int64_t(html.size()));
}
BENCHMARK(BM_MapParseStyleLayoutPaint)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Paint only, the document laid out once.
void BM_MapPaint(benchmark::State& State)
{
    const int paths = int(State.range(0));
    auto doc = MapDocument(paths);
    doc->CalcSize(2000, 1000);
    for (auto _ : State) {
        doc->Draw(&Dest, { 0, 0, 2000, 1000 }, { 0, 0, 2000, 1000 }, 0, 0, 0);
        auto list = static_cast<TQzMetaCanvas&>(*doc->Surface).TakeMeta();
        benchmark::DoNotOptimize(list.get());
    }
    State.SetItemsProcessed(State.iterations() * paths);
}
BENCHMARK(BM_MapPaint)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// 10,000 pointer positions over the map, the shape under each found.
void BM_MapHitTests(benchmark::State& State)
{
    const int paths = int(State.range(0));
    auto doc = MapDocument(paths);
    doc->CalcSize(2000, 1000);
    doc->Draw(&Dest, { 0, 0, 2000, 1000 }, { 0, 0, 2000, 1000 }, 0, 0, 0);
    int hits = 0;
    for (auto _ : State) {
        hits = 0;
        for (int i = 0; i < 10000; ++i) {
            doc->OnMouseMove((i * 7919) % 2000, (i * 104729) % 1000, {});
            hits += doc->Event && doc->Event->Target && doc->Event->Target->Tag() == u"path";
        }
    }
    State.counters["path_hits"] = hits;
    State.SetItemsProcessed(State.iterations() * 10000);
}
BENCHMARK(BM_MapHitTests)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // --map=<file> [paths]: writes the generated map for a peer renderer.
    if (argc >= 2 && std::strncmp(argv[1], "--map=", 6) == 0) {
        std::ofstream(argv[1] + 6, std::ios::binary) << Map(argc >= 3 ? std::atoi(argv[2]) : 5000);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// SVG content: a generated map of N country paths (about 200 bytes of path
// data each; 5,000 paths make about 1 MB) inline in an HTML page, parsed,
// styled, laid out and painted through the default canvas into a
// 2000 x 1000 bitmap at N, 2N and 4N paths, beside rsvg-convert rendering
// the same SVG file to PNG (its whole process, timed from start to end);
// and 10,000 hit tests on the map of 5,000 paths, each through the paths'
// boxes first.
//
// --map=<file> [paths] writes the generated map for another peer;
// --png=<file> [paths] renders it to a PNG file, for timing this whole
// process against rsvg-convert's from outside; --png=<file> --svg=<map>
// reads the map from a file, as rsvg-convert does, instead of making it.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "htmldraw/htmldraw.h"
#include "platform/core/debuglog.h"
#include "platform/graphics/imagecodecs.h"
#include "qzcanvasdx/qzcanvasdx.h"
#include "qzsvg/qzsvg.h"
#include "svg_map.h"

using namespace qz;

namespace {

constexpr int kW = 2000, kH = 1000;

// A country, with an id and a class for the hit tests and the styles.
std::string Country(int I, int Columns)
{
    return "<path id=\"c" + std::to_string(I) + "\" class=\"land\" fill=\"" + qzbench::CountryFill(I) + "\" d=\""
        + qzbench::CountryOutline(I, Columns) + "\"/>\n";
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

TQzCanvasClass DX()
{
    return TQzCanvasClassType::Of<TQzCanvasDX>();
}

std::string MapPage(int Paths)
{
    return "<html><body style='margin:0'>" + Map(Paths) + "</body></html>";
}

std::unique_ptr<TQzDocument> MapDocument(const plat::String& Html)
{
    QzSVGEnsureStarted();
    QzCanvasDXEnsureStarted();
    auto doc = std::make_unique<TQzDocument>(DX());
    doc->Parse(Html);
    doc->CalcSize(kW, kH);
    return doc;
}

void PaintInto(TQzDocument& Doc, TQzCanvas& C, TQzBitmapDX& B)
{
    TQzCanvasScene scene;
    scene.Init({ 0, 0, kW, kH }, &B);
    scene.ClipRect = scene.ViewPort;
    C.BeginScene(scene);
    C.Clear(0xFFFFFFFFu);
    Doc.RawPaint(&C, scene);
    C.EndScene();
}

// Parse, style, layout and paint of the whole map into a bitmap.
void BM_MapToBitmap(benchmark::State& State)
{
    const int paths = int(State.range(0));
    const std::string html = MapPage(paths);
    const plat::String text = plat::UTF8ToString(html);
    TQzBitmapDX bitmap(kW, kH, true);
    MapDocument(u"<p>warm</p>");
    auto canvas = DX()->Create();
    for (auto _ : State) {
        auto doc = MapDocument(text);
        PaintInto(*doc, *canvas, bitmap);
        benchmark::DoNotOptimize(bitmap.Pixels().Data());
    }
    State.SetItemsProcessed(State.iterations() * paths);
    State.SetBytesProcessed(State.iterations() * int64_t(html.size()));
}
BENCHMARK(BM_MapToBitmap)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the bitmap written as PNG, as rsvg-convert writes its file.
void BM_MapToPNG(benchmark::State& State)
{
    const int paths = int(State.range(0));
    const plat::String text = plat::UTF8ToString(MapPage(paths));
    TQzBitmapDX bitmap(kW, kH, true);
    auto canvas = DX()->Create();
    size_t bytes = 0;
    for (auto _ : State) {
        auto doc = MapDocument(text);
        PaintInto(*doc, *canvas, bitmap);
        bytes = plat::EncodePNG(bitmap.Pixels()).size();
    }
    State.counters["png_bytes"] = double(bytes);
}
BENCHMARK(BM_MapToPNG)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// rsvg-convert on the same map file, its whole process.
void BM_MapRsvgConvert(benchmark::State& State)
{
    if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0) {
        State.SkipWithError("rsvg-convert is not installed");
        return;
    }
    const int paths = int(State.range(0));
    const auto dir = std::filesystem::temp_directory_path();
    const auto svg = dir / ("qz_svg_bench_" + std::to_string(paths) + ".svg");
    const auto png = dir / ("qz_svg_bench_" + std::to_string(paths) + ".png");
    std::ofstream(svg, std::ios::binary) << Map(paths);
    const std::string command = "rsvg-convert -o '" + png.string() + "' '" + svg.string() + "'";
    for (auto _ : State)
        if (std::system(command.c_str()) != 0) {
            State.SkipWithError("rsvg-convert failed");
            break;
        }
    std::filesystem::remove(svg);
    std::filesystem::remove(png);
    State.SetItemsProcessed(State.iterations() * paths);
}
BENCHMARK(BM_MapRsvgConvert)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Paint only, the document laid out once.
void BM_MapPaint(benchmark::State& State)
{
    const int paths = int(State.range(0));
    auto doc = MapDocument(plat::UTF8ToString(MapPage(paths)));
    TQzBitmapDX bitmap(kW, kH, true);
    auto canvas = DX()->Create();
    for (auto _ : State) {
        PaintInto(*doc, *canvas, bitmap);
        benchmark::DoNotOptimize(bitmap.Pixels().Data());
    }
    State.SetItemsProcessed(State.iterations() * paths);
}
BENCHMARK(BM_MapPaint)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10,000 pointer positions over the painted map, the shape under each
// found.
void BM_MapHitTests(benchmark::State& State)
{
    const int paths = int(State.range(0));
    auto doc = MapDocument(plat::UTF8ToString(MapPage(paths)));
    TQzBitmapDX bitmap(kW, kH, true);
    auto canvas = DX()->Create();
    PaintInto(*doc, *canvas, bitmap);
    int hits = 0;
    for (auto _ : State) {
        hits = 0;
        for (int i = 0; i < 10000; ++i) {
            doc->OnMouseMove((i * 7919) % kW, (i * 104729) % kH, {});
            hits += doc->Event && doc->Event->Target && doc->Event->Target->Tag() == u"path";
        }
    }
    State.counters["path_hits"] = hits;
    State.SetItemsProcessed(State.iterations() * 10000);
}
BENCHMARK(BM_MapHitTests)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A fan-out of uses: Levels groups of F uses each of the group below, over
// one rect (about 1 KB at 10 uses a level and 8 levels), which would paint
// F to the Levels rects without the budget of uses; parsed, laid out and
// painted into a 200 x 200 bitmap at F = 10, 20 and 40.
std::string UseFanOut(int F, int Levels)
{
    std::string s = "<svg width=\"200\" height=\"200\"><defs><g id=\"l0\"><rect width=\"2\" height=\"2\"/></g>";
    for (int k = 1; k <= Levels; ++k) {
        s += "<g id=\"l" + std::to_string(k) + "\">";
        for (int i = 0; i < F; ++i)
            s += "<use href=\"#l" + std::to_string(k - 1) + "\" x=\"" + std::to_string(i % 3) + "\"/>";
        s += "</g>";
    }
    return s + "</defs><use href=\"#l" + std::to_string(Levels) + "\"/></svg>";
}

void BM_UseFanOutToBitmap(benchmark::State& State)
{
    const int fanOut = int(State.range(0));
    const std::string svg = UseFanOut(fanOut, 8);
    const plat::String text = plat::UTF8ToString("<html><body style='margin:0'>" + svg + "</body></html>");
    TQzBitmapDX bitmap(200, 200, true);
    auto canvas = DX()->Create();
    plat::SetLogSink(nullptr);
    for (auto _ : State) {
        QzSVGEnsureStarted();
        QzCanvasDXEnsureStarted();
        auto doc = std::make_unique<TQzDocument>(DX());
        doc->Parse(text);
        doc->CalcSize(200, 200);
        TQzCanvasScene scene;
        scene.Init({ 0, 0, 200, 200 }, &bitmap);
        scene.ClipRect = scene.ViewPort;
        canvas->BeginScene(scene);
        canvas->Clear(0xFFFFFFFFu);
        doc->RawPaint(canvas.get(), scene);
        canvas->EndScene();
        benchmark::DoNotOptimize(bitmap.Pixels().Data());
    }
    State.counters["svg_bytes"] = double(svg.size());
}
BENCHMARK(BM_UseFanOutToBitmap)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // --map=<file> [paths]: writes the generated map for a peer renderer.
    if (argc >= 2 && std::strncmp(argv[1], "--map=", 6) == 0) {
        std::ofstream(argv[1] + 6, std::ios::binary) << Map(argc >= 3 ? std::atoi(argv[2]) : 5000);
        return 0;
    }
    // --png=<file> [paths]: the map rendered to a PNG file by this whole
    // process, as a peer renderer's process is timed from outside.
    if (argc >= 2 && std::strncmp(argv[1], "--png=", 6) == 0) {
        std::string page;
        if (argc >= 3 && std::strncmp(argv[2], "--svg=", 6) == 0) {
            std::ifstream in(argv[2] + 6, std::ios::binary);
            page.assign("<html><body style='margin:0'>");
            page.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            page.append("</body></html>");
        } else
            page = MapPage(argc >= 3 ? std::atoi(argv[2]) : 5000);
        auto doc = MapDocument(plat::UTF8ToString(page));
        TQzBitmapDX bitmap(kW, kH, true);
        auto canvas = DX()->Create();
        PaintInto(*doc, *canvas, bitmap);
        std::ofstream(argv[1] + 6, std::ios::binary) << plat::EncodePNG(bitmap.Pixels());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

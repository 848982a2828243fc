// A whole real page through the default canvas: a fresh layout of the Rust
// book's data-types chapter (Debian's rust-doc, with its style sheets and
// tables laid out as tables) at 1000 px, then a paint of its first 1000 x
// 1400 px into a bitmap, as a page renderer does. The print.html variant
// does the same for the whole book in one page.
//
// Timing on a shared machine is indicative only: for comparisons run it
// under callgrind, collecting LayOutAndPaint alone (valgrind
// --tool=callgrind --toggle-collect='*LayOutAndPaint*' with one iteration).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "htmldraw/htmldraw.h"
#include "qzcanvasdx/qzcanvasdx.h"
#include "qztables/qztables.h"

using namespace qz;

namespace {

constexpr int kW = 1000, kH = 1400;
const std::filesystem::path kFolder = "/usr/share/doc/rust-doc/html/book";

std::unique_ptr<TQzDocument> Page(const char* File)
{
    std::ifstream in(kFolder / File, std::ios::binary);
    if (!in)
        return nullptr;
    std::stringstream s;
    s << in.rdbuf();
    QzCanvasDXEnsureStarted();
    QzTablesEnsureStarted();
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzCanvasDX>());
    doc->SetCurrentFile(plat::UTF8ToString((kFolder / File).string()));
    doc->FilePolicy.ResolvePath = [](const plat::String& Url) {
        const std::filesystem::path p = (kFolder / plat::StringToUTF8(Url)).lexically_normal();
        return std::filesystem::exists(p) ? plat::UTF8ToString(p.string()) : plat::String();
    };
    doc->Parse(plat::UTF8ToString(s.str()));
    return doc;
}

[[gnu::noinline]] void LayOutAndPaint(TQzDocument& Doc, TQzCanvas& Canvas, TQzBitmapDX& Bitmap)
{
    Doc.SetNeedRecalc(true);
    Doc.NeedFullRecalc = true;
    Doc.CalcSize(kW, kH);
    TQzCanvasScene scene;
    scene.Init({ 0, 0, kW, kH }, &Bitmap);
    Canvas.BeginScene(scene);
    Doc.RawPaint(&Canvas, scene);
    Canvas.EndScene();
}

void Run(benchmark::State& State, const char* File)
{
    const std::unique_ptr<TQzDocument> doc = Page(File);
    if (!doc) {
        State.SkipWithError("rust-doc is not installed");
        return;
    }
    TQzBitmapDX bitmap(kW, kH, true);
    auto canvas = TQzCanvasClassType::Of<TQzCanvasDX>()->Create();
    for (auto _ : State)
        LayOutAndPaint(*doc, *canvas, bitmap);
    State.counters["height"] = doc->ContentHeight;
}

void BM_ChapterLayoutAndPaint(benchmark::State& State)
{
    Run(State, "ch03-02-data-types.html");
}

void BM_BookLayoutAndPaint(benchmark::State& State)
{
    Run(State, "print.html");
}

} // namespace

BENCHMARK(BM_ChapterLayoutAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BookLayoutAndPaint)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

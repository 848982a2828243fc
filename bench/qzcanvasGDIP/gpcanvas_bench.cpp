// The fallback canvas's buffer scroll: a view 1920 wide and N rows high
// scrolled by 40 rows, its rows moved in place and the uncovered strip
// repainted (cleared and filled with a few shapes). "ms" is one frame; the
// rows moved grow with N, so the time should too, and no faster.
//
// BM_OwnPages/N: a document of N pages, each a paragraph and a footer line
// with the page count, paged by the fallback canvas itself (laid out,
// recorded, the count written in when paging ends); "per_page" (seconds)
// should stay flat from N to 4N.

#include <benchmark/benchmark.h>

#include <memory>

#include "htmldraw/htmldraw.h"
#include "qzcanvasGDIP/qzcanvasGDIP.h"

using namespace qz;

namespace {

void Paint(TQzCanvasGP& C, TQzBrush& Brush)
{
    C.Clear(0xFFFFFFFFu);
    for (int i = 0; i < 40; ++i)
        C.FillRectangle(&Brush, float(10 + 47 * i), float(5 + 31 * i), 40, 20);
}

void BM_ScrollBuffer(benchmark::State& State)
{
    QzCanvasGPEnsureStarted();
    const int W = 1920, H = int(State.range(0));
    TQzBitmapGP buffer(W, H, true);
    std::unique_ptr<TQzCanvas> owned = TQzCanvasClassType::Of<TQzCanvasGP>()->Create();
    auto& canvas = static_cast<TQzCanvasGP&>(*owned);
    auto brush = TQzCanvasClassType::Of<TQzCanvasGP>()->BrushClass()->Create(0xFF3060A0u);
    TQzCanvasScene scene;
    scene.Init({ 0, 0, W, H }, &buffer);
    scene.Bitmap = &buffer;
    canvas.BeginScene(scene);
    Paint(canvas, *brush);
    canvas.EndScene();
    float offset = 0;
    for (auto _ : State) {
        offset -= 40;
        scene.OffsetY = offset;
        scene.ScrollY = 40;
        canvas.BeginScene(scene);
        Paint(canvas, *brush);
        canvas.EndScene();
        benchmark::DoNotOptimize(buffer.Pixels().ScanLine(0));
    }
}

void BM_OwnPages(benchmark::State& State)
{
    QzCanvasGPEnsureStarted();
    const int n = int(State.range(0));
    plat::String html;
    for (int i = 1; i <= n; ++i)
        html += plat::String(u"<p style='margin:0") + (i > 1 ? u";page-break-before:always" : u"")
            + u"'>Page text that fills a line or two of the page, paragraph " + plat::IntToStr(i) + u"</p>";
    for (auto _ : State) {
        TQzDocument doc(TQzCanvasClassType::Of<TQzCanvasGP>());
        doc.ParseStyles(u"@page { size: 400px 300px; margin: 10px } body { font: 16px 'DejaVu Sans' }"
                        u" p:after { content: ' - ' counter(page) ' of ' counter(pagecount) }");
        doc.Parse(html);
        doc.GeneratePagesForPrint(0, 0, false);
        if (doc.Surface->PageCount() != n) {
            State.SkipWithError("the document did not make one page per paragraph");
            return;
        }
    }
    State.counters["per_page"]
        = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_OwnPages)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollBuffer)->Arg(270)->Arg(540)->Arg(1080)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

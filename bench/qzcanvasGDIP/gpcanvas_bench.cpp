// The fallback canvas's buffer scroll: a view 1920 wide and N rows high
// scrolled by 40 rows, its rows moved in place and the uncovered strip
// repainted (cleared and filled with a few shapes). "ms" is one frame; the
// rows moved grow with N, so the time should too, and no faster.

#include <benchmark/benchmark.h>

#include <memory>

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

} // namespace

BENCHMARK(BM_ScrollBuffer)->Arg(270)->Arg(540)->Arg(1080)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

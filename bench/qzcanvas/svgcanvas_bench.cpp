// A text page painted on the SVG canvas, as the HTML-to-SVG conversion
// paints it: words in a few font styles (each looked up in the style
// indexer), underlines, backgrounds and clipped boxes; measures the markup
// written per second.

#include <benchmark/benchmark.h>

#include "qzcanvas/paint/brush.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzcanvas/svg/svgcanvas.h"

namespace {

void BM_SVGTextPage(benchmark::State& state)
{
    qz::QzMeasureCanvasClass = qz::TQzCanvasClassType::Of<qz::TQzMeasureCanvas>();
    std::unique_ptr<qz::TQzCanvas> canvas = qz::TQzRefCanvasClassType::Of<qz::TQzSVGCanvas>()->Create();
    auto& c = static_cast<qz::TQzSVGCanvas&>(*canvas);
    qz::TQzFontCollection* fonts = c.ClassType()->SharedFontCollection();
    qz::TQzFont* styles[]
        = { fonts->GetFont(u"DejaVu Sans", 16, {}), fonts->GetFont(u"DejaVu Sans", 16, { qz::TQzFontStyle::qfsBold }),
              fonts->GetFont(u"DejaVu Serif", 13, { qz::TQzFontStyle::qfsItalic }) };
    qz::TQzTextStyle text;
    text.Color = 0xFF202020;
    qz::TQzCanvasScene scene;
    scene.Init(plat::TRect(0, 0, 794, 1123), nullptr);
    const int words = int(state.range(0));
    c.BeginPaging(210, 297, 96);
    int64_t chars = 0;
    for (auto _ : state) {
        c.BeginScene(scene);
        for (int i = 0; i < words; ++i) {
            const float x = float(i % 10) * 75, y = float(i / 10) * 20;
            if (i % 50 == 0) {
                c.SaveState();
                c.IntersectClip(plat::TRectF(x, y, x + 400, y + 100));
                c.FillRectangle(c.GetBrush(0xFFF0F0F0), x, y, 400, 100);
            }
            c.DrawString(u"word\u00a0&amp", plat::TRectF(x, y, x + 70, y + 20), styles[i % 3], text, 1, -1);
            if (i % 50 == 49)
                c.RestoreState();
        }
        c.EndScene();
        chars += int64_t(static_cast<qz::TQzPageSVG*>(c.GetPage(0))->SVG.size());
    }
    state.counters["chars/s"] = benchmark::Counter(double(chars), benchmark::Counter::kIsRate);
    qz::QzMeasureCanvasClass = nullptr;
}
BENCHMARK(BM_SVGTextPage)->Arg(500)->Arg(5000);

} // namespace
BENCHMARK_MAIN();

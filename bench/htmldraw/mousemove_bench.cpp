// Pointer moves over a page of 10,000 elements: the time of one
// OnMouseMove (target search with its z-pass and content-rectangle
// pruning, hover changes, "mousemove" events, the cursor), the pointer
// sweeping the view in 10,000 steps.

#include <benchmark/benchmark.h>

#include <memory>

#include "htmldraw/htmldraw.h"
#include "qzcanvas/canvas/measurecanvas.h"

using namespace qz;

namespace {

constexpr int kWidth = 800, kHeight = 600, kMoves = 10000;

plat::TObject Dest;

// 2,500 rows of a div holding a paragraph with a link and a bold run:
// four elements a row; every 50th row a positioned box of its own pass.
plat::String Page()
{
    plat::String html = u"<html><body>";
    for (int i = 0; i < 2500; ++i) {
        html += u"<div class=row><p>Row " + plat::IntToStr(i) + u" <a href='#r'>link</a> and <b>bold</b></p>";
        if (i % 50 == 0)
            html += u"<span style='position:relative; z-index:2'>z</span>";
        html += u"</div>";
    }
    return html + u"</body></html>";
}

std::unique_ptr<TQzDocument>& Document()
{
    static std::unique_ptr<TQzDocument> doc = [] {
        auto d = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzMeasureCanvas>());
        d->ParseStyles(u".row:hover { color: red } a { cursor: pointer }");
        d->Parse(Page());
        d->CalcSize(kWidth, kHeight);
        // Every element painted once, as a host's first paint of the page.
        d->Draw(&Dest, { 0, 0, kWidth, d->DocumentHeight });
        return d;
    }();
    return doc;
}

void BM_MouseMove(benchmark::State& state)
{
    TQzDocument& doc = *Document();
    int64_t moves = 0;
    for (auto _ : state) {
        for (int i = 0; i < kMoves; ++i) {
            // Sweeps the view in lines 6 px apart.
            const int x = (i * 8) % kWidth;
            const int y = (i / (kWidth / 8)) * 6 % kHeight;
            doc.OnMouseMove(x, y, {});
        }
        moves += kMoves;
    }
    state.SetItemsProcessed(moves);
    state.counters["us_per_move"]
        = benchmark::Counter(double(moves), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
            benchmark::Counter::kIs1000);
    int elements = 0;
    WalkBelow(&doc, [&](TQzNode* n) {
        elements += ElementCast(n) && !ElementCast(n)->IsText();
        return TQzWalkStep::Descend;
    });
    state.counters["elements"] = elements;
}
BENCHMARK(BM_MouseMove)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();

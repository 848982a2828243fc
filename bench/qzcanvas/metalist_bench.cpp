// The display list of a printed page: writing it to its stream, reading it
// back, and replaying it on a canvas. A page mixes what documents draw:
// text runs, filled and outlined boxes, rules, small paths, and the state
// and matrix records around elements.

#include <benchmark/benchmark.h>

#include "platform/core/streams.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/path/custompath.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzcanvas/record/metalist.h"

namespace {

// Builds one synthetic page of records and times a single operation on it per benchmark: saving to
// a stream, loading from one, or replaying. Each benchmark constructs its page before the timed
// loop, so building records is not measured. The canvas class below overrides the drawing calls
// with empty bodies, which keeps rasterising out of the replay figure. Loading borrows the page's
// canvas class and font collection, so the page has to outlive the loop.
class TNullCanvas : public qz::TQzCanvas {
public:
    void DrawPath(qz::TQzPen*, qz::TQzPath*) override { }
    void FillPath(qz::TQzBrush*, qz::TQzPath*) override { }
    void DrawString(plat::StringView, const plat::TRectF&, qz::TQzFont*, const qz::TQzTextStyle&, int32_t,
        int32_t) override
    {
    }
    void FillRectangle(qz::TQzBrush*, float, float, float, float) override { }
    void DrawRectangle(qz::TQzPen*, float, float, float, float) override { }
    void DrawLine(qz::TQzPen*, float, float, float, float) override { }
};

struct TPage {
    // Declared before Fonts because members initialise in declaration order and Fonts is
    // constructed from Class.
    qz::TQzCanvasClass Class = qz::TQzCanvasClassType::Of<TNullCanvas>();
    qz::TQzFontCollection Fonts { Class, false };
    qz::TQzMetaList List;

    explicit TPage(int elements)
    {
        qz::TQzFont* font = Fonts.GetFont(u"Arial", 13, {});
        qz::TQzTextStyle style;
        style.Color = 0xFF202020;
        qz::TQzBrush fill(0xFFF0F0F0);
        qz::TQzPen border(0xFF808080, 1);
        qz::TQzCustomPath mark(false);
        mark.MoveTo(0, 0);
        mark.LineTo(6, 3);
        mark.LineTo(0, 6);
        mark.CloseFigure();
        for (int i = 0; i < elements; ++i) {
            // Rows wrap every 60 elements: i = 59 gives y = 944 and i = 60 starts again at 0, so
            // boxes stay inside the 1000-high scene used for replay.
            const float y = float(i % 60) * 16;
            qz::TQzMatrixData m;
            m.Init(1, 0, 0, 1, 20, y);
            // Each round adds eight records, bracketed by the true and false state records: 60
            // elements make 480, 600 make 4800.
            List.Add(std::make_unique<qz::TQzMetaStateRec>(true));
            List.Add(std::make_unique<qz::TQzMetaMatrixRec>(m));
            List.Add(std::make_unique<qz::TQzMetaRectRec>(&fill, nullptr, 0, 0, 500, 15));
            List.Add(std::make_unique<qz::TQzMetaRectRec>(nullptr, &border, 0, 0, 500, 15));
            List.Add(std::make_unique<qz::TQzMetaTextRec>(
                u"The quick brown fox jumps over the lazy dog", plat::TRectF(4, 1, 300, 14), font, style));
            List.Add(std::make_unique<qz::TQzMetaPathRec>(&mark, &fill, nullptr));
            List.Add(std::make_unique<qz::TQzMetaLineRec>(&border, 0, 15, 500, 15));
            List.Add(std::make_unique<qz::TQzMetaStateRec>(false));
        }
    }
};

std::string Bytes(const qz::TQzMetaList& L)
{
    plat::TMemoryStream st;
    L.SavetoStream(st);
    return st.DataString();
}

void BM_MetaListWrite(benchmark::State& state)
{
    TPage page(int(state.range(0)));
    size_t bytes = 0;
    // One stream for all rounds, so that its memory is not new each time.
    plat::TMemoryStream st;
    for (auto _ : state) {
        st.Clear();
        page.List.SavetoStream(st);
        // Overwritten, not summed: the list never changes, so one round's size times the
        // iterations gives the total.
        bytes = size_t(st.Size());
        benchmark::DoNotOptimize(st.Memory());
    }
    // Items are records, not page elements.
    state.SetItemsProcessed(state.iterations() * page.List.Count());
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}

void BM_MetaListRead(benchmark::State& state)
{
    TPage page(int(state.range(0)));
    const std::string bytes = Bytes(page.List);
    plat::TMemoryStream st(bytes);
    for (auto _ : state) {
        // Loading moves the stream's position, so each round has to rewind before it reads.
        st.SetPosition(0);
        // A new list per round keeps records from piling up; destroying it is part of the timed
        // work.
        qz::TQzMetaList back;
        back.LoadfromStream(st, page.Class, &page.Fonts);
        benchmark::DoNotOptimize(back.Count());
    }
    state.SetItemsProcessed(state.iterations() * page.List.Count());
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}

void BM_MetaListPlay(benchmark::State& state)
{
    TPage page(int(state.range(0)));
    std::unique_ptr<qz::TQzCanvas> canvas = page.Class->Create();
    qz::TQzCanvasScene scene;
    scene.Init(plat::TRect(0, 0, 800, 1000), nullptr);
    // Begun once before the loop, so a round times Play alone.
    canvas->BeginScene(scene);
    for (auto _ : state)
        page.List.Play(*canvas, state.range(1) ? 0.5f : 1.0f);
    state.SetItemsProcessed(state.iterations() * page.List.Count());
}

} // namespace

BENCHMARK(BM_MetaListWrite)->Arg(60)->Arg(600);
BENCHMARK(BM_MetaListRead)->Arg(60)->Arg(600);
// The second value is the flag read through range(1): 0 replays with 1.0f, 1 with 0.5f.
BENCHMARK(BM_MetaListPlay)->Args({ 60, 0 })->Args({ 60, 1 });

BENCHMARK_MAIN();

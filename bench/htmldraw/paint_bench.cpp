// Painting the large generated page of the layout benchmark into the
// recording canvas: records/s, canvas text calls per line (run joining) and
// bytes of display list per page of output; and a repaint of one changed
// rectangle against a repaint of the whole view.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "generated_document.h"
#include "htmldraw/htmldraw.h"
#include "platform/core/streams.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/record/metarecords.h"

using namespace qz;

namespace {

constexpr size_t kBytes = 5u << 20;
constexpr int kWidth = 800, kPageHeight = 1100;
constexpr const char16_t* kStyles = u"img { float: left; width: 40px; height: 30px } .card { float: right; width: 30% }"
                                    u" table, td { border: 1px solid #888 } li { border-left: 3px solid #36c }"
                                    u" .post { box-shadow: 2px 2px 4px #0004; border-radius: 6px; padding: 4px }";

// Something to stand for a back end's drawing surface.
plat::TObject Dest;

std::unique_ptr<TQzDocument>& Document()
{
    static std::unique_ptr<TQzDocument> doc = [] {
        QzMeasureCanvasClass = TQzCanvasClassType::Of<TQzMeasureCanvas>();
        auto d = std::make_unique<TQzDocument>(TQzMetaCanvas::Class());
        d->ParseStyles(kStyles);
        d->Parse(plat::UTF8ToString(benchdoc::MakeDocument(kBytes)));
        d->CalcSize(kWidth, kPageHeight);
        return d;
    }();
    return doc;
}

TQzMetaCanvas& Recorder(TQzDocument& Doc)
{
    return static_cast<TQzMetaCanvas&>(*Doc.Surface);
}

int TextRecords(const TQzMetaList& L)
{
    int n = 0;
    for (int i = 0; i < L.Count(); ++i)
        n += dynamic_cast<TQzMetaTextRec*>(L.GetRec(i)) != nullptr;
    return n;
}

int Lines(TQzDocument& Doc)
{
    int n = 0;
    WalkBelow(&Doc, [&](TQzNode* node) {
        if (auto* e = ElementCast(node); e && e->SelfFlow)
            n += int(e->SelfFlow->Lines.size());
        return TQzWalkStep::Descend;
    });
    return n;
}

// The whole document painted into one display list.
void BM_PaintDocument(benchmark::State& state)
{
    TQzDocument& doc = *Document();
    const int height = doc.DocumentHeight;
    std::unique_ptr<TQzMetaList> list;
    for (auto _ : state) {
        doc.Draw(&Dest, { 0, 0, kWidth, height }, { 0, 0, kWidth, height }, 0, 0, 0);
        list = Recorder(doc).TakeMeta();
        benchmark::DoNotOptimize(list.get());
    }
    plat::TMemoryStream stream;
    list->SavetoStream(stream);
    const double pages = double(height) / kPageHeight;
    state.counters["records"] = double(list->Count());
    state.counters["records/s"] = benchmark::Counter(double(list->Count()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["text calls/line"] = double(TextRecords(*list)) / std::max(1, Lines(doc));
    state.counters["bytes/page"] = double(stream.Size()) / pages;
    state.counters["pages"] = pages;
}
BENCHMARK(BM_PaintDocument)->Unit(benchmark::kMillisecond);

// One view of the document (the top): all of it, or one 100 x 100 pixel
// rectangle of it that changed.
void BM_Repaint(benchmark::State& state)
{
    TQzDocument& doc = *Document();
    const bool full = state.range(0) == 0;
    const plat::TRect view { 0, 0, kWidth, 600 }, changed { 300, 200, 400, 300 };
    int records = 0;
    for (auto _ : state) {
        doc.Draw(&Dest, view, full ? view : changed, 0, 0, 0);
        std::unique_ptr<TQzMetaList> list = Recorder(doc).TakeMeta();
        records = list ? list->Count() : 0;
    }
    state.counters["records"] = records;
    state.SetLabel(full ? "full view" : "one changed rectangle");
}
BENCHMARK(BM_Repaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

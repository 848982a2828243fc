// The print preview on the headless host at 1200 x 800, over documents of
// N, 2N and 4N pages (N = 125) of a few paragraphs each: opening the
// preview (pagination, the preview and thumbnail HTML, the first paint of
// both panels), one page change (scrolled there and painted), one search
// (every record of every page, the hit list and the shading) and the
// memory the thumbnails of the pages take once all of them were painted.

#include <benchmark/benchmark.h>

#include <memory>

#include "htmlani/animationthread.h"
#include "htmlpanel/htmlpanel.h"
#include "platform/host/headless.h"
#include "process_memory.h"
#include "qzcanvasdx/canvasdx.h"
#include "qzpreview/qzpreview.h"

using namespace qz;

namespace {

class TStillAnimationThread : public TBaseAnimationThread {
protected:
    bool AnimateDocument(plat::TObject*, int, bool&) override { return false; }
    void RepaintDocument(plat::TObject*) override { }
};

plat::String Pages(int Count)
{
    plat::String html;
    for (int i = 0; i < Count; ++i) {
        html += plat::String(u"<div") + (i ? u" style='page-break-before:always'" : u"") + u"><h2>Section "
            + plat::IntToStr(i + 1) + u"</h2>";
        for (int p = 0; p < 6; ++p)
            html += u"<p>Paragraph " + plat::IntToStr(p) + u" of page " + plat::IntToStr(i + 1)
                + u" with running text that wraps across the width of the printed page as report text does.</p>";
        html += u"</div>";
    }
    return html;
}

std::unique_ptr<TQzDocument> Paginated(int Count)
{
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzCanvasDX>()->PrintCanvasClass());
    doc->ParseStyles(u"@page { size: A4; margin: 15mm } body { font: 12pt 'DejaVu Sans' }");
    doc->Parse(Pages(Count));
    doc->GeneratePagesForPrint(0, 0, false);
    return doc;
}

struct TPreview {
    plat::THeadlessHost Host;
    TStillAnimationThread Thread;
    TAnimationThreadOverride UseThread { &Thread };
    std::unique_ptr<plat::IHostWindow> Form = Host.CreateWindow(nullptr, 1200, 800);
    TQzPanel Preview { &Host }, Thumbs { &Host }, Search { &Host };
    TQzPreviewController C { &Preview, &Thumbs, &Search };
    TPreview()
    {
        Preview.SetBounds(900, 800);
        Thumbs.SetBounds(300, 800);
        Search.SetBounds(300, 800);
        Preview.SetStyles(PreviewPanelStyles);
        Thumbs.SetStyles(ThumbPanelStyles);
        Search.SetStyles(SearchPanelStyles);
        for (TQzPanel* p : { &Preview, &Thumbs, &Search })
            p->SetParent(Form.get());
    }
    void Open(int Count)
    {
        C.SetPrintDoc(Paginated(Count));
        C.GeneratePreview();
        Host.ProcessMessages();
        C.SetZoom(100);
        Host.ProcessMessages();
    }
};

void BM_OpenPreview(benchmark::State& State)
{
    const int n = int(State.range(0));
    for (auto _ : State) {
        TPreview p;
        p.Open(n);
        benchmark::DoNotOptimize(p.C.PageCount());
    }
    State.SetLabel(std::to_string(n) + " pages");
}
BENCHMARK(BM_OpenPreview)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PageChange(benchmark::State& State)
{
    const int n = int(State.range(0));
    TPreview p;
    p.Open(n);
    int page = 0;
    for (auto _ : State) {
        page = (page + 37) % n;
        p.C.SetPage(page);
        p.Preview.Scroll(0, float(p.Preview.TargetYOffset() - p.Preview.OffsetY), true);
        p.Host.ProcessMessages();
    }
}
BENCHMARK(BM_PageChange)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_Search(benchmark::State& State)
{
    const int n = int(State.range(0));
    TPreview p;
    p.Open(n);
    bool flip = false;
    for (auto _ : State) {
        // Two texts in turn, so that every round searches afresh; each
        // hits one line of every page.
        p.C.SetSearchText((flip = !flip) ? u"paragraph 3" : u"paragraph 4");
    }
}
BENCHMARK(BM_Search)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

// The resident memory the thumbnail panel adds once it has painted every
// page, over the memory of the same document opened with its thumbnails
// out of view.
void BM_ThumbnailMemory(benchmark::State& State)
{
    const int n = int(State.range(0));
    for (auto _ : State) {
        TPreview p;
        p.Open(n);
        const double before = benchmem::StatusBytes("VmRSS:");
        for (int y = 0; y < p.Thumbs.GetDocumentHeight(); y += 700) {
            p.Thumbs.Scroll(0, 700, true);
            p.Host.ProcessMessages();
        }
        State.counters["thumbnails_MiB"] = (benchmem::StatusBytes("VmRSS:") - before) / (1024.0 * 1024.0);
        State.counters["rss_MiB"] = benchmem::StatusBytes("VmRSS:") / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_ThumbnailMemory)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();

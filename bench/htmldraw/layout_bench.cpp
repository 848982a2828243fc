// Parse, style and layout of a large generated page (prose, lists, tables,
// forms, floats and inline formatting, about 5 MB of UTF-8) at widths 400,
// 800 and 1600: MB/s and elements/s; peak memory per element; a relayout
// after a width change and after one text change, against a full layout;
// many floats in one formatting context; the page laid out by litehtml too,
// where it is installed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#ifdef QZ_HAVE_LITEHTML
#include "litehtml_container.h"
#endif

#include "generated_document.h"
#include "process_memory.h"
#include "htmlcss/sheet/cssdefaultsheet.h"
#include "htmldraw/htmldraw.h"
#include "platform/graphics/fonts.h"
#include "qzcanvas/canvas/measurecanvas.h"

using namespace qz;

namespace {

constexpr size_t kBytes = 5u << 20;
constexpr const char16_t* kFloats = u"img { float: left; width: 40px; height: 30px } .card { float: right; width: 30% }";

const std::string& Page()
{
    static const std::string page = benchdoc::MakeDocument(kBytes);
    return page;
}

std::unique_ptr<TQzDocument> Parsed()
{
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzMeasureCanvas>());
    doc->ParseStyles(kFloats);
    doc->Parse(plat::UTF8ToString(Page()));
    return doc;
}

// The passes of the layout driver: boxes (Full), reset, layout, positioning.
void LayOut(TQzDocument& Doc, float Width, bool Full)
{
    Doc.ViewRect = { 0, 0, Width, 600 };
    Doc.FOuterRect = { 0, 0, Width, 600 };
    Doc.CalcRects();
    if (Full) {
        if (!Doc.RootFlow)
            Doc.RootFlow = std::make_unique<TFlow>(&Doc);
        Doc.RootFlow->Reset();
        Doc.CalcBoxes(Doc.RootFlow.get());
    }
    Doc.BeforeCalcLayout();
    if (TQzLineBlock* b = Doc.FirstRun()) {
        b->Left = 0;
        b->Top = 0;
    }
    Doc.CalcLayout();
    Doc.FixedBoxes.clear();
    Doc.PositionOutOfFlow();
}

int64_t Elements(TQzDocument& Doc)
{
    int64_t n = 0;
    WalkBelow(&Doc, [&](TQzNode*) {
        ++n;
        return TQzWalkStep::Descend;
    });
    return n;
}

void BM_ParseStyleLayout(benchmark::State& state)
{
    const float width = float(state.range(0));
    (void)Page();
    int64_t elements = 0;
    for (auto _ : state) {
        auto doc = Parsed();
        LayOut(*doc, width, true);
        elements = Elements(*doc);
        benchmark::DoNotOptimize(doc->SelfFlow.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Page().size()));
    state.counters["elements"] = double(elements);
    state.counters["elements/s"] = benchmark::Counter(double(elements), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ParseStyleLayout)->Arg(400)->Arg(800)->Arg(1600)->Unit(benchmark::kMillisecond);

// One document laid out at 800: the resident memory it holds, per node
// (the peak of the process where the kernel lets it be reset, else the
// resident size with the document alive).
void BM_PeakMemoryPerElement(benchmark::State& state)
{
    (void)Page();
    double perElement = 0;
    for (auto _ : state) {
        benchmem::ResetPeakRss();
        const double rss = benchmem::StatusBytes("VmRSS:"), peak = benchmem::StatusBytes("VmHWM:");
        auto doc = Parsed();
        LayOut(*doc, 800, true);
        const double added = std::max(benchmem::StatusBytes("VmHWM:") - peak, benchmem::StatusBytes("VmRSS:") - rss);
        perElement = added / double(Elements(*doc));
    }
    state.counters["bytes/element"] = perElement;
}
BENCHMARK(BM_PeakMemoryPerElement)->Iterations(1)->Unit(benchmark::kMillisecond);

// Layouts of a parsed and styled page: full (boxes again), after a width
// change (the boxes kept), after one text change (boxes again).
void BM_Relayout(benchmark::State& state)
{
    auto doc = Parsed();
    LayOut(*doc, 800, true);
    TTextElement* text = nullptr;
    WalkBelow(doc.get(), [&](TQzNode* n) {
        text = dynamic_cast<TTextElement*>(n);
        return text ? TQzWalkStep::Stop : TQzWalkStep::Descend;
    });
    const int kind = int(state.range(0));
    int i = 0;
    for (auto _ : state) {
        const float width = (++i & 1) ? 801.0f : 800.0f;
        if (kind == 2 && text)
            text->SetAndPrepareContent((i & 1) ? u"changed words" : u"other words");
        LayOut(*doc, kind == 1 ? width : 800, kind != 1);
    }
    state.SetLabel(kind == 0 ? "full layout" : kind == 1 ? "width change" : "one text change");
}
BENCHMARK(BM_Relayout)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Many floats in one formatting context: paragraphs straight in the body,
// each with a floated picture and text beside it, then one long paragraph
// with pictures floated among its words. Layout only (parsed once); the
// time per float shows whether placement scans every earlier float.
std::string FloatPage(int Floats)
{
    std::string page = "<body>";
    for (int i = 0; i < Floats / 2; ++i)
        page += "<p><img style=\"float:" + std::string(i % 3 ? "left" : "right")
            + "; width:40px; height:30px\">lorem ipsum dolor sit amet consectetur adipiscing elit sed do</p>";
    page += "<p>";
    for (int i = 0; i < Floats - Floats / 2; ++i)
        page += "<img style=\"float:left; width:30px; height:20px\"> lorem ipsum dolor sit amet consectetur ";
    return page + "</p></body>";
}

void BM_ManyFloats(benchmark::State& state)
{
    const int floats = int(state.range(0));
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzMeasureCanvas>());
    doc->Parse(plat::UTF8ToString(FloatPage(floats)));
    for (auto _ : state)
        LayOut(*doc, 800, true);
    state.counters["floats/s"]
        = benchmark::Counter(double(floats), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ManyFloats)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

#ifdef QZ_HAVE_LITEHTML
// The page parsed, styled and laid out at 800 by us and by litehtml in each
// run, with the same default and float style sheets: seconds of each and
// litehtml's time over ours.
void BM_AgainstLitehtml(benchmark::State& state)
{
    (void)Page();
    const std::string master = plat::StringToUTF8(DefaultStyleSheetText() + u"\n" + kFloats);
    double ours = 0, theirs = 0, ourHeight = 0, theirHeight = 0;
    for (auto _ : state) {
        using clock = std::chrono::steady_clock;
        const auto t0 = clock::now();
        {
            auto doc = Parsed();
            LayOut(*doc, 800, true);
            ourHeight = doc->ContentHeight;
        }
        const auto t1 = clock::now();
        {
            litehtml::context ctx;
            ctx.load_master_stylesheet(master.c_str());
            benchlite::TMeasuringContainer container(800);
            auto doc = litehtml::document::createFromUTF8(Page().c_str(), &container, &ctx);
            doc->render(800);
            theirHeight = doc->height();
        }
        const auto t2 = clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["ours_s"] = ours / n;
    state.counters["litehtml_s"] = theirs / n;
    state.counters["litehtml/ours"] = ours > 0 ? theirs / ours : 0;
    // Both laid the page out: the heights of the two layouts.
    state.counters["our_height"] = ourHeight;
    state.counters["litehtml_height"] = theirHeight;
}
BENCHMARK(BM_AgainstLitehtml)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();

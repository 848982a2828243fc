// Selects and text areas: a form of 1,000 of them (drop-down lists, list
// boxes of four rows and text areas, each with a few options or lines) laid
// out with and without a host; and the cost of a list box's items, each
// measured from its caption's HTML by a document of its own (nothing is
// cached), for lists of growing length.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "htmldraw/htmldraw.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzclasses/qzclasses.h"

using namespace qz;

namespace {

constexpr int kFields = 1000;

TQzCanvasClass Measure()
{
    return TQzCanvasClassType::Of<TQzMeasureCanvas>();
}

std::string Options(int N)
{
    std::string s;
    for (int i = 0; i < N; ++i)
        s += "<option value=v" + std::to_string(i) + ">Option <b>" + std::to_string(i) + "</b></option>";
    return s;
}

plat::String Form()
{
    std::string html = "<form>";
    for (int i = 0; i < kFields; ++i) {
        html += "<p>Field " + std::to_string(i) + " ";
        switch (i % 3) {
        case 0: html += "<select name=s" + std::to_string(i) + ">" + Options(5) + "</select>"; break;
        case 1: html += "<select size=4 multiple>" + Options(5) + "</select>"; break;
        default: html += "<textarea cols=30 rows=3>Some text\nover two lines</textarea>"; break;
        }
        html += "</p>";
    }
    return plat::UTF8ToString(html + "</form>");
}

std::unique_ptr<TQzDocument> Parsed(const plat::String& Html, TQzDocumentHost* Host)
{
    QzClassesEnsureStarted();
    auto doc = std::make_unique<TQzDocument>(Measure());
    doc->Control = Host;
    doc->Parse(Html);
    return doc;
}

// Arg: 1 with a host (controls made, list-box items measured as HTML).
void SelectFormLayout(benchmark::State& State)
{
    const TQzCanvasClass saved = QzDefaultCanvasClass;
    QzDefaultCanvasClass = Measure();
    TQzDocumentHost host;
    TQzDocumentHost* h = State.range(0) ? &host : nullptr;
    static const plat::String form = Form();
    for (auto _ : State) {
        State.PauseTiming();
        auto doc = Parsed(form, h);
        State.ResumeTiming();
        doc->CalcSize(800, 600);
        benchmark::DoNotOptimize(doc->DocumentHeight);
        State.PauseTiming();
        doc.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * kFields);
    QzDefaultCanvasClass = saved;
}
BENCHMARK(SelectFormLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Arg: options of one list box; each pass measures every item again (as
// the window does when it is made again).
void ListBoxMeasureItems(benchmark::State& State)
{
    const TQzCanvasClass saved = QzDefaultCanvasClass;
    QzDefaultCanvasClass = Measure();
    TQzDocumentHost host;
    auto doc = Parsed(plat::UTF8ToString("<select id=s size=8>" + Options(int(State.range(0))) + "</select>"), &host);
    doc->CalcSize(800, 600);
    auto* s = dynamic_cast<TSelectElement*>(doc->FindNodebyAttr(u"", u"id", u"s"));
    if (!s || !s->ListBox()) {
        State.SkipWithError("no list box");
        return;
    }
    for (auto _ : State)
        s->ListBox()->Box().RecreateWnd();
    State.SetItemsProcessed(State.iterations() * State.range(0));
    QzDefaultCanvasClass = saved;
}
BENCHMARK(ListBoxMeasureItems)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

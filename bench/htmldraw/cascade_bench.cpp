// The document's parse and style cascade on a generated page of 20,000
// elements with 200 rules and repeated style attributes (elements per
// second, and how often equal style texts found a parsed sheet), and the
// restyle after one class change (its time and how many elements it
// styled).

#include <benchmark/benchmark.h>

#include <memory>

#include "htmldraw/htmldraw.h"
#include "qzcanvas/canvas/measurecanvas.h"

using namespace qz;

namespace {

TQzCanvasClass Measure()
{
    return TQzCanvasClassType::Of<TQzMeasureCanvas>();
}

// 200 rules: class, descendant, attribute and id selectors.
plat::String Rules()
{
    plat::String css;
    for (int i = 0; i < 200; ++i) {
        const plat::String n = plat::IntToStr(i);
        switch (i % 4) {
        case 0: css += u".c" + n + u" { color: #" + plat::IntToStr(100000 + i) + u"; margin: " + n + u"px }\n"; break;
        case 1: css += u"div.s" + n + u" p { padding-left: 2px; font-weight: bold }\n"; break;
        case 2: css += u"p[data-k=\"" + n + u"\"] span { text-decoration: underline }\n"; break;
        default: css += u"#e" + n + u" { border: 1px solid red; width: 50% }\n"; break;
        }
    }
    return css;
}

// 2,000 sections of ten elements (plus their text), with style attributes
// drawn from eight texts.
plat::String Page()
{
    plat::String html = u"<html><body>";
    for (int i = 0; i < 2000; ++i) {
        const plat::String n = plat::IntToStr(i % 200);
        html += u"<div id=e" + plat::IntToStr(i) + u" class='s" + n + u"'><p class='c" + n + u"' data-k='" + n
            + u"' style='line-height:" + plat::IntToStr(10 + i % 8) + u"px'>Text <span>with</span> <b>some</b> "
              u"<i>inline</i> <a href=#x>parts</a></p><ul><li style='color:navy'>one</li><li>two</li></ul></div>";
    }
    return html + u"</body></html>";
}

int CountElements(TElement& Root)
{
    int n = 0;
    WalkBelow(&Root, [&n](TQzNode* Node) {
        if (!Node->Tag().empty())
            ++n;
        return TQzWalkStep::Descend;
    });
    return n;
}

void BM_ParseAndCascade(benchmark::State& state)
{
    const plat::String css = Rules();
    const plat::String html = Page();
    int elements = 0;
    TSelfStyles& cache = SelfStyleAttributeCache();
    cache.ResetCounts();
    for (auto _ : state) {
        TQzDocument doc(Measure());
        doc.ParseStyles(css);
        doc.Parse(html);
        elements = CountElements(doc);
        benchmark::DoNotOptimize(doc.Body());
    }
    state.counters["elements"] = double(elements);
    state.counters["elements/s"] = benchmark::Counter(double(elements), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["self-style hit %"]
        = cache.Lookups() ? 100.0 * double(cache.Hits()) / double(cache.Lookups()) : 0.0;
}
BENCHMARK(BM_ParseAndCascade)->Unit(benchmark::kMillisecond);

void BM_RestyleAfterOneClassChange(benchmark::State& state)
{
    TQzDocument doc(Measure());
    doc.ParseStyles(Rules());
    doc.Parse(Page());
    TElement* target = static_cast<TElement*>(doc.FindNodebyAttr(u"", u"id", u"e1000"));
    int64_t styled = 0;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        target->SetStyleClass(flip ? u"s7" : u"s1000");
        const int64_t before = doc.StyledElementCount;
        doc.CalcStyle(*doc.Styles);
        styled = doc.StyledElementCount - before;
    }
    state.counters["restyled elements"] = double(styled);
}
BENCHMARK(BM_RestyleAfterOneClassChange)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

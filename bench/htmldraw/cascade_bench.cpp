// The document's parse and style cascade on a generated page of 20,000
// elements with 200 rules and repeated style attributes (elements per
// second, and how often equal style texts found a parsed sheet), and the
// restyle after one class change (its time and how many elements it
// styled); a themed page whose rules read custom properties through
// var(), and a flat list under sibling rules, each at three sizes.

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

// 2,223 sections of nine elements (plus their text): 20,008 elements with
// the body, their style attributes drawn from nine texts.
plat::String Page(int Run)
{
    // Each run writes its own style texts, so that its first document finds
    // none of them in the process-wide cache.
    const plat::String run = u";x-run:" + plat::IntToStr(Run);
    plat::String html = u"<html><body>";
    for (int i = 0; i < 2223; ++i) {
        const plat::String n = plat::IntToStr(i % 200);
        html += u"<div id=e" + plat::IntToStr(i) + u" class='s" + n + u"'><p class='c" + n + u"' data-k='" + n
            + u"' style='line-height:" + plat::IntToStr(10 + i % 8) + u"px" + run
            + u"'>Text <span>with</span> <b>some</b> <i>inline</i> <a href=#x>parts</a></p><ul><li style='color:navy"
            + run + u"'>one</li><li>two</li></ul></div>";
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

// Parses the sheet and the page into a fresh document in each run, and
// counts the elements styled per second.
void ParseEachRun(benchmark::State& state, const plat::String& css, const plat::String& html)
{
    int elements = 0;
    for (auto _ : state) {
        TQzDocument doc(Measure());
        doc.ParseStyles(css);
        doc.Parse(html);
        elements = CountElements(doc);
        benchmark::DoNotOptimize(doc.Body());
    }
    state.counters["elements"] = double(elements);
    state.counters["elements/s"] = benchmark::Counter(double(elements), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ParseAndCascade(benchmark::State& state)
{
    static int runs = 0;
    const plat::String css = Rules();
    const plat::String html = Page(++runs);
    int elements = 0;
    TSelfStyles& cache = SelfStyleAttributeCache();
    // The hit rate of the first document: the later ones find every text
    // in the process-wide cache.
    double firstRate = -1, firstLookups = 0, firstHits = 0;
    for (auto _ : state) {
        cache.ResetCounts();
        TQzDocument doc(Measure());
        doc.ParseStyles(css);
        doc.Parse(html);
        elements = CountElements(doc);
        benchmark::DoNotOptimize(doc.Body());
        if (firstRate < 0) {
            firstLookups = double(cache.Lookups());
            firstHits = double(cache.Hits());
            firstRate = firstLookups > 0 ? 100.0 * firstHits / firstLookups : 0.0;
        }
    }
    state.counters["elements"] = double(elements);
    state.counters["elements/s"] = benchmark::Counter(double(elements), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["self-style hit %"] = firstRate;
    state.counters["self-style lookups"] = firstLookups;
    state.counters["self-style hits"] = firstHits;
}
BENCHMARK(BM_ParseAndCascade)->Unit(benchmark::kMillisecond);

void BM_RestyleAfterOneClassChange(benchmark::State& state)
{
    TQzDocument doc(Measure());
    doc.ParseStyles(Rules());
    doc.Parse(Page(0));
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

// A themed page as documentation generators write it: custom properties on
// the root and on a theme class, read through var() (nested, with
// fallbacks, in shorthands) by most rules; state.range(0) sections of five
// elements, so that the cost per element shows at N, 2N and 4N.
void BM_CascadeWithVariables(benchmark::State& state)
{
    const plat::String css = u":root { --fg: #222; --bg: #fff; --gap: 4px 8px; --size: 16px; --mono: monospace;"
                             u" --link: var(--fg); --big: calc(var(--size) * 1.5) }"
                             u" .dark { --fg: #ddd; --bg: #111 } body { color: var(--fg); background: var(--bg) }"
                             u" p { padding: var(--gap); font-size: var(--size) } a { color: var(--link, blue) }"
                             u" code { font-family: var(--mono); margin: var(--none, 2px) } h2 { font-size: var(--big) }";
    plat::String html = u"<html class=dark><body>";
    for (int64_t i = 0; i < state.range(0); ++i)
        html += u"<div><h2>Title</h2><p>Text <a href=#x>link</a> <code>code</code></p></div>";
    html += u"</body></html>";
    ParseEachRun(state, css, html);
}
BENCHMARK(BM_CascadeWithVariables)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

// A flat page as reference generators write it: state.range(0) groups of
// a term, two definitions and a paragraph, all children of one element,
// each with a few elements inside, under adjacent-sibling rules. The time
// per element stays flat from N to 4N only while a sibling test finds its
// element's place without searching the list.
void BM_CascadeSiblingRulesOverAFlatList(benchmark::State& state)
{
    const plat::String css = u"dd + dd { margin-top: 0 } dt + dd { color: navy } h2 + p { margin-left: 1em }"
                             u" .rule + dt code { font-weight: bold } p + dt { padding-top: 4px }";
    plat::String html = u"<html><body><main><h2>Grammar</h2>";
    for (int64_t i = 0; i < state.range(0); ++i)
        html += u"<dt class=rule><code>term</code> <a href=#x>link</a></dt><dd><span>one</span> <em>meaning</em></dd>"
                u"<dd><span>another</span></dd><p>Text <b>bold</b> <i>and</i> <code>code</code></p>";
    html += u"</main></body></html>";
    ParseEachRun(state, css, html);
}
BENCHMARK(BM_CascadeSiblingRulesOverAFlatList)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

// General-sibling rules whose left compound stands far before the element
// (one heading at the top of a long list) or nowhere in it: each paragraph
// asks about every earlier sibling unless the ones that can match are
// found without walking them, and the time per element then grows with N.
void BM_CascadeGeneralSiblingFarOrAbsent(benchmark::State& state)
{
    const plat::String css = u"h2 ~ p { margin-left: 1em } h3 ~ p { color: navy } .a > h2 ~ p ~ ul { color: red }"
                             u" h2 + p ~ dl { padding-top: 4px } h4:not(.x) ~ p { color: green }";
    plat::String html = u"<html><body><main class=a><h2>Grammar</h2><p>First</p>";
    for (int64_t i = 0; i < state.range(0); ++i)
        html += u"<p>Text <b>bold</b> <i>and</i> <code>code</code></p><ul><li>item</li></ul>";
    html += u"</main></body></html>";
    ParseEachRun(state, css, html);
}
BENCHMARK(BM_CascadeGeneralSiblingFarOrAbsent)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Work that must grow in step with its input, each at N, 2N and 4N: a
// cost that grows faster than the work shows as a per-item time that rises
// from one size to the next.
//
// - ParseAfterBody: a page whose N paragraphs follow "</body>", so that
//   every one of them moves into the body.
// - WrappedFlexWithHeight: N items of 100 x 10 in a wrapping flex box of
//   one item per line and a set height, which shares out its extra height.
// - GetSelectedText: four characters selected at the start of a document
//   of N paragraphs (flat: the cost follows the selection).
// - FlatSiblingSelectors: N paragraphs side by side styled by a fixed
//   :nth-child and by sibling combinators, which must not count the
//   siblings before each paragraph.
// - FlatCountedSelectors: the same paragraphs styled by odd and even
//   positions, by a position among the paragraphs and by "~", whose
//   answers need the position or the nearest earlier match.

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

void PerItem(benchmark::State& State)
{
    State.SetItemsProcessed(State.iterations() * State.range(0));
}

void BM_ParseAfterBody(benchmark::State& State)
{
    plat::String html = u"<html><body>x</body>";
    for (int64_t i = 0; i < State.range(0); ++i)
        html += u"<p>paragraph " + plat::IntToStr(i) + u"</p>";
    for (auto _ : State) {
        TQzDocument doc(Measure());
        doc.Parse(html);
        if (!doc.Body() || doc.Body()->Count() < State.range(0))
            State.SkipWithError("the paragraphs did not reach the body");
    }
    PerItem(State);
}
BENCHMARK(BM_ParseAfterBody)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// A selection of four characters in the first of N paragraphs: its text
// costs the same however long the document is.
void BM_SelectedTextAtTheStart(benchmark::State& State)
{
    plat::String html;
    for (int64_t i = 0; i < State.range(0); ++i)
        html += u"<p>paragraph " + plat::IntToStr(i) + u"</p>";
    TQzDocument doc(Measure());
    doc.Parse(html);
    doc.CalcSize(800, 600);
    TElement* text = ElementCast(doc.FindNode(u"p")->GetNode(0));
    doc.Selection->SetStartElement(text);
    doc.Selection->SetEndElement(text);
    doc.Selection->StartPos = 1;
    doc.Selection->EndPos = 5;
    for (auto _ : State)
        if (doc.GetSelectedText().empty())
            State.SkipWithError("the selection has no text");
    State.counters["paragraphs"] = double(State.range(0));
}
BENCHMARK(BM_SelectedTextAtTheStart)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMicrosecond);

void BM_WrappedFlexWithHeight(benchmark::State& State)
{
    plat::String html = u"<div style='display: flex; flex-wrap: wrap; width: 100px; height: 5000000px'>";
    for (int64_t i = 0; i < State.range(0); ++i)
        html += u"<div style='width: 100px; height: 10px'></div>";
    TQzDocument doc(Measure());
    doc.Parse(html + u"</div>");
    for (auto _ : State) {
        doc.NeedFullRecalc = true;
        doc.SetNeedRecalc(true);
        doc.CalcSize(800, 600);
    }
    PerItem(State);
}
BENCHMARK(BM_WrappedFlexWithHeight)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// N paragraphs in one parent, parsed and styled (the style pass runs in
// Parse) with rules whose answer needs at most the siblings just before.
void BM_FlatSiblingSelectors(benchmark::State& State)
{
    plat::String html = u"<body><div class=alert>";
    for (int64_t i = 0; i < State.range(0); ++i)
        html += i % 10 ? u"<p>paragraph</p>" : u"<h2>title</h2>";
    html += u"</div></body>";
    for (auto _ : State) {
        TQzDocument doc(Measure());
        doc.ParseStyles(u".alert > :nth-child(2) { color: red } h2 + p { margin-top: 0 } p + p { text-indent: 1em }");
        doc.Parse(html);
        benchmark::DoNotOptimize(doc.StyledElementCount);
    }
    PerItem(State);
}
BENCHMARK(BM_FlatSiblingSelectors)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The rules whose answers hang on a position counted from the first
// sibling, or on any earlier sibling.
void BM_FlatCountedSelectors(benchmark::State& State)
{
    plat::String html = u"<body><div class=alert>";
    for (int64_t i = 0; i < State.range(0); ++i)
        html += i % 10 ? u"<p>paragraph</p>" : u"<h2>title</h2>";
    html += u"</div></body>";
    for (auto _ : State) {
        TQzDocument doc(Measure());
        doc.ParseStyles(u"p:nth-child(odd) { color: red } .alert > :nth-child(even) { color: blue }"
                        u" p:nth-of-type(even) { text-indent: 1em } h2:nth-of-type(3) { color: green }"
                        u" h2 ~ p { margin-top: 0 }");
        doc.Parse(html);
        benchmark::DoNotOptimize(doc.StyledElementCount);
    }
    PerItem(State);
}
BENCHMARK(BM_FlatCountedSelectors)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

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
// - NestedFlex: flex boxes nested N deep (rows, then columns), each with
//   one item that holds the next: an item laid out again for the sizes it
//   was laid out for must not lay out its own items again.
// - BreakAllParagraph: one paragraph of N words broken anywhere at 97 px,
//   so that nearly every line cuts a word.
// - FloatsInOneContext: N floats in one formatting context, half beside
//   paragraphs of their own, half among the words of one paragraph.
// - RemovalsFromALongQueue: 2,000 spans removed from the tree while the
//   element-event queue holds N events of another element and one of each
//   span: a removal visits the span's own entries, not the queue (items
//   are the queue's events, so a flat removal shows as a per-item time
//   halving from one size to the next).
// - RemovalsBesideRegisteredElements: a paged document of N running
//   boxes, N footnotes and N plain spans; the spans are removed one by
//   one, then the footnotes and the running boxes: a removal does not
//   search the document's lists of running boxes and footnotes.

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

// Positions counted from the last sibling, and the first or only one of a
// tag, on a long run of one tag followed by a long run of another: each
// answer must not walk the run before it or after it.
void BM_FlatSelectorsFromTheEnd(benchmark::State& State)
{
    plat::String html = u"<body><div class=alert>";
    for (int64_t i = 0; i < State.range(0); ++i)
        html += i < State.range(0) / 2 ? u"<p>paragraph</p>" : u"<i>aside</i>";
    html += u"</div></body>";
    for (auto _ : State) {
        TQzDocument doc(Measure());
        doc.ParseStyles(u"p:last-of-type { color: red } .alert > :nth-last-child(odd) { color: blue }"
                        u" i:nth-last-of-type(2) { text-indent: 1em } :first-of-type { margin-top: 0 }"
                        u" :only-of-type { color: green }");
        doc.Parse(html);
        benchmark::DoNotOptimize(doc.StyledElementCount);
    }
    PerItem(State);
}
BENCHMARK(BM_FlatSelectorsFromTheEnd)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

void Relayout(TQzDocument& Doc)
{
    Doc.NeedFullRecalc = true;
    Doc.SetNeedRecalc(true);
    Doc.CalcSize(800, 600);
}

plat::String NestedFlex(int64_t Levels, bool Column)
{
    const plat::String open = Column ? u"<div style='display: flex; flex-direction: column'>"
                                     : u"<div style='display: flex'>";
    plat::String html;
    for (int64_t i = 0; i < Levels; ++i)
        html += open;
    html += u"innermost";
    for (int64_t i = 0; i < Levels; ++i)
        html += u"</div>";
    return html;
}

void BM_NestedFlex(benchmark::State& State, bool Column)
{
    TQzDocument doc(Measure());
    doc.Parse(NestedFlex(State.range(0), Column));
    for (auto _ : State)
        Relayout(doc);
    PerItem(State);
}
BENCHMARK_CAPTURE(BM_NestedFlex, Rows, false)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NestedFlex, Columns, true)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_BreakAllParagraph(benchmark::State& State)
{
    plat::String html = u"<p style='width: 97px; word-break: break-all'>";
    for (int64_t i = 0; i < State.range(0); ++i)
        html += u"word" + plat::IntToStr(i % 1000) + u" ";
    TQzDocument doc(Measure());
    doc.Parse(html + u"</p>");
    for (auto _ : State)
        Relayout(doc);
    PerItem(State);
}
BENCHMARK(BM_BreakAllParagraph)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_FloatsInOneContext(benchmark::State& State)
{
    plat::String html = u"<body>";
    const int64_t n = State.range(0);
    for (int64_t i = 0; i < n / 2; ++i)
        html += plat::String(u"<p><img style='float: ") + (i % 3 ? u"left" : u"right")
            + u"; width: 40px; height: 30px'>lorem ipsum dolor sit amet consectetur adipiscing elit</p>";
    html += u"<p>";
    for (int64_t i = n / 2; i < n; ++i)
        html += u"<img style='float: left; width: 30px; height: 20px'> lorem ipsum dolor sit amet ";
    TQzDocument doc(Measure());
    doc.Parse(html + u"</p></body>");
    for (auto _ : State)
        Relayout(doc);
    PerItem(State);
}
BENCHMARK(BM_FloatsInOneContext)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond);

void BM_RemovalsFromALongQueue(benchmark::State& State)
{
    constexpr int kSpans = 2000;
    plat::String html = u"<div id=hover>";
    for (int i = 0; i < kSpans; ++i)
        html += u"<span>s</span>";
    html += u"</div>";
    for (auto _ : State) {
        State.PauseTiming();
        TQzDocument doc(Measure());
        doc.Parse(html);
        TElement* hover = ElementCast(doc.FindNode(u"div"));
        for (int64_t i = 0; i < State.range(0); ++i)
            doc.QueueElementEvent(hover, u"mousemove", {}, hover);
        for (int i = 0; i < hover->Count(); ++i)
            if (TElement* span = ElementCast(hover->GetNode(i)))
                doc.QueueElementEvent(span, u"mouseover", {}, span);
        State.ResumeTiming();
        while (hover->Count() > 0)
            hover->DeleteChild(hover->GetNode(hover->Count() - 1));
        State.PauseTiming();
        doc.ClearElementsEvents();
        State.ResumeTiming();
    }
    PerItem(State);
}
BENCHMARK(BM_RemovalsFromALongQueue)->Arg(40000)->Arg(80000)->Arg(160000)->Unit(benchmark::kMillisecond);

void BM_RemovalsBesideRegisteredElements(benchmark::State& State)
{
    const int64_t n = State.range(0);
    plat::String html = u"<div id=running>";
    for (int64_t i = 0; i < n; ++i)
        html += i % 2 ? u"<div style='position:running(heading)'>h</div>" : u"<div style='position:running(footer)'>f</div>";
    html += u"</div><p id=notes>";
    for (int64_t i = 0; i < n; ++i)
        html += u"<span style='float:footnote'>n</span>";
    html += u"</p><p id=plain>";
    for (int64_t i = 0; i < n; ++i)
        html += u"<span>s</span>";
    html += u"</p>";
    const auto removeAll = [](TElement* Parent) {
        while (Parent->Count() > 0)
            Parent->DeleteChild(Parent->GetNode(Parent->Count() - 1));
    };
    for (auto _ : State) {
        State.PauseTiming();
        TQzDocument doc(Measure());
        doc.Parse(html);
        doc.BeginPaging(0, 0, false);
        TElement* notes = ElementCast(doc.FindNodebyAttr(u"p", u"id", u"notes"));
        for (int i = 0; i < notes->Count(); ++i)
            if (TElement* note = ElementCast(notes->GetNode(i)))
                doc.AddFootNote(note);
        if (int64_t(doc.RunningElements.size()) != n || int64_t(doc.FootNotes.size()) != n) {
            State.SkipWithError("the running boxes or footnotes were not registered");
            return;
        }
        State.ResumeTiming();
        removeAll(ElementCast(doc.FindNodebyAttr(u"p", u"id", u"plain")));
        removeAll(notes);
        removeAll(ElementCast(doc.FindNodebyAttr(u"div", u"id", u"running")));
        State.PauseTiming();
        const bool emptied = doc.RunningElements.empty() && doc.FootNotes.empty();
        doc.EndPaging();
        State.ResumeTiming();
        if (!emptied) {
            State.SkipWithError("removed elements stayed registered");
            return;
        }
    }
    State.SetItemsProcessed(State.iterations() * 3 * n);
}
BENCHMARK(BM_RemovalsBesideRegisteredElements)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

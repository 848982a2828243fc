// CalcSize again on a laid-out page of N paragraphs, at N, 2N and 4N:
// - Identical: nothing changed since the last call;
// - OneTextChange: one paragraph's text changed in between, its height
//   kept (after the first change);
// - OneTextChangeMovingLines: one paragraph's text changed between one line
//   and three, so that every paragraph after it moves;
// - MovingLinesBesideFloats: the same on a page where every tenth
//   paragraph has a link floated beside it out of an empty box before it
//   (as a language reference marks its rules), none beside the edited one;
// - Forced: NeedRecalc set in between, which lays everything out again
//   (what every call cost before unchanged documents were recognised).
// Each also on a page of ten paragraphs, where nothing may cost more than
// a layout did.
// - BreakpointResize: the width crosses a media query's breakpoint at
//   every call, and the query sets only the padding of the box that holds
//   every paragraph (as documentation sheets do): "styled" counts the
//   elements each call restyles.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "htmldraw/htmldraw.h"
#include "qzcanvas/canvas/measurecanvas.h"

using namespace qz;

namespace {

enum TRelayoutKind { rkIdentical, rkOneTextChange, rkMovingLines, rkForced };

std::unique_ptr<TQzDocument> LaidOut(int Paragraphs, bool Floats = false)
{
    std::string html = "<html><body>";
    for (int i = 0; i < Paragraphs; ++i)
        html += std::string(Floats && i % 10 == 5 ? "<div><a style='float: right'>[rule]</a></div>" : "")
            + "<p>Paragraph " + std::to_string(i)
            + " holds a few words of <b>running</b> text, enough to fill a line or two of the view.</p>";
    html += "</body></html>";
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzMeasureCanvas>());
    doc->Parse(plat::UTF8ToString(html));
    doc->CalcSize(800, 600);
    return doc;
}

constexpr const char16_t* kThreeLines = u"many more words than before, so many that the paragraph they stand in"
                                        u" needs three lines of the view to hold them all, where it needed one"
                                        u" line before; a few words more to be sure of three lines, and more";

TTextElement* MiddleText(TQzDocument& Doc)
{
    TTextElement* found = nullptr;
    int seen = 0;
    const int wanted = Doc.Body()->Count() / 2;
    WalkBelow(&Doc, [&](TQzNode* n) {
        if (auto* t = dynamic_cast<TTextElement*>(n); t && n->Parent()->Tag() == u"p" && seen++ >= wanted) {
            found = t;
            return TQzWalkStep::Stop;
        }
        return TQzWalkStep::Descend;
    });
    return found;
}

void Relayout(benchmark::State& State, TRelayoutKind Kind, bool Floats = false)
{
    const int n = int(State.range(0));
    auto doc = LaidOut(n, Floats);
    TTextElement* text = MiddleText(*doc);
    int i = 0;
    for (auto _ : State) {
        if (Kind == rkOneTextChange)
            text->SetAndPrepareContent((++i & 1) ? u"changed words" : u"other words");
        else if (Kind == rkMovingLines)
            text->SetAndPrepareContent((++i & 1) ? u"a few words" : kThreeLines);
        else if (Kind == rkForced)
            doc->SetNeedRecalc(true);
        doc->CalcSize(800, 600);
    }
    State.SetItemsProcessed(State.iterations() * n);
    // The share of the calls that laid out only the edited paragraph.
    State.counters["partial"] = double(doc->PartialLayouts) / double(State.iterations());
}

void BM_Identical(benchmark::State& State)
{
    Relayout(State, rkIdentical);
}
void BM_OneTextChange(benchmark::State& State)
{
    Relayout(State, rkOneTextChange);
}
void BM_OneTextChangeMovingLines(benchmark::State& State)
{
    Relayout(State, rkMovingLines);
}
void BM_MovingLinesBesideFloats(benchmark::State& State)
{
    Relayout(State, rkMovingLines, true);
}
void BM_Forced(benchmark::State& State)
{
    Relayout(State, rkForced);
}

void BM_BreakpointResize(benchmark::State& State)
{
    const int n = int(State.range(0));
    std::string html = "<html><head><style>@media (min-width: 1000px) { #content { padding: 0 4em } }</style>"
                       "</head><body><div id=content>";
    for (int i = 0; i < n; ++i)
        html += "<p>Paragraph " + std::to_string(i)
            + " holds a few words of <b>running</b> text, enough to fill a line or two of the view.</p>";
    html += "</div></body></html>";
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzMeasureCanvas>());
    doc->Parse(plat::UTF8ToString(html));
    doc->CalcSize(800, 600);
    const int64_t styled = doc->StyledElementCount;
    bool wide = false;
    for (auto _ : State) {
        wide = !wide;
        doc->CalcSize(wide ? 1200 : 800, 600);
    }
    State.SetItemsProcessed(State.iterations() * n);
    State.counters["styled"] = double(doc->StyledElementCount - styled) / double(State.iterations());
}

// Short items whose lines all fit at both widths: the relayout takes
// their lines back instead of breaking them again.
void BM_WiderWithFittedLines(benchmark::State& State)
{
    const int n = int(State.range(0));
    std::string html = "<html><body><ul>";
    for (int i = 0; i < n; ++i)
        html += "<li>Item " + std::to_string(i) + " with <code>a call</code></li>";
    html += "</ul></body></html>";
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzMeasureCanvas>());
    doc->Parse(plat::UTF8ToString(html));
    doc->CalcSize(800, 600);
    const uint64_t taken = doc->KeptFittedLines;
    bool wide = false;
    for (auto _ : State) {
        wide = !wide;
        doc->CalcSize(wide ? 1600 : 800, 600);
    }
    State.SetItemsProcessed(State.iterations() * n);
    State.counters["taken back"] = double(doc->KeptFittedLines - taken) / double(State.iterations());
}

constexpr int kN = 10000;

} // namespace

BENCHMARK(BM_Identical)->Arg(10)->Arg(kN)->Arg(2 * kN)->Arg(4 * kN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneTextChange)->Arg(10)->Arg(kN)->Arg(2 * kN)->Arg(4 * kN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneTextChangeMovingLines)->Arg(10)->Arg(kN)->Arg(2 * kN)->Arg(4 * kN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovingLinesBesideFloats)->Arg(kN)->Arg(2 * kN)->Arg(4 * kN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Forced)->Arg(10)->Arg(kN)->Arg(2 * kN)->Arg(4 * kN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BreakpointResize)->Arg(kN)->Arg(2 * kN)->Arg(4 * kN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WiderWithFittedLines)->Arg(kN)->Arg(2 * kN)->Arg(4 * kN)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// A form of 1,000 fields (text, password, number, date, check box, radio
// button and submit button, each with its label) laid out with and without
// a host: the first layout (which makes the controls of the text fields on
// a host) and a relayout at another width; and checking each radio button
// of one large group in turn, and of a small group in a long document (a
// check costs what its group holds).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "htmldraw/htmldraw.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzclasses/qzclasses.h"

using namespace qz;

namespace {

constexpr int kFields = 1000;

plat::String Form()
{
    static const char* const kinds[] = { "text", "password", "number", "date", "checkbox", "radio", "submit" };
    std::string html = "<form>";
    for (int i = 0; i < kFields; ++i) {
        std::string id = "f";
        id += std::to_string(i);
        html += "<p><label for=" + id + ">Field " + std::to_string(i) + "</label> <input id=" + id + " name=n"
            + std::to_string(i % 50) + " type=" + kinds[i % 7] + (i % 7 == 3 ? " value=2024-03-05" : " value=7")
            + "></p>";
    }
    return plat::UTF8ToString(html + "</form>");
}

std::unique_ptr<TQzDocument> Parsed(TQzDocumentHost* Host)
{
    QzClassesEnsureStarted();
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzMeasureCanvas>());
    doc->Control = Host;
    static const plat::String form = Form();
    doc->Parse(form);
    return doc;
}

void FirstLayout(benchmark::State& State)
{
    TQzDocumentHost host;
    TQzDocumentHost* h = State.range(0) ? &host : nullptr;
    for (auto _ : State) {
        State.PauseTiming();
        auto doc = Parsed(h);
        State.ResumeTiming();
        doc->CalcSize(800, 600);
        benchmark::DoNotOptimize(doc->InnerHeight);
        State.PauseTiming();
        doc.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * kFields);
    State.SetLabel(State.range(0) ? "with a host" : "without a host");
}

void Relayout(benchmark::State& State)
{
    TQzDocumentHost host;
    auto doc = Parsed(State.range(0) ? &host : nullptr);
    doc->CalcSize(800, 600);
    bool wide = false;
    for (auto _ : State) {
        wide = !wide;
        doc->CalcSize(wide ? 1200 : 800, 600);
        benchmark::DoNotOptimize(doc->InnerHeight);
    }
    State.SetItemsProcessed(State.iterations() * kFields);
    State.SetLabel(State.range(0) ? "with a host" : "without a host");
}

// Checks each radio button of the page in turn.
void CheckInTurn(benchmark::State& State, const std::string& Html)
{
    QzClassesEnsureStarted();
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzMeasureCanvas>());
    doc->Parse(plat::UTF8ToString(Html));
    std::vector<TInputElement*> radios;
    WalkBelow(doc.get(), [&](TQzNode* N) {
        if (auto* e = dynamic_cast<TInputElement*>(N))
            radios.push_back(e);
        return TQzWalkStep::Descend;
    });
    size_t next = 0;
    for (auto _ : State) {
        radios[next]->SetChecked(true);
        next = (next + 1) % radios.size();
    }
    State.SetItemsProcessed(State.iterations());
}

void CheckRadioGroup(benchmark::State& State)
{
    const int n = int(State.range(0));
    std::string html;
    for (int i = 0; i < n; ++i)
        html += "<input type=radio name=g>";
    CheckInTurn(State, html);
    State.SetComplexityN(n);
}

// A group of four radio buttons in a document of N paragraphs: a check
// costs the same however long the document is.
void CheckRadioInLongDocument(benchmark::State& State)
{
    std::string html;
    for (int64_t i = 0; i < State.range(0); ++i)
        html += "<p>paragraph <b>" + std::to_string(i) + "</b></p>";
    CheckInTurn(State,
        html + "<p><input type=radio name=g><input type=radio name=g><input type=radio name=g><input type=radio name=g>");
    State.counters["paragraphs"] = double(State.range(0));
}

} // namespace

BENCHMARK(FirstLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Relayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckRadioGroup)->RangeMultiplier(4)->Range(64, 4096)->Complexity()->Unit(benchmark::kMicrosecond);

BENCHMARK(CheckRadioInLongDocument)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

// Opening an HTML combo's drop-down on the headless host: from the press
// that drops it down to the list's first paint (the page laid out and
// drawn into the list window). The colour combo's palette, and pages of N,
// 2N and 4N rows, whose paint must grow no faster than the page.

#include <benchmark/benchmark.h>

#include <chrono>

#include "htmlpanel/htmlpanel.h"
#include "platform/host/headless.h"

using namespace qz;

namespace {

double ShowToPaint(TQzOwnerDrawCombo& Combo)
{
    const auto t0 = std::chrono::steady_clock::now();
    Combo.DropDown(); // shows the list and paints it before returning
    benchmark::DoNotOptimize(Combo.ListWindow()->BackBuffer().Data());
    const auto t1 = std::chrono::steady_clock::now();
    Combo.CloseUp(false);
    return std::chrono::duration<double>(t1 - t0).count();
}

void ColorComboShowToPaint(benchmark::State& State)
{
    QzHtmlPanelEnsureStarted();
    plat::THeadlessHost host;
    auto form = host.CreateWindow(nullptr, 400, 300);
    TQzColorCombo combo(&host);
    combo.SetBounds(10, 10, combo.Width(), combo.Height());
    combo.SetParent(form.get());
    for (auto _ : State)
        State.SetIterationTime(ShowToPaint(combo));
}
BENCHMARK(ColorComboShowToPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

void PageComboShowToPaint(benchmark::State& State)
{
    QzHtmlPanelEnsureStarted();
    plat::THeadlessHost host;
    auto form = host.CreateWindow(nullptr, 400, 300);
    TQzComboBox combo(&host);
    plat::String page = u"<body style='margin:0;font:13px sans-serif'>";
    const int n = int(State.range(0));
    for (int i = 0; i < n; ++i)
        page += u"<div id='r" + plat::IntToStr(i) + u"' style='padding:2px'><b>Row " + plat::IntToStr(i)
            + u"</b> <span style='color:#666'>with some text</span></div>";
    combo.SetHTML(page + u"</body>");
    combo.SetDropDownWidth(250);
    combo.SetBounds(10, 10, 150, 22);
    combo.SetParent(form.get());
    for (auto _ : State)
        State.SetIterationTime(ShowToPaint(combo));
    State.SetLabel(std::to_string(n) + " rows, list " + std::to_string(combo.ListScreenRect().Height()) + " px");
}
BENCHMARK(PageComboShowToPaint)->Arg(12)->Arg(24)->Arg(48)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

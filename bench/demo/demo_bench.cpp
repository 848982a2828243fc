// The first switch to each demo page (the frame made, laid out and painted
// on the headless host), and the dock's pointer move, which walks the
// document and every icon of the row, at 12, 24 and 48 icons.

#include <benchmark/benchmark.h>

#include "app/UnitMain.h"
#include "app/frames/pages.h"
#include "app/startup.h"
#include "platform/host/headless.h"

using namespace qz;

namespace {

void Drain(plat::IWindowHost& Host)
{
    while (Host.ProcessMessages()) {
    }
}

void BM_FirstSwitch(benchmark::State& State)
{
    QzDemoEnsureStarted();
    const int id = int(State.range(0));
    plat::THeadlessHost host;
    plat::IWindowHost* saved = plat::SetWindowHost(&host);
    for (auto _ : State) {
        State.PauseTiming();
        auto form = std::make_unique<TForm1>(host);
        form->Show();
        Drain(host);
        TElement* link = form->SideBarLink(id);
        State.ResumeTiming();
        form->SideBarPanelUrlClick(link);
        Drain(host);
        State.PauseTiming();
        form.reset();
        State.ResumeTiming();
    }
    plat::SetWindowHost(saved);
    State.SetLabel("page " + std::to_string(id));
}
BENCHMARK(BM_FirstSwitch)->DenseRange(0, 12)->Unit(benchmark::kMillisecond);

void BM_DockMove(benchmark::State& State)
{
    QzDemoEnsureStarted();
    plat::THeadlessHost host;
    plat::IWindowHost* saved = plat::SetWindowHost(&host);
    {
        TDockFrame frame(host);
        frame.IconCount = int(State.range(0));
        auto form = host.CreateWindow(nullptr, 4000, 400);
        frame.SetParent(form.get(), 4000, 400);
        Drain(host);
        int x = 40;
        for (auto _ : State) {
            // Along the row and back, one pixel a move.
            frame.DockPanel.MouseMove({}, x, 360);
            Drain(host);
            x = x >= 40 + 56 * frame.IconCount ? 40 : x + 1;
        }
    }
    plat::SetWindowHost(saved);
    State.SetComplexityN(State.range(0));
}
BENCHMARK(BM_DockMove)->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond)->Complexity();

} // namespace

BENCHMARK_MAIN();

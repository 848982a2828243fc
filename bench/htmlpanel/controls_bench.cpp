// The small controls on the headless host: a list box of N, 2N and 4N HTML
// items scrolled by the wheel (one frame: the scroll and the repaint of the
// visible items; must not grow with the list), and a floating window from
// Show to its first paint.

#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "htmlpanel/htmlpanel.h"
#include "qzlibrary/qzlibrary.h"
#include "platform/host/headless.h"

using namespace qz;

namespace {

void ListWheel(benchmark::State& State)
{
    QzHtmlPanelEnsureStarted();
    plat::THeadlessHost host;
    auto form = host.CreateWindow(nullptr, 400, 600);
    TQzListBox list(&host);
    list.SetBounds(0, 0, 300, 500);
    list.SetParent(form.get());
    const int n = int(State.range(0));
    for (int i = 0; i < n; ++i)
        list.AddItem(u"<div><b>Item " + plat::IntToStr(i) + u"</b> with <i>some</i> <a href='#'>text</a></div>");
    list.Repaint();
    int dir = -120;
    auto& win = static_cast<plat::THeadlessWindow&>(*list.Window());
    // Each frame's own time, for the share of slow frames a mean hides.
    std::vector<double> frames;
    for (auto _ : State) {
        const auto start = std::chrono::steady_clock::now();
        if (list.TopIndex() + 40 >= n)
            dir = 120;
        else if (list.TopIndex() == 0)
            dir = -120;
        win.Wheel({}, dir, 10, 10);
        host.ProcessMessages();
        frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (!frames.empty()) {
        std::sort(frames.begin(), frames.end());
        State.counters["p95_ms"] = frames[std::min(frames.size() - 1, frames.size() * 95 / 100)];
    }
    State.SetLabel(std::to_string(n) + " items");
}
BENCHMARK(ListWheel)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void FloatShowToPaint(benchmark::State& State)
{
    QzLibraryStartup();
    QzHtmlPanelEnsureStarted();
    plat::THeadlessHost host;
    TQzFloatWindow w(&host);
    for (auto _ : State) {
        w.Show(100, 100, 400, 300, u"<p><b>Hint</b> with a <a href='#'>link</a> and a table</p><table><tr><td>a<td>b</table>",
            nullptr, fwaNone);
        host.ProcessMessages(); // the first paint
        benchmark::DoNotOptimize(w.Panel()->Window()->BackBuffer().Data());
    }
}
BENCHMARK(FloatShowToPaint)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

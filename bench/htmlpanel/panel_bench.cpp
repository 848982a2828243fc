// The panel on the headless host at 1920 x 1080: one wheel step (the
// window's pixels move, the uncovered strip is painted) and one whole frame,
// on the Rust book's print.html (Debian's rust-doc) when installed, and on
// generated pages of N, 2N and 4N paragraphs, whose strip paints must not
// grow with the page. The same in a real window: qzview --bench-wheel under
// Xvfb (scripts/bench-panel.sh). Each reports the median and the 95th
// percentile of its steps, in wall time and in the thread's processor time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <time.h>

#include "htmlpanel/htmlpanel.h"
#include "platform/host/headless.h"
#include "qztables/tablesunit.h"

using namespace qz;

namespace {

constexpr int kW = 1920, kH = 1080;
const char* const kBook = "/usr/share/doc/rust-doc/html/book/print.html";

// With FixedBoxes, a sidebar and a header with a shadow fixed to the view,
// as documentation pages have them.
plat::String Generated(int Paragraphs, bool FixedBoxes = false)
{
    plat::String s = u"<body style='font:16px serif'>";
    if (FixedBoxes) {
        s += u"<nav style='position:fixed;top:0;bottom:0;left:0;width:300px;overflow-y:auto;background:#fafafa'>";
        for (int i = 0; i < 200; ++i)
            s += u"<div><a href='#p" + plat::IntToStr(i) + u"'>Chapter " + plat::IntToStr(i) + u"</a></div>";
        s += u"</nav><div style='position:fixed;top:0;left:300px;right:0;height:50px;background:#fff;"
             u"box-shadow:0 2px 6px #888'>Header</div><div style='margin-left:320px;padding-top:60px'>";
    }
    for (int i = 0; i < Paragraphs; ++i)
        s += u"<p>Paragraph " + plat::IntToStr(i)
            + u" with a few words of running text that wraps across the width of the view like book text does.</p>";
    return s + (FixedBoxes ? u"</div></body>" : u"</body>");
}

struct TView {
    plat::THeadlessHost Host;
    std::unique_ptr<plat::IHostWindow> Form = Host.CreateWindow(nullptr, kW, kH);
    TQzPanel Panel { &Host };
    explicit TView(const plat::String* Html, const char* File = nullptr)
    {
        // The book's tables are laid out as tables, as the viewer does.
        QzTablesEnsureStarted();
        Panel.SetBounds(kW, kH);
        Panel.SetParent(Form.get());
        if (File)
            Panel.LoadFromFile(plat::UTF8ToString(File));
        else
            Panel.SetHTML(*Html);
        Host.ProcessMessages();
    }
    // One frame of a smooth wheel scroll: 12 px down, and back up at the end.
    void Step(int& Dir)
    {
        if (Panel.OffsetY + kH + 12 >= Panel.GetDocumentHeight())
            Dir = -1;
        else if (Panel.OffsetY < 12)
            Dir = 1;
        Panel.ScrollY(12 * Dir);
        Host.ProcessMessages();
    }
};

// The calling thread's processor time in milliseconds: on a loaded machine
// the wall time of a step holds the waits for a core too.
double ThreadMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The median and the 95th percentile of the steps' times, as counters:
// wall time and the thread's processor time.
class TPercentiles {
public:
    struct TStart {
        std::chrono::steady_clock::time_point Wall = std::chrono::steady_clock::now();
        double Cpu = ThreadMs();
    };
    void Add(const TStart& T0)
    {
        FMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0.Wall).count());
        FCpuMs.push_back(ThreadMs() - T0.Cpu);
    }
    void Report(benchmark::State& State)
    {
        if (FMs.empty())
            return;
        const auto put = [&](std::vector<double>& V, const char* P50, const char* P95) {
            std::sort(V.begin(), V.end());
            const auto at = [&V](double P) { return V[std::min(V.size() - 1, size_t(P * double(V.size() - 1) + 0.5))]; };
            State.counters[P50] = at(0.5);
            State.counters[P95] = at(0.95);
        };
        put(FMs, "p50_ms", "p95_ms");
        put(FCpuMs, "cpu_p50_ms", "cpu_p95_ms");
    }

private:
    std::vector<double> FMs, FCpuMs;
};

void Strip(benchmark::State& State, TView& V)
{
    int dir = 1;
    TPercentiles p;
    for (auto _ : State) {
        const TPercentiles::TStart t0;
        V.Step(dir);
        p.Add(t0);
    }
    p.Report(State);
}

void Whole(benchmark::State& State, TView& V)
{
    TPercentiles p;
    for (auto _ : State) {
        const TPercentiles::TStart t0;
        V.Panel.Repaint();
        V.Host.ProcessMessages();
        p.Add(t0);
    }
    p.Report(State);
}

void BM_BookWheelStrip(benchmark::State& State)
{
    if (!std::filesystem::exists(kBook)) {
        State.SkipWithError("rust-doc not installed");
        return;
    }
    TView v(nullptr, kBook);
    Strip(State, v);
}
BENCHMARK(BM_BookWheelStrip)->Unit(benchmark::kMillisecond);

void BM_BookWholeFrame(benchmark::State& State)
{
    if (!std::filesystem::exists(kBook)) {
        State.SkipWithError("rust-doc not installed");
        return;
    }
    TView v(nullptr, kBook);
    v.Panel.ScrollY(20000);
    Whole(State, v);
}
BENCHMARK(BM_BookWholeFrame)->Unit(benchmark::kMillisecond);

void BM_GeneratedWheelStrip(benchmark::State& State)
{
    const plat::String html = Generated(int(State.range(0)));
    TView v(&html);
    Strip(State, v);
}
BENCHMARK(BM_GeneratedWheelStrip)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// Fixed boxes repaint where they are and where their pixels were carried
// to, with the strip: no whole view.
void BM_GeneratedFixedBoxesWheelStrip(benchmark::State& State)
{
    const plat::String html = Generated(int(State.range(0)), true);
    TView v(&html);
    Strip(State, v);
}
BENCHMARK(BM_GeneratedFixedBoxesWheelStrip)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();

// The panel on the headless host at 1920 x 1080: one wheel step (the
// window's pixels move, the uncovered strip is painted) and one whole frame,
// on the Rust book's print.html (Debian's rust-doc) when installed, and on
// generated pages of N, 2N and 4N paragraphs, whose strip paints must not
// grow with the page. The same in a real window: qzview --bench-wheel under
// Xvfb (scripts/bench-panel.sh).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "htmlpanel/htmlpanel.h"
#include "platform/host/headless.h"

using namespace qz;

namespace {

constexpr int kW = 1920, kH = 1080;
const char* const kBook = "/usr/share/doc/rust-doc/html/book/print.html";

plat::String Generated(int Paragraphs)
{
    plat::String s = u"<body style='font:16px serif'>";
    for (int i = 0; i < Paragraphs; ++i)
        s += u"<p>Paragraph " + plat::IntToStr(i)
            + u" with a few words of running text that wraps across the width of the view like book text does.</p>";
    return s + u"</body>";
}

struct TView {
    plat::THeadlessHost Host;
    std::unique_ptr<plat::IHostWindow> Form = Host.CreateWindow(nullptr, kW, kH);
    TQzPanel Panel { &Host };
    explicit TView(const plat::String* Html, const char* File = nullptr)
    {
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

void Strip(benchmark::State& State, TView& V)
{
    int dir = 1;
    for (auto _ : State)
        V.Step(dir);
}

void Whole(benchmark::State& State, TView& V)
{
    for (auto _ : State) {
        V.Panel.Repaint();
        V.Host.ProcessMessages();
    }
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

} // namespace
BENCHMARK_MAIN();

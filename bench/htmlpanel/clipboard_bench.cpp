// The clipboard on a real display (run under Xvfb): an HTML selection of
// 1, 2 and 4 MB copied by us and read by xclip, and copied by xclip and read
// by us; each iteration is one full round trip through the X selection.
// XclipStart copies a few bytes the same way: what starting xclip costs
// whatever the size, which the copy figures include.

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/host/gtk/gtkhost.h"
#include "qzplatform/qzplatform.h"

extern char** environ;

using namespace qz;

namespace {

// Made on the first call and kept until the process ends. If creation throws, the pointer stays
// null, so each benchmark tests it first and skips itself.
plat::IWindowHost* Host()
{
    static std::unique_ptr<plat::IWindowHost> h = [] {
        std::unique_ptr<plat::IWindowHost> r;
        try {
            r = plat::CreateGtkHost();
        } catch (...) {
        }
        return r;
    }();
    return h.get();
}

// The pipe is read on a second thread because xclip gets the data from this very process, which
// answers selection requests while it pumps messages. Reading here directly would leave each side
// waiting for the other.
std::string XclipOut(const char* Target)
{
    auto out = std::async(std::launch::async, [Target] {
        std::string r;
        if (FILE* p = popen((std::string("xclip -selection clipboard -t ") + Target + " -o").c_str(), "r")) {
            char buf[65536];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, p)) > 0)
                r.append(buf, n);
            pclose(p);
        }
        return r;
    });
    // A wait of zero only polls, so messages are pumped without a pause until the reader is done.
    while (out.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        Host()->ProcessMessages();
    return out.get();
}

plat::String Page(size_t Bytes)
{
    plat::String s;
    // Stops after the paragraph that reaches Bytes, so the page is never shorter than asked and
    // runs over by less than one paragraph.
    for (int i = 0; s.size() < Bytes; ++i)
        s += u"<p>Paragraph " + plat::IntToStr(i) + u" of <b>copied</b> text with a <a href='#x'>link</a>.</p>\n";
    return s;
}

void CopyToXclip(benchmark::State& State)
{
    if (!Host())
        return State.SkipWithError("no display");
    plat::SetWindowHost(Host());
    const plat::String html = Page(size_t(State.range(0)));
    for (auto _ : State) {
        TQzClipboard::SetHTML(html, u"text", u"page.htm");
        // Bytes are compared with UTF-16 units, which works because the page is pure ASCII, one
        // byte for each unit. A failed popen gives an empty string and ends up here too.
        if (XclipOut("text/html").size() < html.size())
            return State.SkipWithError("xclip read less than was copied");
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(html.size()));
}
// Real time, because much of the trip is spent in xclip and the reader thread, which this thread's
// processor time leaves out.
BENCHMARK(CopyToXclip)->Arg(1 << 20)->Arg(2 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

void XclipStart(benchmark::State& State)
{
    if (!Host())
        return State.SkipWithError("no display");
    plat::SetWindowHost(Host());
    for (auto _ : State) {
        TQzClipboard::SetHTML(u"<p>x</p>", u"text", u"page.htm");
        benchmark::DoNotOptimize(XclipOut("text/html").size());
    }
}
BENCHMARK(XclipStart)->Unit(benchmark::kMillisecond)->UseRealTime();

void PasteFromXclip(benchmark::State& State)
{
    if (!Host())
        return State.SkipWithError("no display");
    plat::SetWindowHost(Host());
    const auto file = std::filesystem::temp_directory_path() / ("qzclipbench_" + std::to_string(getpid()) + ".html");
    const std::string page = plat::StringToUTF8(Page(size_t(State.range(0))));
    // The temporary stream is closed at the end of this statement, so the whole page is in the
    // file before xclip opens it.
    std::ofstream(file) << page;
    for (auto _ : State) {
        State.PauseTiming();
        pid_t pid = 0;
        const std::string f = file.string();
        // With -quiet xclip stays in the foreground, so pid remains the process that holds the
        // selection and can be stopped below.
        const char* argv[] = { "xclip", "-quiet", "-selection", "clipboard", "-t", "text/html", "-i", f.c_str(), nullptr };
        posix_spawnp(&pid, "xclip", nullptr, nullptr, const_cast<char**>(argv), environ);
        // Until xclip owns the selection.
        while (TQzClipboard::GetHTML().find(u"copied") == plat::String::npos || TQzClipboard::GetText() == u"text")
            Host()->ProcessMessages();
        State.ResumeTiming();
        if (TQzClipboard::GetHTML().size() < page.size())
            return State.SkipWithError("read less than xclip copied");
        State.PauseTiming();
        // Takes the selection back with HTML that lacks "copied", so the next iteration's wait
        // can't end on this one's page. waitpid then reaps the child.
        TQzClipboard::SetHTML(u"<p>x</p>", u"text", u"");
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        State.ResumeTiming();
    }
    std::filesystem::remove(file);
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(page.size()));
}
BENCHMARK(PasteFromXclip)->Arg(1 << 20)->Arg(2 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

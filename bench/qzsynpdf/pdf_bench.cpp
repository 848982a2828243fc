// The Rust book's print.html (Debian's rust-doc) printed to PDF by the
// command-line renderer and by WeasyPrint, each in a fresh process, on the
// same file with the same @page rule: wall time, peak memory (the child's
// maximum resident size) and milliseconds per page. The book is cut at its
// chapter breaks into a quarter, a half and the whole of it, so that the
// per-page cost can be read at N, 2N and 4N.
//
// BM_OursBookPDF/Q and BM_WeasyPrintBookPDF/Q: Q quarters of the book.
// "ratio" on WeasyPrint's rows is its time over ours for the same input,
// "memory_ratio" its peak memory over ours.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;

const char* const kBook = "/usr/share/doc/rust-doc/html/book/print.html";
const char* const kBreak = "<div style=\"break-before: page; page-break-before: always;\"></div>";
// The page rule, and the faces our defaults name for text and code: without
// them WeasyPrint sets the book in its own defaults (fontconfig's serif and
// monospace, wider faces here), which alone makes it some 15 % more pages;
// with the same faces the two page counts are within 3 %.
const char* const kPageRule = "<style>@page { size: A4; margin: 20mm } html { font-family: 'Times New Roman' } "
                              "pre, code, kbd, samp, tt { font-family: 'Courier New' }</style>";

fs::path WorkDir()
{
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("qz_pdf_bench_" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// The first Quarters/4 of the book's chapters with the page rule in its
// head, in a folder of its own: the book's linked style sheets and images
// are missing for both programs alike.
fs::path BookPart(int Quarters)
{
    std::ifstream in(kBook, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string html = ss.str();
    if (html.empty())
        return {};
    std::vector<size_t> breaks;
    for (size_t at = html.find(kBreak); at != std::string::npos; at = html.find(kBreak, at + 1))
        breaks.push_back(at);
    if (Quarters < 4 && !breaks.empty())
        html = html.substr(0, breaks[breaks.size() * size_t(Quarters) / 4]) + "</main></div></div></body></html>";
    if (const size_t head = html.find("</head>"); head != std::string::npos)
        html.insert(head, kPageRule);
    const fs::path file = WorkDir() / ("book" + std::to_string(Quarters) + ".html");
    std::ofstream(file, std::ios::binary) << html;
    return file;
}

using benchchild::RunProcess;
using benchchild::TRun;

int PdfPageCount(const fs::path& Pdf)
{
    FILE* p = popen(("pdfinfo '" + Pdf.string() + "' 2>/dev/null").c_str(), "r");
    if (!p)
        return 0;
    int pages = 0;
    char line[512];
    while (fgets(line, sizeof line, p))
        if (std::sscanf(line, "Pages: %d", &pages) == 1)
            break;
    pclose(p);
    return pages;
}

std::map<int, TRun>& Ours()
{
    static std::map<int, TRun> runs;
    return runs;
}

void Measure(benchmark::State& State, const std::vector<std::string>& Program, const char* Name, bool Peer)
{
    const int quarters = int(State.range(0));
    const fs::path html = BookPart(quarters);
    if (html.empty()) {
        State.SkipWithError("the Rust book (rust-doc) is not installed");
        return;
    }
    const fs::path pdf = WorkDir() / (std::string(Name) + std::to_string(quarters) + ".pdf");
    std::vector<std::string> args = Program;
    args.push_back(html.string());
    args.push_back(pdf.string());
    TRun run;
    for (auto _ : State)
        run = RunProcess(args);
    if (!run.Ok) {
        State.SkipWithError((std::string(Name) + " failed").c_str());
        return;
    }
    const int pages = PdfPageCount(pdf);
    State.counters["pages"] = pages;
    State.counters["seconds"] = run.Seconds;
    State.counters["peak_MB"] = run.PeakMB;
    if (pages > 0)
        State.counters["ms_per_page"] = run.Seconds * 1000 / pages;
    if (!Peer)
        Ours()[quarters] = run;
    else if (const auto ours = Ours().find(quarters); ours != Ours().end() && ours->second.Seconds > 0) {
        State.counters["ratio"] = run.Seconds / ours->second.Seconds;
        State.counters["memory_ratio"] = run.PeakMB / ours->second.PeakMB;
    }
}

void BM_OursBookPDF(benchmark::State& State)
{
#ifdef QZ_RENDER_PROGRAM
    Measure(State, { QZ_RENDER_PROGRAM }, "qzrender", false);
#else
    State.SkipWithError("the command-line renderer is not built");
#endif
}

void BM_WeasyPrintBookPDF(benchmark::State& State)
{
    if (std::system("command -v weasyprint > /dev/null 2>&1") != 0) {
        State.SkipWithError("weasyprint is not installed");
        return;
    }
    Measure(State, { "weasyprint" }, "weasyprint", true);
}

} // namespace

BENCHMARK(BM_OursBookPDF)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WeasyPrintBookPDF)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(WorkDir(), ec);
    return 0;
}

// Paging generated documents: pages per second, and the cost of the last
// pages against the first. Each page lays out only what it prints, so the
// per-page cost must stay flat as the document grows (a page loop that laid
// the whole document out again for each page would be quadratic).
//
// BM_PagingProse/N: N A4 pages of prose (ten paragraphs to a page).
// BM_PagingBook: a book of about 2 MB in chapters, with 20 mm margins.
// BM_WeasyPrintProse/200: the 200-page prose paged by WeasyPrint, the
// whole process (reading, paging and writing the PDF), in the same run;
// "ratio" is its time over ours for the same document. Skipped when
// weasyprint is not installed.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "htmldraw/htmldraw.h"
#include "platform/text/ustring.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzcanvas/canvas/refcanvas.h"
#include "qzcanvas/record/metacanvas.h"

using namespace qz;

namespace {

const char16_t* const kSentence = u"The quick brown fox jumps over the lazy dog near the quiet river bank. ";

// About ten paragraphs of five lines fill an A4 page.
plat::String Prose(int Pages)
{
    plat::String html = u"<html><body>";
    for (int i = 0; i < Pages * 10; ++i) {
        html += u"<p>";
        for (int s = 0; s < 6; ++s)
            html += kSentence;
        html += u"</p>";
    }
    return html + u"</body></html>";
}

// A book: chapters of forty paragraphs, each chapter on a new page, in
// 20 mm margins and a 14 px font; about 2 MB of markup.
plat::String Book()
{
    plat::String html = u"<html><head><style>@page { size: A4; margin: 20mm } "
                        u"body { font-size: 14px; line-height: 1.8 } "
                        u"h1 { page-break-before: always; font-size: 24px }</style></head><body>";
    for (int c = 0; html.size() < 2'000'000; ++c) {
        html += u"<h1>Chapter " + plat::IntToStr(c + 1) + u"</h1>";
        for (int i = 0; i < 40; ++i) {
            html += u"<p>";
            for (int s = 0; s < 1 + (i * 7 + c) % 6; ++s)
                html += kSentence;
            html += u"</p>";
        }
    }
    return html + u"</body></html>";
}

struct TPagingRun {
    int Pages = 0;
    double Seconds = 0;
    double FirstTenth = 0, LastTenth = 0;
};

// Parses and pages the document; the parse is outside the measured time.
TPagingRun PageDocument(benchmark::State& State, const plat::String& Html)
{
    TPagingRun run;
    State.PauseTiming();
    auto doc = std::make_unique<TQzDocument>(TQzMetaCanvas::Class(), true);
    doc->Parse(Html);
    State.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    std::vector<double> cost;
    doc->BeginPaging(0, 0, false);
    for (bool more = true; more;) {
        const auto t0 = std::chrono::steady_clock::now();
        more = doc->NextPage();
        cost.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    doc->EndPaging();
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    State.PauseTiming();
    run.Pages = int(cost.size());
    const size_t tenth = std::max<size_t>(1, cost.size() / 10);
    for (size_t i = 0; i < tenth; ++i) {
        run.FirstTenth += cost[i] / double(tenth);
        run.LastTenth += cost[cost.size() - 1 - i] / double(tenth);
    }
    doc.reset();
    State.ResumeTiming();
    return run;
}

void Report(benchmark::State& State, const TPagingRun& Run)
{
    State.counters["pages"] = Run.Pages;
    State.counters["pages_per_s"] = double(Run.Pages) / Run.Seconds;
    State.counters["first_page_us"] = Run.FirstTenth;
    State.counters["last_page_us"] = Run.LastTenth;
    State.counters["last_vs_first"] = Run.LastTenth / Run.FirstTenth;
}

// Our time for the 200-page prose, for the ratio with WeasyPrint.
double OurProse200Seconds = 0;

void BM_PagingProse(benchmark::State& State)
{
    QzMeasureCanvasClass = TQzCanvasClassType::Of<TQzMeasureCanvas>();
    const plat::String html = Prose(int(State.range(0)));
    TPagingRun run;
    for (auto _ : State)
        run = PageDocument(State, html);
    Report(State, run);
    if (State.range(0) == 200)
        OurProse200Seconds = run.Seconds;
    QzMeasureCanvasClass = nullptr;
}

void BM_PagingBook(benchmark::State& State)
{
    QzMeasureCanvasClass = TQzCanvasClassType::Of<TQzMeasureCanvas>();
    const plat::String html = Book();
    TPagingRun run;
    for (auto _ : State)
        run = PageDocument(State, html);
    Report(State, run);
    State.counters["megabytes"] = double(plat::StringToUTF8(html).size()) / 1e6;
    State.counters["seconds"] = run.Seconds;
    QzMeasureCanvasClass = nullptr;
}

bool HasProgram(const char* Name)
{
    return std::system((std::string("command -v ") + Name + " >/dev/null 2>&1").c_str()) == 0;
}

int PdfPageCount(const std::filesystem::path& Pdf)
{
    const std::string command = "pdfinfo '" + Pdf.string() + "' 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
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

void BM_WeasyPrintProse(benchmark::State& State)
{
    if (!HasProgram("weasyprint")) {
        State.SkipWithError("weasyprint is not installed");
        return;
    }
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("qz_paging_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path html = dir / "prose.html", pdf = dir / "prose.pdf";
    std::ofstream(html, std::ios::binary) << plat::StringToUTF8(Prose(int(State.range(0))));
    const std::string command = "weasyprint '" + html.string() + "' '" + pdf.string() + "' 2>/dev/null";
    double seconds = 0;
    bool failed = false;
    for (auto _ : State) {
        const auto t0 = std::chrono::steady_clock::now();
        failed = std::system(command.c_str()) != 0;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const int pages = failed ? 0 : PdfPageCount(pdf);
    fs::remove_all(dir);
    if (failed) {
        State.SkipWithError("weasyprint failed");
        return;
    }
    State.counters["pages"] = pages;
    State.counters["pages_per_s"] = double(pages) / seconds;
    if (OurProse200Seconds > 0)
        State.counters["ratio"] = seconds / OurProse200Seconds;
}

} // namespace

BENCHMARK(BM_PagingProse)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PagingBook)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WeasyPrintProse)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();

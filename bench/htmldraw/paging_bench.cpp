// Paging generated documents: pages per second, and the cost of the last
// pages against the first. Each page lays out only what it prints, so the
// per-page cost must stay flat as the document grows (a page loop that laid
// the whole document out again for each page would be quadratic).
//
// Each run reports "picture", a checksum of every recorded page (in full on
// stderr), so that a change meant to make paging cheaper shows whether it
// kept the pages.
//
// BM_PagingProse/N: N A4 pages of prose (ten paragraphs to a page).
// BM_PagingBook: a book of about 2 MB in chapters, with 20 mm margins.
// BM_PagingPositioned/N: N pages of prose with code blocks that hold an
// absolute box each, and one fixed box: flat per page as well.
// BM_PagingRustBook/K: the Rust book's print page, its body K times over.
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
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "htmldraw/htmldraw.h"
#include "platform/core/streams.h"
#include "platform/text/ustring.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzcanvas/canvas/refcanvas.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/record/metalist.h"
#include "qzcanvas/record/metapage.h"

using namespace qz;

namespace {

const char16_t* const kSentence = u"The quick brown fox jumps over the lazy dog near the quiet river bank. ";

// About ten paragraphs of five lines fill an A4 page; Between follows
// every other paragraph.
plat::String Prose(int Pages, plat::StringView Top = u"", plat::StringView Between = u"")
{
    plat::String html = u"<html><body>" + plat::String(Top);
    for (int i = 0; i < Pages * 10; ++i) {
        html += u"<p>";
        for (int s = 0; s < 6; ++s)
            html += kSentence;
        html += u"</p>";
        if (i % 2)
            html += Between;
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
    // FNV-1a of the pages' records, folded to 32 bits (a counter is a
    // double).
    uint32_t Picture = 0;
};

uint32_t PictureChecksum(TQzCanvas& Surface)
{
    uint64_t h = 14695981039346656037ull;
    for (int i = 0; i < Surface.PageCount(); ++i) {
        plat::TMemoryStream page;
        static_cast<TQzPageMeta*>(Surface.GetPage(i))->Meta()->SavetoStream(page);
        for (uint8_t b : page.Bytes())
            h = (h ^ b) * 1099511628211ull;
    }
    return uint32_t(h ^ (h >> 32));
}

// Parses and pages the document; the parse is outside the measured time.
// Linked files are read from Folder when one is given.
TPagingRun PageDocument(benchmark::State& State, const plat::String& Html, const std::filesystem::path& Folder = {})
{
    TPagingRun run;
    State.PauseTiming();
    auto doc = std::make_unique<TQzDocument>(TQzMetaCanvas::Class(), true);
    if (!Folder.empty()) {
        doc->SetCurrentFile(plat::UTF8ToString((Folder / "page.html").string()));
        doc->FilePolicy.ResolvePath = [Folder](const plat::String& Url) {
            const std::filesystem::path p = (Folder / plat::StringToUTF8(Url)).lexically_normal();
            return std::filesystem::exists(p) ? plat::UTF8ToString(p.string()) : plat::String();
        };
    }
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
    run.Picture = PictureChecksum(*doc->Surface);
    const size_t tenth = std::max<size_t>(1, cost.size() / 10);
    for (size_t i = 0; i < tenth; ++i) {
        run.FirstTenth += cost[i] / double(tenth);
        run.LastTenth += cost[cost.size() - 1 - i] / double(tenth);
    }
    doc.reset();
    State.ResumeTiming();
    return run;
}

void Report(benchmark::State& State, const TPagingRun& Run, const char* Name)
{
    State.counters["pages"] = Run.Pages;
    State.counters["pages_per_s"] = double(Run.Pages) / Run.Seconds;
    State.counters["first_page_us"] = Run.FirstTenth;
    State.counters["last_page_us"] = Run.LastTenth;
    State.counters["last_vs_first"] = Run.LastTenth / Run.FirstTenth;
    State.counters["picture"] = Run.Picture;
    // The counter is printed rounded: the checksum in full beside it.
    std::fprintf(stderr, "%s: %d pages, picture %08x\n", Name, Run.Pages, unsigned(Run.Picture));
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
    Report(State, run, "BM_PagingProse");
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
    Report(State, run, "BM_PagingBook");
    State.counters["megabytes"] = double(plat::StringToUTF8(html).size()) / 1e6;
    State.counters["seconds"] = run.Seconds;
    QzMeasureCanvasClass = nullptr;
}

// Prose in which every other paragraph is followed by a code block that
// holds a box placed absolutely in its corner (as the copy buttons of
// generated books), under one fixed box that every page shows.
plat::String PositionedProse(int Pages)
{
    return Prose(Pages, u"<div style='position: fixed; top: 0; right: 0'>draft</div>",
        u"<pre style='position: relative'><span style='position: absolute; top: 0; right: 0'>copy</span>"
        u"fn main() {\n    println!(\"hello\");\n}</pre>");
}

void BM_PagingPositioned(benchmark::State& State)
{
    QzMeasureCanvasClass = TQzCanvasClassType::Of<TQzMeasureCanvas>();
    const plat::String html = PositionedProse(int(State.range(0)));
    TPagingRun run;
    for (auto _ : State)
        run = PageDocument(State, html);
    Report(State, run, "BM_PagingPositioned");
    State.counters["page_us"] = run.Seconds * 1e6 / std::max(1, run.Pages);
    QzMeasureCanvasClass = nullptr;
}

// The Rust book in one page (Debian's rust-doc), its body once or N times
// over, with its style sheets: A4 in 2 cm margins.
void BM_PagingRustBook(benchmark::State& State)
{
    namespace fs = std::filesystem;
    const fs::path folder = "/usr/share/doc/rust-doc/html/book";
    std::ifstream in(folder / "print.html", std::ios::binary);
    if (!in) {
        State.SkipWithError("rust-doc is not installed");
        return;
    }
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t open = page.find("<body"), close = page.rfind("</body>");
    if (open == std::string::npos || close == std::string::npos) {
        State.SkipWithError("print.html has no body");
        return;
    }
    const size_t start = page.find('>', open) + 1;
    const std::string body = page.substr(start, close - start);
    std::string html = page.substr(0, start);
    for (int64_t i = 0; i < State.range(0); ++i)
        html += body;
    html += page.substr(close);
    const std::string margins = "<style>@page { size: A4; margin: 2cm }</style>";
    html.insert(page.find("</head>"), margins);
    QzMeasureCanvasClass = TQzCanvasClassType::Of<TQzMeasureCanvas>();
    TPagingRun run;
    for (auto _ : State)
        run = PageDocument(State, plat::UTF8ToString(html), folder);
    Report(State, run, "BM_PagingRustBook");
    State.counters["page_us"] = run.Seconds * 1e6 / std::max(1, run.Pages);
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
BENCHMARK(BM_PagingPositioned)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PagingRustBook)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WeasyPrintProse)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();

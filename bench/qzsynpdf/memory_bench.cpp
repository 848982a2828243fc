// The peak memory of very large pages: generated documents of 12.5, 25 and
// 50 MB rendered by the command-line renderer, each in a fresh process, to
// a PNG of the page's top (the whole document is still parsed, styled and
// laid out) and printed to a PDF of all its pages. "bytes_per_input_byte"
// is the child's peak resident size over the input's size.
//
// BM_PeakMemory/<kind>_<format>/M: M hundred-kilobyte steps of input, so
// 125, 250 and 500 are 12.5, 25 and 50 MB. "flat" is a body of plain
// paragraphs; "nested" is the same words in blocks eight deep.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;

fs::path WorkDir()
{
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("qz_memory_bench_" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Words drawn from a small vocabulary by a fixed sequence: the same
// document on every run.
class TWords {
public:
    void Append(std::string& Out, int Count)
    {
        static const char* const kWords[] = { "the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog",
            "lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit", "sed", "do", "eiusmod",
            "tempor" };
        for (int i = 0; i < Count; ++i) {
            FState = FState * 6364136223846793005ull + 1442695040888963407ull;
            if (i > 0)
                Out += ' ';
            Out += kWords[(FState >> 33) % (sizeof kWords / sizeof kWords[0])];
        }
    }

private:
    uint64_t FState = 1;
};

fs::path Document(bool Nested, size_t Bytes)
{
    const fs::path file = WorkDir() / ((Nested ? "nested" : "flat") + std::to_string(Bytes) + ".html");
    if (fs::exists(file))
        return file;
    std::string html = "<!DOCTYPE html><html><head><meta charset='utf-8'><title>large</title></head><body>\n";
    TWords words;
    while (html.size() < Bytes) {
        if (Nested) {
            for (int depth = 0; depth < 8; ++depth) {
                html += "<div class='d" + std::to_string(depth) + "'>";
                words.Append(html, 6);
            }
            for (int depth = 0; depth < 8; ++depth)
                html += "</div>";
        } else {
            html += "<p>";
            words.Append(html, 25);
            html += "</p>";
        }
        html += '\n';
    }
    html += "</body></html>\n";
    std::ofstream(file, std::ios::binary) << html;
    return file;
}

void BM_PeakMemory(benchmark::State& State, bool Nested, bool Pdf)
{
#ifdef QZ_RENDER_PROGRAM
    const size_t bytes = size_t(State.range(0)) * 100000;
    const fs::path html = Document(Nested, bytes);
    const fs::path out = WorkDir() / (Pdf ? "out.pdf" : "out.png");
    std::vector<std::string> args = { QZ_RENDER_PROGRAM };
    if (!Pdf)
        args.insert(args.end(), { "--height", "1000" });
    args.insert(args.end(), { html.string(), out.string() });
    benchchild::TRun run;
    for (auto _ : State)
        run = benchchild::RunProcess(args);
    if (!run.Ok) {
        State.SkipWithError("the renderer failed");
        return;
    }
    const double input = double(fs::file_size(html));
    State.counters["input_MB"] = input / 1e6;
    State.counters["peak_MB"] = run.PeakMB;
    State.counters["seconds"] = run.Seconds;
    State.counters["bytes_per_input_byte"] = run.PeakMB * 1024 * 1024 / input;
#else
    (void)Nested;
    (void)Pdf;
    State.SkipWithError("the command-line renderer is not built");
#endif
}

} // namespace

BENCHMARK_CAPTURE(BM_PeakMemory, flat_png, false, false)->Arg(125)->Arg(250)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, nested_png, true, false)->Arg(125)->Arg(250)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, flat_pdf, false, true)->Arg(125)->Arg(250)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, nested_pdf, true, true)->Arg(125)->Arg(250)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(WorkDir(), ec);
    return 0;
}

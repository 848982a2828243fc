// Reading a large generated HTML document (about 6 MB of UTF-8) into a node
// tree and freeing it, against libxml2's HTML parser doing the same with the
// same bytes in the same run; in MB/s of the UTF-8 document. Ours includes
// the decoding of the bytes to UTF-16. The tree is also written back as HTML
// and as text. After the runs the ratio of the two readers is printed.

#include <benchmark/benchmark.h>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "generated_document.h"
#include "htmlpars/htmlpars.h"

namespace {

using plat::String;
using qz::THtmlNode;

const std::string& DocumentBytes()
{
    static const std::string doc = benchdoc::MakeDocument(6 << 20);
    return doc;
}

void SetRate(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DocumentBytes().size()));
}

void OurTreeFromBytes(const std::string& bytes)
{
    THtmlNode root;
    root.Parse(plat::UTF8ToString(bytes));
    benchmark::DoNotOptimize(root.Count());
}

void LibXml2TreeFromBytes(const std::string& bytes)
{
    const int options = HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_COMPACT;
    htmlDocPtr doc = htmlReadMemory(bytes.data(), int(bytes.size()), nullptr, "UTF-8", options);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
}

// Each reader runs once untimed first, so that neither pays alone for
// growing the heap that the other then finds ready.
template <void (*Read)(const std::string&)> void BM_Reader(benchmark::State& state)
{
    const std::string& bytes = DocumentBytes();
    Read(bytes);
    for (auto _ : state)
        Read(bytes);
    SetRate(state);
}
BENCHMARK(BM_Reader<OurTreeFromBytes>)->Name("BM_TreeFromBytes")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Reader<LibXml2TreeFromBytes>)->Name("BM_LibXml2TreeFromBytes")->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_TreeFromText(benchmark::State& state)
{
    const String text = plat::UTF8ToString(DocumentBytes());
    for (auto _ : state) {
        THtmlNode root;
        root.Parse(text);
        benchmark::DoNotOptimize(root.Count());
    }
    SetRate(state);
}
BENCHMARK(BM_TreeFromText)->Unit(benchmark::kMillisecond);

// The document's tree, read once for the writers.
THtmlNode& DocumentTree()
{
    static const std::unique_ptr<THtmlNode> root = [] {
        auto r = std::make_unique<THtmlNode>();
        r->Parse(plat::UTF8ToString(DocumentBytes()));
        return r;
    }();
    return *root;
}

void BM_WriteHTML(benchmark::State& state)
{
    THtmlNode& root = DocumentTree();
    for (auto _ : state)
        benchmark::DoNotOptimize(root.InnerHTML());
    SetRate(state);
}
BENCHMARK(BM_WriteHTML)->Unit(benchmark::kMillisecond);

void BM_WriteFormattedHTML(benchmark::State& state)
{
    THtmlNode& root = DocumentTree();
    for (auto _ : state) {
        qz::TFastString fs(65500);
        bool afterBlock = false;
        root.FastFormattedHTML(fs, 0, 2, afterBlock);
        benchmark::DoNotOptimize(fs.TotalLength());
    }
    SetRate(state);
}
BENCHMARK(BM_WriteFormattedHTML)->Unit(benchmark::kMillisecond);

void BM_InnerText(benchmark::State& state)
{
    THtmlNode& root = DocumentTree();
    for (auto _ : state)
        benchmark::DoNotOptimize(root.InnerText());
    SetRate(state);
}
BENCHMARK(BM_InnerText)->Unit(benchmark::kMillisecond);

// The console report, keeping each run's rate for the ratio.
class TRateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end() && r.run_type == Run::RT_Iteration)
                Rates[r.run_name.function_name] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Rates;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto ours = reporter.Rates.find("BM_TreeFromBytes");
    const auto theirs = reporter.Rates.find("BM_LibXml2TreeFromBytes");
    if (ours != reporter.Rates.end() && theirs != reporter.Rates.end() && theirs->second > 0) {
        std::printf("\nDocument: %.1f MB of UTF-8\n", double(DocumentBytes().size()) / 1e6);
        std::printf("Tree from bytes: ours %.1f MB/s, libxml2 %.1f MB/s, ratio %.2f\n", ours->second / 1e6,
            theirs->second / 1e6, ours->second / theirs->second);
    }
    return 0;
}

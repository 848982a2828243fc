// Reading a multi-megabyte JSON document with our parser and with RapidJSON's
// SAX reader, in the same run. Every figure is MB/s of the document's UTF-8
// size, so that the UTF-16 readers and the UTF-8 readers compare directly.
// The summary at the end gives the ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <type_traits>

#include <rapidjson/encodings.h>
#include <rapidjson/reader.h>
#include <rapidjson/stream.h>

#include "generated_inputs.h"
#include "htmlpars/json/jsonparser.h"

namespace {

const std::string& DocumentUTF8()
{
    static const std::string doc = benchdoc::MakeJSONDocument();
    return doc;
}

const plat::String& DocumentUTF16()
{
    static const plat::String doc = plat::UTF8ToString(DocumentUTF8());
    return doc;
}

class TCountingHandler : public qz::TQzJSONHandler {
public:
    size_t Values = 0;
    size_t Chars = 0;
    void StartContainer(bool, const plat::String* Name) override
    {
        ++Values;
        if (Name)
            Chars += Name->size();
    }
    void EndContainer() override { }
    void Scalar(qz::TQzJSONToken& Token, plat::String* Name) override
    {
        ++Values;
        Chars += Token.Text.size() + (Name ? Name->size() : 0);
    }
};

template <class Ch>
struct TRapidCountingHandler
    : rapidjson::BaseReaderHandler<std::conditional_t<sizeof(Ch) == 1, rapidjson::UTF8<>, rapidjson::UTF16<char16_t>>,
          TRapidCountingHandler<Ch>> {
    size_t Values = 0;
    size_t Chars = 0;
    bool Default()
    {
        ++Values;
        return true;
    }
    bool String(const Ch*, rapidjson::SizeType length, bool)
    {
        ++Values;
        Chars += length;
        return true;
    }
    bool Key(const Ch*, rapidjson::SizeType length, bool)
    {
        Chars += length;
        return true;
    }
    bool StartObject()
    {
        ++Values;
        return true;
    }
    bool StartArray()
    {
        ++Values;
        return true;
    }
};

void SetBytes(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DocumentUTF8().size()));
}

// The parser takes its text by value; the copy is made outside the timing.
void BM_QzJSON_UTF16(benchmark::State& state)
{
    const plat::String& doc = DocumentUTF16();
    size_t values = 0;
    for (auto _ : state) {
        state.PauseTiming();
        plat::String text = doc;
        state.ResumeTiming();
        qz::TQzJSONParser parser(std::move(text));
        TCountingHandler h;
        parser.Parse(h);
        values = h.Values;
        benchmark::DoNotOptimize(h.Chars);
    }
    state.counters["values"] = double(values);
    SetBytes(state);
}

// From UTF-8 bytes, the way a file is read: decoding to UTF-16 included.
void BM_QzJSON_FromUTF8(benchmark::State& state)
{
    const std::string& doc = DocumentUTF8();
    for (auto _ : state) {
        qz::TQzJSONParser parser(plat::UTF8ToString(doc));
        TCountingHandler h;
        parser.Parse(h);
        benchmark::DoNotOptimize(h.Chars);
    }
    SetBytes(state);
}

void BM_RapidJSON_UTF8(benchmark::State& state)
{
    const std::string& doc = DocumentUTF8();
    size_t values = 0;
    for (auto _ : state) {
        rapidjson::Reader reader;
        rapidjson::StringStream in(doc.c_str());
        TRapidCountingHandler<char> h;
        if (!reader.Parse(in, h))
            state.SkipWithError("RapidJSON failed");
        values = h.Values;
        benchmark::DoNotOptimize(h.Chars);
    }
    state.counters["values"] = double(values);
    SetBytes(state);
}

// RapidJSON over the same UTF-16 text our parser reads.
void BM_RapidJSON_UTF16(benchmark::State& state)
{
    using UTF16 = rapidjson::UTF16<char16_t>;
    const plat::String& doc = DocumentUTF16();
    for (auto _ : state) {
        rapidjson::GenericReader<UTF16, UTF16> reader;
        rapidjson::GenericStringStream<UTF16> in(doc.c_str());
        TRapidCountingHandler<char16_t> h;
        if (!reader.Parse(in, h))
            state.SkipWithError("RapidJSON failed");
        benchmark::DoNotOptimize(h.Chars);
    }
    SetBytes(state);
}

BENCHMARK(BM_QzJSON_UTF16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QzJSON_FromUTF8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJSON_UTF8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJSON_UTF16)->Unit(benchmark::kMillisecond);

// The console report, then MB/s of each reader (best repetition) and the ratios of ours to RapidJSON's.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // The best of the repetitions, by processor time: the machine may be busy
        // with other work.
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration && r.iterations > 0) {
                const double mbps = double(DocumentUTF8().size()) * double(r.iterations) / r.cpu_accumulated_time / 1e6;
                double& best = FMBps[r.run_name.function_name];
                best = std::max(best, mbps);
            }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nDocument: %.1f MB of UTF-8 JSON\n", double(DocumentUTF8().size()) / 1e6);
        for (const auto& [name, mbps] : FMBps)
            std::printf("%-24s %8.1f MB/s\n", name.c_str(), mbps);
        Ratio("BM_QzJSON_UTF16", "BM_RapidJSON_UTF16");
        Ratio("BM_QzJSON_UTF16", "BM_RapidJSON_UTF8");
        Ratio("BM_QzJSON_FromUTF8", "BM_RapidJSON_UTF8");
    }

private:
    void Ratio(const std::string& ours, const std::string& theirs)
    {
        if (FMBps.count(ours) && FMBps.count(theirs))
            std::printf("%s / %s = %.2f\n", ours.c_str(), theirs.c_str(), FMBps[ours] / FMBps[theirs]);
    }
    std::map<std::string, double> FMBps;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// Reading a large generated HTML document (about 6 MB of UTF-8): tokens
// alone, and tokens with item parsing (tags with attribute lists, text with
// references decoded), in MB/s of the UTF-8 document; the same with the
// UTF-8 to UTF-16 decoding of the bytes included.

#include <benchmark/benchmark.h>

#include <string>

#include "generated_document.h"
#include "htmlpars/htmlpars.h"

namespace {

using plat::String;

const std::string& DocumentBytes()
{
    static const std::string doc = benchdoc::MakeDocument(6 << 20);
    return doc;
}

const String& DocumentText()
{
    static const String text = plat::UTF8ToString(DocumentBytes());
    return text;
}

void SetRate(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DocumentBytes().size()));
}

void BM_Tokenize(benchmark::State& state)
{
    const String& text = DocumentText();
    for (auto _ : state) {
        state.PauseTiming();
        String copy = text;
        state.ResumeTiming();
        qz::THTMLTokenizer t(std::move(copy), false);
        int64_t tokens = 0;
        while (t.NextToken(true))
            ++tokens;
        benchmark::DoNotOptimize(tokens);
    }
    SetRate(state);
}
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);

int64_t ReadItems(String text)
{
    qz::THtmlParser hp(std::move(text), false);
    int64_t items = 0;
    while (hp.NextItem())
        items += 1 + (hp.Attributes ? hp.Attributes->Count() : 0);
    return items;
}

void BM_ParseItems(benchmark::State& state)
{
    const String& text = DocumentText();
    for (auto _ : state) {
        state.PauseTiming();
        String copy = text;
        state.ResumeTiming();
        benchmark::DoNotOptimize(ReadItems(std::move(copy)));
    }
    SetRate(state);
}
BENCHMARK(BM_ParseItems)->Unit(benchmark::kMillisecond);

void BM_DecodeAndParseItems(benchmark::State& state)
{
    const std::string& bytes = DocumentBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadItems(plat::UTF8ToString(bytes)));
    SetRate(state);
}
BENCHMARK(BM_DecodeAndParseItems)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

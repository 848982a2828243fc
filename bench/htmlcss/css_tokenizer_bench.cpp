// Tokenizing a large style sheet: bytes and tokens per second.

#include <benchmark/benchmark.h>

#include <string>

#include "htmlcss/parse/csstokenizer.h"

using namespace qz;

namespace {

// About `bytes` of varied, realistic CSS: selectors, comments, colours,
// lengths, strings, urls and functions.
plat::String MakeStyleSheet(size_t bytes)
{
    std::string s;
    for (int i = 0; s.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        s += "/* section " + n + " */\n";
        s += ".card-" + n + " > .title, #main .item:hover a[href^=\"http\"] {\n";
        s += "  margin: 0 auto " + n + "px; padding: 1.5em 2em .25rem;\n";
        s += "  font: italic bold 12px/1.4 \"Segoe UI\", Arial, sans-serif;\n";
        s += "  color: #336699; background: url(img/bg" + n + ".png) no-repeat 50% 0 rgba(0, 0, 0, .5);\n";
        s += "  width: calc(100% - " + n + "px); border: 1px solid #ccc !important;\n";
        s += "  transition: opacity 300ms ease-in-out, transform .2s;\n";
        s += "}\n";
        s += "@media screen and (max-width: 600px) { .col-" + n + " { width: 50vw; height: 3vmin } }\n";
    }
    return plat::UTF8ToString(s);
}

void BM_TokenizeStyleSheet(benchmark::State& state)
{
    const plat::String sheet = MakeStyleSheet(size_t(state.range(0)));
    int64_t tokens = 0;
    for (auto _ : state) {
        TCSSTokenizer t(sheet, true);
        while (t.Next())
            ++tokens;
        benchmark::DoNotOptimize(t.Token.CType);
    }
    // Bytes of the UTF-8 text (all ASCII here, one byte per character).
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sheet.size()));
    state.counters["tokens/s"] = benchmark::Counter(double(tokens), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_TokenizeStyleSheet)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

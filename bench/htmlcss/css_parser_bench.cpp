// Parsing style sheets of 10,000 and more rules into compiled rules: rules
// per second and megabytes per second, for a sheet of plain rules and one heavy with shorthands,
// media blocks and key frames; and reading style attributes.

#include <benchmark/benchmark.h>

#include <string>

#include "generated_inputs.h"
#include "htmlcss/parse/cssparser.h"

using namespace qz;

namespace {

plat::String MakeStyleSheet(int rules, bool heavy)
{
    return plat::UTF8ToString(benchdoc::MakeStyleSheet(rules, heavy));
}

void BM_ParseStyleSheet(benchmark::State& state)
{
    const plat::String sheet = MakeStyleSheet(int(state.range(0)), state.range(1) != 0);
    int64_t rules = 0;
    for (auto _ : state) {
        TCSSParser parser(sheet, true);
        while (parser.ReadRule())
            if (parser.Section && !parser.Section->Values.empty()) {
                ++rules;
                benchmark::DoNotOptimize(parser.Section->CompiledValues().data());
            }
    }
    // Bytes of the sheet as UTF-8, as it comes from a file.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plat::StringToUTF8(sheet).size()));
    state.counters["rules/s"] = benchmark::Counter(double(rules), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ParseStyleSheet)
    ->ArgNames({ "rules", "heavy" })
    ->Args({ 10000, 0 })
    ->Args({ 10000, 1 })
    ->Args({ 100000, 1 })
    ->Unit(benchmark::kMillisecond);

void BM_ParseStyleAttribute(benchmark::State& state)
{
    const plat::String text = u"color: red; margin: 0 auto; font: 12px/1.5 Arial, sans-serif; "
                              u"border: 1px solid #ccc; background: url(a.png) no-repeat left top";
    for (auto _ : state) {
        TCSSParser parser(text, true);
        parser.Section = std::make_unique<TCSSSection>(true);
        parser.ReadDeclarationBlock();
        parser.Section->Compile();
        benchmark::DoNotOptimize(parser.Section->CompiledValues().data());
    }
    state.counters["attributes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ParseStyleAttribute);

} // namespace

BENCHMARK_MAIN();

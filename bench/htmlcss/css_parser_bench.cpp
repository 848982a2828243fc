// Parsing style sheets of 10,000 and more rules into compiled rules: rules
// per second and megabytes per second, for a sheet of plain rules and one heavy with shorthands,
// media blocks and key frames; and reading style attributes.

#include <benchmark/benchmark.h>

#include <string>

#include "htmlcss/parse/cssparser.h"

using namespace qz;

namespace {

// `rules` rules of varied, realistic CSS. Heavy sheets add shorthands that
// compile into many longhands, calc() lengths, media blocks and key frames.
plat::String MakeStyleSheet(int rules, bool heavy)
{
    std::string s;
    for (int i = 0; i < rules;) {
        const std::string n = std::to_string(i);
        s += ".card-" + n + " > .title, #main .item-" + n + ":hover a[href^=\"http\"] {\n";
        s += "  color: #336699; display: block; width: " + n + "px; opacity: .5;\n";
        if (heavy) {
            s += "  margin: 0 auto " + n + "px; padding: 1.5em 2em .25rem;\n";
            s += "  font: italic bold 12px/1.4 \"Segoe UI\", Arial, sans-serif;\n";
            s += "  background: url(img/bg" + n + ".png) no-repeat 50% 0 rgb(0, 0, 0);\n";
            s += "  border: 1px solid #ccc !important; border-radius: 4px / 2px;\n";
            s += "  height: calc(100% - " + n + "px); text-decoration: underline red;\n";
        }
        s += "}\n";
        ++i;
        if (heavy && i % 10 == 0) {
            s += "@media screen and (max-width: 600px) { .col-" + n + " { width: 50vw; flex: 1 1 auto } }\n";
            s += "@keyframes k" + n + " { from { opacity: 0 } to { opacity: 1 } }\n";
            i += 3;
        }
    }
    return plat::UTF8ToString(s);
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
                benchmark::DoNotOptimize(parser.Section->CompiledValues.data());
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
        benchmark::DoNotOptimize(parser.Section->CompiledValues.data());
    }
    state.counters["attributes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ParseStyleAttribute);

} // namespace

BENCHMARK_MAIN();

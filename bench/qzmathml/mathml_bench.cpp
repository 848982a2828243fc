// The MathML engine: a formula of N tokens (scripts, fractions, radicals
// in nested rows) laid out (Calc) and painted, at 500, 1000 and 2000
// tokens, against MathJax converting the same MathML to SVG in node (its
// own process: the time of one conversion, measured there after a warm-up,
// when node finds mathjax-full through NODE_PATH); and a page of N
// paragraphs each with an inline formula, parsed, styled and laid out, at
// 500, 1000 and 2000 formulas.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "htmldraw/htmldraw.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzmathml/qzmathml.h"

using namespace qz;

namespace {

// Five tokens: x, 2, a, b and +.
constexpr const char* kUnit = "<msup><mi>x</mi><mn>2</mn></msup><mfrac><mi>a</mi><msqrt><mi>b</mi></msqrt></mfrac><mo>+</mo>";

// A formula of Tokens tokens, in rows of ten units.
std::string Formula(int Tokens)
{
    std::string s = "<math><mrow>";
    const int units = Tokens / 5;
    for (int i = 0; i < units; ++i) {
        if (i % 10 == 0)
            s += "<mrow>";
        s += kUnit;
        if (i % 10 == 9 || i == units - 1)
            s += "</mrow>";
    }
    return s + "</mrow></math>";
}

TQzCanvasClass Measure() { return TQzCanvasClassType::Of<TQzMeasureCanvas>(); }

void BM_FormulaCalcPaint(benchmark::State& state)
{
    QzMathMLEnsureStarted();
    TMathDocument doc(plat::UTF8ToString(Formula(int(state.range(0)))));
    std::unique_ptr<TQzCanvas> canvas = Measure()->Create();
    for (auto _ : state) {
        doc.Calc(Measure());
        doc.Paint(canvas.get(), plat::TRectF(0, 0, doc.OuterRect.Right - doc.OuterRect.Left, doc.OuterRect.Bottom - doc.OuterRect.Top));
        benchmark::DoNotOptimize(doc.OuterRect);
    }
    state.counters["tokens/s"] = benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FormulaParseCalcPaint(benchmark::State& state)
{
    QzMathMLEnsureStarted();
    const plat::String xml = plat::UTF8ToString(Formula(int(state.range(0))));
    std::unique_ptr<TQzCanvas> canvas = Measure()->Create();
    for (auto _ : state) {
        TMathDocument doc(xml);
        doc.Calc(Measure());
        doc.Paint(canvas.get(), plat::TRectF(0, 0, doc.OuterRect.Right - doc.OuterRect.Left, doc.OuterRect.Bottom - doc.OuterRect.Top));
        benchmark::DoNotOptimize(doc.OuterRect);
    }
}

// MathJax in node: each iteration's time is the one conversion node
// measured, after loading MathJax and a warm-up conversion.
void BM_FormulaMathJax(benchmark::State& state)
{
    if (std::system("node -e \"require('mathjax-full/js/mathjax.js')\" > /dev/null 2>&1") != 0) {
        state.SkipWithError("node with mathjax-full on NODE_PATH is not installed");
        return;
    }
    const auto file = std::filesystem::temp_directory_path() / "qz_mathml_bench.xml";
    std::ofstream(file) << Formula(int(state.range(0)));
    const std::string cmd = std::string("node ") + QZ_MATHJAX_SCRIPT + " " + file.string() + " 10";
    for (auto _ : state) {
        double ms = -1;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            if (std::fscanf(p, "%lf", &ms) != 1)
                ms = -1;
            pclose(p);
        }
        if (ms < 0) {
            state.SkipWithError("MathJax failed");
            break;
        }
        state.SetIterationTime(ms / 1000);
    }
    std::filesystem::remove(file);
}

// A page of Count paragraphs, each with text around an inline formula.
std::u16string Page(int Count)
{
    std::string s = "<html><body>";
    for (int i = 0; i < Count; ++i)
        s += "<p>The value " + std::to_string(i) + " is <math><msup><mi>x</mi><mn>" + std::to_string(i % 10) +
             "</mn></msup><mo>+</mo><mfrac><mi>a</mi><msqrt><mi>b</mi></msqrt></mfrac></math> as shown.</p>";
    return plat::UTF8ToString(s + "</body></html>");
}

void BM_PageWithInlineFormulas(benchmark::State& state)
{
    QzMathMLEnsureStarted();
    const std::u16string html = Page(int(state.range(0)));
    for (auto _ : state) {
        TQzDocument doc(Measure());
        doc.Parse(html);
        doc.CalcSize(800, 600);
        benchmark::ClobberMemory();
    }
    state.counters["formulas/s"] = benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_FormulaCalcPaint)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormulaParseCalcPaint)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormulaMathJax)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PageWithInlineFormulas)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();

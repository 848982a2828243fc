// Measures: text and tokens read into measures and converted to pixels
// (values per second), and calc() evaluation.

#include <benchmark/benchmark.h>

#include <vector>

#include "htmlcss/parse/csstokenizer.h"
#include "htmlcss/parse/csstokensequence.h"
#include "htmlcss/value/measure.h"

using namespace qz;

namespace {

class TBenchStyle final : public TMeasureContext {
public:
    float MeasureZoom() override { return 1.25f; }
    float MeasureFontSize() override { return 16; }
    bool MeasureRootFontSize(int& size) override
    {
        size = 16;
        return true;
    }
    bool MeasureViewport(plat::TRectF& viewport, float& pixelRatio) override
    {
        viewport = { 0, 0, 1280, 800 };
        pixelRatio = 1;
        return true;
    }
};

const char16_t* const kTexts[] = { u"12px", u"50%", u"1.5em", u"2rem", u"10vw", u"25vh", u"1in", u"3mm", u"12pt",
    u"2.54cm", u"1pc", u"3ex", u"-4.25px", u"100", u"1.5e2", u"auto" };

// Each of `values` read into a fresh measure by `read` and converted to
// pixels, once per iteration.
template <class TValue, class TRead>
void ReadAndConvert(benchmark::State& state, std::vector<TValue>& values, TRead read)
{
    TBenchStyle style;
    const float parent = 640;
    float sum = 0;
    for (auto _ : state) {
        for (TValue& v : values) {
            TMeasure m;
            m.Init(&style);
            m.Parent = &parent;
            read(m, v);
            sum += m.AsPixels();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["values/s"]
        = benchmark::Counter(double(state.iterations()) * double(values.size()), benchmark::Counter::kIsRate);
}

void BM_ParseAsPixels(benchmark::State& state)
{
    std::vector<plat::String> texts(std::begin(kTexts), std::end(kTexts));
    ReadAndConvert(state, texts, [](TMeasure& m, const plat::String& s) { m.Parse(s); });
}
BENCHMARK(BM_ParseAsPixels);

// Value tokens without blanks, as declarations keep them.
TCSSTokens ValueTokens(plat::StringView text)
{
    TCSSTokenizer t { plat::String(text), true };
    TCSSTokens out;
    // Next is False for a blank run at the end, which is not the end yet.
    while (t.Next() || !t.Eof)
        if (t.Token.CType != ctSpace)
            out.push_back(t.Token);
    return out;
}

void BM_DecodeAsPixels(benchmark::State& state)
{
    std::vector<TCSSTokens> values;
    for (const char16_t* s : kTexts)
        values.push_back(ValueTokens(s));
    ReadAndConvert(state, values, [](TMeasure& m, TCSSTokens& tokens) {
        TCSSTokenSequence ts;
        ts.Init(tokens);
        m.Decode(ts);
    });
}
BENCHMARK(BM_DecodeAsPixels);

void BM_CalcAsPixels(benchmark::State& state)
{
    TBenchStyle style;
    const float parent = 640;
    TCSSTokens tokens = ValueTokens(u"calc((100% - 2 * 1.5em) / 3 + 4px)");
    TCSSTokenSequence ts;
    ts.Init(tokens);
    TMeasure m;
    m.Init(&style);
    m.Parent = &parent;
    m.Decode(ts);
    float sum = 0;
    for (auto _ : state)
        sum += m.AsPixels();
    benchmark::DoNotOptimize(sum);
    state.counters["values/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CalcAsPixels);

} // namespace

BENCHMARK_MAIN();

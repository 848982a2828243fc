// The words of laid-out documents of growing size, as a spell checker goes
// over them: walking every word with its character position, and replacing
// every word in turn. A word's position is the sum of what every node
// before it takes: counted afresh for each word that is a walk over the
// document per word, quadratic in the document's length.
//
// BM_WalkWords/N: GetFirstWord, GetNextWord and StartPosition over N
// paragraphs of 16 words; "time_per_word" should stay flat from 100 to
// 1,000.
// BM_ReplaceWords/N: ReplaceWord on every word of N paragraphs (each
// replacement relays the document out, which is part of the figure).

#include <benchmark/benchmark.h>

#include <memory>

#include "htmldraw/htmldraw.h"
#include "platform/text/ustring.h"
#include "qzcanvas/canvas/measurecanvas.h"

using namespace qz;

namespace {

constexpr int kWordsPerParagraph = 16;

std::unique_ptr<TQzDocument> LaidOutDocument(int Paragraphs)
{
    plat::String html = u"<html><body>";
    for (int i = 0; i < Paragraphs; ++i)
        html += u"<p>The quick brown fox jumps over the <b>lazy</b> dog and finds a needle near the river.</p>";
    html += u"</body></html>";
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzMeasureCanvas>());
    doc->Parse(html);
    doc->CalcSize(800, 600);
    return doc;
}

void BM_WalkWords(benchmark::State& State)
{
    const int n = int(State.range(0));
    auto doc = LaidOutDocument(n);
    int64_t words = 0;
    for (auto _ : State) {
        TQzWord w;
        int64_t sum = 0;
        words = 0;
        for (bool found = doc->GetFirstWord(w); found; found = doc->GetNextWord(w, false)) {
            sum += w.StartPosition();
            ++words;
        }
        benchmark::DoNotOptimize(sum);
    }
    State.counters["words"] = double(words);
    State.counters["time_per_word"] = benchmark::Counter(double(words) * double(State.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReplaceWords(benchmark::State& State)
{
    const int n = int(State.range(0));
    int64_t words = 0;
    for (auto _ : State) {
        State.PauseTiming();
        auto doc = LaidOutDocument(n);
        State.ResumeTiming();
        TQzWord w;
        words = 0;
        for (bool found = doc->GetFirstWord(w); found; found = doc->GetNextWord(w, false)) {
            if (!doc->ReplaceWord(w, w.Text() + u"s"))
                break;
            ++words;
        }
        benchmark::DoNotOptimize(words);
    }
    State.counters["words"] = double(words);
    State.counters["time_per_word"] = benchmark::Counter(double(words) * double(State.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_WalkWords)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceWords)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();

// The box pass over text: preparing 1 MB of text (splitting into runs and
// measuring them with the font) and building its line blocks, then walking
// its words (blocks per second); the same pass again over prepared text;
// the minimum and maximum content widths of a 10,000-paragraph document;
// and the line breaking of 1 MB of paragraphs at three widths.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "htmldraw/htmldraw.h"
#include "qzcanvas/canvas/measurecanvas.h"

using namespace qz;

namespace {

TQzCanvasClass Measure()
{
    return TQzCanvasClassType::Of<TQzMeasureCanvas>();
}

// Words of 1 to 12 letters in a fixed pseudo-random order.
plat::String Words(int Count, uint32_t& Seed)
{
    plat::String s;
    for (int i = 0; i < Count; ++i) {
        Seed = Seed * 1103515245u + 12345u;
        const int n = 1 + int((Seed >> 16) % 12);
        for (int k = 0; k < n; ++k)
            s += char16_t(u'a' + (Seed >> (k % 16)) % 26);
        s += (i % 17 == 16) ? u", " : u" ";
    }
    return s;
}

// Paragraphs of text with some inline formatting; about Chars characters
// of text in all.
plat::String Document(size_t Chars, int WordsPerParagraph)
{
    uint32_t seed = 7;
    plat::String html = u"<html><body>";
    size_t text = 0;
    while (text < Chars) {
        const plat::String a = Words(WordsPerParagraph / 2, seed), b = Words(WordsPerParagraph / 2, seed);
        text += a.size() + b.size() + 4;
        html += u"<p>" + a + u"<b>bold</b> " + b + u"</p>\n";
    }
    return html + u"</body></html>";
}

std::unique_ptr<TQzDocument> Parsed(const plat::String& Html)
{
    auto doc = std::make_unique<TQzDocument>(Measure());
    doc->Parse(Html);
    return doc;
}

void BoxPass(TQzDocument& Doc, float Width)
{
    if (!Doc.RootFlow)
        Doc.RootFlow = std::make_unique<TFlow>(&Doc);
    Doc.RootFlow->Reset();
    Doc.FOuterRect = { 0, 0, Width, 600 };
    Doc.CalcRects();
    Doc.CalcBoxes(Doc.RootFlow.get());
}

template <class F> void ForEachText(TQzDocument& Doc, F&& Visit)
{
    WalkBelow(&Doc, [&](TQzNode* n) {
        if (auto* t = dynamic_cast<TTextElement*>(n))
            Visit(*t);
        return TQzWalkStep::Descend;
    });
}

int64_t CountWords(TQzDocument& Doc)
{
    int64_t n = 0;
    WalkBelow(&Doc, [&](TQzNode* node) {
        auto* e = dynamic_cast<TElement*>(node);
        if (!e || e->Tag() != u"p")
            return TQzWalkStep::Descend;
        TQzWord w;
        for (bool found = e->GetFirstWord(w); found; found = e->GetNextSiblingWord(w, false))
            ++n;
        return TQzWalkStep::Skip;
    });
    return n;
}

void TextPass(benchmark::State& state, bool Prepare)
{
    const plat::String html = Document(1 << 20, 120);
    auto doc = Parsed(html);
    BoxPass(*doc, 800);
    int64_t blocks = 0, words = 0, chars = 0;
    ForEachText(*doc, [&](TTextElement& t) {
        blocks += t.LineBlocks.Count();
        chars += int64_t(t.Content().size());
    });
    for (auto _ : state) {
        if (Prepare)
            ForEachText(*doc, [](TTextElement& t) { t.TextFlags.Exclude(tfTextPrepared); });
        BoxPass(*doc, 800);
        words = CountWords(*doc);
    }
    state.counters["blocks"] = double(blocks);
    state.counters["words"] = double(words);
    state.counters["blocks/s"] = benchmark::Counter(double(blocks), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * chars * 2);
    state.SetLabel("bytes: UTF-16 text of the paragraphs");
}

void BM_PrepareAndBreakText1MB(benchmark::State& state)
{
    TextPass(state, true);
}
BENCHMARK(BM_PrepareAndBreakText1MB)->Unit(benchmark::kMillisecond);

void BM_BreakPreparedText1MB(benchmark::State& state)
{
    TextPass(state, false);
}
BENCHMARK(BM_BreakPreparedText1MB)->Unit(benchmark::kMillisecond);

// 10,000 paragraphs floated left, so that each one is sized by its
// min-content and max-content widths.
void BM_MinMaxContent10k(benchmark::State& state)
{
    uint32_t seed = 11;
    plat::String html = u"<html><head><style>p { float: left }</style></head><body>";
    for (int i = 0; i < 10000; ++i)
        html += u"<p>" + Words(8, seed) + u"<span style='display:inline-block'>" + Words(3, seed) + u"</span> "
            + Words(8, seed) + u"</p>";
    html += u"</body></html>";
    auto doc = std::make_unique<TQzDocument>(Measure());
    doc->ParseStyles(u"p { float: left }");
    doc->Parse(html);
    const bool cold = state.range(0) != 0;
    BoxPass(*doc, 800); // the text is prepared once before the timing
    double widest = 0;
    for (auto _ : state) {
        if (cold)
            ForEachText(*doc, [](TTextElement& t) { t.TextFlags.Exclude(tfTextPrepared); });
        BoxPass(*doc, 800);
        widest = 0;
        for (int i = 0; i < doc->Body()->Count(); ++i)
            if (TElement* p = ElementCast(doc->Body()->GetNode(i)))
                widest = std::max(widest, double(p->MaxContentWidth()) - double(p->MinContentWidth()));
    }
    state.counters["paragraphs/s"] = benchmark::Counter(10000, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["widest max-min"] = widest;
    state.SetLabel(cold ? "text prepared again" : "text prepared once");
}
BENCHMARK(BM_MinMaxContent10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace


namespace {

// Line breaking and placement of the paragraphs of 1 MB of text at the
// width given (lines per second, UTF-16 bytes per second); the box pass is
// done once before.
void BM_BreakLines1MB(benchmark::State& state)
{
    const float width = float(state.range(0));
    auto doc = Parsed(Document(1 << 20, 120));
    BoxPass(*doc, 800);
    std::vector<TElement*> paragraphs;
    int64_t chars = 0;
    WalkBelow(doc.get(), [&](TQzNode* n) {
        auto* e = dynamic_cast<TElement*>(n);
        if (e && e->Tag() == u"p" && e->SelfFlow) {
            paragraphs.push_back(e);
            return TQzWalkStep::Skip;
        }
        return TQzWalkStep::Descend;
    });
    ForEachText(*doc, [&](TTextElement& t) { chars += int64_t(t.Content().size()); });
    int64_t lines = 0;
    for (auto _ : state) {
        lines = 0;
        for (TElement* p : paragraphs) {
            p->InnerWidth = width;
            p->SelfFlow->CalcLines();
            lines += p->SelfFlow->LineCount();
        }
    }
    state.counters["lines"] = double(lines);
    state.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * chars * 2);
    state.SetLabel("bytes: UTF-16 text of the paragraphs");
}
BENCHMARK(BM_BreakLines1MB)->Arg(400)->Arg(800)->Arg(1600)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Painting the layout benchmark's generated page (1 MB of UTF-8 at 800 px)
// in one scene that shows all of it, onto a counting canvas: canvas text
// calls per line of text with run joining (a canvas class that lays text
// out) and without (one call a block), and the time of the paint.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "generated_document.h"
#include "htmldraw/htmldraw.h"
#include "qzcanvas/canvas/measurecanvas.h"

using namespace qz;

namespace {

constexpr size_t kBytes = 1u << 20;

class TCountingTextObject : public TQzTextObject {
public:
    void SetColor(uint32_t, int32_t, int32_t) override { }
    void SetStyle(TQzFontStyles, int32_t, int32_t, uint32_t, TCSSTextDecorationStyle) override { }
    void SetAlignment(THAlign) override { }
};

// Counts the text it is asked to draw; with Layouts its class lays text
// out (runs are joined per line).
template <bool Layouts> class TCountingCanvas : public TQzMeasureCanvas {
public:
    static inline int64_t TextCalls = 0;
    static TQzCanvasFlags GetFlags(TQzCanvasClass Self)
    {
        TQzCanvasFlags f = TQzCanvas::GetFlags(Self) - TQzCanvasFlags { TQzCanvasFlag::qcfNeedBuffer };
        if (Layouts)
            f.Include(TQzCanvasFlag::qcfSupportsTextLayouts);
        return f;
    }
    void DrawString(plat::StringView, const plat::TRectF&, TQzFont*, const TQzTextStyle&, int32_t, int32_t) override
    {
        ++TextCalls;
    }
    void DrawTextShadow(plat::StringView, const plat::TRectF&, const TQzTextStyle&, TQzFont*, float, float, float,
        uint32_t) override
    {
        ++TextCalls;
    }
    std::unique_ptr<TQzTextObject> CreateTextObject(plat::StringView, TQzFont*, const TQzTextStyle&,
        const plat::TRectF&, int32_t, int32_t) override
    {
        return std::make_unique<TCountingTextObject>();
    }
    void DrawTextObject(TQzTextObject*, const plat::TRectF&, TQzFont*) override { ++TextCalls; }
};

plat::TObject Dest;

const std::string& Page()
{
    static const std::string page = benchdoc::MakeDocument(kBytes);
    return page;
}

template <class C> std::unique_ptr<TQzDocument> LaidOut()
{
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<C>());
    doc->Parse(plat::UTF8ToString(Page()));
    doc->CalcSize(800, 600);
    return doc;
}

// The lines of every flow that hold text.
int64_t TextLines(TQzDocument& Doc)
{
    int64_t lines = 0;
    WalkBelow(&Doc, [&](TQzNode* n) {
        auto* e = dynamic_cast<TElement*>(n);
        if (!e || e->IsText() || !e->SelfFlow || !e->SelfFlow->FirstBlock)
            return TQzWalkStep::Descend;
        std::vector<bool> text(size_t(e->SelfFlow->LineCount()));
        for (TQzLineBlock* b = e->SelfFlow->FirstBlock; b; b = b->NextBlock())
            if (b->IsWordText() && b->Line >= 0 && size_t(b->Line) < text.size())
                text[size_t(b->Line)] = true;
        lines += std::count(text.begin(), text.end(), true);
        return TQzWalkStep::Descend;
    });
    return lines;
}

// A scene that shows the whole document; the text calls of that paint.
template <class C> int64_t PaintAll(TQzDocument& Doc)
{
    C::TextCalls = 0;
    Doc.NeedRepaint = true;
    const int height = int(std::max(600.0f, Doc.FOuterRect.Bottom));
    Doc.Draw(&Dest, plat::TRect { 0, 0, 800, height });
    return C::TextCalls;
}

template <class C> void BM_PaintText(benchmark::State& state)
{
    auto doc = LaidOut<C>();
    const int64_t lines = TextLines(*doc);
    int64_t calls = 0;
    for (auto _ : state)
        calls = PaintAll<C>(*doc);
    state.counters["text lines"] = double(lines);
    state.counters["text calls"] = double(calls);
    state.counters["calls/line"] = lines ? double(calls) / double(lines) : 0;
    state.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_PaintText<TCountingCanvas<true>>)->Name("PaintText/JoinedRuns")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintText<TCountingCanvas<false>>)->Name("PaintText/BlockByBlock")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

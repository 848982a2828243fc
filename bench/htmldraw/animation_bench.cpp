// One tick of the animation thread for a document with 1,000 running
// transitions (half of them numbers on their easing curve, half colours on
// premultiplied channels): the cost of TQzDocument::Animate, which the
// thread pays every 10 ms for each registered document. The goal is under
// 1 ms a tick.

#include <benchmark/benchmark.h>

#include <memory>

#include "htmlani/animationthread.h"
#include "htmldraw/htmldraw.h"
#include "qzcanvas/canvas/measurecanvas.h"

using namespace qz;

namespace {

// Ticks never come: the benchmark steps the document itself.
class TNoThread : public IQzAnimationThread {
public:
    void RegisterDoc(plat::TObject*) override { }
    void UnregisterDoc(plat::TObject*) override { }
};

// 1,000 elements, each with one transition running for a long time.
std::unique_ptr<TQzDocument> Animated()
{
    plat::String html = u"<html><body>";
    for (int i = 0; i < 1000; ++i)
        html += u"<div class='a " + plat::String(i % 2 ? u"n" : u"c") + u"'>x</div>";
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzMeasureCanvas>());
    doc->ParseStyles(u".n { transition: opacity 100000s ease } .c { transition: color 100000s linear }"
                     u" .a { opacity: 1; color: #000000 } .b { opacity: 0; color: #ff8040 }");
    doc->Parse(html + u"</body></html>");
    WalkBelow(doc.get(), [](TQzNode* n) {
        if (TElement* e = ElementCast(n); e && e->Tag() == u"div")
            e->SetStyleClass(e->StyleClass() == u"a n" ? plat::String(u"b n") : plat::String(u"b c"));
        return TQzWalkStep::Descend;
    });
    doc->RecalcStyles();
    return doc;
}

void BM_AnimationTick1000Transitions(benchmark::State& State)
{
    TNoThread none;
    const TAnimationThreadOverride use(&none);
    auto doc = Animated();
    if (doc->AnimationCount() != 1000)
        State.SkipWithError("the page did not start 1,000 transitions");
    for (auto _ : State)
        doc->Animate(10);
    // All still running at the end.
    State.counters["transitions"] = double(doc->AnimationCount());
}
// A fixed number of ticks (50 s of animation time), far from the end of
// the transitions, so every tick moves all 1,000.
BENCHMARK(BM_AnimationTick1000Transitions)->Unit(benchmark::kMicrosecond)->Iterations(5000);

} // namespace

BENCHMARK_MAIN();

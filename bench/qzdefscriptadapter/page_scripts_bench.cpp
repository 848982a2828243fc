// A page of 1,000 elements, each with an onclick handler, and a script that
// counts the clicks: the time to parse the page and compile its script, to
// compile the 1,000 handler texts, and of one dispatched click (the adapter
// compiles a handler text at its first dispatch only, so after the first
// round over the elements a click runs without compiling).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "htmldraw/htmldraw.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzdefscriptadapter/qzdefscriptadapter.h"

using namespace qz;

namespace {

constexpr int Elements = 1000;

plat::String Page()
{
    plat::String html = u"<html><head><script type='text/zeradidez'>var clicks: integer; last: string;\n"
                        u"procedure count(id: string); begin clicks := clicks + 1; last := id end;\n"
                        u"begin clicks := 0 end</script></head><body>";
    for (int i = 0; i < Elements; ++i) {
        const plat::String n = plat::IntToStr(i);
        html += u"<div id=e" + n + u" onclick=\"count('e" + n + u"')\">item " + n + u"</div>";
    }
    return html + u"</body></html>";
}

std::unique_ptr<TQzDocument> NewDocument()
{
    return std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzMeasureCanvas>());
}

void BM_ParseAndCompilePage(benchmark::State& state)
{
    QzDefScriptAdapterEnsureStarted();
    const plat::String html = Page();
    for (auto _ : state) {
        auto doc = NewDocument();
        doc->Parse(html);
        benchmark::DoNotOptimize(doc.get());
    }
    state.counters["elements/s"]
        = benchmark::Counter(double(Elements) * double(state.iterations()), benchmark::Counter::kIsRate);
}

std::vector<TElement*> Handlers(TQzDocument& Doc)
{
    std::vector<TElement*> targets;
    WalkBelow(&Doc, [&](TQzNode* n) {
        if (auto* e = dynamic_cast<TElement*>(n); e && e->HasAttribute(u"onclick"))
            targets.push_back(e);
        return TQzWalkStep::Descend;
    });
    return targets;
}

// The 1,000 handler texts compiled into functions of the page's parser.
void BM_CompileHandlers(benchmark::State& state)
{
    QzDefScriptAdapterEnsureStarted();
    auto doc = NewDocument();
    doc->Parse(Page());
    auto* adapter = dynamic_cast<TQzDefScriptAdapter*>(doc->ScriptAdapter());
    std::vector<plat::String> texts;
    for (TElement* e : Handlers(*doc))
        texts.push_back(e->GetAttribute(u"onclick"));
    for (auto _ : state)
        for (const plat::String& t : texts) {
            std::unique_ptr<TScriptFunc> f(adapter->SP()->CreateAnonymousFunction(t, false, u""));
            benchmark::DoNotOptimize(f.get());
        }
    state.counters["handlers/s"]
        = benchmark::Counter(double(texts.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DispatchClick(benchmark::State& state)
{
    QzDefScriptAdapterEnsureStarted();
    auto doc = NewDocument();
    doc->Parse(Page());
    doc->ScriptAdapter()->OnLoad(doc.get());
    const std::vector<TElement*> targets = Handlers(*doc);
    size_t i = 0;
    for (auto _ : state) {
        doc->Event->Stopped = false;
        doc->DoOnClick(targets[i++ % targets.size()], plat::TShiftState { plat::ssLeft });
        doc->DispatchElementEvents();
    }
    state.counters["events/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    auto* adapter = dynamic_cast<TQzDefScriptAdapter*>(doc->ScriptAdapter());
    if (!adapter || adapter->SP()->GetVar(u"clicks").AsInteger() != int(state.iterations()))
        state.SkipWithError("the handlers did not all run");
}

} // namespace

BENCHMARK(BM_ParseAndCompilePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileHandlers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DispatchClick)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

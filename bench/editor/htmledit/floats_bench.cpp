// Typing beside floats (and, to compare, on the same page without them) on pages of 10,000, 20,000 and 40,000 paragraphs:
// every tenth paragraph has a left float beside it, and the text typed
// into a paragraph in the middle of the page wraps it to new lines (its
// lines are shorter beside the float). A line added to a paragraph moves
// what follows, which must not cost more on a longer page. The same
// typing into a paragraph halfway between two floats has none beside it,
// only floats below to move.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "editorhost.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/htmledit.h"
#include "platform/host/headless.h"

namespace {

using namespace qz;

std::string FloatPage(int Paragraphs, bool Floats)
{
    std::string html = "<html><body>";
    for (int i = 0; i < Paragraphs; ++i) {
        if (Floats && i % 10 == 0)
            html += "<div style=\"float: left; width: 240px; height: 120px; margin: 4px\">box " + std::to_string(i)
                + "</div>";
        html += "<p>Paragraph " + std::to_string(i)
            + " holds a few words of text that wrap beside the float on its left.</p>";
    }
    return html + "</body></html>";
}

struct TFloatPage : qzbench::TEditorHost {
    TTextElement* Text = nullptr;
    TFloatPage(int Paragraphs, bool Floats, int After)
        : TEditorHost(plat::UTF8ToString(FloatPage(Paragraphs, Floats)))
    {
        // The paragraph After paragraphs after the middle float.
        int seen = 0;
        for (TElement* e = Ed->Document(); e; e = e->NextElement())
            if (e->Tag() == u"p" && ++seen == Paragraphs / 2 + 1 + After) {
                Text = static_cast<TTextElement*>(ElementCast(e->GetNode(0)));
                break;
            }
        if (!Text)
            throw plat::Exception(u"The page holds no paragraph");
        static_cast<plat::THeadlessWindow*>(Ed->Window())->Update();
    }
};

TFloatPage& Page(int Paragraphs, bool Floats, int After)
{
    // Kept to the end of the process, as the other editor benchmarks do.
    static auto* pages = new std::map<std::tuple<int, bool, int>, std::unique_ptr<TFloatPage>>;
    auto& p = (*pages)[{ Paragraphs, Floats, After }];
    if (!p)
        p = std::make_unique<TFloatPage>(Paragraphs, Floats, After);
    return *p;
}

// Sixty characters typed at the paragraph's end, each to its painted
// frame: they add about two lines beside the float. The undo that takes
// them away again is not timed.
void Typing(benchmark::State& State, TFloatPage& p)
{
    auto& win = static_cast<plat::THeadlessWindow&>(*p.Ed->Window());
    int keys = 0;
    for (auto _ : State) {
        State.PauseTiming();
        p.Ed->CarettoElement(p.Text, p.Text->LastChar() + 1, true, false);
        win.Update();
        State.ResumeTiming();
        for (int i = 0; i < 60; ++i) {
            win.KeyPress(i % 7 == 6 ? u' ' : u'w');
            win.Update();
        }
        keys += 60;
        State.PauseTiming();
        p.Ed->Undo();
        win.Update();
        State.ResumeTiming();
    }
    State.counters["per_key_ms"] = benchmark::Counter(double(keys), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["partial"] = double(p.Ed->Document()->PartialLayouts);
}

void BM_TypingBesideFloat(benchmark::State& State)
{
    Typing(State, Page(int(State.range(0)), State.range(1) != 0, 0));
}
// Second argument 1: with the floats; 0: the same page without them.
BENCHMARK(BM_TypingBesideFloat)
    ->ArgsProduct({ { 10000, 20000, 40000 }, { 1, 0 } })
    ->Unit(benchmark::kMillisecond);

// Five paragraphs after the middle float, past its end, five before the
// next one.
void BM_TypingBetweenFloats(benchmark::State& State)
{
    Typing(State, Page(int(State.range(0)), true, 5));
}
BENCHMARK(BM_TypingBetweenFloats)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

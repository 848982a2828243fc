// The equation editor: a keystroke in a formula of N tokens (the undo
// snapshot, the edit, the layout and the paint of the control), the undo
// snapshot alone at 500, 1000 and 2000 tokens, and opening the editor on
// a formula of an HTML editor's page (made, laid out, painted) and ending
// the edit.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "htmlani/animationthread.h"
#include "htmledit/htmledit.h"
#include "platform/host/headless.h"
#include "qzcanvasdx/dxunit.h"
#include "qzmatheditor/qzmatheditor.h"

using namespace qz;

namespace {

// Five tokens: x, 2, a, b and +.
constexpr const char* kUnit = "<msup><mi>x</mi><mn>2</mn></msup><mfrac><mi>a</mi><msqrt><mi>b</mi></msqrt></mfrac><mo>+</mo>";

// Tokens is rounded down to whole units of five, and the closing z comes on top: 500 gives 100
// units in ten inner rows, 501 tokens in all. Below 5 only the z is left, still well formed.
std::string Formula(int Tokens)
{
    std::string s = "<math><mrow>";
    const int units = Tokens / 5;
    for (int i = 0; i < units; ++i) {
        if (i % 10 == 0)
            s += "<mrow>";
        s += kUnit;
        // The second test closes a last row that is not full: 60 tokens make 12 units, so the
        // second row closes at i = 11.
        if (i % 10 == 9 || i == units - 1)
            s += "</mrow>";
    }
    return s + "</mrow><mi>z</mi></math>";
}

// Members are destroyed in reverse order, so the editor goes before its parent form, and both
// before the host they were made on.
struct TEditorHost {
    plat::THeadlessHost Host;
    std::unique_ptr<plat::IHostWindow> Form;
    std::unique_ptr<TQzMathEditor> Ed;
    explicit TEditorHost(int Tokens)
    {
        QzCanvasDXEnsureStarted();
        Form = Host.CreateWindow(nullptr, 1200, 300);
        Ed = std::make_unique<TQzMathEditor>(&Host);
        Ed->SetBounds(0, 0, 1200, 300);
        Ed->SetParent(Form.get());
        Ed->SetMathML(plat::UTF8ToString(Formula(Tokens)));
        Host.ProcessMessages();
        Ed->CaretLineEnd();
    }
};

// Nothing takes the inserted characters out again, so N is the size at the start of the run, not
// at each keystroke.
void BM_Keystroke(benchmark::State& state)
{
    TEditorHost h(int(state.range(0)));
    for (auto _ : state) {
        h.Ed->InsertChar(u'a');
        h.Ed->Repaint();
    }
}

void BM_Snapshot(benchmark::State& state)
{
    TEditorHost h(int(state.range(0)));
    for (auto _ : state)
        h.Ed->PushState(true);
    // The rate counts N tokens for each snapshot and leaves out the closing z.
    state.counters["tokens/s"]
        = benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
}

class TStillAnimationThread : public TBaseAnimationThread {
protected:
    bool AnimateDocument(plat::TObject*, int, bool&) override { return false; }
    void RepaintDocument(plat::TObject*) override { }
};

void BM_OpenOnFormula(benchmark::State& state)
{
    QzCanvasDXEnsureStarted();
    QzHtmlPanelEnsureStarted();
    QzMathEditorEnsureStarted();
    plat::THeadlessHost host;
    TStillAnimationThread thread;
    // Declared after the thread it points to, so it is destroyed while that thread still exists.
    TAnimationThreadOverride use { &thread };
    auto form = host.CreateWindow(nullptr, 1000, 600);
    THtmlEditor ed(&host);
    ed.SetBounds(1000, 600);
    ed.HTML().SetText(u"<p>a " + plat::UTF8ToString(Formula(int(state.range(0)))) + u" b</p>");
    ed.SetParent(form.get());
    host.ProcessMessages();
    TElement* math = nullptr;
    for (TElement* e = ed.Document()->Body(); e; e = e->NextElement())
        if (e->Tag() == u"math")
            math = e;
    if (!math) {
        state.SkipWithError("no formula");
        // Leaves before the timing loop, which would otherwise open the editor on a null element.
        return;
    }
    for (auto _ : state) {
        ed.ShowMathEditor(math);
        if (TQzMathEditor* m = AsMathEditor(ed.MathEditor()))
            m->Repaint();
        // Ending the edit is kept out of the measured time, yet has to happen so that each round
        // opens the editor anew.
        state.PauseTiming();
        ed.FinalizeEditing();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_Keystroke)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Snapshot)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);
// The extra size of 50 is ten units, a single inner row.
BENCHMARK(BM_OpenOnFormula)->Arg(50)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

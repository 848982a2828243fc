// A colour list opened over one selected word, a colour previewed and the
// list closed again (the preview taken back) on the project's generated
// pages of 1, 2 and 4 MB: what the snapshots of the word's block and of
// the whole page cost; the same over three paragraphs.

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

#include "../htmledit/editorhost.h"
#include "generated_document.h"
#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/htmledit.h"
#include "htmlpanel/floatwindow.h"
#include "platform/host/headless.h"
#include "qzeditcontext/qzeditcontext.h"

namespace {

using namespace qz;

// The panel's shared parts are started before the editor is made.
struct TStarted {
    TStarted() { QzHtmlPanelEnsureStarted(); }
};

struct TPage : TStarted, qzbench::TEditorHost {
    std::unique_ptr<TQzEditContextPanel> Bar;
    TElement* Word = nullptr;
    // A restore parses the word's block anew: the word is found again by
    // its path each time.
    std::vector<int> WordPath;
    // A text of the second paragraph after the word's, for a selection
    // over three paragraphs.
    std::vector<int> FarPath;

    explicit TPage(size_t Bytes)
        : TEditorHost(plat::UTF8ToString(benchdoc::MakeDocument(Bytes)))
    {
        Word = MiddleParagraphText();
        if (Word)
            WordPath = QzNodePath(Word);
        int paragraphs = 0;
        for (TElement* e = Word; e && FarPath.empty(); e = e->NextElement())
            if (e->Tag() == u"p" && ++paragraphs == 2)
                for (TElement* t = e->NextElement(); t && t->HasAsParent(e); t = t->NextElement())
                    if (t->IsText() && !t->IsLineBreak()) {
                        FarPath = QzNodePath(t);
                        break;
                    }
        Bar = std::make_unique<TQzEditContextPanel>(Ed.get(), nullptr, &Host);
        Bar->Add(ItemClass<TQzEditContextTextColor>());
        Bar->Show(10, 10);
    }
    void Select(bool Far = false)
    {
        Word = QzElementAtPath(*Ed->Document(), WordPath);
        TElement* end = Far ? QzElementAtPath(*Ed->Document(), FarPath) : Word;
        TDocSelection& sel = *Ed->Selection();
        Ed->CarettoElement(Word, 1, true, false);
        sel.SetStartElement(Word);
        sel.StartPos = 1;
        sel.SetEndElement(end);
        sel.EndPos = 4;
    }
    TElement* ById(TQzEditContextPanel& P, const plat::String& Id)
    {
        for (TElement* e = P.Document(); e; e = e->NextElement())
            if (e->GetAttribute(u"id") == Id)
                return e;
        return nullptr;
    }
};

TPage& Page(int MB)
{
    // Kept to the end: pages freed at exit would go after the panel
    // library's own statics.
    static auto& pages = *new std::map<int, std::unique_ptr<TPage>>;
    auto& p = pages[MB];
    if (!p)
        p = std::make_unique<TPage>(size_t(MB) << 20);
    return *p;
}

void PreviewAndTakeBack(benchmark::State& State, bool Far)
{
    TPage& p = Page(int(State.range(0)));
    if (!p.Word || (Far && p.FarPath.empty())) {
        State.SkipWithError("the page has no paragraph text");
        return;
    }
    // Each phase's own time, in ms per iteration.
    using TClock = std::chrono::steady_clock;
    double open = 0, hover = 0, restore = 0;
    const auto ms = [](TClock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); };
    for (auto _ : State) {
        State.PauseTiming();
        p.Select(Far);
        State.ResumeTiming();
        const TClock::time_point t0 = TClock::now();
        TElement* button = p.ById(*p.Bar, u"textcolor");
        p.Bar->OnElementClick(button, plat::mbLeft, {});
        TQzEditContextPanel& list = *p.Bar->GetItem(0)->Submenu();
        const TClock::time_point t1 = TClock::now();
        list.OnElementEnter(p.ById(list, u"c"));
        const TClock::time_point t2 = TClock::now();
        p.Bar->OnElementClick(button, plat::mbLeft, {});
        const TClock::time_point t3 = TClock::now();
        open += ms(t1 - t0);
        hover += ms(t2 - t1);
        restore += ms(t3 - t2);
    }
    State.counters["open_ms"] = benchmark::Counter(open, benchmark::Counter::kAvgIterations);
    State.counters["hover_ms"] = benchmark::Counter(hover, benchmark::Counter::kAvgIterations);
    State.counters["restore_ms"] = benchmark::Counter(restore, benchmark::Counter::kAvgIterations);
}
void BM_PreviewAndTakeBack(benchmark::State& State)
{
    PreviewAndTakeBack(State, false);
}
BENCHMARK(BM_PreviewAndTakeBack)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
// The selection from the word over three paragraphs.
void BM_PreviewAndTakeBackOverParagraphs(benchmark::State& State)
{
    PreviewAndTakeBack(State, true);
}
BENCHMARK(BM_PreviewAndTakeBackOverParagraphs)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

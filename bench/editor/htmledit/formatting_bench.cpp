// Bold over a selection of words on the project's generated page: 10,000
// words on the 1, 2 and 4 MB pages, and 2,500, 5,000 and 10,000 words on
// the 4 MB page. Each run is undone untimed.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "editorhost.h"
#include "generated_document.h"
#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/htmledit.h"
#include "platform/host/headless.h"

namespace {

using namespace qz;

struct TPage : qzbench::TEditorHost {
    explicit TPage(size_t Bytes)
        : TEditorHost(plat::UTF8ToString(benchdoc::MakeDocument(Bytes)))
    {
    }
    // Selects Words words of plain paragraph text from the middle of the
    // page on; false when the page has fewer.
    bool SelectWords(int64_t Words)
    {
        TDocSelection& sel = *Ed->Selection();
        sel.Clear();
        TElement* mid = MiddleParagraphText();
        if (!mid)
            return false;
        int64_t words = 0;
        for (TElement* e = mid; e; e = e->NextElement()) {
            if (!e->IsText() || e->IsLineBreak())
                continue;
            const plat::String& s = static_cast<TTextElement*>(e)->Content();
            for (size_t k = 0; k < s.size(); ++k)
                if (s[k] != u' ' && (k == 0 || s[k - 1] == u' '))
                    ++words;
            if (words >= Words) {
                Ed->CarettoElement(mid, 1, true, false);
                sel.SetStartElement(mid);
                sel.StartPos = 1;
                sel.SetEndElement(e);
                sel.EndPos = int32_t(s.size()) + 1;
                return true;
            }
        }
        return false;
    }
};

TPage& Page(int MB)
{
    // Kept to the end of the process, as the editor benchmark's pages: a
    // destruction at its exit hung it.
    static auto* pages = new std::map<int, std::unique_ptr<TPage>>;
    auto& p = (*pages)[MB];
    if (!p)
        p = std::make_unique<TPage>(size_t(MB) << 20);
    return *p;
}

void Bold(benchmark::State& State, int MB, int64_t Words)
{
    TPage& p = Page(MB);
    for (auto _ : State) {
        State.PauseTiming();
        if (!p.SelectWords(Words)) {
            State.SkipWithError("the page has too few words");
            break;
        }
        p.Ed->TextStyle.fBold = false;
        State.ResumeTiming();
        p.Ed->TextStyle.SetBold(true);
        State.PauseTiming();
        p.Ed->Undo();
        State.ResumeTiming();
    }
}

void BM_Bold10000WordsOnPage(benchmark::State& State)
{
    Bold(State, int(State.range(0)), 10000);
}
BENCHMARK(BM_Bold10000WordsOnPage)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_BoldWordsOn4MB(benchmark::State& State)
{
    Bold(State, 4, State.range(0));
}
BENCHMARK(BM_BoldWordsOn4MB)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Bold over a selection of words on the project's generated page: 10,000
// words on the 1, 2 and 4 MB pages, and 2,500, 5,000 and 10,000 words on
// the 4 MB page. Each run is undone untimed; the undo of the bold over
// 10,000 words is timed on its own, the bold untimed.
//
// "partial" is the share of runs the document laid out only where the
// edit was; the first run that fell back to a whole layout prints the
// check that refused it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "editorhost.h"
#include "generated_document.h"
#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/layout/partialrefusals.h"
#include "htmledit/htmledit.h"
#include "platform/host/headless.h"

namespace {

using namespace qz;

struct TPage : qzbench::TEditorHost {
    explicit TPage(size_t Bytes)
        : TEditorHost(plat::UTF8ToString(benchdoc::MakeDocument(Bytes)))
    {
    }
    // Selects Words words (or a few more, to a paragraph's text) from the
    // middle of the page on; false when the page has fewer.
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
            // Ended in a paragraph: an end in a table cell selects cells,
            // which take the bold as their CSS.
            if (words >= Words && e->Parent()->Tag() == u"p") {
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

// Runs the timed step Step, counting those laid out in part.
struct TPartialCount {
    TQzDocument& Doc;
    const char* What;
    int MB;
    int64_t Runs = 0, Partial = 0;
    bool Told = false;

    template <typename F> void Time(F&& Step)
    {
        const uint64_t before = Doc.PartialLayouts;
        Step();
        ++Runs;
        if (Doc.PartialLayouts != before)
            ++Partial;
        else if (!Told) {
            Told = true;
            std::fprintf(stderr, "%s on %d MB laid out whole", What, MB);
            qzbench::PrintRefusals();
        }
    }
    double Share() const { return Runs ? double(Partial) / double(Runs) : 0; }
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
    TPartialCount count { *p.Ed->Document(), "bold", MB };
    for (auto _ : State) {
        State.PauseTiming();
        if (!p.SelectWords(Words)) {
            State.SkipWithError("the page has too few words");
            break;
        }
        p.Ed->TextStyle.fBold = false;
        State.ResumeTiming();
        count.Time([&] { p.Ed->TextStyle.SetBold(true); });
        State.PauseTiming();
        p.Ed->Undo();
        State.ResumeTiming();
    }
    State.counters["partial"] = count.Share();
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

void BM_UndoBold10000WordsOnPage(benchmark::State& State)
{
    const int mb = int(State.range(0));
    TPage& p = Page(mb);
    TPartialCount count { *p.Ed->Document(), "undo", mb };
    for (auto _ : State) {
        State.PauseTiming();
        if (!p.SelectWords(10000)) {
            State.SkipWithError("the page has too few words");
            break;
        }
        p.Ed->TextStyle.fBold = false;
        p.Ed->TextStyle.SetBold(true);
        State.ResumeTiming();
        count.Time([&] { p.Ed->Undo(); });
    }
    State.counters["partial"] = count.Share();
}
BENCHMARK(BM_UndoBold10000WordsOnPage)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

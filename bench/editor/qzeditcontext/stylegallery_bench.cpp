// The text-style gallery over the caret on a page of the project's
// generated document (1 MB), with a style book of 10, 20 and 40 entries
// (the ten defaults and added inline styles): its markup alone, where one
// sample per entry is styled in a scratch page carrying the page's sheets,
// and the whole opening (the snapshots of the preview, the markup, the
// gallery's layout).

#include <benchmark/benchmark.h>

#include <memory>

#include "../htmledit/editorhost.h"
#include "generated_document.h"
#include "htmlpanel/floatwindow.h"
#include "qzeditcontext/qzeditcontext.h"

namespace {

using namespace qz;

struct TStarted {
    TStarted() { QzHtmlPanelEnsureStarted(); }
};

struct TPage : TStarted, qzbench::TEditorHost {
    std::unique_ptr<TQzEditContextPanel> Bar;
    TElement* Button = nullptr;

    TPage()
        : TEditorHost(plat::UTF8ToString(benchdoc::MakeDocument(size_t(1) << 20)))
    {
        if (TElement* word = MiddleParagraphText())
            Ed->CarettoElement(word, 1, true, false);
        Bar = std::make_unique<TQzEditContextPanel>(Ed.get(), nullptr, &Host);
        Bar->Add(ItemClass<TQzEditContextTextStyle>());
        Bar->Show(10, 10);
        for (TElement* e = Bar->Document(); e; e = e->NextElement())
            if (e->GetAttribute(u"id") == u"textstyle")
                Button = e;
    }
};

TPage& Page()
{
    static TPage page;
    return page;
}

// The book only grows, and the sizes run in ascending order.
void GrowBook(int Count)
{
    TQzStyleBook& book = QzStyleBook();
    for (int i = book.Count(); i < Count; ++i)
        book.Add(u"Style " + plat::IntToStr(i), u"", u"",
            u"color: #" + plat::IntToHex(0x102030 * i % 0xFFFFFF, 6) + u"; font-weight: bold;", false);
}

void BM_StyleGalleryRender(benchmark::State& State)
{
    TPage& p = Page();
    GrowBook(int(State.range(0)));
    TQzEditContextPanel list(p.Ed.get(), nullptr, &p.Host);
    list.Add(ItemClass<TQzEditContextStyleList>());
    for (auto _ : State)
        benchmark::DoNotOptimize(list.Render(u""));
}
BENCHMARK(BM_StyleGalleryRender)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_StyleGalleryOpen(benchmark::State& State)
{
    TPage& p = Page();
    GrowBook(int(State.range(0)));
    if (!p.Button || !p.Ed->Current()) {
        State.SkipWithError("no toolbar button or no caret");
        return;
    }
    for (auto _ : State) {
        p.Bar->OnElementClick(p.Button, plat::mbLeft, {});
        State.PauseTiming();
        p.Bar->OnElementClick(p.Button, plat::mbLeft, {});
        State.ResumeTiming();
    }
}
BENCHMARK(BM_StyleGalleryOpen)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

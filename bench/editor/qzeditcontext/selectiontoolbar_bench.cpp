// A word of the page's first paragraph selected by the mouse, from the
// mouse-up to the selection toolbar painted in its window, on the
// project's generated pages of 1, 2 and 4 MB.

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

#include "../htmledit/editorhost.h"
#include "generated_document.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/htmledit.h"
#include "htmlpanel/floatwindow.h"
#include "platform/host/headless.h"
#include "qzeditcontext/qzeditcontext.h"

namespace {

using namespace qz;

// The panel's and the toolbar items' shared parts are started before the
// editor is made.
struct TStarted {
    TStarted()
    {
        QzHtmlPanelEnsureStarted();
        QzEditContextEnsureStarted();
    }
};

struct TPage : TStarted, qzbench::TEditorHost {
    explicit TPage(size_t Bytes)
        : TEditorHost(plat::UTF8ToString(benchdoc::MakeDocument(Bytes)))
    {
    }
    plat::THeadlessWindow& Win() { return static_cast<plat::THeadlessWindow&>(*Ed->Window()); }
    // The first block of a paragraph's text in the view.
    TQzLineBlock* WordBlock()
    {
        for (TElement* e = Ed->Document(); e; e = e->NextElement())
            if (e->IsText() && !e->IsLineBreak() && e->Parent()->Tag() == u"p")
                if (auto* t = static_cast<TTextElement*>(e); t->LineBlocks.Count() > 0)
                    return t->LineBlocks[0];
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

void BM_MouseUpToToolbarPainted(benchmark::State& State)
{
    TPage& p = Page(int(State.range(0)));
    TQzLineBlock* b = p.WordBlock();
    if (!b) {
        State.SkipWithError("the page has no paragraph text in view");
        return;
    }
    const plat::TRectF r = b->RealRect();
    const int y = int((r.Top + r.Bottom) / 2), x0 = int(r.Left) + 1, x1 = int(r.Right) - 1;
    using TClock = std::chrono::steady_clock;
    for (auto _ : State) {
        p.Win().Click(x0, y);
        p.Host.ProcessMessages();
        p.Win().MouseDown(plat::mbLeft, {}, x0, y);
        p.Win().MouseMove({ plat::ssLeft }, x1, y);
        const TClock::time_point t0 = TClock::now();
        p.Win().MouseUp(plat::mbLeft, {}, x1, y);
        p.Host.ProcessMessages();
        const TClock::time_point t1 = TClock::now();
        TQzEditContextPanel* bar = p.Ed->Toolbars() ? p.Ed->Toolbars()->SelectionToolbar() : nullptr;
        if (!bar || !bar->Showing()) {
            State.SkipWithError("the mouse-up showed no selection toolbar");
            return;
        }
        State.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        p.Ed->HideAllToolbars();
        p.Host.ProcessMessages();
    }
}
BENCHMARK(BM_MouseUpToToolbarPainted)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

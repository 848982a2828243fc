// The character map's table of a font generated and laid out on a panel of
// the dialog's size (DejaVu Sans, about 6,000 characters, beside the box
// font's 1,000), its text alone, a click on a cell of the laid-out table
// and a move of the pointer onto another, and the font combo loaded with
// every installed family.

#include <benchmark/benchmark.h>

#include <memory>

#include "../htmledit/editorhost.h"
#include "htmledit/editcombo.h"
#include "qz_test_data.h"
#include "qzeditactions/qzeditactions.h"

namespace {

using namespace qz;

const plat::String& Family(int Which)
{
    static const plat::String box = [] {
        plat::TFontService::Default().AddFontFile(u"Bench Box", plat::U(QZ_TEST_DATA) + u"/fonts/QzBox.ttf");
        return plat::String(u"Bench Box");
    }();
    static const plat::String sans = u"DejaVu Sans";
    return Which ? sans : box;
}

struct TMapHost : qzbench::TEditorHost {
    TQzPanel Map { &Host };
    TMapHost()
        : TEditorHost(u"<p></p>")
    {
        Map.SetVerticalScrollBar(qsbAlways);
        Map.SetStyles(TQzCharMap::MapStyles());
        Map.SetBounds(900, 600);
        Map.SetParent(Form.get());
    }
};

void BM_CharMapGenerateAndLayout(benchmark::State& State)
{
    static TMapHost host;
    const plat::String& family = Family(int(State.range(0)));
    TQzCharMap map;
    size_t cells = 0;
    for (auto _ : State) {
        const plat::String html = map.GenerateMapHTML(family);
        host.Map.HTML().SetText(html);
        // As the dialog does: lay out again unless the panel's layout of
        // the new text stands.
        if (State.range(1) && !host.Map.Doc()->LayoutStands())
            host.Map.Doc()->Recalc();
        cells = 0;
        for (size_t at = html.find(u"<td"); at != plat::String::npos; at = html.find(u"<td", at + 3))
            ++cells;
    }
    State.SetLabel(plat::StringToUTF8(family));
    State.counters["cells"] = double(cells);
}
// Second argument 0: the panel's own layout of a new text only, without
// the dialog's check for a second pass.
BENCHMARK(BM_CharMapGenerateAndLayout)->Args({ 0, 1 })->Args({ 1, 1 })->Args({ 1, 0 })->Unit(benchmark::kMillisecond);

// The map's window holding the laid-out DejaVu Sans table.
TMapHost& DejaVuMap()
{
    static TMapHost host;
    TQzCharMap map;
    host.Map.HTML().SetText(map.GenerateMapHTML(Family(1)));
    host.Map.Doc()->Recalc();
    return host;
}

// A click on a cell of the laid-out DejaVu Sans table, alternating between
// the first two cells so that every click moves the hover: what passes
// between the button's release and the chosen character's preview.
void BM_CharMapClick(benchmark::State& State)
{
    TMapHost& host = DejaVuMap();
    int clicks = 0;
    host.Map.OnElementClick = [&](TElement*) { ++clicks; };
    auto& win = static_cast<plat::THeadlessWindow&>(*host.Map.Window());
    win.Update();
    int x = 27;
    for (auto _ : State) {
        x = x == 27 ? 62 : 27;
        win.MouseMove({}, x, 22);
        win.MouseDown(plat::mbLeft, {}, x, 22);
        win.MouseUp(plat::mbLeft, {}, x, 22);
    }
    if (clicks == 0)
        State.SkipWithError("no cell was clicked");
}
BENCHMARK(BM_CharMapClick)->Unit(benchmark::kMillisecond);

// The pointer moved from one cell of the laid-out DejaVu Sans table to the
// next, without a click: what passes before the new cell's tooltip shows.
void BM_CharMapHover(benchmark::State& State)
{
    TMapHost& host = DejaVuMap();
    auto& win = static_cast<plat::THeadlessWindow&>(*host.Map.Window());
    win.Update();
    int x = 27;
    for (auto _ : State) {
        x = x == 27 ? 62 : 27;
        win.MouseMove({}, x, 22);
        win.Update();
    }
}
BENCHMARK(BM_CharMapHover)->Unit(benchmark::kMillisecond);

void BM_CharMapText(benchmark::State& State)
{
    const plat::String& family = Family(int(State.range(0)));
    TQzCharMap map;
    for (auto _ : State)
        benchmark::DoNotOptimize(map.GenerateMapHTML(family));
    State.SetLabel(plat::StringToUTF8(family));
}
BENCHMARK(BM_CharMapText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FontComboLoadFonts(benchmark::State& State)
{
    static qzbench::TEditorHost host(u"<p></p>");
    TQzFontCombo combo(&host.Host);
    combo.SetBounds(0, 0, 200, 22);
    combo.SetParent(host.Form.get());
    for (auto _ : State)
        combo.LoadFonts();
    State.counters["entries"] = double(combo.Count());
}
BENCHMARK(BM_FontComboLoadFonts)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

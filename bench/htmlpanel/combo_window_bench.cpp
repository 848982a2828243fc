// An HTML combo's drop-down on a real display (run under Xvfb): from the
// call that drops it down to the toolkit's first draw of the list window
// (the popup mapped, the grab taken, our back buffer on the screen).

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <chrono>

#include "htmlpanel/htmlpanel.h"
#include "platform/host/gtk/gtkhost.h"

using namespace qz;

namespace {

plat::IWindowHost* Host()
{
    // Starting the panel library shares this one-time initialiser, so it happens once, before any
    // combo is made.
    static std::unique_ptr<plat::IWindowHost> h = [] {
        std::unique_ptr<plat::IWindowHost> r;
        try {
            QzHtmlPanelEnsureStarted();
            r = plat::CreateGtkHost();
        } catch (...) {
        }
        return r;
    }();
    return h.get();
}

// Sleeps 200 microseconds only when there was nothing to process. Done is asked once more after
// the loop, so a condition met in the last pass still counts.
bool PumpUntil(const std::function<bool()>& Done, int Ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    while (!Done() && std::chrono::steady_clock::now() < end)
        if (!Host()->ProcessMessages())
            g_usleep(200);
    return Done();
}

void ColorComboShowToFirstDraw(benchmark::State& State)
{
    if (!Host()) {
        State.SkipWithError("no display");
        return;
    }
    auto form = Host()->CreateWindow(nullptr, 400, 300);
    form->SetVisible(true);
    TQzColorCombo combo(Host());
    combo.SetBounds(20, 20, combo.Width(), combo.Height());
    combo.SetParent(form.get());
    // Waits for the combo itself to be mapped, so that showing the form isn't counted in the first
    // drop-down.
    PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(*combo.Window())) != 0; }, 3000);
    for (auto _ : State) {
        bool drawn = false;
        const auto t0 = std::chrono::steady_clock::now();
        combo.DropDown();
        GtkWidget* layout = plat::GtkLayoutOf(*combo.ListWindow());
        // Connected after DropDown, when the list window can be asked for, and run after the
        // widget's ordinary draw handlers. It holds the address of this iteration's flag, hence
        // the disconnect below.
        const gulong id = g_signal_connect_after(layout, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer d) -> gboolean {
            *static_cast<bool*>(d) = true;
            // FALSE lets the draw signal go on to other handlers.
            return FALSE;
        }), &drawn);
        if (!PumpUntil([&] { return drawn; }, 2000)) {
            State.SkipWithError("the list was not drawn");
            break;
        }
        State.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        g_signal_handler_disconnect(layout, id);
        combo.CloseUp(false);
        // The condition is never true, so this pumps for the full 20 ms and lets the closing be
        // handled before the next drop-down. Manual time keeps it out of the figure.
        PumpUntil([] { return false; }, 20);
    }
}
BENCHMARK(ColorComboShowToFirstDraw)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// qzview: opens an HTML file or URL in a panel window.
//
//     qzview [-w WIDTH] [-h HEIGHT] FILE|URL
//     qzview [-w WIDTH] [-h HEIGHT] [--scroll Y] --png OUT.png FILE|URL
//     qzview --first-paint FILE|URL
//
// --png renders the page as the window would show it, without a display.
// --first-paint opens the window, prints the time from start to the first
// frame shown (wall and processor), when the file was loaded, the layout
// and style passes made until then and the peak memory, and exits.
// --bench-wheel N turns the wheel N notches down, one smooth scroll after
// the other, then repaints the whole view N times, and prints the paint
// times of the strips and of the whole frames (p50, p95).
// --no-browser-defaults shows the page with the library's built-in default
// sheet alone, without the browser's default sheet read ahead of the
// page's; --dark asks the page for dark colours (prefers-color-scheme).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <thread>

#include "htmldraw/document/browsersheet.h"
#include "htmlpanel/htmlpanel.h"
#include "qzmathml/mathunit.h"
#include "qzsvg/svgunit.h"
#include "qztables/tablesunit.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/imagecodecs.h"
#include "platform/host/gtk/gtkhost.h"
#include "platform/host/headless.h"

namespace {

int Usage()
{
    std::fprintf(stderr,
        "usage: qzview [-w WIDTH] [-h HEIGHT] [--scroll Y] [--png OUT.png | --first-paint] [--no-browser-defaults]\n"
        "              [--dark] FILE|URL\n");
    return 2;
}

// Absolute paths for local files, so that relative links resolve.
plat::String Address(const std::string& a)
{
    if (a.rfind("http:", 0) == 0 || a.rfind("https:", 0) == 0)
        return plat::UTF8ToString(a);
    char buf[4096];
    if (a.empty() || a[0] == '/' || !realpath(a.c_str(), buf))
        return plat::UTF8ToString(a);
    return plat::UTF8ToString(buf);
}

} // namespace

int main(int argc, char** argv)
{
    const auto start = std::chrono::steady_clock::now();
    int width = 1024, height = 768, scroll = 0;
    std::string png, file;
    bool firstPaint = false, browserDefaults = true;
    int benchWheel = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "-w" || a == "-h" || a == "--scroll" || a == "--png") && i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "-w")
                width = std::atoi(v.c_str());
            else if (a == "-h")
                height = std::atoi(v.c_str());
            else if (a == "--scroll")
                scroll = std::atoi(v.c_str());
            else
                png = v;
        } else if (a == "--bench-wheel" && i + 1 < argc)
            benchWheel = std::atoi(argv[++i]);
        else if (a == "--first-paint")
            firstPaint = true;
        else if (a == "--no-browser-defaults")
            browserDefaults = false;
        else if (a == "--dark")
            qz::CSSMediaEnvironment().DarkColorScheme = true;
        else if (!a.empty() && a[0] == '-')
            return Usage();
        else
            file = a;
    }
    if (file.empty() || width <= 0 || height <= 0)
        return Usage();
    try {
        qz::QzHtmlPanelEnsureStarted();
        // Pages hold tables, and may hold inline SVG and MathML.
        qz::QzTablesEnsureStarted();
        qz::QzSVGEnsureStarted();
        qz::QzMathMLEnsureStarted();
        if (!png.empty()) {
            plat::THeadlessHost host;
            auto form = host.CreateWindow(nullptr, width, height);
            qz::TQzPanel panel(&host);
            if (browserDefaults)
                panel.DefaultStyles = qz::BrowserDefaultStyleSheet();
            panel.SetBounds(width, height);
            panel.SetParent(form.get());
            panel.LoadFromFile(Address(file));
            if (scroll)
                panel.ScrollY(scroll);
            host.ProcessMessages();
            const std::string bytes = plat::EncodePNG(panel.Window()->BackBuffer());
            std::ofstream out(png, std::ios::binary);
            out.write(bytes.data(), std::streamsize(bytes.size()));
            if (!out)
                throw plat::Exception(u"Cannot write " + plat::UTF8ToString(png));
            return 0;
        }
        // The window shows the panel's back buffer through cairo and never
        // draws with GL: left on, the toolkit starts GL (Mesa and its
        // shader compiler) at start-up, a quarter of a second and 50 MB
        // before anything shows. The caller's own setting wins.
        setenv("GDK_GL", "disable", 0);
        std::unique_ptr<plat::IWindowHost> host = plat::CreateGtkHost();
        plat::SetWindowHost(host.get());
        auto form = host->CreateWindow(nullptr, width, height);
        form->SetTitle(plat::UTF8ToString(file) + u" - qzview");
        qz::TQzPanel panel(host.get());
        // The viewer never builds the page again from its lines: they
        // would only hold the source a second time.
        panel.ClearHTMLAfterLoad = true;
        if (browserDefaults)
            panel.DefaultStyles = qz::BrowserDefaultStyleSheet();
        panel.SetVerticalScrollBar(qz::qsbAuto);
        panel.SetHorizontalScrollBar(qz::qsbAuto);
        panel.SetBounds(width, height);
        panel.SetParent(form.get());
        form->Events.OnResize = [&](plat::IHostWindow& w) { panel.SetBounds(w.ClientWidth(), w.ClientHeight()); };
        bool shown = false;
        double loadedMs = 0;
        panel.AfterPaint = [&](plat::TObject*) {
            if (!firstPaint || shown)
                return;
            shown = true;
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            rusage ru {};
            getrusage(RUSAGE_SELF, &ru);
            const auto cpu = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
            // The generation also moves for a restyle, so it counts the
            // layout passes and style passes the document made.
            const uint64_t passes = panel.Document() ? panel.Document()->LayoutGeneration - 1 : 0;
            std::printf("first paint: %.1f ms (user %.1f ms, system %.1f ms), loaded at %.1f ms, "
                        "layout and style passes: %llu, peak memory: %.1f MB\n",
                ms, cpu(ru.ru_utime), cpu(ru.ru_stime), loadedMs, (unsigned long long)passes,
                double(ru.ru_maxrss) / 1024.0);
            std::fflush(stdout);
            // Measured and done: freeing the whole document would only
            // make the process end later.
            std::_Exit(0);
        };
        panel.LoadFromFile(Address(file));
        loadedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        form->SetVisible(true);
        if (benchWheel > 0) {
            auto pump = [&](const std::function<bool()>& done) {
                for (int i = 0; i < 100000 && !done(); ++i)
                    if (!host->ProcessMessages())
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
            };
            std::vector<double> strips, frames;
            bool painted = false;
            panel.AfterPaint = [&](plat::TObject*) { painted = true; };
            pump([&] { return painted; });
            panel.AfterPaint = [&](plat::TObject*) { strips.push_back(panel.LastPaintMs); };
            const plat::TPoint mid = panel.Window()->ClientToScreen(plat::TPoint(width / 2, height / 2));
            for (int i = 0; i < benchWheel; ++i) {
                panel.DoMouseWheel({}, -120, mid);
                pump([&] { return !panel.InSmoothScroll(); });
            }
            panel.AfterPaint = [&](plat::TObject*) { frames.push_back(panel.LastPaintMs); };
            for (int i = 0; i < benchWheel; ++i) {
                const size_t n = frames.size();
                panel.Repaint();
                pump([&] { return frames.size() > n; });
            }
            auto pct = [](std::vector<double> v, double p) {
                if (v.empty())
                    return 0.0;
                std::sort(v.begin(), v.end());
                return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
            };
            std::printf("strip paints: %zu, p50 %.2f ms, p95 %.2f ms; whole frames: %zu, p50 %.2f ms, p95 %.2f ms\n",
                strips.size(), pct(strips, 0.5), pct(strips, 0.95), frames.size(), pct(frames, 0.5), pct(frames, 0.95));
            plat::SetWindowHost(nullptr);
            return 0;
        }
        host->Run();
        plat::SetWindowHost(nullptr);
        return 0;
    } catch (const plat::Exception& e) {
        std::fprintf(stderr, "qzview: %s\n", plat::StringToUTF8(e.Message()).c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qzview: %s\n", e.what());
        return 1;
    }
}

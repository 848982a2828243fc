// qzview: opens an HTML file or URL in a panel window.
//
//     qzview [-w WIDTH] [-h HEIGHT] [--base DIR] FILE|URL
//     qzview [-w WIDTH] [-h HEIGHT] [--scroll Y] --png OUT.png FILE|URL
//     qzview --first-paint FILE|URL
//
// --png renders the page as the window would show it, without a display.
// --base DIR is the folder the page's style sheets, images and frames may
// be read from (the page's own folder by default), as qzrender has it; each
// local file the page names outside it is refused with a line on standard
// error.
//
// In the window text is selected by dragging, a double click (a word) or a
// triple click (a paragraph) and copied with Ctrl+C; Ctrl+F finds;
// Home, End, Page Up and Page Down move through the page; a link to "#id"
// scrolls to that element, and a link to a local file the base folder
// holds opens it in the same window.
// --first-paint opens the window, prints the time from start to the first
// frame shown (wall and processor), when the window's panel had the page
// (it is read and parsed while the toolkit starts), the layout
// and style passes made until then and the peak memory, and exits. That
// frame is laid out only as far as the view; the rest of a long page is
// laid out right after it (scripts/bench-first-paint.sh compares it with
// qzrender's picture of the same view).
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
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "htmldraw/document/browsersheet.h"
#include "htmlpars/text/colors.h"
#include "htmlpanel/htmlpanel.h"
#include "qzmathml/mathunit.h"
#include "qzsvg/svgunit.h"
#include "qzutils/blockpool.h"
#include "qztables/tablesunit.h"
#include "platform/core/exceptions.h"
#include "platform/core/heapgrowth.h"
#include "platform/core/streams.h"
#include "platform/graphics/imagecodecs.h"
#include "platform/host/gtk/gtkhost.h"
#include "platform/host/headless.h"

namespace {

// --help asks for the usage: it goes to standard output, and is no error.
int Usage(bool Asked = false)
{
    std::fprintf(Asked ? stdout : stderr,
        "usage: qzview [-w WIDTH] [-h HEIGHT] [--base DIR] [--scroll Y] [--png OUT.png | --first-paint]\n"
        "              [--no-browser-defaults] [--dark] FILE|URL\n");
    return Asked ? 0 : 2;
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

// The element of the page with the id, or nil.
qz::TElement* ElementById(qz::TQzPanel& Panel, const plat::String& Id)
{
    if (Id.empty() || !Panel.Document())
        return nullptr;
    for (qz::TQzNode* n = Panel.Document()->NextNode(); n; n = n->NextNode())
        if (auto* e = dynamic_cast<qz::TElement*>(n); e && e->GetAttribute(u"id") == Id)
            return e;
    return nullptr;
}

// A file the page may not read, on standard error: one line a file,
// however often the page names it. The page's sheets are read on the
// thread that parses it, its pictures and frames on the window's, never
// both at once.
void ReportRefused(const plat::String& Url)
{
    static std::set<plat::String> told;
    if (told.insert(Url).second)
        std::fprintf(stderr, "qzview: refused %s: it is outside the base folder (--base DIR allows another)\n",
            plat::StringToUTF8(Url).c_str());
}

// What the viewer window adds to the panel: selection, keys, links that
// stay in the window, and the refused files reported.
void MakeViewer(qz::TQzPanel& Panel, plat::IHostWindow& Form)
{
    Panel.SetEnableSelection(true);
    Panel.OnKeyDown = [&Panel](plat::TObject*, uint16_t& Key, plat::TShiftState Shift) {
        const bool ctrl = Shift.Contains(plat::ssCtrl);
        if (ctrl && Key == u'F') {
            Panel.FindDialog();
            Key = 0;
        } else if (!ctrl && (Key == plat::vk::Home || Key == plat::vk::End)) {
            // A viewer has no caret: the keys go to the page's ends.
            Panel.ScrollY(Key == plat::vk::Home ? -Panel.OffsetY : 1073741823);
            Key = 0;
        }
    };
    Panel.OnUrlClick = [&Panel, &Form](qz::TElement* E) {
        const plat::String href = E->GetAttribute(u"href");
        if (href.empty())
            return;
        const size_t hash = href.find(u'#');
        const plat::String file = href.substr(0, hash), id = hash == plat::String::npos ? plat::String() : href.substr(hash + 1);
        if (file.empty()) {
            if (qz::TElement* t = ElementById(Panel, id))
                Panel.ScrollIntoTop(t);
            return;
        }
        const bool web = file.find(u':') != plat::String::npos && file.rfind(u"file:", 0) != 0;
        const plat::String& current = Panel.CurrentFile();
        if (!web && current.find(u"://") == plat::String::npos) {
            // Through the page's file policy: a file it refuses is not
            // opened, whatever the link says.
            const size_t slash = current.find_last_of(u'/');
            const plat::String path = Panel.FilePolicy.LocalPath(slash == plat::String::npos ? plat::String() : current.substr(0, slash), file);
            if (path.empty()) {
                std::fprintf(stderr, "qzview: the link %s was not followed: it leads out of the base folder\n",
                    plat::StringToUTF8(href).c_str());
                return;
            }
            if (!plat::FileExists(path)) {
                std::fprintf(stderr, "qzview: the link %s was not followed: there is no such file\n", plat::StringToUTF8(href).c_str());
                return;
            }
            Panel.LoadFromFile(path);
            Form.SetTitle(path + u" - qzview");
            if (qz::TElement* t = ElementById(Panel, id))
                Panel.ScrollIntoTop(t);
            return;
        }
        Panel.OpenLink(href);
    };
    Panel.OnFileRefused = ReportRefused;
}

// The page read and parsed on a thread of its own while the window opens.
// A page that names a system colour waits there for the toolkit's theme,
// so that it is parsed with the colours the window shows. Without a
// thread, HandTo reads the page on the window's thread.
class TReadAhead {
public:
    TReadAhead(const plat::String& File, const std::function<void(qz::TQzPanel&)>& SetUp) : FFile(File)
    {
        FThemed = FThemeSet.get_future().share();
        GThemed = &FThemed;
        FPrevious = qz::ThemeColorProc();
        GPrevious = FPrevious;
        qz::SetThemeColorProc(&ThemedColor);
        try {
            FThread = std::thread([this, SetUp] {
                try {
                    FPanel = std::make_unique<qz::TQzPanel>(&FHost);
                    SetUp(*FPanel);
                    FPanel->ParseAhead(FFile);
                } catch (...) {
                    FError = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            FPanel.reset();
        }
    }
    ~TReadAhead() { Wait(); }
    // The toolkit's theme is in (or failed): the thread is let on and
    // joined.
    void Wait()
    {
        if (!FWaited) {
            FWaited = true;
            FThemeSet.set_value();
        }
        if (FThread.joinable())
            FThread.join();
        qz::SetThemeColorProc(FPrevious);
        GThemed = nullptr;
    }
    void HandTo(qz::TQzPanel& Panel)
    {
        Wait();
        if (FError)
            std::rethrow_exception(FError);
        if (FPanel)
            Panel.TakeDocument(*FPanel);
        else
            Panel.LoadFromFile(FFile);
        FPanel.reset();
    }

private:
    static uint32_t ThemedColor(int Index)
    {
        if (GThemed)
            GThemed->wait();
        return GPrevious(Index);
    }
    static inline std::shared_future<void>* GThemed = nullptr;
    static inline qz::TThemeColorProc GPrevious = &qz::DefaultThemeColor;
    plat::String FFile;
    plat::THeadlessHost FHost;
    std::unique_ptr<qz::TQzPanel> FPanel;
    std::exception_ptr FError;
    std::promise<void> FThemeSet;
    std::shared_future<void> FThemed;
    qz::TThemeColorProc FPrevious = nullptr;
    bool FWaited = false;
    std::thread FThread;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
        return Usage(true);
    const auto start = std::chrono::steady_clock::now();
    int width = 1024, height = 768, scroll = 0;
    std::string png, file, base;
    bool firstPaint = false, browserDefaults = true;
    int benchWheel = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "-w" || a == "-h" || a == "--scroll" || a == "--png" || a == "--base") && i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "-w")
                width = std::atoi(v.c_str());
            else if (a == "-h")
                height = std::atoi(v.c_str());
            else if (a == "--scroll")
                scroll = std::atoi(v.c_str());
            else if (a == "--base")
                base = v;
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
    std::error_code ec;
    if (!base.empty() && !std::filesystem::is_directory(base, ec)) {
        std::fprintf(stderr, "qzview: the base folder %s is not a folder\n", base.c_str());
        return 1;
    }
    const plat::String root = base.empty() ? plat::String() : plat::UTF8ToString(std::filesystem::absolute(base, ec).lexically_normal().string());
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
            panel.FilePolicy.RootFolder = root;
            MakeViewer(panel, *form);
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
        // The heap of a long page's styles and layout is cleared by the
        // system a 4 KiB page at a time as it is first touched, unless it
        // grows in huge pages, as qzrender has it. What a closed page gave
        // back stays with the process (up to twice the step) for the next.
        plat::GrowHeapInHugePages();
#ifdef __GLIBC__
        // The page is parsed on a thread of its own (below): in an arena
        // of that thread's own its strings would take 4 KiB pages beside
        // the main heap grown in huge pages, 8 MB more at the peak and
        // their faults on the clock. All threads take the one heap.
        mallopt(M_ARENA_MAX, 1);
#endif
        // What the page's document takes from the panel, the same in the
        // panel that reads the page ahead and in the window's.
        const auto setUp = [&](qz::TQzPanel& p) {
            // The viewer never builds the page again from its lines: they
            // would only hold the source a second time.
            p.ClearHTMLAfterLoad = true;
            // A long page shows its top first; the rest follows the first
            // paint.
            p.LayOutViewFirst = true;
            if (browserDefaults)
                p.DefaultStyles = qz::BrowserDefaultStyleSheet();
            // Ctrl+wheel zooms the text, which wraps again at the zoomed
            // width.
            p.SetAdaptiveZoom(true);
            p.SetEnableSelection(true);
            p.SetBounds(width, height);
            p.FilePolicy.RootFolder = root;
            p.OnFileRefused = ReportRefused;
        };
        // The tree of a long page takes many megabytes that the system
        // clears as they are first touched: a thread of its own has them
        // cleared beside the parse, as qzrender does.
        if (std::uintmax_t size = std::filesystem::file_size(file, ec); !ec && qz::TBlockPool::TScope::WorthIt(size)) {
            try {
                std::thread([bytes = size * 24] { qz::TBlockPool::FaultInAhead(bytes); }).detach();
            } catch (const std::system_error&) {
                // Without a thread the parse clears its pages itself.
            }
        }
        // The toolkit's start (the display, its settings and theme) takes
        // as long as a good part of a long page's parse, and needs nothing
        // of the page: the page is read and parsed on a thread of its own
        // meanwhile, by a panel without a window, whose document the
        // window's panel then takes.
        TReadAhead ahead(Address(file), setUp);
        std::unique_ptr<plat::IWindowHost> host;
        try {
            host = plat::CreateGtkHost();
        } catch (...) {
            ahead.Wait();
            throw;
        }
        ahead.Wait();
        plat::SetWindowHost(host.get());
        auto form = host->CreateWindow(nullptr, width, height);
        form->SetTitle(plat::UTF8ToString(file) + u" - qzview");
        qz::TQzPanel panel(host.get());
        setUp(panel);
        panel.SetVerticalScrollBar(qz::qsbAuto);
        panel.SetHorizontalScrollBar(qz::qsbAuto);
        panel.SetParent(form.get());
        form->Events.OnResize = [&](plat::IHostWindow& w) { panel.SetBounds(w.ClientWidth(), w.ClientHeight()); };
        MakeViewer(panel, *form);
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
        ahead.HandTo(panel);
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

// The gallery pages (tests/data/oracle/gallery) painted through the plain
// canvas, beside the default canvas on the same laid-out pages: each
// iteration paints every page once into a bitmap of its viewport;
// "ms_per_page" is the time of one page.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "htmldraw/htmldraw.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzcanvasdx/bitmapdx.h"
#include "qzcanvasdx/qzcanvasdx.h"
#include "qzcanvasgdi/qzcanvasgdi.h"

using namespace qz;

namespace {

// Loads a folder of HTML pages, lays each out once, then repeatedly paints them all with one
// canvas. The two benchmarks at the end start their canvas library and hand its class to the same
// painting routine, so they differ only in that class. Reading, parsing and layout finish before
// the timed loop begins. Each document stays owned by its page entry, next to the viewport size
// that its bitmap and scene are made from.
struct TPage {
    std::unique_ptr<TQzDocument> Doc;
    int W = 0, H = 0;
};

// Each case with its viewport ("qz-oracle-viewport" WxH) and its style
// sheet, laid out for the canvas class.
std::vector<TPage> Gallery(TQzCanvasClass Class)
{
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(QZ_GALLERY_DIR))
        if (e.path().extension() == ".html")
            files.push_back(e.path());
    // Directory iteration order is unspecified; sorting gives both canvases the same page
    // sequence.
    std::sort(files.begin(), files.end());
    // Added before any page is laid out, since layout needs the font to measure text that names
    // it.
    Class->SharedFontCollection()->AddFontFile(u"QzBox", plat::UTF8ToString(QZ_BOX_FONT));
    std::vector<TPage> pages;
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        const std::string html = s.str();
        TPage p;
        // These defaults stand when the page has no viewport marker or its numbers don't parse.
        p.W = 800;
        p.H = 600;
        // The marker is 29 characters long, so the scan starts at its first digit: "1024x768" sets
        // W to 1024 and H to 768.
        if (const size_t v = html.find("qz-oracle-viewport\" content=\""); v != std::string::npos)
            std::sscanf(html.c_str() + v + 29, "%dx%d", &p.W, &p.H);
        p.Doc = std::make_unique<TQzDocument>(Class);
        const size_t start = html.find("<style>"), end = html.find("</style>");
        // Takes the text between the first plain style tags, where 7 is the length of the opening
        // tag: start 100 and end 150 give 43 characters from 107.
        if (start != std::string::npos && end != std::string::npos)
            p.Doc->ParseStyles(plat::UTF8ToString(html.substr(start + 7, end - start - 7)));
        p.Doc->Parse(plat::UTF8ToString(html));
        p.Doc->CalcSize(p.W, p.H);
        pages.push_back(std::move(p));
    }
    return pages;
}

void PaintGallery(benchmark::State& State, TQzCanvasClass Class)
{
    const std::vector<TPage> pages = Gallery(Class);
    if (pages.empty()) {
        State.SkipWithError("no gallery pages");
        return;
    }
    const std::unique_ptr<TQzCanvas> canvas = Class->Create();
    // The bitmaps are made once: the benchmark times the painting.
    std::vector<std::unique_ptr<TQzBitmapDX>> bitmaps;
    // bitmaps[i] matches pages[i] in index and size. Both canvas classes draw into this same
    // bitmap type.
    for (const TPage& p : pages)
        bitmaps.push_back(std::make_unique<TQzBitmapDX>(p.W, p.H, true));
    double seconds = 0;
    int64_t painted = 0;
    for (auto _ : State) {
        // Timed by hand because one iteration covers the whole gallery.
        const auto t0 = std::chrono::steady_clock::now();
        for (size_t i = 0; i < pages.size(); ++i) {
            const TPage& p = pages[i];
            TQzBitmapDX& bitmap = *bitmaps[i];
            TQzCanvasScene scene;
            scene.Init({ 0, 0, p.W, p.H }, &bitmap);
            scene.ClipRect = scene.ViewPort;
            canvas->BeginScene(scene);
            p.Doc->RawPaint(canvas.get(), scene);
            canvas->EndScene();
            benchmark::DoNotOptimize(bitmap.Pixels().Data());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        painted += int64_t(pages.size());
    }
    State.counters["pages"] = double(pages.size());
    // For example, 20 pages over 3 iterations in 0.6 s is 600 / 60 = 10 ms. The test avoids
    // dividing by zero when nothing was painted.
    State.counters["ms_per_page"] = painted ? seconds * 1000 / double(painted) : 0;
}

void BM_GalleryGDI(benchmark::State& State)
{
    // Has to run before PaintGallery, which uses the class at once for its shared fonts.
    QzCanvasGDIEnsureStarted();
    PaintGallery(State, TQzCanvasClassType::Of<TQzCanvasGDI>());
}

void BM_GalleryDX(benchmark::State& State)
{
    QzCanvasDXEnsureStarted();
    PaintGallery(State, TQzCanvasClassType::Of<TQzCanvasDX>());
}

} // namespace

// The reported time is for all pages together; ms_per_page stays comparable when the number of
// pages changes.
BENCHMARK(BM_GalleryGDI)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GalleryDX)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

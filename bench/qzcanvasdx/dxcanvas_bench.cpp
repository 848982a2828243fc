// The default canvas: a full paint of a text-dense 1920 x 1080 view into a
// bitmap against the raw cairo floor (clearing and drawing the same glyph
// runs straight with cairo); text measuring against the measuring canvas on
// the same words (at N, 2N and 4N words); a cached large box shadow against
// a fresh blur of the same shadow.
//
// The view is the start of the Rust book's print.html of the Rust
// toolchain's documentation (Debian's rust-doc), or the generated page
// when that is not installed.

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "generated_document.h"
#include "htmldraw/htmldraw.h"
#include "platform/graphics/cairoface.h"
#include "qzcanvas/bitmap/blurpixels.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzcanvasdx/qzcanvasdx.h"

using namespace qz;

namespace {

constexpr int kW = 1920, kH = 1080;
const char* const kBook = "/usr/share/doc/rust-doc/html/book/print.html";

TQzCanvasClass DX()
{
    return TQzCanvasClassType::Of<TQzCanvasDX>();
}

std::string PageText()
{
    if (std::filesystem::exists(kBook)) {
        std::ifstream in(kBook, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    return benchdoc::MakeDocument(1u << 20);
}

TQzDocument& Document()
{
    static std::unique_ptr<TQzDocument> doc = [] {
        QzCanvasDXEnsureStarted();
        auto d = std::make_unique<TQzDocument>(DX());
        d->Parse(plat::UTF8ToString(PageText()));
        d->CalcSize(kW, kH);
        return d;
    }();
    return *doc;
}

// One glyph run as the canvas drew it.
struct TRun {
    plat::TFontHandle Face;
    double Em;
    uint32_t Color;
    std::vector<plat::TGlyphPlacement> Glyphs;
};

// The default canvas that also keeps the glyph runs it draws, so that the
// floor draws exactly those.
class TRecordingDX : public TQzCanvasDX {
public:
    void DrawString(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
        int32_t AFirstChar, int32_t ALength) override
    {
        TQzCanvasDX::DrawString(s, R, Font, TextStyle, AFirstChar, ALength);
        Record(s.substr(std::min(s.size(), size_t(std::max(1, AFirstChar) - 1)),
                   ALength < 0 ? plat::StringView::npos : size_t(ALength)),
            R, Font, TextStyle);
    }
    void Record(plat::StringView text, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle)
    {
        auto* font = dynamic_cast<TQzFontDX*>(Font);
        if (!font || !Runs)
            return;
        const TQzMatrixData& m = *CurrentMatrix();
        const plat::TGlyphRun run = font->Face()->ShapeText(text, font->Height(), font->Typography().Features());
        TRun r { font->Face(), font->Height() * m.m11, TextStyle.Color, {} };
        for (const plat::TShapedGlyph& g : run.Glyphs)
            r.Glyphs.push_back({ g.GlyphId, (R.Left + g.X) * m.m11 + m.dx, (R.Top + font->Ascent + g.Y) * m.m22 + m.dy });
        Runs->push_back(std::move(r));
    }
    void DrawTextObject(TQzTextObject* TextObject, const plat::TRectF& R, TQzFont* Font) override
    {
        TQzCanvasDX::DrawTextObject(TextObject, R, Font);
        auto* object = dynamic_cast<TQzTextObjectDX*>(TextObject);
        if (object && object->HasLayout)
            Record(object->Text, R, Font, object->TextStyle);
    }
    std::vector<TRun>* Runs = nullptr;
};

[[gnu::noinline]] void Paint(TQzCanvasDX& C, TQzBitmapDX& B)
{
    TQzCanvasScene scene;
    scene.Init({ 0, 0, kW, kH }, &B);
    C.BeginScene(scene);
    // The document clears the view itself (or paints its background over
    // it), as it does in the panel.
    Document().RawPaint(&C, scene);
    C.EndScene();
}

void BM_PaintView(benchmark::State& state)
{
    Document();
    TQzBitmapDX bitmap(kW, kH, true);
    auto canvas = DX()->Create();
    for (auto _ : state)
        Paint(static_cast<TQzCanvasDX&>(*canvas), bitmap);
}
BENCHMARK(BM_PaintView)->Unit(benchmark::kMillisecond);

// One frame of the floor: the clear and the recorded glyph runs, straight
// with cairo. Not inlined, so that a profiler can count a frame of it as it
// counts one of Paint.
[[gnu::noinline]] size_t FloorFrame(cairo_t* cr, cairo_surface_t* s, const std::vector<TRun>& runs,
    std::vector<cairo_glyph_t>& glyphs)
{
    size_t count = 0;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const TRun& r : runs) {
        cairo_set_font_face(cr, plat::CairoFontFace(*r.Face));
        cairo_set_font_size(cr, r.Em);
        cairo_set_source_rgba(cr, ((r.Color >> 16) & 255) / 255.0, ((r.Color >> 8) & 255) / 255.0,
            (r.Color & 255) / 255.0, (r.Color >> 24) / 255.0);
        glyphs.clear();
        for (const plat::TGlyphPlacement& g : r.Glyphs)
            glyphs.push_back({ g.GlyphId, g.X, g.Y });
        cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
        count += glyphs.size();
    }
    cairo_surface_flush(s);
    return count;
}

void BM_CairoFloor(benchmark::State& state)
{
    static std::vector<TRun> runs = [] {
        std::vector<TRun> r;
        TQzBitmapDX bitmap(kW, kH, true);
        TRecordingDX recorder;
        recorder.Runs = &r;
        Paint(recorder, bitmap);
        return r;
    }();
    plat::TBitmap32 target(kW, kH);
    cairo_surface_t* s
        = cairo_image_surface_create_for_data(target.Data(), CAIRO_FORMAT_ARGB32, kW, kH, target.Stride());
    cairo_t* cr = cairo_create(s);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, o);
    std::vector<cairo_glyph_t> glyphs;
    size_t count = 0;
    for (auto _ : state)
        count += FloorFrame(cr, s, runs, glyphs);
    cairo_font_options_destroy(o);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    state.counters["runs"] = double(runs.size());
    benchmark::DoNotOptimize(count);
}
BENCHMARK(BM_CairoFloor)->Unit(benchmark::kMillisecond);

// The words of the page, N of them (repeated when the page has fewer).
std::vector<plat::String> Words(size_t n)
{
    static std::vector<plat::String> all = [] {
        std::vector<plat::String> w;
        const plat::String text = plat::UTF8ToString(benchdoc::MakeDocument(1u << 18));
        size_t i = 0;
        while (i < text.size()) {
            size_t j = text.find(u' ', i);
            if (j == plat::String::npos)
                j = text.size();
            if (j > i && j - i < 24)
                w.emplace_back(text.substr(i, j - i));
            i = j + 1;
        }
        return w;
    }();
    std::vector<plat::String> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
        out.push_back(all[i % all.size()]);
    return out;
}

void Measure(benchmark::State& state, TQzCanvasClass Class)
{
    QzCanvasDXEnsureStarted();
    const std::vector<plat::String> words = Words(size_t(state.range(0)));
    TQzFont* font = Class->SharedFontCollection()->GetFont(u"DejaVu Sans", 16, {});
    const TQzTextStyle style;
    for (auto _ : state) {
        float total = 0;
        for (const plat::String& w : words)
            total += Class->MeasureString(w, font, style, 1, 1, -1);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_MeasureDX(benchmark::State& state)
{
    Measure(state, DX());
}
void BM_MeasureMeasuringCanvas(benchmark::State& state)
{
    Measure(state, TQzCanvasClassType::Of<TQzMeasureCanvas>());
}
BENCHMARK(BM_MeasureDX)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasureMeasuringCanvas)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

TQzShadowProps LargeShadow()
{
    TQzShadowProps p;
    p.Init(plat::TRectF(100, 100, 700, 500), 8, true, 4, 4, 20, 0xFF202020u, 255, false);
    p.HasBackground = true;
    return p;
}

void BM_ShadowCached(benchmark::State& state)
{
    QzCanvasDXEnsureStarted();
    TQzBitmapDX bitmap(800, 600, true);
    auto canvas = DX()->Create();
    auto& c = static_cast<TQzCanvasDX&>(*canvas);
    TQzCanvasScene scene;
    scene.Init({ 0, 0, 800, 600 }, &bitmap);
    c.BeginScene(scene);
    c.DrawShadow(nullptr, LargeShadow());
    for (auto _ : state)
        c.DrawShadow(nullptr, LargeShadow());
    c.EndScene();
}
BENCHMARK(BM_ShadowCached)->Unit(benchmark::kMicrosecond);

// The same shadow as one bitmap of the whole box, blurred anew each time.
void BM_ShadowFreshBlur(benchmark::State& state)
{
    const TQzShadowProps p = LargeShadow();
    const int pad = 50, w = int(p.R.Width()) + 2 * pad, h = int(p.R.Height()) + 2 * pad;
    plat::TBitmap32 target(800, 600, 0xFFFFFFFFu);
    for (auto _ : state) {
        plat::TBitmap32 box(w, h);
        {
            plat::TDrawContext dc(box);
            plat::TDrawPath r;
            r.RoundedRectangle(pad, pad, p.R.Width(), p.R.Height(), 8, 8);
            dc.Fill(r, plat::TDrawPaint::Solid(p.Color));
        }
        BlurPixels(box.ScanLine(0), w, h, box.Stride(), plat::TRect(0, 0, w, h), 12);
        plat::TDrawContext dc(target);
        dc.DrawBitmap(box, { 0, 0, double(w), double(h) }, { 54.0, 54.0, 54.0 + w, 54.0 + h });
    }
}
BENCHMARK(BM_ShadowFreshBlur)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

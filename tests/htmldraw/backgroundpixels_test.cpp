// Backgrounds where geometry matters, as pixels: tiles clipped to the image
// box, placement over the free space, rounded corners and the colours of
// gradients along their line, rasterised by cairo.

#include <cairo.h>

#include "docs.h"
#include "qzcanvas/paint/brush.h"
#include "qzcanvas/path/custompath.h"

namespace qz::test {
namespace {

constexpr int kW = 200, kH = 100;

// A measuring canvas that fills its paths and clips into a cairo surface:
// solid brushes in their colour, gradients pixel by pixel in the colour the
// brush gives, each image tile in one opaque grey.
class TPixelCanvas : public TQzMeasureCanvas {
public:
    static inline cairo_surface_t* Surface = nullptr;
    static inline cairo_t* Cr = nullptr;
    static constexpr uint32_t TileColor = 0xFF808080;

    void SaveState() override
    {
        TQzMeasureCanvas::SaveState();
        cairo_save(Cr);
    }
    void RestoreState() override
    {
        cairo_restore(Cr);
        TQzMeasureCanvas::RestoreState();
    }
    void IntersectClip(const plat::TRectF& R) override
    {
        cairo_rectangle(Cr, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
        cairo_clip(Cr);
    }
    void IntersectClip(TQzPath* ClipPath) override
    {
        Trace(*ClipPath);
        cairo_clip(Cr);
    }
    void FillPath(TQzBrush* Brush, TQzPath* Path) override
    {
        Trace(*Path);
        if (Brush->Kind == TQzBrushKind::qbGradient || Brush->Kind == TQzBrushKind::qbRadial) {
            cairo_surface_t* g = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
            uint8_t* data = cairo_image_surface_get_data(g);
            const int stride = cairo_image_surface_get_stride(g);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const uint32_t c = GradientColorAt(*Brush, float(x) + 0.5f, float(y) + 0.5f);
                    reinterpret_cast<uint32_t*>(data + y * stride)[x] = c; // opaque stops only
                }
            cairo_surface_mark_dirty(g);
            cairo_set_source_surface(Cr, g, 0, 0);
            cairo_fill(Cr);
            cairo_surface_destroy(g);
            return;
        }
        SetColor(Brush->Color());
        cairo_fill(Cr);
    }
    void DrawImage(TQzImage* Image, const plat::TRectF& R, float Opacity) override
    {
        (void)Image, (void)Opacity;
        SetColor(TileColor);
        cairo_rectangle(Cr, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
        cairo_fill(Cr);
    }

private:
    static void SetColor(uint32_t c)
    {
        cairo_set_source_rgba(Cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
            (c >> 24) / 255.0);
    }
    // The radial colour by distance from the centre; the linear one as the
    // brush computes it over its box.
    static uint32_t GradientColorAt(TQzBrush& B, float X, float Y)
    {
        if (B.Kind == TQzBrushKind::qbGradient) {
            B.FillRect = B.GradientRect;
            return B.CalcGradientColor(X, Y);
        }
        const float t = std::hypot(X - B.CX, Y - B.CY) / B.Radius;
        // A horizontal linear brush from 0 to 1 over a unit box gives the
        // same stops at t.
        TQzBrush along(plat::TRectF(0, 0, 1, 1), 0, 0, 90, plat::TRectF(0, 0, 1, 1));
        along.FillRect = plat::TRectF(0, 0, 1, 1);
        along.SetGradientColors(B.GradientPositions, B.GradientColors);
        return along.CalcGradientColor(std::clamp(t, 0.0f, 1.0f), 0.5f);
    }
    // The path as moves, lines and closes (arcs made curves, curves cut).
    static void Trace(TQzPath& Path)
    {
        std::unique_ptr<TQzPath> copy = Path.Clone();
        TQzMatrixData shift;
        shift.Translate(0, 0);
        shift.Flags = TQzMatrixFlag::mfTranslation;
        copy->Transform(shift);
        TQzCustomPath flat(false);
        static_cast<TQzCustomPath&>(*copy).Flatten(0.05f, flat);
        cairo_new_path(Cr);
        cairo_set_fill_rule(Cr, Path.FillModeWinding() ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        for (int i = 0; i < flat.Count(); ++i) {
            const TQzPathRec& r = *flat.GetRec(i);
            switch (r.Kind) {
            case TQzPathRecKind::prMoveTo: cairo_move_to(Cr, r.Point.X, r.Point.Y); break;
            case TQzPathRecKind::prLineTo: cairo_line_to(Cr, r.Point.X, r.Point.Y); break;
            case TQzPathRecKind::prCloseFigure: cairo_close_path(Cr); break;
            default: break;
            }
        }
    }
};

// The background of #d painted on a transparent 200 x 100 surface.
class TBackgroundPixels : public ::testing::Test {
protected:
    void Paint(plat::StringView Css)
    {
        BoxFontCss();
        Doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TPixelCanvas>());
        Doc->ParseStyles(BoxFontCss() + u"#d { margin: 10px; width: 100px; height: 50px } " + plat::String(Css));
        Doc->Parse(u"<div id=d></div>");
        Doc->OnGetImageObject = [](TQzDocument* Sender, const plat::String&, TElement*) -> TQzImage* {
            std::unique_ptr<TQzImage> image = Sender->CanvasClass()->ImageClass()->Create();
            image->Width = 40;
            image->Height = 20;
            return image.release();
        };
        Doc->CalcSize(800, 600);
        TElement& d = ById(*Doc, "d");
        d.Style()->CalculatedOpacity = 1;
        Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
        TPixelCanvas::Surface = Surface;
        TPixelCanvas::Cr = cairo_create(Surface);
        TQzCanvasScene scene;
        scene.Init({ 0, 0, 800, 600 }, nullptr);
        Doc->Surface->BeginScene(scene);
        TQzDrawInfo DI;
        DI.CX = d.SurfaceLeft();
        DI.CY = d.SurfaceTop();
        d.FillBackground(DI);
        Doc->Surface->EndScene();
        cairo_destroy(TPixelCanvas::Cr);
        cairo_surface_flush(Surface);
    }
    void TearDown() override
    {
        if (Surface)
            cairo_surface_destroy(Surface);
    }
    // Premultiplied ARGB at the pixel.
    uint32_t At(int X, int Y) const
    {
        const uint8_t* data = cairo_image_surface_get_data(Surface);
        return reinterpret_cast<const uint32_t*>(data + Y * cairo_image_surface_get_stride(Surface))[X];
    }

    std::unique_ptr<TQzDocument> Doc;
    cairo_surface_t* Surface = nullptr;
};

struct TPixelCase {
    const char* Name;
    const char16_t* Css;
    std::vector<std::pair<int, int>> Painted, Blank;
};

TEST_F(TBackgroundPixels, TilesCoverTheBoxAndStopAtItsEdges)
{
    const TPixelCase cases[] = {
        // 40 x 20 tiles from (10, 10): the third column and row are cut at
        // the box's right and bottom edges.
        { "repeat", u"#d { background: url(t.png) }", { { 10, 10 }, { 109, 59 }, { 95, 45 } },
            { { 110, 30 }, { 60, 60 }, { 9, 9 } } },
        // One tile at 50% 100% of the free space (60 x 30): x 40..80, y 40..60.
        { "no-repeat at 50% 100%", u"#d { background: url(t.png) no-repeat; background-position: 50% 100% }",
            { { 40, 40 }, { 79, 59 } }, { { 39, 45 }, { 80, 50 }, { 50, 39 } } },
        // repeat-y centred: one column in the middle, cut at top and bottom.
        { "repeat-y centred", u"#d { background: url(t.png) repeat-y; background-position: center }",
            { { 40, 10 }, { 79, 59 } }, { { 39, 30 }, { 80, 30 }, { 60, 60 } } },
    };
    for (const TPixelCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Paint(c.Css);
        for (auto [x, y] : c.Painted)
            EXPECT_EQ(At(x, y), TPixelCanvas::TileColor) << x << "," << y;
        for (auto [x, y] : c.Blank)
            EXPECT_EQ(At(x, y), 0u) << x << "," << y;
        TearDown();
        Surface = nullptr;
    }
}

TEST_F(TBackgroundPixels, RoundedCornersLeaveTheCornerBlank)
{
    Paint(u"#d { background: #ff0000; border-radius: 20px }");
    EXPECT_EQ(At(11, 11), 0u);
    EXPECT_EQ(At(108, 58), 0u);
    EXPECT_EQ(At(30, 11), 0xFFFF0000u);
    EXPECT_EQ(At(60, 35), 0xFFFF0000u);
}

// The channel of a premultiplied opaque pixel.
int Red(uint32_t c)
{
    return int((c >> 16) & 0xFF);
}
int Blue(uint32_t c)
{
    return int(c & 0xFF);
}

TEST_F(TBackgroundPixels, GradientColoursRunAlongTheirLine)
{
    struct Case {
        const char* Name;
        const char16_t* Css;
        // Pixels and the red they show (blue is its complement).
        std::vector<std::tuple<int, int, int>> Reds;
    } cases[] = {
        // Downwards over 50 px from y 10: pure red above 10 px, pure blue at
        // the bottom, half way between at y 10 + 30.
        { "to bottom", u"#d { background: linear-gradient(red 10px, blue 100%) }",
            { { 60, 12, 255 }, { 60, 59, 3 }, { 60, 40, 124 } } },
        { "to right", u"#d { background: linear-gradient(to right, red, blue) }",
            { { 10, 30, 254 }, { 109, 30, 1 }, { 60, 30, 126 } } },
        // Centre (30, 30); the farthest corner is sqrt(80^2 + 30^2) away.
        { "radial", u"#d { background: radial-gradient(circle at 20% 40%, red, blue) }",
            { { 30, 30, 253 }, { 109, 59, 2 } } },
        // Only within the 40 x 20 box of background-size.
        { "sized", u"#d { background: linear-gradient(red, blue); background-size: 40px 20px }",
            { { 11, 11, 236 }, { 49, 29, 6 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Paint(c.Css);
        for (auto [x, y, red] : c.Reds) {
            const uint32_t px = At(x, y);
            EXPECT_EQ(px >> 24, 0xFFu) << x << "," << y;
            EXPECT_NEAR(Red(px), red, 3) << x << "," << y;
            EXPECT_NEAR(Blue(px), 255 - red, 3) << x << "," << y;
        }
        if (std::string_view(c.Name) == "sized") {
            EXPECT_EQ(At(51, 15), 0u);
            EXPECT_EQ(At(20, 31), 0u);
        }
        TearDown();
        Surface = nullptr;
    }
}

} // namespace
} // namespace qz::test

// What the cairo back ends rely on: bitmaps wrap as image surfaces without
// copying, and font service faces draw through cairo's FreeType fonts.

#include <gtest/gtest.h>

#include <cairo-ft.h>
#include <cairo.h>

#include "platform/graphics/ftface.h"
#include "platform/platform.h"

using namespace plat;

namespace {

// The surface borrows the bitmap's pixels, so the bitmap must outlive it and keep its size for as
// long as the surface is in use.
cairo_surface_t* Wrap(TBitmap32& b)
{
    return cairo_image_surface_create_for_data(b.Data(), CAIRO_FORMAT_ARGB32, b.Width(), b.Height(), b.Stride());
}

} // namespace

TEST(CairoBackEnd, BitmapIsAnArgb32Surface)
{
    TBitmap32 b(4, 3);
    // Both sides must give 16 bytes for 4 pixels, or cairo's rows would not line up with the
    // bitmap's.
    ASSERT_EQ(b.Stride(), cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, b.Width()));
    cairo_surface_t* s = Wrap(b);
    cairo_t* cr = cairo_create(s);
    // cairo takes straight colour and premultiplies it itself: full red at alpha 128 is stored as
    // 0x80800000.
    cairo_set_source_rgba(cr, 1, 0, 0, 128 / 255.0);
    cairo_rectangle(cr, 1, 1, 2, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    // Flushing completes pending drawing, which must happen before the bytes are read without
    // cairo.
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
    EXPECT_EQ(b.Pixel(1, 1), TBitmap32::Premultiply(0x80FF0000u));
    EXPECT_EQ(b.Pixel(2, 1), 0x80800000u);
    EXPECT_EQ(b.Pixel(0, 1), 0u);
    EXPECT_EQ(b.Pixel(1, 0), 0u);
}

TEST(CairoBackEnd, DrawsGlyphRunsWithTheServiceFace)
{
    TFontHandle face = TFontService::Default().AddFontData(
        u"Cairo Test", ReadFileBytes(TFontService::Default().Resolve(u"DejaVu Sans")->FileName()));
    ASSERT_GT(FreeTypeFace(*face)->num_glyphs, 0);
    TGlyphRun run = face->ShapeText(u"Hello", 20);

    // On opaque white, a pixel of any other value counts as ink.
    TBitmap32 b(80, 30, 0xFFFFFFFFu);
    cairo_surface_t* s = Wrap(b);
    cairo_t* cr = cairo_create(s);
    // The cairo face only borrows the FreeType face, so the font handle has to stay alive until
    // cairo is done with it.
    cairo_font_face_t* ff = cairo_ft_font_face_create_for_ft_face(FreeTypeFace(*face), 0);
    cairo_set_font_face(cr, ff);
    cairo_set_font_size(cr, 20);
    cairo_set_source_rgb(cr, 0, 0, 0);
    double baseline = 24, left = 5;
    std::vector<cairo_glyph_t> glyphs;
    // cairo wants absolute glyph positions, so the run's offsets are added to the left edge and
    // baseline.
    for (const TShapedGlyph& g : run.Glyphs)
        glyphs.push_back({ g.GlyphId, left + g.X, baseline + g.Y });
    cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    cairo_destroy(cr);
    cairo_font_face_destroy(ff);
    cairo_surface_destroy(s);

    // Ink lies within the measured width and above the baseline.
    int inkLeft = b.Width(), inkRight = -1, inkBottom = -1;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.Pixel(x, y) != 0xFFFFFFFFu) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
                inkBottom = std::max(inkBottom, y);
            }
    ASSERT_GE(inkRight, 0) << "nothing drawn";
    EXPECT_GE(inkLeft, int(left));
    EXPECT_LE(inkRight, int(left + run.Width) + 1);
    // The lower bound fails if the glyphs pile up at the start instead of advancing.
    EXPECT_GT(inkRight, int(left + run.Width * 0.8));
    EXPECT_LE(inkBottom, int(baseline) + 1);
}

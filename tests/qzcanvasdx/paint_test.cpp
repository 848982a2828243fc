// Brushes, pens, shapes, images and box shadows of the default canvas.

#include <gtest/gtest.h>

#include <cmath>

#include "dxtest.h"
#include "platform/graphics/imagecodecs.h"
#include "qzcanvas/bitmap/blurpixels.h"

namespace qz::test {
namespace {

int Red(uint32_t p)
{
    return int((p >> 16) & 0xFF);
}

TEST(DXPaint, TransparentFillsDrawNothing)
{
    TBitmapScene s(10, 10);
    s.Canvas->FillRectangle(s.Canvas->GetBrush(0x00FFFFFFu), 0, 0, 10, 10);
    s.Canvas->FillRectangle(s.Canvas->GetBrush(0x00000000u), 0, 0, 10, 10);
    std::unique_ptr<TQzBrush> brush = DXClass()->BrushClass()->Create(0);
    brush->Kind = TQzBrushKind::qbImage;
    std::unique_ptr<TQzImage> empty = DXClass()->ImageClass()->Create();
    brush->Image = empty.get(); // no pixels: paints transparent
    brush->FillRect = plat::TRectF(0, 0, 10, 10);
    s.Canvas->FillRectangle(brush.get(), 0, 0, 10, 10);
    const plat::TBitmap32& b = s.End();
    EXPECT_EQ(b.Pixel(5, 5), 0xFFFFFFFFu);
}

TEST(DXPaint, AnImageBrushKeptPastItsImagePaintsNothing)
{
    const std::string png = plat::EncodePNG(plat::TBitmap32(4, 4, 0xFF00FF00u));
    std::unique_ptr<TQzImage> image = DXClass()->ImageClass()->CreateFromBytes(TQzBytes(png.begin(), png.end()));
    std::unique_ptr<TQzBrush> brush = DXClass()->BrushClass()->Create(0);
    brush->Kind = TQzBrushKind::qbImage;
    brush->Image = image.get();
    brush->FillRect = plat::TRectF(0, 0, 10, 10);
    const std::unique_ptr<TQzBrush> kept = brush->Clone();
    {
        TBitmapScene s(10, 10);
        s.Canvas->FillRectangle(kept.get(), 0, 0, 10, 10);
        EXPECT_EQ(s.End().Pixel(5, 5), 0xFF00FF00u);
    }
    // The cache let the image go; the brushes still name it (ASan).
    image.reset();
    EXPECT_TRUE(kept->Image.Gone());
    TBitmapScene s(10, 10);
    s.Canvas->FillRectangle(kept.get(), 0, 0, 10, 10);
    s.Canvas->FillRectangle(brush.get(), 0, 0, 10, 10);
    EXPECT_EQ(s.End().Pixel(5, 5), 0xFFFFFFFFu);
}

TEST(DXPaint, GradientsRunByTheirAngle)
{
    // Black at the start, white at the end; where each angle starts.
    struct {
        float Angle;
        int DarkX, DarkY, LightX, LightY;
    } cases[] = {
        { 0, 20, 38, 20, 1 }, // from the bottom upwards
        { 90, 1, 20, 38, 20 }, // from the left to the right edge
        { 180, 20, 1, 20, 38 }, // from the top downwards
        { 270, 38, 20, 1, 20 },
    };
    for (const auto& c : cases) {
        TBitmapScene s(40, 40);
        const plat::TRectF r(0, 0, 40, 40);
        std::unique_ptr<TQzBrush> brush = DXClass()->BrushClass()->CreateGradient(r, 0, 0, c.Angle, r);
        brush->SetGradientColors({ 0, 1 }, { 0xFF000000u, 0xFFFFFFFFu });
        s.Canvas->FillRectangle(brush.get(), 0, 0, 40, 40);
        const plat::TBitmap32& b = s.End();
        EXPECT_LT(Red(b.Pixel(c.DarkX, c.DarkY)), 30) << c.Angle;
        EXPECT_GT(Red(b.Pixel(c.LightX, c.LightY)), 225) << c.Angle;
    }
}

TEST(DXPaint, LinesSnapToDevicePixels)
{
    // Rows of a horizontal line of pen width 1 at y = 1: fully covered, or
    // partly (an antialiased edge).
    struct {
        float Scale;
        int FirstFull, LastFull;
        bool Crisp;
    } cases[] = {
        { 3, 1, 3, true }, // three device pixels: on a pixel centre
        { 2, 1, 2, true }, // two: on a pixel edge
        { 1, 0, 1, false }, // the identity does not move it: two half rows
    };
    for (const auto& c : cases) {
        TBitmapScene s(20, 10, 0xFFFFFFFFu, c.Scale);
        s.Canvas->DrawLine(s.Canvas->GetPen(0xFF000000u, 1), 0, 1, 5, 1);
        const plat::TBitmap32& b = s.End();
        for (int y = 0; y < 6; ++y) {
            const int v = Red(b.Pixel(4, y));
            if (c.Crisp) {
                const bool inside = y >= c.FirstFull && y <= c.LastFull;
                EXPECT_EQ(v, inside ? 0 : 255) << "scale " << c.Scale << " row " << y;
            } else if (y <= 1) {
                EXPECT_TRUE(v > 60 && v < 200) << "row " << y << ": " << v;
            }
        }
    }
}

TEST(DXPaint, ImagesAreScaledOncePerTarget)
{
    plat::TBitmap32 src(8, 8, 0xFF336699u);
    const std::string png = plat::EncodePNG(src);
    std::unique_ptr<TQzImage> image
        = DXClass()->ImageClass()->CreateFromBytes(TQzBytes(png.begin(), png.end()));
    auto* dx = static_cast<TQzImageDX*>(image.get());
    ASSERT_TRUE(image->Loaded());
    TBitmapScene s(20, 20);
    s.Canvas->DrawImage(image.get(), plat::TRectF(2, 2, 6, 6), 1);
    s.Canvas->DrawImage(image.get(), plat::TRectF(10, 10, 14, 14), 1);
    EXPECT_EQ(dx->Prepared, 1); // pre-scaled to half size once
    s.Canvas->DrawImage(image.get(), plat::TRectF(0.4f, 10.4f, 8.4f, 18.4f), 1);
    const plat::TBitmap32& b = s.End();
    EXPECT_EQ(b.Pixel(3, 3), 0xFF336699u);
    // At its own size it is snapped to whole pixels: crisp edges.
    EXPECT_EQ(b.Pixel(0, 12), 0xFF336699u);
    EXPECT_EQ(b.Pixel(8, 12), 0xFFFFFFFFu);
}

TQzShadowProps Shadow(float x, float y, float w, float h, float blur, uint32_t color = 0xFF000000u)
{
    TQzShadowProps p;
    p.Init(plat::TRectF(x, y, x + w, y + h), 0, true, 0, 0, blur, color, 255, false);
    p.HasBackground = true;
    return p;
}

TEST(DXPaint, ShadowsComeFromTheCache)
{
    for (const float side : { 40.0f, 200.0f }) { // small and large
        TBitmapScene s(400, 400);
        TQzCanvasDX& c = *s.Canvas;
        c.DrawShadow(nullptr, Shadow(50, 50, side, side, 6));
        c.DrawShadow(nullptr, Shadow(60, 60, side, side, 6));
        ASSERT_NE(c.BlurCache(), nullptr);
        EXPECT_EQ(c.BlurCache()->Builds, 1) << side;
        c.DrawShadow(nullptr, Shadow(50, 50, side, side, 6, 0xFF0000FFu));
        c.DrawShadow(nullptr, Shadow(50, 50, side, side, 6));
        EXPECT_EQ(c.BlurCache()->Builds, 3) << side;
        // Outside the view: nothing; inset: drawn apart from the cache.
        c.DrawShadow(nullptr, Shadow(1000, 1000, side, side, 6, 0xFFFF0000u));
        TQzShadowProps inset = Shadow(50, 50, side, side, 6, 0xFFFF0000u);
        inset.Inset = true;
        c.DrawShadow(nullptr, inset);
        EXPECT_EQ(c.BlurCache()->Builds, 3) << side;
        s.End();
    }
}

// An inset shadow darkens the box's edges on the side its offsets point
// away from, inside the box alone; an outer one under corners of their own
// follows them (as Chromium draws both).
TEST(DXPaint, InsetShadowsAndPerCornerShadows)
{
    TBitmapScene s(300, 200);
    TQzShadowProps inset = Shadow(50, 50, 200, 100, 6);
    inset.Inset = true;
    inset.HOffset = inset.VOffset = 5;
    s.Canvas->DrawShadow(nullptr, inset);
    const plat::TBitmap32& b = s.End();
    EXPECT_LT(Red(b.Pixel(150, 52)), 128); // top edge: in the shadow
    EXPECT_LT(Red(b.Pixel(52, 100)), 128); // left edge
    EXPECT_GT(Red(b.Pixel(150, 147)), 200); // bottom edge: lit
    EXPECT_GT(Red(b.Pixel(247, 100)), 200); // right edge
    EXPECT_GT(Red(b.Pixel(150, 100)), 250); // the middle
    EXPECT_EQ(b.Pixel(150, 45), 0xFFFFFFFFu); // nothing outside the box
    EXPECT_EQ(b.Pixel(45, 100), 0xFFFFFFFFu);

    // The top-left corner rounded by 40 px, the others square: the shadow
    // (no blur, moved 10 px right and down) leaves the rounded corner out.
    TBitmapScene c(300, 200);
    TQzShadowProps corner = Shadow(50, 50, 200, 100, 0);
    corner.OneBorderRadius = false;
    corner.HOffset = corner.VOffset = 10;
    corner.HasBackground = false;
    std::unique_ptr<TQzPath> path = DXClass()->PathClass()->Create(false);
    path->SetFillModeWinding(true);
    path->AddLine(90, 50, 250, 50);
    path->LineTo(250, 150);
    path->LineTo(50, 150);
    path->LineTo(50, 90);
    path->AddArc(50, 50, 80, 80, 180, 90, 1);
    path->CloseFigure();
    c.Canvas->DrawShadow(path.get(), corner);
    const plat::TBitmap32& d = c.End();
    EXPECT_LT(Red(d.Pixel(255, 155)), 64); // past the square corner
    EXPECT_EQ(Red(d.Pixel(62, 62)), 255); // where the rounded corner leaves out
    EXPECT_EQ(Red(d.Pixel(150, 100)), 255); // no shadow under the box
}

// A large shadow is put together once per box size and tile: one drawn
// again after shadows of other sizes has the pixels it has when drawn alone.
TEST(DXPaint, ALargeShadowIsKeptPerBoxSize)
{
    auto draw = [](TQzCanvasDX& c, float x, float side) { c.DrawShadow(nullptr, Shadow(x, 60, side, side, 6)); };
    TBitmapScene alone(600, 400);
    draw(*alone.Canvas, 300, 150);
    const plat::TBitmap32 want = alone.End();

    TBitmapScene s(600, 400);
    TQzCanvasDX& c = *s.Canvas;
    draw(c, 20, 150);
    draw(c, 20, 200);
    s.Canvas->Clear(0xFFFFFFFFu);
    draw(c, 300, 150);
    EXPECT_EQ(c.BlurCache()->Builds, 1);
    EXPECT_EQ(c.BlurCache()->RingBuilds, 2);
    const plat::TBitmap32& got = s.End();
    int differing = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            differing += got.Pixel(x, y) != want.Pixel(x, y);
    EXPECT_EQ(differing, 0);
}

// The tile's pad grows with the horizontal offset, so two shadows that
// differ only in it need tiles of two sizes: either drawn after the other
// has the pixels it has alone.
TEST(DXPaint, ALargeShadowsTileFollowsItsHorizontalOffset)
{
    auto shadow = [](float hoffset) {
        TQzShadowProps p;
        p.Init(plat::TRectF(60, 60, 260, 210), 0, true, hoffset, 0, 6, 0xFF000000u, 255, false);
        p.HasBackground = true;
        return p;
    };
    // A pad of 15 from the blur, and of 40 from the offset.
    for (const auto& [first, second] : { std::pair { 0.0f, 40.0f }, { 40.0f, 0.0f } }) {
        TBitmapScene alone(400, 300);
        alone.Canvas->DrawShadow(nullptr, shadow(second));
        const plat::TBitmap32 want = alone.End();
        TBitmapScene s(400, 300);
        s.Canvas->DrawShadow(nullptr, shadow(first));
        s.Canvas->Clear(0xFFFFFFFFu);
        s.Canvas->DrawShadow(nullptr, shadow(second));
        const plat::TBitmap32& got = s.End();
        int differing = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                differing += got.Pixel(x, y) != want.Pixel(x, y);
        EXPECT_EQ(differing, 0) << first << " then " << second;
    }
}

TEST(DXPaint, ALargeShadowFromTilesIsTheBlurredBox)
{
    // The same box shadow drawn from the corner tile and edge strips, and
    // as one blurred bitmap of the whole box.
    const float blur = 5;
    TBitmapScene tiles(300, 300);
    tiles.Canvas->DrawShadow(nullptr, Shadow(50, 50, 200, 150, blur));
    const plat::TBitmap32& a = tiles.End();
    plat::TBitmap32 ref(300, 300, 0xFFFFFFFFu);
    {
        plat::TBitmap32 box(300, 300);
        box.FillRect(50, 50, 250, 200, 0xFF000000u);
        BlurPixels(box.ScanLine(0), 300, 300, box.Stride(), plat::TRect(0, 0, 300, 300),
            std::max(1, int32_t(std::lrint(blur * 0.5 * 1.2))));
        plat::TDrawContext dc(ref);
        dc.DrawBitmap(box, { 0, 0, 300, 300 }, { 0, 0, 300, 300 });
    }
    int worst = 0, wx = 0, wy = 0;
    // The element paints its own box: the shadow only shows around it.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            if (x >= 50 && x < 250 && y >= 50 && y < 200)
                continue;
            const int d = std::abs(Red(a.Pixel(x, y)) - Red(ref.Pixel(x, y)));
            if (d > worst)
                worst = d, wx = x, wy = y;
        }
    EXPECT_LE(worst, 1) << "at " << wx << "," << wy;
}

TEST(DXPaint, CheckBoxesAndRadioButtons)
{
    TBitmapScene s(60, 30);
    s.Canvas->DrawCheck(plat::TRectF(2, 2, 15, 15), 96, true, false, false, false);
    s.Canvas->DrawCheck(plat::TRectF(20, 2, 33, 15), 192, false, false, false, false);
    s.Canvas->DrawRadio(plat::TRectF(40, 2, 53, 15), 96, true, false, false, false);
    const plat::TBitmap32& b = s.End();
    auto ink = [&](int l, int r) {
        int n = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = l; x < r; ++x)
                n += Red(b.Pixel(x, y)) < 128;
        return n;
    };
    EXPECT_GT(ink(0, 18), ink(20, 38)); // the checked box has its tick
    EXPECT_GT(ink(38, 60), 10);
    EXPECT_EQ(Red(b.Pixel(8, 24)), 255); // nothing below the glyphs
}

} // namespace
} // namespace qz::test

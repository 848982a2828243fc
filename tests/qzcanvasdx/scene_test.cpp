// Scenes, the state stack, clipping, transforms and pixel snapping.

#include <gtest/gtest.h>

#include "dxtest.h"

namespace qz::test {
namespace {

// Checks how the canvas rounds coordinates to device pixels, clears, clips, restores its state and
// scrolls a window, mostly by reading back the pixels it painted. The bitmap tests draw through a
// TBitmapScene and read the picture that End returns. The scrolling test instead routes window
// handles to a fake surface through a process-wide lookup, paints the same page at two positions,
// and compares the scrolled picture with one painted afresh. The helpers here build matrices,
// stand in for the window and paint that page.
TQzMatrixData Matrix(float m11, float m12, float m21, float m22, float dx = 0, float dy = 0)
{
    TQzMatrixData m;
    m.Init(m11, m12, m21, m22, dx, dy);
    return m;
}

TEST(DXSnapping, FollowsTheMatrix)
{
    // A row gives the expected result in canvas units, so the device value is divided by the scale
    // again: 1.3 at scale 2 is 2.6, rounds to 3 and comes back as 1.5. At scale 3 a width of 3
    // covers 9 device pixels, an odd number, so the coordinate lands on the pixel centre 2.5,
    // which is 2.5 / 3.
    auto c = NewDX();
    struct {
        const char* Name;
        TQzMatrixData M;
        float X, Width, ToPixel, Coordinate;
    } cases[] = {
        { "identity rounds halves away", Matrix(1, 0, 0, 1), 2.5f, 1, 3, 2.5f },
        { "negative halves", Matrix(1, 0, 0, 1), -2.5f, 1, -3, -2.5f },
        { "translation rounds", Matrix(1, 0, 0, 1, 5, 5), 1.4f, 1, 1, 1.4f },
        { "scale 2, even width: an edge", Matrix(2, 0, 0, 2), 1.3f, 2, 1.5f, 1.5f },
        { "scale 3, odd width: a centre", Matrix(3, 0, 0, 3), 1.0f, 3, 1.0f, 2.0f / 3 + 0.5f / 3 },
        { "scale 9 leaves coordinates", Matrix(9, 0, 0, 9), 1.3f, 1, 12.0f / 9, 1.3f },
        { "rotation leaves both", Matrix(0, 1, -1, 0), 1.3f, 1, 1.3f, 1.3f },
    };
    for (const auto& t : cases) {
        // The rows expect their own matrix alone, so this call has to replace the matrix of the
        // row before, not multiply with it.
        c->MatrixTransform(t.M, false);
        EXPECT_NEAR(c->SnapToPixel(t.X), t.ToPixel, 1e-5) << t.Name;
        EXPECT_NEAR(c->SnapCoordinate(t.X, t.Width), t.Coordinate, 1e-5) << t.Name;
    }
    struct {
        TQzMatrixData M;
        float W, Want;
    } widths[] = {
        { Matrix(1, 0, 0, 1), 0, 0 },
        { Matrix(2, 0, 0, 2), 0.2f, 0.5f }, // at least one device pixel
        { Matrix(2, 0, 0, 2), 1.3f, 1.5f },
        { Matrix(0.5f, 0.5f, -0.5f, 0.5f), 1.3f, 1.3f },
        { Matrix(-1, 0, 0, 1), 1.3f, 1.3f },
    };
    // A zero width stays zero, but 0.2 at scale 2 is 0.4 device pixels and is raised to one, hence
    // 0.5. Rotated and mirrored matrices leave the width as it is.
    for (const auto& w : widths) {
        c->MatrixTransform(w.M, false);
        EXPECT_NEAR(c->SnapWidth(w.W), w.Want, 1e-5);
    }
}

TEST(DXScene, ClearsOpaqueAndRefusesToPrint)
{
    // A colour with zero alpha is cleared as opaque. Any other alpha is kept and the stored pixel
    // is premultiplied: red 0xFF at alpha 0x80 is stored as 0x80.
    for (const auto& [color, want] : { std::pair { 0x00FF0000u, 0xFFFF0000u }, { 0x80FF0000u, 0x80800000u } }) {
        TBitmapScene s(4, 4, 0);
        s.Canvas->Clear(color);
        EXPECT_EQ(s.End().Pixel(1, 1), want);
    }
    auto c = NewDX();
    try {
        c->Print(nullptr, u"x");
        ADD_FAILURE() << "printed";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.Message(), u"Use QzDefaultCanvasClass.PrintCanvasClass for creating print documents");
    }
}

TEST(DXScene, RestorePopsWhatWasPushed)
{
    TBitmapScene s(20, 20);
    TQzCanvasDX& c = *s.Canvas;
    // The scene may already have entries on the stack, so the depth is compared with this base and
    // not with zero.
    const size_t base = c.StateStack().size();
    c.SaveState();
    c.IntersectClip(plat::TRectF(0, 0, 10, 10));
    std::unique_ptr<TQzPath> diamond = DXClass()->PathClass()->Create(true);
    diamond->MoveTo(5, 0);
    diamond->LineTo(10, 5);
    diamond->LineTo(5, 10);
    diamond->LineTo(0, 5);
    diamond->CloseFigure();
    c.IntersectClip(diamond.get());
    std::unique_ptr<TQzPath> square = DXClass()->PathClass()->Create(true);
    square->AddRectangle(0, 0, 8, 8);
    c.IntersectClip(square.get()); // a plain rectangle: no layer
    // Moved after the clips, so they stay where they were set while the fill below shifts right by
    // one.
    c.TranslateTransform(1, 0);
    ASSERT_EQ(c.StateStack().size(), base + 1);
    // The two rectangles count as clips and the diamond as a layer. RestoreState has to undo each
    // kind by its own count.
    EXPECT_EQ(c.StateStack().back().ClipCount, 2);
    EXPECT_EQ(c.StateStack().back().PushedLayerCount, 1);
    EXPECT_EQ(c.StateStack().back().TransformCount, 1);
    c.FillRectangle(c.GetBrush(0xFF000000u), 0, 0, 20, 20);
    c.RestoreState();
    EXPECT_EQ(c.StateStack().size(), base);
    EXPECT_EQ(c.CurrentMatrix()->dx, 0);
    // Unclipped and unmoved again.
    c.FillRectangle(c.GetBrush(0xFFFF0000u), 15, 15, 5, 5);
    c.SaveState();
    c.IntersectClip(plat::TRectF(5, 5, 5, 9)); // empty: clips everything
    c.FillRectangle(c.GetBrush(0xFF0000FFu), 0, 0, 20, 20);
    c.RestoreState();
    const plat::TBitmap32& b = s.End();
    EXPECT_EQ(b.Pixel(6, 5), 0xFF000000u); // inside the diamond
    EXPECT_EQ(b.Pixel(1, 1), 0xFFFFFFFFu); // a corner outside it
    EXPECT_EQ(b.Pixel(9, 5), 0xFFFFFFFFu); // beyond the rectangle clip
    EXPECT_EQ(b.Pixel(17, 17), 0xFFFF0000u);
    EXPECT_EQ(b.Pixel(12, 12), 0xFFFFFFFFu);
}

// A window surface whose back buffer does not keep frames: the canvas keeps
// its own copy and scrolls it.
class TFakeSurface : public IQzDXWindowSurface {
public:
    plat::TBitmap32& BackBuffer(int32_t Width, int32_t Height) override
    {
        // Resized only when the size differs, so the pixels of the last frame stay readable after
        // EndScene.
        if (Buffer.Width() != Width || Buffer.Height() != Height)
            Buffer.SetSize(Width, Height);
        return Buffer;
    }
    bool KeepsFrame() const override { return false; }
    void Present(const std::vector<plat::TRect>& Dirty, const plat::TRect&, int32_t, int32_t dy) override
    {
        // Holds the latest call only; a test reads it before the next frame overwrites it.
        LastDirty = Dirty;
        LastDy = dy;
        ++Presents;
    }
    plat::TBitmap32 Buffer;
    std::vector<plat::TRect> LastDirty;
    int32_t LastDy = 0;
    int Presents = 0;
};

// A page of stripes and a circle, at document offset -Pos.
void PaintPage(TQzCanvasDX& C)
{
    // The stripes differ in colour, so a scroll that is off by one row shows up. The product stays
    // below 24 bits (399 * 613 = 244587) and leaves the alpha alone.
    for (int y = 0; y < 400; y += 7)
        C.FillRectangle(C.GetBrush(0xFF000000u | uint32_t(y * 613)), 0, float(y), 60, 7);
    // Half transparent, so pixels painted twice without being cleared would differ from a fresh
    // frame.
    C.FillEllipse(C.GetBrush(0x80FF0000u), 10, 40, 30, 50);
}

TEST(DXScene, ScrollingRepaintsOnlyTheUncoveredStrip)
{
    TFakeSurface surface;
    SetDXWindowSurfaceLookup([&surface](uintptr_t w) { return w == 7 ? &surface : nullptr; });
    auto c = NewDX();
    auto frame = [&](float pos, float scroll) {
        TQzCanvasScene s;
        s.Init({ 0, 0, 60, 80 }, nullptr);
        s.Window = 7;
        // The offset places the document for this position, while ScrollY is the distance moved
        // since the previous frame.
        s.OffsetY = -pos;
        s.ScrollY = scroll;
        c->BeginScene(s);
        PaintPage(*c);
        c->EndScene();
    };
    frame(0, 0);
    frame(13, 13); // the content moves up by 13
    EXPECT_EQ(surface.LastDy, -13);
    // The loop below would pass on an empty list, so the list must have an entry first.
    ASSERT_FALSE(surface.LastDirty.empty());
    // What was repainted is the strip at the bottom.
    for (const plat::TRect& r : surface.LastDirty)
        EXPECT_GE(r.Top, 80 - 13 - 1);
    // Copied for the comparison with a full repaint at the same position.
    const plat::TBitmap32 scrolled = surface.Buffer;

    TFakeSurface fresh;
    SetDXWindowSurfaceLookup([&fresh](uintptr_t) { return &fresh; });
    // A new canvas has no earlier frame to scroll from, so it paints the whole page.
    auto d = NewDX();
    TQzCanvasScene s;
    s.Init({ 0, 0, 60, 80 }, nullptr);
    s.Window = 8;
    s.OffsetY = -13;
    d->BeginScene(s);
    PaintPage(*d);
    d->EndScene();
    // The lookup refers to a local surface, so it is removed before the assertions below can leave
    // the function.
    SetDXWindowSurfaceLookup(nullptr);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(scrolled.Pixel(x, y), fresh.Buffer.Pixel(x, y)) << x << "," << y;
}

} // namespace
} // namespace qz::test

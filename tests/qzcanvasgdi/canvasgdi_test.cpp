// The plain canvas: its flags and start-up, the snapping functions, and the
// exact pixel sets of what it draws without anti-aliasing (lines, opaque and
// translucent rectangles, frames with their corners blended twice), and its
// state stack.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>

#include "platform/core/exceptions.h"
#include "qzcanvas/paint/brush.h"
#include "qzcanvas/paint/pen.h"
#include "qzcanvasdx/bitmapdx.h"
#include "qzcanvasgdi/qzcanvasgdi.h"

namespace qz::test {
namespace {

TQzCanvasClass GDIClass()
{
    return TQzCanvasClassType::Of<TQzCanvasGDI>();
}

// A canvas in a scene on a white W x H bitmap.
struct TGDIScene {
    std::unique_ptr<TQzBitmapDX> Bitmap;
    std::unique_ptr<TQzCanvasGDI> Canvas;
    explicit TGDIScene(int W = 40, int H = 30, float Scale = 1)
        : Bitmap(std::make_unique<TQzBitmapDX>(W, H, true))
    {
        QzCanvasGDIEnsureStarted();
        std::unique_ptr<TQzCanvas> c = GDIClass()->Create();
        Canvas.reset(static_cast<TQzCanvasGDI*>(c.release()));
        Bitmap->Pixels().Fill(0xFFFFFFFFu);
        TQzCanvasScene scene;
        scene.Init({ 0, 0, W, H }, Bitmap.get());
        scene.Scale = Scale;
        Canvas->BeginScene(scene);
    }
    const plat::TBitmap32& End()
    {
        Canvas->EndScene();
        return Bitmap->Pixels();
    }
};

using TPixels = std::set<std::pair<int, int>>;

// The pixels that are not white.
TPixels Inked(const plat::TBitmap32& B)
{
    TPixels s;
    for (int y = 0; y < B.Height(); ++y)
        for (int x = 0; x < B.Width(); ++x)
            if (B.Pixel(x, y) != 0xFFFFFFFFu)
                s.insert({ x, y });
    return s;
}

TPixels Box(int L, int T, int R, int B)
{
    TPixels s;
    for (int y = T; y < B; ++y)
        for (int x = L; x < R; ++x)
            s.insert({ x, y });
    return s;
}

TEST(CanvasGDI, FlagsAndStartUp)
{
    EXPECT_EQ(TQzCanvasGDI::GetFlags(nullptr).Bits(), 311u);
    QzControlCanvasClass = nullptr;
    QzCanvasGDIShutdown();
    QzCanvasGDIStartup();
    EXPECT_EQ(QzControlCanvasClass, GDIClass());
    // Printing goes through the recording canvas.
    TGDIScene s;
    EXPECT_FALSE(s.Canvas->Print(nullptr, u"t"));
    s.End();
}

TEST(CanvasGDI, SnapToPixel)
{
    struct TCase {
        float Scale, X;
        int32_t Snap, End;
    } const cases[] = {
        { 1, 10, 10, 11 },
        { 1, 10.5f, 10, 11 },
        { 1, 10.6f, 10, 11 }, // RoundAway(10.1) then +0.5
        { 1, 11.5f, 11, 12 },
        // Halves go away from zero: below zero the shift by half a pixel
        // meets a tie at every whole X.
        { 1, -2, -3, -3 },
        { 1, -2.5f, -3, -3 },
        { 2, 10, 10, 10 }, // RoundAway(19) / 2 = 9.5, +0.25 = 9.75
        { 2, 10.25f, 10, 10 },
        { 2, 10.75f, 11, 11 },
    };
    for (const TCase& c : cases) {
        TGDIScene s(4, 4, c.Scale);
        EXPECT_EQ(s.Canvas->SnapToPixel(c.X), c.Snap) << c.X << " at " << c.Scale;
        EXPECT_EQ(s.Canvas->SnapToPixelEnd(c.X), c.End) << c.X << " at " << c.Scale;
        s.End();
    }
}

TEST(CanvasGDI, LinesCoverTheirEndPixel)
{
    TGDIScene s;
    TQzPen* pen = s.Canvas->GetPen(0xFF000000u, 1);
    s.Canvas->DrawLine(pen, 10, 5, 20, 5);
    s.Canvas->DrawLine(pen, 3, 8, 3, 12);
    // Drawn right to left, the end pixel the device leaves out is the one
    // after the snapped end: 20 down to 12.
    s.Canvas->DrawLine(pen, 20, 15, 10, 15);
    TPixels want = Box(10, 5, 21, 6);
    want.merge(Box(3, 8, 4, 13));
    TPixels back = Box(12, 15, 21, 16);
    want.merge(back);
    EXPECT_EQ(Inked(s.End()), want);
}

TEST(CanvasGDI, RectanglesFillTheirSnappedPixels)
{
    struct TCase {
        uint32_t Color;
        bool AllowGDIP;
        float X, Y, W, H;
        TPixels Want;
        uint32_t Inside; // the colour of pixel (6, 6)
    } const cases[] = {
        { 0xFF0000FFu, true, 5.3f, 4.6f, 10, 8, Box(5, 4, 15, 12), 0xFF0000FFu },
        // Half a pixel snaps to the pixel it starts in.
        { 0xFF0000FFu, true, 5.5f, 5.5f, 4, 4, Box(5, 5, 9, 9), 0xFF0000FFu },
        // Alpha 128 without the borrowed call: a blended pixel stretched
        // over the snapped corner and the rounded size.
        { 0x800000FFu, false, 5.3f, 4.6f, 9.6f, 7.4f, Box(5, 4, 15, 11), 0xFF7F7FFFu },
        { 0x000000FFu, false, 5, 5, 10, 10, {}, 0xFFFFFFFFu },
        { 0xFF0000FFu, false, 5, 5, 0, 10, {}, 0xFFFFFFFFu },
    };
    for (const TCase& c : cases) {
        TGDIScene s;
        s.Canvas->AllowGDIP = c.AllowGDIP;
        s.Canvas->FillRectangle(s.Canvas->GetBrush(c.Color), c.X, c.Y, c.W, c.H);
        const plat::TBitmap32& b = s.End();
        EXPECT_EQ(Inked(b), c.Want) << std::hex << c.Color << " at " << c.X << "," << c.Y;
        const uint32_t inside = b.Pixel(6, 6);
        for (int shift : { 0, 8, 16 })
            EXPECT_NEAR(int(inside >> shift & 0xFF), int(c.Inside >> shift & 0xFF), 1) << std::hex << c.Color;
    }
}

TEST(CanvasGDI, FramesOpaqueAndTranslucent)
{
    {
        TGDIScene s;
        TQzPen* pen = s.Canvas->GetPen(0xFF000000u, 1);
        s.Canvas->DrawRectangle(pen, 5, 5, 10, 8);
        // The caller's pen gets square caps and mitred joins.
        EXPECT_EQ(pen->LineCap(), TQzLineCap::lcSquare);
        EXPECT_EQ(pen->LineJoin(), TQzLineJoin::ljMiter);
        // Corners at SnapToPixel(5.5) = 5 and SnapToPixel(14.5) = 14, each
        // edge pixel inked once.
        TPixels want = Box(5, 5, 15, 13);
        for (const auto& p : Box(6, 6, 14, 12))
            want.erase(p);
        EXPECT_EQ(Inked(s.End()), want);
    }
    {
        // A translucent pen blends four strips; the corners, covered by two
        // strips, are blended twice.
        TGDIScene s;
        s.Canvas->DrawRectangle(s.Canvas->GetPen(0x80000000u, 2), 5, 5, 10, 8);
        const plat::TBitmap32& b = s.End();
        TPixels want = Box(5, 5, 15, 13);
        for (const auto& p : Box(7, 7, 13, 11))
            want.erase(p);
        EXPECT_EQ(Inked(b), want);
        const auto grey = [&](int x, int y) { return int(b.Pixel(x, y) & 0xFF); };
        EXPECT_NEAR(grey(9, 5), 127, 1); // an edge: once
        EXPECT_NEAR(grey(5, 5), 63, 1); // a corner: twice
        EXPECT_NEAR(grey(14, 12), 63, 1);
        EXPECT_NEAR(grey(5, 9), 127, 1);
    }
}

TEST(CanvasGDI, StateStack)
{
    TGDIScene s;
    const int32_t depth = s.Canvas->StateDepth();
    s.Canvas->SaveState();
    s.Canvas->IntersectClip(plat::TRectF(0, 0, 10, 10));
    s.Canvas->RestoreState();
    EXPECT_EQ(s.Canvas->StateDepth(), depth);
    // The clip went with its level: the whole fill shows.
    s.Canvas->FillRectangle(s.Canvas->GetBrush(0xFF000000u), 0, 0, 20, 20);
    EXPECT_EQ(Inked(s.End()), Box(0, 0, 20, 20));

    auto bare = GDIClass()->Create();
    try {
        bare->RestoreState();
        ADD_FAILURE() << "no exception";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.Message(), u"Restore from empty GDI state stack");
    }
}

// SetClip puts a device rectangle in place of the clip: not scaled by the
// scene's zoom, not narrowed by the clips before it, and taken back by the
// restore of its level.
TEST(CanvasGDI, SetClipReplacesTheClipInDevicePixels)
{
    TGDIScene s(40, 30, 2);
    s.Canvas->IntersectClip(plat::TRectF(0, 0, 5, 5)); // device 0..10
    s.Canvas->SaveState();
    s.Canvas->SetClip(plat::TRectF(20.4f, 2, 30.6f, 8));
    s.Canvas->FillRectangle(s.Canvas->GetBrush(0xFF000000u), 0, 0, 20, 15);
    s.Canvas->RestoreState();
    s.Canvas->FillRectangle(s.Canvas->GetBrush(0xFF000000u), 0, 0, 20, 15);
    TPixels want = Box(20, 2, 31, 8);
    want.merge(Box(0, 0, 10, 10));
    EXPECT_EQ(Inked(s.End()), want);
}

} // namespace
} // namespace qz::test

namespace qz::test {
namespace {

// One canvas, one bitmap whose pixels are replaced between two scenes: the
// second scene draws into the new pixels, not the freed ones.
TEST(CanvasGDI, NewPixelsOfTheSameBitmapAreDrawnInto)
{
    QzCanvasGDIEnsureStarted();
    std::unique_ptr<TQzCanvas> canvas = TQzCanvasClassType::Of<TQzCanvasGDI>()->Create();
    TQzBitmapDX bitmap(8, 8, true);
    TQzBrush black(0xFF000000u);
    for (int round = 0; round < 2; ++round) {
        bitmap.Pixels() = plat::TBitmap32(8, 8, 0xFFFFFFFFu);
        TQzCanvasScene scene;
        scene.Init({ 0, 0, 8, 8 }, &bitmap);
        canvas->BeginScene(scene);
        canvas->FillRectangle(&black, 2, 2, 3, 3);
        canvas->EndScene();
        EXPECT_EQ(bitmap.Pixels().Pixel(3, 3), 0xFF000000u) << "round " << round;
    }
}

} // namespace
} // namespace qz::test

namespace qz::test {
namespace {

// Scrolled by three rows: the old pixels move up, and only the three rows
// they uncover are painted again.
TEST(CanvasGDI, AScrolledBitmapRepaintsOnlyTheUncoveredStrip)
{
    QzCanvasGDIEnsureStarted();
    std::unique_ptr<TQzCanvas> canvas = TQzCanvasClassType::Of<TQzCanvasGDI>()->Create();
    TQzBitmapDX bitmap(6, 10, true);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 6; ++x)
            bitmap.Pixels().SetPixel(x, y, 0xFF000000u | uint32_t(y));
    TQzCanvasScene scene;
    scene.Init({ 0, 0, 6, 10 }, &bitmap);
    scene.ScrollY = 3;
    canvas->BeginScene(scene);
    TQzBrush red(0xFFFF0000u);
    canvas->FillRectangle(&red, 0, 0, 6, 10);
    canvas->EndScene();
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(bitmap.Pixels().Pixel(2, y), y < 7 ? 0xFF000000u | uint32_t(y + 3) : 0xFFFF0000u) << "row " << y;
}

} // namespace
} // namespace qz::test

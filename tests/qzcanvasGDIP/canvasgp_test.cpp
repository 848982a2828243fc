// The fallback canvas: its class answers and start-up, the scene's buffer
// (scrolled rows, update rectangles as the clip, Clear), the state stack,
// pixel snapping, outlines, radial fills, images through the colour matrix,
// tiles a pixel short, bitmaps past the clip, the blur and the fast zoom.

#include <gtest/gtest.h>

#include <cmath>

#include "gptest.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/imagecodecs.h"
#include "platform/graphics/imagelist.h"
#include "qzcanvas/path/custompath.h"
#include "qzcanvasdx/dxunit.h"

namespace qz::test {
namespace {

uint32_t At(const plat::TBitmap32& B, int X, int Y)
{
    return B.Pixel(X, Y);
}

// Pixels that differ from the colour.
int CountOther(const plat::TBitmap32& B, uint32_t Color, const plat::TRect& R)
{
    // Right and bottom are excluded, as in all the rectangles below. Each comparison adds 0 or 1,
    // so a result of 0 means the whole area has the colour; an empty rectangle gives 0 as well.
    int n = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
        for (int x = R.Left; x < R.Right; ++x)
            n += B.Pixel(x, y) != Color;
    return n;
}

// The pixels go through a PNG and the class's own loader, so the image is built the way one from a
// file would be. The static cast holds because the canvas class answers TQzImageGP as its image
// class, which the first test checks; release passes the ownership on.
std::unique_ptr<TQzImageGP> Image(const plat::TBitmap32& B)
{
    const std::string png = plat::EncodePNG(B);
    std::unique_ptr<TQzImage> i = GPClass()->ImageClass()->CreateFromBytes(TQzBytes(png.begin(), png.end()));
    return std::unique_ptr<TQzImageGP>(static_cast<TQzImageGP*>(i.release()));
}

TEST(CanvasGP, ClassAnswersAndStartUp)
{
    TQzCanvasClass gp = GPClass();
    EXPECT_EQ(gp->BrushClass(), TQzBrushClassType::Of<TQzBrushGP>());
    EXPECT_EQ(gp->PenClass(), TQzPenClassType::Of<TQzPenGP>());
    EXPECT_EQ(gp->FontClass(), TQzFontClassType::Of<TQzFontGP>());
    EXPECT_EQ(gp->ImageClass(), TQzImageClassType::Of<TQzImageGP>());
    EXPECT_EQ(gp->PathClass(), TQzPathClassType::Of<TQzPathGP>());
    EXPECT_EQ(gp->BitmapClass(), TQzBitmapClassType::Of<TQzBitmapGP>());
    // The sets are compared as a whole, so an extra flag fails the test just as a missing one
    // does.
    EXPECT_EQ(gp->GetFlags(),
        (TQzCanvasFlags { TQzCanvasFlag::qcfNeedBuffer, TQzCanvasFlag::qcfCacheTextWidth,
            TQzCanvasFlag::qcfScaleCanvasDrawing, TQzCanvasFlag::qcfSupportsSimpleLayouts,
            TQzCanvasFlag::qcfFullRepaint }));
    EXPECT_TRUE(gp->SharedFontCollection()->Shared);
    EXPECT_FALSE(gp->CreateFontCollection()->Shared);
    EXPECT_EQ(gp->PageClass(), TQzPageClassType::Of<TQzPageGP>());
    // Image-list entries as icon files: one 3 x 2 image of 32 bits with its
    // mask rows; none past the count.
    plat::TImageList list(3, 2);
    list.Add(plat::TBitmap32(3, 2, 0xFF000000u));
    // The parts are the 6-byte icon header, a 16-byte directory entry, a 40-byte bitmap header, 24
    // bytes of pixels and two mask rows padded to 4 bytes each, 94 in all.
    EXPECT_EQ(gp->ImageListItemtoBytes(&list, 0).size(), 6u + 16 + 40 + 3 * 2 * 4 + 2 * 4);
    // Index 1 is past the only image. What comes back is just the header: reserved 0, type 1 for
    // an icon, and a count of 0, each in two bytes with the low one first.
    EXPECT_EQ(gp->ImageListItemtoBytes(&list, 1), (TQzBytes { 0, 0, 1, 0, 0, 0 }));

    // The unit makes the canvas the default only when no back end did.
    const TQzCanvasClass saved = QzDefaultCanvasClass;
    // The shutdown here is paired with the start-up below, so later tests find the unit started.
    QzCanvasGPShutdown();
    QzDefaultCanvasClass = nullptr;
    QzSetDefaultCanvasWhenUnset(gp);
    EXPECT_EQ(QzDefaultCanvasClass, gp);
    // With another class already installed, the start-up has to leave it in place.
    QzDefaultCanvasClass = TQzCanvasClassType::Of<TQzCanvasDX>();
    QzCanvasGPStartup();
    EXPECT_EQ(QzDefaultCanvasClass, TQzCanvasClassType::Of<TQzCanvasDX>());
    // The default is a global that other tests use too. The EXPECT checks above do not leave the
    // test when they fail, so this line is still reached.
    QzDefaultCanvasClass = saved;
}

TEST(CanvasGP, SceneAndStateErrors)
{
    auto canvas = NewGP();
    TQzCanvasScene scene;
    // The scene gets a view but a null target, and BeginScene must refuse it with an exception.
    // Reaching the line after the call is therefore the failure.
    scene.Init({ 0, 0, 10, 10 }, nullptr);
    try {
        canvas->BeginScene(scene);
        ADD_FAILURE() << "a scene without a target began";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.Message(), u"No canvas handle provided");
    }
    TGPScene s;
    s.Begin();
    // Begin leaves one level on the stack and SaveState makes it two. The first restore takes it
    // to one, the second to none, and the third has to throw.
    s.Canvas->SaveState();
    s.Canvas->RestoreState();
    // The scene's own level, then nothing.
    s.Canvas->RestoreState();
    try {
        s.Canvas->RestoreState();
        ADD_FAILURE() << "restored from an empty stack";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.Message(), u"Restore from empty GDI+ state stack");
    }
}

// A width is scaled to device pixels, reduced by a quarter, rounded, held to at least 1 and scaled
// back, while a width of 0 stays 0. Positions are scaled, rounded and scaled back without the
// quarter.
TEST(CanvasGP, PixelSnapping)
{
    TGPScene s;
    s.Begin();
    TQzCanvasGP& c = *s.Canvas;
    struct {
        float Scale, W, Want;
    } widths[] = {
        { 1, 0, 0 },
        { 1, 0.5f, 1 }, // never below one device pixel
        { 1, 1.7f, 1 }, // a quarter pixel late: round(1.45)
        { 1, 1.8f, 2 },
        { 2, 1.1f, 1 }, // round(1.95) / 2
        { 2, 1.2f, 1.0f }, // round(2.15) / 2
        { 2, 1.4f, 1.5f }, // round(2.55) / 2
    };
    for (const auto& w : widths) {
        // The last argument is false, so each matrix replaces the one before it and the scales do
        // not multiply from row to row.
        c.MatrixTransform({ w.Scale, 0, 0, w.Scale, 0, 0, TQzMatrixFlag::mfScale }, false);
        EXPECT_FLOAT_EQ(c.SnapWidth(w.W), w.Want) << w.Scale << " " << w.W;
    }
    c.MatrixTransform({ 2, 0, 0, 2, 0, 0, TQzMatrixFlag::mfScale }, false);
    EXPECT_FLOAT_EQ(c.SnapToPixel(1.25f), 1.5f); // round(2.5) away from zero
    EXPECT_FLOAT_EQ(c.SnapToPixel(-1.25f), -1.5f);
    // A quarter turn is no plain scale, so positions and widths come back unchanged.
    c.MatrixTransform({ 0, 1, -1, 0, 0, 0, TQzMatrixFlag::mfRotation }, false);
    EXPECT_FLOAT_EQ(c.SnapToPixel(1.25f), 1.25f);
    EXPECT_FLOAT_EQ(c.SnapWidth(1.3f), 1.3f);
}

TEST(CanvasGP, LinesAndFrames)
{
    // A line: the pen keeps the snapped width and a flat cap; horizontal
    // lines are one row of whole pixels.
    {
        TGPScene s;
        s.Begin();
        // At scale 1 the width 1.6 becomes round(1.35), which is 1.
        auto pen = GPClass()->PenClass()->Create(0xFF000000u, 1.6f);
        s.Canvas->DrawLine(pen.get(), 5, 10, 25, 10);
        // DrawLine changes the pen it is given, so a caller that uses the pen again gets the
        // snapped width and the flat cap.
        EXPECT_FLOAT_EQ(pen->Width(), 1);
        EXPECT_EQ(pen->LineCap(), TQzLineCap::lcFlat);
        const plat::TBitmap32& b = s.End();
        // The columns run from 6 to 23, one pixel inside each end of the line, so the ends
        // themselves do not matter. The rows above and below must stay white, which shows that the
        // line is not smeared over two rows.
        EXPECT_EQ(CountOther(b, 0xFF000000u, { 6, 10, 24, 11 }), 0);
        EXPECT_EQ(CountOther(b, 0xFFFFFFFFu, { 6, 9, 24, 10 }), 0);
        EXPECT_EQ(CountOther(b, 0xFFFFFFFFu, { 6, 11, 24, 12 }), 0);
    }
    // A dashed frame more than 1000 wide is drawn solid; 900 wide, dashed.
    struct {
        float W;
        bool Solid;
    } frames[] = { { 1200, true }, { 900, false } };
    for (const auto& f : frames) {
        // The bitmap is 60 wide, so only the left part of either frame can be seen; that is enough
        // to tell dashes from a solid edge.
        TGPScene s(60, 20);
        s.Begin();
        auto pen = GPClass()->PenClass()->Create(0xFF000000u, 2);
        pen->SetStyle(TQzPenStyle::qpsDash);
        s.Canvas->DrawRectangle(pen.get(), 2, 2, f.W, 10);
        // Drawing the wide frame solid must not change the caller's pen: the style is still dashed
        // after the call.
        EXPECT_EQ(pen->Style(), TQzPenStyle::qpsDash) << f.W;
        const plat::TBitmap32& b = s.End();
        // The top edge, inset in the box: rows 2 and 3.
        const int gaps = CountOther(b, 0xFF000000u, { 4, 2, 60, 4 });
        // Starting at column 4 leaves out the left edge, which is solid ink where it meets the top
        // and could not show a gap.
        EXPECT_EQ(gaps == 0, f.Solid) << f.W;
        // The two rows above the frame stay white, because a pen of width 2 is drawn inside the
        // box and not centred on its edge.
        EXPECT_EQ(CountOther(b, 0xFFFFFFFFu, { 0, 0, 60, 2 }), 0) << f.W;
    }
}

TEST(CanvasGP, RadialFillsOutsideTheCircle)
{
    // Outside the gradient's circle: the last colour in a rectangle, the
    // first in a path.
    for (bool viaPath : { false, true }) {
        TGPScene s(40, 40);
        s.Begin();
        auto brush = GPClass()->BrushClass()->CreateRadialGradient(0, 0, 20, 20, 20, 20, 10, TQzMatrixData {});
        // Offset 0 is red and offset 1 is blue, so the two fills can be told apart by the colour
        // in the corner.
        brush->SetGradientColors({ 0, 1 }, { 0xFFFF0000u, 0xFF0000FFu });
        if (viaPath) {
            auto path = GPClass()->PathClass()->Create(false);
            path->AddRectangle(0, 0, 40, 40);
            s.Canvas->FillPath(brush.get(), path.get());
        } else
            s.Canvas->FillRectangle(brush.get(), 0, 0, 40, 40);
        const plat::TBitmap32& b = s.End();
        // The pixel (2, 2) is about 25 pixels from the centre at (20, 20), well outside the
        // circle.
        EXPECT_EQ(At(b, 2, 2), viaPath ? 0xFFFF0000u : 0xFF0000FFu) << viaPath;
        // The centre is checked with some room, red above 0xE0 and blue below 0x20, since a
        // pixel's own middle need not fall exactly on the gradient's centre.
        const uint32_t centre = At(b, 20, 20);
        EXPECT_GT(centre >> 16 & 0xFF, 0xE0u) << viaPath;
        EXPECT_LT(centre & 0xFF, 0x20u) << viaPath;
    }
    // Without colours nothing is filled.
    TGPScene s;
    s.Begin();
    // SetGradientColors is not called on this brush, and the fill must then leave every pixel
    // white.
    auto bare = GPClass()->BrushClass()->CreateRadialGradient(0, 0, 20, 15, 20, 15, 10, TQzMatrixData {});
    s.Canvas->FillRectangle(bare.get(), 0, 0, 40, 30);
    EXPECT_EQ(CountOther(s.End(), 0xFFFFFFFFu, { 0, 0, 40, 30 }), 0);
}

// Draws a picture of document coordinates through the scene's offset.
void Picture(TQzCanvasGP& C)
{
    C.Clear(0xFFFFFFFFu);
    auto brush = GPClass()->BrushClass()->Create(0xFF2040C0u);
    auto pen = GPClass()->PenClass()->Create(0xFFC02020u, 3);
    // The shapes reach below the 80 rows of the view: the last rectangle ends at 152 and the last
    // ellipse near 214. A scroll down by 40 therefore brings in new content. The fractional steps
    // give soft edges, which have to match after the scroll too.
    for (int i = 0; i < 12; ++i) {
        C.FillRectangle(brush.get(), 5 + 7 * i, float(13 * i), 20, 9);
        C.FillEllipse(brush.get(), 60, 10 + 17.5f * i, 23.5f, 11.25f);
        C.DrawLine(pen.get(), 2, 3 + 11.5f * i, 110, 8 + 11.5f * i);
    }
}

TEST(CanvasGP, ScrollAndStripEqualsFullRepaint)
{
    const int W = 120, H = 80;
    // A scroll of 3.6 moves the pixels by 4 and repaints the strip.
    {
        TGPScene s(W, H, 0xFF000000u);
        // One red pixel on black serves as a marker: moved left by 4 it goes from column 10 to
        // column 6.
        s.Bitmap.Pixels().SetPixel(10, 5, 0xFFFF0000u);
        TQzCanvasScene scene;
        scene.Init({ 0, 0, W, H }, &s.Bitmap);
        scene.Bitmap = &s.Bitmap;
        scene.ScrollX = 3.6f;
        s.Begin(scene);
        // The test stops here on a wrong count, because the next line reads the first element.
        ASSERT_EQ(s.Canvas->Scene.UpdateRects.size(), 1u);
        EXPECT_EQ(s.Canvas->Scene.UpdateRects[0], plat::TRect(W - 4, 0, W, H));
        // Clear reaches only the strip, columns 116 to 119. Column 115 must still be black, which
        // shows that the strip is no wider than the scroll.
        s.Canvas->Clear(0xFF00FF00u);
        const plat::TBitmap32& b = s.End();
        EXPECT_EQ(At(b, 6, 5), 0xFFFF0000u);
        EXPECT_EQ(At(b, W - 5, 5), 0xFF000000u);
        EXPECT_EQ(CountOther(b, 0xFF00FF00u, { W - 4, 0, W, H }), 0);
    }
    for (float scroll : { 40.0f, -23.0f }) {
        // One scene paints the picture once at its final offset. The other paints it at offset
        // zero, scrolls and repaints the strip; both must end with the same pixels.
        TGPScene full(W, H), scrolled(W, H);
        TQzCanvasScene scene;
        scene.Init({ 0, 0, W, H }, &full.Bitmap);
        scene.Bitmap = &full.Bitmap;
        scene.OffsetY = -scroll;
        full.Begin(scene);
        Picture(*full.Canvas);
        full.End();

        // The scene object is used again, and the first picture here has to be drawn unscrolled,
        // so Init must take the offset back to zero.
        scene.Init({ 0, 0, W, H }, &scrolled.Bitmap);
        scene.Bitmap = &scrolled.Bitmap;
        scrolled.Begin(scene);
        Picture(*scrolled.Canvas);
        scrolled.End();
        // The two values belong together: ScrollY moves the pixels already there and OffsetY
        // places what is drawn now. They have opposite signs, so a scroll of 40 goes with an
        // offset of -40.
        scene.OffsetY = -scroll;
        scene.ScrollY = scroll;
        scrolled.Begin(scene);
        Picture(*scrolled.Canvas);
        const plat::TBitmap32& b = scrolled.End();
        int differ = 0;
        // Every pixel is compared without tolerance, so a seam between moved rows and repainted
        // ones would show up.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                differ += b.Pixel(x, y) != full.Bitmap.Pixels().Pixel(x, y);
        EXPECT_EQ(differ, 0) << scroll;
    }
}

TEST(CanvasGP, ClearFillsOnlyTheUpdateRectangles)
{
    TGPScene s(40, 30, 0xFF000000u);
    TQzCanvasScene scene;
    scene.Init({ 0, 0, 40, 30 }, &s.Bitmap);
    scene.Bitmap = &s.Bitmap;
    // The two rectangles do not touch, so filling their bounding box instead would be caught by
    // the black rows between them.
    scene.AddUpdateRect({ 5, 5, 15, 10 });
    scene.AddUpdateRect({ 20, 20, 30, 25 });
    s.Begin(scene);
    s.Canvas->ScaleTransform(3, 3); // the matrix does not matter
    s.Canvas->Clear(0xFFFFFFFFu);
    // Drawing is clipped to them as well.
    auto brush = GPClass()->BrushClass()->Create(0xFF00FF00u);
    // Under the scale of 3 this covers device pixels 0 to 5, and only (5, 5) of those lies in an
    // update rectangle.
    s.Canvas->FillRectangle(brush.get(), 0, 0, 2, 2);
    const plat::TBitmap32& b = s.End();
    EXPECT_EQ(CountOther(b, 0xFF00FF00u, { 5, 5, 6, 6 }), 0);
    EXPECT_EQ(CountOther(b, 0xFFFFFFFFu, { 6, 6, 15, 10 }), 0);
    EXPECT_EQ(CountOther(b, 0xFFFFFFFFu, { 20, 20, 30, 25 }), 0);
    // The rows above the first rectangle and between the two keep the black they started with.
    EXPECT_EQ(CountOther(b, 0xFF000000u, { 0, 0, 40, 5 }) + CountOther(b, 0xFF000000u, { 0, 10, 40, 20 }), 0);
}

TEST(CanvasGP, ImagesThroughTheColourMatrix)
{
    plat::TBitmap32 red(4, 4, 0xFFFF0000u);
    auto image = Image(red);
    ASSERT_TRUE(image->Loaded());
    struct {
        const char* Name;
        bool Matrix;
        float Opacity;
        // Tells whether the draw should go through a colour matrix; a fully opaque image without
        // one takes the direct way.
        bool Through;
        uint32_t Want;
    } cases[] = {
        { "opaque, no matrix", false, 1, false, 0xFFFF0000u },
        { "half opacity", false, 0.5f, true, 0xFFFF7F7Fu },
        { "red to green", true, 1, true, 0xFF00FF00u },
    };
    for (const auto& c : cases) {
        TGPScene s(4, 4);
        s.Begin();
        if (c.Matrix) {
            // Rows are the source channels and columns the results. Red has no entry of its own,
            // so it disappears from the result, and alpha needs its 1 to keep the image opaque.
            TQzColorMatrix m;
            m.M[0][1] = 1; // red feeds green
            m.M[3][3] = 1;
            s.Canvas->SetImageColorMatrix(m);
        }
        s.Canvas->DrawImage(image.get(), { 0, 0, 4, 4 }, c.Opacity);
        // Null means that the image was drawn without a matrix.
        const TQzColorMatrix* used = s.Canvas->LastImageMatrix();
        EXPECT_EQ(used != nullptr, c.Through) << c.Name;
        // The case with its own matrix is left out, since that one is not an identity.
        if (used && !c.Matrix) {
            // The identity but for the alpha scale.
            for (int i = 0; i < 5; ++i)
                for (int j = 0; j < 5; ++j)
                    EXPECT_FLOAT_EQ(used->M[i][j], i == 3 && j == 3 ? c.Opacity : float(i == j)) << c.Name;
        }
        const uint32_t got = At(s.End(), 2, 2);
        // Only blue, green and red are compared, within 1 for rounding. At half opacity red over
        // white keeps red at 255 and halves green and blue to about 127.
        for (int shift : { 0, 8, 16 })
            EXPECT_NEAR(int(got >> shift & 0xFF), int(c.Want >> shift & 0xFF), 1) << c.Name;
    }
}

TEST(CanvasGP, TilesStopAPixelShort)
{
    // The tile is 5 x 4. Without repeating it fills 4 x 3 from (2, 3), which ends at (6, 6); a
    // repeated direction runs to the end of the target instead, 32 across or 23 down.
    plat::TBitmap32 tile(5, 4, 0xFF0000FFu);
    auto image = Image(tile);
    struct {
        bool X, Y;
        plat::TRectF Want;
    } cases[] = {
        { false, false, { 2, 3, 6, 6 } },
        { true, false, { 2, 3, 32, 6 } },
        { false, true, { 2, 3, 6, 23 } },
        { true, true, { 2, 3, 32, 23 } },
    };
    for (const auto& c : cases) {
        TGPScene s(40, 30);
        s.Begin();
        s.Canvas->DrawTiledImage(image.get(), 99, 99, { 2, 3, 32, 23 }, { 0, 0 }, c.X, c.Y, 1, 0);
        EXPECT_EQ(s.Canvas->LastTileFill, c.Want) << c.X << c.Y;
        const plat::TBitmap32& b = s.End();
        // The wanted edges are whole numbers, so the conversion to integers loses nothing.
        const plat::TRect w(int(c.Want.Left), int(c.Want.Top), int(c.Want.Right), int(c.Want.Bottom));
        EXPECT_EQ(CountOther(b, 0xFF0000FFu, w), 0) << c.X << c.Y;
        // The right and bottom edges are excluded, so these two pixels are the first ones outside
        // the fill and must still be white.
        EXPECT_EQ(At(b, w.Right, w.Top), 0xFFFFFFFFu) << c.X << c.Y;
        EXPECT_EQ(At(b, w.Left, w.Bottom), 0xFFFFFFFFu) << c.X << c.Y;
    }
}

// SetClip puts R, under the matrix, in place of the clips set since the
// scene began; the scene's update rectangles still bound it, and the
// restore of its level takes it back.
TEST(CanvasGP, SetClipReplacesTheClip)
{
    TGPScene s(40, 30);
    TQzCanvasScene scene;
    scene.Init({ 0, 0, 40, 30 }, &s.Bitmap);
    scene.Bitmap = &s.Bitmap;
    scene.UpdateRects = { { 0, 0, 30, 30 } };
    // At scale 2 a rectangle in drawing units covers twice those numbers in device pixels.
    scene.Scale = 2;
    s.Begin(scene);
    TQzCanvasGP& c = *s.Canvas;
    c.IntersectClip(plat::TRectF(0, 0, 5, 5)); // device 0..10
    // The level is saved after the small clip is set, so the restore brings that clip back and not
    // the whole view.
    c.SaveState();
    c.SetClip(plat::TRectF(10, 1, 20, 4)); // device 20..40, cut at 30
    // At scale 2 this fill covers the whole 40 x 30 bitmap, so the ink shows exactly where the
    // clip lets it through. The same goes for the blue fill below.
    c.FillRectangle(c.GetBrush(0xFF000000u), 0, 0, 20, 15);
    c.RestoreState();
    c.FillRectangle(c.GetBrush(0xFF0000FFu), 0, 0, 20, 15);
    const plat::TBitmap32& b = s.End();
    // The clip's 1 to 4 becomes device rows 2 to 7. Black here also shows that the first clip,
    // which ends at 10, was replaced and not intersected.
    EXPECT_EQ(CountOther(b, 0xFF000000u, { 20, 2, 30, 8 }), 0);
    EXPECT_EQ(CountOther(b, 0xFF0000FFu, { 0, 0, 10, 10 }), 0);
    EXPECT_EQ(CountOther(b, 0xFFFFFFFFu, { 30, 0, 40, 30 }), 0) << "past the update rectangle";
    // This area lies outside both clips, so neither fill may reach it.
    EXPECT_EQ(CountOther(b, 0xFFFFFFFFu, { 10, 10, 20, 30 }), 0);
}

// A line of a pen with dashes is drawn in the pattern: 4 pixels of ink, 2
// of gap, at a width of 2.
TEST(CanvasGP, LinesFollowCustomDashes)
{
    TGPScene s(40, 20);
    s.Begin();
    TQzPen* pen = s.Canvas->GetPen(0xFF000000u, 2);
    pen->SetDashes({ 4, 2 });
    s.Canvas->DrawLine(pen, 0, 10, 40, 10);
    const plat::TBitmap32& b = s.End();
    int row = -1;
    // The row is searched for and not assumed, so the test does not depend on how a line of width
    // 2 settles around y = 10. Column 1 lies in the first dash.
    for (int y = 0; y < 20 && row < 0; ++y)
        if (b.Pixel(1, y) != 0xFFFFFFFFu)
            row = y;
    ASSERT_GE(row, 0);
    std::vector<int> runs;
    bool ink = true;
    int n = 0;
    // Counts pixels of one kind and stores the count when the kind changes; the pixel that makes
    // the change is the first of the next run. The last run is never stored, so one cut off by the
    // bitmap's edge does not count.
    for (int x = 0; x < 40; ++x) {
        if ((b.Pixel(x, row) != 0xFFFFFFFFu) == ink)
            ++n;
        else {
            runs.push_back(n);
            ink = !ink;
            n = 1;
        }
    }
    // The iterators below reach to the fifth run, so fewer runs must stop the test first.
    ASSERT_GE(runs.size(), 5u);
    // The first run is skipped, because the start of the line may affect its length; two full gap
    // and dash pairs after it are compared.
    EXPECT_EQ(std::vector<int>(runs.begin() + 1, runs.begin() + 5), (std::vector<int> { 2, 4, 2, 4 }));
}

TEST(CanvasGP, FormControlStates)
{
    // The theme state is a single choice: disabled wins over pressed, pressed over hot. The
    // classic flags add up instead, and a checked control gets Hot even when the pointer is not
    // over it, as the last row shows.
    const struct {
        bool Checked, Active, Hover, Disabled;
        TGPThemeState Theme;
        TGPFrameFlags Classic;
    } cases[] = {
        { false, false, false, false, TGPThemeState::Normal, {} },
        { false, false, true, false, TGPThemeState::Hot, { TGPFrameFlag::Hot } },
        { false, true, true, false, TGPThemeState::Pressed, { TGPFrameFlag::Pushed, TGPFrameFlag::Hot } },
        { true, true, true, true, TGPThemeState::Disabled,
            { TGPFrameFlag::Checked, TGPFrameFlag::Hot, TGPFrameFlag::Pushed, TGPFrameFlag::Inactive } },
        { true, false, false, false, TGPThemeState::Normal, { TGPFrameFlag::Checked, TGPFrameFlag::Hot } },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GPThemeState(c.Active, c.Hover, c.Disabled), c.Theme);
        EXPECT_EQ(GPFrameFlags(c.Checked, c.Active, c.Hover, c.Disabled), c.Classic);
    }
}

// Controls go through bitmaps a pixel larger than their box on each side
// (a check box's drawn a pixel up), a button's at its rounded size; pages
// get classic check boxes, whose black tick stays visible, and themed
// buttons.
TEST(CanvasGP, FormControlsThroughTheirOwnBitmaps)
{
    // Looks at the low byte alone, which is blue, so any pixel with little blue counts and not
    // just a black one.
    const auto dark = [](const plat::TBitmap32& B, int L, int T, int R, int Bt, uint32_t Below) {
        int n = 0;
        for (int y = T; y < Bt; ++y)
            for (int x = L; x < R; ++x)
                n += (B.Pixel(x, y) & 0xFF) < Below;
        return n;
    };
    for (const bool paged : { false, true }) {
        TGPScene s(60, 40);
        // Paging has to be on before the scene begins, so that the controls are drawn as for a
        // page.
        if (paged)
            s.Canvas->BeginPaging(50, 50, 96);
        s.Begin();
        TQzCanvasGP& c = *s.Canvas;
        c.DrawCheck(plat::TRectF(10.4f, 5, 23.4f, 18), 96, true, false, false, false);
        EXPECT_EQ(c.LastControlThemed, !paged);
        // The last control's values are replaced by the next draw, so they are read right after
        // each one. The box is 13 x 13, its bitmap 15 x 15, and the top moves from 5 to 4.
        EXPECT_EQ(c.LastControlRect, plat::TRectF(10.4f, 4, 25.4f, 19));
        c.DrawRadio(plat::TRectF(30, 5, 43, 18), 96, false, false, false, false);
        EXPECT_EQ(c.LastControlRect, plat::TRectF(30, 5, 45, 20));
        c.DrawButton(plat::TRectF(2.6f, 22, 40.4f, 38), 96, false, true, false, false);
        EXPECT_TRUE(c.LastControlThemed);
        // The edges are rounded before the width is taken: 40 less 3 is 37, so the right side is
        // 2.6 + 37 = 39.6. The height stays 16.
        EXPECT_EQ(c.LastControlRect, plat::TRectF(2.6f, 22, 39.6f, 38));
        const plat::TBitmap32& b = s.End();
        // The area lies inside the check box, away from its frame, so a dark frame cannot pass for
        // the tick.
        EXPECT_GT(dark(b, 14, 8, 21, 15, 0x60), 0) << "the tick, paged " << paged;
        EXPECT_EQ(dark(b, 34, 9, 40, 15, 0x30), 0) << "an empty radio button";
        EXPECT_NE(b.Pixel(20, 30), 0xFFFFFFFFu) << "the button's face";
    }
}

TEST(CanvasGP, BitmapsAreBlendedPastTheClip)
{
    TQzBitmapGP green(10, 10, true);
    green.Pixels().Fill(0xFF00FF00u);
    struct {
        const char* Name;
        TQzMatrixData M;
        bool PastClip;
    } cases[] = {
        { "translation", { 1, 0, 0, 1, 5, 5, TQzMatrixFlag::mfTranslation }, true },
        { "negative scale", { -1, 0, 0, 1, 25, 5, TQzMatrixFlag::mfNegativeScale }, false },
    };
    for (const auto& c : cases) {
        TGPScene s(40, 30);
        s.Begin();
        // The clip is set before the matrix, so it stays at device pixels 0 to 7 whatever the
        // row's matrix is.
        s.Canvas->IntersectClip(plat::TRectF(0, 0, 8, 8));
        s.Canvas->MatrixTransform(c.M, false);
        // The translation puts the bitmap at 5 to 15 both ways, so the pixel at (12, 12) is within
        // the bitmap but outside the clip.
        s.Canvas->DrawBitmap(&green, { 0, 0, 10, 10 }, { 0, 0, 10, 10 }, 1);
        s.Canvas->DrawBitmap(&green, { 0, 0, 10, 10 }, { 3, 3, 3, 9 }, 1); // empty: nothing
        const plat::TBitmap32& b = s.End();
        EXPECT_EQ(At(b, 12, 12) == 0xFF00FF00u, c.PastClip) << c.Name;
    }
}

TEST(CanvasGP, BlurInTheBufferAndThroughACopy)
{
    // A black half and a white half; the blur softens the edge inside R
    // only.
    const auto picture = [](TGPScene& s) {
        // Columns 0 to 19 become black and the rest stay white, which puts the edge between
        // columns 19 and 20. The pixels are written straight into the bitmap before the scene
        // begins.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 20; ++x)
                s.Bitmap.Pixels().SetPixel(x, y, 0xFF000000u);
    };
    {
        TGPScene s(40, 30);
        picture(s);
        s.Begin();
        s.Canvas->BlurRect({ 10, 5, 30, 15 }, nullptr, 3);
        const plat::TBitmap32& b = s.End();
        // Row 10 lies inside the blurred rectangle and row 20 below it. The pixels on both sides
        // of the edge must change in the first and keep their exact colours in the second.
        EXPECT_NE(At(b, 19, 10), 0xFF000000u);
        EXPECT_NE(At(b, 20, 10), 0xFFFFFFFFu);
        EXPECT_EQ(At(b, 19, 20), 0xFF000000u);
        EXPECT_EQ(At(b, 20, 20), 0xFFFFFFFFu);
    }
    // Through a copy cut to the border's shape, which is left as it was.
    TGPScene s(40, 30);
    picture(s);
    s.Begin();
    auto border = GPClass()->PathClass()->Create(false);
    // The shape covers columns 15 to 24 and rows 5 to 9, a part of the blurred rectangle. Row 7 is
    // therefore blurred, while row 13 is inside the rectangle but outside the shape.
    border->AddRectangle(15, 5, 10, 5);
    // The number of path records is taken before the call, so anything the blur adds to the
    // caller's path would show afterwards.
    const int32_t records = border->CustomPath()->Count();
    s.Canvas->BlurRect({ 10, 5, 30, 15 }, border.get(), 3);
    EXPECT_EQ(border->CustomPath()->Count(), records);
    EXPECT_FALSE(border->FillModeWinding());
    const plat::TBitmap32& b = s.End();
    EXPECT_NE(At(b, 19, 7), 0xFF000000u);
    EXPECT_EQ(At(b, 19, 13), 0xFF000000u); // outside the shape
}

TEST(CanvasGP, FastScaleZoomsTheBuffer)
{
    TGPScene s(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            s.Bitmap.Pixels().SetPixel(x, y, 0xFFFF0000u);
    TQzCanvasScene scene;
    scene.Init({ 0, 0, 20, 10 }, &s.Bitmap);
    // Without a bitmap in the scene there are no old pixels to stretch, so the call reports false
    // and the caller has to repaint.
    EXPECT_FALSE(s.Canvas->FastScale(scene, { 0, 0, 40, 20 })); // no buffer
    scene.Bitmap = &s.Bitmap;
    // The view of 20 x 10 is stretched to 40 x 20, a factor of 2. The red columns 0 to 9 then
    // cover 0 to 19, and the bitmap keeps its own size. No scene has to be begun for this.
    EXPECT_TRUE(s.Canvas->FastScale(scene, { 0, 0, 40, 20 }));
    const plat::TBitmap32& b = s.Bitmap.Pixels();
    EXPECT_EQ(b.Width(), 20);
    EXPECT_EQ(At(b, 18, 8), 0xFFFF0000u); // the red half now fills the view
    EXPECT_EQ(At(b, 5, 5), 0xFFFF0000u);
}

} // namespace
} // namespace qz::test

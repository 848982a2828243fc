// Box shadows on the logging test canvas: the small path through a bitmap
// of its own, the cached square of large boxes, and the bounds kept on what
// style sheets ask for.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qzcanvas/paint/shadow.h"
#include "testcanvas.h"

using namespace qz;
using namespace qz::test;
using plat::TRect;
using plat::TRectF;

namespace {

struct TShadowFixture : ::testing::Test {
    TLogScope Scope;
    std::unique_ptr<TQzCanvas> C = NewTestCanvas(TRect(0, 0, 800, 600));

    TShadowFixture() { Scope.Log.Clear(); }
    std::vector<std::string> Calls(const std::string& prefix) const { return Scope.Log.With(prefix); }

    static TQzShadowProps Props(const TRectF& r, float blur, float radius = 0, float dx = 3, float dy = 4,
        uint32_t color = 0xFF808080, uint8_t opacity = 128)
    {
        TQzShadowProps p;
        p.Init(r, radius, true, dx, dy, blur, color, opacity, false);
        return p;
    }
};

using TShadow = TShadowFixture;

TEST_F(TShadow, SmallBoxesGetABitmapOfTheirOwn)
{
    // 100 x 100: b = 3 x 4 = 12, the shadow rectangle is 124 pixels square.
    C->DrawShadow(nullptr, Props(TRectF(50, 50, 150, 150), 4));
    const std::vector<std::string> want = {
        "c-1 Bitmap.FillRect 0,0,124,124 00000000",
        "c1 BeginScene 0,0,124,124",
        "c1 SaveState",
        "c1 Matrix 1 0 0 1 -38 -38 add",
        "c1 Smoothing off",
        // The alpha made even: $FF becomes $FE.
        "c1 FillPath FE808080 M50,50 L150,50 L150,150 L50,150 Z",
        "c1 RestoreState",
        "c1 BlurRect 0,0,124,124 2",
        // The element's own area is cleared.
        "c1 Matrix 1 0 0 1 -41 -42 add",
        "c1 Compositing copy",
        "c1 FillPath 00FFFFFF M50,50 L150,50 L150,150 L50,150 Z",
        "c1 EndScene",
        "c0 DrawBitmap 41,42,165,166 0,0,124,124 .502",
    };
    EXPECT_EQ(Scope.Log.Calls, want);
    EXPECT_EQ(Scope.Log.Bitmaps, std::vector<std::string> { "124x124" });
}

TEST_F(TShadow, AnOpaqueBackgroundKeepsTheShadowUnderTheBox)
{
    struct Case {
        bool HasBackground;
        uint32_t Background;
        bool Cleared;
    } cases[] = { { true, 0xFFFFFFFF, false }, { true, 0x80FFFFFF, true }, { false, 0xFFFFFFFF, true } };
    for (const Case& c : cases) {
        Scope.Log.Clear();
        TQzShadowProps p = Props(TRectF(0, 0, 50, 50), 0, 5);
        p.HasBackground = c.HasBackground;
        p.BackgroundColor = c.Background;
        C->DrawShadow(nullptr, p);
        EXPECT_EQ(Calls("Compositing copy").size(), c.Cleared ? 1u : 0u) << c.Background;
        // Blur 0 asks the back end for no blur at all.
        ASSERT_EQ(Calls("BlurRect").size(), 1u);
        EXPECT_EQ(Calls("BlurRect")[0].substr(3), "BlurRect 0,0,50,50 0");
        // The rounded clearing is smoothed.
        EXPECT_EQ(Calls("Smoothing on").size(), c.Cleared ? 1u : 0u);
    }
}

TEST_F(TShadow, LargeBoxesAreStretchedFromOneCachedSquare)
{
    // 200 x 200 (area 40000): b = 6, s = 2 x 10 + 4 x 6 + 4 + 5 = 53, corners of 22.
    C->DrawShadow(nullptr, Props(TRectF(100, 100, 300, 300), 2, 10, 4, 4, 0xFF000000, 255));
    EXPECT_EQ(Scope.Log.Bitmaps, std::vector<std::string> { "53x53" });
    EXPECT_EQ(Calls("FillPath").size(), 2u);
    EXPECT_EQ(Calls("BlurRect"), std::vector<std::string> { "c1 BlurRect 0,0,53,53 1" });
    const std::vector<std::string> pieces = {
        "c0 DrawBitmap 98,98,120,120 0,0,22,22 1",
        "c0 DrawBitmap 288,98,310,120 31,0,53,22 1",
        "c0 DrawBitmap 98,288,120,310 0,31,22,53 1",
        "c0 DrawBitmap 288,288,310,310 31,31,53,53 1",
        "c0 DrawBitmap 120,98,288,116 22,0,23,18 1",
        "c0 DrawBitmap 120,284,288,310 22,27,23,53 1",
        "c0 DrawBitmap 98,120,116,288 0,22,18,23 1",
        "c0 DrawBitmap 284,120,310,288 27,22,53,23 1",
    };
    EXPECT_EQ(Calls("DrawBitmap"), pieces);
    // Placed in device pixels under an identity matrix, put back afterwards.
    EXPECT_EQ(Calls("Matrix"), std::vector<std::string> { "c0 Matrix 1 0 0 1 0 0 set" });
    EXPECT_EQ(Calls("RestoreState").back(), "c0 RestoreState");

    // Another size with the same look: no new rendering.
    Scope.Log.Clear();
    C->DrawShadow(nullptr, Props(TRectF(0, 0, 400, 300), 2, 10, 4, 4, 0xFF000000, 255));
    EXPECT_TRUE(Calls("BeginScene").empty());
    EXPECT_EQ(Calls("DrawBitmap").size(), 8u);

    // Another blur: rendered again in place, at its new size.
    Scope.Log.Clear();
    C->DrawShadow(nullptr, Props(TRectF(0, 0, 400, 300), 3, 10, 4, 4, 0xFF000000, 255));
    EXPECT_TRUE(Scope.Log.Bitmaps.empty());
    EXPECT_EQ(Calls("Bitmap.SetSize"), std::vector<std::string> { "c-1 Bitmap.SetSize 65x65" });
    EXPECT_EQ(Calls("BeginScene").size(), 1u);
}

TEST_F(TShadow, CachedShadowsHonourTheOpacity)
{
    C->DrawShadow(nullptr, Props(TRectF(100, 100, 300, 300), 2, 0, 0, 0, 0xFF000000, 51));
    for (const std::string& call : Calls("DrawBitmap"))
        EXPECT_EQ(call.substr(call.rfind(' ')), " .2") << call;
}

TEST_F(TShadow, PiecesFollowTheMatrixAndTheView)
{
    // A scale: the pieces are still placed in device pixels. Only those in
    // the view are drawn: the top-left corner, the top and the left edge.
    C->ScaleTransform(3, 3);
    C->DrawShadow(nullptr, Props(TRectF(100, 100, 300, 300), 2, 10, 4, 4, 0xFF000000, 255));
    EXPECT_EQ(Calls("DrawBitmap"),
        (std::vector<std::string> { "c0 DrawBitmap 294,294,360,360 0,0,22,22 1",
            "c0 DrawBitmap 360,294,864,348 22,0,23,18 1", "c0 DrawBitmap 294,360,348,864 0,22,18,23 1" }));

    // A rotation: the pieces go through the matrix.
    Scope.Log.Clear();
    C->CurrentMatrix()->Reset();
    C->RotateTransform(30);
    C->DrawShadow(nullptr, Props(TRectF(100, 100, 300, 300), 2, 10, 4, 4, 0xFF000000, 255));
    EXPECT_TRUE(Calls("Matrix 1 0 0 1 0 0 set").empty());
    EXPECT_EQ(Calls("DrawBitmap")[0], "c0 DrawBitmap 98,98,120,120 0,0,22,22 1");
}

TEST_F(TShadow, WhatStyleSheetsAskForStaysWithinTheCanvas)
{
    const float huge = 1e6f;
    // Blur beyond MaxShadowBlur is taken as it: b = 900.
    C->DrawShadow(nullptr, Props(TRectF(50, 50, 150, 150), 100000));
    EXPECT_EQ(Calls("BlurRect"), std::vector<std::string> { "c1 BlurRect 0,0,1900,1900 150" });
    // A radius beyond half the box, a blur far beyond the view: no cached
    // square larger than the canvas; the bitmap covers only what the blur
    // can carry into the view.
    C->DrawShadow(nullptr, Props(TRectF(100, 100, 500, 500), huge, huge, 0, 0));
    // A thin box far longer than the view, and one outside it.
    C->DrawShadow(nullptr, Props(TRectF(10, 0, 11, 39999), 10));
    C->DrawShadow(nullptr, Props(TRectF(10000, 10000, 10100, 10100), 10));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    C->DrawShadow(nullptr, Props(TRectF(10, 10, 20, 20), nan));
    C->DrawShadow(nullptr, Props(TRectF(10, 10, 20, 20), 1, 0, nan, 0));
    EXPECT_EQ(Scope.Log.Bitmaps, (std::vector<std::string> { "1900x1900", "2200x2200", "61x657", "10x10" }));
    for (const std::string& size : Scope.Log.Bitmaps) {
        const int w = std::stoi(size), h = std::stoi(size.substr(size.find('x') + 1));
        EXPECT_LE(w, 800 + 2 * 901);
        EXPECT_LE(h, 600 + 2 * 901);
    }
}

} // namespace

// Paths of the default canvas and its off-screen bitmap.

#include <gtest/gtest.h>

#include "dxtest.h"

namespace qz::test {
namespace {

std::unique_ptr<TQzPath> NewPath()
{
    return DXClass()->PathClass()->Create(false);
}

TEST(DXPath, FillRules)
{
    // Two overlapping squares: is their overlap inside?
    struct {
        const char* Name;
        bool Rectangles, SetWinding, OverlapInside;
    } cases[] = {
        { "starting with a rectangle fills by winding", true, false, true },
        { "figures of lines fill even-odd", false, false, false },
        { "figures with the winding mode set", false, true, true },
    };
    for (const auto& c : cases) {
        auto p = NewPath();
        if (c.SetWinding)
            p->SetFillModeWinding(true);
        for (float o : { 0.0f, 5.0f }) {
            if (c.Rectangles)
                p->AddRectangle(o, o, 10, 10);
            else {
                p->MoveTo(o, o);
                p->LineTo(o + 10, o);
                p->LineTo(o + 10, o + 10);
                p->LineTo(o, o + 10);
                p->CloseFigure();
            }
        }
        EXPECT_EQ(DXClass()->PointInPath(7, 7, p.get()), c.OverlapInside) << c.Name;
        EXPECT_TRUE(DXClass()->PointInPath(2, 2, p.get())) << c.Name;
        EXPECT_FALSE(DXClass()->PointInPath(2, 13, p.get())) << c.Name;
    }
}

TEST(DXPath, RoundRectsArcsAndTransforms)
{
    auto p = NewPath();
    p->AddRectangle(100, 100, 10, 10);
    p->AddRoundRect(0, 0, 20, 10, 3, 3); // the path is the rounded rectangle alone
    plat::TRectF r;
    p->GetBounds(r, nullptr);
    EXPECT_EQ(r, plat::TRectF(0, 0, 20, 10));

    auto arc = NewPath();
    arc->AddArc(5, 6, 0, 10, 0, 90, 1); // no width: a line to (5, 6) only
    EXPECT_EQ(arc->AsString().find(u'A'), plat::String::npos);
    EXPECT_TRUE(DXClass()->PointOnPath(5, 6, arc.get(), 2) || arc->CustomPath()->Count() == 1);

    auto moved = NewPath();
    moved->AddRectangle(0, 0, 10, 10);
    const plat::String before = moved->AsString();
    TQzMatrixData m;
    m.Init(1, 0, 0, 1, 50, 0);
    moved->Transform(m);
    EXPECT_NE(moved->AsString(), before); // the point list moves
    EXPECT_TRUE(DXClass()->PointInPath(5, 5, moved.get())); // the geometry stays
    EXPECT_FALSE(DXClass()->PointInPath(55, 5, moved.get()));
}

TEST(DXBitmap, RowsRunBottomUpForCallers)
{
    TQzBitmapDX b(4, 3, true);
    EXPECT_EQ(b.VerticalInverted, 1);
    b.FillRect(plat::TRect(0, 0, 4, 1), 0xFFFF0000u); // the top row of the picture
    EXPECT_EQ(b.Row(2)[1], 0xFFFF0000u);
    EXPECT_EQ(b.Row(0)[1], 0u);
    b.SetSize(4, 3); // same size: kept
    EXPECT_EQ(b.Row(2)[1], 0xFFFF0000u);
    b.SetSize(6, 5); // the top-left part is copied across
    EXPECT_EQ(b.Pixels().Pixel(3, 0), 0xFFFF0000u);
    EXPECT_EQ(b.Pixels().Pixel(5, 0), 0u);
    b.SetSize(0, 5);
    EXPECT_EQ(b.Width(), 0);
    EXPECT_TRUE(b.Pixels().Empty());
}

TEST(DXBitmap, BlursClipsAndScalesWithoutFlipping)
{
    TBitmapScene s(40, 40);
    TQzCanvasDX& c = *s.Canvas;
    c.SaveState();
    c.IntersectClip(plat::TRectF(0, 0, 40, 10));
    c.FillRectangle(c.GetBrush(0xFF000000u), 0, 0, 40, 40); // only the top band
    c.RestoreState();
    c.BlurRect(plat::TRectF(0, 0, 40, 20), nullptr, 2);
    s.End();
    TQzBitmapDX& b = *s.Bitmap;
    EXPECT_EQ(b.Pixels().Pixel(20, 2), 0xFF000000u);
    EXPECT_NE(b.Pixels().Pixel(20, 11), 0xFFFFFFFFu); // blurred below the band
    EXPECT_EQ(b.Pixels().Pixel(20, 30), 0xFFFFFFFFu);
    b.ScaleContent(plat::TRectF(), plat::TRectF(0, 0, 20, 20)); // half size at the top-left
    EXPECT_EQ(b.Pixels().Pixel(10, 1), 0xFF000000u);
    EXPECT_EQ(b.Pixels().Pixel(10, 15), 0xFFFFFFFFu);
    EXPECT_EQ(b.Row(b.Height() - 1)[10], 0xFF000000u); // the caller's last row is the top
}

TEST(DXBitmap, ABlurStartingAboveTheTargetEndsWhereItsRectangleEnds)
{
    // Black top half, white below; the blurred rectangle starts above the
    // target and ends at row 8, so the edge at row 20 must stay sharp.
    TBitmapScene s(40, 40);
    TQzCanvasDX& c = *s.Canvas;
    c.FillRectangle(c.GetBrush(0xFF000000u), 0, 0, 40, 20);
    c.BlurRect(plat::TRectF(0, -30, 40, 8), nullptr, 3);
    s.End();
    TQzBitmapDX& b = *s.Bitmap;
    EXPECT_EQ(b.Pixels().Pixel(20, 19), 0xFF000000u);
    EXPECT_EQ(b.Pixels().Pixel(20, 20), 0xFFFFFFFFu);
}

} // namespace
} // namespace qz::test

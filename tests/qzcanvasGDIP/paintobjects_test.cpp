// The GDI+ back end's paint objects: the pen's platform pen, the path's
// drawable geometry beside its point list, the brush's platform gradient.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "gptest.h"
#include "qzcanvasGDIP/qzcanvasGDIP.h"

namespace qz::test {
namespace {

TEST(PenGP, PlatformPenRules)
{
    TQzPenGP pen(0xFF102030u, 2);
    EXPECT_EQ(pen.Pen.MiterLimit, 5);
    EXPECT_EQ(pen.Pen.Color, 0xFF102030u);
    struct {
        TQzPenStyle Style;
        TGPDashStyle Want;
        std::vector<double> Dashes; // at width 2
    } styles[] = {
        { TQzPenStyle::qpsSolid, TGPDashStyle::Solid, {} },
        { TQzPenStyle::qpsDash, TGPDashStyle::Dash, { 6, 2 } },
        { TQzPenStyle::qpsDot, TGPDashStyle::Dot, { 2, 2 } },
        { TQzPenStyle::qpsDashDot, TGPDashStyle::DashDot, { 6, 2, 2, 2 } },
        { TQzPenStyle::qpsDashDotDot, TGPDashStyle::DashDotDot, { 6, 2, 2, 2, 2, 2 } },
        // The style number passes unchanged: clear is the custom style,
        // which has no pattern and strokes solid.
        { TQzPenStyle::qpsClear, TGPDashStyle::Custom, {} },
    };
    for (const auto& s : styles) {
        pen.SetStyle(s.Style);
        EXPECT_EQ(pen.Pen.DashStyle, s.Want) << int(s.Style);
        EXPECT_EQ(pen.Pen.Stroke().Dashes, s.Dashes) << int(s.Style);
        EXPECT_EQ(pen.Style(), s.Style);
    }
    struct {
        TQzLineCap Cap;
        TGPLineCap Want;
        plat::TLineCap Stroke;
    } caps[] = {
        { TQzLineCap::lcFlat, TGPLineCap::Flat, plat::TLineCap::Butt },
        { TQzLineCap::lcSquare, TGPLineCap::Square, plat::TLineCap::Square },
        { TQzLineCap::lcRound, TGPLineCap::Round, plat::TLineCap::Round },
    };
    for (const auto& c : caps) {
        pen.SetLineCap(c.Cap);
        EXPECT_EQ(pen.Pen.StartCap, c.Want);
        EXPECT_EQ(pen.Pen.EndCap, c.Want);
        EXPECT_EQ(pen.Pen.DashCap, TGPLineCap::Flat);
        EXPECT_EQ(pen.Pen.Stroke().Cap, c.Stroke);
    }
    pen.SetLineJoin(TQzLineJoin::ljRound);
    EXPECT_EQ(pen.Pen.Stroke().Join, plat::TLineJoin::Round);
    pen.SetLineJoin(TQzLineJoin::ljBevel);
    EXPECT_EQ(pen.Pen.Join, plat::TLineJoin::Bevel);
    // Alignment lives in the platform pen alone.
    EXPECT_FALSE(pen.AlignInset());
    pen.SetAlignInset(true);
    EXPECT_TRUE(pen.AlignInset());
    EXPECT_EQ(pen.Pen.Alignment, TGPPenAlignment::Inset);
    pen.SetWidth(3);
    pen.SetColor(0x80FFFFFFu);
    EXPECT_EQ(pen.Pen.Width, 3);
    EXPECT_EQ(pen.Width(), 3);
    EXPECT_EQ(pen.Pen.Color, 0x80FFFFFFu);
}

// Dashes set on the pen become the platform pen's custom pattern, in
// multiples of the width; they travel with a copy of the pen; a pattern
// with a length that is not positive is refused.
TEST(PenGP, CustomDashPatterns)
{
    std::unique_ptr<TQzPen> made = GPClass()->PenClass()->Create(0xFF000000u, 2);
    TQzPenGP& pen = static_cast<TQzPenGP&>(*made);
    pen.SetDashes({ 6, 2, 1, 2 });
    EXPECT_EQ(pen.Pen.DashStyle, TGPDashStyle::Custom);
    EXPECT_EQ(pen.Stroke().Dashes, (std::vector<double> { 6, 2, 1, 2 }));
    EXPECT_EQ(pen.Stroke().Cap, plat::TLineCap::Butt) << "dashes end in the flat dash cap";
    pen.SetWidth(4); // the pattern grows with the width
    EXPECT_EQ(pen.Stroke().Dashes, (std::vector<double> { 12, 4, 2, 4 }));
    std::unique_ptr<TQzPen> copy = pen.Clone();
    auto* gp = dynamic_cast<TQzPenGP*>(copy.get());
    ASSERT_NE(gp, nullptr);
    EXPECT_EQ(gp->Stroke().Dashes, (std::vector<double> { 12, 4, 2, 4 }));

    TQzPenGP refused(0xFF000000u, 2);
    refused.SetStyle(TQzPenStyle::qpsDot);
    refused.SetDashes({ 4, 0 });
    EXPECT_EQ(refused.Pen.DashStyle, TGPDashStyle::Dot);
    EXPECT_EQ(refused.Stroke().Dashes, (std::vector<double> { 2, 2 }));
}

// The segments of a geometry as text: M x y, L x y, C (end point only), Z.
std::string Segments(const plat::TDrawPath& P)
{
    std::string s;
    for (const auto& seg : P.Segments()) {
        char buf[64];
        const int k = seg.Op == plat::TDrawPath::TOp::Curve ? 2 : 0;
        const char op = "MLCZ"[int(seg.Op)];
        if (seg.Op == plat::TDrawPath::TOp::Close)
            std::snprintf(buf, sizeof buf, "Z ");
        else
            std::snprintf(buf, sizeof buf, "%c%g,%g ", op, seg.X[k], seg.Y[k]);
        s += buf;
    }
    return s;
}

TEST(PathGP, GeometryRules)
{
    {
        // A rectangle lies half a pixel up and left; the list keeps it.
        TQzPathGP p(false);
        p.AddRectangle(0, 0, 10, 10);
        EXPECT_EQ(Segments(p.Geometry()), "M-0.5,-0.5 L9.5,-0.5 L9.5,9.5 L-0.5,9.5 Z ");
        plat::TRectF b;
        p.CustomPath()->GetBounds(b, nullptr);
        EXPECT_EQ(b, plat::TRectF(0, 0, 10, 10));
        p.GetBounds(b, nullptr);
        EXPECT_EQ(b, plat::TRectF(-0.5f, -0.5f, 9.5f, 9.5f));
    }
    {
        // A line to the same point is a move.
        TQzPathGP p(false);
        p.AddLine(5, 5, 5, 5);
        EXPECT_TRUE(p.Geometry().Empty());
        EXPECT_TRUE(p.LastIsMoveTo);
        EXPECT_EQ(p.LastMoveTo.X, 5);
        p.LineTo(8, 5);
        EXPECT_EQ(Segments(p.Geometry()), "M5,5 L8,5 ");
        EXPECT_TRUE(p.InFigure);
        EXPECT_FALSE(p.LastIsMoveTo);
    }
    {
        // A move after segments starts a new figure; lines continue from the
        // last point.
        TQzPathGP p(false);
        p.MoveTo(0, 0);
        p.LineTo(10, 0);
        p.LineTo(10, 10);
        p.MoveTo(20, 20);
        p.LineTo(30, 20);
        EXPECT_EQ(Segments(p.Geometry()), "M0,0 L10,0 L10,10 M20,20 L30,20 ");
        p.CloseFigure();
        EXPECT_FALSE(p.InFigure);
    }
    {
        // Béziers start from the last point.
        TQzPathGP p(false);
        p.MoveTo(1, 1);
        p.AddBeziers({ { 2, 2 }, { 3, 3 }, { 4, 1 } });
        EXPECT_EQ(Segments(p.Geometry()), "M1,1 C4,1 ");
    }
}

TEST(PathGP, FillRuleTransformCloneAndHits)
{
    TQzPathGP p(false);
    EXPECT_FALSE(p.FillModeWinding());
    EXPECT_EQ(p.Rule(), plat::TFillRule::EvenOdd);
    p.AddRectangle(0, 0, 20, 20);
    p.AddRectangle(5, 5, 10, 10);
    // Alternate: the inner square is a hole.
    EXPECT_FALSE(p.HitTest(10, 10));
    EXPECT_TRUE(p.HitTest(2, 2));
    TQzPathGP w(false);
    w.SetFillModeWinding(true);
    w.AddRectangle(0, 0, 20, 20);
    w.AddRectangle(5, 5, 10, 10);
    EXPECT_TRUE(w.HitTest(10, 10));

    std::unique_ptr<TQzPath> c = p.Clone();
    auto* gp = dynamic_cast<TQzPathGP*>(c.get());
    ASSERT_NE(gp, nullptr);
    EXPECT_FALSE(gp->ForClip());
    EXPECT_EQ(Segments(gp->Geometry()), Segments(p.Geometry()));

    TQzMatrixData m;
    m.Init(2, 0, 0, 2, 100, 0);
    p.Transform(m);
    plat::TRectF b;
    p.GetBounds(b, nullptr);
    EXPECT_EQ(b, plat::TRectF(99, -1, 139, 39));
    p.CustomPath()->GetBounds(b, nullptr);
    EXPECT_EQ(b, plat::TRectF(100, 0, 140, 40));
    // The clone did not move.
    gp->GetBounds(b, nullptr);
    EXPECT_EQ(b.Left, -0.5f);
}

TEST(BrushGP, PlatformBrushes)
{
    TQzBrushGP solid(0xFF112233u);
    EXPECT_EQ(solid.Brush.Kind, TGPBrush::TKind::Solid);
    solid.SetColor(0xFF445566u);
    EXPECT_EQ(solid.Brush.Color, 0xFF445566u);

    struct {
        float Angle;
        float WantAngle; // the platform's, from the right
    } angles[] = { { 180, 90 }, { 90, 0 }, { -90, 180 }, { 0, -90 } };
    for (const auto& a : angles) {
        TQzBrushGP g({ 0, 0, 10, 10 }, 0xFF000000u, 0xFFFFFFFFu, a.Angle, { 0, 0, 10, 10 });
        EXPECT_EQ(g.Brush.Kind, TGPBrush::TKind::Linear);
        EXPECT_FLOAT_EQ(g.Brush.Angle, a.WantAngle) << a.Angle;
    }
    // A fill rectangle of zero width is one unit wide.
    TQzBrushGP thin({ 0, 0, 0, 10 }, 0xFF000000u, 0xFFFFFFFFu, 180, { 5, 0, 5, 10 });
    EXPECT_FLOAT_EQ(thin.Brush.Rect.Width(), 1);
    EXPECT_FLOAT_EQ(thin.Brush.Rect.Height(), 10);
    // Interpolation colours; a list ending before 1 gets its last colour
    // at 1.
    thin.SetGradientColors({ 0, 0.5f }, { 0xFFFF0000u, 0xFF00FF00u });
    ASSERT_EQ(thin.Brush.Stops.size(), 3u);
    EXPECT_EQ(thin.Brush.Stops[2].Offset, 1);
    EXPECT_EQ(thin.Brush.Stops[2].Color, 0xFF00FF00u);
    // A top-to-bottom gradient paints along y.
    const plat::TDrawPaint paint = thin.Paint();
    EXPECT_EQ(paint.Kind(), plat::TDrawPaint::TKind::Linear);
    EXPECT_NEAR(paint.Geometry().A[1], 0, 1e-4);
    EXPECT_NEAR(paint.Geometry().A[3], 10, 1e-4);

    TQzMatrixData id;
    TQzBrushGP radial(0, 0, 5, 5, 5, 5, 5, id);
    EXPECT_EQ(radial.Brush.Kind, TGPBrush::TKind::None);
}

} // namespace
} // namespace qz::test

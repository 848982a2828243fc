#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "pathdump.h"
#include "platform/core/exceptions.h"
#include "qzcanvas/path/custompath.h"
#include "qzcanvas/paint/pen.h"

using namespace qz;
using plat::TPointF;
using plat::TRectF;
using K = TQzPathRecKind;

namespace {

class TTestPath : public TQzCustomPath {
public:
    using TQzCustomPath::TQzCustomPath;
};

// A path that keeps no records of its own.
class TForeignPath : public TQzPath {
public:
    using TQzPath::TQzPath;
    void Clear() override { }
    std::unique_ptr<TQzPath> Clone() const override { return nullptr; }
    void AddArc(float, float, float, float, float, float, float) override { }
    void AddPath(const TQzPath&) override { }
    void GetBounds(TRectF&, const TQzMatrixData*) override { }
    void Transform(const TQzMatrixData&) override { }
    void MoveTo(float, float) override { }
    void LineTo(float, float) override { }
};

TQzMatrixData M(float a, float b, float c, float d, float e, float f)
{
    TQzMatrixData m;
    m.Init(a, b, c, d, e, f);
    return m;
}

void ExpectPoint(const TPointF& p, double x, double y, double tol = 1e-4)
{
    EXPECT_NEAR(p.X, x, tol);
    EXPECT_NEAR(p.Y, y, tol);
}

} // namespace

TEST(CustomPath, MovesAndLinesMerge)
{
    TQzCustomPath p(false);
    p.MoveTo(1, 1);
    p.MoveTo(0, 0); // replaces the move before it
    p.LineTo(5, 0);
    p.LineTo(5, 0); // the same point again
    p.LineTo(10, 0); // one horizontal run
    p.LineTo(10, 4);
    p.LineTo(10, 8); // one vertical run
    p.MoveTo(10, 8); // the current end of an open figure
    EXPECT_EQ(DumpPath(p), "M0,0 L10,0 L10,8");
    p.CloseFigure();
    p.LineTo(3, 3); // after a close a line starts the next figure
    p.MoveTo(3, 3);
    EXPECT_EQ(DumpPath(p), "M0,0 L10,0 L10,8 Z M3,3");
    p.Clear();
    EXPECT_TRUE(p.Empty());
    p.MoveTo(2, 2);
    EXPECT_EQ(DumpPath(p), "M2,2");
}

TEST(CustomPath, BeziersAndQuadratics)
{
    TQzCustomPath p(false);
    p.MoveTo(0, 0);
    p.AddBeziers({ { 1, 1 }, { 2, 2 } }); // not a whole segment
    EXPECT_EQ(p.Count(), 1);
    // One record per segment; a segment that is only a point becomes a line.
    p.AddBeziers({ { 0, 5 }, { 5, 5 }, { 5, 0 }, { 5, 0 }, { 5, 0 }, { 5, 0 } });
    EXPECT_EQ(DumpPath(p), "M0,0 C0,5 5,5 5,0 L5,0");
    // A loop back to its start still encloses something.
    p.AddBeziers({ { 10, 10 }, { 0, 10 }, { 5, 0 } });
    EXPECT_EQ(p.GetRec(p.Count() - 1)->Kind, K::prCurveTo);

    // Two quadratic points start at the last point.
    TQzCustomPath q(false);
    q.MoveTo(0, 0);
    q.LineTo(3, 0);
    q.AddQBeziers({ { 6, 3 }, { 9, 0 } });
    EXPECT_EQ(DumpPath(q), "M0,0 L3,0 C5,2 7,2 9,0");
    q.AddQBeziers({ { 1, 1 } });
    EXPECT_EQ(q.Count(), 3);
}

TEST(CustomPath, ShapesAndPredicates)
{
    TQzCustomPath r(false);
    r.AddRectangle(TRectF { 1, 2, 11, 22 });
    EXPECT_EQ(DumpPath(r), "M1,2 L11,2 L11,22 L1,22 Z");
    EXPECT_TRUE(r.IsRect());
    EXPECT_FALSE(r.HasCurves());
    r.LineTo(5, 5); // starts a second figure
    r.LineTo(9, 9);
    EXPECT_FALSE(r.IsRect());

    TQzCustomPath tri(false);
    tri.MoveTo(0, 0);
    tri.LineTo(10, 0);
    tri.LineTo(0, 10); // diagonal
    tri.LineTo(0, 0);
    EXPECT_FALSE(tri.IsRect());

    TQzCustomPath round(false);
    round.AddRoundRect(TRectF { 0, 0, 100, 50 }, 10, 40); // the corner height is limited to 50
    EXPECT_EQ(DumpPath(round),
        "M10,0 L90,0 A80,0 20,50 270,90 L100,10 A80,0 20,50 360,90 L10,50 A0,0 20,50 90,90 L0,40 A0,0 20,50 "
        "180,90");
    EXPECT_TRUE(round.HasCurves());
    EXPECT_FALSE(round.IsRect());

    TQzCustomPath e(false);
    e.AddEllipse(100, 100, 10, 20);
    TRectF b;
    e.GetBounds(b, nullptr);
    EXPECT_EQ(b, (TRectF { 100, 100, 110, 120 }));
    const TQzMatrixData shift = M(2, 0, 0, 2, 1, 1);
    e.GetBounds(b, &shift);
    EXPECT_EQ(b, (TRectF { 201, 201, 221, 241 }));
    TQzCustomPath empty(false);
    empty.GetBounds(b, nullptr);
    EXPECT_EQ(b, TRectF {});
    empty.StartFigure();
    empty.GetBounds(b, nullptr);
    EXPECT_EQ(b, TRectF {});

    // Control points count towards the bounds.
    TQzCustomPath c(false);
    c.MoveTo(0, 0);
    c.AddBeziers({ { 0, -10 }, { 10, 30 }, { 10, 0 } });
    c.GetBounds(b, nullptr);
    EXPECT_EQ(b, (TRectF { 0, -10, 10, 30 }));
}

TEST(CustomPath, LastPoint)
{
    TQzCustomPath p(false);
    EXPECT_EQ(p.LastPoint(), TPointF {});
    // An elliptical arc ends at the ellipse point in the direction of its end
    // angle (135 degrees here, up and left of the centre at equal distances).
    p.AddArc(0, 0, 40, 20, 0, 135, 1);
    const double t = std::atan2(20 * std::sin(135 * M_PI / 180), 10 * std::cos(135 * M_PI / 180));
    ExpectPoint(p.LastPoint(), 20 + 20 * std::cos(t), 10 + 10 * std::sin(t));
    EXPECT_NEAR(p.LastPoint().X - 20, -(p.LastPoint().Y - 10), 1e-4);
    p.CloseFigure();
    p.StartFigure();
    ExpectPoint(p.LastPoint(), 20 + 20 * std::cos(t), 10 + 10 * std::sin(t));
    p.AddEllipse(0, 0, 4, 4);
    EXPECT_EQ(p.LastPoint(), TPointF {});
}

TEST(CustomPath, CopiesKeepTheClass)
{
    TQzPathClass cls = TQzPathClassType::Of<TTestPath>();
    std::unique_ptr<TQzPath> p = cls->Create(true);
    EXPECT_TRUE(p->ForClip());
    EXPECT_EQ(p->CustomPath(), p.get());
    p->Parse(u"M0 0 L10 10 L0 10 Z");
    std::unique_ptr<TQzPath> c = p->Clone();
    ASSERT_NE(dynamic_cast<TTestPath*>(c.get()), nullptr);
    EXPECT_FALSE(c->ForClip());
    EXPECT_EQ(DumpPath(*c->CustomPath()), "M0,0 L10,10 L0,10 Z");

    TQzCustomPath both(false);
    both.Parse(u"M1 1 L2 2");
    both.AddPath(both); // its own records, once
    EXPECT_EQ(DumpPath(both), "M1,1 L2,2 M1,1 L2,2");
    TForeignPath foreign(false);
    EXPECT_THROW(both.AddPath(foreign), plat::EInvalidCast);
    EXPECT_EQ(foreign.AsString(), u""); // no companion, no path data
    EXPECT_THROW(both.GetRec(4), plat::EListError);
}

TEST(CustomPath, Translate)
{
    TQzCustomPath p(false);
    p.Parse(u"M0 0 C1 1 2 2 3 3");
    p.AddArc(0, 0, 10, 10, 0, 90, 1);
    p.AddEllipse(5, 5, 2, 2);
    p.Translate(10, -1);
    EXPECT_EQ(DumpPath(p), "M10,-1 C11,0 12,1 13,2 A10,-1 10,10 0,90 E15,4 2,2");
}

TEST(CustomPath, TransformTurnsArcsIntoCurves)
{
    // An arc in the middle of a figure continues it; its curve follows the
    // ellipse from the start to the end angle (polar angles, on an ellipse
    // that is not a circle).
    TQzCustomPath p(false);
    p.AddArc(0, 0, 40, 20, 30, 100, 1);
    p.LineTo(0, 0);
    const TPointF start = TQzPath::ArcPoint(0, 0, 40, 20, 30), end = TQzPath::ArcPoint(0, 0, 40, 20, 130);
    p.Transform(M(2, 0, 0, 2, 0, 0));
    ASSERT_EQ(p.Count(), 3);
    EXPECT_EQ(p.GetRec(0)->Kind, K::prMoveTo);
    ExpectPoint(p.GetRec(0)->Point, 2 * start.X, 2 * start.Y);
    const TQzPathRec& curve = *p.GetRec(1);
    ASSERT_EQ(curve.Kind, K::prCurveTo);
    // Polar 30 .. 130 degrees is parametric 49 .. 113 on this ellipse: one segment.
    ASSERT_EQ(curve.Points.size(), 3u);
    ExpectPoint(curve.Points.back(), 2 * end.X, 2 * end.Y);
    for (size_t j = 2; j < curve.Points.size(); j += 3) {
        const double x = curve.Points[j].X / 2 - 20, y = curve.Points[j].Y / 2 - 10;
        EXPECT_NEAR(x * x / 400 + y * y / 100, 1, 1e-5);
    }

    // Where the figure already stands at the arc's start nothing is added;
    // elsewhere a line joins it.
    TQzCustomPath q(false);
    q.MoveTo(20, 0);
    q.AddArc(0, 0, 40, 40, 270, 90, 1); // starts at (20, 0)
    q.MoveTo(0, 0);
    q.AddArc(0, 0, 40, 40, 0, 90, 1);
    q.Transform(TQzMatrixData());
    const std::string d = DumpPath(q);
    EXPECT_EQ(d.substr(0, 7), "M20,0 C") << d;
    EXPECT_NE(d.find("M0,0 L40,20 C"), std::string::npos) << d;
}

TEST(CustomPath, TransformedEllipsesFollowTheMatrix)
{
    struct Case {
        TQzMatrixData m;
        const char* records;
    } cases[] = {
        { M(1, 0, 0, 1, 5, 7), "E15,27 40,20" },
        { M(2, 0, 0, 3, 1, 1), "E21,61 80,60" },
        { M(-1, 0, 0, 1, 0, 0), "E-50,20 40,20" },
    };
    for (const Case& c : cases) {
        TQzCustomPath p(false);
        p.AddEllipse(10, 20, 40, 20);
        p.Transform(c.m);
        EXPECT_EQ(DumpPath(p), c.records);
    }
    // Turned, the ellipse becomes a closed figure of four curves on the
    // turned outline.
    TQzCustomPath p(false);
    p.AddEllipse(-20, -10, 40, 20);
    TQzMatrixData r;
    r.CreateRotation(30);
    p.Transform(r);
    ASSERT_EQ(p.Count(), 3);
    EXPECT_EQ(p.GetRec(0)->Kind, K::prMoveTo);
    EXPECT_EQ(p.GetRec(2)->Kind, K::prCloseFigure);
    const TQzPathRec& curve = *p.GetRec(1);
    ASSERT_EQ(curve.Points.size(), 12u);
    TQzMatrixData back = r;
    back.Inverse();
    for (size_t j = 2; j < 12; j += 3) {
        const TPointF u = back.TransformPoint(curve.Points[j]);
        EXPECT_NEAR(u.X * u.X / 400 + u.Y * u.Y / 100, 1, 1e-5);
    }
}

TEST(CustomPath, Flatten)
{
    // Segments per curve follow the chord: 3 at least, 10 at most.
    struct Case {
        float chord, tolerance;
        int lines;
    } cases[] = { { 5, 1, 3 }, { 100, 1, 10 }, { 25, 1, 5 }, { 25, 0.0001f, 10 } };
    for (const Case& c : cases) {
        TQzCustomPath p(false), res(false);
        p.MoveTo(0, 0);
        p.AddBeziers({ { 0, c.chord / 2 }, { c.chord, c.chord / 2 }, { c.chord, 0 } });
        p.Flatten(c.tolerance, res);
        ASSERT_EQ(res.Count(), c.lines + 1) << c.chord;
        for (int i = 1; i < res.Count(); ++i)
            EXPECT_EQ(res.GetRec(i)->Kind, K::prLineTo);
        ExpectPoint(res.LastPoint(), c.chord, 0);
        // The middle of a symmetric curve lies at 3/4 of its control height.
        if (c.lines % 2 == 0)
            ExpectPoint(res.GetRec(c.lines / 2)->Point, c.chord / 2, 0.375 * c.chord);
    }

    // Moves and closes are kept, a too short line moves the point before it,
    // arcs and ellipses are left out.
    TQzCustomPath p(false), res(false);
    p.MoveTo(0, 0);
    p.LineTo(10, 0);
    p.LineTo(10.1f, 0.1f);
    p.AddArc(0, 0, 10, 10, 0, 90, 1);
    p.AddEllipse(0, 0, 5, 5);
    p.CloseFigure();
    p.Flatten(1, res);
    EXPECT_EQ(DumpPath(res), "M0,0 L10.1,.1 Z");

    // A curve after a close starts at the figure's start.
    TQzCustomPath after(false), out(false);
    after.MoveTo(10, 10);
    after.LineTo(20, 10);
    after.CloseFigure();
    after.AddBeziers({ { 10, 20 }, { 20, 20 }, { 20, 30 } });
    after.Flatten(1, out);
    // Chord 22.4: 4 segments; the first ends at B(1/4) from (10, 10).
    ASSERT_EQ(out.Count(), 7);
    ExpectPoint(out.GetRec(3)->Point, 740.0 / 64, 1020.0 / 64);
}

namespace {
class TRecordingCanvas : public IQzPathCanvas {
public:
    void DrawLine(TQzPen*, float x1, float y1, float x2, float y2) override
    {
        Log += "line " + std::to_string(int(x1)) + "," + std::to_string(int(y1)) + " " + std::to_string(int(x2)) + ","
            + std::to_string(int(y2)) + "; ";
    }
    void DrawArc(TQzPen*, float X, float Y, float w, float h, float start, float sweep) override
    {
        Log += "arc " + std::to_string(int(X)) + "," + std::to_string(int(Y)) + " " + std::to_string(int(w)) + "x"
            + std::to_string(int(h)) + " " + std::to_string(int(start)) + "+" + std::to_string(int(sweep)) + "; ";
    }
    void DrawEllipse(TQzPen*, float X, float Y, float w, float h) override
    {
        Log += "ellipse " + std::to_string(int(X)) + "," + std::to_string(int(Y)) + " " + std::to_string(int(w)) + "x"
            + std::to_string(int(h)) + "; ";
    }
    std::string Log;
};
} // namespace

TEST(CustomPath, ReplayWithLines)
{
    TQzCustomPath p(false);
    p.MoveTo(0, 0);
    p.LineTo(10, 0);
    p.AddArc(0, 0, 20, 20, 0, 90, 1); // ends at (10, 20)
    p.LineTo(0, 20);
    p.AddEllipse(1, 2, 3, 4);
    p.AddBeziers({ { 1, 1 }, { 2, 2 }, { 3, 0 } }); // curves are not replayed
    TRecordingCanvas canvas;
    TQzPen pen(0xFF000000, 1);
    p.DrawPath(canvas, &pen);
    EXPECT_EQ(canvas.Log, "line 0,0 10,0; arc 0,0 20x20 0+90; line 10,20 0,20; ellipse 1,2 3x4; ");
}

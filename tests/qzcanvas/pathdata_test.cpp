#include <cmath>
#include <gtest/gtest.h>

#include "pathdump.h"
#include "platform/core/exceptions.h"
#include "qzcanvas/path/custompath.h"

using namespace qz;
using plat::TPointF;

TEST(PathData, CommandsAndNumbers)
{
    struct Case {
        const char *data, *records;
    } cases[] = {
        { "M10 20 30 40", "M10,20 L30,40" },
        { "m10 20 30 40", "M10,20 L40,60" },
        // After a close the next command starts a figure at the old start.
        { "M0,0L10,0 10,10Z l5 5", "M0,0 L10,0 L10,10 Z M0,0 L5,5" },
        { "M1.5e2 0L1-2L0 ,1", "M150,0 L1,-2 L0,1" },
        { "M.5.5L-.25-1e-1", "M.5,.5 L-.25,-.1" },
        // Stray signs and commas vanish; blanks may follow a letter.
        { "M+10,+20 ,L 30 40", "M10,20 L30,40" },
        { "M5 5V10V20H7h3", "M5,5 L5,20 L10,20" }, // straight runs merge
        { "M0 0 C10 0 20 10 20 20 S30 40 40 40", "M0,0 C10,0 20,10 20,20 C20,30 30,40 40,40" },
        { "m1 1 c1 0 2 1 2 2 s1 2 2 2", "M1,1 C2,1 3,2 3,3 C3,4 4,5 5,5" },
        // S after something other than a cubic: the control is the current point.
        { "M0 0 L5 0 S10 10 20 0", "M0,0 L5,0 C5,0 10,10 20,0" },
        // Repeated S groups reflect their own previous control point.
        { "M0 0 S10 10 20 0 30 -10 40 0", "M0,0 C0,0 10,10 20,0 C30,-10 30,-10 40,0" },
        // Quadratics become cubics: controls (2Q + P0) / 3 and (2Q + E) / 3;
        // each command's points come with a line to their start.
        { "M0 0 Q10 0 10 10 T20 20", "M0,0 L0,0 C6.667,0 10,3.333 10,10 L10,10 C10,16.667 13.333,20 20,20" },
        // T after something other than a quadratic: the control is the
        // current point; repeated T groups reflect their own.
        { "M0 0 L3 0 T9 0 12 0", "M0,0 L3,0 C3,0 5,0 9,0 C13,0 14,0 12,0" },
        { "M0 0 A10 10 0 0 1 20 0", "M0,0 A0,-10 20,20 180,180" },
        { "M0 0 A10 10 0 0120 0", "M0,0 A0,-10 20,20 180,180" }, // packed flags
        { "M0 0 a10 10 0 0 0 20 0", "M0,0 A0,-10 20,20 180,-180" },
        // Radii too small to reach are scaled up, however small they are.
        { "M0 0 A.001 .001 0 0 1 20 0", "M0,0 A0,-10 20,20 180,180" },
        // No radius draws a line, equal end points draw nothing.
        { "M0 0 A0 5 0 0 1 10 0", "M0,0 L10,0" },
        { "M0 0 L5 0 A5 5 0 0 1 5 0 L5 5", "M0,0 L5,0 L5,5" },
        { "M0 0 Z", "M0,0" }, // nothing drawn, nothing closed
        { "M0 0 L10 10 Z 5 5 L3 3", "M0,0 L10,10 Z M0,0 L3,3" }, // numbers after Z are dropped
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DumpParsed(c.data), c.records) << c.data;
}

TEST(PathData, ClosePutsTheCurrentPointBack)
{
    TQzCustomPath p(false);
    p.Parse(u"M0,0L10,0 10,10Z l5 5");
    EXPECT_EQ(p.LastPoint(), (TPointF { 5, 5 }));
}

TEST(PathData, TurnedArcsBecomeCurvesOnTheTurnedEllipse)
{
    TQzCustomPath p(false);
    p.Parse(u"M0 0 A20 10 30 0 1 20 0");
    ASSERT_GE(p.Count(), 2);
    EXPECT_EQ(p.GetRec(0)->Kind, TQzPathRecKind::prMoveTo);
    float cx, cy, start, sweep;
    TQzPath::CalcArc(0, 0, 20, 0, 20, 10, 30, false, true, cx, cy, start, sweep);
    const double phi = 30 * M_PI / 180;
    int ends = 0;
    for (int i = 1; i < p.Count(); ++i) {
        const TQzPathRec& r = *p.GetRec(i);
        ASSERT_EQ(r.Kind, TQzPathRecKind::prCurveTo);
        for (size_t j = 2; j < r.Points.size(); j += 3) {
            // Turned back about the centre, every segment end lies on the upright ellipse.
            const double dx = r.Points[j].X - cx, dy = r.Points[j].Y - cy;
            const double ux = dx * std::cos(phi) + dy * std::sin(phi), uy = -dx * std::sin(phi) + dy * std::cos(phi);
            EXPECT_NEAR(ux * ux / 400 + uy * uy / 100, 1, 1e-4);
            ++ends;
        }
    }
    EXPECT_GE(ends, 1);
    EXPECT_NEAR(p.LastPoint().X, 20, 1e-4);
    EXPECT_NEAR(p.LastPoint().Y, 0, 1e-4);
}

TEST(PathData, UnknownCommands)
{
    auto message = [](const char16_t* data, TQzCustomPath& p) {
        try {
            p.Parse(data);
        } catch (const plat::Exception& e) {
            return e.Message();
        }
        return plat::String(u"no error");
    };
    TQzCustomPath p(false);
    EXPECT_EQ(message(u"M0 0 L5 5 B 1 2", p), u"Unknown path command B");
    EXPECT_EQ(DumpPath(p), "M0,0 L5,5"); // what came before stays
    TQzCustomPath q(false);
    EXPECT_EQ(message(u"10 20", q), plat::String(u"Unknown path command ") + char16_t(0));
    EXPECT_TRUE(q.Empty());
}

TEST(PathData, CalcArcCentreForm)
{
    struct Case {
        float x0, y0, x, y, rx, ry, phi;
        bool large, sweep;
        float cx, cy, start, sweepAngle;
    } cases[] = {
        { 0, 0, 20, 0, 10, 10, 0, false, true, 10, 0, 180, 180 },
        { 0, 0, 20, 0, 10, 10, 0, false, false, 10, 0, 180, -180 },
        { 10, 0, 0, 10, 10, 10, 0, false, true, 0, 0, 0, 90 },
        { 10, 0, 0, 10, 10, 10, 0, true, true, 10, 10, 270, 270 },
        { 10, 0, 0, 10, 10, 10, 0, true, false, 0, 0, 0, -270 },
        // An ellipse away from its axes: polar angles, not parametric ones
        // (the end at parametric 45 degrees lies at polar 26.565).
        { 20, 0, 14.142136f, 7.0710678f, 20, 10, 0, false, true, 0, 0, 0, 26.565051f },
        // Degenerate forms stay at the start without a sweep.
        { 3, 4, 3, 4, 10, 10, 0, false, true, 3, 4, 0, 0 },
        { 3, 4, 9, 9, 0, 10, 0, false, true, 3, 4, 0, 0 },
    };
    for (const Case& c : cases) {
        float cx, cy, start, sweep;
        TQzPath::CalcArc(c.x0, c.y0, c.x, c.y, c.rx, c.ry, c.phi, c.large, c.sweep, cx, cy, start, sweep);
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x << "," << c.y);
        EXPECT_NEAR(cx, c.cx, 1e-3);
        EXPECT_NEAR(cy, c.cy, 1e-3);
        EXPECT_NEAR(start, c.start, 1e-3);
        EXPECT_NEAR(sweep, c.sweepAngle, 1e-3);
    }
}

TEST(PathData, AngleConversions)
{
    EXPECT_NEAR(TQzPath::XEllipse(float(M_PI / 4), 20, 10), std::atan(0.5), 1e-6);
    for (float a : { 0.1f, 1.0f, 2.0f, 3.0f, 4.0f, 5.5f, 6.2f }) {
        EXPECT_NEAR(TQzPath::XCircle(TQzPath::XEllipse(a, 20, 7), 20, 7), a, 1e-5) << a;
        EXPECT_NEAR(TQzPath::XEllipse(a, 5, 5), a, 1e-6); // a circle changes nothing
    }
    // Negative angles come back in 0 .. 2π.
    EXPECT_NEAR(TQzPath::XEllipse(float(-M_PI / 2), 3, 1), 3 * M_PI / 2, 1e-5);
    const TPointF p = TQzPath::GetPositionForAngle(90, { 1, 1 }, 2, 3);
    EXPECT_NEAR(p.X, 1, 1e-6);
    EXPECT_NEAR(p.Y, 4, 1e-6);
}

TEST(PathData, ArcToBezier)
{
    TPointFArray pts { { 9, 9 } };
    TQzPath::ArctoBezier(0, 0, 1, 1, 0, 0, pts);
    EXPECT_TRUE(pts.empty());
    TQzPath::ArctoBezier(10, 20, 1, 1, 0, M_PI / 2, pts);
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_NEAR(pts[0].X, 11, 1e-6);
    EXPECT_NEAR(pts[0].Y, 20, 1e-6);
    EXPECT_NEAR(pts[1].Y - 20, 0.5523, 1e-3); // the circle constant
    EXPECT_NEAR(pts[3].X, 10, 1e-6);
    EXPECT_NEAR(pts[3].Y, 21, 1e-6);
    // A backward sweep of 200 degrees needs three segments.
    TQzPath::ArctoBezier(0, 0, 4, 2, 0, -200 * M_PI / 180, pts);
    ASSERT_EQ(pts.size(), 10u);
    EXPECT_NEAR(pts[9].X, 4 * std::cos(-200 * M_PI / 180), 1e-5);
    EXPECT_NEAR(pts[9].Y, 2 * std::sin(-200 * M_PI / 180), 1e-5);
}

TEST(PathData, WrittenPathData)
{
    struct Case {
        const char *data, *written;
    } cases[] = {
        { "M0 0 L10 0 L10 10 L0 0", "M0 0h10 v10 z" },
        // Not the last record: the line back is a line like any other.
        { "M0 0 L10 0 L10 10 L0 0 M20 20", "M0 0h10 v10 l-10 -10 M20 20" },
        // Relative numbers start from where the written text has got to.
        { "M1.005 2.555 L3 4 L3.5 4.5", "M1 2.56l2 1.44 .5 .5 " },
        { "M0 0 C1 2 3 4 5 6 C7 8 9 10 11 12", "M0 0c1 2,3 4,5 6 2 2,4 4,6 6" },
        { "M0 0 A10 10 0 0 1 20 0 L20 5", "M0 0A10 10 0 0 1 20 0 L20 5" },
        { "M0 0 A10 10 0 0 1 20 0 C1 2 3 4 5 6", "M0 0A10 10 0 0 1 20 0 C1 2,3 4,5 6 " },
        { "M0 0 A10 10 0 1 0 0 20", "M0 0A10 10 0 0 0 0 20 " },
        { "M5 5 L6 5 Z M0 0 L1 1", "M5 5h1 zM0 0l1 1 " },
    };
    for (const Case& c : cases) {
        TQzCustomPath p(false);
        p.Parse(plat::U(c.data));
        EXPECT_EQ(plat::StringToUTF8(p.AsString()), c.written) << c.data;
    }
    EXPECT_EQ(TQzCustomPath(false).AsString(), u"");
}

TEST(PathData, WrittenRecordsParseCannot)
{
    // Records only the path's own calls make: arcs from the centre form,
    // ellipses, quadratics, polylines.
    TQzCustomPath p(false);
    p.AddArc(0, 0, 20, 10, 0, 90, 1); // no current point: the arc's start comes first
    EXPECT_EQ(plat::StringToUTF8(p.AsString()), "M20 5A10 5 0 0 1 10 10 ");
    p.Clear();
    p.MoveTo(0, 0);
    p.AddArc(0, 0, 20, 20, 0, 90, 1); // away from the current point: a line to its start
    EXPECT_EQ(plat::StringToUTF8(p.AsString()), "M0 0 20 10A10 10 0 0 1 10 20 ");
    p.Clear();
    p.AddArc(0, 0, 20, 20, 0, 360, 1); // a whole turn goes out as two halves
    EXPECT_EQ(plat::StringToUTF8(p.AsString()), "M20 10A10 10 0 0 1 0 10 10 10 0 0 1 20 10 ");
    p.Clear();
    p.AddEllipse(0, 0, 10, 4);
    EXPECT_EQ(plat::StringToUTF8(p.AsString()), "M10 2A5 2 0 0 1 0 2 5 2 0 0 1 10 2 z");
    p.Clear();
    p.MoveTo(1, 1);
    TQzPathRec* q = p.Add();
    q->Kind = TQzPathRecKind::prQCurveto;
    q->Points = { { 2, 3 }, { 4.25f, 5 } };
    TQzPathRec* pl = p.Add();
    pl->Kind = TQzPathRecKind::prPolyline;
    pl->Points = { { 5, 5 }, { 6, 5 }, { 6, 7 } };
    EXPECT_EQ(plat::StringToUTF8(p.AsString()), "M1 1Q2 3 4.25 5 L5 5h1 v2 ");
}

TEST(PathData, RoundTrips)
{
    const char* cases[] = {
        "M10 20 L30 40 L50 20 Z",
        "M0 0 C10 0 20 10 20 20 S30 40 40 40 L40 0 Z",
        "M0 0 Q10 0 10 10 T20 20 L0 20 Z",
        "M0 0 A10 10 0 0 1 20 0 A5 8 0 1 0 30 10 L0 10 Z",
        "M100 100 A40 20 0 1 1 160 100 Z M10 10 L20 10 L20 20",
        "M0.125 -3.5 L1000.5 2000.25 L-300 7",
    };
    for (const char* data : cases) {
        TQzCustomPath a(false), b(false);
        a.Parse(plat::U(data));
        b.Parse(a.AsString());
        ASSERT_EQ(a.Count(), b.Count()) << data << " -> " << plat::StringToUTF8(a.AsString());
        for (int i = 0; i < a.Count(); ++i) {
            const TQzPathRec &ra = *a.GetRec(i), &rb = *b.GetRec(i);
            EXPECT_EQ(ra.Kind, rb.Kind) << data << " #" << i;
            EXPECT_NEAR(ra.Point.X, rb.Point.X, 0.006);
            EXPECT_NEAR(ra.Point.Y, rb.Point.Y, 0.006);
            ASSERT_EQ(ra.Points.size(), rb.Points.size());
            for (size_t j = 0; j < ra.Points.size(); ++j) {
                EXPECT_NEAR(ra.Points[j].X, rb.Points[j].X, 0.006) << data << " #" << i;
                EXPECT_NEAR(ra.Points[j].Y, rb.Points[j].Y, 0.006) << data << " #" << i;
            }
        }
    }
}

TEST(PathData, RelativeNumbersDoNotDrift)
{
    // 2000 steps of 0.33333: each written to 4 digits, the sum must still end
    // where the figure ends.
    TQzCustomPath p(false);
    p.MoveTo(0, 0);
    for (int i = 1; i <= 2000; ++i)
        p.LineTo(float(i) / 3, float(i % 2));
    TQzCustomPath back(false);
    back.Parse(p.AsString());
    EXPECT_NEAR(back.LastPoint().X, 2000.0f / 3, 1e-3);
}

/*
 * Keeps a path as a list of records: moves, lines, curves, arcs, ellipses and figure marks. The
 * adding methods append through AddRec, and MoveTo and LineTo also merge with what is already
 * there. Transform rewrites the list, turning arcs and rotated ellipses into curves; Flatten
 * writes lines for curves into another path, and DrawPath replays records on a canvas. FCount, not
 * the size of FRecs, says how many records count, since storage is kept for reuse.
 */
#include "qzcanvas/path/custompath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/exceptions.h"
#include "qzcanvas/path/arcmath.h"

namespace qz {

using K = TQzPathRecKind;

namespace {

constexpr double kDegToRad = std::numbers::pi / 180;

// The difference is taken in double and the limit is included, so a tolerance of 0 still accepts
// equal values.
bool Within(float a, float b, float tol)
{
    return std::fabs(double(a) - b) <= tol;
}

// The end point of a record that draws; false for the others.
bool EndPoint(const TQzPathRec& r, plat::TPointF& p)
{
    switch (r.Kind) {
    case K::prMoveTo:
    case K::prLineTo: p = r.Point; return true;
    case K::prCurveTo:
    case K::prPolyline:
        if (r.Points.empty())
            return false;
        p = r.Points.back();
        return true;
    // An arc ends at its start angle plus its sweep, so the point is computed from the box and
    // that sum. Records with too few points report no end.
    case K::prArc:
        if (r.Points.size() < 3)
            return false;
        p = TQzPath::ArcPoint(
            r.Points[0].X, r.Points[0].Y, r.Points[1].X, r.Points[1].Y, double(r.Points[2].X) + r.Points[2].Y);
        return true;
    default: return false;
    }
}

} // namespace

TQzCustomPath::TQzCustomPath(bool AForClip)
    : TQzPath(AForClip)
{
    FCustomPath = this;
    FClassType = TQzPathClassType::Of<TQzCustomPath>();
}

// Storage grows by growBy records at a time, and those beyond FCount are spare. The pointer
// returned holds only until a later call has to grow FRecs, so fill the record before adding the
// next one.
PQzPathRec TQzCustomPath::AddRec(int32_t growBy)
{
    if (size_t(FCount) >= FRecs.size())
        FRecs.resize(size_t(FCount) + size_t(growBy));
    TQzPathRec& r = FRecs[size_t(FCount++)];
    // Reused storage: zeroed, but a point list keeps its capacity.
    r.Kind = K::prMoveTo;
    r.Point = {};
    r.Points.clear();
    return &r;
}

PQzPathRec TQzCustomPath::Add()
{
    return AddRec(5);
}

PQzPathRec TQzCustomPath::GetRec(int32_t Index)
{
    if (Index < 0 || Index >= FCount)
        throw plat::EListError(u"List index out of bounds (%d)", { Index });
    return &FRecs[size_t(Index)];
}

const TQzPathRec* TQzCustomPath::GetRec(int32_t Index) const
{
    return const_cast<TQzCustomPath*>(this)->GetRec(Index);
}

// Only the count is reset. The records stay allocated, and AddRec wipes each one as it is handed
// out again.
void TQzCustomPath::Clear()
{
    FCount = 0;
}

std::unique_ptr<TQzPath> TQzCustomPath::Clone() const
{
    std::unique_ptr<TQzPath> p = ClassType()->Create(false);
    if (auto* c = dynamic_cast<TQzCustomPath*>(p.get()))
        c->Assign(*this);
    return p;
}

void TQzCustomPath::Assign(const TQzCustomPath& ASource)
{
    if (&ASource == this)
        return;
    // Copies the records in use and leaves the source's spare ones behind. The test above matters,
    // as a vector must not be assigned from a range of itself.
    FRecs.assign(ASource.FRecs.begin(), ASource.FRecs.begin() + ASource.FCount);
    FCount = ASource.FCount;
}

void TQzCustomPath::StartFigure()
{
    Add()->Kind = K::prStartFigure;
}

void TQzCustomPath::CloseFigure()
{
    Add()->Kind = K::prCloseFigure;
}

// Three points hold an arc: the corner of the ellipse's box, the box's width and height, and the
// start and sweep angles in degrees. The last parameter is not used.
void TQzCustomPath::AddArc(float X, float Y, float w, float h, float StartAngle, float SweepAngle, float)
{
    PQzPathRec r = Add();
    r->Kind = K::prArc;
    r->Points = { { X, Y }, { w, h }, { StartAngle, SweepAngle } };
}

void TQzCustomPath::AddEllipse(float X, float Y, float w, float h)
{
    PQzPathRec r = Add();
    r->Kind = K::prEllipse;
    r->Points = { { X, Y }, { w, h } };
}

// Gives five records: a move, three lines and a close, which stands for the fourth side. They are
// added directly because LineTo would merge corners of a box without width or height.
void TQzCustomPath::AddRectangle(float X, float Y, float w, float h)
{
    const plat::TPointF corners[4] = { { X, Y }, { X + w, Y }, { X + w, Y + h }, { X, Y + h } };
    for (int i = 0; i < 4; ++i) {
        PQzPathRec r = Add();
        r->Kind = i == 0 ? K::prMoveTo : K::prLineTo;
        r->Point = corners[i];
    }
    CloseFigure();
}

void TQzCustomPath::MoveTo(float X, float Y)
{
    if (FCount > 0) {
        TQzPathRec& last = FRecs[size_t(FCount - 1)];
        // Two moves in a row leave only the later one.
        if (last.Kind == K::prMoveTo) {
            last.Point = { X, Y };
            return;
        }
        // A move to where the path already ends adds nothing. After a close it is kept even then,
        // because LineTo would otherwise turn the next line into a move and that line would be
        // lost.
        if (last.Kind != K::prCloseFigure) {
            const plat::TPointF end = last.Kind == K::prLineTo ? last.Point : LastPoint();
            if (SamePointF(end, { X, Y }))
                return;
        }
    }
    PQzPathRec r = Add();
    r->Kind = K::prMoveTo;
    r->Point = { X, Y };
}

// Lines that carry on straight along an axis are merged into the last one. After (0,0) and (10,0),
// a line to (20,0) changes the last record to (20,0) instead of adding a third. Slanted lines are
// not merged, and a line to the point just reached is dropped.
void TQzCustomPath::LineTo(float X, float Y)
{
    if (FCount >= 2) {
        TQzPathRec& last = FRecs[size_t(FCount - 1)];
        const TQzPathRec& prev = FRecs[size_t(FCount - 2)];
        if (last.Kind == K::prLineTo && (prev.Kind == K::prMoveTo || prev.Kind == K::prLineTo)) {
            const float tol = Tolerance;
            const plat::TPointF lp = last.Point, pp = prev.Point;
            if (Within(X, lp.X, tol) && Within(Y, lp.Y, tol))
                return;
            if (Within(X, lp.X, tol) && Within(lp.X, pp.X, tol)) {
                last.Point.Y = Y;
                return;
            }
            if (Within(Y, lp.Y, tol) && Within(lp.Y, pp.Y, tol)) {
                last.Point.X = X;
                return;
            }
        }
    }
    // After a close there is no open figure to continue, so the point starts a new one.
    const bool afterClose = FCount > 0 && FRecs[size_t(FCount - 1)].Kind == K::prCloseFigure;
    PQzPathRec r = Add();
    r->Kind = afterClose ? K::prMoveTo : K::prLineTo;
    r->Point = { X, Y };
}

// Takes points in threes, two controls and an end, each segment starting where the one before
// ended. Fewer than three points add nothing, and one or two left over are ignored: seven points
// give two segments.
void TQzCustomPath::AddBeziers(const TPointFArray& Points)
{
    if (Points.size() < 3)
        return;
    plat::TPointF cur = LastPoint();
    const float tol = Tolerance;
    for (size_t i = 0; i + 2 < Points.size(); i += 3) {
        const plat::TPointF &c1 = Points[i], &c2 = Points[i + 1], &e = Points[i + 2];
        auto at = [&](const plat::TPointF& p) { return Within(p.X, cur.X, tol) && Within(p.Y, cur.Y, tol); };
        // A segment back to its start may still enclose a loop; only one
        // whose controls sit there as well is a mere point.
        if (at(e) && at(c1) && at(c2))
            LineTo(e.X, e.Y);
        else {
            PQzPathRec r = Add();
            r->Kind = K::prCurveTo;
            r->Points.assign({ c1, c2, e });
        }
        cur = e;
    }
}

void TQzCustomPath::AddPath(const TQzPath& APath)
{
    const auto* src = dynamic_cast<const TQzCustomPath*>(&APath);
    if (!src)
        throw plat::EInvalidCast(u"Invalid class typecast");
    // Taken before anything is added, so that a path appended to itself is doubled once and the
    // loop ends.
    const int32_t n = src->FCount;
    if (src == this) {
        // Appending may move the records being read.
        FRecs.reserve(size_t(FCount) + size_t(n));
    }
    for (int32_t i = 0; i < n; ++i) {
        TQzPathRec copy = src->FRecs[size_t(i)];
        *Add() = std::move(copy);
    }
}

// Searches backwards past figure marks to the last other record. After a close this is therefore
// the last corner, not the figure's start: a rectangle at (0,0) of 10 by 5 gives (0,5). A record
// without an end point, such as an ellipse, gives the origin.
plat::TPointF TQzCustomPath::LastPoint() const
{
    for (int32_t i = FCount - 1; i >= 0; --i) {
        const TQzPathRec& r = FRecs[size_t(i)];
        if (r.Kind == K::prStartFigure || r.Kind == K::prCloseFigure)
            continue;
        plat::TPointF p;
        return EndPoint(r, p) ? p : plat::TPointF {};
    }
    return {};
}

// The box encloses the records' points, not the exact outline. Control points count, so a curve
// from (0,0) to (10,0) with controls at (0,10) and (10,10) gets height 10 although it rises to
// 7.5. An arc counts with the box of its whole ellipse.
void TQzCustomPath::GetBounds(plat::TRectF& R, const TQzMatrixData* M)
{
    if (FCount == 0) {
        R = {};
        return;
    }
    constexpr float kStart = 2147483648.0f; // 2^31
    R = { kStart, kStart, -kStart, -kStart };
    auto grow = [&R](float x, float y) {
        R.Left = std::min(R.Left, x);
        R.Top = std::min(R.Top, y);
        R.Right = std::max(R.Right, x);
        R.Bottom = std::max(R.Bottom, y);
    };
    for (int32_t i = 0; i < FCount; ++i) {
        const TQzPathRec& r = FRecs[size_t(i)];
        switch (r.Kind) {
        case K::prMoveTo:
        case K::prLineTo: grow(r.Point.X, r.Point.Y); break;
        case K::prArc:
        case K::prEllipse:
            if (r.Points.size() >= 2) {
                grow(r.Points[0].X, r.Points[0].Y);
                grow(r.Points[0].X + r.Points[1].X, r.Points[0].Y + r.Points[1].Y);
            }
            break;
        case K::prStartFigure:
        case K::prCloseFigure: break;
        default:
            for (const plat::TPointF& p : r.Points)
                grow(p.X, p.Y);
        }
    }
    // A side still at its starting value was never reached, as in a path of figure marks alone; it
    // becomes 0.
    if (R.Left == kStart)
        R.Left = 0;
    if (R.Top == kStart)
        R.Top = 0;
    if (R.Right == -kStart)
        R.Right = 0;
    if (R.Bottom == -kStart)
        R.Bottom = 0;
    // The finished box is transformed as a whole, not the separate points.
    if (M)
        R = M->TransformRect(R);
}

bool TQzCustomPath::HasCurves() const
{
    for (int32_t i = 0; i < FCount; ++i)
        switch (FRecs[size_t(i)].Kind) {
        case K::prCurveTo:
        case K::prArc:
        case K::prEllipse:
        case K::prQCurveto: return true;
        default: break;
        }
    return false;
}

// Every record after the first must be a line along an axis or one of the kinds passed over below.
// Three lines suffice, as a close can supply the fourth side; four are accepted for outlines that
// draw it themselves.
bool TQzCustomPath::IsRect() const
{
    if (FCount > 7)
        return false;
    int lines = 0;
    for (int32_t i = 1; i < FCount; ++i) {
        const TQzPathRec& r = FRecs[size_t(i)];
        switch (r.Kind) {
        case K::prMoveTo:
        case K::prCurveTo:
        case K::prArc:
        case K::prEllipse:
        case K::prQCurveto: return false;
        case K::prLineTo: {
            const plat::TPointF p = FRecs[size_t(i - 1)].Point;
            if (!SameSingle(r.Point.X, p.X) && !SameSingle(r.Point.Y, p.Y))
                return false;
            ++lines;
            break;
        }
        default: break;
        }
    }
    return lines == 3 || lines == 4;
}

void TQzCustomPath::Translate(float dx, float dy)
{
    auto shift = [dx, dy](plat::TPointF& p) {
        p.X += dx;
        p.Y += dy;
    };
    for (int32_t i = 0; i < FCount; ++i) {
        TQzPathRec& r = FRecs[size_t(i)];
        switch (r.Kind) {
        case K::prMoveTo:
        case K::prLineTo: shift(r.Point); break;
        case K::prCurveTo:
        case K::prQCurveto:
        case K::prPolyline:
            for (plat::TPointF& p : r.Points)
                shift(p);
            break;
        case K::prArc:
        case K::prEllipse:
            // Only the box corner is a position; the size and the angles behind it do not change
            // with a move.
            if (!r.Points.empty())
                shift(r.Points[0]);
            break;
        default: break;
        }
    }
}

// Builds a new list, because one arc or ellipse can become several records. Point lists are moved
// out of the old records, which are spent once the loop has passed them.
void TQzCustomPath::Transform(const TQzMatrixData& M)
{
    std::vector<TQzPathRec> out;
    out.reserve(size_t(FCount) + 4);
    auto map = [&M](plat::TPointF p) { return M.TransformPoint(p); };
    auto push = [&out](K kind, plat::TPointF point = {}, TPointFArray points = {}) {
        out.push_back(TQzPathRec { kind, point, std::move(points) });
    };
    // The start of a figure that an arc or ellipse brings along: a move at
    // the start of a figure, a line where it does not continue the figure.
    auto startAt = [&](const plat::TPointF& p) {
        if (out.empty() || out.back().Kind == K::prCloseFigure || out.back().Kind == K::prStartFigure) {
            push(K::prMoveTo, p);
            return;
        }
        plat::TPointF end;
        if (!EndPoint(out.back(), end) || !SamePointF(end, p))
            push(K::prLineTo, p);
    };
    TPointFArray pts;
    for (int32_t i = 0; i < FCount; ++i) {
        TQzPathRec& r = FRecs[size_t(i)];
        switch (r.Kind) {
        case K::prMoveTo:
        case K::prLineTo: push(r.Kind, map(r.Point)); break;
        case K::prCurveTo:
        case K::prQCurveto:
        case K::prPolyline:
            // Under an affine map, the curve of the mapped control points is the mapped curve, so
            // no subdivision is needed.
            for (plat::TPointF& p : r.Points)
                p = map(p);
            out.push_back(std::move(r));
            break;
        case K::prArc: {
            if (r.Points.size() < 3)
                break;
            // The record's angles are polar; the curve needs the parametric
            // ones, which differ on any ellipse that is not a circle.
            const double rx = double(r.Points[1].X) / 2, ry = double(r.Points[1].Y) / 2;
            const double cx = r.Points[0].X + rx, cy = r.Points[0].Y + ry;
            const double start = double(r.Points[2].X) * kDegToRad, sweep = double(r.Points[2].Y) * kDegToRad;
            const double t0 = arcmath::PolarToParametric(start, rx, ry);
            arcmath::ArcToBezier(cx, cy, rx, ry, t0, arcmath::ParametricSweep(start, sweep, rx, ry), pts);
            // An arc without sweep yields no curve but still contributes its start point, so the
            // figure stays connected.
            if (pts.empty()) {
                startAt(
                    map(TQzPath::ArcPoint(r.Points[0].X, r.Points[0].Y, r.Points[1].X, r.Points[1].Y, r.Points[2].X)));
                break;
            }
            startAt(map(pts[0]));
            TPointFArray curve;
            curve.reserve(pts.size() - 1);
            // The first point has gone to startAt, and a curve record holds only controls and
            // ends. A half circle gives seven points, six of them stored here.
            for (size_t j = 1; j < pts.size(); ++j)
                curve.push_back(map(pts[j]));
            push(K::prCurveTo, {}, std::move(curve));
            break;
        }
        case K::prEllipse: {
            if (r.Points.size() < 2)
                break;
            const plat::TPointF corner = r.Points[0], size = r.Points[1];
            if (M.Flags == TQzMatrixFlag::mfIdentity || M.Flags == TQzMatrixFlag::mfTranslation) {
                r.Points[0] = map(corner);
                out.push_back(std::move(r));
            } else if (M.Flags != TQzMatrixFlag::mfRotation) {
                // Opposite corners may swap under a negative scale. A box at (0,0) of 10 by 4
                // mirrored in x maps to (0,0) and (-10,4); the minimum and the absolute
                // differences give the corner (-10,0) and the size 10 by 4.
                const plat::TPointF a = map(corner), b = map({ corner.X + size.X, corner.Y + size.Y });
                r.Points[0] = { std::min(a.X, b.X), std::min(a.Y, b.Y) };
                r.Points[1] = { std::fabs(b.X - a.X), std::fabs(b.Y - a.Y) };
                out.push_back(std::move(r));
            } else {
                // A turned ellipse has no upright box: a closed figure of curves.
                const double rx = double(size.X) / 2, ry = double(size.Y) / 2;
                arcmath::ArcToBezier(corner.X + rx, corner.Y + ry, rx, ry, 0, arcmath::kTwoPi, pts);
                push(K::prMoveTo, map(pts[0]));
                TPointFArray curve;
                curve.reserve(pts.size() - 1);
                for (size_t j = 1; j < pts.size(); ++j)
                    curve.push_back(map(pts[j]));
                push(K::prCurveTo, {}, std::move(curve));
                push(K::prCloseFigure);
            }
            break;
        }
        default: out.push_back(std::move(r)); break;
        }
    }
    // The count is read before the list is moved away, and no spare records remain afterwards.
    FCount = int32_t(out.size());
    FRecs = std::move(out);
}

// Appends to Res without clearing it. Res must be a different path, since this one is read while
// Res grows.
void TQzCustomPath::Flatten(float ATolerance, TQzCustomPath& Res) const
{
    // The floor keeps density finite for a tolerance of 0. With a tolerance of 0.25, density is
    // 0.8, so a curve whose ends lie 10 apart gets 8 steps. minLen2 is the square of a quarter of
    // the tolerance.
    const double t = std::max(double(ATolerance), 0.001);
    const double minLen2 = double(ATolerance) * ATolerance / 16;
    const double density = 0.2 / t;
    auto resLast = [&Res]() -> TQzPathRec* {
        if (Res.FCount == 0)
            return nullptr;
        TQzPathRec& r = Res.FRecs[size_t(Res.FCount - 1)];
        return r.Kind == K::prMoveTo || r.Kind == K::prLineTo ? &r : nullptr;
    };
    auto append = [&Res](K kind, plat::TPointF p) {
        PQzPathRec r = Res.AddRec(16);
        r->Kind = kind;
        r->Point = p;
    };
    // Where the next curve starts: the end of what came before (the figure's
    // start after a close, the origin before anything).
    plat::TPointF cur {}, figureStart {};
    for (int32_t i = 0; i < FCount; ++i) {
        const TQzPathRec& r = FRecs[size_t(i)];
        switch (r.Kind) {
        case K::prMoveTo:
            append(K::prMoveTo, r.Point);
            cur = figureStart = r.Point;
            break;
        case K::prCloseFigure:
            append(K::prCloseFigure, {});
            cur = figureStart;
            break;
        case K::prLineTo: {
            TQzPathRec* last = resLast();
            const double ddx = last ? double(r.Point.X) - last->Point.X : 0,
                         ddy = last ? double(r.Point.Y) - last->Point.Y : 0;
            // A line too short to matter moves the previous point to its end instead of adding
            // one. The length is measured from the last point written, not the last one read.
            if (i > 0 && last && ddx * ddx + ddy * ddy < minLen2)
                last->Point = r.Point;
            else
                append(K::prLineTo, r.Point);
            cur = r.Point;
            break;
        }
        case K::prCurveTo:
            for (size_t j = 0; j + 2 < r.Points.size(); j += 3) {
                const double x0 = cur.X, y0 = cur.Y;
                const plat::TPointF &c1 = r.Points[j], &c2 = r.Points[j + 1], &e = r.Points[j + 2];
                // Coefficients of the segment as a cubic polynomial in tau, evaluated below by
                // nested multiplication.
                const double cxp = 3 * (c1.X - x0), cyp = 3 * (c1.Y - y0);
                const double bx = 3 * (double(c2.X) - c1.X) - cxp, by = 3 * (double(c2.Y) - c1.Y) - cyp;
                const double ax = e.X - x0 - cxp - bx, ay = e.Y - y0 - cyp - by;
                const double chord = std::hypot(e.X - x0, e.Y - y0);
                // The chord says nothing about a loop that returns to its start, so even a chord
                // of 0 gets three steps; ten is the limit for long ones.
                const int n = std::clamp(int(std::nearbyint(chord * density)), 3, 10);
                for (int k = 1; k <= n; ++k) {
                    const double tau = double(k) / n;
                    const plat::TPointF p { float(((ax * tau + bx) * tau + cxp) * tau + x0),
                        float(((ay * tau + by) * tau + cyp) * tau + y0) };
                    const TQzPathRec* last = resLast();
                    if (!last || !SamePointF(last->Point, p))
                        append(K::prLineTo, p);
                }
                // The next segment starts from the stored end, not from the last computed point,
                // so rounding does not build up.
                cur = e;
            }
            break;
        default: {
            // Arcs and polylines are not split here; their end only becomes the start of the next
            // curve.
            plat::TPointF end;
            if (EndPoint(r, end))
                cur = end;
            break;
        }
        }
    }
}

// Draws lines, arcs and ellipses one by one in record order, with pos holding where the next line
// starts. Other records draw nothing and leave pos alone, so a close adds no line.
void TQzCustomPath::DrawPath(IQzPathCanvas& Canvas, TQzPen* Pen) const
{
    plat::TPointF pos {};
    for (int32_t i = 0; i < FCount; ++i) {
        const TQzPathRec& r = FRecs[size_t(i)];
        switch (r.Kind) {
        case K::prMoveTo: pos = r.Point; break;
        case K::prLineTo:
            Canvas.DrawLine(Pen, pos.X, pos.Y, r.Point.X, r.Point.Y);
            pos = r.Point;
            break;
        case K::prArc:
            if (r.Points.size() >= 3) {
                Canvas.DrawArc(
                    Pen, r.Points[0].X, r.Points[0].Y, r.Points[1].X, r.Points[1].Y, r.Points[2].X, r.Points[2].Y);
                // Moves pos to the arc's end so that a following line joins it. An ellipse has no
                // end and leaves pos where it was.
                EndPoint(r, pos);
            }
            break;
        case K::prEllipse:
            if (r.Points.size() >= 2)
                Canvas.DrawEllipse(Pen, r.Points[0].X, r.Points[0].Y, r.Points[1].X, r.Points[1].Y);
            break;
        default: break;
        }
    }
}

} // namespace qz

/*
 * Tests whether a point lies in a path's fill or stroke, either by asking cairo or by working on a
 * flattened copy. Both routes start alike: Records supplies the path's records, BuildPath replays
 * them on the thread's shared cairo context, and that context is emptied again afterwards. The two
 * free functions rebuild the path on every call and let cairo decide. TFlatHitPath builds it once
 * in its constructor, keeps the vertices in two parallel coordinate arrays divided into figures,
 * and does its own geometry from then on, so later changes to the source path do not reach it.
 */
#include "qzcanvas/canvas/pathhittest.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "qzcanvas/path/custompath.h"

namespace qz {

namespace {

// One small context per thread, reused: the tests only build paths on it.
cairo_t* Context()
{
    // One pixel is enough, since cairo's in-fill and in-stroke tests take no account of surface
    // size or clipping.
    struct TContext {
        cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        cairo_t* Cr = cairo_create(Surface);
        ~TContext()
        {
            cairo_destroy(Cr);
            cairo_surface_destroy(Surface);
        }
    };
    // A cairo context must not be used by two threads at once, hence one per thread, destroyed
    // when the thread ends. Its fill rule and line width carry over from one test to the next, so
    // a test sets the one it depends on before asking.
    static thread_local TContext c;
    return c.Cr;
}

void LineOrMove(cairo_t* cr, double X, double Y)
{
    // There is no current point at the start of a path or after a start-figure record; the point
    // then opens the figure instead of drawing an edge to it.
    if (cairo_has_current_point(cr))
        cairo_line_to(cr, X, Y);
    else
        cairo_move_to(cr, X, Y);
}

// An arc record: the ellipse inscribed in the box from the polar start
// angle through the sweep, joined to the figure by a line.
void AddArc(cairo_t* cr, const TQzPathRec& R)
{
    if (R.Points.size() < 3)
        return;
    const float X = R.Points[0].X, Y = R.Points[0].Y, w = R.Points[1].X, h = R.Points[1].Y;
    const double start = R.Points[2].X, sweep = R.Points[2].Y;
    // One chord for about every 5 degrees, and at least two: a sweep of 90 gives 18 chords and 19
    // points, a sweep of 3 gives 2 chords. The sign of the sweep only sets the direction.
    const int steps = std::max(2, int(std::ceil(std::abs(sweep) / 5)));
    for (int i = 0; i <= steps; ++i) {
        const plat::TPointF p = TQzPath::ArcPoint(X, Y, w, h, start + sweep * i / steps);
        LineOrMove(cr, p.X, p.Y);
    }
}

// Replaces whatever path the context holds with the records of P, in their order. Point lists are
// read in whole groups, so leftover points at the end of a curve record are ignored: 7 points in a
// cubic record make two curves.
void BuildPath(cairo_t* cr, const TQzCustomPath& P)
{
    cairo_new_path(cr);
    for (int i = 0; i < P.Count(); ++i) {
        const TQzPathRec& r = *P.GetRec(i);
        switch (r.Kind) {
        case TQzPathRecKind::prMoveTo: cairo_move_to(cr, r.Point.X, r.Point.Y); break;
        case TQzPathRecKind::prLineTo: LineOrMove(cr, r.Point.X, r.Point.Y); break;
        case TQzPathRecKind::prCurveTo:
            for (size_t k = 0; k + 2 < r.Points.size(); k += 3) {
                if (!cairo_has_current_point(cr))
                    cairo_move_to(cr, r.Points[k].X, r.Points[k].Y);
                cairo_curve_to(cr, r.Points[k].X, r.Points[k].Y, r.Points[k + 1].X, r.Points[k + 1].Y,
                    r.Points[k + 2].X, r.Points[k + 2].Y);
            }
            break;
        case TQzPathRecKind::prQCurveto:
            for (size_t k = 0; k + 1 < r.Points.size(); k += 2) {
                double x0 = r.Points[k].X, y0 = r.Points[k].Y;
                if (cairo_has_current_point(cr))
                    cairo_get_current_point(cr, &x0, &y0);
                else
                    cairo_move_to(cr, x0, y0);
                // Cairo has only cubic curves, so the quadratic is raised in degree: each cubic
                // control point lies two thirds of the way from an end point to the quadratic's
                // control point. From (0,0) over (3,3) to (6,0), the controls become (2,2) and
                // (4,2).
                const double cx = r.Points[k].X, cy = r.Points[k].Y;
                const double ex = r.Points[k + 1].X, ey = r.Points[k + 1].Y;
                cairo_curve_to(cr, x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), ex + 2.0 / 3 * (cx - ex),
                    ey + 2.0 / 3 * (cy - ey), ex, ey);
            }
            break;
        case TQzPathRecKind::prPolyline:
            for (const plat::TPointF& p : r.Points)
                LineOrMove(cr, p.X, p.Y);
            break;
        case TQzPathRecKind::prArc: AddArc(cr, r); break;
        case TQzPathRecKind::prEllipse:
            // An empty box has to be skipped: scaling by zero would put the context into cairo's
            // error state, which does not clear, and every later test on this thread would fail
            // with it.
            if (r.Points.size() >= 2 && r.Points[1].X > 0 && r.Points[1].Y > 0) {
                // Without a current point the arc starts a figure of its own; otherwise cairo
                // would join it to the preceding figure by a line.
                cairo_new_sub_path(cr);
                cairo_save(cr);
                // The unit circle is mapped onto the box: for a corner at (10,20) and size 40 by
                // 20, the centre moves to (30,30) and the radii become 20 and 10. Cairo transforms
                // points as they are added, so restoring the matrix afterwards leaves the ellipse
                // in place and later records unscaled.
                cairo_translate(cr, r.Points[0].X + r.Points[1].X / 2.0, r.Points[0].Y + r.Points[1].Y / 2.0);
                cairo_scale(cr, r.Points[1].X / 2.0, r.Points[1].Y / 2.0);
                cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                cairo_restore(cr);
                cairo_close_path(cr);
            }
            break;
        case TQzPathRecKind::prStartFigure: cairo_new_sub_path(cr); break;
        case TQzPathRecKind::prCloseFigure: cairo_close_path(cr); break;
        }
    }
}

// The record-keeping form of a path: its companion, or a copy made from
// its path data.
const TQzCustomPath* Records(const TQzPath& Path, std::unique_ptr<TQzCustomPath>& Temp)
{
    // The returned pointer belongs either to Path or to Temp, so the caller must keep both alive
    // while using it.
    if (const TQzCustomPath* c = Path.CustomPath())
        return c;
    Temp = std::make_unique<TQzCustomPath>(false);
    Temp->Parse(Path.AsString());
    return Temp.get();
}

} // namespace

bool PathContainsPoint(const TQzPath& Path, float X, float Y)
{
    std::unique_ptr<TQzCustomPath> temp;
    const TQzCustomPath* p = Records(Path, temp);
    cairo_t* cr = Context();
    BuildPath(cr, *p);
    cairo_set_fill_rule(cr, Path.FillModeWinding() ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    const bool in = cairo_in_fill(cr, X, Y);
    cairo_new_path(cr);
    return in;
}

bool PathStrokeContainsPoint(const TQzPath& Path, float X, float Y, float Width)
{
    std::unique_ptr<TQzCustomPath> temp;
    const TQzCustomPath* p = Records(Path, temp);
    cairo_t* cr = Context();
    BuildPath(cr, *p);
    cairo_set_line_width(cr, std::max(Width, 0.0f));
    const bool in = cairo_in_stroke(cr, X, Y);
    cairo_new_path(cr);
    return in;
}

} // namespace qz

namespace qz {

// If cairo cannot deliver the flattened path, the object stays without figures and both tests
// answer false.
TFlatHitPath::TFlatHitPath(const TQzPath& Path)
{
    std::unique_ptr<TQzCustomPath> temp;
    const TQzCustomPath* p = Records(Path, temp);
    cairo_t* cr = Context();
    BuildPath(cr, *p);
    cairo_path_t* flat = cairo_copy_path_flat(cr);
    cairo_new_path(cr);
    if (!flat)
        return;
    if (flat->status == CAIRO_STATUS_SUCCESS) {
        const auto startFigure = [&](double X, double Y) {
            // First is the index the figure's first vertex is about to take, so it must be read
            // before the coordinates are appended. FXs and FYs grow together; a figure owns Count
            // consecutive entries from First.
            FFigures.push_back({ FXs.size(), 0, false });
            FXs.push_back(X);
            FYs.push_back(Y);
            FFigures.back().Count = 1;
        };
        // An element is a header followed by its points, and header.length counts them all, which
        // is why the point is read from d[1] and the step is not one.
        for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
            const cairo_path_data_t* d = &flat->data[i];
            switch (d->header.type) {
            case CAIRO_PATH_MOVE_TO: startFigure(d[1].point.x, d[1].point.y); break;
            case CAIRO_PATH_LINE_TO:
                if (FFigures.empty())
                    startFigure(d[1].point.x, d[1].point.y);
                else {
                    FXs.push_back(d[1].point.x);
                    FYs.push_back(d[1].point.y);
                    ++FFigures.back().Count;
                }
                break;
            case CAIRO_PATH_CLOSE_PATH:
                // Cairo follows a close with a move to the figure's start, so a figure of a single
                // vertex may come next; the stroke test skips such figures.
                if (!FFigures.empty())
                    FFigures.back().Closed = true;
                break;
            case CAIRO_PATH_CURVE_TO: break; // a flat copy holds none
            }
        }
    }
    cairo_path_destroy(flat);
}

bool TFlatHitPath::ContainsPoint(float X, float Y, bool Winding) const
{
    const double px = X, py = Y;
    int wind = 0, crossings = 0;
    for (const TFigure& f : FFigures) {
        // Every figure is filled as if closed.
        for (size_t k = 0; k < f.Count; ++k) {
            const size_t a = f.First + k, b = f.First + (k + 1) % f.Count;
            const double ax = FXs[a], ay = FYs[a], bx = FXs[b], by = FYs[b];
            // Positive when the point is to the left of the direction a to b, with y taken
            // upwards, and zero when it is on the line through them. The bounds check then limits
            // that line to the edge itself.
            const double cross = (bx - ax) * (py - ay) - (px - ax) * (by - ay);
            if (cross == 0 && px >= std::min(ax, bx) && px <= std::max(ax, bx) && py >= std::min(ay, by)
                && py <= std::max(ay, by))
                return true;
            // An edge counts only if one end has y at most py and the other lies above it, so a
            // vertex exactly at py is not counted twice and horizontal edges drop out. In the
            // square (0,0), (10,0), (10,10), (0,10) with the point (5,5), only the edge from
            // (10,0) to (10,10) counts, with cross 50, so wind is 1.
            if (ay <= py) {
                if (by > py && cross > 0) {
                    ++wind;
                    ++crossings;
                }
            } else if (by <= py && cross < 0) {
                --wind;
                ++crossings;
            }
        }
    }
    return Winding ? wind != 0 : (crossings & 1) != 0;
}

namespace {

// The point is inside unless it has edges on both sides of it. This works for either vertex order,
// which the join triangles need because their orientation depends on the turn, and a point on an
// edge is inside.
bool InTriangle(double Px, double Py, double Ax, double Ay, double Bx, double By, double Cx, double Cy)
{
    const double d1 = (Bx - Ax) * (Py - Ay) - (By - Ay) * (Px - Ax);
    const double d2 = (Cx - Bx) * (Py - By) - (Cy - By) * (Px - Bx);
    const double d3 = (Ax - Cx) * (Py - Cy) - (Ay - Cy) * (Px - Cx);
    return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

} // namespace

// The stroke is what cairo's stroker makes of the flattened figures with
// the test context's settings: a rectangle along each edge, butt ends, and
// at each vertex between two edges a miter (a bevel where the miter would
// pass cairo's limit of 10). The point is tested against those pieces
// directly; building the stroke's polygon for each test cost most of a
// pointer move over a map.
bool TFlatHitPath::StrokeContainsPoint(float X, float Y, float Width) const
{
    const double px = X, py = Y, half = std::max(Width, 0.0f) / 2.0;
    if (!(half > 0))
        return false;
    const double limit = cairo_get_miter_limit(Context());
    for (const TFigure& f : FFigures) {
        // The figure's vertices without repeats, for the joins (kept per
        // thread to spare an allocation a test).
        static thread_local std::vector<size_t> v;
        v.clear();
        for (size_t k = 0; k < f.Count; ++k) {
            const size_t i = f.First + k;
            // Dropping repeats guarantees that no edge has length zero, so the divisions by len,
            // il and ol below are defined.
            if (v.empty() || FXs[i] != FXs[v.back()] || FYs[i] != FYs[v.back()])
                v.push_back(i);
        }
        if (f.Closed && v.size() > 1 && FXs[v.front()] == FXs[v.back()] && FYs[v.front()] == FYs[v.back()])
            v.pop_back();
        const size_t n = v.size();
        if (n < 2)
            continue;
        const size_t edges = f.Closed ? n : n - 1;
        for (size_t k = 0; k < edges; ++k) {
            const size_t a = v[k], b = v[(k + 1) % n];
            const double ax = FXs[a], ay = FYs[a], dx = FXs[b] - ax, dy = FYs[b] - ay;
            const double len = std::sqrt(dx * dx + dy * dy);
            // The point in the edge's own frame: distance along it and signed distance from it.
            // For the edge (0,0) to (10,0) and width 4, the point (5,1.5) gives 5 and -1.5 and is
            // hit, while (11,0) gives 11 and misses because ends are butt.
            const double along = ((px - ax) * dx + (py - ay) * dy) / len;
            const double across = ((px - ax) * dy - (py - ay) * dx) / len;
            if (along >= 0 && along <= len && std::abs(across) <= half)
                return true;
        }
        // Joins: at every vertex of a closed figure, the inner ones of an
        // open one.
        for (size_t k = f.Closed ? 0 : 1; k < (f.Closed ? n : n - 1); ++k) {
            const size_t p = v[(k + n - 1) % n], c = v[k], q = v[(k + 1) % n];
            const double vx = FXs[c], vy = FYs[c];
            double ix = vx - FXs[p], iy = vy - FYs[p], ox = FXs[q] - vx, oy = FYs[q] - vy;
            const double il = std::sqrt(ix * ix + iy * iy), ol = std::sqrt(ox * ox + oy * oy);
            ix /= il;
            iy /= il;
            ox /= ol;
            oy /= ol;
            const double turn = ix * oy - iy * ox;
            // Parallel edges have no outer corner to fill, and turn is also the divisor in the
            // miter's t.
            if (turn == 0)
                continue;
            // The outer side is the one the figure turns away from.
            const double side = turn > 0 ? -1 : 1;
            const double n1x = -iy * side * half, n1y = ix * side * half;
            const double n2x = -oy * side * half, n2y = ox * side * half;
            const double p1x = vx + n1x, p1y = vy + n1y, p2x = vx + n2x, p2y = vy + n2y;
            const double dot = ix * ox + iy * oy;
            // The miter's length over the stroke width, squared, is 2 / (1 + dot), so this keeps
            // it within the limit without a root. With limit 10 a right angle (dot 0) gets a
            // miter, and a bevel takes over once dot falls below -0.98.
            if (limit * limit * (1 + dot) >= 2) {
                // The miter's tip: where the two offset edges meet.
                const double t = ((p2x - p1x) * oy - (p2y - p1y) * ox) / (ix * oy - iy * ox);
                const double mx = p1x + ix * t, my = p1y + iy * t;
                if (InTriangle(px, py, vx, vy, p1x, p1y, mx, my) || InTriangle(px, py, vx, vy, mx, my, p2x, p2y))
                    return true;
            } else if (InTriangle(px, py, vx, vy, p1x, p1y, p2x, p2y))
                return true;
        }
    }
    return false;
}

} // namespace qz

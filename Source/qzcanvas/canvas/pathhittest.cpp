#include "qzcanvas/canvas/pathhittest.h"

#include <cairo.h>

#include <cmath>
#include <memory>

#include "qzcanvas/path/custompath.h"

namespace qz {

namespace {

// One small context per thread, reused: the tests only build paths on it.
cairo_t* Context()
{
    struct TContext {
        cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        cairo_t* Cr = cairo_create(Surface);
        ~TContext()
        {
            cairo_destroy(Cr);
            cairo_surface_destroy(Surface);
        }
    };
    static thread_local TContext c;
    return c.Cr;
}

void LineOrMove(cairo_t* cr, double X, double Y)
{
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
    const int steps = std::max(2, int(std::ceil(std::abs(sweep) / 5)));
    for (int i = 0; i <= steps; ++i) {
        const plat::TPointF p = TQzPath::ArcPoint(X, Y, w, h, start + sweep * i / steps);
        LineOrMove(cr, p.X, p.Y);
    }
}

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
            if (r.Points.size() >= 2 && r.Points[1].X > 0 && r.Points[1].Y > 0) {
                cairo_new_sub_path(cr);
                cairo_save(cr);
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

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "qzcanvas/canvas/pathhittest.h"
#include "qzcanvas/path/custompath.h"

using namespace qz;

namespace {

// cairo's own answers on the same figures, built afresh for each point:
// the reference the kept, flattened form must give back.
struct TReference {
    std::function<void(cairo_t*)> Build;
    bool Winding;
    bool Fill(double X, double Y, cairo_t* cr) const
    {
        cairo_new_path(cr);
        Build(cr);
        cairo_set_fill_rule(cr, Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        const bool in = cairo_in_fill(cr, X, Y);
        cairo_new_path(cr);
        return in;
    }
    bool Stroke(double X, double Y, double Width, cairo_t* cr) const
    {
        cairo_new_path(cr);
        Build(cr);
        cairo_set_line_width(cr, Width);
        const bool in = cairo_in_stroke(cr, X, Y);
        cairo_new_path(cr);
        return in;
    }
};

struct TShapeCase {
    const char* Name;
    std::function<void(TQzCustomPath&)> Ours;
    std::function<void(cairo_t*)> Cairo;
    bool Winding;
};

std::vector<TShapeCase> Shapes()
{
    return {
        { "sharp closed triangle (miters and a bevel)",
            [](TQzCustomPath& p) {
                p.MoveTo(10, 10);
                p.LineTo(90, 20);
                p.LineTo(12, 30);
                p.CloseFigure();
            },
            [](cairo_t* cr) {
                cairo_move_to(cr, 10, 10);
                cairo_line_to(cr, 90, 20);
                cairo_line_to(cr, 12, 30);
                cairo_close_path(cr);
            },
            true },
        { "open zigzag (butt ends)",
            [](TQzCustomPath& p) {
                p.MoveTo(5, 50);
                p.LineTo(30, 10);
                p.LineTo(55, 50);
                p.LineTo(80, 12);
                p.LineTo(80, 12);
                p.LineTo(95, 45);
            },
            [](cairo_t* cr) {
                cairo_move_to(cr, 5, 50);
                cairo_line_to(cr, 30, 10);
                cairo_line_to(cr, 55, 50);
                cairo_line_to(cr, 80, 12);
                cairo_line_to(cr, 80, 12);
                cairo_line_to(cr, 95, 45);
            },
            true },
        { "self-crossing star, even-odd",
            [](TQzCustomPath& p) {
                p.MoveTo(50, 5);
                p.LineTo(79, 90);
                p.LineTo(5, 37);
                p.LineTo(95, 37);
                p.LineTo(21, 90);
                p.CloseFigure();
            },
            [](cairo_t* cr) {
                cairo_move_to(cr, 50, 5);
                cairo_line_to(cr, 79, 90);
                cairo_line_to(cr, 5, 37);
                cairo_line_to(cr, 95, 37);
                cairo_line_to(cr, 21, 90);
                cairo_close_path(cr);
            },
            false },
        { "curves and two figures, one left open",
            [](TQzCustomPath& p) {
                p.MoveTo(10, 80);
                p.AddBeziers({ { 20, 0 }, { 80, 0 }, { 90, 80 } });
                p.CloseFigure();
                p.MoveTo(30, 60);
                p.LineTo(70, 60);
                p.LineTo(50, 95);
            },
            [](cairo_t* cr) {
                cairo_move_to(cr, 10, 80);
                cairo_curve_to(cr, 20, 0, 80, 0, 90, 80);
                cairo_close_path(cr);
                cairo_move_to(cr, 30, 60);
                cairo_line_to(cr, 70, 60);
                cairo_line_to(cr, 50, 95);
            },
            true },
    };
}

// A point where cairo's answer changes within a hundredth of a pixel lies
// on an edge, where fixed-point rounding may decide either way.
bool OnBoundary(const std::function<bool(double, double)>& Test, double X, double Y)
{
    const bool here = Test(X, Y);
    for (const double dx : { -0.01, 0.0, 0.01 })
        for (const double dy : { -0.01, 0.0, 0.01 })
            if (Test(X + dx, Y + dy) != here)
                return true;
    return false;
}

} // namespace

TEST(FlatHitPath, AnswersAsCairoDoesForFillsAndStrokes)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    for (const TShapeCase& c : Shapes()) {
        TQzCustomPath path(false);
        c.Ours(path);
        path.SetFillModeWinding(c.Winding);
        const TFlatHitPath flat(path);
        const TReference ref { c.Cairo, c.Winding };
        int fills = 0, strokes = 0;
        for (double y = 0.3; y < 100; y += 0.7) {
            for (double x = 0.2; x < 100; x += 0.7) {
                const bool fill = ref.Fill(x, y, cr);
                fills += fill;
                if (flat.ContainsPoint(float(x), float(y), c.Winding) != fill) {
                    EXPECT_TRUE(OnBoundary([&](double X, double Y) { return ref.Fill(X, Y, cr); }, x, y))
                        << c.Name << ": fill at " << x << ", " << y << " cairo " << fill;
                }
                for (const double width : { 2.0, 7.0 }) {
                    const bool stroke = ref.Stroke(x, y, width, cr);
                    strokes += stroke;
                    if (flat.StrokeContainsPoint(float(x), float(y), float(width)) != stroke) {
                        EXPECT_TRUE(OnBoundary(
                            [&](double X, double Y) { return ref.Stroke(X, Y, width, cr); }, x, y))
                            << c.Name << ": stroke " << width << " at " << x << ", " << y << " cairo " << stroke;
                    }
                }
            }
        }
        // The grid reaches inside and onto the strokes of every shape.
        EXPECT_GT(fills, 100) << c.Name;
        EXPECT_GT(strokes, 100) << c.Name;
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

TEST(FlatHitPath, EmptyAndDegenerateFiguresHoldNothing)
{
    TQzCustomPath empty(false);
    const TFlatHitPath none(empty);
    EXPECT_FALSE(none.ContainsPoint(0, 0, true));
    EXPECT_FALSE(none.StrokeContainsPoint(0, 0, 4));

    TQzCustomPath dot(false);
    dot.MoveTo(10, 10);
    dot.LineTo(10, 10);
    const TFlatHitPath point(dot);
    EXPECT_FALSE(point.StrokeContainsPoint(10, 10, 4));
    EXPECT_FALSE(point.StrokeContainsPoint(10, 10, 0));
}

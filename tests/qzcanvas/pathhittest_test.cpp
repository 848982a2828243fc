/*
 * Checks the flattened hit-test form of a path against cairo's own fill and stroke answers, point
 * by point over a grid. Each shape is a list of steps replayed into a TQzCustomPath and, through a
 * callback, into a cairo context, so both sides get the same figure. A mismatch passes only if
 * cairo's own answer flips within a hundredth of a pixel. A second test needs no cairo and pins
 * down that empty and zero-length figures hold no point.
 */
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
        // One context serves all points and both questions, and cairo keeps its path between
        // calls, so without this reset the figures would pile up.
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

// A figure step, given to our path and to cairo alike.
struct TStep {
    char Kind; // 'M'ove, 'L'ine, 'C'urve (three points), 'Z' close
    std::vector<double> P;
};

struct TShapeCase {
    const char* Name;
    std::vector<TStep> Steps;
    bool Winding;
};

void BuildOurs(TQzCustomPath& Path, const std::vector<TStep>& Steps)
{
    for (const TStep& s : Steps)
        switch (s.Kind) {
        case 'M': Path.MoveTo(float(s.P[0]), float(s.P[1])); break;
        case 'L': Path.LineTo(float(s.P[0]), float(s.P[1])); break;
        case 'C':
            // Two controls and the end point, in cairo_curve_to's order; the curve starts where
            // the step before it ended.
            Path.AddBeziers({ { float(s.P[0]), float(s.P[1]) }, { float(s.P[2]), float(s.P[3]) },
                { float(s.P[4]), float(s.P[5]) } });
            break;
        case 'Z': Path.CloseFigure(); break;
        }
}

// Must mirror BuildOurs step for step. Cairo takes the doubles while our path gets floats, so the
// shapes use small whole numbers, which both types hold exactly.
void BuildCairo(cairo_t* Cr, const std::vector<TStep>& Steps)
{
    for (const TStep& s : Steps)
        switch (s.Kind) {
        case 'M': cairo_move_to(Cr, s.P[0], s.P[1]); break;
        case 'L': cairo_line_to(Cr, s.P[0], s.P[1]); break;
        case 'C': cairo_curve_to(Cr, s.P[0], s.P[1], s.P[2], s.P[3], s.P[4], s.P[5]); break;
        case 'Z': cairo_close_path(Cr); break;
        }
}

std::vector<TShapeCase> Shapes()
{
    // Coordinates stay within 0 to 100, the span the grid walks. The zigzag repeats 80,12 to put a
    // zero-length segment in mid-figure, and the star's middle is wound twice, so even-odd leaves
    // it out.
    return {
        { "sharp closed triangle (miters and a bevel)",
            { { 'M', { 10, 10 } }, { 'L', { 90, 20 } }, { 'L', { 12, 30 } }, { 'Z', {} } }, true },
        { "open zigzag (butt ends)",
            { { 'M', { 5, 50 } }, { 'L', { 30, 10 } }, { 'L', { 55, 50 } }, { 'L', { 80, 12 } }, { 'L', { 80, 12 } },
                { 'L', { 95, 45 } } },
            true },
        { "self-crossing star, even-odd",
            { { 'M', { 50, 5 } }, { 'L', { 79, 90 } }, { 'L', { 5, 37 } }, { 'L', { 95, 37 } }, { 'L', { 21, 90 } },
                { 'Z', {} } },
            false },
        { "curves and two figures, one left open",
            { { 'M', { 10, 80 } }, { 'C', { 20, 0, 80, 0, 90, 80 } }, { 'Z', {} }, { 'M', { 30, 60 } },
                { 'L', { 70, 60 } }, { 'L', { 50, 95 } } },
            true },
    };
}

// A point where cairo's answer changes within a hundredth of a pixel lies
// on an edge, where fixed-point rounding may decide either way.
bool OnBoundary(const std::function<bool(double, double)>& Test, double X, double Y)
{
    // With an upright edge at x = 10, the point 10.005 and its neighbour at 9.995 get different
    // answers, so the point counts as on the boundary.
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
    // A single pixel is enough: cairo_in_fill and cairo_in_stroke take no account of surface size
    // or clipping.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    for (const TShapeCase& c : Shapes()) {
        TQzCustomPath path(false);
        BuildOurs(path, c.Steps);
        path.SetFillModeWinding(c.Winding);
        const TFlatHitPath flat(path);
        const TReference ref { [&c](cairo_t* Cr) { BuildCairo(Cr, c.Steps); }, c.Winding };
        // Counts of cairo's yes answers, strokes summed over both widths. They keep the test from
        // passing when both sides say no everywhere.
        int fills = 0, strokes = 0;
        for (double y = 0.3; y < 100; y += 0.7) {
            for (double x = 0.2; x < 100; x += 0.7) {
                const bool fill = ref.Fill(x, y, cr);
                fills += fill;
                // OnBoundary runs only on a mismatch, since it can rebuild the figure ten more
                // times for one point.
                if (flat.ContainsPoint(float(x), float(y), c.Winding) != fill) {
                    EXPECT_TRUE(OnBoundary([&](double X, double Y) { return ref.Fill(X, Y, cr); }, x, y))
                        << c.Name << ": fill at " << x << ", " << y << " cairo " << fill;
                }
                // Only the width is set on the reference, so our stroke test has to match cairo's
                // defaults: butt caps and miter joins with a limit of 10.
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
    // With butt caps a zero-length line covers no area, so not even its own point is on the
    // stroke, whatever the width.
    EXPECT_FALSE(point.StrokeContainsPoint(10, 10, 4));
    EXPECT_FALSE(point.StrokeContainsPoint(10, 10, 0));
}

// Path data we write, drawn by an independent SVG renderer (rsvg-convert),
// must cover the pixels that our own flattening of the same path covers.
// Our outline is rasterised with cairo; both are compared pixel by pixel.

#include <cairo.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "../common/programs.h"
#include "qzcanvas/path/custompath.h"

using namespace qz;

namespace {

// Side in pixels of the square picture on both sides of the comparison. The SVG size, the cairo
// surface and the pixel loops all depend on it, and the test shapes are laid out to fit inside.
constexpr int kSize = 200;

using qztest::FindProgram;

// One alpha byte per pixel, row by row: pixel x, y is at y * kSize + x.
struct TCoverage {
    std::vector<uint8_t> alpha;
};

// The surface must be kSize by kSize with four bytes per pixel and alpha in the top byte, as in
// CAIRO_FORMAT_ARGB32. The flush makes cairo finish pending drawing before the memory is read.
TCoverage AlphaOf(cairo_surface_t* s)
{
    cairo_surface_flush(s);
    TCoverage c;
    c.alpha.resize(kSize * kSize);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Cairo stores each pixel as a 32-bit number in native byte order, so reading it whole
            // and shifting by 24 finds alpha on any machine.
            uint32_t px;
            std::memcpy(&px, data + y * stride + x * 4, 4);
            c.alpha[size_t(y * kSize + x)] = uint8_t(px >> 24);
        }
    return c;
}

// Each cubic segment cut into 8 by de Casteljau: Flatten draws at most 10
// lines per segment, whose sagitta on a large curve would otherwise be seen.
void SplitCurves(TQzCustomPath& p)
{
    // The end of the last move, line or curve: a curve record holds no start point of its own, so
    // it has to be carried along.
    plat::TPointF cur {};
    for (int i = 0; i < p.Count(); ++i) {
        TQzPathRec& r = *p.GetRec(i);
        if (r.Kind == TQzPathRecKind::prMoveTo || r.Kind == TQzPathRecKind::prLineTo)
            cur = r.Point;
        if (r.Kind != TQzPathRecKind::prCurveTo)
            continue;
        TPointFArray out;
        // Takes whole triples of two controls and an end point. Each triple becomes 8 pieces of 3
        // points, so a record of 6 points grows to 48.
        for (size_t j = 0; j + 2 < r.Points.size(); j += 3) {
            const plat::TPointF p0 = cur, p1 = r.Points[j], p2 = r.Points[j + 1], p3 = r.Points[j + 2];
            auto at = [&](double t) {
                const double u = 1 - t;
                return plat::TPointF { float(u * u * u * p0.X + 3 * u * u * t * p1.X + 3 * u * t * t * p2.X
                                           + t * t * t * p3.X),
                    float(u * u * u * p0.Y + 3 * u * u * t * p1.Y + 3 * u * t * t * p2.Y + t * t * t * p3.Y) };
            };
            auto d = [&](double t) { // derivative, for the sub-segments' controls
                const double u = 1 - t;
                return plat::TPointF {
                    float(3 * (u * u * (p1.X - p0.X) + 2 * u * t * (p2.X - p1.X) + t * t * (p3.X - p2.X))),
                    float(3 * (u * u * (p1.Y - p0.Y) + 2 * u * t * (p2.Y - p1.Y) + t * t * (p3.Y - p2.Y)))
                };
            };
            constexpr int k = 8;
            for (int m = 0; m < k; ++m) {
                // A cubic piece is fixed by its ends and the derivatives there, scaled by a third
                // of its parameter span. For a curve from y 100 with its first control at y 20,
                // the first piece has h = 1/24 and derivative -240, so its first control lies at y
                // 90.
                const double a = double(m) / k, b = double(m + 1) / k, h = (b - a) / 3;
                const plat::TPointF pa = at(a), pb = at(b), da = d(a), db = d(b);
                out.push_back({ float(pa.X + h * da.X), float(pa.Y + h * da.Y) });
                out.push_back({ float(pb.X - h * db.X), float(pb.Y - h * db.Y) });
                out.push_back(pb);
            }
            cur = p3;
        }
        // Replaced only after the loop, which still reads the old points.
        r.Points = out;
    }
}

// Fills the flattened outline of `path` (even-odd) as cairo would any polygon.
TCoverage OurCoverage(const TQzCustomPath& path)
{
    // Works on a copy, as the steps below change the path in place and the caller's is const.
    TQzCustomPath curves(false), flat(false);
    curves.Assign(path);
    curves.Transform(TQzMatrixData()); // arcs to curves
    // Has to follow Transform: only curve records are split, so an arc not yet turned into curves
    // would be passed over.
    SplitCurves(curves);
    curves.Flatten(0.25f, flat);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(s);
    for (int i = 0; i < flat.Count(); ++i) {
        const TQzPathRec& r = *flat.GetRec(i);
        switch (r.Kind) {
        case TQzPathRecKind::prMoveTo: cairo_move_to(cr, r.Point.X, r.Point.Y); break;
        case TQzPathRecKind::prLineTo: cairo_line_to(cr, r.Point.X, r.Point.Y); break;
        case TQzPathRecKind::prCloseFigure: cairo_close_path(cr); break;
        default: break;
        }
    }
    // The same rule as the fill-rule in Render's SVG; otherwise holes would differ. Opaque black
    // makes each pixel's alpha its coverage.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_fill(cr);
    cairo_destroy(cr);
    TCoverage c = AlphaOf(s);
    cairo_surface_destroy(s);
    return c;
}

class RasteriseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FRsvg = FindProgram("rsvg-convert");
        // Skipping leaves SetUp at once, and the test body does not run. TearDown still does, with
        // FDir empty.
        if (FRsvg.empty())
            GTEST_SKIP() << "rsvg-convert is not installed";
        std::string tmpl = (std::filesystem::temp_directory_path() / "qzcanvas-rsvg-XXXXXX").string();
        // mkdtemp writes the final name over the X's in tmpl itself. FDir is set only once the
        // directory exists, so TearDown removes nothing else.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        FDir = tmpl;
    }
    void TearDown() override
    {
        if (!FDir.empty())
            std::filesystem::remove_all(FDir);
    }

    // Draws the path data with the outside renderer and reads back its alpha. Returns false,
    // leaving out untouched, if the program fails or the picture is unreadable or of another size.
    // Each call overwrites the files of the one before.
    bool Render(const std::string& pathData, TCoverage& out)
    {
        const std::string svg = FDir + "/p.svg", png = FDir + "/p.png";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the renderer opens it.
        std::ofstream(svg) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kSize << "\" height=\"" << kSize
                           << "\"><path fill=\"#000\" fill-rule=\"evenodd\" d=\"" << pathData << "\"/></svg>";
        const std::string cmd = "'" + FRsvg + "' -o '" + png + "' '" + svg + "'";
        if (std::system(cmd.c_str()) != 0)
            return false;
        // Cairo reports failure through the surface's status, not a null pointer, so the surface
        // is destroyed in either case.
        cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
        const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(s) == kSize
            && cairo_image_surface_get_height(s) == kSize;
        if (ok)
            out = AlphaOf(s);
        cairo_surface_destroy(s);
        return ok;
    }

    // Pixels that one side covers more than half and the other not.
    static void ExpectSameCover(const TCoverage& a, const TCoverage& b, const std::string& what)
    {
        int ink = 0, differ = 0;
        for (size_t i = 0; i < a.alpha.size(); ++i) {
            ink += a.alpha[i] > 127;
            differ += (a.alpha[i] > 127) != (b.alpha[i] > 127);
        }
        // The floor of 500 pixels keeps two blank pictures from counting as equal. The allowance
        // for edge pixels grows with the area: 20000 inked pixels may differ in 104.
        EXPECT_GT(ink, 500) << what;
        EXPECT_LE(differ, 4 + ink / 200) << what << ": " << differ << " of " << ink << " pixels differ";
    }

    std::string FRsvg, FDir;
};

} // namespace

TEST_F(RasteriseTest, WrittenPathDataCoversOurOutline)
{
    struct Case {
        const char* name;
        std::function<void(TQzCustomPath&)> build;
        bool flattenable = true; // ellipse records are not flattened; compare their reading instead
    } cases[] = {
        { "holes", [](TQzCustomPath& p) { p.Parse(u"M20 20 L180 20 L180 180 L20 180 Z M60 60 H140 V140 H60 Z"); } },
        { "cubics", [](TQzCustomPath& p) { p.Parse(u"M20 100 C20 20 180 20 180 100 S100 180 20 100 Z"); } },
        { "quadratics", [](TQzCustomPath& p) { p.Parse(u"M20 180 Q100 0 180 180 T100 120 Z"); } },
        { "relative",
            [](TQzCustomPath& p) {
                p.Parse(u"m30 30 h140 v40 l-40 40 c0 20 -20 40 -40 40 s-40 -20 -40 -40 z m20 -20 l10 5 l-5 10 z");
            } },
        { "arcs", [](TQzCustomPath& p) { p.Parse(u"M40 100 A60 60 0 0 1 160 100 A60 30 0 0 1 40 100 Z"); } },
        { "turned arc", [](TQzCustomPath& p) { p.Parse(u"M40 100 A70 35 30 1 1 160 120 Z"); } },
        { "round rectangle", [](TQzCustomPath& p) { p.AddRoundRect(20, 30, 160, 120, 30, 20); } },
        // An elliptical arc alone, as a canvas's DrawArc makes it: no move of
        // its own before it.
        { "lone arc", [](TQzCustomPath& p) { p.AddArc(20, 40, 160, 120, 20, 250, 1); } },
        { "whole turn", [](TQzCustomPath& p) { p.AddArc(30, 30, 140, 140, 90, 360, 1); } },
        { "ellipse", [](TQzCustomPath& p) { p.AddEllipse(10, 50, 180, 100); }, false },
        { "star",
            [](TQzCustomPath& p) {
                p.MoveTo(100, 10);
                // Points alternate between radius 90 (even i) and 45 (odd i), clockwise from the
                // top; i = 1 lands near 100.71,55.01. Closing the figure joins the last one to the
                // start at 100,10.
                for (int i = 1; i < 400; ++i) {
                    const double a = i * M_PI / 200, r = i % 2 ? 45 : 90;
                    p.LineTo(float(100 + r * std::sin(a)), float(100 - r * std::cos(a)));
                }
                p.CloseFigure();
            } },
    };
    for (const Case& c : cases) {
        TQzCustomPath path(false);
        c.build(path);
        const plat::String data = path.AsString();
        TCoverage theirs;
        // Stops the whole test on failure, as theirs would be empty and the comparison indexes
        // both sides alike.
        ASSERT_TRUE(Render(plat::StringToUTF8(data), theirs)) << c.name;
        if (c.flattenable)
            ExpectSameCover(OurCoverage(path), theirs, c.name);
        // Parses the written text again and holds it to the same picture, which shows whether
        // writer and parser agree. For the ellipse this is the only comparison.
        TQzCustomPath reread(false);
        reread.Parse(data);
        ExpectSameCover(OurCoverage(reread), theirs, std::string(c.name) + " (read back)");
    }
}

// Percentages in SVG content refer to the viewport of the nearest svg in its
// user units: a view box's width and height when it has one (a circle's r
// and a stroke width to their normalised diagonal), else the svg's own size; a nested svg's
// box to its parent's viewport and its content to its own. The cases of
// tests/data/svg/units (200 x 100 drawings, most under a view box of
// 0 0 50 100, recorded by scripts/oracle/record_svg_units.py) are painted
// through the default canvas and compared with librsvg's pictures of them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../qzcanvasdx/dxtest.h"
#include "oracle/pixeldiff.h"
#include "qzcanvasdx/dxunit.h"
#include "svg.h"

namespace qz::test {
namespace {

namespace fs = std::filesystem;

fs::path UnitsFolder()
{
    return fs::path(TestDataFolder()) / "svg" / "units";
}

std::vector<std::string> Cases()
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(UnitsFolder()))
        if (e.path().extension() == ".svg")
            names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SVGUnitsReftest : public testing::TestWithParam<std::string> { };

TEST_P(SVGUnitsReftest, PercentagesFollowTheViewportAsInLibrsvgsPicture)
{
    QzSVGEnsureStarted();
    QzCanvasDXEnsureStarted();
    const fs::path file = UnitsFolder() / (GetParam() + ".svg");
    std::ifstream in(file, std::ios::binary);
    std::stringstream svg;
    svg << in.rdbuf();
    TQzDocument doc(DXClass());
    doc.SetCurrentFile(plat::UTF8ToString((UnitsFolder() / "page.html").string()));
    doc.Parse(plat::UTF8ToString("<!DOCTYPE html><style>html, body { margin: 0; background: white } svg { display: "
                                 "block }</style>"
        + svg.str()));
    doc.CalcSize(200, 100);
    TBitmapScene s(200, 100);
    s.Scene.ClipRect = s.Scene.ViewPort;
    doc.RawPaint(s.Canvas.get(), s.Scene);
    // Anti-aliased edges of two engines: a shape a percentage places wrongly
    // moves by tens of pixels and differs far more.
    EXPECT_TRUE(qztest::LooksLike(s.End(), (UnitsFolder() / (GetParam() + ".png")).string(), 0.02));
}

INSTANTIATE_TEST_SUITE_P(Cases, SVGUnitsReftest, testing::ValuesIn(Cases()), CaseTestName);

TEST(SVGUnits, TextPositionsAndShiftsFollowTheViewBox)
{
    // x and dx of the view box's 50, y and dy of its 100; the box font puts
    // the top of "ab" 16 above the baseline.
    auto doc = SVGDoc(u"<svg width=200 height=100 viewBox='0 0 50 100' style='font-size:20px'>"
                      u"<text x=50% y=50% dx=10%>ab<tspan x=0 y=20% dy=10%>c</tspan></text></svg>");
    PaintSVG(*doc);
    EXPECT_TRUE(TSVGLogCanvas::Has("Text ab 30,34,70,54 FF000000"));
    EXPECT_TRUE(TSVGLogCanvas::Has("Text c 0,14,20,34 FF000000"));
}

TEST(SVGUnits, ANestedSvgWithoutASizeFillsItsParentsViewport)
{
    auto doc = SVGDoc(u"<svg width=200 height=100 viewBox='0 0 50 100'><svg id=n x=20%>"
                      u"<rect width=100% height=50% fill=#00ff00 /></svg></svg>");
    PaintSVG(*doc);
    auto& inner = SVGById<TSVGElement>(*doc, "n");
    EXPECT_FLOAT_EQ(inner.ContentViewport().Width, 50);
    EXPECT_FLOAT_EQ(inner.ContentViewport().Height, 100);
    EXPECT_TRUE(TSVGLogCanvas::Has("FillRect 0,0,50,50 FF00FF00"));
}

} // namespace
} // namespace qz::test

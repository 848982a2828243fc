// Small drawings of 200 x 100 in tests/data/svg/painting, each showing one
// way painting once went wrong, recorded by scripts/oracle/record_svg_units.py
// as librsvg draws them, painted through the default canvas and compared with
// those pictures:
// - thin-strokes: lines whose box has no width or no height (vertical and
//   horizontal polylines, paths and lines), strokes under a pixel, and thin
//   strokes that a scale makes wide, all drawn.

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

fs::path PaintingFolder()
{
    return fs::path(TestDataFolder()) / "svg" / "painting";
}

std::vector<std::string> Cases()
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(PaintingFolder()))
        if (e.path().extension() == ".svg")
            names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SVGPaintingReftest : public testing::TestWithParam<std::string> { };

TEST_P(SVGPaintingReftest, LooksLikeLibrsvgsPicture)
{
    QzSVGEnsureStarted();
    QzCanvasDXEnsureStarted();
    std::ifstream in(PaintingFolder() / (GetParam() + ".svg"), std::ios::binary);
    std::stringstream svg;
    svg << in.rdbuf();
    TQzDocument doc(DXClass());
    doc.Parse(plat::UTF8ToString("<!DOCTYPE html><style>html, body { margin: 0; background: white } svg { display: "
                                 "block }</style>"
        + svg.str()));
    doc.CalcSize(200, 100);
    TBitmapScene s(200, 100);
    s.Scene.ClipRect = s.Scene.ViewPort;
    doc.RawPaint(s.Canvas.get(), s.Scene);
    // Only anti-aliased edges may differ: a lost line of these is 80 pixels
    // of 20,000, a lost fill far more.
    EXPECT_TRUE(qztest::LooksLike(s.End(), (PaintingFolder() / (GetParam() + ".png")).string(), 0.002));
}

INSTANTIATE_TEST_SUITE_P(Cases, SVGPaintingReftest, testing::ValuesIn(Cases()), CaseTestName);

} // namespace
} // namespace qz::test

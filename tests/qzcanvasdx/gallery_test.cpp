// The gallery painted through the default canvas into bitmaps and compared
// with the screenshots Chromium recorded of the same cases in the box font.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "docs.h"
#include "dxtest.h"
#include "oracle/pixeldiff.h"

namespace qz::test {
namespace {

// Anti-aliased edges and rounding of positions to pixels differ between any
// two rasterisers.
constexpr double kEdges = 0.02;
const std::map<std::string, double> kThresholds = {
    { "rounded", 0.03 },
    { "transforms", 0.03 },
};

// Where painting deliberately differs from Chromium's: each must stay
// unlike the screenshot, so that the list is mended when painting changes.
const std::map<std::string, std::string> kDeliberate = {
    { "list-numbers", "a text marker ends half a font height before the content" },
    // The outline's pen lies inside the border box, over the border.
    { "outlines", "the outline is painted inset on the border box, not outside it" },
};

plat::TBitmap32 Painted(TQzDocument& Doc, int W, int H)
{
    Doc.CalcSize(W, H);
    TBitmapScene s(W, H);
    s.Scene.ClipRect = s.Scene.ViewPort;
    Doc.RawPaint(s.Canvas.get(), s.Scene);
    return s.End();
}

class DXGallery : public testing::TestWithParam<std::string> { };

TEST_P(DXGallery, LooksLikeChromium)
{
    BoxFont();
    const auto fixture = qztest::TGeometryFixture::LoadCase("gallery", GetParam());
    ASSERT_FALSE(fixture.ScreenshotFile().empty()) << "the case records no screenshot";
    auto doc = ParsedCaseFile(fixture.CaseFile(), DXClass());
    const plat::TBitmap32 ours = Painted(*doc, fixture.ViewportWidth(), fixture.ViewportHeight());
    qztest::ExpectGalleryCase(ours, GetParam(), fixture.ScreenshotFile(), kEdges, kThresholds, kDeliberate);
}

INSTANTIATE_TEST_SUITE_P(Cases, DXGallery, testing::ValuesIn(qztest::GeometryCases("gallery")),
    qztest::CaseTestName);

} // namespace
} // namespace qz::test
